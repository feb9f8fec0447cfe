// Any text through the number syntax, for both targets.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "base/number_parser.h"

namespace {

using ircpaint::NumberRefusal;
using ircpaint::NumberTarget;
using ircpaint::ParsedNumber;
using ircpaint::parseNumberText;

void check(bool holds) {
  if (!holds) std::abort();
}

void checkOne(std::string_view text, std::size_t start, NumberTarget target) {
  const ParsedNumber n = parseNumberText(text, start, target);
  check(n.refusal == NumberRefusal::None || n.refusal == NumberRefusal::Overflow ||
        n.refusal == NumberRefusal::TypeMismatch);
  if (n.refusal != NumberRefusal::None) return;
  check(n.next >= start && n.next <= text.size());
  if (target == NumberTarget::SingleReal) {
    check(std::isfinite(n.single));
    // The single is the double rounded: never further from it than the
    // next single either way.
    if (std::isfinite(n.real)) {
      const float up = std::nextafter(n.single, std::numeric_limits<float>::infinity());
      const float down = std::nextafter(n.single, -std::numeric_limits<float>::infinity());
      check(n.real <= static_cast<double>(up) && n.real >= static_cast<double>(down));
    }
  }
  if (target == NumberTarget::Integer16) {
    check(std::fabs(static_cast<double>(n.integer) - n.real) <= 0.5);
  }
  // The same text always reads the same.
  const ParsedNumber again = parseNumberText(text, start, target);
  check(again.refusal == n.refusal && again.next == n.next && again.integer == n.integer &&
        (again.single == n.single || (std::isnan(again.single) && std::isnan(n.single))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the start position; the rest is the text.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t start = data[0] % (text.size() + 1);
  checkOne(text, start, NumberTarget::SingleReal);
  checkOne(text, start, NumberTarget::Integer16);
  checkOne(text, 0, NumberTarget::SingleReal);
  checkOne(text, 0, NumberTarget::Integer16);
  return 0;
}
