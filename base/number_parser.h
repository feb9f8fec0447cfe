// The one set of rules by which text becomes a number, for typed entries and
// for the numbers read back from files. Pure: no console, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ircpaint {

enum class NumberTarget { SingleReal, Integer16 };

enum class NumberRefusal { None, Overflow, TypeMismatch };

struct ParsedNumber {
  NumberRefusal refusal = NumberRefusal::None;
  float single = 0;           // the value, for the SingleReal target
  std::int16_t integer = 0;   // the value, for the Integer16 target
  // Position after the number, its type suffix and the blanks after them;
  // at the first character that is not part of a number when there is none.
  std::size_t next = 0;
  // The value before it is narrowed to the target: the double of a decimal
  // number (infinite when it overflowed), or a hexadecimal or octal integer.
  double real = 0;
};

ParsedNumber parseNumberText(std::string_view text, std::size_t start, NumberTarget target);

}  // namespace ircpaint
