// Writing an art as a web page.
#include <string>

#include "convert/cell_shapes.h"
#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"
#include "pc/palette.h"

namespace ircpaint::convert {

namespace {

// The full and half blocks are painted by the box of their span in the
// text's colour, so they fill exact parts of the cell whatever the font.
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

// A left or right half has a span to itself; the box of a run of other
// shapes repeats every cell.
bool joinsRun(int ch) { return ch != 221 && ch != 222; }

// Shades and lines are painted by background images in the text's colour,
// one tile a cell wide; their class is "c" and the code.
bool paintedByClass(int ch) { return isShade(ch) || !lineRects(ch).empty(); }
bool drawnAsShape(int ch) { return blockClass(ch) || paintedByClass(ch); }

std::string px(int n) { return std::to_string(n) + "px"; }

// The images of a shade or line class: a 2 by 2 tile of dots for a shade,
// for a line one image per piece, each a stripe of the piece's width in a
// tile a cell wide and the piece's height, repeated along the row.
std::string shapeRule(int ch) {
  std::string rule = "pre.art .c" + std::to_string(ch) + " { background-image: ";
  if (isShade(ch)) {
    // The quarters of the tile around its middle, clockwise from the top.
    if (ch == 176) rule += "conic-gradient(from 270deg at 1px 1px, currentColor 90deg, transparent 90deg)";
    if (ch == 177) rule += "repeating-conic-gradient(from 90deg at 1px 1px, currentColor 0 90deg, transparent 0 180deg)";
    if (ch == 178) rule += "conic-gradient(from 90deg at 1px 1px, transparent 90deg, currentColor 90deg)";
    return rule + "; background-size: 2px 2px; }\n";
  }
  std::string positions, sizes;
  for (const Rect& r : lineRects(ch)) {
    if (!positions.empty()) {
      rule += ", ";
      positions += ", ";
      sizes += ", ";
    }
    rule += "linear-gradient(90deg, transparent " + px(r.x) + ", currentColor " + px(r.x) + " " + px(r.x + r.w) +
            ", transparent " + px(r.x + r.w) + ")";
    positions += "0 " + px(r.y);
    sizes += px(CellWidth) + " " + px(r.h);
  }
  return rule + "; background-position: " + positions + "; background-size: " + sizes +
         "; background-repeat: repeat-x; }\n";
}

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
  // (about 19 pixels from top to tail) fits whole. Glyphs drawn as shapes
  // stay in the page, unseen, for copying.
  out += "</title>\n<style>\n"
         "pre.art { font-family: 'DejaVu Sans Mono', 'Courier New', monospace; font-size: 16px;"
         " line-height: 20px; letter-spacing: calc(10px - 1ch); display: inline-block; margin: 0; }\n"
         "pre.art span { display: inline-block; height: 20px; vertical-align: top; }\n"
         "pre.art .s { -webkit-text-fill-color: transparent; }\n"
         "pre.art .bf { box-shadow: inset 0 20px; }\n"
         "pre.art .bu { box-shadow: inset 0 10px; }\n"
         "pre.art .bl { box-shadow: inset 0 -10px; }\n"
         "pre.art .bw { box-shadow: inset 5px 0; }\n"
         "pre.art .be { box-shadow: inset -5px 0; }\n";
  bool used[256] = {};
  for (int y = 1; y <= art.height; ++y) {
    for (int x = 1; x <= art.width; ++x) used[cells.chr(x, y)] = true;
  }
  for (int ch = 0; ch < 256; ++ch) {
    if (used[ch] && paintedByClass(ch)) out += shapeRule(ch);
  }
  out += "pre.art .blink { animation: blink 1s step-end infinite; }\n"
         "@keyframes blink { 50% { color: transparent; } }\n"
         "</style>\n</head>\n<body>\n<pre class=\"art\">";
  for (int y = 1; y <= art.height; ++y) {
    int x = 1;
    while (x <= art.width) {
      const int f = shownFore(cells.fore(x, y));
      const int b = shownBack(cells.back(x, y));
      const bool k = blinks(cells.fore(x, y));
      const int first = cells.chr(x, y);
      const bool shape = drawnAsShape(first);
      std::string text;
      do {
        text += g.unicode[cells.chr(x, y)];
        ++x;
      } while (x <= art.width && shownFore(cells.fore(x, y)) == f && shownBack(cells.back(x, y)) == b &&
               blinks(cells.fore(x, y)) == k &&
               (shape ? cells.chr(x, y) == first && joinsRun(first) : !drawnAsShape(cells.chr(x, y))));
      std::string classes;
      if (shape) {
        classes = "s ";
        classes += blockClass(first) ? blockClass(first) : "c" + std::to_string(first);
      }
      if (k) classes += classes.empty() ? "blink" : " blink";
      out += "<span";
      if (!classes.empty()) out += " class=\"" + classes + "\"";
      out += " style=\"color:";
      out += pc::vgaHex(f);
      // The class's images stay: only the colour behind them is set here.
      out += paintedByClass(first) ? ";background-color:" : ";background:";
      out += pc::vgaHex(b);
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
