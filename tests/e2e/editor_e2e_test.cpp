// The editor binary on a pseudo-terminal: what the user sees, the files it
// leaves, and how it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "pc/cp437.h"
#include "support/editor_walk.h"
#include "support/pty_session.h"
#include "support/terminal_kinds.h"

namespace ircpaint::testing_support {
namespace {

using namespace std::chrono_literals;

// count is in copies, not bytes: the frame's characters take three UTF-8 bytes each but one
// column. A count of 0 gives an empty string.
std::string repeat(std::string_view s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

std::string frameTop(int width) { return "╔" + repeat("═", width) + "╗"; }
std::string frameBottom(int width) { return "╚" + repeat("═", width) + "╝"; }

const std::string PressAnyKey = "[Press any key!]";
const std::string WidthQuestion = "Input the width for your art: (Minimum: 1, Maximum:  70 )";
const std::string HeightQuestion = "Input the height for your art: (Minimum: 1, Maximum:  15 )";
// The two numbers may be any hex digits, so only their shape is checked. A match is 53 characters
// long: 44 of fixed text up to the first number, then 4, a colon and 4.
const std::regex ReportLine(
    "Bad file name in module IRCPAINT at address [0-9A-F]{4}:[0-9A-F]{4}");

// hasColours takes row, column, number of cells, foreground and background. The message fills the
// 29 cells from column 26 to 54, the key prompt the 16 from 32 to 47.
bool greetingShown(const PtySession& s) {
  return s.hasText(12, 26, GreetingText) && s.hasColours(12, 26, 29, 4, 7) &&
         s.hasText(14, 32, PressAnyKey) && s.hasColours(14, 32, 16, 7, 0);
}

// Asks for the frame's top with both corners and for the panel on rows 20 and 21, so a half-drawn
// screen or a frame of another width doesn't count.
bool editorShown(const PtySession& s, int width) {
  return s.hasText(1, 1, frameTop(width)) && s.hasText(20, 1, "Brush Location") &&
         s.hasText(21, 1, "X:");
}

bool waitForEditor(PtySession& s, int width) {
  return s.waitFor("the editor, " + std::to_string(width) + " columns wide",
                   [=](const PtySession& p) { return editorShown(p, width); });
}

// The walk to the editor, then its frame as wide as the art.
bool startEditor(PtySession& s, std::string_view width, std::string_view height, int artWidth) {
  return walkToEditor(s, width, height) && waitForEditor(s, artWidth);
}

// Opens a file prompt with its command key (!, # or @) and answers it. The name is typed only once
// the prompt stands on row 1. True means just that the name was sent, so the caller has to wait
// for what the editor makes of it.
bool typeFileName(PtySession& s, std::string_view key, std::string_view purpose,
                  std::string_view name) {
  s.type(key);
  if (!s.waitForText(1, 1, "Enter File Name for " + std::string(purpose) +
                               ": [8 Characters Max, No Extention!]")) {
    return false;
  }
  s.type(name);
  s.type(pty_keys::Enter);
  return true;
}

TEST(EditorEndToEnd, GreetsAsksTheSizeShowsTheEditorAndQuits) {
  PtySession s;
  ASSERT_TRUE(s.waitFor("the greeting", greetingShown));
  EXPECT_GE(s.bells(), 1) << "the greeting beeps";
  EXPECT_EQ(s.cell(12, 25).back, 0) << "only the message's own cells are grey";
  EXPECT_EQ(s.cell(12, 55).back, 0);

  s.type("x");
  ASSERT_TRUE(s.waitForText(1, 1, WidthQuestion));
  EXPECT_TRUE(s.hasColours(1, 1, static_cast<int>(WidthQuestion.size()), 15, 0));
  ASSERT_TRUE(s.waitFor("the entry cursor after \"? \" on row 2", [](const PtySession& p) {
    return p.hasText(2, 1, "? ") && p.cursorVisible() && p.cursorRow() == 2 &&
           p.cursorColumn() == 3;
  }));
  EXPECT_TRUE(s.waitForText(12, 1, repeat(" ", 80))) << "the greeting key is used up";
  s.type("10");
  s.type(pty_keys::Enter);
  ASSERT_TRUE(s.waitForText(1, 1, HeightQuestion));
  EXPECT_TRUE(s.hasText(2, 1, "?   ")) << "each prompt starts on a cleared screen";
  s.type("5");
  s.type(pty_keys::Enter);
  ASSERT_TRUE(waitForEditor(s, 10));

  EXPECT_TRUE(s.hasColours(1, 1, 12, 15, 0));
  // The art's cell (x, y) is shown at column x + 1, row y + 1, inside the frame; five art rows
  // therefore fill rows 2 to 6, with the row markers in column 13, right of the frame.
  for (int row = 2; row <= 6; ++row) {
    EXPECT_TRUE(s.hasText(row, 1, "║")) << row;
    EXPECT_TRUE(s.hasText(row, 12, "║")) << row;
    EXPECT_TRUE(s.hasText(row, 2, repeat(" ", 10))) << row;
    EXPECT_TRUE(s.hasColours(row, 2, 10, 0, 7)) << "a new art is blank, shown light grey";
    EXPECT_TRUE(s.hasText(row, 13, "<")) << row;
    // Each row has its <, but those away from the brush are black on black: present as text, while
    // the one beside the brush's row shows in yellow, 14.
    EXPECT_TRUE(s.hasColours(row, 13, 1, row == 2 ? 14 : 0, 0)) << row;
  }
  EXPECT_TRUE(s.hasText(7, 1, frameBottom(10)));
  EXPECT_TRUE(s.hasText(8, 2, repeat("^", 10)));
  EXPECT_TRUE(s.hasColours(8, 2, 1, 14, 0));
  EXPECT_TRUE(s.hasColours(8, 3, 9, 0, 0));
  EXPECT_TRUE(s.hasColours(20, 1, 14, 15, 0));
  EXPECT_TRUE(s.hasText(20, 20, "Brush: "));
  // Column 26 is the last blank of "Brush: ", which is where the sample cell stands; a blank brush
  // makes the two look alike.
  EXPECT_TRUE(s.hasColours(20, 26, 1, 0, 7)) << "the brush sample of a new art";
  EXPECT_TRUE(s.hasText(21, 1, "X:  1 Y:  1"));
  EXPECT_TRUE(s.hasColours(21, 1, 11, 14, 0));
  EXPECT_TRUE(s.hasText(23, 1, "Brush:Normal      "));
  EXPECT_TRUE(s.hasColours(23, 7, 12, 14, 0));
  EXPECT_TRUE(s.hasText(23, 20, "Brush is Up    "));
  // The text has two coloured parts: "Brush is " in columns 20 to 28 and the state, padded to six
  // cells, from 29, which is why other tests look for "Up" or "Down" at column 29.
  EXPECT_TRUE(s.hasColours(23, 20, 9, 15, 0));
  EXPECT_TRUE(s.hasColours(23, 29, 6, 14, 0));
  EXPECT_FALSE(s.cursorVisible()) << "the editor hides the terminal's cursor";

  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.restoreProblems(), "");
  EXPECT_TRUE(editorShown(s, 10)) << "the picture stays on the screen\n" << s.dump();
  EXPECT_TRUE(s.hasText(23, 20, "Brush is Up"));
  EXPECT_EQ(s.cursorRow(), 24) << "the cursor stands where the console left it";
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.stderrBytes(), "");
}

// The colours come out right whatever the terminal says it can do, and on a
// larger terminal the screen sits in the top-left corner.
class EditorOnTerminal : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(EditorOnTerminal, ShowsThePcColours) {
  PtySession s(onTerminal(GetParam()));
  ASSERT_TRUE(startEditor(s, "3", "2", 3));
  EXPECT_TRUE(s.hasColours(1, 1, 5, 15, 0));
  EXPECT_TRUE(s.hasColours(2, 2, 3, 0, 7));
  EXPECT_TRUE(s.hasColours(2, 6, 1, 14, 0));
  EXPECT_TRUE(s.hasColours(3, 6, 1, 0, 0));
  s.type("+*z");  // blue on black, painted at (1, 1)
  // The brush starts as 0 on 15: + makes the foreground 1, * steps the background from 15 round to
  // 0, and z puts the pen down, which paints at once.
  ASSERT_TRUE(s.waitFor("the cell painted 1 on 0", [](const PtySession& p) {
    return p.hasColours(2, 2, 1, 1, 0) && p.hasText(23, 29, "Down");
  }));
  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.restoreProblems(), "");
}

