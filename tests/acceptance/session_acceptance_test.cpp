// Whole sessions with the real editor on a pseudo-terminal, the way a user
// meets it: every screen along the way is compared with its golden screen
// under tests/acceptance/golden/, on several kinds and sizes of terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "acceptance/golden_screen.h"
#include "support/editor_walk.h"
#include "support/pty_session.h"
#include "support/terminal_kinds.h"

namespace ircpaint::testing_support::acceptance {
namespace {

using namespace std::chrono_literals;
using Predicate = PtySession::Predicate;

std::string repeat(std::string_view s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

Predicate at(int row, int column, std::string text) {
  return [=](const PtySession& s) { return s.hasText(row, column, text); };
}

Predicate coloured(int row, int column, int fore, int back) {
  return [=](const PtySession& s) { return s.hasColours(row, column, 1, fore, back); };
}

Predicate all(std::vector<Predicate> parts) {
  return [=](const PtySession& s) {
    for (const auto& p : parts) {
      if (!p(s)) return false;
    }
    return true;
  };
}

// The editor on a 10 x 5 art is up, with the position line as given.
Predicate editorAt(std::string position) {
  return all({at(1, 1, "╔" + repeat("═", 10) + "╗"), at(7, 1, "╚" + repeat("═", 10) + "╝"),
              at(21, 1, std::move(position))});
}

Predicate prompt(std::string purpose, std::string entry) {
  return all({at(1, 1, "Enter File Name for " + purpose + ": [8 Characters Max, No Extention!]"),
              at(2, 1, "? " + entry)});
}

const std::string HitAnyKey = "Hit any key to return to system";

// One checkpoint: the keys typed, then the screen they lead to.
struct Step {
  std::string keys;
  std::string checkpoint;
  Predicate anchor;  // what marks the screen when the golden file is written
};

std::string describe(const TerminalKind& kind) { return testing::PrintToString(kind); }

class Acceptance : public ::testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    if (regenerating() && !GetParam().reference) {
      GTEST_SKIP() << "golden screens are written from the 80x25 xterm-256color run only";
    }
  }

  PtyOptions options() const {
    PtyOptions o = onTerminal(GetParam());
    o.drive = &drive;
    return o;
  }

  // Types each step's keys and waits for its screen; stops at the first
  // screen that does not come.
  bool walk(PtySession& s, const std::vector<Step>& steps) {
    for (const auto& step : steps) {
      s.type(step.keys);
      if (!golden.see(s, step.checkpoint, step.anchor)) {
        ADD_FAILURE() << "after typing " << testing::PrintToString(step.keys);
        return false;
      }
    }
    return true;
  }

  // The greeting, a refused width (plain and out of range), the size and
  // the new art.
  bool start(PtySession& s) {
    const Predicate widthPrompt =
        at(1, 1, "Input the width for your art: (Minimum: 1, Maximum:  70 )");
    return walk(s, {
        {"", "session-01-greeting", at(12, 26, "Please be sure NumLock is on!")},
        {"x", "session-02-width-prompt", all({widthPrompt, at(2, 1, "? ")})},
        {"abc\r", "session-03-redo-from-start", at(4, 1, "Redo from start")},
        {"100\r", "session-04-not-a-valid-value", at(12, 31, "Not a valid value!")},
        // A cleared screen: the same as the first time.
        {"x", "session-02-width-prompt", all({widthPrompt, at(4, 1, "   ")})},
        {"10\r", "session-05-height-prompt",
         at(1, 1, "Input the height for your art: (Minimum: 1, Maximum:  15 )")},
        {"5\r", "session-06-new-art", editorAt("X:  1 Y:  1")},
    });
  }

  // The stop waits for a key only after a pause in which keys are thrown
  // away, so keys are typed until one ends it.
  bool endWithKeys(PtySession& s) {
    if (endStopWithKeys(s)) return true;
    ADD_FAILURE() << "the program did not end on a key\n" << s.dump();
    return false;
  }

