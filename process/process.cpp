#include "process/process.h"

namespace ircpaint::process {

namespace {
Process running;
}

Process& current() { return running; }

void install(const Process& p) { running = p; }

}  // namespace ircpaint::process
