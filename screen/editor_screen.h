// The editor screen: the art in its double-line frame, the row and column
// markers that point at the cursor, and the status panel.
#pragma once

#include "screen/console.h"

namespace ircpaint {

void BuildFrame();
void DrawFrame();
void DrawCanvas();
void DrawStatus();
void DrawCell();
void DrawColumnMarkers();
void DrawRowMarkers();
Text PenStateText();
Text ModeText();

}  // namespace ircpaint
