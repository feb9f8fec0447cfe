/*
 * Plays a terminal from a script: type fills the key queue, takeKey empties it, and present keeps
 * a copy of the latest frame for the tests to read. When the queue is empty, onIdle gets a chance
 * to add keys. If it adds none, the script ends and takeKey throws TerminalGone from then on.
 */
#include "support/memory_terminal.h"

namespace ircpaint::testing_support {

namespace {
// Polls in a row that find no key before the script counts as over: the
// main loop polls without waiting, so an empty script would spin forever.
constexpr int IdlePollLimit = 64;
}  // namespace

void MemoryTerminal::type(std::string_view text) {
  for (unsigned char c : text) queue_.push_back(terminal::Key{c, 0});
}

void MemoryTerminal::type(terminal::Key key) { queue_.push_back(key); }

void MemoryTerminal::type(std::initializer_list<terminal::Key> keys) {
  for (const auto& k : keys) queue_.push_back(k);
}

void MemoryTerminal::typeDuringPause(std::string_view text) {
  for (unsigned char c : text) duringPause_.push_back(terminal::Key{c, 0});
}

void MemoryTerminal::present(const terminal::Frame& frame) {
  // After the script ends the last screen stays frozen for the test to inspect.
  if (exhausted_) return;
  if (frame.cells) shown_ = *frame.cells;
  cursorRow_ = frame.cursorRow;
  cursorColumn_ = frame.cursorColumn;
  shape_ = frame.cursorShape;
  bells_ += frame.bells;
  ++frames_;
}

bool MemoryTerminal::refill() {
  if (!queue_.empty()) return true;
  if (onIdle) onIdle(*this);
  return !queue_.empty();
}

std::optional<terminal::Key> MemoryTerminal::takeKey(bool wait) {
  if (exhausted_) throw terminal::TerminalGone{false};
  if (queue_.empty()) {
    if (!refill()) {
      // A waiting call ends the script at once. Polls 1 to 63 without a key return nullopt, and
      // the 64th throws; any key taken restarts the count.
      if (wait || ++idlePolls_ >= IdlePollLimit) {
        exhausted_ = true;
        throw terminal::TerminalGone{false};
      }
      return std::nullopt;
    }
  }
  idlePolls_ = 0;
  const terminal::Key k = queue_.front();
  queue_.pop_front();
  return k;
}

bool MemoryTerminal::keyWaiting() { return !queue_.empty(); }

void MemoryTerminal::discardKeys() { queue_.clear(); }

// Does not sleep; the keys held back arrive once, at the first pause.
void MemoryTerminal::pause(std::chrono::milliseconds) {
  ++pauses_;
  for (const auto& k : duringPause_) queue_.push_back(k);
  duringPause_.clear();
}

void MemoryTerminal::finish(const terminal::Frame& frame) {
  if (!exhausted_) present(frame);
  finished_ = true;
}

std::string MemoryTerminal::rowText(int row, int from, int to) const {
  std::string s;
  for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(shown_[row - 1][c - 1].ch));
  return s;
}

}  // namespace ircpaint::testing_support
