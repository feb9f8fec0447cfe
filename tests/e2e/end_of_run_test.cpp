// How the editor leaves the terminal to the shell: the last screen stays and
// the shell goes on below it, on every way out; a terminal of 80x23 (tmux
// with its status line) shows the editor whole and gets the hidden row's
// text at the end.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "support/editor_walk.h"
#include "support/pty_session.h"

namespace ircpaint::testing_support {
namespace {

// The rows 1..last of two terminals show the same cells.
std::string firstDifference(const PtySession& a, const PtySession& b, int last) {
  for (int row = 1; row <= last; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ShownCell x = a.cell(row, column);
      const ShownCell y = b.cell(row, column);
      if (x.ch != y.ch || x.fore != y.fore || x.back != y.back || x.blink != y.blink) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + "\n" + a.dump() + b.dump();
      }
    }
  }
  return "";
}

struct WayOut {
  const char* name;
  // Brings the program to its end from the start; false when it did not.
  std::function<bool(PtySession&)> end;
  // What the final screen shows of where the program was.
  std::function<bool(const PtySession&)> stays;
};

const WayOut waysOut[] = {
    {"q in the editor",
     [](PtySession& s) {
       if (!walkToEditor(s, "30", "8")) return false;
       s.type("q");
       return s.waitForExit() == 0;
     },
     editorOnScreen},
    // The last pass draws the cell under the brush last, so the console's
    // cursor stands in the art's top row.
    {"q with the pen down",
     [](PtySession& s) {
       if (!walkToEditor(s, "30", "8")) return false;
       s.type("z");
       if (!s.waitForRowContaining(23, "Brush is Down")) return false;
       s.type("q");
       return s.waitForExit() == 0;
     },
     editorOnScreen},
    {"the error stop",
     [](PtySession& s) {
       if (!walkToEditor(s, "10", "5")) return false;
       if (!fileCommand(s, "!", "a*b")) return false;
       if (!s.waitForText(6, 1, HitAnyKeyText)) return false;
       return endStopWithKeys(s) && s.exitStatus() == 0;
     },
     [](const PtySession& s) { return s.hasText(4, 1, "Bad file name") && s.hasText(6, 1, HitAnyKeyText); }},
    {"Break at a prompt",
     [](PtySession& s) {
       if (!s.waitFor("the greeting", greetingOnScreen)) return false;
       s.type("x");
       if (!s.waitForText(1, 1, WidthPromptText)) return false;
       s.type("12");
       s.type(pty_keys::CtrlC);
       if (!s.waitForText(3, 1, HitAnyKeyText)) return false;
       return endStopWithKeys(s) && s.exitStatus() == 0;
     },
     [](const PtySession& s) { return s.hasText(2, 1, "? 12*Break*") && s.hasText(3, 1, HitAnyKeyText); }},
    {"SIGTERM in the editor, the pen down",
     [](PtySession& s) {
       if (!walkToEditor(s, "70", "15")) return false;
       s.type("z");
       if (!s.waitForRowContaining(23, "Brush is Down")) return false;
       if (!s.waitForQuiet()) return false;
       s.sendSignal(SIGTERM);
       return s.waitForExit() == 0;
     },
     editorOnScreen},
};

TEST(EndOfRun, TheScreenStaysAndTheShellGoesOnBelowIt) {
  for (const WayOut& way : waysOut) {
    SCOPED_TRACE(way.name);
    PtySession s;
    ASSERT_TRUE(way.end(s)) << s.dump();
    EXPECT_TRUE(way.stays(s)) << "the last screen stays\n" << s.dump();
    EXPECT_EQ(s.restoreProblems(), "");
    EXPECT_EQ(s.promptBelowProblems(), "");
  }
}

PtyOptions tmuxPane() {
  PtyOptions o;
  o.rows = 23;
  o.term = "tmux-256color";
  return o;
}

