// An in-memory terminal for tests: a scripted key queue, and the cells,
// cursor, bells and cursor shape of the last frame presented.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/terminal.h"

namespace ircpaint::testing_support {

// PC keys by name, for scripts.
namespace keys {
constexpr platform::Key Enter{13, platform::scan::Enter};
constexpr platform::Key Esc{27, platform::scan::Esc};
constexpr platform::Key Backspace{8, platform::scan::Backspace};
constexpr platform::Key CtrlBackspace{127, platform::scan::Backspace};
constexpr platform::Key Tab{9, platform::scan::Tab};
constexpr platform::Key ShiftTab{0, platform::scan::Tab};
constexpr platform::Key CtrlBreak{0, platform::scan::CtrlBreak};
constexpr platform::Key Home{0, platform::scan::Home};
constexpr platform::Key Up{0, platform::scan::Up};
constexpr platform::Key PgUp{0, platform::scan::PgUp};
constexpr platform::Key Left{0, platform::scan::Left};
constexpr platform::Key Right{0, platform::scan::Right};
constexpr platform::Key End{0, platform::scan::End};
constexpr platform::Key Down{0, platform::scan::Down};
constexpr platform::Key PgDn{0, platform::scan::PgDn};
constexpr platform::Key Ins{0, platform::scan::Ins};
constexpr platform::Key Del{0, platform::scan::Del};
constexpr platform::Key F1{0, platform::scan::F1};
constexpr platform::Key CtrlLeft{0, platform::scan::CtrlLeft};
constexpr platform::Key CtrlRight{0, platform::scan::CtrlRight};
constexpr platform::Key CtrlEnd{0, platform::scan::CtrlEnd};
constexpr platform::Key CtrlHome{0, platform::scan::CtrlHome};
constexpr platform::Key Ctrl2{0, platform::scan::Ctrl2};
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

}  // namespace ircpaint::testing_support
