// A console on an in-memory terminal, for the screen tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "errors/errors.h"
#include "screen/console.h"
#include "stop/stop.h"
#include "support/program_run.h"

namespace ircpaint {

class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // No key prompt after a stop: the tests only look at the report.
    run.stdinIsTerminal = false;
    run.install();
    resetStop();
    startConsole();
  }

  // The row as the terminal shows it, after bringing it up to date.
  std::string row(int r, int from = 1, int to = terminal::ScreenColumns) {
    presentConsole();
    return run.terminal.rowText(r, from, to);
  }
  const terminal::ScreenCell& cell(int r, int c) {
    presentConsole();
    return run.terminal.cell(r, c);
  }
  // Whether the step ended the program through the error stop.
  template <typename F>
  bool stops(F&& step) {
    try {
      step();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
      presentConsole();
      return true;
    }
    return false;
  }
  // Whether some row of the screen holds the text.
  bool screenShows(const std::string& text) {
    presentConsole();
    for (int r = 1; r <= terminal::ScreenRows; ++r) {
      if (run.terminal.rowText(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  testing_support::ProgramRun run;
};

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

}  // namespace ircpaint
