/*
 * Tests the calls that reach a DOS-style drive kept in a host folder: mapping paths, opening,
 * creating, deleting and listing files, and running a directory-listing command. Two views of the
 * same files are compared: the host calls take DOS paths with code page 437 bytes, while run.drive
 * and std::filesystem see the host's own UTF-8 names. The file calls return errno values, 0 for
 * success. Planned faults sit behind hostFaults(), outside the fixture, so it resets them around
 * each test.
 */
#include "drive/drive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "drive/interpreter.h"
#include "support/program_run.h"

namespace ircpaint::drive {
namespace {

using namespace hostfs;

namespace fs = std::filesystem;

class HostDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.install();
    hostFaults().reset();
  }
  // A test that stops at a failed ASSERT leaves its planned faults unused; gtest still runs
  // TearDown, so they can't reach the next test.
  void TearDown() override { hostFaults().reset(); }

  // Opens, reads the whole file and closes; the errno of the open.
  int readAll(std::string_view dos, std::string& bytes) {
    int fd = -1;
    if (const int e = hostOpenExisting(dos, Access::Read, fd)) return e;
    bytes.clear();
    char buffer[64];
    std::size_t got = 0;
    while (hostRead(fd, buffer, sizeof buffer, got) == 0 && got > 0) bytes.append(buffer, got);
    hostClose(fd);
    return 0;
  }
  // Makes a new file and never replaces one: a name that matches an existing file comes back as
  // EEXIST from hostCreate, before anything is written. The write's errno is kept across the close
  // and returned.
  int create(std::string_view dos, std::string_view bytes) {
    int fd = -1;
    if (const int e = hostCreate(dos, fd)) return e;
    std::size_t stored = 0;
    const int e = hostWrite(fd, bytes.data(), bytes.size(), stored);
    hostClose(fd);
    return e;
  }

  testing_support::ProgramRun run;
};

