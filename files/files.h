// The art file, the export for /play and the existence probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text.h"

namespace ircpaint {

// The folder of every file the program makes, with its closing backslash.
inline const Text artDirectory = "C:\\mirc\\";

// What a load says when the probe does not find the file.
inline const Text MissingArtMessage = "File doesn't exist!";

void SaveArt(const Text& path);
void LoadArt(const Text& path);
// The path of the art a command line names, as @ would load it: a name
// ("logo", "logo.mrc") in artDirectory, a path from a drive ("C:\mirc\logo.mrc")
// as it stands; ".mrc" added to a last name without an extension. The name
// comes in UTF-8; nullopt when a character of it has no code-page-437 code.
std::optional<Text> artPathOfName(std::string_view name);
// What @ would say of that path before it reads a cell: nullopt when the
// file opens, else the message of the failure ("File doesn't exist!",
// "Bad file name", "Permission denied" ...).
std::optional<Text> artOpenProblem(const Text& path);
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
