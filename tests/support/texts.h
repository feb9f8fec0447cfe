// The program's texts as tests look them up: an error's message by its
// number, a number's text, a VGA colour as "#RRGGBB".
#pragma once

#include <cstdint>
#include <string>

#include "base/digits.h"
#include "base/text.h"
#include "errors/errors.h"
#include "pc/palette.h"

namespace ircpaint {

// The message of a code number; "Unprintable error" for a code without one.
inline std::string errorMessage(int code) {
#define IRCPAINT_ERROR_CASE(name, number, message) \
  if (code == (number)) return (message);
  IRCPAINT_ERROR_TABLE(IRCPAINT_ERROR_CASE)
#undef IRCPAINT_ERROR_CASE
  return "Unprintable error";
}

// The number text: sign position, digits, one trailing blank (" 15 ", "-7 ").
inline Text numberText(std::int16_t value) { return Text(numberTextOf(value).view()); }

namespace pc {

// "#RRGGBB" of a PC colour 0..15.
inline std::string vgaHex(int colour) {
  const Rgb& rgb = VgaPalette[static_cast<std::size_t>(colour & 15)];
  return "#" + std::string(hexDigitsOf(static_cast<unsigned>(rgb.r << 16 | rgb.g << 8 | rgb.b), 6).view());
}

}  // namespace pc

}  // namespace ircpaint
