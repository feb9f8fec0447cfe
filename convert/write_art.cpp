// Writing an art as IRC text and as ANSI colours.
#include <string>

#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"
#include "platform/palette.h"

namespace ircpaint::convert {

namespace {

void appendTwoDigits(std::string& out, int n) {
  out += static_cast<char>('0' + n / 10);
  out += static_cast<char>('0' + n % 10);
}

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

std::string toIrc(const Art& art, std::vector<std::size_t>* lineBytes) {
  const Cells cells{art};
  const std::int16_t* map = ircMap();
  const GlyphTexts& g = glyphs();
  std::string out;
  out.reserve(static_cast<std::size_t>(art.height) * (static_cast<std::size_t>(art.width) * 9 + 2));
  if (lineBytes) lineBytes->clear();
  for (int y = 1; y <= art.height; ++y) {
    const std::size_t start = out.size();
    // Colours start afresh on every IRC line.
    int fore = -1;
    int back = -1;
    for (int x = 1; x <= art.width; ++x) {
      const int f = map[shownFore(cells.fore(x, y)) & 15];
      const int b = map[cells.back(x, y) & 15];
      const int ch = cells.chr(x, y);
      if (f != fore || b != back) {
        out += '\x03';
        appendTwoDigits(out, f);
        // A comma right after a foreground would start a background.
        if (b != back || ch == ',') {
          out += ',';
          appendTwoDigits(out, b);
        }
        fore = f;
        back = b;
      }
      out += g.unicode[ch];
    }
    if (lineBytes) lineBytes->push_back(out.size() - start);
    out += "\r\n";
  }
  return out;
}

std::string toAnsi(const Art& art) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  std::string out;
  for (int y = 1; y <= art.height; ++y) {
    int fore = -1;
    int back = -1;
    bool blink = false;
    for (int x = 1; x <= art.width; ++x) {
      const int f = shownFore(cells.fore(x, y));
      const int b = shownBack(cells.back(x, y));
      const bool k = blinks(cells.fore(x, y));
      if (fore < 0) {
        out += "\x1b[0;";
        appendNumber(out, platform::sgrForeground(f));
        out += ';';
        appendNumber(out, platform::sgrBackground(b));
        if (k) out += ";5";
        out += 'm';
      } else if (f != fore || b != back || k != blink) {
        std::string codes;
        if (f != fore) appendNumber(codes, platform::sgrForeground(f));
        if (b != back) {
          if (!codes.empty()) codes += ';';
          appendNumber(codes, platform::sgrBackground(b));
        }
        if (k != blink) {
          if (!codes.empty()) codes += ';';
          codes += k ? "5" : "25";
        }
        out += "\x1b[" + codes + "m";
      }
      fore = f;
      back = b;
      blink = k;
      out += g.screen[cells.chr(x, y)];
    }
    // The colours end with each line, so a scrolling terminal does not
    // carry them into the next.
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace ircpaint::convert
