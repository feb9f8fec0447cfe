// The terminal's character set when the locale's is not UTF-8: how each
// screen glyph is drawn there, and which code typed bytes stand for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ircpaint::terminal {

struct ShownGlyph {
  // One character: in the locale's character set, or, with lineDrawing, a
  // character of the terminal's line-drawing set (DEC special graphics).
  std::string bytes;
  bool lineDrawing = false;
  friend bool operator==(const ShownGlyph&, const ShownGlyph&) = default;
};

class Charset {
 public:
  // The bytes typed for a code: the code, and how many bytes it took.
  struct Typed {
    bool more = false;  // the bytes so far begin a character: wait for more
    std::size_t used = 0;
    std::optional<std::uint8_t> code;  // none: bytes of no code, dropped
  };

  // glyphs: how each code 0..255 is drawn; typed: the bytes of each code
  // the character set can type.
  Charset(std::array<ShownGlyph, 256> glyphs, std::vector<std::pair<std::string, std::uint8_t>> typed);

  const ShownGlyph& glyph(std::uint8_t code) const { return glyphs_[code]; }
  // Reads one character from the start of bytes (which begin with a byte
  // outside ASCII). complete: no more bytes will come for it.
  Typed typed(std::string_view bytes, bool complete) const;

 private:
  std::array<ShownGlyph, 256> glyphs_;
  std::vector<std::pair<std::string, std::uint8_t>> typed_;
};

// What the locale's character set makes of one Unicode character: its bytes
// when it has that very character, and the nearest one it can show in a
// single column (its transliteration).
struct CharsetLookup {
  std::function<std::optional<std::string>(char32_t)> exact;
  std::function<std::optional<std::string>(char32_t)> nearest;
};

// Chooses every glyph and typed code: frame, line and shade characters from
// the line-drawing set; any other glyph as itself, else as the line-drawing
// set's own character, else as the nearest character, else as a plain
// stand-in, else "?".
Charset chooseCharset(const CharsetLookup& lookup);

// The terminal's character set as the locale (LC_CTYPE from the environment)
// names it; null when that is UTF-8 or the locale is the unset default
// (C or POSIX), which keeps the screen in UTF-8.
std::shared_ptr<const Charset> localeCharset();

}  // namespace ircpaint::terminal
