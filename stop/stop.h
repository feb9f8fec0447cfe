// The stop's work, above every layer it draws on: the close of the open
// file, the rescue of unsaved art, the report on the console, the end.
#pragma once

#include <optional>
#include <string>

namespace ircpaint {

// Ends the program because the terminal went away or the process was told to
// end: the art is rescued, nothing is written to the terminal.
void endOnTerminalGone();

// The DOS path of the art file the stop kept, if it kept one.
const std::optional<std::string>& rescuedArtPath();

// Resets the stop's own state at program start and installs it as the stop
// that stopWithError and stopOnBreak reach (errors/errors.h).
void resetStop();

}  // namespace ircpaint
