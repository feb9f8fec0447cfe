// Placeholder until the rescue lands.
#include "files/rescue.h"

namespace ircpaint {

void takeArtSnapshot() {}
std::optional<std::string> rescueArt() { return std::nullopt; }

}  // namespace ircpaint
