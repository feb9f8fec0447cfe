// Placeholder until the editor screen lands.
#include "screen/editor_screen.h"

namespace ircpaint {

void BuildFrame() {}
void DrawFrame() {}
void DrawCanvas() {}
void DrawStatus() {}
void DrawCell() {}
void DrawColumnMarkers() {}
void DrawRowMarkers() {}
Text PenStateText() { return ""; }
Text ModeText() { return ""; }

}  // namespace ircpaint
