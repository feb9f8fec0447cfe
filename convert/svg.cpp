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

// The block, shade and line characters of IRC art are drawn as shapes sized
// to the cell, so a field or a frame of them joins without the gaps a font
// leaves.
struct Rect {
  int x, y, w, h;
};

bool blockShape(int ch, Rect& s) {
  switch (ch) {
    case 219: s = {0, 0, CellWidth, CellHeight}; return true;           // full block
    case 220: s = {0, CellHeight / 2, CellWidth, CellHeight / 2}; return true;  // lower half
    case 223: s = {0, 0, CellWidth, CellHeight / 2}; return true;       // upper half
    case 221: s = {0, 0, CellWidth / 2, CellHeight}; return true;       // left half
    case 222: s = {CellWidth / 2, 0, CellWidth / 2, CellHeight}; return true;  // right half
    default: return false;
  }
}

// ░ ▒ ▓ as dots in the fore colour, a quarter, a half and three quarters of
// a 2 by 2 tile; the tiles line up across cells.
bool isShade(int ch) { return ch >= 176 && ch <= 178; }

// A line character by its arms: up, right, down, left, each 0 (none), 1
// (single) or 2 (double). Code page 437 gives both arms of one direction the
// same weight.
struct Arms {
  int up, right, down, left;
};

bool lineArms(int ch, Arms& a) {
  // Codes 179..218, the lines between the shades and the blocks.
  static constexpr Arms table[] = {
      {1, 0, 1, 0}, {1, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 2, 1}, {0, 0, 2, 1},  // │ ┤ ╡ ╢ ╖
      {0, 0, 1, 2}, {2, 0, 2, 2}, {2, 0, 2, 0}, {0, 0, 2, 2}, {2, 0, 0, 2},  // ╕ ╣ ║ ╗ ╝
      {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 1}, {1, 1, 0, 0}, {1, 1, 0, 1},  // ╜ ╛ ┐ └ ┴
      {0, 1, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 2, 1, 0},  // ┬ ├ ─ ┼ ╞
      {2, 1, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 2, 0, 2}, {0, 2, 2, 2},  // ╟ ╚ ╔ ╩ ╦
      {2, 2, 2, 0}, {0, 2, 0, 2}, {2, 2, 2, 2}, {1, 2, 0, 2}, {2, 1, 0, 1},  // ╠ ═ ╬ ╧ ╨
      {0, 2, 1, 2}, {0, 1, 2, 1}, {2, 1, 0, 0}, {1, 2, 0, 0}, {0, 2, 1, 0},  // ╤ ╥ ╙ ╘ ╒
      {0, 1, 2, 0}, {2, 1, 2, 1}, {1, 2, 1, 2}, {1, 0, 0, 1}, {0, 1, 1, 0},  // ╓ ╫ ╪ ┘ ┌
  };
  if (ch < 179 || ch > 218) return false;
  a = table[ch - 179];
  return true;
}

// Where the lines lie in a cell: a single line two units thick through the
// middle, a double line as two such lines with a gap of two between them.
constexpr int MidX = CellWidth / 2;
constexpr int MidY = CellHeight / 2;
constexpr int Half = 1;  // half a line's thickness

struct Span {
  int from, to;
};
constexpr Span singleV{MidX - Half, MidX + Half};
constexpr Span doubleV{MidX - 3 * Half, MidX + 3 * Half};  // the band of both lines
constexpr Span singleH{MidY - Half, MidY + Half};
constexpr Span doubleH{MidY - 3 * Half, MidY + 3 * Half};

// The shapes of a line character: painted in the fore colour, then the gaps
// of double lines painted back in the background colour.
struct LineShapes {
  Rect fore[4];
  int foreCount = 0;
  Rect back[2];
  int backCount = 0;
  void addFore(Span xs, Span ys) {
    if (xs.to > xs.from && ys.to > ys.from) fore[foreCount++] = {xs.from, ys.from, xs.to - xs.from, ys.to - ys.from};
  }
  void addBack(Span xs, Span ys) {
    if (xs.to > xs.from && ys.to > ys.from) back[backCount++] = {xs.from, ys.from, xs.to - xs.from, ys.to - ys.from};
  }
};

