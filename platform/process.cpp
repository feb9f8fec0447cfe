#include "platform/process.h"

namespace platform {

namespace {
Process current;
}

Process& process() { return current; }

void installProcess(const Process& p) { current = p; }

}  // namespace platform
