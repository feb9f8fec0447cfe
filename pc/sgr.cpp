/*
 * Writes SGR sequences onto the end of the caller's string, either complete after a reset or as
 * the difference between two cells.
 */
#include "pc/sgr.h"

#include "base/digits.h"
#include "pc/palette.h"

namespace ircpaint::pc {

namespace {

void appendNumber(int n, std::string& out) { out += ircpaint::digitsOf(n).view(); }

void appendColour(int colour, bool foreground, bool trueColor, std::string& out) {
  if (trueColor) {
    // The index is not masked here, so colour must be 0..15.
    const Rgb& c = VgaPalette[static_cast<std::size_t>(colour)];
    out += foreground ? "38;2;" : "48;2;";
    appendNumber(c.r, out);
    out.push_back(';');
    appendNumber(c.g, out);
    out.push_back(';');
    appendNumber(c.b, out);
  } else {
    appendNumber(foreground ? sgrForeground(colour) : sgrBackground(colour), out);
  }
}

}  // namespace

void appendColourChange(std::string& out, const SgrColours* from, const SgrColours& to, bool trueColor) {
  if (!from) {
    out += "\x1b[0;";
    appendColour(to.fore, true, trueColor, out);
    out.push_back(';');
    appendColour(to.back, false, trueColor, out);
    if (to.blink) out += ";5";
    out.push_back('m');
    return;
  }
  // Without this return, equal colours would give ESC[m, which a terminal reads as a full reset.
  if (*from == to) return;
  out += "\x1b[";
  bool first = true;
  // Puts a semicolon before each part but the first: fore going to 4 and blink to on give
  // ESC[31;5m.
  auto separate = [&] {
    if (!first) out.push_back(';');
    first = false;
  };
  if (to.fore != from->fore) {
    separate();
    appendColour(to.fore, true, trueColor, out);
  }
  if (to.back != from->back) {
    separate();
    appendColour(to.back, false, trueColor, out);
  }
  if (to.blink != from->blink) {
    separate();
    out += to.blink ? "5" : "25";
  }
  out.push_back('m');
}

}  // namespace ircpaint::pc