// The last two numbers are the terminal's rows and columns. gtest needs a distinct name for each
// instance, and three of the kinds share the name xterm-256color, so the generator gets the whole
// kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EditorOnTerminal,
    ::testing::Values(TerminalKind{"xterm-256color", std::nullopt, 25, 80},
                      TerminalKind{"xterm-256color", std::string("truecolor"), 25, 80},
                      TerminalKind{"xterm", std::nullopt, 25, 80},
                      TerminalKind{"xterm-256color", std::nullopt, 40, 120}),
    [](const auto& info) { return terminalKindName(info.param); });

TEST(EditorEndToEnd, RefusesBadSizesThenPaintsInTwoColours) {
  PtySession s;
  ASSERT_TRUE(s.waitFor("the greeting", greetingShown));
  s.type("x");
  ASSERT_TRUE(s.waitForText(1, 1, WidthQuestion));
  s.type("abc");
  s.type(pty_keys::Enter);
  // Text that isn't a number is refused in place: row 2 keeps the answer, row 3 is blank, row 4
  // has the message and row 5 the new "? ", with no clearing.
  ASSERT_TRUE(s.waitForText(4, 1, "Redo from start"));
  EXPECT_TRUE(s.hasText(2, 1, "? abc"));
  EXPECT_TRUE(s.hasText(3, 1, repeat(" ", 80)));
  ASSERT_TRUE(s.waitForText(5, 1, "? "));

  s.type("100");
  s.type(pty_keys::Enter);
  // 100 is a number but above the maximum of 70, which takes the other path: a message, a key to
  // go on, and the question again on a cleared screen.
  ASSERT_TRUE(s.waitFor("\"Not a valid value!\" on row 12 from column 31", [](const PtySession& p) {
    return p.hasText(12, 31, "Not a valid value!") && p.hasColours(12, 31, 18, 4, 7) &&
           p.hasText(14, 32, PressAnyKey);
  }));
  s.type("x");
  ASSERT_TRUE(s.waitFor("the width asked again on a cleared screen", [](const PtySession& p) {
    // The question's text alone would also match the first time it was asked, so the wait includes
    // that the old messages are gone.
    return p.hasText(1, 1, WidthQuestion) && !p.hasText(12, 31, "Not") &&
           !p.hasText(4, 1, "Redo");
  }));
  s.type("10");
  s.type(pty_keys::Enter);
  ASSERT_TRUE(s.waitForText(1, 1, HeightQuestion));
  s.type("5");
  s.type(pty_keys::Enter);
  ASSERT_TRUE(waitForEditor(s, 10));

  // Red on black "!" at (1, 1) and (2, 1); yellow on blue "!" at (2, 2).
  s.type("++++*.z6z2++++++++++*zz");
  // The keys just typed, from a brush of 0 on 15 with code 32: ++++ gives foreground 4, * wraps
  // the background to 0, and . steps the code to 33, "!". z lowers the pen at (1, 1), 6 moves
  // right and paints (2, 1), z lifts it, and 2 goes down to (2, 2) without painting. Ten + make 4
  // into 14, * makes the background 1, and zz paints one cell and lifts the pen again.
  ASSERT_TRUE(s.waitFor("the second colour painted at (2, 2)", [](const PtySession& p) {
    return p.hasText(3, 3, "!") && p.hasColours(3, 3, 1, 14, 1) &&
           p.hasText(23, 29, "Up    ") && p.hasText(21, 1, "X:  2 Y:  2");
  }));
  EXPECT_TRUE(s.hasText(2, 2, "!!"));
  EXPECT_TRUE(s.hasColours(2, 2, 2, 4, 0));
  EXPECT_TRUE(s.hasText(2, 4, " "));
  EXPECT_TRUE(s.hasColours(2, 4, 8, 0, 7)) << "unpainted cells stay blank";
  EXPECT_TRUE(s.hasColours(3, 2, 1, 0, 7));
  EXPECT_EQ(s.cp437At(2, 2), '!');
  EXPECT_TRUE(s.hasText(20, 26, "!"));
  EXPECT_TRUE(s.hasColours(20, 26, 1, 14, 1)) << "the brush sample";
  EXPECT_TRUE(s.hasColours(8, 2, 1, 0, 0));
  EXPECT_TRUE(s.hasColours(8, 3, 1, 14, 0)) << "the lit column marker";
  EXPECT_TRUE(s.hasColours(2, 13, 1, 0, 0));
  EXPECT_TRUE(s.hasColours(3, 13, 1, 14, 0)) << "the lit row marker";

  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
}

