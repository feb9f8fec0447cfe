#include "convert/colours.h"

namespace ircpaint::convert {

std::array<std::int16_t, 16> editorColoursOfIrc() {
  std::array<std::int16_t, 16> colour;
  // Codes that no editor colour maps to keep this 6.
  colour.fill(6);
  // The later of two colours that share a code wins: 13 for 13.
  const std::int16_t* map = ircMap();
  for (int c = 0; c < 16; ++c) colour[static_cast<std::size_t>(map[c] & 15)] = static_cast<std::int16_t>(c);
  return colour;
}

}  // namespace ircpaint::convert
