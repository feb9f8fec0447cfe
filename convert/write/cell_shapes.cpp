#include "convert/write/cell_shapes.h"

#include <array>

namespace ircpaint::convert {

bool blockShape(int ch, Rect& s) {
  switch (ch) {
    case 219: s = {0, 0, CellWidth, CellHeight}; return true;                   // full block
    case 220: s = {0, CellHeight / 2, CellWidth, CellHeight / 2}; return true;  // lower half
    case 223: s = {0, 0, CellWidth, CellHeight / 2}; return true;               // upper half
    case 221: s = {0, 0, CellWidth / 2, CellHeight}; return true;               // left half
    case 222: s = {CellWidth / 2, 0, CellWidth / 2, CellHeight}; return true;   // right half
    default: return false;
  }
}

bool isShade(int ch) { return ch >= 176 && ch <= 178; }

bool shadeDot(int ch, int x, int y) {
  // Rows of the tile, top first: a bit for each column, left first.
  static constexpr std::array<std::array<int, 2>, 3> Tiles{{{0b10, 0b00}, {0b10, 0b01}, {0b11, 0b10}}};
  if (!isShade(ch) || x < 0 || x > 1 || y < 0 || y > 1) return false;
  return (Tiles[static_cast<std::size_t>(ch - 176)][static_cast<std::size_t>(y)] >> (1 - x) & 1) != 0;
}

namespace {

// A line character by its arms: up, right, down, left, each 0 (none), 1
// (single) or 2 (double). Code page 437 gives both arms of one direction the
// same weight.
struct Arms {
  int up, right, down, left;
};

// Codes 179..218, the lines between the shades and the blocks.
constexpr Arms ArmsOfCode[] = {
    {1, 0, 1, 0}, {1, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 2, 1}, {0, 0, 2, 1},  // │ ┤ ╡ ╢ ╖
    {0, 0, 1, 2}, {2, 0, 2, 2}, {2, 0, 2, 0}, {0, 0, 2, 2}, {2, 0, 0, 2},  // ╕ ╣ ║ ╗ ╝
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 1}, {1, 1, 0, 0}, {1, 1, 0, 1},  // ╜ ╛ ┐ └ ┴
    {0, 1, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 2, 1, 0},  // ┬ ├ ─ ┼ ╞
    {2, 1, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 2, 0, 2}, {0, 2, 2, 2},  // ╟ ╚ ╔ ╩ ╦
    {2, 2, 2, 0}, {0, 2, 0, 2}, {2, 2, 2, 2}, {1, 2, 0, 2}, {2, 1, 0, 1},  // ╠ ═ ╬ ╧ ╨
    {0, 2, 1, 2}, {0, 1, 2, 1}, {2, 1, 0, 0}, {1, 2, 0, 0}, {0, 2, 1, 0},  // ╤ ╥ ╙ ╘ ╒
    {0, 1, 2, 0}, {2, 1, 2, 1}, {1, 2, 1, 2}, {1, 0, 0, 1}, {0, 1, 1, 0},  // ╓ ╫ ╪ ┘ ┌
};

constexpr int FirstLine = 179;
constexpr int LineCount = static_cast<int>(std::size(ArmsOfCode));

struct Span {
  int from, to;
};
constexpr int MidX = CellWidth / 2;
constexpr int MidY = CellHeight / 2;
constexpr Span SingleV{MidX - 1, MidX + 1};
constexpr Span DoubleV{MidX - 3, MidX + 3};  // the band of both lines
constexpr Span SingleH{MidY - 1, MidY + 1};
constexpr Span DoubleH{MidY - 3, MidY + 3};

// The cell's pixels, set and cleared a rectangle at a time.
struct Pixels {
  std::array<std::array<bool, CellWidth>, CellHeight> lit{};
  void paint(Span xs, Span ys, bool on) {
    for (int y = ys.from; y < ys.to; ++y) {
      for (int x = xs.from; x < xs.to; ++x) lit[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = on;
    }
  }
};

// Double lines are drawn as a band of both lines with the gap between them
// cleared again; the corners and crossings come out right that way.
Pixels linePixels(const Arms& a) {
  const int v = a.up | a.down;     // weight of the vertical arms
  const int h = a.left | a.right;  // weight of the horizontal arms
  const bool vThrough = a.up && a.down;
  const bool hThrough = a.left && a.right;
  // An arm missing on one side: the other direction reaches to the far
  // side of this direction's lines.
  const Span vBand = v == 2 ? DoubleV : SingleV;
  const Span hBand = h == 2 ? DoubleH : SingleH;
  const Span vSpan{a.up ? 0 : hBand.from, a.down ? CellHeight : hBand.to};
  const Span hSpan{a.left ? 0 : vBand.from, a.right ? CellWidth : vBand.to};
  Pixels p;
  if (v == 2 && h == 2) {
    p.paint(DoubleV, vSpan, true);
    p.paint(hSpan, DoubleH, true);
    p.paint(SingleV, {a.up ? 0 : SingleH.from, a.down ? CellHeight : SingleH.to}, false);
    p.paint({a.left ? 0 : SingleV.from, a.right ? CellWidth : SingleV.to}, SingleH, false);
  } else if (v == 2) {
    // A single line meets the double one: it crosses both lines, or ends at
    // the near one where the double line runs through.
    p.paint(DoubleV, vSpan, true);
    p.paint(SingleV, vSpan, false);
    Span span = hSpan;
    if (vThrough && !hThrough) span = a.left ? Span{0, DoubleV.from + 2} : Span{DoubleV.to - 2, CellWidth};
    if (h) p.paint(span, SingleH, true);
  } else if (h == 2) {
    p.paint(hSpan, DoubleH, true);
    p.paint(hSpan, SingleH, false);
    Span span = vSpan;
    if (hThrough && !vThrough) span = a.up ? Span{0, DoubleH.from + 2} : Span{DoubleH.to - 2, CellHeight};
    if (v) p.paint(SingleV, span, true);
  } else {
    if (v) p.paint(SingleV, vSpan, true);
    if (h) p.paint(hSpan, SingleH, true);
  }
  return p;
}

// The lit pixels as rectangles: runs along each pixel row, a run joined with
// the same run of the rows below it.
std::vector<Rect> rectsOf(const Pixels& p) {
  std::vector<Rect> rects;
  std::array<std::array<bool, CellWidth>, CellHeight> done{};
  for (int y = 0; y < CellHeight; ++y) {
    for (int x = 0; x < CellWidth; ++x) {
      const auto at = [&](int px, int py) {
        return p.lit[static_cast<std::size_t>(py)][static_cast<std::size_t>(px)] &&
               !done[static_cast<std::size_t>(py)][static_cast<std::size_t>(px)];
      };
      if (!at(x, y)) continue;
      int w = 1;
      while (x + w < CellWidth && at(x + w, y)) ++w;
      // Rows below join while they hold the same run and no more.
      const auto sameRun = [&](int py) {
        for (int k = 0; k < w; ++k) {
          if (!at(x + k, py)) return false;
        }
        const bool leftOpen = x == 0 || !p.lit[static_cast<std::size_t>(py)][static_cast<std::size_t>(x - 1)];
        const bool rightOpen = x + w == CellWidth || !p.lit[static_cast<std::size_t>(py)][static_cast<std::size_t>(x + w)];
        return leftOpen && rightOpen;
      };
      int h = 1;
      while (y + h < CellHeight && sameRun(y + h)) ++h;
      for (int dy = 0; dy < h; ++dy) {
        for (int k = 0; k < w; ++k) done[static_cast<std::size_t>(y + dy)][static_cast<std::size_t>(x + k)] = true;
      }
      rects.push_back({x, y, w, h});
    }
  }
  return rects;
}

}  // namespace

const std::vector<Rect>& lineRects(int ch) {
  static const std::array<std::vector<Rect>, LineCount + 1> table = [] {
    std::array<std::vector<Rect>, LineCount + 1> t;
    for (int i = 0; i < LineCount; ++i) t[static_cast<std::size_t>(i)] = rectsOf(linePixels(ArmsOfCode[i]));
    return t;
  }();
  const int i = ch - FirstLine;
  return table[static_cast<std::size_t>(i >= 0 && i < LineCount ? i : LineCount)];
}

}  // namespace ircpaint::convert