// The terminal's own key sequences come through as the PC keys they stand
// for: arrows and Backspace edit the entry, and in the editor the arrows,
// Ctrl+C and keys without a command do nothing.
TEST(EditorEndToEnd, TerminalKeysReachTheProgramAsPcKeys) {
  PtySession s;
  ASSERT_TRUE(s.waitFor("the greeting", greetingShown));
  s.type(pty_keys::Down);  // an extended key leaves the greeting too
  ASSERT_TRUE(s.waitForText(1, 1, WidthQuestion));
  // Two Lefts go from behind the 5 back onto the 1, and typing there replaces it rather than
  // pushing it along: 25, not 215.
  s.type("15");
  s.type(pty_keys::Left);
  s.type(pty_keys::Left);
  s.type("2");  // overwrites the 1
  ASSERT_TRUE(s.waitForText(2, 1, "? 25"));
  s.type(pty_keys::Enter);
  ASSERT_TRUE(s.waitForText(1, 1, HeightQuestion));
  s.type("123");
  s.type(pty_keys::Backspace);
  s.type(pty_keys::Backspace);
  ASSERT_TRUE(s.waitForText(2, 1, "? 1  "));
  s.type(pty_keys::Enter);
  ASSERT_TRUE(waitForEditor(s, 25));
  EXPECT_TRUE(s.hasText(3, 1, frameBottom(25)));

  s.type(pty_keys::Up);
  s.type(pty_keys::Right);
  s.type(pty_keys::CtrlC);
  s.type("Q5 6");
  // Only the final 6 moves the brush, to X 2; had the Right key counted, X would be 3. Keys are
  // handled in order, so seeing the move also means the ones before it have been dealt with.
  ASSERT_TRUE(s.waitForText(21, 1, "X:  2 Y:  1"));
  EXPECT_TRUE(s.running());
  EXPECT_TRUE(s.hasText(23, 20, "Brush is Up"));
  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
}

