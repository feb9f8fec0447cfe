// The decimal digits of a number, built without a heap text: "-" first when
// negative, no leading zeros.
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

}  // namespace ircpaint
