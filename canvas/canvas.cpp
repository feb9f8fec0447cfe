/*
 * Holds the single art and brush as globals and the operations that write them. After resetCanvas
 * everything is 0, which is neither the blank cell (0, 15, 32) nor a paint mode, so ApplyBrush
 * paints nothing until a mode is set. A new art needs artWidth and artHeight first, since ClearArt
 * blanks just that area and leaves cells outside it alone.
 */
#include "canvas/canvas.h"

#include <cstring>

namespace ircpaint {

Canvas canvas;
std::int16_t artWidth;
std::int16_t artHeight;
std::int16_t brushX;
std::int16_t brushY;
std::int16_t brushDown;
std::int16_t brushMode;
std::int16_t brushFore;
std::int16_t brushBack;
std::int16_t brushChar;

void setNewArtBrush() {
  brushDown = 0;
  brushMode = NormalMode;
  brushFore = BlankFore;
  brushBack = BlankBack;
  brushChar = BlankChar;
  brushX = 1;
  brushY = 1;
}

void ClearArt() {
  for (int x = 1; x <= artWidth; ++x) {
    for (int y = 1; y <= artHeight; ++y) {
      canvas.fore(x, y) = BlankFore;
      canvas.back(x, y) = BlankBack;
      canvas.chr(x, y) = BlankChar;
    }
  }
}

// The grids are addressed from 1 without a range check, so brushX must be in 1..70 and brushY in
// 1..15 here.
void ApplyBrush() {
  if (brushMode == ColorOnlyMode) {
    canvas.fore(brushX, brushY) = brushFore;
    canvas.back(brushX, brushY) = brushBack;
  }
  if (brushMode == CharOnlyMode) {
    canvas.chr(brushX, brushY) = brushChar;
  }
  if (brushMode == NormalMode) {
    canvas.fore(brushX, brushY) = brushFore;
    canvas.back(brushX, brushY) = brushBack;
    canvas.chr(brushX, brushY) = brushChar;
  }
}

void resetCanvas() {
  std::memset(&canvas, 0, sizeof canvas);
  artWidth = artHeight = 0;
  brushX = brushY = brushDown = brushMode = brushFore = brushBack = brushChar = 0;
}

}  // namespace ircpaint