TEST(EditorEndToEnd, ErrorStopWritesTheReportToRedirectedOutputWithoutWaiting) {
  PtyOptions o;
  o.redirectStdout = true;
  PtySession s(o);
  ASSERT_TRUE(startEditor(s, "10", "5", 10));
  s.type("!");
  ASSERT_TRUE(s.waitFor("the save prompt", [](const PtySession& p) {
    return p.hasText(1, 1, "Enter File Name for Saving: [8 Characters Max, No Extention!]") &&
           p.hasColours(1, 1, 20, 15, 0) && p.hasColours(1, 21, 6, 14, 0) &&
           p.hasColours(1, 27, 35, 15, 0);
  }));
  s.type("a*b");
  s.type(pty_keys::Enter);
  // No key is typed: the stop must not wait for one.
  EXPECT_EQ(s.waitForExit(), 0);
  const std::string out = s.stdoutBytes();
  // The size is tested first, as size() - 4 would wrap round for a shorter output. What remains
  // after taking a line end off both sides must be the report alone.
  EXPECT_TRUE(out.size() > 4 && out.starts_with("\r\n") && out.ends_with("\r\n") &&
              std::regex_match(out.substr(2, out.size() - 4), ReportLine))
      << "standard output held: " << testing::PrintToString(out);
  EXPECT_EQ(s.restoreProblems(), "");
  EXPECT_FALSE(s.drive().exists("a*b.mrc"));
  EXPECT_EQ(s.stderrBytes(), "") << "nothing was painted, so nothing is rescued";
}

