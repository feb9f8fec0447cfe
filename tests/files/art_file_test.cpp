/*
 * Tests saving and loading art files, from exact bytes to failures in the middle of a load. An art
 * file is a list of numbers: width and height, then foreground, background and character code for
 * each cell, row by row. The tests set the global canvas, size and brush, call SaveArt or LoadArt,
 * and compare the globals or the file on the test drive. A load that cannot finish must leave the
 * canvas as it was, whether it shows a message and waits for a key or stops the program. The last
 * tests cover the path helpers for names from a command line.
 */
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <optional>
#include <random>

#include "files/item_format.h"
#include "files_fixture.h"

namespace ircpaint {
namespace {

using ArtFileTest = FilesTest;

// The blanks that fill a number up to the next 14-column zone.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST_F(ArtFileTest, SavesTheExampleByteForByte) {
  twoCellArt();
  SaveArt(path("two.mrc"));
  // Each number is padded to 14 columns unless it ends its line: " 2 " takes 11 blanks and " 15 "
  // takes 10. The lines are 19, 34 and 34 bytes long, 87 together.
  const std::string expected = " 2 " + blanks(11) + " 1 \r\n" +
                               " 0 " + blanks(11) + " 15 " + blanks(10) + " 32 \r\n" +
                               " 4 " + blanks(11) + " 1 " + blanks(11) + " 65 \r\n";
  ASSERT_EQ(expected.size(), 87u);
  EXPECT_EQ(run.drive.read("two.mrc"), expected);
}

TEST_F(ArtFileTest, TheLargestArtIsOneLinePerCellAfterTheSize) {
  paintArt(MaxArtWidth, MaxArtHeight);
  SaveArt(path("big.mrc"));
  const std::string bytes = run.drive.read("big.mrc");
  std::size_t lines = 0;
  // Steps over both bytes of a line end after each hit, so none is counted twice.
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  // One line for the size and 70 times 15 for the cells.
  EXPECT_EQ(lines, 1u + 1050u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST_F(ArtFileTest, RandomArtsComeBackAsTheyWere) {
  // The fixed seed gives the same arts on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const int width = 1 + static_cast<int>(random() % MaxArtWidth);
    const int height = 1 + static_cast<int>(random() % MaxArtHeight);
    artWidth = static_cast<std::int16_t>(width);
    artHeight = static_cast<std::int16_t>(height);
    for (int y = 1; y <= height; ++y) {
      for (int x = 1; x <= width; ++x) {
        canvas.fore(x, y) = static_cast<std::int16_t>(random() % 16);
        canvas.back(x, y) = static_cast<std::int16_t>(random() % 16);
        canvas.chr(x, y) = static_cast<std::int16_t>(random() % 256);
      }
    }
    // Kept as a copy because the canvas itself is cleared before the load.
    Canvas saved = canvas;
    SaveArt(path("round.mrc"));
    // Clearing the canvas and shrinking the size to 1 by 1 means the values checked below can only
    // come from the file.
    resetCanvas();
    artWidth = 1;
    artHeight = 1;
    // The other letter case must still find round.mrc, as names on the drive ignore case.
    LoadArt(path("ROUND.MRC"));
    ASSERT_EQ(artWidth, width);
    ASSERT_EQ(artHeight, height);
    for (int y = 1; y <= height; ++y) {
      for (int x = 1; x <= width; ++x) {
        ASSERT_EQ(canvas.fore(x, y), saved.fore(x, y)) << x << "," << y;
        ASSERT_EQ(canvas.back(x, y), saved.back(x, y)) << x << "," << y;
        ASSERT_EQ(canvas.chr(x, y), saved.chr(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_FALSE(run.drive.exists("TestDir.txt"));
}

TEST_F(ArtFileTest, LoadsAnySeparationAndKeepsCellsOutsideTheNewSize) {
  paintArt(3, 2);
  brushX = 3;
  brushY = 2;
  // Cell (3, 2) lies outside the 2 by 1 art about to be loaded, so the load must not touch it.
  const std::int16_t outside = canvas.chr(3, 2);
  // Size 2 by 1, then the cells 4,1,65 and 7,0,66. The two items left over at the end are ignored,
  // and no line end is needed.
  run.drive.write("commas.mrc", "2,1,4,1,65,7,0,66,99,99");
  LoadArt(path("commas.mrc"));
  EXPECT_EQ(artWidth, 2);
  EXPECT_EQ(artHeight, 1);
  EXPECT_EQ(canvas.chr(1, 1), 65);
  EXPECT_EQ(canvas.fore(2, 1), 7);
  EXPECT_EQ(canvas.chr(2, 1), 66);
  EXPECT_EQ(canvas.chr(3, 2), outside);
  EXPECT_EQ(brushX, 3) << "the brush stays where it was";
}

TEST_F(ArtFileTest, ASizeTheCanvasCannotHoldChangesNothing) {
  // Width 0, width 71, height 16, height 0 and a negative width: each is one step or more outside
  // 1 to 70 by 1 to 15.
  for (const char* bytes : {"0 1", "71 1 0 0 0", "1 16", "1 0 5 5 5", "-3 2"}) {
    SCOPED_TRACE(bytes);
    paintArt(2, 2);
    const Canvas before = canvas;
    run.drive.write("bad.mrc", bytes);
    // The refusal shows a message that waits for a key. Without one queued the wait would have
    // nothing to end it.
    run.terminal.type("k");
    // An empty result means that the load returned without stopping the program.
    EXPECT_EQ(stopMessage([] { LoadArt(path("bad.mrc")); }), "");
    EXPECT_EQ(artWidth, 2);
    EXPECT_EQ(artHeight, 2);
    // Compares the whole canvas, including cells outside the 2 by 2 art.
    EXPECT_EQ(std::memcmp(&before, &canvas, sizeof canvas), 0);
    EXPECT_FALSE(channelOpen());
    EXPECT_EQ(run.terminal.keysQueued(), 0u) << "the message waited for a key";
  }
}

// A file far past any art file (1 GiB, sparse: its size line, then NUL
// bytes) is refused before it is read, as a wrong size is.
TEST_F(ArtFileTest, AFileFarPastAnyArtIsRefusedUnread) {
  paintArt(2, 2);
  const Canvas before = canvas;
  // The size 10 by 5 is valid, so only the file's length can be the reason for refusing it.
  run.drive.write("huge.mrc", " 10            5 \r\n");
  std::filesystem::resize_file(run.drive.mirc() / "huge.mrc", std::uintmax_t{1} << 30);
  run.terminal.type("k");
  hostfs::hostFaults().reset();
  EXPECT_EQ(stopMessage([] { LoadArt(path("huge.mrc")); }), "");
  EXPECT_EQ(artWidth, 2);
  EXPECT_EQ(std::memcmp(&before, &canvas, sizeof canvas), 0);
  EXPECT_FALSE(channelOpen());
  EXPECT_EQ(run.terminal.keysQueued(), 0u) << "the message waited for a key";
  std::filesystem::resize_file(run.drive.mirc() / "huge.mrc", ArtFileReadLimit);
  run.terminal.type("k");
  // At exactly the limit the file is read. The NUL bytes after the size line are dropped by the
  // reader, so the first cell finds no item and the load stops.
  EXPECT_EQ(stopMessage([] { LoadArt(path("huge.mrc")); }), "Input past end of file") << "one at the limit is read";
}

TEST_F(ArtFileTest, AMissingFileShowsTheMessageAndChangesNothing) {
  paintArt(4, 3);
  brushX = 2;
  const Canvas before = canvas;
  run.terminal.type("k");
  // Called without stopMessage: a missing file must return here, since a ProgramEnd would fail the
  // test.
  LoadArt(path("nothere.mrc"));
  EXPECT_EQ(artWidth, 4);
  EXPECT_EQ(brushX, 2);
  EXPECT_EQ(std::memcmp(&before, &canvas, sizeof canvas), 0);
  EXPECT_EQ(run.terminal.keysQueued(), 0u);
  // A name that only a literal "+" could match does not exist either.
  run.drive.write("ab.mrc", "1 1 0 0 0");
  run.terminal.type("k");
  LoadArt(path("a+b.mrc"));
  // A wrong match on ab.mrc, a 1 by 1 art, would have set the width to 1.
  EXPECT_EQ(artWidth, 4);
  EXPECT_FALSE(run.drive.exists("TestDir.txt"));
}

TEST_F(ArtFileTest, ATruncatedFileStopsAndLeavesTheArtForTheRescue) {
  paintArt(3, 3);
  const Canvas before = canvas;
  // The first cell is complete and the second ends after its foreground. The memcmp below shows
  // that even the complete cell does not reach the canvas.
  run.drive.write("cut.mrc", "2 1\r\n0 15 32\r\n4 ");
  EXPECT_EQ(stopMessage([] { LoadArt(path("cut.mrc")); }), "Input past end of file");
  EXPECT_EQ(artWidth, 3);
  EXPECT_EQ(artHeight, 3);
  EXPECT_EQ(std::memcmp(&before, &canvas, sizeof canvas), 0);
  ASSERT_TRUE(rescuedArtPath().has_value());
  EXPECT_EQ(*rescuedArtPath(), "C:\\mirc\\RESCUE.mrc");
  const std::string rescued = run.drive.read("RESCUE.mrc");
  // The art is unchanged, so an ordinary save must give the same bytes as the rescue file.
  SaveArt(path("same.mrc"));
  EXPECT_EQ(rescued, run.drive.read("same.mrc"));
}

TEST_F(ArtFileTest, SaveFailuresEndWithTheirMessages) {
  paintArt(2, 2);
  EXPECT_EQ(stopMessage([] { SaveArt(path("a*.mrc")); }), "Bad file name");

  run.drive.write("locked.mrc", "old");
  std::filesystem::permissions(run.drive.mirc() / "locked.mrc", std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace);
  EXPECT_EQ(stopMessage([] { SaveArt(path("locked.mrc")); }), "Path/File access error");
  EXPECT_EQ(run.drive.read("locked.mrc"), "old");

  // The largest art is needed to make the save long enough to reach a third write.
  paintArt(MaxArtWidth, MaxArtHeight);
  hostfs::hostFaults().failNth(hostfs::Op::Write, 3, ENOSPC);
  EXPECT_EQ(stopMessage([] { SaveArt(path("full.mrc")); }), "Disk full");
  EXPECT_FALSE(run.drive.exists("full.mrc")) << "a new file is not made of what was stored before";
  EXPECT_EQ(strayFiles(), "");

  std::filesystem::remove_all(run.drive.mirc());
  EXPECT_EQ(stopMessage([] { SaveArt(path("pic.mrc")); }), "Path not found");
  // The stop's rescue made the folder again for the unsaved art.
  EXPECT_TRUE(run.drive.exists("RESCUE.mrc"));
  // Removed again because the rescue has just made the folder anew.
  std::filesystem::remove_all(run.drive.mirc());
  EXPECT_EQ(stopMessage([] { LoadArt(path("pic.mrc")); }), "Path not found");
  EXPECT_FALSE(std::filesystem::exists(run.drive.root() / "TestDir.txt"));
}

TEST_F(ArtFileTest, AFileRemovedAfterTheProbeIsNotFound) {
  paintArt(2, 2);
  SaveArt(path("pic.mrc"));
  // The opens of a load: the probe file (looked for, then created), its
  // listing's folder, the probe file for reading, then the art file.
  hostfs::hostFaults().failNth(hostfs::Op::Open, 5, ENOENT);
  // The listing still found the file, so this is a stop and not the message for a missing art,
  // which returns to the program.
  EXPECT_EQ(stopMessage([] { LoadArt(path("pic.mrc")); }), "File not found");
  EXPECT_FALSE(run.drive.exists("TestDir.txt"));
}

// The names a command line gives for an art, as paths @ would load.
TEST_F(ArtFileTest, ArtPathsOfCommandLineNames) {
  struct Case {
    const char* name;
    std::optional<Text> path;
  };
  // A bare name gets the folder and, if it has no extension, .mrc; a full path keeps its folder
  // and letter case. The last name is the euro sign, which code page 437 does not have, so there
  // is no path for it.
  const Case cases[] = {
      {"logo", Text("C:\\mirc\\logo.mrc")},
      {"LOGO.MRC", Text("C:\\mirc\\LOGO.MRC")},
      {"C:\\mirc\\logo.mrc", Text("C:\\mirc\\logo.mrc")},
      {"c:\\mirc\\logo", Text("c:\\mirc\\logo.mrc")},
      {"logo.txt", Text("C:\\mirc\\logo.txt")},
      // UTF-8 and a lone latin-1 byte alike become code-page-437 codes.
      {"\xc3\xa9t\xc3\xa9", Text("C:\\mirc\\\x82t\x82.mrc")},
      {"\xe9t\xe9", Text("C:\\mirc\\\x82t\x82.mrc")},
      {"\xe2\x82\xac", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(artPathOfName(c.name), c.path);
  }
}

// What @ would say of a path, without stopping the program.
TEST_F(ArtFileTest, OpenProblemsAreTheLoadsMessages) {
  run.drive.write("Logo.mrc", "1,1\r\n0,0,65\r\n");
  EXPECT_EQ(artOpenProblem("C:\\mirc\\logo.mrc"), std::nullopt);
  EXPECT_EQ(artOpenProblem("C:\\MIRC\\LOGO.MRC"), std::nullopt);
  EXPECT_EQ(artOpenProblem("C:\\mirc\\other.mrc"), MissingArtMessage);
  // A missing folder reads the same as a missing file here.
  EXPECT_EQ(artOpenProblem("C:\\nofolder\\logo.mrc"), MissingArtMessage);
  EXPECT_EQ(artOpenProblem("C:\\mirc\\a*b.mrc"), Text("Bad file name"));
  // The path names a folder, which exists but cannot be opened as a file.
  EXPECT_EQ(artOpenProblem("C:\\mirc"), Text("Path/File access error"));
}

}  // namespace
}  // namespace ircpaint
