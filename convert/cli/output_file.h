// Where the converter's result goes: standard output or the file the user
// names, whatever that file is.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "convert/model/irc_art.h"

namespace ircpaint::convert {

// Writes the whole result to name. "-", and a name that is this process's
// own standard output or error (/dev/stdout, /dev/stderr), go to out or err.
// A symbolic link is followed. A FIFO, a device or a terminal is written in
// place. A regular file goes through the one writer of whole files
// (hostfs::hostWriteWhole): replaced at once, keeping its permission bits
// and, where the process may, its owner; a file with more than one hard
// link is rewritten in place, so every link keeps seeing it; a file the user
// may not write is refused, as the shell refuses it.
void writeOutput(const std::string& name, std::string_view bytes, std::ostream& out, std::ostream& err);

}  // namespace ircpaint::convert
