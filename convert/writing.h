// What the converter's writers share: the glyph texts of every code, cell
// access for a const art, and text made safe for a markup document.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"
#include "convert/convert.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

// Glyph texts of every code, made once: the converter writes a cell's
// glyph many times over.
struct GlyphTexts {
  std::string unicode[256];  // cp437ToUnicode: 255 stays a no-break space
  std::string screen[256];   // what the editor's screen shows
  GlyphTexts() {
    for (int c = 0; c < 256; ++c) {
      unicode[c] = encodeUtf8(pc::cp437ToUnicode(static_cast<std::uint8_t>(c)));
      screen[c] = std::string(pc::cp437Glyph(static_cast<std::uint8_t>(c)));
    }
  }
};

const GlyphTexts& glyphs();

// Cell access for a const art.
struct Cells {
  const Art& art;
  int fore(int x, int y) const { return art.cells.foreGrid[x - 1][y - 1]; }
  int back(int x, int y) const { return art.cells.backGrid[x - 1][y - 1]; }
  int chr(int x, int y) const { return art.cells.charGrid[x - 1][y - 1] & 255; }
};

// Escapes the five characters markup gives a meaning to.
void appendEscaped(std::string& out, std::string_view text);

// A title from a file name, which may hold any bytes: what is not UTF-8
// becomes U+FFFD, so the document stays valid.
std::string validUtf8(std::string_view text);

}  // namespace ircpaint::convert