TEST(EditorEndToEnd, ErrorStopOnTheTerminalReportsAndWaitsForAKey) {
  PtySession s;
  ASSERT_TRUE(startEditor(s, "10", "5", 10));
  ASSERT_TRUE(typeFileName(s, "!", "Saving", "a*b"));
  ASSERT_TRUE(s.waitForText(6, 1, HitAnyKeyText));
  // The entry left the cursor on row 3; the report goes on the row below.
  const std::string report = s.rowText(4, 1, 53);
  EXPECT_TRUE(std::regex_match(report, ReportLine)) << s.dump();
  EXPECT_TRUE(s.hasText(5, 1, repeat(" ", 80))) << s.dump();
  EXPECT_TRUE(s.hasText(2, 1, "? a*b")) << "the screen is not cleared";
  EXPECT_TRUE(s.running()) << "the stop waits for a key";

  ASSERT_TRUE(endStopWithKeys(s)) << s.dump();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.hasText(6, 1, HitAnyKeyText));
  EXPECT_TRUE(s.hasText(6, 32, repeat(" ", 49))) << "the key is not shown";
  EXPECT_EQ(s.rowText(7).find('x'), std::string::npos) << s.dump();
  EXPECT_EQ(s.restoreProblems(), "");
}

TEST(EditorEndToEnd, CtrlCInAPromptBreaks) {
  PtySession s;
  ASSERT_TRUE(s.waitFor("the greeting", greetingShown));
  s.type("x");
  ASSERT_TRUE(s.waitForText(1, 1, WidthQuestion));
  s.type("12");
  s.type(pty_keys::CtrlC);
  ASSERT_TRUE(s.waitForText(2, 1, "? 12*Break*"));
  ASSERT_TRUE(s.waitForText(3, 1, HitAnyKeyText)) << "the prompt follows on the very next row";
  EXPECT_TRUE(s.hasText(2, 12, repeat(" ", 69)));
  ASSERT_TRUE(endStopWithKeys(s)) << s.dump();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_EQ(s.restoreProblems(), "");
}

TEST(EditorEndToEnd, SavesExportsAndLoadsArt) {
  // Declared before both sessions and lent to them by pointer: it has to outlive them, and it
  // carries pic.mrc from the one that saves to the one that loads.
  TempDrive drive;
  PtyOptions o;
  o.drive = &drive;
  {
    PtySession s(o);
    ASSERT_TRUE(startEditor(s, "2", "1", 2));
    s.type("?");
    ASSERT_TRUE(s.waitForText(1, 1, "Enter new ASCII paintbrush:"));
    s.type("A");
    s.type(pty_keys::Enter);
    ASSERT_TRUE(waitForEditor(s, 2));
    // Cell (2, 1) becomes "A" in 4 on 1; cell (1, 1) stays blank.
    s.type("++++**6zz");
    // ++++ makes the foreground 4 and ** takes the background from 15 over 0 to 1. The 6 comes
    // before the pen goes down, so (1, 1) isn't painted.
    ASSERT_TRUE(s.waitFor("\"A\" painted 4 on 1 at (2, 1)", [](const PtySession& p) {
      return p.hasText(2, 3, "A") && p.hasColours(2, 3, 1, 4, 1) && p.hasText(23, 29, "Up");
    }));

    ASSERT_TRUE(typeFileName(s, "!", "Saving", "pic"));
    ASSERT_TRUE(waitForEditor(s, 2));
    // The file starts with width and height, then has one line per cell: foreground, background,
    // character code. A number has a blank on both sides and is filled up to 14 columns unless it
    // is the last on its line: " 2 " takes 11 more blanks, " 15 " takes 10. The untouched cell is
    // 0 15 32, the painted one 4 1 65.
    const std::string line1 = " 2 " + repeat(" ", 11) + " 1 \r\n";
    const std::string line2 = " 0 " + repeat(" ", 11) + " 15 " + repeat(" ", 10) + " 32 \r\n";
    const std::string line3 = " 4 " + repeat(" ", 11) + " 1 " + repeat(" ", 11) + " 65 \r\n";
    EXPECT_EQ(drive.read("pic.mrc"), line1 + line2 + line3);

    ASSERT_TRUE(typeFileName(s, "#", "use in mIRC", "pic"));
    ASSERT_TRUE(s.waitForText(12, 18, "Use command /play C:\\mirc\\pic.txt to use art!"));
    EXPECT_TRUE(s.hasColours(12, 18, 45, 4, 7));
    // Byte 3 opens a mIRC colour and byte 15 ends it. mIRC numbers its colours in its own way: PC
    // 0 on 15 becomes 1,0 and 4 on 1 becomes 4,2. The literal is split after \x03 because the hex
    // escape would otherwise swallow the digits that follow.
    EXPECT_EQ(drive.read("pic.txt"), "\x03" "1,0 \x0f\x03" "4,2A\x0f\r\n");
    s.type("x");
    ASSERT_TRUE(waitForEditor(s, 2));
    s.type("q");
    ASSERT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.stderrBytes(), "");
  }
  {
    PtySession s(o);
    // Started at 1 x 1, so a frame two wide can only come from the loaded file.
    ASSERT_TRUE(startEditor(s, "1", "1", 1));
    ASSERT_TRUE(typeFileName(s, "@", "Loading", "pic"));
    ASSERT_TRUE(s.waitFor("the loaded 2 x 1 art", [](const PtySession& p) {
      return editorShown(p, 2) && p.hasText(2, 1, "║ A║<") && p.hasText(3, 1, frameBottom(2));
    }));
    EXPECT_TRUE(s.hasColours(2, 2, 1, 0, 7));
    EXPECT_TRUE(s.hasColours(2, 3, 1, 4, 1));
    EXPECT_FALSE(drive.exists("TestDir.txt")) << "the probe file is removed";

    ASSERT_TRUE(typeFileName(s, "@", "Loading", "nothere"));
    ASSERT_TRUE(s.waitFor("\"File doesn't exist!\"", [](const PtySession& p) {
      return p.hasText(12, 31, "File doesn't exist!") && p.hasColours(12, 31, 19, 4, 7) &&
             p.hasText(14, 32, PressAnyKey);
    }));
    s.type("x");
    ASSERT_TRUE(waitForEditor(s, 2));
    EXPECT_TRUE(s.hasText(2, 1, "║ A║<")) << "the art is unchanged";
    EXPECT_TRUE(s.hasText(12, 31, "File doesn't exist!")) << "the editor does not clear";
    EXPECT_FALSE(drive.exists("TestDir.txt"));
    s.type("q");
    EXPECT_EQ(s.waitForExit(), 0);
  }
}

