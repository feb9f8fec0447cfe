// Turns the bytes a terminal sends for keys into PC keys.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/charset.h"
#include "terminal/terminal.h"

namespace ircpaint::terminal {

// A pure decoder: the caller pushes the bytes read from the terminal with the
// time they arrived and takes the keys out. Bytes that may start a longer
// sequence (a lone ESC, half a sequence, part of a UTF-8 character) wait for
// more; when nothing follows within EscapeTimeout they are resolved on their
// own (a lone ESC is the Esc key, a cut-off sequence is dropped).
//
// Choices where terminals and the PC keyboard do not match: bytes 8 and 127
// are both Backspace (Ctrl+Backspace only from the CSI u forms); NUL is
// Ctrl+2; ESC with a key the PC has an Alt form for is that Alt key, with
// any other key both bytes are dropped; ESC ESC not followed by a sequence
// is two Esc keys; unknown sequences are dropped whole.
//
// Characters outside ASCII come in UTF-8, or in the given character set. A
// UTF-8 character is the code whose glyph it is; the picture of a control
// code (☺, ♪, ⌂ ...) is a KeyKind::Picture key of that code, and a
// character with no code (€) a KeyKind::NoCode key.
//
// Times are any steady clock's, counted from any fixed point.
class KeyDecoder {
 public:
  using Time = std::chrono::milliseconds;
  static constexpr Time EscapeTimeout{50};

  explicit KeyDecoder(std::shared_ptr<const Charset> charset = nullptr) : charset_(std::move(charset)) {}

  // Bytes that arrived at `now`. Waiting bytes older than the timeout are
  // resolved before the new ones are read.
  void push(std::string_view bytes, Time now);
  // Time passed without bytes: waiting bytes older than the timeout resolve.
  void advance(Time now);

  std::optional<Key> take();
  bool hasKey() const { return !keys_.empty(); }
  std::size_t keyCount() const { return keys_.size(); }
  // Bytes wait for the rest of a sequence.
  bool needsMore() const { return !pending_.empty(); }
  // When the waiting bytes resolve unless more come.
  std::optional<Time> deadline() const;
  // Forgets the keys and the waiting bytes.
  void clear();

 private:
  void decode(bool resolve);

  std::shared_ptr<const Charset> charset_;
  std::string pending_;
  Time lastByte_{0};
  std::deque<Key> keys_;
};

}  // namespace ircpaint::terminal
