// A reader that reaches into a writer, by an include and by a call:
// readers and writers use the model, never each other.
#include <string>

#include "convert/model/irc_art.h"
#include "convert/write/writers.h"

namespace ircpaint::convert {

void readIntoIrc(std::string& out) { ircWriter(out, 400)->finish(); }

}  // namespace ircpaint::convert
