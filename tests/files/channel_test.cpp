/*
 * Tests the single file channel that the program reads and writes through, along with the number
 * layout and the error mapping behind it. A test opens the channel for output or input, moves
 * items or lines through it and closes it, then checks the bytes on the test drive. Output goes to
 * a private file that replaces the target at closeFile, so several tests check both the target and
 * that no private file is left. Failures are forced with hostFaults or with real files and
 * folders, and stopMessage returns the text of the stop, or an empty string if there was none.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "files/file_steps.h"
#include "files/item_format.h"
#include "files_fixture.h"
#include "support/texts.h"

namespace ircpaint {
namespace {

using ChannelTest = FilesTest;

TEST_F(ChannelTest, WritesItemsInZonesAndLinesAsGiven) {
  openForOutput(path("items.txt"));
  writeItem(2, WriteEnding::NextZone);
  writeItem(1, WriteEnding::NewLine);
  closeFile();
  // " 2 " is filled with 11 blanks to column 14, and " 1 " begins with a blank of its own, which
  // makes 13 blanks between the digits.
  EXPECT_EQ(run.drive.read("items.txt"), " 2" + std::string(13, ' ') + "1 \r\n");

  const std::string long560(560, 'x');
  openForOutput(path("line.txt"));
  writeLine(long560);
  writeItem(-32768, WriteEnding::NewLine);
  closeFile();
  // The minus sign takes the place of the leading blank, and the long line is written without
  // being broken.
  EXPECT_EQ(run.drive.read("line.txt"), long560 + "\r\n-32768 \r\n");
}

TEST(ItemFormat, NextZoneIsAlwaysBlanksUpToTheNextZone) {
  struct Case {
    std::uint8_t columnBefore;
    std::size_t blanks;
  };
  // " 5 " moves the column by 3 before the zone is filled.
  for (const Case c : {Case{0, 11}, Case{11, 14}, Case{67, 14}, Case{70, 11}, Case{253, 14}}) {
    std::string out;
    std::uint8_t column = c.columnBefore;
    appendItem(out, column, 5, WriteEnding::NextZone);
    EXPECT_EQ(out, " 5 " + std::string(c.blanks, ' ')) << int(c.columnBefore);
  }
  std::string out;
  std::uint8_t column = 255;
  appendBytes(out, column, "a\x01\n");
  // Only the letter counts here, taking 255 to 0.
  EXPECT_EQ(column, 0) << "counts modulo 256; control codes do not count";
  appendBytes(out, column, "abc\rd");
  // The three letters reach column 3, the carriage return sets it back to 0, and the last letter
  // makes it 1.
  EXPECT_EQ(column, 1);
}

TEST_F(ChannelTest, ReplacesAnExistingFileWhateverItHeld) {
  // Far longer than the new content, so bytes left over from the old file would show.
  run.drive.write("old.txt", std::string(5000, 'o'));
  openForOutput(path("OLD.TXT"));
  writeItem(7, WriteEnding::NewLine);
  closeFile();
  EXPECT_EQ(run.drive.read("old.txt"), " 7 \r\n");
  // The file keeps the spelling it had on the disk; the other letter case must not create a second
  // one.
  EXPECT_FALSE(run.drive.exists("OLD.TXT"));

  // Opening and closing with nothing written still replaces the file, with an empty one.
  openForOutput(path("old.txt"));
  closeFile();
  EXPECT_EQ(run.drive.read("old.txt"), "");
}

TEST_F(ChannelTest, ReadsItemsByEveryRuleOfTheFieldSyntax) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> items;
    const char* thenStop;  // the message of one more read
  };
  // Some rules need care. A line feed followed by a carriage return inside a number vanishes, so 7
  // and 8 join to 78. Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. &H marks
  // hexadecimal, so &H1F is 31. The case with code 0 passes its length of 5, because a string
  // built from the bare literal would end at that byte.
  const Case cases[] = {
      {"blanks commas line ends", " 12   7 ,9\r\n-4", {12, 7, 9, -4}, "Input past end of file"},
      {"empty field between commas", "3,,5", {3, 0, 5}, "Input past end of file"},
      {"empty line", "3\r\n\r\n5\r\n", {3, 0, 5}, "Input past end of file"},
      {"lone LF is a field", " 32 \n 0 ", {32, 0, 0}, "Input past end of file"},
      {"CR after lone LF dropped", "7\n\r8 9", {78, 9}, "Input past end of file"},
      {"tab is a blank", "5\t\t6", {5, 6}, "Input past end of file"},
      {"code 0 dropped", std::string("1\0002 3", 5), {12, 3}, "Input past end of file"},
      {"code 26 ends the file", "1 \x1a 2 3", {1}, "Input past end of file"},
      {"code 26 in a later block", std::string(600, ' ') + "4\x1a" + "5", {4}, "Input past end of file"},
      {"text after the number", "12abc abc", {12, 0}, "Input past end of file"},
      {"rounding", "2.5 3.5 1E2 &H1F", {2, 4, 100, 31}, "Input past end of file"},
      {"limits", "32767 -32768", {32767, -32768}, "Input past end of file"},
      {"only blanks left", "   ", {}, "Input past end of file"},
      {"empty file", "", {}, "Input past end of file"},
      {"too large", "32768", {}, "Overflow"},
      {"too small", "1 -32769", {1}, "Overflow"},
      {"unsuitable mark", "32768%", {}, "Type mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.drive.write("in.txt", c.bytes);
    openForInput(path("in.txt"));
    std::vector<int> read;
    for (std::size_t i = 0; i < c.items.size(); ++i) read.push_back(readItem());
    EXPECT_EQ(read, c.items);
    // One read past the listed items must stop: at the end of the data, or at the number that does
    // not fit.
    EXPECT_EQ(stopMessage([] { readItem(); }), c.thenStop);
    EXPECT_FALSE(channelOpen()) << "the stop closes the file";
  }
}

TEST_F(ChannelTest, FileLengthLeavesThePositionAlone) {
  run.drive.write("len.txt", " 1  2 ");
  openForInput(path("len.txt"));
  EXPECT_EQ(readItem(), 1);
  // Asked between two reads, the length must not disturb the next one, which still returns 2.
  EXPECT_EQ(fileLength(), 6u);
  EXPECT_EQ(readItem(), 2);
  closeFile();

  openForOutput(path("len.txt"));
  writeItem(3, WriteEnding::NewLine);
  EXPECT_EQ(fileLength(), 5u) << "buffered bytes are written out first";
  writeItem(4, WriteEnding::NewLine);
  closeFile();
  // Both lines appear once and in order, so writing out the buffer early neither loses nor repeats
  // bytes.
  EXPECT_EQ(run.drive.read("len.txt"), " 3 \r\n 4 \r\n");
}

TEST_F(ChannelTest, RefusesPathsWithForbiddenCharacters) {
  for (const char* name : {"a*b.txt", "a?.txt", "a+b.txt", "a|b.txt", "a\"b.txt", "a,b.txt", "a:b.txt",
                           "a;b.txt", "a<b.txt", "a=b.txt", "a>b.txt", "a[b.txt", "a]b.txt", "a\tb.txt"}) {
    SCOPED_TRACE(name);
    // Both directions refuse the name, so the check does not depend on whether the file exists.
    EXPECT_EQ(stopMessage([&] { openForOutput(path(name)); }), "Bad file name");
    EXPECT_EQ(stopMessage([&] { openForInput(path(name)); }), "Bad file name");
  }
  // An iterator on an empty folder equals the end iterator, so this fails if a target or a private
  // file was left behind.
  EXPECT_EQ(std::filesystem::directory_iterator(run.drive.mirc()), std::filesystem::directory_iterator())
      << "nothing was created";
  // The colon after the drive letter is allowed, unlike the one inside a name above, and the
  // channel works again after the refusals.
  EXPECT_EQ(stopMessage([] { openForOutput("c:\\mirc\\fine.txt"); closeFile(); }), "");
}

TEST_F(ChannelTest, OpenFailuresEndWithTheirMessages) {
  run.drive.write("ro.txt", "x");
  std::filesystem::permissions(run.drive.mirc() / "ro.txt", std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace);
  std::filesystem::create_directory(run.drive.mirc() / "folder.txt");
  EXPECT_EQ(stopMessage([] { openForOutput(path("ro.txt")); }), "Path/File access error");
  EXPECT_EQ(run.drive.read("ro.txt"), "x");
  EXPECT_EQ(stopMessage([] { openForOutput(path("folder.txt")); }), "Path/File access error");
  EXPECT_EQ(stopMessage([] { openForInput(path("folder.txt")); }), "Path/File access error");
  // A missing file in an existing folder and a missing folder have different messages, for input
  // as for output.
  EXPECT_EQ(stopMessage([] { openForInput(path("missing.txt")); }), "File not found");
  EXPECT_EQ(stopMessage([] { openForInput("C:\\gone\\missing.txt"); }), "Path not found");
  EXPECT_EQ(stopMessage([] { openForOutput("C:\\gone\\new.txt"); }), "Path not found");
  // Here a file stands where the path needs a folder, which counts as a path not found.
  EXPECT_EQ(stopMessage([] { openForOutput("C:\\mirc\\ro.txt\\new.txt"); }), "Path not found");

  openForOutput(path("one.txt"));
  // one.txt is still open for output when this second open comes.
  EXPECT_EQ(stopMessage([] { openForInput(path("one.txt")); }), "File already open");
}

TEST_F(ChannelTest, HostFailuresBecomeTheProgramsMessages) {
  struct Case {
    FileStep step;
    int err;
    const char* message;
  };
  // The same host error can mean different things by step: ENOSPC is "Too many files" when
  // creating but "Disk full" when writing, and EOVERFLOW differs between opening to read and to
  // write.
  const Case cases[] = {
      {FileStep::OpenRead, ENOENT, "File not found"},
      {FileStep::OpenRead, EACCES, "Path/File access error"},
      {FileStep::OpenRead, EAGAIN, "Permission denied"},
      {FileStep::OpenRead, EOVERFLOW, "File not found"},
      {FileStep::OpenWrite, EROFS, "Permission denied"},
      {FileStep::OpenWrite, EBUSY, "Permission denied"},
      {FileStep::OpenWrite, EMFILE, "Too many files"},
      {FileStep::OpenWrite, EOVERFLOW, "Too many files"},
      {FileStep::Create, ENOSPC, "Too many files"},
      {FileStep::Create, EPERM, "Path/File access error"},
      {FileStep::Create, ENAMETOOLONG, "Bad file name"},
      {FileStep::Write, ENOSPC, "Disk full"},
      {FileStep::Write, EDQUOT, "Disk full"},
      {FileStep::Write, EIO, "Device I/O error"},
      {FileStep::Write, EBADF, "Path/File access error"},
      {FileStep::Read, ENXIO, "Device unavailable"},
      {FileStep::Read, EIO, "Device I/O error"},
      {FileStep::Delete, EACCES, "Path/File access error"},
      {FileStep::Delete, ENOENT, "File not found"},
      // A drive without its medium, or with one of a kind it cannot read.
      {FileStep::OpenRead, ENOMEDIUM, "Disk not ready"},
      {FileStep::OpenWrite, ENOMEDIUM, "Disk not ready"},
      {FileStep::Write, ENOMEDIUM, "Disk not ready"},
      {FileStep::OpenRead, EMEDIUMTYPE, "Disk-media error"},
      {FileStep::Read, EMEDIUMTYPE, "Disk-media error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorMessage(static_cast<int>(fileError(c.step, c.err, path("x.txt"))))
              , c.message) << static_cast<int>(c.step) << " " << c.err;
  }
  // ENOENT alone does not tell whether the file or its folder is missing, so the path decides:
  // this folder does not exist, while that of x.txt above does.
  EXPECT_EQ(fileError(FileStep::OpenRead, ENOENT, "C:\\gone\\x.txt"), ErrorCode::PathNotFound);
  EXPECT_EQ(fileError(FileStep::Delete, ENOENT, "C:\\gone\\x.txt"), ErrorCode::PathNotFound);
}

// A file being written takes its target's place only once it is whole and
// on the disk: any failure on the way leaves the target exactly as it was
// (or missing, when there was none) and no private file behind.
TEST_F(ChannelTest, AFailedWriteKeepsTheFileAsItWas) {
  struct Case {
    const char* name;
    hostfs::Op op;
    int nth;
    int err;
    const char* message;
    bool atClose;  // the failure comes at closeFile, not while writing
  };
  // Writes are counted in blocks. The first two go out while items are being written, the third
  // only when closeFile empties the buffer; sync and rename also belong to the close.
  const Case cases[] = {
      {"second block, disk full", hostfs::Op::Write, 2, ENOSPC, "Disk full", false},
      {"second block, I/O error", hostfs::Op::Write, 2, EIO, "Device I/O error", false},
      {"last block at the close", hostfs::Op::Write, 3, EIO, "Device I/O error", true},
      {"file sync", hostfs::Op::Sync, 1, EIO, "Device I/O error", true},
      {"file sync, disk full", hostfs::Op::Sync, 1, ENOSPC, "Disk full", true},
      {"rename", hostfs::Op::Rename, 1, EACCES, "Path/File access error", true},
      {"rename, read-only disk", hostfs::Op::Rename, 1, EROFS, "Permission denied", true},
  };
  for (const Case& c : cases) {
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (existed ? ", over an existing file" : ", new file"));
      // The pass before may have left the target in place, so each one starts without it.
      std::filesystem::remove(run.drive.mirc() / "full.txt");
      if (existed) run.drive.write("full.txt", "old bytes\r\n");
      hostfs::hostFaults().reset();
      openForOutput(path("full.txt"));
      // Set after the open, so that opening succeeds and the failure falls on a later step.
      hostfs::hostFaults().failNth(c.op, c.nth, c.err);
      EXPECT_EQ(stopMessage([&] {
                  // The 200 lines come to 1290 bytes: 10 of 5, 90 of 6 and 100 of 7. That fills
                  // two blocks and leaves part of a third. With fewer items the failures counted
                  // by write would not be reached.
                  for (int i = 0; i < 200; ++i) writeItem(static_cast<std::int16_t>(i), WriteEnding::NewLine);
                  // An earlier failure would have left this function already, so arriving here
                  // with the channel open shows that the writing itself went through.
                  if (c.atClose) {
                    EXPECT_TRUE(channelOpen()) << "the failure came too early";
                  }
                  closeFile();
                }),
                c.message);
      EXPECT_FALSE(channelOpen());
      // A failed save must neither create the target nor remove it.
      EXPECT_EQ(run.drive.exists("full.txt"), existed);
      if (existed) {
        EXPECT_EQ(run.drive.read("full.txt"), "old bytes\r\n");
      }
      EXPECT_EQ(strayFiles(), "");
    }
  }
}

// A save keeps the permission bits of the file it replaces; a new file gets
// those a created file gets.
TEST_F(ChannelTest, AReplacedFileKeepsItsPermissions) {
  namespace fs = std::filesystem;
  run.drive.write("kept.txt", "old");
  // Mode 0640 differs from the 0644 that a new file gets under the common mask 022, so bits taken
  // from a fresh file would show.
  fs::permissions(run.drive.mirc() / "kept.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  openForOutput(path("kept.txt"));
  writeLine("new");
  closeFile();
  EXPECT_EQ(run.drive.read("kept.txt"), "new\r\n");
  EXPECT_EQ(fs::status(run.drive.mirc() / "kept.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // umask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  openForOutput(path("made.txt"));
  closeFile();
  EXPECT_EQ(run.drive.read("made.txt"), "");
  // With a mask of 022, for example, this is 0644.
  EXPECT_EQ(static_cast<mode_t>(fs::status(run.drive.mirc() / "made.txt").permissions()), 0666 & ~mask);
  EXPECT_EQ(strayFiles(), "");
}

// Run as root, a save over another user's file leaves it theirs.
TEST_F(ChannelTest, AReplacedFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string file = (run.drive.mirc() / "theirs.txt").string();
  run.drive.write("theirs.txt", "old");
  // The ids are plain numbers that need no account on the host, and the owner and group differ so
  // that a mix-up would show.
  ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
  openForOutput(path("theirs.txt"));
  writeLine("new");
  closeFile();
  // Read from the host after the close, because the file now at this path is the one that replaced
  // the old.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(run.drive.read("theirs.txt"), "new\r\n");
}

// A link inside the drive is written through: the file it leads to gets the
// new bytes and the link stays a link.
TEST_F(ChannelTest, ASaveThroughALinkReplacesTheFileItLeadsTo) {
  namespace fs = std::filesystem;
  // The real file lies in another folder than the link, so its folder has to be found by following
  // the link.
  fs::create_directory(run.drive.root() / "real");
  std::ofstream(run.drive.root() / "real" / "art.txt") << "old";
  fs::create_symlink(run.drive.root() / "real" / "art.txt", run.drive.mirc() / "link.txt");
  openForOutput(path("link.txt"));
  writeLine("new");
  closeFile();
  // A rename onto the link's own name would have turned it into a regular file.
  EXPECT_TRUE(fs::is_symlink(run.drive.mirc() / "link.txt"));
  // Reads through the link, so this is the content of the file in the other folder.
  EXPECT_EQ(run.drive.read("link.txt"), "new\r\n");
  EXPECT_EQ(strayFiles(), "");
}

}  // namespace
}  // namespace ircpaint
