// The block, shade and line characters of IRC art as shapes sized to the
// cell, for the pictures: a font draws them with gaps between cells, so
// fields and frames would not join.
#pragma once

#include <vector>

namespace ircpaint::convert {

// A cell of a picture, in pixels.
constexpr int CellWidth = 10;
constexpr int CellHeight = 20;

struct Rect {
  int x, y, w, h;
};

// The part of the cell a full or half block fills.
bool blockShape(int ch, Rect& s);

// ░ ▒ ▓: dots in the fore colour on a quarter, a half and three quarters of
// each 2 by 2 tile, the tiles lined up across cells. The dots of ░ are at
// (0, 0), of ▒ at (0, 0) and (1, 1); ▓ leaves out (1, 1) only.
bool isShade(int ch);

// Whether the shade ch has a dot at (x, y) of its tile, x and y 0 or 1.
bool shadeDot(int ch, int x, int y);

// The fore-coloured pieces of a single or double line character (codes
// 179..218); empty for any other code. A single line is two pixels thick
// through the middle of the cell, a double line two such lines with two
// pixels between them, so arms of neighbouring cells meet.
const std::vector<Rect>& lineRects(int ch);

}  // namespace ircpaint::convert
