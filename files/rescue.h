// Keeps unsaved art when the program ends by the error stop, the break key,
// a hang-up or a signal.
#pragma once

#include <optional>
#include <string>

namespace ircpaint {

// Program start: no snapshot, so nothing to rescue until a new art is made.
void resetRescue();
// Remembers the art as it is now (after a new art, a save and a load).
void takeArtSnapshot();
// When the art differs from the snapshot, writes it to the first free name
// of RESCUE, RESCUE1 .. RESCUE99 in the art folder and returns its DOS path.
// Never fails: any failure gives no file.
std::optional<std::string> rescueArt();

}  // namespace ircpaint
