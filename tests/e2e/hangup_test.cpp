// The terminal going away wherever the editor waits: in the main loop, in a
// line entry, in a message and in the error stop's wait for a key. The
// program ends at once with status 0 and keeps art that was changed; a
// terminal that is gone gets nothing more, one that still answers a hang-up
// signal is handed back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "support/editor_walk.h"
#include "support/pty_session.h"

namespace ircpaint::testing_support {
namespace {

using namespace std::chrono_literals;

// A hang-up must end the program within a second or two; the deadline is
// generous for a loaded machine.
constexpr auto EndDeadline = 5s;


bool toEditor(PtySession& s) { return walkToEditor(s, "10", "5"); }

// Paints the top-left cell in colour 1 and lifts the pen again.
bool paint(PtySession& s) {
  s.type("+zz");
  return s.waitFor("(1, 1) painted 1 on 15", [](const PtySession& p) {
    return p.hasColours(2, 2, 1, 1, 7) && p.hasText(23, 29, "Up");
  });
}

struct Place {
  const char* name;
  // Brings the editor to the place; false when it did not get there.
  std::function<bool(PtySession&)> reach;
  bool painted;
};

const Place places[] = {
    {"Greeting", [](PtySession& s) { return s.waitForText(12, 26, GreetingText); }, false},
    {"SizePrompt",
     [](PtySession& s) {
       if (!s.waitForText(12, 26, GreetingText)) return false;
       s.type("x");
       if (!s.waitForText(1, 1, WidthPromptText)) return false;
       s.type("12");
       return s.waitForText(2, 1, "? 12");
     },
     false},
    {"MainLoop", [](PtySession& s) { return toEditor(s) && paint(s); }, true},
    {"FileNamePrompt",
     [](PtySession& s) {
       if (!toEditor(s) || !paint(s)) return false;
       s.type("!");
       if (!s.waitForText(1, 1, "Enter File Name for Saving:")) return false;
       s.type("pi");
       return s.waitForText(2, 1, "? pi");
     },
     true},
    {"Message",
     [](PtySession& s) {
       if (!toEditor(s) || !paint(s)) return false;
       s.type("#");
       if (!s.waitForText(1, 1, "Enter File Name for use in mIRC:")) return false;
       s.type("pic\r");
       return s.waitForRowContaining(12, "Use command /play");
     },
     true},
    {"ErrorStopWait",
     [](PtySession& s) {
       if (!toEditor(s) || !paint(s)) return false;
       s.type("!");
       if (!s.waitForText(1, 1, "Enter File Name for Saving:")) return false;
       s.type("a*b\r");
       return s.waitForRowContaining(6, HitAnyKeyText);
     },
     true},
};

enum class Loss { MasterClosed, HangUpSignal };

struct Case {
  const Place* place;
  Loss loss;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.place->name << (c.loss == Loss::MasterClosed ? "/MasterClosed" : "/HangUpSignal");
}

class HangUp : public testing::TestWithParam<Case> {};

TEST_P(HangUp, EndsAtOnceKeepsChangedArtAndWritesNothingMore) {
  const Case& c = GetParam();
  PtySession s;
  ASSERT_TRUE(c.place->reach(s)) << s.dump();
  ASSERT_TRUE(s.waitForQuiet());
  ASSERT_TRUE(s.running());
  const std::size_t written = s.bytesWritten();

  const auto start = std::chrono::steady_clock::now();
  if (c.loss == Loss::MasterClosed) {
    s.closeMaster();
  } else {
    // What the kernel sends on a hang-up, with the terminal kept open so
    // that anything the program still writes can be seen.
    s.sendSignal(SIGHUP);
  }
  EXPECT_EQ(s.waitForExit(EndDeadline), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, EndDeadline);
  EXPECT_FALSE(s.running()) << "the process is gone";

  if (c.loss == Loss::HangUpSignal) {
    // The terminal still answers (the signal came from another shell): it
    // is handed back as SIGTERM hands it back.
    s.pumpWaiting();
    EXPECT_GT(s.bytesWritten(), written) << "the terminal is handed back";
    EXPECT_EQ(s.restoreProblems(), "");
    EXPECT_TRUE(s.cursorVisible());
  }
  EXPECT_EQ(s.drive().exists("RESCUE.mrc"), c.place->painted);
  if (c.place->painted) {
    EXPECT_NE(s.stderrBytes().find("RESCUE.mrc"), std::string::npos) << s.stderrBytes();
  } else {
    EXPECT_EQ(s.stderrBytes(), "");
  }
  EXPECT_FALSE(s.drive().exists("TestDir.txt"));
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const Place& p : places) {
    cases.push_back({&p, Loss::MasterClosed});
    cases.push_back({&p, Loss::HangUpSignal});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Everywhere, HangUp, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.place->name) +
                                  (info.param.loss == Loss::MasterClosed ? "_MasterClosed" : "_HangUpSignal");
                         });

}  // namespace
}  // namespace ircpaint::testing_support
