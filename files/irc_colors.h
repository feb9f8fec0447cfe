// The two ways the 16 console colours become IRC colour codes. Tables of
// their own, so that the converter reads the same codes without the
// editor's state.
#pragma once

#include <array>
#include <cstdint>

namespace ircpaint {

// The IRC colour code of each console colour 0..15 as the export for /play
// writes it by default. It differs from ircOfPcTable on purpose: it is the
// program's own map, quirks and all (light grey 7 as IRC 14, dark grey 8 as
// 15, light red 12 and light magenta 13 both as 13), which /play files rely on.
inline constexpr std::array<std::int16_t, 16> ircColorTable{1, 2, 3, 10, 4, 6, 5, 14, 15, 12, 9, 11, 13, 13, 8, 0};

// The IRC colour that shows each PC colour 0..15 as the screen shows it
// (black 1, blue 2, green 3, cyan 10, red 5, magenta 6, brown 7, light grey
// 15, dark grey 14, light blue 12, light green 9, light cyan 11, light red 4,
// light magenta 13, yellow 8, white 0): one code for each colour. The
// converter sends art files and ANSI art by it, and the editor's export
// writes it under iCE colours.
inline constexpr std::array<std::int16_t, 16> ircOfPcTable{1, 2, 3, 10, 5, 6, 7, 15, 14, 12, 9, 11, 4, 13, 8, 0};

}  // namespace ircpaint
