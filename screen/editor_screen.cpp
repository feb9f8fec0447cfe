// The editor screen: the art in its double-line frame, the markers that
// point at the cursor, and the status panel. Every pass draws all of it
// again through the console, so the console's rules apply to every cell.
#include "screen/editor_screen.h"

#include "canvas/canvas.h"
#include "process/process.h"

namespace ircpaint {

namespace {

// The double-line frame's characters (code page 437).
constexpr std::int16_t FrameTopLeft = 201;      // ╔
constexpr std::int16_t FrameTopRight = 187;     // ╗
constexpr std::int16_t FrameBottomLeft = 200;   // ╚
constexpr std::int16_t FrameBottomRight = 188;  // ╝
constexpr std::int16_t FrameLine = 205;         // ═
constexpr std::int16_t FrameSide = 186;         // ║

// Empty until BuildFrame fills them; DrawFrame only reads them, so a new artWidth needs BuildFrame
// first.
Text frameTop;
Text frameBottom;
Text frameSide;

// Kept from pass to pass so the panel's formatted writes do not rebuild
// their item lists every time.
std::vector<FormatItem> positionItems(2, FormatItem(std::int16_t{0}));
std::vector<FormatItem> modeItems(1, FormatItem(Text()));
std::vector<FormatItem> penItems(1, FormatItem(Text()));

}  // namespace

// The top and bottom texts are artWidth + 2 characters long, one corner on either side of the
// rule: an art 10 wide gives 12.
void BuildFrame() {
  const Text rule = repeatChar(artWidth, charText(FrameLine));
  frameTop = charText(FrameTopLeft) + rule + charText(FrameTopRight);
  frameBottom = charText(FrameBottomLeft) + rule + charText(FrameBottomRight);
  frameSide = charText(FrameSide);
}

void DrawFrame() {
  setColors(15, 0);
  moveCursor(1, 1);
  writeText(frameTop);
  moveCursor(artHeight + 2, 1);
  writeText(frameBottom);
  for (std::int16_t r = 1; r <= artHeight; ++r) {
    moveCursor(r + 1, 1);
    writeText(frameSide);
    moveCursor(r + 1, artWidth + 2);
    writeText(frameSide);
  }
}

void DrawCanvas() {
  for (std::int16_t x = 1; x <= artWidth; ++x) {
    for (std::int16_t y = 1; y <= artHeight; ++y) {
      moveCursor(y + 1, x + 1);
      setColors(canvas.fore(x, y), canvas.back(x, y));
      writeText(charText(canvas.chr(x, y)));
    }
  }
  setColors(15, 0);
}

void DrawRowMarkers() {
  for (std::int16_t y = 1; y <= artHeight; ++y) {
    moveCursor(y + 1, artWidth + 3);
    if (y == brushY) {
      setColors(14, 0);
    } else {
      setColors(0, 0);
    }
    writeText("<");
  }
}

void DrawColumnMarkers() {
  for (std::int16_t x = 1; x <= artWidth; ++x) {
    moveCursor(artHeight + 3, x + 1);
    if (x == brushX) {
      setColors(14, 0);
    } else {
      setColors(0, 0);
    }
    writeText("^");
  }
}

void DrawStatus() {
  DrawRowMarkers();
  DrawColumnMarkers();

  moveCursor(20, 1);
  setColors(15, 0);
  writeText("Brush Location");

  moveCursor(21, 1);
  setColors(14, 0);
  positionItems[0] = brushX;
  positionItems[1] = brushY;
  writeFormatted("X: ## Y: ##", positionItems);
  // Only the iCE mode says so: the default screen stays as it always was.
  if (process::current().iceColours) {
    moveCursor(21, 20);
    writeText("iCE colours", WriteEnding::Stay);
  }

  moveCursor(20, 20);
  setColors(15, 0);
  writeText("Brush:", WriteEnding::Stay);
  setColors(brushFore, brushBack);
  writeText(charText(brushChar));

  moveCursor(23, 1);
  setColors(15, 0);
  writeText("Brush:", WriteEnding::Stay);
  setColors(14, 0);
  modeItems[0] = ModeText();
  writeFormatted("\\          \\", modeItems);

  moveCursor(23, 20);
  setColors(15, 0);
  writeText("Brush is ", WriteEnding::Stay);
  setColors(14, 0);
  penItems[0] = PenStateText();
  writeFormatted("\\    \\", penItems);
}

// Redraws just the cell under the brush, placed as in DrawCanvas.
void DrawCell() {
  moveCursor(brushY + 1, brushX + 1);
  setColors(canvas.fore(brushX, brushY), canvas.back(brushX, brushY));
  writeText(charText(canvas.chr(brushX, brushY)));
  setColors(15, 0);
}

Text PenStateText() {
  switch (brushDown) {
    case 0:
      return "Up";
    case 1:
      return "Down";
    default:
      return "Error";
  }
}

// A name longer than the 12 positions in DrawStatus would be cut off.
Text ModeText() {
  switch (brushMode) {
    case ColorOnlyMode:
      return "Color Only";
    case CharOnlyMode:
      return "Char. Only";
    case NormalMode:
      return "Normal";
    default:
      return "Error";
  }
}

}  // namespace ircpaint
