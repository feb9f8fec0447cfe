/*
 * Formats on the stack, then copies the characters into a Text.
 */
#include "base/text.h"

#include "base/digits.h"

namespace ircpaint {

Text numberText(std::int16_t value) { return Text(numberTextOf(value).view()); }

}  // namespace ircpaint
