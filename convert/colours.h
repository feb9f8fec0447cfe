// The colours of IRC art: mIRC's palette for the IRC colours 0..98, and the
// editor's IRC map, by which its 16 colours become IRC colours and back.
#pragma once

#include <array>
#include <cstdint>

#include "convert/irc_art.h"
#include "files/irc_colors.h"

namespace ircpaint::convert {

// 0xRRGGBB of the IRC colour 0..98, as mIRC documents its palette.
std::uint32_t ircRgb(int irc);

// The editor's IRC map, as a new art fills it.
inline const std::int16_t* ircMap() { return ircColorTable.data(); }

// The editor colour each IRC code 0..15 reads back as. Both 12 and 13
// export as 13, which reads back as 13; 7, which the editor never writes,
// reads as brown 6, the nearest.
std::array<std::int16_t, 16> editorColoursOfIrc();

// The editor colour 0..15 whose IRC colour shows nearest to rgb.
int nearestEditorColour(std::uint32_t rgb);

// The editor colour of an art's colour; `exact` tells whether the editor
// has that very colour. A default takes `own`.
int editorColourOf(Colour c, int own, bool& exact);

// The squared distance of two colours in RGB.
long rgbDistance(std::uint32_t a, std::uint32_t b);

}  // namespace ircpaint::convert
