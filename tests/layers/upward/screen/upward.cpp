// A screen file that reaches up into files/ by an include, and into core/ by
// a call declared by hand: the layer check must refuse both.
#include "files/files.h"

namespace ircpaint {
void RunEditor();

void reachUp() { RunEditor(); }
}  // namespace ircpaint
