// The art file, the export for /play and the existence probe.
#pragma once

#include <cstdint>

#include "screen/console.h"

namespace ircpaint {

void SaveArt(const Text& path);
void LoadArt(const Text& path);
void ExportForPlay(const Text& path);
int FileExists(const Text& path);

// IRC colour code number of each console colour; NewArt fills it.
extern std::int16_t ircColorMap[16];
void FillIrcColorMap();
Text IrcColorCode(int n);

}  // namespace ircpaint
