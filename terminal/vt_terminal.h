// The real terminal: the controlling terminal in raw mode, driven with plain
// VT/ANSI sequences.
#pragma once

#include <memory>
#include <string>

#include "terminal/terminal.h"

namespace ircpaint::terminal {

// The line that refuses the terminal TERM names when it cannot show the
// screen (TERM=dumb: no cursor movement, no colours); empty when it can. An
// unset or empty TERM is taken for a terminal that can: the screen is drawn
// with the sequences every terminal in use knows, and TERM is most often
// missing where the environment was cleared (env -i, sudo) in a real one.
std::string refusalOfTerm();

// Opens /dev/tty, puts it into raw mode and installs the signal handlers that
// restore it. Returns nullptr with a reason when there is no terminal.
std::unique_ptr<Terminal> openVtTerminal(std::string& whyNot);

}  // namespace ircpaint::terminal