// On 80x23 the greeting, the prompts and the editor show as their rows
// 1..23 do on 80x25.
TEST(EndOfRun, TwentyThreeRowsShowTheEditorAsTwentyFiveDo) {
  PtyOptions full = tmuxPane();
  full.rows = 25;
  PtySession pane(tmuxPane());
  PtySession whole(full);
  for (PtySession* s : {&pane, &whole}) ASSERT_TRUE(s->waitFor("the greeting", greetingOnScreen));
  EXPECT_EQ(firstDifference(pane, whole, 23), "");
  for (PtySession* s : {&pane, &whole}) {
    s->type("x");
    ASSERT_TRUE(s->waitForText(1, 1, WidthPromptText));
  }
  EXPECT_EQ(firstDifference(pane, whole, 23), "");
  for (PtySession* s : {&pane, &whole}) {
    s->type("70\r15\r");
    ASSERT_TRUE(s->waitFor("the editor", editorOnScreen));
    ASSERT_TRUE(s->waitForQuiet());
  }
  EXPECT_EQ(firstDifference(pane, whole, 23), "");
  pane.type("q");
  EXPECT_EQ(pane.waitForExit(), 0);
  EXPECT_EQ(pane.restoreProblems(), "");
  EXPECT_EQ(pane.promptBelowProblems(), "");
}

// Refused widths until the prompt's line has scrolled onto row 24, which an
// 80x23 terminal does not show; then types 12 there.
bool typeOnRow24(PtySession& s) {
  if (!s.waitFor("the greeting", greetingOnScreen)) return false;
  s.type("x");
  if (!s.waitForText(1, 1, WidthPromptText)) return false;
  // Each refusal takes three rows ("? x", a blank, "Redo from start") and
  // asks on the fourth: the eighth puts its answer on row 23, the new line
  // on row 24.
  for (int refused = 0; refused < 8; ++refused) s.type("x\r");
  if (!s.waitForText(23, 1, "Redo from start") || !s.waitForQuiet()) return false;
  s.type("12");
  return s.waitForQuiet();
}

// What stands on row 24 when the program ends reaches the terminal below
// the picture: the line entry's line at a SIGTERM, the error stop's prompt
// at a SIGTERM during its wait; a stop ended by its key scrolls its text
// into sight itself.
TEST(EndOfRun, TwentyThreeRowsGetTheHiddenRowAtTheEnd) {
  struct Case {
    const char* name;
    bool breakFirst;
    bool endByKey;
    std::string lastLine;  // the last line in use at the end
    std::string above;     // the line above it
  };
  const Case cases[] = {
      {"SIGTERM in the line entry", false, false, "? 12", "Redo from start"},
      {"SIGTERM in the stop's wait", true, false, HitAnyKeyText, "? 12*Break*"},
      {"the stop ended by a key", true, true, HitAnyKeyText, "? 12*Break*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s(tmuxPane());
    ASSERT_TRUE(typeOnRow24(s)) << s.dump();
    EXPECT_EQ(s.rowText(23).find("12"), std::string::npos) << "row 24 is not shown\n" << s.dump();
    if (c.breakFirst) {
      s.type(pty_keys::CtrlC);
      ASSERT_TRUE(s.waitForText(23, 1, "? 12*Break*"));
      ASSERT_TRUE(s.waitForQuiet());
    }
    if (c.endByKey) {
      ASSERT_TRUE(endStopWithKeys(s));
    } else {
      s.sendSignal(SIGTERM);
    }
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.restoreProblems(), "");
    const int last = s.lastRowInUse();
    EXPECT_EQ(s.rowText(last).substr(0, c.lastLine.size()), c.lastLine) << s.dump();
    EXPECT_EQ(s.rowText(last - 1).substr(0, c.above.size()), c.above) << s.dump();
    EXPECT_EQ(s.promptBelowProblems(), "");
  }
}

}  // namespace
}  // namespace ircpaint::testing_support