LineShapes lineShapes(const Arms& a) {
  const int v = a.up | a.down;    // weight of the vertical arms
  const int h = a.left | a.right;  // weight of the horizontal arms
  const bool vThrough = a.up && a.down;
  const bool hThrough = a.left && a.right;
  LineShapes s;
  // How far an arm reaches into the cell's middle when the other direction
  // has no arm on that side: to the far side of the other direction's lines.
  const Span vBand = v == 2 ? doubleV : singleV;
  const Span hBand = h == 2 ? doubleH : singleH;
  const Span vSpan{a.up ? 0 : hBand.from, a.down ? CellHeight : hBand.to};
  const Span hSpan{a.left ? 0 : vBand.from, a.right ? CellWidth : vBand.to};
  if (v == 2 && h == 2) {
    // Both double: fill both bands, then cut both gaps; the corners come out right.
    s.addFore(doubleV, vSpan);
    s.addFore(hSpan, doubleH);
    const Span vGap{a.up ? 0 : singleH.from, a.down ? CellHeight : singleH.to};
    const Span hGap{a.left ? 0 : singleV.from, a.right ? CellWidth : singleV.to};
    s.addBack(singleV, vGap);
    s.addBack(hGap, singleH);
    return s;
  }
  if (v == 2 || h == 2) {
    // One double direction: its two lines, then the single line on top,
    // ending at the near double line when that one runs through.
    if (v == 2) {
      s.addFore(doubleV, vSpan);
      s.addBack(singleV, vSpan);
      Span span = hSpan;
      if (vThrough && !hThrough) span = a.left ? Span{0, doubleV.from + 2 * Half} : Span{doubleV.to - 2 * Half, CellWidth};
      if (h) s.addFore(span, singleH);
    } else {
      s.addFore(hSpan, doubleH);
      s.addBack(hSpan, singleH);
      Span span = vSpan;
      if (hThrough && !vThrough) span = a.up ? Span{0, doubleH.from + 2 * Half} : Span{doubleH.to - 2 * Half, CellHeight};
      if (v) s.addFore(singleV, span);
    }
    return s;
  }
  if (v) s.addFore(singleV, vSpan);
  if (h) s.addFore(hSpan, singleH);
  return s;
}

// Drawn as shapes rather than text.
bool drawnAsShape(int ch) {
  Rect r;
  Arms a;
  return blockShape(ch, r) || isShade(ch) || lineArms(ch, a);
}

void appendRect(std::string& out, int x, int y, int w, int h, const std::string& fill) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/>\n";
}

void appendRect(std::string& out, int x, int y, int w, int h, int colour) {
  appendRect(out, x, y, w, h, platform::vgaHex(colour));
}

std::string shadeId(int ch, int colour) { return "s" + std::to_string(ch - 175) + "-" + std::to_string(colour); }

// The tile of a shade in one colour; the dots of ░ and ▓ are each other's
// gaps, ▒ is a checkerboard.
void appendShadePattern(std::string& out, int ch, int colour) {
  out += "<pattern id=\"" + shadeId(ch, colour) +
         "\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">\n";
  const std::string fill = platform::vgaHex(colour);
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
      Arms arms;
      if (blockShape(ch, shape)) {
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
      if (lineArms(ch, arms)) {
        const LineShapes s = lineShapes(arms);
        for (int i = 0; i < s.foreCount; ++i) {
          appendRect(out, left + s.fore[i].x, top + s.fore[i].y, s.fore[i].w, s.fore[i].h, f);
        }
        const int b = shownBack(cells.back(x, y));
        for (int i = 0; i < s.backCount; ++i) {
          appendRect(out, left + s.back[i].x, top + s.back[i].y, s.back[i].w, s.back[i].h, b);
        }
        ++x;
        continue;
      }
      if (g.unicode[ch] == " ") {
        ++x;
        continue;
      }
      std::string positions;
      std::string text;
      while (x <= art.width && shownFore(cells.fore(x, y)) == f && !drawnAsShape(cells.chr(x, y))) {
        if (!positions.empty()) positions += ' ';
        positions += std::to_string((x - 1) * CellWidth);
        text += g.unicode[cells.chr(x, y)];
        ++x;
      }
      out += "<text x=\"" + positions + "\" y=\"" + std::to_string(top + Baseline) + "\" fill=\"" +
             platform::vgaHex(f) + "\">";
      appendEscaped(out, text);
      out += "</text>\n";
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace ircpaint::convert
