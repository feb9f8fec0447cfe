#include "convert/writing.h"

namespace ircpaint::convert {

const GlyphTexts& glyphs() {
  static const GlyphTexts g;
  return g;
}

void appendEscaped(std::string& out, std::string_view text) {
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
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool good = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; good && k < length; ++k) {
      good = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
    }
    if (good && length > 1) {
      // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
      char32_t c = b & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      good = c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    }
    if (good && b >= 0x20 && b != 0x7F) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}


}  // namespace ircpaint::convert
