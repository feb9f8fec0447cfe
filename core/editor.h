// The program from start to end.
#pragma once

#include <cstdint>

#include "screen/console.h"

namespace ircpaint {

extern float quitRequested;

void RunEditor();
void NewArt();
void PaintAtBrush();
void HandleKey(Text keyText);
std::int16_t StepWrap(std::int16_t value, std::int16_t max, std::int16_t min, std::int16_t step);
std::int16_t TogglePen(std::int16_t pen);

// Runs the whole program on the installed process and returns its exit
// status. Resets every piece of program state first, so tests can run it
// again and again.
int runProgram();

// Whether the last run ended because the terminal went away (a hang-up, the
// end of its input) rather than by the program's own end or the stop.
bool terminalLost();

}  // namespace ircpaint
