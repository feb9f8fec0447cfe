// Keeps unsaved art when the program ends by the error stop, the break key,
// a hang-up or a signal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ircpaint {

// Program start: no snapshot, so nothing to rescue until a new art is made,
// and nothing to say about a rescue.
void resetRescue();
// Remembers the art as it is now (after a new art, a save and a load).
void takeArtSnapshot();
// When the art differs from the snapshot, writes it to the first free name
// of RESCUE, RESCUE1 .. RESCUE99 in the art folder and returns its DOS path.
// When the art folder cannot keep it, the art goes to the same names in the
// process's fallback folder outside the drive, if there is one. Never fails.
std::optional<std::string> rescueArt();

// The line for standard error about the last rescue: where the art was kept
// (its DOS and its host path), or why it could not be kept and where it went
// instead. Empty when nothing needed keeping.
std::string rescueNotice();

// At start: the whole rescue files an earlier run was stopped from naming
// (killed while keeping its art) get the first free RESCUE names in the art
// folder (artFolder, the host folder of C:\mirc) and the fallback folder.
// The lines for standard error that name them; empty when there were none.
std::string keepRescuesOfEarlierRuns(const std::filesystem::path& artFolder, const std::filesystem::path& fallback);

}  // namespace ircpaint
