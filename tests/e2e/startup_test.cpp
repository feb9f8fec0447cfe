// What the editor does before it takes the terminal: its options and its
// one argument. (A drive folder it cannot make does not stop it: see
// files_e2e_test.cpp; the art the argument names: open_named_art_test.cpp.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/editor_walk.h"
#include "support/pty_session.h"

namespace {

struct Result {
  int status = -1;
  std::string output;
};

// Runs the editor with standard input from /dev/null, so that it could not
// take a terminal from there; standard output and error are kept.
Result runEditor(const std::string& environment, const std::string& arguments) {
  const std::string command = "env " + environment + " " IRCPAINT_BINARY " " + arguments +
                              " </dev/null 2>&1";
  Result r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) r.output.append(buffer.data(), n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Startup, ShortHelpAndVersionAnswerAsTheLongOnes) {
  EXPECT_EQ(runEditor("", "-h").output, runEditor("", "--help").output);
  EXPECT_EQ(runEditor("", "-V").output, runEditor("", "--version").output);
}

// Any other argument is refused on standard error before the terminal is
// touched: nothing written to it, its settings exactly as they were.
TEST(Startup, OtherArgumentsAreUsageErrorsThatLeaveTheTerminalAlone) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      // One art name at most, never an empty one.
      {{"pic.mrc", "other.mrc"}, "ircpaint: unexpected argument 'other.mrc'\n"},
      {{"--", "pic", "--help"}, "ircpaint: unexpected argument '--help'\n"},
      {{"-x"}, "ircpaint: unknown option '-x'\n"},
      {{"--verbose"}, "ircpaint: unknown option '--verbose'\n"},
      {{"pic.mrc", "--help"}, "ircpaint: option '--help' goes alone\n"},
      {{"pic.mrc", "-x"}, "ircpaint: unknown option '-x'\n"},
      {{""}, "ircpaint: unexpected argument ''\n"},
      // Help and version answer only alone.
      {{"--help", "extra"}, "ircpaint: option '--help' goes alone\n"},
      {{"-V", "-x"}, "ircpaint: unknown option '-x'\n"},
      {{"--help", "--version"}, "ircpaint: option '--version' goes alone\n"},
      {{"--help", "--"}, "ircpaint: option '--help' goes alone\n"},
      // --ice is an option of a run, never beside help or version.
      {{"--ice", "--help"}, "ircpaint: option '--help' goes alone\n"},
      {{"--version", "--ice"}, "ircpaint: option '--version' goes alone\n"},
      {{"--", "--ice", "pic"}, "ircpaint: unexpected argument 'pic'\n"},
      {{"--ICE"}, "ircpaint: unknown option '--ICE'\n"},
      {{"--ice=on"}, "ircpaint: unknown option '--ice=on'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ircpaint::testing_support::PtyOptions o;
    o.argv = {IRCPAINT_BINARY};
    o.argv.insert(o.argv.end(), c.arguments.begin(), c.arguments.end());
    ircpaint::testing_support::PtySession s(o);
    EXPECT_EQ(s.waitForExit(), 2);
    EXPECT_EQ(s.stderrBytes(), c.message + "Try 'ircpaint --help' for more information.\n");
    EXPECT_EQ(s.output(), "") << "nothing goes to the terminal";
    EXPECT_TRUE(s.termiosAsAtStart());
  }
}

TEST(Startup, HelpAndVersionAnswerWithoutTheTerminal) {
  const Result help = runEditor("IRCPAINT_DRIVE_C=/nonexistent/none", "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: ircpaint"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("IRCPAINT_DRIVE_C"), std::string::npos);
  EXPECT_NE(help.output.find("Usage: ircpaint [--ice] [NAME]"), std::string::npos);
  EXPECT_NE(help.output.find("  NAME   open that art at once"), std::string::npos);
  EXPECT_NE(help.output.find("  --ice  iCE colours"), std::string::npos);
  EXPECT_EQ(help.output.find('\x1b'), std::string::npos) << "no terminal sequences";

  const Result version = runEditor("IRCPAINT_DRIVE_C=/nonexistent/none", "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("ircpaint ", 0), 0u) << version.output;
}

// A terminal that prints what it is sent is refused before a byte goes to
// it, with one line on standard error.
TEST(Startup, TermDumbIsRefusedWithoutAByteToTheTerminal) {
  ircpaint::testing_support::PtyOptions o;
  o.term = "dumb";
  ircpaint::testing_support::PtySession s(o);
  EXPECT_EQ(s.waitForExit(), 1);
  EXPECT_EQ(s.stderrBytes(),
            "ircpaint needs a terminal with cursor movement and colours; TERM=dumb has neither\n");
  EXPECT_EQ(s.output(), "") << "nothing goes to the terminal";
  EXPECT_TRUE(s.termiosAsAtStart());
}

// --ice on a real terminal: bright backgrounds on the wire, the panel's
// word, and an export in the IRC colours that look like the screen's; the
// same keys without it give the program's own screen and export.
TEST(Startup, IceColoursOnARealTerminal) {
  for (const bool ice : {false, true}) {
    SCOPED_TRACE(ice ? "--ice" : "no option");
    ircpaint::testing_support::PtyOptions o;
    o.argv = {IRCPAINT_BINARY};
    if (ice) o.argv.push_back("--ice");
    ircpaint::testing_support::PtySession s(o);
    ASSERT_TRUE(ircpaint::testing_support::walkToEditor(s, "2", "1"));
    // The new art's blank: 0 on 15.
    EXPECT_TRUE(s.hasColours(2, 2, 2, 0, ice ? 15 : 7)) << s.dump();
    EXPECT_EQ(s.hasText(21, 20, "iCE colours"), ice) << s.dump();
    // Light grey on dark grey in the first cell.
    s.type("+++++++///////z");
    ASSERT_TRUE(s.waitFor("the cell painted", [&](const ircpaint::testing_support::PtySession& p) {
      return p.hasColours(2, 2, 1, 7, ice ? 8 : 0);
    })) << s.dump();
    s.type("#");
    ASSERT_TRUE(s.waitForText(1, 1, "Enter File Name for"));
    s.type("pic\r");
    ASSERT_TRUE(s.waitForRowContaining(12, "to use art!"));
    EXPECT_EQ(s.drive().read("pic.txt"), ice ? "\x03" "15,14 \x0F\x03" "1,0 \x0F\r\n" : "\x03" "14,15 \x0F\x03" "1,0 \x0F\r\n");
    s.type("k");
    ASSERT_TRUE(s.waitForText(20, 1, "Brush Location"));
    s.type("q");
    EXPECT_EQ(s.waitForExit(), 0);
  }
}

// Without a controlling terminal the program ends with status 1 and one
// line, and makes nothing: not even the drive folder.
TEST(Startup, WithoutATerminalNoFolderIsMade) {
  const ircpaint::testing_support::TempDrive scratch;
  const std::filesystem::path drive = scratch.root() / "new_drive";
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A session of its own has no controlling terminal.
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::setenv("IRCPAINT_DRIVE_C", drive.c_str(), 1);
    ::setenv("TERM", "xterm-256color", 1);
    ::execl(IRCPAINT_BINARY, IRCPAINT_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(message.rfind("ircpaint: cannot open the terminal /dev/tty: ", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
  EXPECT_FALSE(std::filesystem::exists(drive)) << "the drive folder was made";
}

}  // namespace
