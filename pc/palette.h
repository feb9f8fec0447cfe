// The 16 colours of the PC text palette as the VGA shows them, and as the
// SGR numbers of an ANSI terminal.
#pragma once

#include <array>
#include <cstdint>

namespace ircpaint::pc {

struct Rgb {
  std::uint8_t r, g, b;
};

// VGA colour of each PC colour 0..15.
constexpr std::array<Rgb, 16> VgaPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The ANSI colour of each PC colour 0..7: the PC puts blue at 1, ANSI red.
constexpr std::array<int, 8> AnsiOrder{0, 4, 2, 6, 1, 5, 3, 7};

// SGR number of a PC colour 0..15 as foreground: 30..37, bright 90..97.
constexpr int sgrForeground(int colour) {
  return colour < 8 ? 30 + AnsiOrder[static_cast<std::size_t>(colour & 7)]
                    : 90 + AnsiOrder[static_cast<std::size_t>(colour & 7)];
}

// SGR number of a PC colour 0..15 as background: 40..47, bright 100..107.
// The editor's screen shows only 0..7 behind a glyph.
constexpr int sgrBackground(int colour) {
  return colour < 8 ? 40 + AnsiOrder[static_cast<std::size_t>(colour & 7)]
                    : 100 + AnsiOrder[static_cast<std::size_t>(colour & 7)];
}

}  // namespace ircpaint::pc
