// Every signal whose default would end the editor, raised while it waits in
// the main loop and at a prompt with art that was not saved: the terminal is
// handed back, the art is kept in RESCUE.mrc, in the very bytes a save
// writes, and a line on standard error names it. A signal that asks the
// program to end ends it with status 0, as SIGTERM always has; a fault ends
// it by that same signal, for its core dump and the status the shell sees.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "support/editor_walk.h"
#include "support/pty_session.h"
#include "support/sanitizer.h"

namespace ircpaint::testing_support {
namespace {

enum class Kind {
  Ends,     // ends the program as SIGTERM does: status 0
  Fault,    // ends it by the same signal
  Ignored,  // the editor ignores it and goes on
};

struct Signal {
  int number;
  const char* name;
  Kind kind;
};

std::vector<Signal> signalTable() {
  return {
      {SIGTERM, "SIGTERM", Kind::Ends},   {SIGQUIT, "SIGQUIT", Kind::Ends},   {SIGUSR1, "SIGUSR1", Kind::Ends},
      {SIGUSR2, "SIGUSR2", Kind::Ends},   {SIGALRM, "SIGALRM", Kind::Ends},   {SIGXCPU, "SIGXCPU", Kind::Ends},
      {SIGVTALRM, "SIGVTALRM", Kind::Ends}, {SIGPROF, "SIGPROF", Kind::Ends},
      {SIGPOLL, "SIGPOLL", Kind::Ends},   {SIGPWR, "SIGPWR", Kind::Ends},     {SIGRTMIN, "SIGRTMIN", Kind::Ends},
      {SIGRTMAX, "SIGRTMAX", Kind::Ends},
      // A closed pipe on standard output must not end the editor.
      {SIGPIPE, "SIGPIPE", Kind::Ignored},
      // Past the file size limit a write fails and says so; the editor goes on.
      {SIGXFSZ, "SIGXFSZ", Kind::Ignored},
      {SIGSEGV, "SIGSEGV", Kind::Fault},  {SIGBUS, "SIGBUS", Kind::Fault},    {SIGFPE, "SIGFPE", Kind::Fault},
      {SIGILL, "SIGILL", Kind::Fault},    {SIGABRT, "SIGABRT", Kind::Fault},  {SIGSYS, "SIGSYS", Kind::Fault},
      {SIGTRAP, "SIGTRAP", Kind::Fault},
  };
}

bool toEditor(PtySession& s) {
  if (!walkToEditor(s, "10", "5")) return false;
  // The top-left cell painted in colour 1: the art differs from its save.
  s.type("+zz");
  return s.waitFor("(1, 1) painted", [](const PtySession& p) {
    return p.hasColours(2, 2, 1, 1, 7) && p.hasText(23, 29, "Up");
  });
}

struct Place {
  const char* name;
  std::function<bool(PtySession&)> reach;
};

const Place places[] = {
    {"Editor", toEditor},
    {"FileNamePrompt",
     [](PtySession& s) {
       if (!toEditor(s)) return false;
       s.type("!");
       if (!s.waitForText(1, 1, "Enter File Name for Saving:")) return false;
       s.type("pi");
       return s.waitForText(2, 1, "? pi");
     }},
};

struct Case {
  const Place* place;
  Signal signal;
};

// The rescue read back by another editor on the same drive, and saved again
// under a name of its own: its bytes must be those the rescue holds.
void expectTheRescueLoads(const TempDrive& drive) {
  ASSERT_TRUE(drive.exists("RESCUE.mrc"));
  PtyOptions o;
  o.drive = &drive;
  PtySession s(o);
  ASSERT_TRUE(walkToEditor(s, "3", "2"));
  ASSERT_TRUE(fileCommand(s, "@", "RESCUE"));
  // The 10 x 5 art with its painted cell is back.
  ASSERT_TRUE(s.waitFor("the rescued art", [](const PtySession& p) {
    return p.hasColours(2, 2, 1, 1, 7) && p.hasText(1, 12, "╗");
  })) << s.dump();
  s.type("!");
  ASSERT_TRUE(s.waitForText(1, 1, "Enter File Name for Saving:"));
  s.type("copy\r");
  ASSERT_TRUE(s.waitForText(20, 1, "Brush Location"));
  s.type("q");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(drive.read("RESCUE.mrc"), drive.read("copy.mrc")) << "the rescue is the art file a save writes";
}

class SignalRescue : public testing::TestWithParam<Case> {};

TEST_P(SignalRescue, TheArtIsKeptAndTheTerminalHandedBack) {
  const Case& c = GetParam();
  TempDrive drive;
  PtyOptions o;
  o.drive = &drive;
  PtySession s(o);
  ASSERT_TRUE(c.place->reach(s)) << s.dump();
  ASSERT_TRUE(s.waitForQuiet());
  s.sendSignal(c.signal.number);

  if (c.signal.kind == Kind::Ignored) {
    EXPECT_FALSE(s.endsWithin(std::chrono::milliseconds(300)));
    EXPECT_TRUE(s.terminalRaw());
    // Keys still reach it: the editor or the entry goes on.
    s.type(c.place == &places[0] ? "!" : "c");
    EXPECT_TRUE(s.waitForText(c.place == &places[0] ? 1 : 2, 1, c.place == &places[0] ? "Enter File Name for" : "? pic"));
    EXPECT_FALSE(drive.exists("RESCUE.mrc"));
    return;
  }

  const std::optional<int> status = s.waitForExit();
  if (c.signal.kind == Kind::Ends) {
    EXPECT_EQ(status, 0);
  } else if (!SanitizerTakesFaults) {
    EXPECT_EQ(status, 128 + c.signal.number) << "ended by the same signal";
  } else {
    // A sanitizer's own handler, there before the editor's, takes some
    // faults on and ends the process its own way.
    EXPECT_NE(status, 0);
  }
  EXPECT_EQ(s.restoreProblems(), "");
  EXPECT_FALSE(s.terminalRaw());
  EXPECT_NE(s.stderrBytes().find("Unsaved art kept in C:\\mirc\\RESCUE.mrc ("), std::string::npos) << s.stderrBytes();
  for (const auto& entry : std::filesystem::directory_iterator(drive.mirc())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "RESCUE.mrc") << "left behind: " << name;
  }
  expectTheRescueLoads(drive);
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const Place& p : places) {
    for (const Signal& signal : signalTable()) cases.push_back({&p, signal});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EverySignal, SignalRescue, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.place->name) + "_" + info.param.signal.name;
                         });

}  // namespace
}  // namespace ircpaint::testing_support
