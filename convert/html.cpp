// Writing an art as a web page.
#include <string>

#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"
#include "platform/palette.h"

namespace ircpaint::convert {

std::string toHtml(const Art& art, std::string_view title) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  std::string out;
  out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  appendEscaped(out, validUtf8(title));
  out += "</title>\n<style>\n"
         "pre.art { font-family: 'DejaVu Sans Mono', 'Courier New', monospace; font-size: 16px;"
         " line-height: 1; display: inline-block; margin: 0; }\n"
         "pre.art .blink { animation: blink 1s step-end infinite; }\n"
         "@keyframes blink { 50% { color: transparent; } }\n"
         "</style>\n</head>\n<body>\n<pre class=\"art\">";
  for (int y = 1; y <= art.height; ++y) {
    int x = 1;
    while (x <= art.width) {
      const int f = shownFore(cells.fore(x, y));
      const int b = shownBack(cells.back(x, y));
      const bool k = blinks(cells.fore(x, y));
      std::string text;
      while (x <= art.width && shownFore(cells.fore(x, y)) == f && shownBack(cells.back(x, y)) == b &&
             blinks(cells.fore(x, y)) == k) {
        text += g.unicode[cells.chr(x, y)];
        ++x;
      }
      out += "<span";
      if (k) out += " class=\"blink\"";
      out += " style=\"color:";
      out += platform::vgaHex(f);
      out += ";background:";
      out += platform::vgaHex(b);
      out += "\">";
      appendEscaped(out, text);
      out += "</span>";
    }
    out += '\n';
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace ircpaint::convert
