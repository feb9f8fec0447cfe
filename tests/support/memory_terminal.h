// An in-memory terminal for tests: a scripted key queue, and the cells,
// cursor, bells and cursor shape of the last frame presented.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc_keys.h"
#include "terminal/terminal.h"

namespace ircpaint::testing_support {

// PC keys by name, for scripts.
namespace keys {
constexpr terminal::Key Enter{13, pc::scan::Enter};
constexpr terminal::Key Esc{27, pc::scan::Esc};
constexpr terminal::Key Backspace{8, pc::scan::Backspace};
constexpr terminal::Key CtrlBackspace{127, pc::scan::Backspace};
constexpr terminal::Key Tab{9, pc::scan::Tab};
constexpr terminal::Key ShiftTab{0, pc::scan::Tab};
constexpr terminal::Key CtrlBreak{0, pc::scan::CtrlBreak};
constexpr terminal::Key Home{0, pc::scan::Home};
constexpr terminal::Key Up{0, pc::scan::Up};
constexpr terminal::Key PgUp{0, pc::scan::PgUp};
constexpr terminal::Key Left{0, pc::scan::Left};
constexpr terminal::Key Right{0, pc::scan::Right};
constexpr terminal::Key End{0, pc::scan::End};
constexpr terminal::Key Down{0, pc::scan::Down};
constexpr terminal::Key PgDn{0, pc::scan::PgDn};
constexpr terminal::Key Ins{0, pc::scan::Ins};
constexpr terminal::Key Del{0, pc::scan::Del};
constexpr terminal::Key F1{0, pc::scan::F1};
constexpr terminal::Key CtrlLeft{0, pc::scan::CtrlLeft};
constexpr terminal::Key CtrlRight{0, pc::scan::CtrlRight};
constexpr terminal::Key CtrlEnd{0, pc::scan::CtrlEnd};
constexpr terminal::Key CtrlHome{0, pc::scan::CtrlHome};
constexpr terminal::Key Ctrl2{0, pc::scan::Ctrl2};
// Ctrl with a letter: code 1..26.
constexpr terminal::Key ctrl(char letter) {
  return terminal::Key{static_cast<std::uint8_t>(letter - 'a' + 1), 0};
}
constexpr terminal::Key ch(unsigned char c) { return terminal::Key{c, 0}; }
}  // namespace keys

class MemoryTerminal : public terminal::Terminal {
 public:
  // Queues keys as if typed now.
  void type(std::string_view text);
  void type(terminal::Key key);
  void type(std::initializer_list<terminal::Key> keys);
  // Keys that arrive while the error stop pauses.
  void typeDuringPause(std::string_view text);
  // Runs when the program asks for a key and none is queued; it may queue
  // more. When it queues nothing the script is over and the terminal goes
  // away (the program then ends as on a hang-up).
  std::function<void(MemoryTerminal&)> onIdle;

  void present(const terminal::Frame& frame) override;
  std::optional<terminal::Key> takeKey(bool wait) override;
  bool keyWaiting() override;
  void discardKeys() override;
  void pause(std::chrono::milliseconds length) override;
  void finish(const terminal::Frame& frame) override;

  // What the terminal shows.
  const terminal::ScreenCells& cells() const { return shown_; }
  const terminal::ScreenCell& cell(int row, int column) const { return shown_[row - 1][column - 1]; }
  // The characters of a row (columns from..to, 1-based) as CP437 bytes.
  std::string rowText(int row, int from = 1, int to = terminal::ScreenColumns) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  terminal::CursorShape cursorShape() const { return shape_; }
  int bells() const { return bells_; }
  int frames() const { return frames_; }
  bool finished() const { return finished_; }
  bool scriptExhausted() const { return exhausted_; }
  int pauses() const { return pauses_; }
  std::size_t keysQueued() const { return queue_.size(); }

 private:
  bool refill();

  std::deque<terminal::Key> queue_;
  std::deque<terminal::Key> duringPause_;
  terminal::ScreenCells shown_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  terminal::CursorShape shape_ = terminal::CursorShape::Hidden;
  int bells_ = 0;
  int frames_ = 0;
  int pauses_ = 0;
  int idlePolls_ = 0;
  bool finished_ = false;
  bool exhausted_ = false;
};

}  // namespace ircpaint::testing_support
