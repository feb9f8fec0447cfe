// The one set of rules by which text becomes a number, for typed entries and
// for the numbers read back from files. Pure: no console, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ircpaint {

// The limits of the number syntax, which also say how much of a long
// number's text can still change its value.
// Significant digits a decimal number keeps; the rest only count.
constexpr int NumberKeptDigits = 18;
// The largest exponent; also as far as the digits past the kept ones (each
// raises the power by one) and the zeros after the point (each lowers it by
// one) move the power.
constexpr int NumberMaxExponent = 32767;
// The bits of a hexadecimal or octal number: digits past them push the
// oldest ones out.
constexpr int NumberRadixBits = 32;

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
