// The signals reaching the editor while it sleeps waiting for a key, and the
// terminal it leaves: a resize repaints, a stop hands the terminal back and
// the continue takes it again, and termination or a fatal signal hands it
// back for good (signal_rescue_test has every signal and the art it keeps).
// Also a terminal too small for the screen, and the lone Esc that only its
// timeout resolves.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "support/editor_walk.h"
#include "support/pty_session.h"
#include "support/sanitizer.h"

namespace ircpaint::testing_support {
namespace {

using namespace std::chrono_literals;

// Insert on a VT keyboard.
constexpr std::string_view InsertKey = "\x1b[2~";
// What a shell might leave on the screen while the editor is stopped.
constexpr std::string_view ShellScribble = "\x1b[0m\x1b[2J\x1b[1;1H$ jobs\r\n[1]+ Stopped ircpaint\r\n$ ";

bool toEditor(PtySession& s) { return walkToEditor(s, "10", "5"); }

struct Place {
  const char* name;
  // Brings the editor there; false when it did not get there.
  std::function<bool(PtySession&)> reach;
  // What shows that the editor is there.
  std::function<bool(const PtySession&)> shown;
};

const Place places[] = {
    {"Greeting", [](PtySession& s) { return s.waitFor("the greeting", greetingOnScreen); }, greetingOnScreen},
    {"Editor", toEditor, editorOnScreen},
    {"Message",
     [](PtySession& s) {
       if (!toEditor(s)) return false;
       s.type("#");
       if (!s.waitForText(1, 1, "Enter File Name for use in mIRC:")) return false;
       s.type("pic\r");
       return s.waitForRowContaining(12, "Use command /play");
     },
     [](const PtySession& s) { return s.rowText(12).find("Use command /play") != std::string::npos; }},
    {"WidthPrompt",
     [](PtySession& s) {
       if (!s.waitFor("the greeting", greetingOnScreen)) return false;
       s.type("x");
       if (!s.waitForText(1, 1, WidthPromptText)) return false;
       s.type("12");
       return s.waitForText(2, 1, "? 12");
     },
     [](const PtySession& s) { return s.hasText(1, 1, WidthPromptText) && s.hasText(2, 1, "? 12"); }},
};

enum class Event { Resize, StopAndContinue, Terminate, Quit, Fault };

struct Case {
  const Place* place;
  Event event;
  const char* name;
};

// The cursor as the terminal shows it.
struct Cursor {
  bool visible;
  int row;
  int column;
  int style;
};

// A hidden cursor stands wherever the last drawing left it, in whatever
// shape it had.
bool sameCursor(const Cursor& a, const Cursor& b) {
  return a.visible == b.visible && (!a.visible || (a.row == b.row && a.column == b.column && a.style == b.style));
}

Cursor cursorOf(const PtySession& s) { return {s.cursorVisible(), s.cursorRow(), s.cursorColumn(), s.cursorStyle()}; }

std::string describe(const Cursor& c) {
  return (c.visible ? "shown" : "hidden") + std::string(" at ") + std::to_string(c.row) + "," +
         std::to_string(c.column) + ", style " + std::to_string(c.style);
}

// The terminal handed back: settings as found, cursor shown in the
// terminal's own shape, colours reset, auto-wrap on.
bool handedBack(const PtySession& s) {
  return !s.terminalRaw() && s.restoreProblems().empty() && s.cursorStyle() == 0;
}

// Kills the editor with a signal whose default action ends it; the
// terminal must be handed back, the screen left as it was and the shell's
// next line come below it.
void expectFatalSignalHandsBack(PtySession& s, const Place& place, int signal) {
  s.sendSignal(signal);
  const int endedBy = signal == SIGSEGV && SanitizerTakesFaults ? SIGABRT : signal;
  EXPECT_EQ(s.waitForExit(), 128 + endedBy);
  EXPECT_EQ(s.restoreProblems(), "");
  EXPECT_FALSE(s.terminalRaw());
  EXPECT_EQ(s.cursorStyle(), 0);
  EXPECT_TRUE(place.shown(s)) << "the screen is left as it was\n" << s.dump();
  EXPECT_EQ(s.promptBelowProblems(), "");
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.place->name << "/" << c.name; }

class WhileIdle : public testing::TestWithParam<Case> {};

TEST_P(WhileIdle, TheSignalIsHandledAtOnce) {
  const Case& c = GetParam();
  const Place& place = *c.place;
  PtySession s;
  ASSERT_TRUE(place.reach(s)) << s.dump();
  // The passes after the last key have run out: the editor sleeps.
  ASSERT_TRUE(s.waitForQuiet());
  ASSERT_TRUE(s.terminalRaw());

  switch (c.event) {
    case Event::Resize:
      s.drawOver(ShellScribble);
      s.resize(30, 100);
      EXPECT_TRUE(s.waitFor("the screen drawn again", [&](const PtySession& p) {
        return place.shown(p) && !p.hasText(1, 1, "$ jobs");
      }));
      EXPECT_TRUE(s.terminalRaw());
      return;
    case Event::StopAndContinue: {
      const Cursor before = cursorOf(s);
      s.sendSignal(SIGTSTP);
      ASSERT_TRUE(s.waitFor("stopped, the terminal handed back",
                            [](const PtySession& p) { return p.stopped() && handedBack(p); }));
      s.drawOver(ShellScribble);
      s.sendSignal(SIGCONT);
      ASSERT_TRUE(s.waitFor("raw mode and the screen back", [&](const PtySession& p) {
        return !p.stopped() && p.terminalRaw() && place.shown(p) && !p.hasText(1, 1, "$ jobs") &&
               sameCursor(cursorOf(p), before);
      })) << "the cursor before the stop: " << describe(before) << ", now " << describe(cursorOf(s));
      return;
    }
    case Event::Terminate:
    case Event::Quit:
      // SIGQUIT asks the program to end as SIGTERM does.
      s.sendSignal(c.event == Event::Quit ? SIGQUIT : SIGTERM);
      EXPECT_EQ(s.waitForExit(), 0);
      EXPECT_EQ(s.restoreProblems(), "");
      EXPECT_FALSE(s.terminalRaw());
      EXPECT_TRUE(place.shown(s)) << "the screen is left as it was\n" << s.dump();
      EXPECT_EQ(s.promptBelowProblems(), "");
      return;
    case Event::Fault:
      expectFatalSignalHandsBack(s, place, SIGSEGV);
      return;
  }
}

std::vector<Case> allCases() {
  const std::pair<Event, const char*> events[] = {{Event::Resize, "Resize"},
                                                  {Event::StopAndContinue, "StopAndContinue"},
                                                  {Event::Terminate, "Terminate"},
                                                  {Event::Quit, "Quit"},
                                                  {Event::Fault, "Fault"}};
  std::vector<Case> cases;
  for (const Place& p : places) {
    for (const auto& [event, name] : events) cases.push_back({&p, event, name});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Everywhere, WhileIdle, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.place->name) + "_" + info.param.name;
                         });

// The line entry shows insert and overwrite by the cursor's shape; a stop
// gives the terminal its own shape, the continue brings the entry's back.
TEST(StopAndContinue, KeepsTheLineEntryCursorShape) {
  struct Mode {
    const char* name;
    std::string_view keys;
    int style;  // underline for overwrite, block for insert
  };
  for (const Mode& mode : {Mode{"overwrite", "", 4}, Mode{"insert", InsertKey, 2}}) {
    SCOPED_TRACE(mode.name);
    PtySession s;
    ASSERT_TRUE(s.waitFor("the greeting", greetingOnScreen));
    s.type("x");
    ASSERT_TRUE(s.waitForText(1, 1, WidthPromptText));
    s.type("12");
    s.type(mode.keys);
    ASSERT_TRUE(s.waitFor("the entry's cursor", [&](const PtySession& p) {
      return p.hasText(2, 1, "? 12") && p.cursorVisible() && p.cursorStyle() == mode.style;
    }));
    ASSERT_TRUE(s.waitForQuiet());
    s.sendSignal(SIGTSTP);
    ASSERT_TRUE(s.waitFor("stopped, the terminal handed back",
                          [](const PtySession& p) { return p.stopped() && handedBack(p); }));
    s.sendSignal(SIGCONT);
    ASSERT_TRUE(s.waitFor("raw mode and the entry's cursor back", [&](const PtySession& p) {
      return !p.stopped() && p.terminalRaw() && p.cursorVisible() && p.cursorStyle() == mode.style &&
             p.cursorRow() == 2 && p.cursorColumn() == 5;
    })) << "cursor style " << s.cursorStyle();
    // Keys reach the entry again.
    s.type("3");
    EXPECT_TRUE(s.waitForText(2, 1, "? 123"));
  }
}

// While the terminal is smaller than 80x23 a notice says what is
// needed; keys go on working, and the screen shows once there is room.
TEST(SmallTerminal, ShowsANoticeUntilItIsLargeEnough) {
  struct Size {
    int rows, columns;
    const char* notice;
  };
  for (const Size& size : {Size{24, 79, "ircpaint needs a terminal of 80x23; this one is 79x24"},
                           Size{22, 80, "ircpaint needs a terminal of 80x23; this one is 80x22"},
                           Size{20, 60, "ircpaint needs a terminal of 80x23; this one is 60x20"},
                           Size{10, 40, "ircpaint needs 80x23, not 40x10"}}) {
    SCOPED_TRACE(size.notice);
    PtyOptions o;
    o.rows = size.rows;
    o.columns = size.columns;
    PtySession s(o);
    ASSERT_TRUE(s.waitForText(1, 1, size.notice));
    EXPECT_FALSE(s.cursorVisible());
    // The greeting waits unseen; a key ends it all the same.
    s.type("x");
    s.resize(25, 80);
    ASSERT_TRUE(s.waitForText(1, 1, WidthPromptText));
    s.resize(size.rows, size.columns);
    ASSERT_TRUE(s.waitForText(1, 1, size.notice));
    s.type("10\r5\r");
    s.resize(25, 80);
    ASSERT_TRUE(s.waitFor("the editor", editorOnScreen));
    s.type("q");
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.restoreProblems(), "");
  }
}

// A lone Esc is a key only once its timeout has passed with nothing after
// it: the sleeping editor must wake for that.
TEST(LoneEsc, IsResolvedByItsTimeoutWhileTheEditorSleeps) {
  for (const Place* place : {&places[0], &places[2]}) {
    SCOPED_TRACE(place->name);
    PtySession s;
    ASSERT_TRUE(place->reach(s));
    ASSERT_TRUE(s.waitForQuiet());
    s.type(pty_keys::Esc);
    // Any key ends the message: the width prompt or the editor's frame
    // comes on its top row.
    ASSERT_TRUE(s.waitFor("the message ended by the Esc key", [&](const PtySession& p) {
      return p.hasText(1, 1, WidthPromptText) || p.hasText(1, 1, "╔");
    }));
  }
}

}  // namespace
}  // namespace ircpaint::testing_support
