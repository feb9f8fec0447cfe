// A console on an in-memory terminal for line entry and the prompts, with a
// look at the screen at the moment the scripted keys run out.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "screen/console.h"
#include "stop/stop.h"
#include "support/program_run.h"

namespace ircpaint {

namespace keys = testing_support::keys;
using ircpaint::terminal::Key;

inline std::vector<Key> typed(const std::string& text) {
  std::vector<Key> v;
  for (unsigned char c : text) v.push_back(Key{c, 0});
  return v;
}

inline std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the terminal showed while the line editor waited for the next key.
struct Snapshot {
  int row = 0;
  int column = 0;
  terminal::CursorShape shape = terminal::CursorShape::Hidden;
  int bells = 0;
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.install();
    resetStop();
    startConsole();
    ResetScreen();
  }

  // Queues the keys; when they have all been taken, snapshots the terminal
  // once and types the keys of `then` (Enter by default).
  void script(const std::vector<Key>& keysTyped, std::vector<Key> then = {keys::Enter}) {
    for (const Key& k : keysTyped) run.terminal.type(k);
    run.terminal.onIdle = [this, then](testing_support::MemoryTerminal& t) {
      if (snapshot) return;
      snapshot = Snapshot{t.cursorRow(), t.cursorColumn(), t.cursorShape(), t.bells()};
      for (const Key& k : then) t.type(k);
    };
  }

  void queue(const std::vector<Key>& keysTyped) {
    for (const Key& k : keysTyped) run.terminal.type(k);
  }

  // The row as shown, without its trailing blanks.
  std::string shownRow(int row, int from = 1) {
    presentConsole();
    std::string s = run.terminal.rowText(row, from);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  const terminal::ScreenCell& shownCell(int row, int column) {
    presentConsole();
    return run.terminal.cell(row, column);
  }

  testing_support::ProgramRun run;
  std::optional<Snapshot> snapshot;
};

}  // namespace ircpaint
