/*
 * Builds two tables of glyph texts for the 256 code-page-437 codes on first use, then hands out
 * the same tables on every call.
 */
#include "convert/glyph_texts.h"

#include "platform/cp437.h"

namespace ircpaint::convert {

GlyphTexts::GlyphTexts() {
  for (int c = 0; c < 256; ++c) {
    unicode[c] = platform::utf8(platform::cp437ToUnicode(static_cast<std::uint8_t>(c)));
    screen[c] = std::string(platform::cp437Glyph(static_cast<std::uint8_t>(c)));
  }
}

const GlyphTexts& glyphs() {
  static const GlyphTexts g;
  return g;
}

}  // namespace ircpaint::convert
