// The real terminal: the controlling terminal in raw mode, driven with plain
// VT/ANSI sequences.
#pragma once

#include <memory>
#include <string>

#include "terminal/terminal.h"

namespace ircpaint::terminal {

// Opens /dev/tty, puts it into raw mode and installs the signal handlers that
// restore it. Returns nullptr with a reason when there is no terminal.
std::unique_ptr<Terminal> openVtTerminal(std::string& whyNot);

}  // namespace ircpaint::terminal
