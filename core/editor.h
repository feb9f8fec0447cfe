// The program from start to end.
#pragma once

#include <cstdint>

#include "screen/console.h"

namespace ircpaint {

// The end flag: 0 at start, 1 once a pass's key text is "q"; the main loop
// runs while it differs from 1. A float, as the program this one rebuilds
// kept it (a real number, its default type); nothing depends on the type
// but the comparison with 1, which is exact for a float.
extern float quitRequested;

void RunEditor();
void NewArt();
// Sets up the art the command line names as a new art's brush and colour
// map with the art loaded as @ loads it; false when the load left no art
// (its message was shown).
bool OpenArtAtStart(const Text& path);
void PaintAtBrush();
void HandleKey(Text keyText);
std::int16_t StepWrap(std::int16_t value, std::int16_t max, std::int16_t min, std::int16_t step);
std::int16_t TogglePen(std::int16_t pen);

// Runs the whole program on the installed process and returns its exit
// status. Resets every owner's state first (resetProgramState), so tests can
// run it again and again.
int runProgram();
// The canvas, the IRC map, the rescue snapshot, the file channel, the host
// faults, the stop and the console as at program start.
void resetProgramState();

// Whether the last run ended because the terminal went away (a hang-up, the
// end of its input) rather than by the program's own end or the stop.
bool terminalLost();

}  // namespace ircpaint
