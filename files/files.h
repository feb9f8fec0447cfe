// The art file, the export for /play and the existence probe.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace ircpaint {

// The folder of every file the program makes, with its closing backslash.
inline const Text artDirectory = "C:\\mirc\\";

void SaveArt(const Text& path);
void LoadArt(const Text& path);
void ExportForPlay(const Text& path);
int FileExists(const Text& path);

// IRC colour code number of each console colour; NewArt fills it from
// ircColorTable (ircOfPcTable under iCE colours).
extern std::int16_t ircColorMap[16];
void FillIrcColorMap();
// Program start: every entry 0, until a new art fills the map.
void resetIrcColorMap();
Text IrcColorCode(int n);

}  // namespace ircpaint
