#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "files_fixture.h"
#include "terminal/signals.h"

namespace ircpaint {
namespace {

using ExportTest = FilesTest;
using ProbeTest = FilesTest;
using RescueTest = FilesTest;

// Queues the key that ends the export's closing message before the call, since the export waits
// for it. A key left in the queue means that no message was shown.
std::string exported(testing_support::ProgramRun& run) {
  run.terminal.type("k");
  ExportForPlay(artDirectory + "out.txt");
  EXPECT_EQ(run.terminal.keysQueued(), 0u) << "the message waited for a key";
  return run.drive.read("out.txt");
}

TEST_F(ExportTest, WritesEachCellAsItsColourCodeAndCharacter) {
  twoCellArt();
  // The literals are split after \x03 because a hexadecimal escape would swallow the digits that
  // follow. Colours 0 on 15 become 1,0 and colours 4 on 1 become 4,2.
  EXPECT_EQ(exported(run), "\x03" "1,0 \x0F\x03" "4,2A\x0F\r\n");
}

TEST_F(ExportTest, CellBytesForEveryKindOfCell) {
  struct Case {
    std::int16_t fore, back, ch;
    std::string bytes;
  };
  // Background 1 has the code 2, so before the character 7 it is written as 02; background 3 has
  // the code 10 and needs no padding. A fore of 20 is 16 above 4 and is written as 4, while 32 and
  // negative values become 0. The expected text with code 0 is given its length, 6, so that it
  // does not end early.
  const Case cases[] = {
      {0, 15, 32, "\x03" "1,0 \x0F"},
      {3, 7, 65, "\x03" "10,14A\x0F"},
      // A digit after a one-digit background code would be read as part of it.
      {0, 1, '7', "\x03" "1,027\x0F"},
      {0, 3, '7', "\x03" "1,107\x0F"},
      {0, 15, '0', "\x03" "1,000\x0F"},
      {0, 1, 0, std::string("\x03" "1,2\0\x0F", 6)},
      {0, 1, 3, "\x03" "1,2\x03\x0F"},
      {0, 1, 255, "\x03" "1,2\xFF\x0F"},
      // Loaded colours without an entry: blinking fore as its colour, the rest "0".
      {20, 9, 66, "\x03" "4,12B\x0F"},
      {32, 16, 66, "\x03" "0,0B\x0F"},
      {-1, -5, '5', "\x03" "0,005\x0F"},
      {-32768, 32767, 66, "\x03" "0,0B\x0F"},
  };
  for (const Case& c : cases) {
    artWidth = 1;
    artHeight = 1;
    canvas.fore(1, 1) = c.fore;
    canvas.back(1, 1) = c.back;
    canvas.chr(1, 1) = c.ch;
    EXPECT_EQ(exported(run), c.bytes + "\r\n") << c.fore << " " << c.back << " " << c.ch;
  }
}

// --ice: each console colour as the IRC colour that looks like it. The
// table is the test's own: the VGA colour beside the mIRC colour it is sent as.
TEST_F(ExportTest, IceColoursWriteTheIrcColourThatLooksLikeEachColour) {
  run.iceColours = true;
  run.install();
  FillIrcColorMap();
  const int ircOf[16] = {
      1,   // black 000000 -> black
      2,   // blue 0000AA -> navy 00007F
      3,   // green 00AA00 -> green 009300
      10,  // cyan 00AAAA -> teal 009393
      5,   // red AA0000 -> maroon 7F0000
      6,   // magenta AA00AA -> purple 9C009C
      7,   // brown AA5500 -> orange FC7F00
      15,  // light grey AAAAAA -> light grey D2D2D2
      14,  // dark grey 555555 -> grey 7F7F7F
      12,  // light blue 5555FF -> blue 0000FC
      9,   // light green 55FF55 -> light green 00FC00
      11,  // light cyan 55FFFF -> cyan 00FFFF
      4,   // light red FF5555 -> red FF0000
      13,  // light magenta FF55FF -> pink FF00FF
      8,   // yellow FFFF55 -> yellow FFFF00
      0,   // white FFFFFF -> white
  };
  artWidth = 16;
  artHeight = 2;
  std::string want[2];
  for (int c = 0; c < 16; ++c) {
    canvas.fore(c + 1, 1) = static_cast<std::int16_t>(c);
    canvas.back(c + 1, 1) = static_cast<std::int16_t>(15 - c);
    canvas.chr(c + 1, 1) = 'A';
    want[0] += "\x03" + std::to_string(ircOf[c]) + "," + std::to_string(ircOf[15 - c]) + "A\x0F";
    // A loaded blinking fore exports as its colour; a digit after a
    // one-digit background still gets its zero.
    canvas.fore(c + 1, 2) = static_cast<std::int16_t>(c + 16);
    canvas.back(c + 1, 2) = static_cast<std::int16_t>(c);
    canvas.chr(c + 1, 2) = '5';
    const std::string back = std::to_string(ircOf[c]);
    want[1] += "\x03" + std::to_string(ircOf[c]) + "," + (back.size() == 1 ? "0" + back : back) + "5\x0F";
  }
  EXPECT_EQ(exported(run), want[0] + "\r\n" + want[1] + "\r\n");

  // Without the option the export is the program's own map again.
  run.iceColours = false;
  run.install();
  FillIrcColorMap();
  twoCellArt();
  EXPECT_EQ(exported(run), "\x03" "1,0 \x0F\x03" "4,2A\x0F\r\n");
}

TEST_F(ExportTest, TheLargestArtIsFifteenLongLines) {
  paintArt(MaxArtWidth, MaxArtHeight);
  const std::string bytes = exported(run);
  std::size_t lines = 0, from = 0;
  for (std::size_t at; (at = bytes.find("\r\n", from)) != std::string::npos; from = at + 2) {
    const std::size_t length = at - from;
    // A cell takes 6 bytes with two one-digit codes and 8 with two-digit ones, so 70 cells make
    // 420 to 560.
    EXPECT_GE(length, 420u);
    EXPECT_LE(length, 560u);
    ++lines;
  }
  EXPECT_EQ(lines, 15u);
  // The last line end is also the end of the file.
  EXPECT_EQ(from, bytes.size());
}

TEST_F(ExportTest, ACharacterOutsideTheCodesStopsAndLeavesTheFileAsItWas) {
  paintArt(3, 3);
  // One above the highest character code, and in the last row, so the stop comes after the rows
  // before it have been handled.
  canvas.chr(2, 3) = 256;
  EXPECT_EQ(stopMessage([] { ExportForPlay(path("bad.txt")); }), "Illegal function call");
  EXPECT_FALSE(run.drive.exists("bad.txt")) << "no half export";
  run.drive.write("bad.txt", "read by a client\r\n");
  EXPECT_EQ(stopMessage([] { ExportForPlay(path("bad.txt")); }), "Illegal function call");
  EXPECT_EQ(run.drive.read("bad.txt"), "read by a client\r\n");
  EXPECT_EQ(strayFiles(), "");
  EXPECT_EQ(stopMessage([] { ExportForPlay("C:\\gone\\x.txt"); }), "Path not found");
}

TEST_F(ProbeTest, AnswersByTheListingAndLeavesNoProbeFile) {
  run.drive.write("Pic.mrc", "1 1 0 0 0");
  struct Case {
    const char* name;
    int answer;
  };
  // Matching ignores case and understands ? and *, but a plus sign stands for nothing but itself.
  // "*.txt" must answer 0, so the probe's own work may not count as a match.
  for (const Case c : {Case{"Pic.mrc", 1}, Case{"PIC.MRC", 1}, Case{"p?c.*", 1}, Case{"*.mrc", 1},
                       Case{"other.mrc", 0}, Case{"P+c.mrc", 0}, Case{"*.txt", 0}, Case{"*", 1}}) {
    EXPECT_EQ(FileExists(path(c.name)), c.answer) << c.name;
    EXPECT_EQ(strayFiles(), "") << c.name;
    EXPECT_FALSE(run.drive.exists("TestDir.txt")) << c.name;
  }
  // A private file of another editor's save is no match.
  run.drive.write(hostfs::privateName("save"), "");
  EXPECT_EQ(FileExists(path("*-*")), 0);
  // The ordinary file still matches, so leaving out private files does not empty the listing.
  EXPECT_EQ(FileExists(path("*")), 1);
}

// The probe file is the probe's own: a user's file of any name, an export
// named TestDir included, is never changed or deleted by a load.
TEST_F(ProbeTest, LeavesEveryUsersFileAlone) {
  twoCellArt();
  run.terminal.type("k");
  ExportForPlay(path("TestDir.txt"));
  const std::string exported = run.drive.read("TestDir.txt");
  // Differs from the export's name only in case, so the host folder now holds two files that a
  // search ignoring case could confuse.
  run.drive.write("testdir.TXT", "another one\r\n");
  SaveArt(path("pic.mrc"));
  for (int load = 0; load < 20; ++load) {
    LoadArt(path("pic.mrc"));
    EXPECT_EQ(FileExists(path("TestDir.txt")), 1);
    // A probe that finds nothing has to clean up after itself just as one that finds a match.
    EXPECT_EQ(FileExists(path("none.mrc")), 0);
  }
  EXPECT_EQ(run.drive.read("TestDir.txt"), exported);
  EXPECT_EQ(run.drive.read("testdir.TXT"), "another one\r\n");
  EXPECT_EQ(strayFiles(), "");
}

TEST_F(ProbeTest, FailuresEndWithTheirMessages) {
  EXPECT_EQ(stopMessage([] { FileExists(path("a\"b.mrc")); }), "Bad file name");
  // The name has 104 characters and none that is forbidden; its length alone causes the stop, with
  // a different message from a bad character.
  EXPECT_EQ(stopMessage([] { FileExists(path(std::string(100, 'n') + ".mrc")); }), "Illegal function call");
  std::filesystem::remove_all(run.drive.mirc());
  EXPECT_EQ(stopMessage([] { FileExists(path("x.mrc")); }), "Path not found");
  // Starts again from an empty folder, whatever the stop before left there.
  std::filesystem::remove_all(run.drive.mirc());
  std::filesystem::create_directory(run.drive.mirc());
  // The first delete of a probe is that of its own file, so failing to clean up ends the program
  // too.
  hostfs::hostFaults().failNth(hostfs::Op::Delete, 1, EACCES);
  EXPECT_EQ(stopMessage([] { FileExists(path("x.mrc")); }), "Path/File access error");
}

TEST_F(RescueTest, KeepsOnlyArtThatChanged) {
  paintArt(3, 2);
  // Marks the present art as kept; until something inside it changes, a rescue has nothing to do.
  takeArtSnapshot();
  EXPECT_EQ(rescueArt(), std::nullopt);
  canvas.chr(2, 2) = canvas.chr(2, 2);  // repainted with the same value
  EXPECT_EQ(rescueArt(), std::nullopt);
  // The art is 3 by 2, so row 3 lies beyond it and is not compared.
  canvas.chr(3, 3) = 99;  // outside the art
  EXPECT_EQ(rescueArt(), std::nullopt);

  canvas.fore(3, 2) = 9;
  EXPECT_EQ(rescueArt(), std::optional<std::string>("C:\\mirc\\RESCUE.mrc"));
  const std::string rescued = run.drive.read("RESCUE.mrc");
  SaveArt(path("saved.mrc"));
  EXPECT_EQ(rescued, run.drive.read("saved.mrc"));
  EXPECT_EQ(rescueArt(), std::nullopt) << "a save takes a new snapshot";

  artHeight = 1;
  // RESCUE.mrc from the earlier rescue is still there, so the next name is taken.
  EXPECT_EQ(rescueArt(), std::optional<std::string>("C:\\mirc\\RESCUE1.mrc")) << "a new size is a change";
  EXPECT_EQ(run.drive.read("RESCUE.mrc"), rescued) << "an existing file is never replaced";
}

TEST_F(RescueTest, TakesTheFirstFreeNameInAnyCaseAndMakesTheFolder) {
  paintArt(2, 2);
  run.drive.write("rescue.MRC", "mine");
  run.drive.write("Rescue1.mrc", "mine too");
  // Both earlier names are in use in another spelling, and case does not make a name free.
  EXPECT_EQ(rescueArt(), std::optional<std::string>("C:\\mirc\\RESCUE2.mrc"));
  EXPECT_EQ(run.drive.read("rescue.MRC"), "mine");

  std::filesystem::remove_all(run.drive.mirc());
  // With the folder gone all names are free again, so the count starts over in the folder the
  // rescue makes.
  EXPECT_EQ(rescueArt(), std::optional<std::string>("C:\\mirc\\RESCUE.mrc"));
}

TEST_F(RescueTest, TheNoticeNamesTheFileBothWays) {
  paintArt(2, 2);
  EXPECT_EQ(rescueArt(), std::optional<std::string>("C:\\mirc\\RESCUE.mrc"));
  // The drive path is followed by the real host path, with any links in it resolved.
  EXPECT_EQ(rescueNotice(), "Unsaved art kept in C:\\mirc\\RESCUE.mrc (" +
                                std::filesystem::canonical(run.drive.mirc() / "RESCUE.mrc").string() + ")");
  // A rescue with nothing to do must also clear the notice left by the one before.
  takeArtSnapshot();
  EXPECT_EQ(rescueArt(), std::nullopt);
  EXPECT_EQ(rescueNotice(), "") << "nothing to keep, nothing to say";
}

// A rescue the drive cannot take says why and goes to the fallback folder
// outside the drive; when that fails too, it says so as well.
TEST_F(RescueTest, AFailureSaysWhyAndKeepsTheArtOutside) {
  namespace fs = std::filesystem;
  testing_support::TempDrive outside;
  const fs::path fallback = outside.root() / "state" / "ircpaint";
  run.rescueFallback = fallback;
  // Installed again after the fallback is set, so that the run takes up the new folder.
  run.install();
  paintArt(2, 2);
  SaveArt(path("ref.mrc"));
  const std::string art = run.drive.read("ref.mrc");
  // The art counts as changed since its last save.
  artWidth = 1;
  // The snapshot is taken at width 1 and the width then goes back to 2, so the art differs from
  // the snapshot while its bytes still equal those of ref.mrc.
  takeArtSnapshot();
  artWidth = 2;

  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string why;
  };
  const Case cases[] = {
      {"disk full", [] { hostfs::hostFaults().failNth(hostfs::Op::Write, 1, ENOSPC); }, "C:\\mirc\\ is full"},
      {"read-only disk", [] { hostfs::hostFaults().failNth(hostfs::Op::Write, 1, EROFS); },
       "C:\\mirc\\ is on a read-only disk"},
      {"I/O error", [] { hostfs::hostFaults().failNth(hostfs::Op::Sync, 1, EIO); },
       "C:\\mirc\\: Input/output error"},
      {"every name taken",
       [&] {
         // The number 0 stands for the name without digits, so the loop fills all 100 names from
         // RESCUE.mrc to RESCUE99.mrc.
         for (int n = 0; n <= 99; ++n) {
           run.drive.write("RESCUE" + (n ? std::to_string(n) : std::string()) + ".mrc", "mine");
         }
       },
       "C:\\mirc\\RESCUE.mrc to RESCUE99.mrc are all taken"},
      {"a file named mirc",
       [&] {
         fs::remove_all(run.drive.mirc());
         // A plain file now has the folder's name, so the folder can neither be used nor created.
         std::ofstream(run.drive.mirc()) << "not a folder";
       },
       "C:\\mirc\\ could not be made (File exists)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty folder, no fallback and no armed failure. remove_all also
    // clears the plain file that a case may have put in the folder's place.
    fs::remove_all(run.drive.mirc());
    fs::create_directory(run.drive.mirc());
    fs::remove_all(fallback);
    hostfs::hostFaults().reset();
    c.arrange();
    // The result names a place on the drive only; art kept in the fallback is reported through the
    // notice instead.
    EXPECT_EQ(rescueArt(), std::nullopt);
    EXPECT_EQ(rescueNotice(), "Unsaved art could not be kept: " + c.why + "; it is kept in " +
                                  (fallback / "RESCUE.mrc").string() + " instead");
    std::ifstream in(fallback / "RESCUE.mrc", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), art);
    // In the case where mirc is a plain file there is no folder to list.
    if (fs::is_directory(run.drive.mirc())) {
      EXPECT_EQ(strayFiles(), "");
    }
  }

