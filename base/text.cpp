#include "base/text.h"

#include "base/digits.h"

namespace ircpaint {

Text numberText(std::int16_t value) {
  const Digits digits = digitsOf(value);
  Text t;
  if (value >= 0) t.push_back(' ');
  t.append(digits.view());
  t.push_back(' ');
  return t;
}

}  // namespace ircpaint
