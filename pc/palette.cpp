/*
 * Spells the 16 palette colours as "#" and six hex digits at compile time, so a lookup just
 * returns a pointer into static storage.
 */
#include "pc/palette.h"

#include "base/digits.h"

namespace ircpaint::pc {

namespace {

struct HexTable {
  char text[16][8];
  constexpr HexTable() : text{} {
    for (int c = 0; c < 16; ++c) {
      const Rgb& rgb = VgaPalette[static_cast<std::size_t>(c)];
      const std::uint8_t parts[3] = {rgb.r, rgb.g, rgb.b};
      text[c][0] = '#';
      for (int i = 0; i < 3; ++i) {
        text[c][1 + 2 * i] = hexDigit(parts[i] >> 4);
        text[c][2 + 2 * i] = hexDigit(parts[i]);
      }
      text[c][7] = '\0';
    }
  }
};

constexpr HexTable hexTable;

}  // namespace

// Only the low four bits count: 17 gives colour 1.
const char* vgaHex(int colour) { return hexTable.text[colour & 15]; }

}  // namespace ircpaint::pc
