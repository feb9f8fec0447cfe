// Line entry: "? ", the line editor, and the check of the typed line.
#pragma once

#include "screen/console.h"

namespace ircpaint {

float readNumberEntry();
Text readTextEntry();

}  // namespace ircpaint
