// The single-key commands of the editor.
#include "canvas/canvas.h"
#include "core/editor.h"
#include "files/files.h"
#include "prompts/prompts.h"

namespace ircpaint {

// Applies one key to the editor's shared brush state or starts a file command. Numeric values move
// through StepWrap, which jumps to the opposite end once a limit is passed: 15 + 1 gives 0 for a
// colour, and 0 - 1 gives 15. RunEditor calls HandleKey before PaintAtBrush, so a move with the
// pen down paints the cell the brush arrives at.
std::int16_t StepWrap(std::int16_t value, std::int16_t max, std::int16_t min, std::int16_t step) {
  int x = value + step;
  if (x > max) x = min;
  if (x < min) x = max;
  return static_cast<std::int16_t>(x);
}

std::int16_t TogglePen(std::int16_t pen) {
  if (pen == 1) return 0;
  if (pen == 0) return 1;
  return pen;
}

namespace {

void moveX(std::int16_t step) { brushX = StepWrap(brushX, artWidth, 1, step); }
void moveY(std::int16_t step) { brushY = StepWrap(brushY, artHeight, 1, step); }

}  // namespace

void HandleKey(Text keyText) {
  // The axes wrap separately: from column 1, row 1 this goes to artWidth, artHeight.
  if (keyText == "7") { moveX(-1); moveY(-1); }
  if (keyText == "9") { moveX(+1); moveY(-1); }
  if (keyText == "1") { moveX(-1); moveY(+1); }
  if (keyText == "3") { moveX(+1); moveY(+1); }
  if (keyText == "4") moveX(-1);
  if (keyText == "6") moveX(+1);
  if (keyText == "8") moveY(-1);
  if (keyText == "2") moveY(+1);
  if (keyText == "-") brushFore = StepWrap(brushFore, 15, 0, -1);
  if (keyText == "+") brushFore = StepWrap(brushFore, 15, 0, +1);
  if (keyText == "/") brushBack = StepWrap(brushBack, 15, 0, -1);
  if (keyText == "*") brushBack = StepWrap(brushBack, 15, 0, +1);
  if (keyText == ",") brushChar = StepWrap(brushChar, 127, 0, -1);
  if (keyText == ".") brushChar = StepWrap(brushChar, 127, 0, +1);
  if (keyText == "?") {
    // An empty entry leaves the brush character as it was.
    const Text typed = AskBrushChar();
    // The cast keeps bytes above 127 positive where char is signed.
    if (!typed.empty()) brushChar = static_cast<unsigned char>(typed[0]);
  }
  // ColorOnlyMode is the lower limit here, so the step after NormalMode returns to it.
  if (keyText == "a") brushMode = StepWrap(brushMode, NormalMode, ColorOnlyMode, +1);
  if (keyText == "!") SaveArt(AskFileName("mrc", "Saving"));
  if (keyText == "z") brushDown = TogglePen(brushDown);
  if (keyText == "@") LoadArt(AskFileName("mrc", "Loading"));
  if (keyText == "#") ExportForPlay(AskFileName("txt", "use in mIRC"));
}

}  // namespace ircpaint
