// ircpaint-convert: turns IRC art (IRC text, ANSI art, the editor's art
// files and exports) into IRC text, ANSI colours for a terminal, a picture,
// or an art file for the editor.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ircpaint::convert {

// The whole command: arguments without the program name. Returns the exit
// status: 0 done, 1 bad input or a file that cannot be read or written, 2 bad
// usage.
int runConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace ircpaint::convert