  // The fallback keeps every earlier rescue too.
  hostfs::hostFaults().failNth(hostfs::Op::Write, 1, ENOSPC);
  // The last case left a plain file here, so the folder has to be made again before a write can be
  // reached and fail.
  fs::remove_all(run.drive.mirc());
  fs::create_directory(run.drive.mirc());
  EXPECT_EQ(rescueArt(), std::nullopt);
  // That case also left its RESCUE.mrc in the fallback, so this rescue moves on to the next name.
  EXPECT_NE(rescueNotice().find((fallback / "RESCUE1.mrc").string()), std::string::npos) << rescueNotice();

  // A fallback that cannot be written either.
  fs::remove_all(fallback);
  std::ofstream(fallback) << "a file, not a folder";
  hostfs::hostFaults().failNth(hostfs::Op::Write, 1, ENOSPC);
  EXPECT_EQ(rescueArt(), std::nullopt);
  // Only the beginning is compared, since the reason after the colon comes from the failure of the
  // fallback.
  EXPECT_EQ(rescueNotice().rfind("Unsaved art could not be kept: C:\\mirc\\ is full; nor in " + fallback.string() + ": ", 0),
            0u)
      << rescueNotice();
}

TEST_F(RescueTest, AFailureLeavesNothingBehind) {
  paintArt(2, 2);
  hostfs::hostFaults().failNth(hostfs::Op::Write, 1, ENOSPC);
  EXPECT_EQ(rescueArt(), std::nullopt);
  // The folder has no entries at all, so neither a partial rescue nor a private file remains.
  EXPECT_EQ(std::filesystem::directory_iterator(run.drive.mirc()), std::filesystem::directory_iterator());
  std::filesystem::remove_all(run.drive.root());
  // With the whole drive gone the rescue gives up by returning nothing; it runs during a stop and
  // must not throw a failure of its own.
  EXPECT_EQ(rescueArt(), std::nullopt);
}

// A second signal while the rescue keeps the art (SIGTERM's rescue held at
// its sync, then a fault or SIGKILL): a RESCUE file holds the whole art at
// once, or after the next start, which gives the rescue's whole private
// file its name and says so.
TEST_F(RescueTest, ASecondSignalDuringTheRescueStillKeepsTheWholeArt) {
  namespace fs = std::filesystem;
  struct Second {
    const char* name;
    int signal;
    bool keptAtOnce;  // the fault's own rescue names it before the end
  };
  const Second seconds[] = {
      {"SIGSEGV", SIGSEGV, true}, {"SIGBUS", SIGBUS, true}, {"SIGABRT", SIGABRT, true}, {"SIGKILL", SIGKILL, false},
  };
  paintArt(5, 3);
  SaveArt(path("saved.mrc"));
  const std::string whole = run.drive.read("saved.mrc");
  canvas.fore(1, 1) = 9;
  SaveArt(path("changed.mrc"));
  const std::string changed = run.drive.read("changed.mrc");
  for (const Second& second : seconds) {
    SCOPED_TRACE(second.name);
    for (const auto& e : fs::directory_iterator(run.drive.mirc())) {
      if (e.path().filename() != "saved.mrc") fs::remove(e.path());
    }
    // A start: the fault's rescue armed, the art changed since its snapshot.
    resetRescue();
    canvas.fore(1, 1) = 0;
    takeArtSnapshot();
    canvas.fore(1, 1) = 9;
    const pid_t child = ::fork();
    if (child == 0) {
      terminal::signals::prepare(-1, termios{});
      terminal::signals::install();
      hostfs::hostFaults().reset();
      const int signo = second.signal;
      hostfs::hostFaults().actAt(hostfs::Op::Sync, 1, [signo] { ::kill(::getpid(), signo); });
      rescueArt();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0) << "the second signal ended the rescue";
    EXPECT_EQ(run.drive.exists("RESCUE.mrc"), second.keptAtOnce);
    if (second.keptAtOnce) {
      EXPECT_EQ(run.drive.read("RESCUE.mrc"), changed);
    }
    // The next start.
    const std::string said = keepRescuesOfEarlierRuns(run.drive.mirc(), {});
    const std::string name = second.keptAtOnce ? "RESCUE1.mrc" : "RESCUE.mrc";
    EXPECT_EQ(run.drive.read(name), changed) << "the whole art";
    EXPECT_EQ(said, "Unsaved art of an earlier run kept in C:\\mirc\\" + name + " (" +
                        (run.drive.mirc() / name).string() + ")\n");
    hostfs::removeStalePrivateFiles(run.drive.mirc());
    EXPECT_EQ(strayFiles(), "");
    EXPECT_EQ(run.drive.read("saved.mrc"), whole);
  }
}

}  // namespace
}  // namespace ircpaint
