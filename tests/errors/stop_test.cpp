/*
 * Tests the text of a stop's report and what a running program does when it stops. Two groups
 * check only strings: the message for an error code and the report line with its two-part address.
 * The StopTest group runs a console on a test terminal, puts the cursor somewhere, triggers an
 * error or a break and catches the ProgramEnd that follows. It then reads the rows back, or the
 * raw bytes when standard output is redirected. start() has to come before any screen call, and
 * stdoutIsTerminal is set before start().
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "errors/errors.h"
#include "screen/console.h"
#include "stop/stop.h"
#include "support/program_run.h"
#include "support/texts.h"

namespace ircpaint {
namespace {

using ircpaint::testing_support::ProgramRun;

// Strips blanks only at the end, so leading ones still show the column where a text began.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(ErrorTable, EveryCodeHasItsMessage) {
  const std::pair<int, const char*> table[] = {
      {5, "Illegal function call"}, {6, "Overflow"},
      {7, "Out of memory"},         {13, "Type mismatch"},
      {14, "Out of string space"},  {25, "Device fault"},
      {53, "File not found"},       {55, "File already open"},
      {57, "Device I/O error"},     {61, "Disk full"},
      {62, "Input past end of file"}, {64, "Bad file name"},
      {67, "Too many files"},       {68, "Device unavailable"},
      {70, "Permission denied"},    {71, "Disk not ready"},
      {72, "Disk-media error"},     {75, "Path/File access error"},
      {76, "Path not found"},
  };
  for (const auto& [code, message] : table) EXPECT_EQ(errorMessage(code), message) << code;
  // Codes without a message of their own share one fallback. The samples include 54, which lies
  // between two known codes, and 77, just past the last one in the table.
  for (int code : {0, 1, 8, 54, 77, 255}) EXPECT_EQ(errorMessage(code), "Unprintable error");
}

TEST(ReportLine, NamesTheModuleAndTheSite) {
  // The two sites must stay on separate source lines, because the line is what sets their
  // addresses apart.
  const auto here = SourceSite::here();
  const auto there = SourceSite::here();
  const std::string line = reportLine(ErrorCode::DiskFull, here);
  EXPECT_TRUE(std::regex_match(line, std::regex("Disk full in module IRCPAINT at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << line;
  // The address depends on the site alone, so a second report from the same one reads the same.
  EXPECT_EQ(line, reportLine(ErrorCode::DiskFull, here));
  EXPECT_NE(line, reportLine(ErrorCode::DiskFull, there));
}

// The first group of the address names the folder of the failing site (the
// host layers share one), the second its line; the folder nearest the file
// counts, so a checkout under a folder named "core" still reads right.
TEST(ReportLine, TheFirstGroupNamesTheFolderOfTheSite) {
  const struct {
    const char* file;
    const char* address;
  } table[] = {
      {"/src/ircpaint/core/main_loop.cpp", "0001:01A2"},
      {"/src/ircpaint/canvas/canvas.cpp", "0002:01A2"},
      {"/src/ircpaint/screen/console.cpp", "0003:01A2"},
      {"/src/ircpaint/prompts/line_entry.cpp", "0004:01A2"},
      {"/src/ircpaint/files/channel.cpp", "0005:01A2"},
      {"/src/ircpaint/errors/errors.cpp", "0006:01A2"},
      {"/src/ircpaint/pc/cp437.h", "0007:01A2"},
      {"/src/ircpaint/hostfs/host_file.cpp", "0007:01A2"},
      {"/src/ircpaint/terminal/vt_terminal.cpp", "0007:01A2"},
      {"/src/ircpaint/process/process.cpp", "0007:01A2"},
      {"/src/ircpaint/drive/drive_files.cpp", "0007:01A2"},
      {"/src/ircpaint/base/number_parser.cpp", "0000:01A2"},
      {"/src/ircpaint/stop/stop.cpp", "0000:01A2"},
      {"/home/core/files/ircpaint/files/channel.cpp", "0005:01A2"},
      {"/home/files/ircpaint/core/main_loop.cpp", "0001:01A2"},
  };
  for (const auto& [file, address] : table) {
    EXPECT_EQ(reportLine(ErrorCode::DiskFull, SourceSite{file, 0x1A2}),
              std::string("Disk full in module IRCPAINT at address ") + address)
        << file;
  }
}

// Each test gets a new fixture and so a new ProgramRun. The stop and the console are reached
// through free functions, so start() sets them up again for each test.
class StopTest : public ::testing::Test {
 protected:
  // The run is installed before the console starts, and the screen is reset last, so a test begins
  // from a known screen.
  void start() {
    run.install();
    resetStop();
    startConsole();
    ResetScreen();
  }
  // Runs the stop and returns whether it ended the program.
  template <typename F>
  bool stops(F&& f) {
    try {
      f();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
      // The console is presented once more after the end, so that the rows read next from the
      // terminal include what the stop wrote last.
      presentConsole();
      return true;
    }
    // Reached only when f returned normally, which makes the caller's ASSERT_TRUE fail.
    return false;
  }
  std::string row(int r) { return trimmed(run.terminal.rowText(r)); }

  ProgramRun run;
};

// From row 10 the report goes to row 11, a blank row follows, the prompt stands on row 13 and the
// cursor ends on row 14.
TEST_F(StopTest, OnTheTerminalReportsWaitsForAFreshKeyAndEnds) {
  start();
  moveCursor(10, 5);
  writeText("abc", WriteEnding::Stay);
  run.terminal.type("typed ahead");
  run.terminal.typeDuringPause("during the pause");
  int keysAsked = 0;
  // Runs when the program waits with no key queued. A key is supplied on the first call only, so a
  // count of 1 shows that the earlier keys did not end the wait.
  run.terminal.onIdle = [&](testing_support::MemoryTerminal& t) {
    if (keysAsked++ == 0) t.type("k");
  };
  ASSERT_TRUE(stops([] { stopWithError(ErrorCode::DiskFull); }));
  EXPECT_EQ(row(10), "    abc");
  EXPECT_TRUE(std::regex_match(row(11), std::regex("Disk full in module IRCPAINT at address 0006:[0-9A-F]{4}")))
      << row(11);
  EXPECT_EQ(row(12), "");
  EXPECT_EQ(row(13), "Hit any key to return to system");
  EXPECT_EQ(row(14), "");
  EXPECT_EQ(run.terminal.cursorRow(), 14);
  EXPECT_EQ(run.terminal.cursorColumn(), 1);
  EXPECT_EQ(run.terminal.pauses(), 1);
  // The keys typed before and during the pause were thrown away; only the
  // fresh key ended the wait.
  EXPECT_EQ(keysAsked, 1);
  EXPECT_EQ(run.terminal.keysQueued(), 0u);
}

// The text from row 24 ends up on row 20, which is the four-row scroll seen from below.
TEST_F(StopTest, FromRow24ScrollsTheRowsAbove) {
  start();
  moveCursor(1, 1);
  writeText("top row", WriteEnding::Stay);
  moveCursor(24, 1);
  writeText("bottom", WriteEnding::Stay);
  run.terminal.onIdle = [](testing_support::MemoryTerminal& t) { t.type("k"); };
  ASSERT_TRUE(stops([] { stopWithError(ErrorCode::BadFileName); }));
  // Four line feeds from row 24: four rows scrolled off, row 25 untouched.
  EXPECT_EQ(row(20), "bottom");
  EXPECT_EQ(row(21).rfind("Bad file name in module IRCPAINT at address ", 0), 0u) << row(21);
  EXPECT_EQ(row(22), "");
  EXPECT_EQ(row(23), "Hit any key to return to system");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(run.terminal.cursorRow(), 24);
  // The text written on row 1 must be gone too, not merely moved.
  for (int r = 1; r < 20; ++r) EXPECT_EQ(row(r), "") << r;
}

// The report is framed by line ends in the byte stream, while the 25 screen rows stay blank and no
// pause or key is needed.
TEST_F(StopTest, WithStandardOutputRedirectedWritesBytesAndDoesNotWait) {
  run.stdoutIsTerminal = false;
  start();
  moveCursor(5, 5);
  ASSERT_TRUE(stops([] { stopWithError(ErrorCode::PathNotFound); }));
  EXPECT_TRUE(std::regex_match(
      run.stdoutBytes,
      std::regex("\r\nPath not found in module IRCPAINT at address 0006:[0-9A-F]{4}\r\n")))
      << run.stdoutBytes;
  EXPECT_EQ(run.terminal.pauses(), 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
}

// Unlike an error, a break starts no new row first: its mark joins the text on row 2, and the
// prompt follows on row 3 with no blank row between.
TEST_F(StopTest, BreakFollowsTheTypedTextAndPromptsOnTheNextRow) {
  start();
  moveCursor(2, 1);
  writeText("? 12", WriteEnding::Stay);
  run.terminal.type("ahead");
  run.terminal.onIdle = [](testing_support::MemoryTerminal& t) { t.type("k"); };
  ASSERT_TRUE(stops([] { stopOnBreak(); }));
  EXPECT_EQ(row(2), "? 12*Break*");
  EXPECT_EQ(row(3), "Hit any key to return to system");
}

// The redirected break writes its mark alone, without the line ends that surround an error report.
TEST_F(StopTest, BreakWithStandardOutputRedirected) {
  run.stdoutIsTerminal = false;
  start();
  ASSERT_TRUE(stops([] { stopOnBreak(); }));
  EXPECT_EQ(run.stdoutBytes, "*Break*");
}

TEST_F(StopTest, ReportIsReadableAfterBlackOnBlack) {
  start();
  setColors(0, 8);  // shows black on black
  moveCursor(3, 1);
  run.terminal.onIdle = [](testing_support::MemoryTerminal& t) { t.type("k"); };
  ASSERT_TRUE(stops([] { stopWithError(ErrorCode::IllegalFunctionCall); }));
  EXPECT_EQ(run.terminal.cell(4, 1).ch, 'I');
  // The report starts on row 4, below the cursor's row 3, and falls back to colour 7 on 0.
  EXPECT_EQ(run.terminal.cell(4, 1).fore, 7);
  EXPECT_EQ(run.terminal.cell(4, 1).back, 0);
}

// The fallback to 7 on 0 applies only to unreadable pairs; 14 on 1 passes through the stop
// unchanged.
TEST_F(StopTest, KeepsReadableColoursAsTheyAre) {
  start();
  setColors(14, 1);
  moveCursor(3, 1);
  run.terminal.onIdle = [](testing_support::MemoryTerminal& t) { t.type("k"); };
  ASSERT_TRUE(stops([] { stopWithError(ErrorCode::IllegalFunctionCall); }));
  EXPECT_EQ(run.terminal.cell(4, 1).fore, 14);
  EXPECT_EQ(run.terminal.cell(4, 1).back, 1);
}

}  // namespace
}  // namespace ircpaint
