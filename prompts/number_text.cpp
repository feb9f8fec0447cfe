// Placeholder until the number syntax lands.
#include "prompts/number_text.h"

namespace ircpaint {

ParsedNumber parseNumberText(std::string_view, std::size_t start, NumberTarget) {
  ParsedNumber r;
  r.next = start;
  return r;
}

}  // namespace ircpaint
