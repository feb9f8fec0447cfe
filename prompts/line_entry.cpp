// Placeholder until line entry lands.
#include "prompts/line_entry.h"

namespace ircpaint {

float readNumberEntry() { return 10; }
Text readTextEntry() { return ""; }

}  // namespace ircpaint
