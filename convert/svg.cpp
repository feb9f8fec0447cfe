// Writing an art as an SVG picture.
#include <string>

#include "convert/cell_shapes.h"
#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"
#include "pc/palette.h"

namespace ircpaint::convert {

namespace {

// Turns an art into one SVG string in layers: background rectangles first, then the glyphs,
// because SVG paints later elements over earlier ones. Blocks, shades and line characters become
// rectangles sized to the cell; the remaining characters become text with a position for each. A
// first pass notes which shades occur in which colours, so that shade rectangles can refer to
// pattern tiles by id. Cells count from 1 and pixels from 0, so a cell's left edge is (x - 1) *
// CellWidth.
constexpr int FontSize = 16;
// Measured down from the top of the cell: a row starting at y = 20 has its baseline at 35.
constexpr int Baseline = 15;

// Drawn as shapes rather than text.
bool drawnAsShape(int ch) {
  Rect r;
  // Has to agree with the three shape branches in toSvg. A code accepted here but not handled
  // there would stop the text loop before its first character, and x would never advance.
  return blockShape(ch, r) || isShade(ch) || !lineRects(ch).empty();
}

// The fill goes into the attribute unescaped, so it has to be a plain colour or a url(#id)
// reference.
void appendRect(std::string& out, int x, int y, int w, int h, const std::string& fill) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/>\n";
}

void appendRect(std::string& out, int x, int y, int w, int h, int colour) {
  appendRect(out, x, y, w, h, pc::vgaHex(colour));
}

// Shade 176 in colour 4 gives "s1-4". The pattern and the rectangles filled with it both take
// their id from here.
std::string shadeId(int ch, int colour) { return "s" + std::to_string(ch - 175) + "-" + std::to_string(colour); }

// The tile of a shade in one colour.
void appendShadePattern(std::string& out, int ch, int colour) {
  // In user space the tiles start from the picture's origin, not from each rectangle, and a cell
  // of 10 by 20 holds whole tiles, so the dots join across cells.
  out += "<pattern id=\"" + shadeId(ch, colour) +
         "\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">\n";
  const std::string fill = pc::vgaHex(colour);
  if (ch == 176) {
    appendRect(out, 0, 0, 1, 1, fill);
  } else if (ch == 177) {
    appendRect(out, 0, 0, 1, 1, fill);
    appendRect(out, 1, 1, 1, 1, fill);
  } else {
    appendRect(out, 0, 0, 2, 1, fill);
    appendRect(out, 1, 1, 1, 1, fill);
  }
  out += "</pattern>\n";
}

}  // namespace

std::string toSvg(const Art& art, std::string_view title) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  const int width = art.width * CellWidth;
  const int height = art.height * CellHeight;
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Crisp edges: shapes that meet leave no blended line between them at
  // any scale.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" shape-rendering=\"crispEdges\">\n<title>";
  appendEscaped(out, validUtf8(title));
  out += "</title>\n";
  // The shade tiles the art uses, one per shade and colour.
  bool used[3][16] = {};
  for (int y = 1; y <= art.height; ++y) {
    for (int x = 1; x <= art.width; ++x) {
      // The mask keeps the colour inside the table's 16 columns; the glyph pass masks the same
      // way, or its id would name no pattern.
      if (isShade(cells.chr(x, y))) used[cells.chr(x, y) - 176][shownFore(cells.fore(x, y)) & 15] = true;
    }
  }
  std::string patterns;
  for (int s = 0; s < 3; ++s) {
    for (int c = 0; c < 16; ++c) {
      if (used[s][c]) appendShadePattern(patterns, 176 + s, c);
    }
  }
  if (!patterns.empty()) out += "<defs>\n" + patterns + "</defs>\n";
  // Backgrounds, a run of equal colours at a time.
  for (int y = 1; y <= art.height; ++y) {
    for (int x = 1; x <= art.width;) {
      const int b = shownBack(cells.back(x, y));
      // Equal backgrounds in cells 3 to 5 give end = 5, a rectangle at x = 20 that is 30 wide, and
      // x = 6 next.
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
    const int top = (y - 1) * CellHeight;
    int x = 1;
    while (x <= art.width) {
      const int f = shownFore(cells.fore(x, y));
      const int ch = cells.chr(x, y);
      const int left = (x - 1) * CellWidth;
      Rect shape;
      if (blockShape(ch, shape)) {
        // The shape is relative to its cell: a lower half block in column 3, row 2 lands at (20,
        // 30), 10 by 10.
        appendRect(out, left + shape.x, top + shape.y, shape.w, shape.h, f);
        ++x;
        continue;
      }
      if (isShade(ch)) {
        // One shape for a run of the same shade in the same colour.
        int end = x;
        while (end < art.width && cells.chr(end + 1, y) == ch && shownFore(cells.fore(end + 1, y)) == f) ++end;
        appendRect(out, left, top, (end - x + 1) * CellWidth, CellHeight, "url(#" + shadeId(ch, f & 15) + ")");
        x = end + 1;
        continue;
      }
      if (!lineRects(ch).empty()) {
        for (const Rect& r : lineRects(ch)) appendRect(out, left + r.x, top + r.y, r.w, r.h, f);
        ++x;
        continue;
      }
      // Only a blank that would begin a run is skipped; one inside a run stays in the text and
      // takes its own position.
      if (g.unicode[ch] == " ") {
        ++x;
        continue;
      }
      std::string positions;
      std::string text;
      while (x <= art.width && shownFore(cells.fore(x, y)) == f && !drawnAsShape(cells.chr(x, y))) {
        if (!positions.empty()) positions += ' ';
        // Cells 3 to 5 give "20 30 40". SVG pairs these with the characters in order, so the
        // viewer's font cannot shift the columns, provided each table entry is one character.
        positions += std::to_string((x - 1) * CellWidth);
        text += g.unicode[cells.chr(x, y)];
        ++x;
      }
      out += "<text x=\"" + positions + "\" y=\"" + std::to_string(top + Baseline) + "\" fill=\"" +
             pc::vgaHex(f) + "\">";
      appendEscaped(out, text);
      out += "</text>\n";
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace ircpaint::convert
