// Writing an art as an SVG picture.
#include <string>

#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"
#include "platform/palette.h"

namespace ircpaint::convert {

namespace {

constexpr int CellWidth = 10;
constexpr int CellHeight = 20;
constexpr int FontSize = 16;
constexpr int Baseline = 15;

// The block characters of IRC art are drawn as shapes that fill their part
// of the cell exactly; a font leaves gaps between them.
struct BlockShape {
  int x, y, w, h;
};
bool blockShape(int ch, BlockShape& s) {
  switch (ch) {
    case 219: s = {0, 0, CellWidth, CellHeight}; return true;           // full block
    case 220: s = {0, CellHeight / 2, CellWidth, CellHeight / 2}; return true;  // lower half
    case 223: s = {0, 0, CellWidth, CellHeight / 2}; return true;       // upper half
    case 221: s = {0, 0, CellWidth / 2, CellHeight}; return true;       // left half
    case 222: s = {CellWidth / 2, 0, CellWidth / 2, CellHeight}; return true;  // right half
    default: return false;
  }
}

void appendRect(std::string& out, int x, int y, int w, int h, int colour) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" +
         platform::vgaHex(colour) + "\"/>\n";
}

}  // namespace

std::string toSvg(const Art& art, std::string_view title) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  const int width = art.width * CellWidth;
  const int height = art.height * CellHeight;
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\">\n<title>";
  appendEscaped(out, validUtf8(title));
  out += "</title>\n";
  // Backgrounds, a run of equal colours at a time.
  for (int y = 1; y <= art.height; ++y) {
    for (int x = 1; x <= art.width;) {
      const int b = shownBack(cells.back(x, y));
      int end = x;
      while (end < art.width && shownBack(cells.back(end + 1, y)) == b) ++end;
      appendRect(out, (x - 1) * CellWidth, (y - 1) * CellHeight, (end - x + 1) * CellWidth, CellHeight, b);
      x = end + 1;
    }
  }
  // Glyphs, each at its own cell's place, a run of one fore colour per text.
  out += "<g font-family=\"'DejaVu Sans Mono', 'Courier New', monospace\" font-size=\"" +
         std::to_string(FontSize) + "\" xml:space=\"preserve\">\n";
  for (int y = 1; y <= art.height; ++y) {
    int x = 1;
    while (x <= art.width) {
      const int f = shownFore(cells.fore(x, y));
      const int ch = cells.chr(x, y);
      BlockShape shape;
      if (blockShape(ch, shape)) {
        appendRect(out, (x - 1) * CellWidth + shape.x, (y - 1) * CellHeight + shape.y, shape.w, shape.h, f);
        ++x;
        continue;
      }
      if (g.unicode[ch] == " ") {
        ++x;
        continue;
      }
      std::string positions;
      std::string text;
      while (x <= art.width && shownFore(cells.fore(x, y)) == f && !blockShape(cells.chr(x, y), shape)) {
        if (!positions.empty()) positions += ' ';
        positions += std::to_string((x - 1) * CellWidth);
        text += g.unicode[cells.chr(x, y)];
        ++x;
      }
      out += "<text x=\"" + positions + "\" y=\"" + std::to_string((y - 1) * CellHeight + Baseline) +
             "\" fill=\"" + platform::vgaHex(f) + "\">";
      appendEscaped(out, text);
      out += "</text>\n";
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace ircpaint::convert
