// The colour change (SGR) of an ANSI terminal from one cell's colours to the
// next: shared by the renderer and the converter's ANSI output.
#pragma once

#include <string>

namespace ircpaint::pc {

// PC colours of a cell as a terminal shows them: fore 0..15, back 0..7.
struct SgrColours {
  int fore = 7;
  int back = 0;
  bool blink = false;
  bool operator==(const SgrColours&) const = default;
};

// Appends what takes the terminal from `from` to `to`. Without a `from` (the
// terminal's colours are unknown) it resets them and sets all three; else it
// sets only what changes, and nothing at all when nothing does. trueColor
// gives the VGA colours as RGB instead of the 16 ANSI colours.
void appendColourChange(std::string& out, const SgrColours* from, const SgrColours& to, bool trueColor);

}  // namespace ircpaint::pc
