// The art size prompts, the file-name prompt and the brush character prompt.
#pragma once

#include "screen/console.h"

namespace ircpaint {

// The folder of every file the program makes, with its closing backslash.
inline const Text artDirectory = "C:\\mirc\\";

float AskArtWidth();
float AskArtHeight();
Text AskFileName(const Text& extension, const Text& purpose);
int IsValidFileName(const Text& name);
Text AskBrushChar();

}  // namespace ircpaint