TEST(EditorEndToEnd, HangUpEndsTheProgram) {
  PtySession s;
  ASSERT_TRUE(startEditor(s, "10", "5", 10));
  // Closing the master end takes the terminal away, so there's no screen left to check and only
  // the exit status and the drive are looked at.
  s.closeMaster();
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_FALSE(s.drive().exists("RESCUE.mrc")) << "nothing was painted";
}

TEST(EditorEndToEnd, TerminateSignalEndsTheProgramAndRestoresTheTerminal) {
  PtySession s;
  ASSERT_TRUE(startEditor(s, "10", "5", 10));
  s.sendSignal(SIGTERM);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.restoreProblems(), "");
}

// A hang-up signal sent while the terminal still answers ends the program
// as SIGTERM does, the terminal handed back.
TEST(EditorEndToEnd, HangUpSignalEndsTheProgram) {
  PtySession s;
  ASSERT_TRUE(startEditor(s, "10", "5", 10));
  s.sendSignal(SIGHUP);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.restoreProblems(), "");
}

// Passes that draw the same screen again send nothing to the terminal: a
// cursor move only redraws what it changed, however many passes ran.
TEST(EditorEndToEnd, IdlePassesSendNothing) {
  PtySession s;
  // The largest art makes a needless redraw stand out: its 70 x 15 = 1050 cells, sent one by one,
  // are far beyond the limit of 300 bytes.
  ASSERT_TRUE(startEditor(s, "70", "15", 70));
  s.type("5");  // no command, but the loop runs on
  s.type("6");
  ASSERT_TRUE(s.waitForText(21, 1, "X:  2 Y:  1"));
  const std::size_t before = s.bytesWritten();
  s.type("5");
  s.type("4");
  ASSERT_TRUE(s.waitForText(21, 1, "X:  1 Y:  1"));
  EXPECT_LT(s.bytesWritten() - before, 300u) << "bytes written for one move";
  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
}

