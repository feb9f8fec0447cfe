// The IRC colour code of each console colour 0..15, as the export writes it.
// A table of its own so that the converter reads the same codes without the
// editor's state. It is the program's own choice, not the nearest colour:
// light grey and dark grey go to 14 and 15 the other way round, red to 4
// and brown to 5, light red and light magenta both to 13. The converter's
// ANSI art reader maps the same 16 colours by their look instead
// (IrcOfPc in convert/read/read_ansi.cpp); the two differ on purpose, and
// the editor's art files keep this one, as the channel saw them.
#pragma once

#include <array>
#include <cstdint>

namespace ircpaint {

inline constexpr std::array<std::int16_t, 16> ircColorTable{1, 2, 3, 10, 4, 6, 5, 14, 15, 12, 9, 11, 13, 13, 8, 0};

}  // namespace ircpaint
