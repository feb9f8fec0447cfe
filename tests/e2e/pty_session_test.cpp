// The pseudo-terminal harness itself, against small shell programs.
#include "support/pty_session.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ircpaint::testing_support {
namespace {

// Runs small scripts under /bin/sh, each on a pseudo-terminal of its own, and compares the
// emulated screen, the exit status and the captured streams with values worked out beforehand.
// shell() passes the script as the argument of -c and leaves the other options at their defaults,
// so a test that needs a size, an environment or a redirect changes them before it builds the
// session. Output arrives while the test runs, so a test waits for a text or for the exit before
// it reads the screen or the counters.
PtyOptions shell(const std::string& script) {
  PtyOptions o;
  o.argv = {"/bin/sh", "-c", script};
  return o;
}

TEST(PtySession, ReadsBackCharacterAndPcColours) {
  PtySession s(shell("printf '\\033[31;44mA\\033[0m'"));
  ASSERT_TRUE(s.waitForText(1, 1, "A"));
  const ShownCell c = s.cell(1, 1);
  // ANSI keeps red in bit 0 and blue in bit 2, the PC the other way round: SGR 31 (ANSI 1) reads
  // back as 4, SGR 44 (ANSI 4) as 1.
  EXPECT_EQ(c.fore, 4);  // red
  EXPECT_EQ(c.back, 1);  // blue
  EXPECT_FALSE(c.defaultFore);
  EXPECT_FALSE(c.blink);
  EXPECT_EQ(s.cp437At(1, 1), 'A');
  EXPECT_EQ(s.waitForExit(), 0);
}

// Every way a terminal is told a colour lands on the same PC numbers.
TEST(PtySession, MapsEverySgrColourFormToPcNumbers) {
  struct Case {
    const char* sgr;
    int fore;
    int back;
  };
  // The palette and RGB rows must land on the same 16 numbers: palette index 9 is bright red, so
  // 12, and 231, the white corner of the colour cube, gives 15.
  const std::vector<Case> cases = {
      {"30;40", 0, 0},   {"31;41", 4, 4},   {"32;42", 2, 2},      {"33;43", 6, 6},
      {"34;44", 1, 1},   {"35;45", 5, 5},   {"36;46", 3, 3},      {"37;47", 7, 7},
      {"90;100", 8, 8},  {"91;101", 12, 12}, {"92;102", 10, 10},  {"93;103", 14, 14},
      {"94;104", 9, 9},  {"95;105", 13, 13}, {"96;106", 11, 11},  {"97;107", 15, 15},
      {"38;5;9;48;5;4", 12, 1},               {"38;5;15;48;5;0", 15, 0},
      {"38;2;170;85;0;48;2;0;0;170", 6, 1},   {"38;2;255;255;85;48;2;170;170;170", 14, 7},
      {"38;2;85;85;85;48;2;0;170;170", 8, 3}, {"38;5;231;48;5;16", 15, 0},
  };
  std::string script = "printf '";
  // The leading 0 resets the attributes, so no case inherits a colour from the one before; case i
  // prints its X in column i + 1.
  for (const Case& c : cases) script += "\\033[0;" + std::string(c.sgr) + "mX";
  script += "\\033[0m'";
  PtySession s(shell(script));
  // Output is drawn in order, so once the last X shows, the cells before it are there too.
  ASSERT_TRUE(s.waitFor("all cells", [&](const PtySession& p) {
    return p.hasText(1, static_cast<int>(cases.size()), "X");
  }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ShownCell c = s.cell(1, static_cast<int>(i) + 1);
    EXPECT_EQ(c.fore, cases[i].fore) << cases[i].sgr;
    EXPECT_EQ(c.back, cases[i].back) << cases[i].sgr;
  }
}

TEST(PtySession, ReportsBlinkReverseAndDefaultColours) {
  PtySession s(shell("printf '\\033[5;7;32;40mB\\033[0mC'"));
  ASSERT_TRUE(s.waitForText(1, 1, "BC"));
  const ShownCell b = s.cell(1, 1);
  EXPECT_TRUE(b.blink);
  EXPECT_EQ(b.fore, 0);  // reversed: the background shows as the glyph colour
  EXPECT_EQ(b.back, 2);
  const ShownCell c = s.cell(1, 2);
  EXPECT_TRUE(c.defaultFore);
  EXPECT_TRUE(c.defaultBack);
  // Default colours still carry numbers, 7 on 0; only the flags tell them from an explicit 37;40.
  EXPECT_EQ(c.fore, 7);
  EXPECT_EQ(c.back, 0);
}

TEST(PtySession, MapsGlyphsBackToCodePage437) {
  PtySession s(shell("printf '╔☺⌂é═ x'"));
  ASSERT_TRUE(s.waitForText(1, 1, "╔☺⌂é═ x"));
  EXPECT_EQ(s.cp437At(1, 1), 201);
  EXPECT_EQ(s.cp437At(1, 2), 1);
  EXPECT_EQ(s.cp437At(1, 3), 127);
  EXPECT_EQ(s.cp437At(1, 4), 130);
  // The double line is 0xCD in code page 437, and both column bounds are inclusive: 5 to 7 gives
  // three bytes.
  EXPECT_EQ(s.cp437Row(1, 5, 7), std::string("\xCD x"));
}

TEST(PtySession, GivesTheTerminalTheChosenSize) {
  for (auto [rows, columns] : {std::pair{25, 80}, std::pair{40, 120}, std::pair{24, 80}}) {
    PtyOptions o = shell("stty size");
    o.rows = rows;
    o.columns = columns;
    PtySession s(o);
    EXPECT_EQ(s.rows(), rows);
    EXPECT_EQ(s.columns(), columns);
    // stty asks the terminal itself, so this checks the size the program sees, not just the one
    // the session reports.
    EXPECT_TRUE(s.waitForText(1, 1, std::to_string(rows) + " " + std::to_string(columns)));
  }
}

TEST(PtySession, SetsTheEnvironment) {
  // Without a colon, ${COLORTERM-unset} falls back only when the variable is absent; an empty one
  // would print nothing.
  PtyOptions o = shell("printf '%s|%s|%s|%s' \"$TERM\" \"${COLORTERM-unset}\" "
                       "\"$IRCPAINT_DRIVE_C\" \"${EXTRA-unset}\"");
  o.environment = {{"EXTRA", "yes"}};
  PtySession s(o);
  ASSERT_TRUE(s.waitForExit().has_value());
  const std::string expected =
      "xterm-256color|unset|" + s.drive().root().string() + "|yes";
  EXPECT_EQ(s.rowText(1).substr(0, expected.size()), expected) << s.dump();

  PtyOptions truecolor = shell("printf '%s|%s' \"$TERM\" \"$COLORTERM\"");
  truecolor.term = "xterm";
  truecolor.colorTerm = "truecolor";
  PtySession t(truecolor);
  EXPECT_TRUE(t.waitForText(1, 1, "xterm|truecolor"));
}

TEST(PtySession, RedirectsStandardOutputAndKeepsTheTerminal) {
  // With standard output redirected, the script must write to /dev/tty to reach the screen; "out"
  // is printed only if descriptor 1 is no terminal.
  PtyOptions o = shell("[ -t 0 ] && echo in-tty >/dev/tty; [ -t 1 ] || echo out; "
                       "echo tty >/dev/tty; echo err >&2");
  o.redirectStdout = true;
  PtySession s(o);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_TRUE(s.hasText(1, 1, "in-tty")) << s.dump();
  EXPECT_TRUE(s.hasText(2, 1, "tty")) << s.dump();
  EXPECT_EQ(s.stdoutBytes(), "out\n");
  EXPECT_EQ(s.stderrBytes(), "err\n");
}

TEST(PtySession, TypesKeysAndAnswersTerminalQueries) {
  // Raw mode lets dd read the reply without a newline and keeps it from being echoed. The reply to
  // a cursor at 5;7 is ESC[5;7R, exactly the six bytes dd counts.
  PtySession s(shell("read x; echo \"got:$x\"; stty raw -echo; printf '\\033[5;7H\\033[6n'; "
                     "r=$(dd bs=1 count=6 2>/dev/null); stty sane; "
                     "printf '\\033[9;1H'; printf %s \"$r\" | od -An -c"));
  s.type("hello");
  s.type(pty_keys::Enter);
  // Row 1 holds the terminal's echo of the typed line, so the script's answer comes on row 2.
  EXPECT_TRUE(s.waitForText(2, 1, "got:hello"));
  // The cursor report the terminal sent back reached the program.
  EXPECT_TRUE(s.waitForRowContaining(9, "033   [   5   ;   7   R"));
  EXPECT_EQ(s.waitForExit(), 0);
}

TEST(PtySession, TracksCursorBellsAndBytes) {
  PtySession s(shell("printf '\\a\\a\\033[5;10H%200s\\033[7;3H' ''"));
  ASSERT_TRUE(s.waitForExit().has_value());
  EXPECT_EQ(s.bells(), 2);
  EXPECT_EQ(s.cursorRow(), 7);
  EXPECT_EQ(s.cursorColumn(), 3);
  // Two bells, ESC[5;10H, the padding and ESC[7;3H make 215 bytes; with no newline in the output,
  // the terminal adds no carriage return.
  EXPECT_EQ(s.bytesWritten(), 2u + 7u + 200u + 6u);
}

TEST(PtySession, ReportsExitStatusAndHangUp) {
  PtySession exits(shell("exit 3"));
  EXPECT_EQ(exits.waitForExit(), 3);

  // exec puts sleep in the shell's place, so the hang-up ends the very process whose status is
  // awaited.
  PtySession hangs(shell("echo ready; exec sleep 60"));
  ASSERT_TRUE(hangs.waitForText(1, 1, "ready"));
  hangs.closeMaster();
  EXPECT_EQ(hangs.waitForExit(), 128 + SIGHUP);
}

TEST(PtySession, ChecksTheTerminalIsRestored) {
  struct Case {
    const char* script;
    bool restored;
    const char* problem;
  };
  // Each problem is a fragment to find in the report, not all of it: the first script also leaves
  // wrap off and red on, yet only the cursor is looked for.
  const std::vector<Case> cases = {
      {"printf '\\033[?7l\\033[?25l\\033[31m'", false, "cursor"},
      {"printf '\\033[?7l\\033[?25l\\033[?7h\\033[?25h'", true, ""},
      {"printf '\\033[?7l'", false, "?7 left off"},
      {"printf '\\033[?1049h'", false, "?1049 left on"},
      {"printf '\\033[1;31m'", false, "colours"},
      {"printf '\\033[31m\\033[0m'", true, ""},
      {"stty raw -echo", false, "settings"},
      {"s=$(stty -g); stty raw -echo; stty \"$s\"", true, ""},
  };
  for (const Case& c : cases) {
    PtySession s(shell(c.script));
    // The state is judged only after the exit, since a script may still restore it in its last
    // step.
    ASSERT_EQ(s.waitForExit(), 0) << c.script;
    const std::string problems = s.restoreProblems();
    EXPECT_EQ(problems.empty(), c.restored) << c.script << ": " << problems;
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.script << ": " << problems;
  }
}

TEST(PtySession, FailsWithTheScreenDumpAtTheDeadline) {
  PtySession s(shell("printf '\\033[33mhello'; exec sleep 60"));
  ASSERT_TRUE(s.waitForText(1, 1, "hello"));
  // The sleep keeps the program alive, so the wait ends by its 200 ms deadline and not by an exit.
  EXPECT_NONFATAL_FAILURE(s.waitForText(3, 1, "never", std::chrono::milliseconds(200)),
                          " 1|hello");
  // Yellow is colour 3 in ANSI order and 6 (brown) on the PC.
  EXPECT_NE(s.dump().find("|66666......"), std::string::npos) << s.dump();
}

TEST(PtySession, StopsWaitingOnceTheProgramHasEnded) {
  PtySession s(shell("echo gone"));
  EXPECT_NONFATAL_FAILURE(s.waitForText(5, 1, "never"), "the program has ended");
}

}  // namespace
}  // namespace ircpaint::testing_support
