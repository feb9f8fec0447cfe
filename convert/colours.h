// How the converter sees a cell's colours: through the editor's IRC map and
// the rules by which its screen shows them.
#pragma once

#include <array>
#include <cstdint>

#include "files/irc_colors.h"

namespace ircpaint::convert {

// The colour a cell's fore shows in: a fore of 16..31 is fore - 16.
inline int shownFore(int fore) { return fore >= 16 ? fore - 16 : fore; }
// A fore of 16..31 blinks on the editor's screen.
inline bool blinks(int fore) { return fore >= 16; }
// The screen shows only colours 0..7 behind a glyph.
inline int shownBack(int back) { return back & 7; }

// The editor's IRC map, as a new art fills it.
inline const std::int16_t* ircMap() { return ircColorTable.data(); }

// The editor colour each IRC code 0..15 reads back as. Both 12 and 13
// export as 13, which reads back as 13; 7, which the editor never writes,
// reads as brown 6, the nearest.
std::array<std::int16_t, 16> editorColoursOfIrc();

// The IRC colour 0..15 nearest by the IRC palette's RGB values to an IRC
// colour 0..98; 0..15 are their own.
int nearestBasicIrcColour(int irc);

}  // namespace ircpaint::convert
