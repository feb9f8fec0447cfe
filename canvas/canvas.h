// The art being edited and the brush that paints it. One of each for the
// whole run; the editor core, the loader, the screen and the savers share it.
#pragma once

#include <cstdint>

namespace ircpaint {

constexpr std::int16_t MaxArtWidth = 70;
constexpr std::int16_t MaxArtHeight = 15;

// Three parallel grids of MaxArtWidth x MaxArtHeight cells, addressed by
// column x 1..70 and row y 1..15. Every art, brush, size and colour value is
// a signed 16-bit integer, the one integer type the program this one
// rebuilds had: what a file may hold (-32768..32767, else "Overflow") and
// how a step wraps follow from it, so the grids and globals keep it.
struct Canvas {
  std::int16_t foreGrid[MaxArtWidth][MaxArtHeight];
  std::int16_t backGrid[MaxArtWidth][MaxArtHeight];
  std::int16_t charGrid[MaxArtWidth][MaxArtHeight];

  std::int16_t& fore(int x, int y) { return foreGrid[x - 1][y - 1]; }
  std::int16_t& back(int x, int y) { return backGrid[x - 1][y - 1]; }
  std::int16_t& chr(int x, int y) { return charGrid[x - 1][y - 1]; }
};

extern Canvas canvas;
extern std::int16_t artWidth;
extern std::int16_t artHeight;

extern std::int16_t brushX;
extern std::int16_t brushY;
extern std::int16_t brushDown;
extern std::int16_t brushMode;
extern std::int16_t brushFore;
extern std::int16_t brushBack;
extern std::int16_t brushChar;

// The paint modes (brushMode): what painting writes into the cell.
constexpr std::int16_t ColorOnlyMode = 1;  // fore and back; the char stays
constexpr std::int16_t CharOnlyMode = 2;   // the char; both colours stay
constexpr std::int16_t NormalMode = 3;     // fore, back and char

// The blank cell: a space in black on bright white.
constexpr std::int16_t BlankFore = 0;
constexpr std::int16_t BlankBack = 15;
constexpr std::int16_t BlankChar = 32;

// The brush of a new art: cursor on the top-left cell, pen up, NormalMode,
// a brush that paints blank cells.
void setNewArtBrush();
// Every cell of the current art becomes the blank cell.
void ClearArt();
// Writes the brush into the cell under the cursor as brushMode says.
void ApplyBrush();
// Program start: every field and every cell is 0.
void resetCanvas();

}  // namespace ircpaint
