// Glyph texts of every code, made once: the converter writes a cell's glyph
// many times over.
#pragma once

#include <string>

namespace ircpaint::convert {

struct GlyphTexts {
  std::string unicode[256];  // cp437ToUnicode: 255 stays a no-break space
  std::string screen[256];   // what the editor's screen shows
  GlyphTexts();
};

const GlyphTexts& glyphs();

}  // namespace ircpaint::convert
