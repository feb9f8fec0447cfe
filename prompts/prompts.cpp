// Placeholder until the prompts land: a fixed 10 x 5 art.
#include "prompts/prompts.h"

namespace ircpaint {

float AskArtWidth() { return 10; }
float AskArtHeight() { return 5; }
Text AskFileName(const Text& extension, const Text&) { return artDirectory + "ART." + extension; }
int IsValidFileName(const Text& name) { return name.size() >= 1 && name.size() <= 8 ? 1 : 0; }
Text AskBrushChar() { return ""; }

}  // namespace ircpaint
