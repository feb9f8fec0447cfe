// The IRC colour code of each console colour 0..15, as the export writes it.
// A table of its own so that the converter reads the same codes without the
// editor's state.
#pragma once

#include <array>
#include <cstdint>

namespace ircpaint {

inline constexpr std::array<std::int16_t, 16> ircColorTable{1, 2, 3, 10, 4, 6, 5, 14, 15, 12, 9, 11, 13, 13, 8, 0};

}  // namespace ircpaint
