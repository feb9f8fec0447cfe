// Writing an art as ANSI colours.
#include <string>

#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"
#include "platform/palette.h"

namespace ircpaint::convert {

namespace {

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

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
