#include "platform/vt_terminal.h"

namespace platform {

std::unique_ptr<Terminal> openVtTerminal(std::string& whyNot) {
  whyNot = "the terminal layer is not built yet";
  return nullptr;
}

}  // namespace platform