  TempDrive drive;
  GoldenScreens golden{describe(GetParam())};
};

// Every key command of the editor, the keys that do nothing, the brush
// character prompt, save, load (also of a missing file), export and "q".
TEST_P(Acceptance, WholeSession) {
  PtySession s(options());
  ASSERT_TRUE(start(s));

  const std::vector<Step> steps = {
      // The brush: character, foreground, background (pen up: only the
      // sample at row 20, column 26 changes).
      {".", "session-07-next-char", at(20, 26, "!")},
      {".", "session-08-next-char-again", at(20, 26, "\"")},
      {",", "session-09-previous-char", at(20, 26, "!")},
      {"-", "session-10-previous-fore-wraps", coloured(20, 26, 15, 7)},
      {"-", "session-11-previous-fore", coloured(20, 26, 14, 7)},
      {"+", "session-12-next-fore", coloured(20, 26, 15, 7)},
      {"/", "session-13-previous-back", coloured(20, 26, 15, 6)},
      {"/", "session-14-previous-back-again", coloured(20, 26, 15, 5)},
      {"*", "session-15-next-back", coloured(20, 26, 15, 6)},
      // The pen down paints where the cursor goes, with wrap-around.
      {"z", "session-16-pen-down", all({at(23, 29, "Down"), coloured(2, 2, 15, 6)})},
      {"6", "session-17-right", editorAt("X:  2 Y:  1")},
      {"3", "session-18-down-right", editorAt("X:  3 Y:  2")},
      {"2", "session-19-down", editorAt("X:  3 Y:  3")},
      {"1", "session-20-down-left", editorAt("X:  2 Y:  4")},
      {"4", "session-21-left", editorAt("X:  1 Y:  4")},
      {"7", "session-22-up-left-wraps", editorAt("X: 10 Y:  3")},
      {"9", "session-23-up-right-wraps", editorAt("X:  1 Y:  2")},
      {"8", "session-24-up", editorAt("X:  1 Y:  1")},
      {"z", "session-25-pen-up", at(23, 29, "Up    ")},
      // Paint modes.
      {"a", "session-26-mode-color-only", at(23, 7, "Color Only")},
      {"a", "session-27-mode-char-only", at(23, 7, "Char. Only")},
      {"a", "session-28-mode-normal", at(23, 7, "Normal    ")},
      // A typed brush character, then one above 127 typed as UTF-8.
      {"?A", "session-29-brush-prompt",
       all({at(1, 1, "Enter new ASCII paintbrush:"), at(2, 1, "? A")})},
      {"\r", "session-30-brush-typed", all({editorAt("X:  1 Y:  1"), at(20, 26, "A")})},
      {"?▒", "session-31-brush-prompt-high",
       all({at(1, 1, "Enter new ASCII paintbrush:"), at(2, 1, "? ▒")})},
      {"\r", "session-32-brush-typed-high", all({editorAt("X:  1 Y:  1"), at(20, 26, "▒")})},
      {"z", "session-33-paint-high", all({at(2, 2, "▒"), at(23, 29, "Down")})},
      {"z", "session-34-pen-up-again", at(23, 29, "Up    ")},
      // Keys without a command, each followed by a move that shows the
      // key was taken and did nothing.
      {"56", "session-35-key-5-does-nothing", editorAt("X:  2 Y:  1")},
      {"A6", "session-36-key-A-does-nothing", editorAt("X:  3 Y:  1")},
      {"Z6", "session-37-key-Z-does-nothing", editorAt("X:  4 Y:  1")},
      {"Q6", "session-38-key-Q-does-nothing", editorAt("X:  5 Y:  1")},
      {std::string(pty_keys::Up) + "6", "session-39-arrow-does-nothing",
       editorAt("X:  6 Y:  1")},
      // Save, then change the art.
      {"!pic", "session-40-save-prompt", prompt("Saving", "pic")},
      {"\r", "session-41-saved", editorAt("X:  6 Y:  1")},
      {"z", "session-42-paint-after-save", at(2, 7, "▒")},
      {"z", "session-43-pen-up-after-save", at(23, 29, "Up    ")},
      // A missing file changes nothing; the saved one brings the art back.
      {"@nothere", "session-44-load-prompt-missing", prompt("Loading", "nothere")},
      {"\r", "session-45-file-doesnt-exist", at(12, 31, "File doesn't exist!")},
      {"x", "session-46-after-missing", all({editorAt("X:  6 Y:  1"), at(2, 7, "▒")})},
      {"@pic", "session-47-load-prompt", prompt("Loading", "pic")},
      {"\r", "session-48-loaded", all({editorAt("X:  6 Y:  1"), at(2, 7, " ")})},
      // Export.
      {"#pic", "session-49-export-prompt", prompt("use in mIRC", "pic")},
      {"\r", "session-50-exported", at(12, 18, "Use command /play C:\\mirc\\pic.txt to use art!")},
      {"x", "session-51-after-export", editorAt("X:  6 Y:  1")},
  };
  ASSERT_TRUE(walk(s, steps));

  s.type("q");
  ASSERT_EQ(s.waitForExit(), 0);
  EXPECT_TRUE(golden.see(s, "session-52-quit", editorAt("X:  6 Y:  1")))
      << "the screen stays as the last pass left it";
  EXPECT_EQ(s.restoreProblems(), "");

  // The files the session left: the art as saved, and the export of the
  // art loaded back, whose first two cells are 15 on 14 (IRC 0 on 8).
  EXPECT_EQ(drive.read("pic.mrc").substr(0, 19), " 10 " + repeat(" ", 10) + " 5 \r\n");
  const std::string exported = drive.read("pic.txt");
  EXPECT_TRUE(exported.starts_with("\x03" "0,8\xB1\x0f\x03" "0,8!\x0f"))
      << testing::PrintToString(exported.substr(0, 40));
  int lines = 0;
  for (std::size_t at = exported.find("\r\n"); at != std::string::npos;
       at = exported.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 5);
  EXPECT_FALSE(drive.exists("TestDir.txt"));
}

// A file name the file system refuses stops the program with its report.
TEST_P(Acceptance, ErrorStop) {
  PtySession s(options());
  ASSERT_TRUE(start(s));
  ASSERT_TRUE(walk(s, {
      {"!a*b", "error-01-save-prompt", prompt("Saving", "a*b")},
      {"\r", "error-02-bad-file-name", at(6, 1, HitAnyKey)},
  }));
  EXPECT_TRUE(s.running()) << "the stop waits for a key";
  ASSERT_TRUE(endWithKeys(s));
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(golden.see(s, "error-03-ended", at(6, 1, HitAnyKey))) << "the key is not shown";
  EXPECT_EQ(s.restoreProblems(), "");
  EXPECT_FALSE(drive.exists("a*b.mrc"));
}

// Ctrl+C in a prompt is the break key.
TEST_P(Acceptance, BreakInAPrompt) {
  PtySession s(options());
  ASSERT_TRUE(start(s));
  ASSERT_TRUE(walk(s, {
      {"?ab", "break-01-brush-prompt", at(2, 1, "? ab")},
      {std::string(pty_keys::CtrlC), "break-02-break",
       all({at(2, 1, "? ab*Break*"), at(3, 1, HitAnyKey)})},
  }));
  ASSERT_TRUE(endWithKeys(s));
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(golden.see(s, "break-03-ended", at(3, 1, HitAnyKey)));
  EXPECT_EQ(s.restoreProblems(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Acceptance,
    ::testing::Values(TerminalKind{"xterm-256color", std::nullopt, 25, 80, true},
                      TerminalKind{"linux", std::nullopt, 25, 80, false},
                      TerminalKind{"screen-256color", std::nullopt, 25, 80, false},
                      TerminalKind{"xterm-256color", std::string("truecolor"), 25, 80, false},
                      TerminalKind{"xterm-256color", std::nullopt, 40, 120, false},
                      TerminalKind{"xterm-256color", std::nullopt, 24, 80, false}),
    [](const auto& info) { return terminalKindName(info.param); });

}  // namespace
}  // namespace ircpaint::testing_support::acceptance
