/*
 * Works out how a cell looks in a picture and readies text for markup; a title passes through
 * validUtf8 first, since appendEscaped copies every byte it does not escape unchanged.
 */
#include "convert/write/picture.h"

#include <utility>

#include "base/utf8.h"
#include "convert/model/colours.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

int shapeCode(char32_t glyph) {
  // Only box drawing and block elements count: U+2588 gives 219, a letter -1.
  if (glyph < 0x2500 || glyph > 0x259F) return -1;
  const auto code = pc::unicodeToCp437High(glyph);
  return code ? *code : -1;
}

std::string Painted::hexOf(std::uint32_t rgb) {
  return "#" + std::string(hexDigitsOf(rgb, 6, true).view());
}

Painted PictureLook::of(const Cell& c) const {
  Painted p;
  p.fore = rgbOf(c.fore, rgbOf(defaults.fore, 0x000000));
  p.back = rgbOf(c.back, rgbOf(defaults.back, 0xFFFFFF));
  // Swapped after the defaults are filled in, so a reversed cell with default colours turns over
  // too.
  if (c.attributes & Reverse) std::swap(p.fore, p.back);
  p.attributes = c.attributes & (Bold | Italics | Underline | StrikeThrough);
  if (p.attributes & Bold) p.style += ";font-weight:bold";
  if (p.attributes & Italics) p.style += ";font-style:italic";
  if (p.attributes & (Underline | StrikeThrough)) {
    // One declaration holds both lines: a second text-decoration would override the first.
    p.style += ";text-decoration:";
    if (p.attributes & Underline) p.style += "underline";
    if (p.attributes & StrikeThrough) p.style += p.attributes & Underline ? " line-through" : "line-through";
  }
  return p;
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
    const Utf8Step step = decodeUtf8Step(text.substr(i), Utf8Rule::Strict);
    // Control characters are valid UTF-8 but are replaced too, tab and line feed included.
    if (step.status == Utf8Status::Character && b >= 0x20 && b != 0x7F) {
      out.append(text.substr(i, step.length));
      i += step.length;
    } else {
      out += "\xEF\xBF\xBD";
      // Skips a single byte, so decoding resumes at the very next one and a broken sequence may
      // give several marks.
      ++i;
    }
  }
  return out;
}


}  // namespace ircpaint::convert
