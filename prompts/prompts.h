// The art size prompts, the file-name prompt and the brush character prompt.
#pragma once

#include "base/text.h"

namespace ircpaint {

float AskArtWidth();
float AskArtHeight();
Text AskFileName(const Text& extension, const Text& purpose);
int IsValidFileName(const Text& name);
Text AskBrushChar();

}  // namespace ircpaint
