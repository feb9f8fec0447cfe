/*
 * Keeps one Process; installing assigns over it, so references already handed out see the change.
 */
#include "platform/process.h"

namespace ircpaint::platform {

namespace {
Process current;
}

Process& process() { return current; }

void installProcess(const Process& p) { current = p; }

}  // namespace ircpaint::platform