// A brush of code 7 rings the bell each time the status panel draws it:
// once for each key, not on and on while the editor waits.
TEST(EditorEndToEnd, ARingingBrushRingsPerKeyAndFallsQuiet) {
  PtySession s;
  ASSERT_TRUE(startEditor(s, "10", "5", 10));
  s.type(std::string(32 - 7, ','));  // from the blank's 32 down to 7
  // If the bell rang on every pass the output would never pause, and this wait would fail.
  ASSERT_TRUE(s.waitForQuiet()) << "the editor is still writing\n" << s.dump();
  EXPECT_GT(s.bells(), 0);
  // A key that changes nothing on the screen and one that changes the brush's
  // colour: each rings once.
  for (const char* key : {"5", "+"}) {
    const int before = s.bells();
    s.type(key);
    ASSERT_TRUE(s.waitForQuiet()) << "the editor is still writing\n" << s.dump();
    EXPECT_EQ(s.bells() - before, 1) << "after key " << key;
  }
  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
}

TEST(EditorEndToEnd, HangUpKeepsUnsavedArt) {
  PtySession s;
  ASSERT_TRUE(startEditor(s, "10", "5", 10));
  s.type("+z");
  // Background 15 appears as light grey, 7, here as in a new art's blank cells.
  ASSERT_TRUE(s.waitFor("(1, 1) painted 1 on 15", [](const PtySession& p) {
    return p.hasColours(2, 2, 1, 1, 7);
  }));
  s.closeMaster();
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_TRUE(s.drive().exists("RESCUE.mrc"));
  // The art is kept in RESCUE.mrc and the error output tells of it; compare HangUpEndsTheProgram,
  // where nothing was painted and no such file is made.
  EXPECT_NE(s.stderrBytes().find("RESCUE"), std::string::npos) << s.stderrBytes();
}

// In a UTF-8 terminal the glyph the screen draws for a control code, typed
// or pasted at the brush prompt, is that code; each is painted into a cell
// of its own and read back from the saved art.
TEST(EditorEndToEnd, EveryControlPictureTypedAtTheBrushPromptIsItsCode) {
  std::vector<int> codes;
  for (int code = 1; code < 32; ++code) codes.push_back(code);
  codes.push_back(127);
  PtySession s;
  ASSERT_TRUE(startEditor(s, std::to_string(codes.size()), "1", static_cast<int>(codes.size())));
  std::string keys;
  // For each code: open the brush prompt, type the glyph, Enter, zz to paint one cell and lift the
  // pen, 6 to move right.
  for (const int code : codes) {
    keys += "?" + encodeUtf8(pc::cp437ToUnicode(static_cast<std::uint8_t>(code))) + "\r" + "zz6";
  }
  // Keys typed ahead wait in order: the save and the end come after them.
  s.type(keys + "!pics\rq");
  ASSERT_EQ(s.waitForExit(), 0) << s.dump();
  ASSERT_TRUE(s.drive().exists("pics.mrc"));
  std::istringstream art(s.drive().read("pics.mrc"));
  int width = 0, height = 0;
  art >> width >> height;
  ASSERT_EQ(width, static_cast<int>(codes.size()));
  for (const int code : codes) {
    // Zeros, which aren't among the codes: if the file ends early, ch stays 0 and the comparison
    // fails. fore and back are read only to get past them.
    int fore = 0, back = 0, ch = 0;
    art >> fore >> back >> ch;
    EXPECT_EQ(ch, code);
  }
}

// A character the PC has no code for beeps at the prompt and types nothing.
TEST(EditorEndToEnd, ACharacterWithoutACodeBeepsAtTheBrushPrompt) {
  PtySession s;
  ASSERT_TRUE(startEditor(s, "10", "5", 10));
  s.type("?");
  ASSERT_TRUE(s.waitForText(1, 1, "Enter new ASCII paintbrush:"));
  ASSERT_TRUE(s.waitForQuiet());
  for (const std::string glyph : {"€", "😀"}) {
    SCOPED_TRACE(glyph);
    const int before = s.bells();
    s.type(glyph);
    ASSERT_TRUE(s.waitFor("a beep", [&](const PtySession& p) { return p.bells() > before; }));
    EXPECT_EQ(s.rowText(2, 1, 3), "?  ");
  }
  // The x is taken as the whole answer, so neither glyph left anything behind in the entry.
  s.type("x\r");
  ASSERT_TRUE(s.waitForText(20, 26, "x"));
  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
}

}  // namespace
}  // namespace ircpaint::testing_support
