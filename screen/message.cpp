// Placeholder until the message screen lands.
#include "screen/message.h"

namespace ircpaint {

void ShowMessage(const Text&) {
  while (pollKey().empty()) {
  }
}

}  // namespace ircpaint
