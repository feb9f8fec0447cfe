// The editor's own names on the converter's command line: "C:\mirc\pic.mrc"
// names the file the editor would, in the drive folder the editor uses.
#pragma once

#include <string>
#include <string_view>

namespace ircpaint::convert {

// Whether a name is of the form C:\... (either case of the c).
bool isDriveName(std::string_view name);

// The host path a name given to the converter stands for. A name C:\... is
// mapped as the editor maps it, in the drive folder the editor uses
// (IRCPAINT_DRIVE_C, else its default): an existing file in whatever letter
// case, else (for writing) a new one as given, its folder existing. Throws
// FileFailure, naming the name, when the drive cannot give it. Any other
// name is itself.
std::string hostPathOfName(const std::string& name, bool forWriting);

}  // namespace ircpaint::convert
