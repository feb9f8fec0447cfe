// The full-screen message: one centred line, "[Press any key!]", a key.
#pragma once

#include "screen/console.h"

namespace ircpaint {

void ShowMessage(const Text& text);

}  // namespace ircpaint
