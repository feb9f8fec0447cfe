/*
 * Prepares text for the writers: a glyph table built on first use, markup escaping that appends,
 * and a cleanup of titles that has to run before the escaping.
 */
#include "convert/writing.h"

#include "base/utf8.h"

namespace ircpaint::convert {

const GlyphTexts& glyphs() {
  static const GlyphTexts g;
  return g;
}

void appendEscaped(std::string& out, std::string_view text) {
  // Going by bytes is enough: no byte of a multibyte UTF-8 character equals one of these five.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

std::string validUtf8(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const Utf8Step step = decodeUtf8Step(text.substr(i), Utf8Rule::Strict);
    // Control characters and DEL are replaced too, though valid UTF-8.
    if (step.status == Utf8Status::Character && b >= 0x20 && b != 0x7F) {
      out.append(text.substr(i, step.length));
      i += step.length;
    } else {
      out += "\xEF\xBF\xBD";
      // One byte at a time, so a cut-off E2 82 gives two U+FFFD.
      ++i;
    }
  }
  return out;
}


}  // namespace ircpaint::convert
