// An in-memory terminal for tests: a scripted key queue, and the cells,
// cursor, bells and cursor shape of the last frame presented.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace testing_support {

// PC keys by name, for scripts.
namespace keys {
constexpr platform::Key Enter{13, 28};
constexpr platform::Key Esc{27, 1};
constexpr platform::Key Backspace{8, 14};
constexpr platform::Key CtrlBackspace{127, 14};
constexpr platform::Key Tab{9, 15};
constexpr platform::Key ShiftTab{0, 15};
constexpr platform::Key CtrlBreak{0, 0};
constexpr platform::Key Home{0, 71};
constexpr platform::Key Up{0, 72};
constexpr platform::Key PgUp{0, 73};
constexpr platform::Key Left{0, 75};
constexpr platform::Key Right{0, 77};
constexpr platform::Key End{0, 79};
constexpr platform::Key Down{0, 80};
constexpr platform::Key PgDn{0, 81};
constexpr platform::Key Ins{0, 82};
constexpr platform::Key Del{0, 83};
constexpr platform::Key F1{0, 59};
constexpr platform::Key CtrlLeft{0, 115};
constexpr platform::Key CtrlRight{0, 116};
constexpr platform::Key CtrlEnd{0, 117};
constexpr platform::Key CtrlHome{0, 119};
constexpr platform::Key Ctrl2{0, 3};
// Ctrl with a letter: code 1..26.
constexpr platform::Key ctrl(char letter) {
  return platform::Key{static_cast<std::uint8_t>(letter - 'a' + 1), 0};
}
constexpr platform::Key ch(unsigned char c) { return platform::Key{c, 0}; }
}  // namespace keys

class MemoryTerminal : public platform::Terminal {
 public:
  // Queues keys as if typed now.
  void type(std::string_view text);
  void type(platform::Key key);
  void type(std::initializer_list<platform::Key> keys);
  // Keys that arrive while the error stop pauses.
  void typeDuringPause(std::string_view text);
  // Runs when the program asks for a key and none is queued; it may queue
  // more. When it queues nothing the script is over and the terminal goes
  // away (the program then ends as on a hang-up).
  std::function<void(MemoryTerminal&)> onIdle;

  void present(const platform::Frame& frame) override;
  std::optional<platform::Key> takeKey(bool wait) override;
  bool keyWaiting() override;
  void discardKeys() override;
  void pause(std::chrono::milliseconds length) override;
  void finish(const platform::Frame& frame) override;

  // What the terminal shows.
  const platform::ScreenCells& cells() const { return shown_; }
  const platform::Cell& cell(int row, int column) const { return shown_[row - 1][column - 1]; }
  // The characters of a row (columns from..to, 1-based) as CP437 bytes.
  std::string rowText(int row, int from = 1, int to = platform::ScreenColumns) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  platform::CursorShape cursorShape() const { return shape_; }
  int bells() const { return bells_; }
  int frames() const { return frames_; }
  bool finished() const { return finished_; }
  bool scriptExhausted() const { return exhausted_; }
  int pauses() const { return pauses_; }
  std::size_t keysQueued() const { return queue_.size(); }

 private:
  bool refill();

  std::deque<platform::Key> queue_;
  std::deque<platform::Key> duringPause_;
  platform::ScreenCells shown_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  platform::CursorShape shape_ = platform::CursorShape::Hidden;
  int bells_ = 0;
  int frames_ = 0;
  int pauses_ = 0;
  int idlePolls_ = 0;
  bool finished_ = false;
  bool exhausted_ = false;
};

}  // namespace testing_support
