// Writing an art as a web page.
#include <string>

#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"
#include "platform/palette.h"

namespace ircpaint::convert {

namespace {

// The full and half blocks are painted by the box of their span in the
// text's colour, so they fill exact parts of the cell whatever the font; the
// glyph stays in the page, unseen, for copying. Full, upper and lower blocks
// of one colour share a span; a left or right half has one to itself.
const char* blockClass(int ch) {
  switch (ch) {
    case 219: return "bf";
    case 223: return "bu";
    case 220: return "bl";
    case 221: return "bw";
    case 222: return "be";
    default: return nullptr;
  }
}

bool joinsRun(int ch) { return ch != 221 && ch != 222; }

}  // namespace

std::string toHtml(const Art& art, std::string_view title) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  std::string out;
  out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  appendEscaped(out, validUtf8(title));
  // Each cell is a box of 10 by 20 pixels: the letter spacing makes every
  // advance 10 pixels in any monospace font, and each run is a box one row
  // high, so rows neither overlap nor part, and a 16 pixel font's glyph
  // (about 19 pixels from top to tail) fits whole.
  out += "</title>\n<style>\n"
         "pre.art { font-family: 'DejaVu Sans Mono', 'Courier New', monospace; font-size: 16px;"
         " line-height: 20px; letter-spacing: calc(10px - 1ch); display: inline-block; margin: 0; }\n"
         "pre.art span { display: inline-block; height: 20px; vertical-align: top; }\n"
         "pre.art .bf, pre.art .bu, pre.art .bl, pre.art .bw, pre.art .be {"
         " -webkit-text-fill-color: transparent; }\n"
         "pre.art .bf { box-shadow: inset 0 20px; }\n"
         "pre.art .bu { box-shadow: inset 0 10px; }\n"
         "pre.art .bl { box-shadow: inset 0 -10px; }\n"
         "pre.art .bw { box-shadow: inset 5px 0; }\n"
         "pre.art .be { box-shadow: inset -5px 0; }\n"
         "pre.art .blink { animation: blink 1s step-end infinite; }\n"
         "@keyframes blink { 50% { color: transparent; } }\n"
         "</style>\n</head>\n<body>\n<pre class=\"art\">";
  for (int y = 1; y <= art.height; ++y) {
    int x = 1;
    while (x <= art.width) {
      const int f = shownFore(cells.fore(x, y));
      const int b = shownBack(cells.back(x, y));
      const bool k = blinks(cells.fore(x, y));
      const int first = cells.chr(x, y);
      const char* block = blockClass(first);
      std::string text;
      do {
        text += g.unicode[cells.chr(x, y)];
        ++x;
      } while (x <= art.width && shownFore(cells.fore(x, y)) == f && shownBack(cells.back(x, y)) == b &&
               blinks(cells.fore(x, y)) == k &&
               (block ? cells.chr(x, y) == first && joinsRun(first) : !blockClass(cells.chr(x, y))));
      out += "<span";
      if (block || k) {
        out += " class=\"";
        if (block) out += block;
        if (block && k) out += ' ';
        if (k) out += "blink";
        out += '"';
      }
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
