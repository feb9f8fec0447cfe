// The decimal and hex digits of a number, built without a heap text, and
// the value of a hex digit.
#pragma once

#include <cstddef>
#include <string_view>

namespace ircpaint {

struct Digits {
  char text[24] = {};
  std::size_t length = 0;
  constexpr std::string_view view() const { return {text, length}; }
};

constexpr Digits digitsOf(long long value) {
  char reversed[24] = {};
  std::size_t n = 0;
  // Unsigned, so that the most negative value has a magnitude too.
  unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Digits d;
  if (value < 0) d.text[d.length++] = '-';
  while (n > 0) d.text[d.length++] = reversed[--n];
  return d;
}

// The number text of the console and the file channel, without a heap
// text: one sign position (a blank, or "-"), the digits, one trailing blank.
constexpr Digits numberTextOf(long long value) {
  const Digits digits = digitsOf(value);
  Digits t;
  if (value >= 0) t.text[t.length++] = ' ';
  for (std::size_t i = 0; i < digits.length; ++i) t.text[t.length++] = digits.text[i];
  t.text[t.length++] = ' ';
  return t;
}

// The hex digit of v & 15, in upper case unless asked.
constexpr char hexDigit(unsigned v, bool lowerCase = false) {
  return (lowerCase ? "0123456789abcdef" : "0123456789ABCDEF")[v & 15];
}

// The last `count` hex digits of value (1..16), the highest first, leading
// zeros kept.
constexpr Digits hexDigitsOf(unsigned long long value, int count, bool lowerCase = false) {
  Digits d;
  for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) {
    d.text[d.length++] = hexDigit(static_cast<unsigned>(value >> shift), lowerCase);
  }
  return d;
}

// The value of a hex digit, either case, or -1.
constexpr int hexDigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace ircpaint
