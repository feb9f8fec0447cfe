// What the pictures share: the glyphs drawn as shapes, each cell's colours
// and attributes, and text made safe for a markup document.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"
#include "convert/model/irc_art.h"
#include "convert/write/writers.h"

namespace ircpaint::convert {

// The code page 437 code of a glyph drawn as a shape in the pictures
// (blocks, shades, lines), or -1.
int shapeCode(char32_t glyph);

// A cell's look in a picture: its colours in RGB (reverse applied, the
// defaults as given) and the attributes a picture draws.
struct Painted {
  std::uint32_t fore = 0, back = 0;
  std::uint8_t attributes = 0;  // Bold, Italics, Underline, StrikeThrough
  std::string style;            // the attributes as CSS, each after a ';'
  bool operator==(const Painted& o) const { return fore == o.fore && back == o.back && attributes == o.attributes; }
  std::string foreHex() const { return hexOf(fore); }
  std::string backHex() const { return hexOf(back); }
  static std::string hexOf(std::uint32_t rgb);
};

struct PictureLook {
  PictureColours defaults;
  Painted of(const Cell& c) const;
};

// Escapes the five characters markup gives a meaning to.
void appendEscaped(std::string& out, std::string_view text);

// A title from a file name, which may hold any bytes: what is not UTF-8
// becomes U+FFFD, so the document stays valid.
std::string validUtf8(std::string_view text);

}  // namespace ircpaint::convert