TEST_F(HostDriveTest, MappedPathsNeverLeaveTheDrive) {
  // Something outside the drive that a path might try to reach.
  const fs::path outside = run.drive.root().parent_path() / (run.drive.root().filename().string() + "-outside");
  fs::create_directories(outside);
  std::ofstream(outside / "secret.txt") << "secret";
  fs::create_directory_symlink(outside, run.drive.mirc() / "away");
  fs::create_symlink(outside / "secret.txt", run.drive.mirc() / "link.txt");
  fs::create_directory(run.drive.mirc() / "sub");
  std::ofstream(run.drive.mirc() / "sub" / "in.txt") << "inside";
  fs::create_directory_symlink(run.drive.mirc() / "sub", run.drive.mirc() / "near");
  const std::string outsideName = outside.filename().string();

  struct Case {
    std::string dos;
    int err;
    const char* bytes;
  };
  // ENOENT answers a climb past the root or a missing folder, ENOTDIR a file used as a folder,
  // EISDIR a folder opened as a file, ENODEV another drive letter. The last path's length of 11 is
  // the 9 characters of C:\mirc\a, the NUL and b; without it the string would end at the NUL.
  const Case cases[] = {
      {"C:\\mirc\\sub\\in.txt", 0, "inside"},
      {"c:/MIRC/SUB/IN.TXT", 0, "inside"},
      {"\\mirc\\sub\\..\\sub\\.\\in.txt", 0, "inside"},
      {"mirc\\sub\\in.txt", 0, "inside"},
      {"C:\\mirc\\near\\in.txt", 0, "inside"},
      {"C:\\..\\" + outsideName + "\\secret.txt", ENOENT, ""},
      {"C:\\mirc\\..\\..\\" + outsideName + "\\secret.txt", ENOENT, ""},
      // Links the user placed lead wherever they lead.
      {"C:\\mirc\\away\\secret.txt", 0, "secret"},
      {"C:\\mirc\\link.txt", 0, "secret"},
      {outside.string() + "/secret.txt", ENOENT, ""},
      {"C:\\mirc\\sub/..\\..\\..\\etc\\passwd", ENOENT, ""},
      {"C:\\mirc\\no\\in.txt", ENOENT, ""},
      {"C:\\mirc\\sub\\in.txt\\x", ENOTDIR, ""},
      {"C:\\mirc\\sub", EISDIR, ""},
      {"D:\\mirc\\sub\\in.txt", ENODEV, ""},
      {std::string("C:\\mirc\\a\0b", 11), EINVAL, ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_EQ(readAll(c.dos, bytes), c.err) << c.dos;
    if (c.err == 0) {
      EXPECT_EQ(bytes, c.bytes) << c.dos;
    }
  }
  EXPECT_EQ(create("C:\\mirc\\away\\new.txt", "x"), 0);
  EXPECT_EQ(create("C:\\..\\escape.txt", "x"), ENOENT);
  EXPECT_TRUE(fs::exists(outside / "new.txt"));
  EXPECT_FALSE(fs::exists(run.drive.root().parent_path() / "escape.txt"));
  EXPECT_TRUE(hostFolderExists("C:\\mirc\\whatever.txt"));
  EXPECT_FALSE(hostFolderExists("C:\\gone\\whatever.txt"));
  fs::remove_all(outside);
}

TEST_F(HostDriveTest, NamesMatchWithoutCaseAndNewFilesKeepTheirCase) {
  ASSERT_EQ(create("C:\\mirc\\Pic.MRC", "one"), 0);
  EXPECT_TRUE(run.drive.exists("Pic.MRC"));
  EXPECT_EQ(create("C:\\mirc\\PIC.mrc", "two"), EEXIST);
  std::string bytes;
  EXPECT_EQ(readAll("C:\\MIRC\\pic.mrc", bytes), 0);
  EXPECT_EQ(bytes, "one");
  // Written straight to the host, so Pic.MRC and pic.mrc now stand side by side and the lookup has
  // to choose. This needs a host file system that tells case apart.
  run.drive.write("pic.mrc", "exact");
  EXPECT_EQ(readAll("C:\\mirc\\pic.mrc", bytes), 0);
  EXPECT_EQ(bytes, "exact") << "the exact case wins";

  // Codes 128..255 are their Unicode characters on the host.
  ASSERT_EQ(create("C:\\mirc\\caf\x82.txt", "e"), 0);
  EXPECT_TRUE(run.drive.exists("caf\xC3\xA9.txt"));
  std::vector<std::string> names;
  // The ? stands for one character, code 82 hex, though the host name spends two bytes on it; the
  // name found comes back in the code page, not in UTF-8.
  EXPECT_EQ(hostList("C:\\mirc\\CAF?.TXT", names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"caf\x82.txt"});
}

// The letters code page 437 has in both cases match each other, both ways;
// a letter without its capital in the code page matches only itself.
TEST_F(HostDriveTest, CodePageLettersMatchWithoutCase) {
  struct Pair {
    const char* small;
    const char* capital;
  };
  const Pair pairs[] = {{"\x87", "\x80"}, {"\x81", "\x9A"}, {"\x82", "\x90"}, {"\x84", "\x8E"},
                        {"\x86", "\x8F"}, {"\x91", "\x92"}, {"\x94", "\x99"}, {"\xA4", "\xA5"},
                        {"\xE5", "\xE4"}, {"\xED", "\xE8"}};
  for (const Pair& p : pairs) {
    // Both directions are tried: the first pair saves x with code 87 hex and types X with code 80
    // hex, then the other way round.
    for (const bool smallSaved : {true, false}) {
      const std::string saved = std::string("C:\\mirc\\x") + (smallSaved ? p.small : p.capital) + ".mrc";
      const std::string typed = std::string("C:\\mirc\\X") + (smallSaved ? p.capital : p.small) + ".MRC";
      SCOPED_TRACE(saved + " as " + typed);
      ASSERT_EQ(create(saved, "art"), 0);
      std::string bytes;
      EXPECT_EQ(readAll(typed, bytes), 0);
      EXPECT_EQ(bytes, "art");
      EXPECT_EQ(create(typed, "other"), EEXIST);
      std::vector<std::string> names;
      EXPECT_EQ(hostList(typed, names), 0);
      EXPECT_EQ(names.size(), 1u);
      bool matchedOpen = false;
      // The delete is also the clean-up: the pair's second round saves under the other case, which
      // would be EEXIST if this file were still there.
      EXPECT_EQ(hostDelete(typed, -1, matchedOpen), 0);
    }
  }
  // \x83 (a circumflex) has no capital in the code page; \x85 is another letter.
  ASSERT_EQ(create("C:\\mirc\\\x83t\x82.txt", "x"), 0);
  std::string bytes;
  EXPECT_EQ(readAll("C:\\mirc\\\x83T\x90.TXT", bytes), 0) << "\xC3\xA9t\xC3\xA9 typed as \xC3\x89T\xC3\x89";
  EXPECT_EQ(readAll("C:\\mirc\\\x85t\x82.txt", bytes), ENOENT);
}

TEST_F(HostDriveTest, DeletesEveryMatchButNeverAReadOnlyOrOpenFile) {
  run.drive.write("a1.txt", "");
  run.drive.write("A2.TXT", "");
  run.drive.write("b.txt", "");
  bool matchedOpen = false;
  EXPECT_EQ(hostDelete("C:\\mirc\\a?.txt", -1, matchedOpen), 0);
  EXPECT_FALSE(run.drive.exists("a1.txt"));
  EXPECT_FALSE(run.drive.exists("A2.TXT"));
  EXPECT_TRUE(run.drive.exists("b.txt"));
  EXPECT_EQ(hostDelete("C:\\mirc\\a*", -1, matchedOpen), ENOENT);
  EXPECT_EQ(hostDelete("C:\\gone\\a*", -1, matchedOpen), ENOENT);

  fs::permissions(run.drive.mirc() / "b.txt", fs::perms::owner_read, fs::perm_options::replace);
  // The host itself lets a read-only file be removed from a writable folder, so the refusal has to
  // come from hostDelete.
  EXPECT_EQ(hostDelete("C:\\mirc\\B.TXT", -1, matchedOpen), EACCES);
  EXPECT_TRUE(run.drive.exists("b.txt"));
  int fd = -1;
  EXPECT_EQ(hostOpenExisting("C:\\mirc\\b.txt", Access::Write, fd), EACCES) << "read-only";

  run.drive.write("open.txt", "");
  ASSERT_EQ(hostOpenExisting("C:\\mirc\\open.txt", Access::Read, fd), 0);
  // With the descriptor passed in, the match with the open file is told through matchedOpen and
  // the result stays 0, and that although the read-only b.txt matches *.* as well.
  EXPECT_EQ(hostDelete("C:\\mirc\\*.*", fd, matchedOpen), 0);
  EXPECT_TRUE(matchedOpen);
  EXPECT_TRUE(run.drive.exists("open.txt"));
  hostClose(fd);
}

TEST(DosNameMatch, WildcardsAndLiteralCharacters) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // ? needs exactly one character, which may be two UTF-8 bytes. *.* also takes a name without a
  // dot. In axxbyyc the two stars of a*b*c stand for xx and yy; axxbyy fails for want of the final
  // c. + and [ ] have no special meaning.
  const Case cases[] = {
      {"pic.mrc", "PIC.MRC", true}, {"p?c.mrc", "pxc.mrc", true}, {"p?c.mrc", "pc.mrc", false},
      {"*.mrc", "a.b.mrc", true},   {"*", "anything", true},      {"*.*", "noext", true},
      {"a+b", "a+b", true},         {"a+b", "ab", false},         {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},   {"[ab]", "a", false},         {"?", "\xC3\xA9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(dosNameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST_F(HostDriveTest, TheFaultSeamFailsTheChosenCallOnly) {
  run.drive.write("f.txt", "abc");
  // Calls are counted per operation: the first open passes, the two reads between don't count as
  // opens, and the second open gets EMFILE.
  hostFaults().failNth(Op::Open, 2, EMFILE);
  hostFaults().failNth(Op::Read, 1, EIO);
  int fd = -1;
  ASSERT_EQ(hostOpenExisting("C:\\mirc\\f.txt", Access::Read, fd), 0);
  char buffer[8];
  std::size_t got = 0;
  EXPECT_EQ(hostRead(fd, buffer, sizeof buffer, got), EIO);
  // The failed read took nothing from the file: the next one still gets the 3 bytes of abc.
  EXPECT_EQ(hostRead(fd, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 3u);
  hostClose(fd);
  EXPECT_EQ(hostOpenExisting("C:\\mirc\\f.txt", Access::Read, fd), EMFILE);

  hostFaults().failNth(Op::Write, 1, ENOSPC);
  hostFaults().reset();
  EXPECT_EQ(create("C:\\mirc\\g.txt", "x"), 0) << "reset forgets planned faults";
}

TEST_F(HostDriveTest, TheListingStandInWritesOnlyTheBareListing) {
  run.drive.write("one.mrc", "");
  run.drive.write("Two.MRC", "");
  run.drive.write("a+b.txt", "");
  const std::string out = "C:\\mirc\\TestDir.txt";
  int failure = -1;
  struct Case {
    std::string command;
    const char* listing;  // nullptr: no output file
  };
  // An empty listing still makes the output file, hence "" and not nullptr. The last four commands
  // (a second command added, another command, no /B, a pipe in place of >) do nothing and still
  // return 0.
  const Case cases[] = {
      {listingCommand("C:\\mirc\\*.mrc", out), "Two.MRC\r\none.mrc\r\n"},
      {listingCommand("C:\\MIRC\\ONE.MRC", out), "one.mrc\r\n"},
      {listingCommand("C:\\mirc\\ab.txt", out), ""},
      {listingCommand("C:\\mirc\\a+b.txt", out), "a+b.txt\r\n"},
      {listingCommand("C:\\gone\\x.mrc", out), ""},
      {"dir /b C:\\mirc\\one.mrc >C:\\mirc\\TestDir.txt", "one.mrc\r\n"},
      {"DIR /B \"C:\\mirc\\one.mrc\" > C:\\mirc\\TestDir.txt & DEL C:\\mirc\\one.mrc", nullptr},
      {"DEL C:\\mirc\\one.mrc", nullptr},
      {"DIR C:\\mirc\\one.mrc > C:\\mirc\\TestDir.txt", nullptr},
      {"DIR /B C:\\mirc\\one.mrc | C:\\mirc\\TestDir.txt", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runCommand(c.command, failure), 0) << c.command;
    EXPECT_EQ(failure, 0) << c.command;
    EXPECT_EQ(run.drive.exists("TestDir.txt"), c.listing != nullptr) << c.command;
    if (c.listing) {
      EXPECT_EQ(run.drive.read("TestDir.txt"), c.listing) << c.command;
    }
    // Each case must start without the file, or the next check that none was made would find this
    // one.
    fs::remove(run.drive.mirc() / "TestDir.txt");
  }
  EXPECT_TRUE(run.drive.exists("one.mrc"));

  run.drive.write("testdir.TXT", "left over from before\r\n");
  EXPECT_EQ(runCommand(listingCommand("C:\\mirc\\none", out), failure), 0);
  EXPECT_EQ(run.drive.read("testdir.TXT"), "") << "a left-over output file is emptied";

  EXPECT_EQ(runCommand(std::string(MaxCommandLine, ' '), failure), 0);
  EXPECT_EQ(runCommand(std::string(MaxCommandLine + 1, ' '), failure), E2BIG);
}

// A listing that could not read its folder or store its names tells its
// caller so, instead of leaving an output file that looks like no match.
TEST_F(HostDriveTest, TheListingStandInReportsWhatItCouldNotFinish) {
  run.drive.write("one.mrc", "");
  struct Case {
    Op op;
    int nth;
    int err;
  };
  // The opens: the output file looked for, then made, then the folder read.
  for (const Case c : {Case{Op::Open, 2, EMFILE}, Case{Op::Open, 2, EACCES}, Case{Op::Open, 3, EMFILE}, Case{Op::Open, 3, EIO}, Case{Op::Write, 1, ENOSPC},
                       Case{Op::Write, 1, EIO}}) {
    hostFaults().reset();
    hostFaults().failNth(c.op, c.nth, c.err);
    int failure = 0;
    // A new name each round keeps the count of opens right: the first looks for an output file
    // that can't be there, the second makes it, the third reads the folder.
    const std::string out = "C:\\mirc\\" + privateName("probe");
    EXPECT_EQ(runCommand(listingCommand("C:\\mirc\\one.mrc", out), failure), 0);
    EXPECT_EQ(failure, c.err);
  }
  hostFaults().reset();
}

TEST_F(HostDriveTest, PrivateFilesAreNeverListed) {
  run.drive.write("one.mrc", "");
  const std::string hidden = privateName("save");
  EXPECT_TRUE(isPrivateName(hidden));
  EXPECT_FALSE(isPrivateName("one.mrc"));
  EXPECT_NE(hidden, privateName("save")) << "each name is new";
  run.drive.write(hidden, "");
  std::vector<std::string> names;
  for (const char* pattern : {"C:\\mirc\\*.*", "C:\\mirc\\*", "C:\\mirc\\.*"}) {
    // A failed call could leave an empty list, which would pass the next check as well.
    EXPECT_EQ(hostList(pattern, names), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), hidden), 0) << pattern;
  }
}

}  // namespace
}  // namespace ircpaint::drive
