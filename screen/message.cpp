// The full-screen message: a black screen, a beep, the text centred on row
// 12, "[Press any key!]" under it, and a wait for one key that is used up.
#include "screen/message.h"

#include <algorithm>

namespace ircpaint {

void ShowMessage(const Text& text) {
  ResetScreen();
  beep();
  // A text too long to centre gives a column below 1, which moveCursor
  // refuses; the size is capped first so it cannot wrap into range.
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), 1000));
  moveCursor(12, static_cast<std::int16_t>(40 - length / 2));
  setColors(4, 15);
  writeText(text, WriteEnding::NewLine);
  const Text prompt = "[Press any key!]";
  moveCursor(14, static_cast<std::int16_t>(40 - static_cast<int>(prompt.size()) / 2));
  setColors(7, 0);
  writeText(prompt, WriteEnding::NewLine);
  // pollKey draws the screen before each look at the queue, so the message
  // shows even when a key typed ahead ends it at once.
  while (pollKey().empty()) {
  }
}

}  // namespace ircpaint
