// The colours of IRC art: mIRC's palette for the IRC colours 0..98, and the
// two tables by which the 16 PC colours become IRC colours and back: the
// PC-to-IRC table (how each colour looks) and the editor's export map.
#pragma once

#include <array>
#include <cstdint>

#include "convert/model/irc_art.h"
#include "files/irc_colors.h"

namespace ircpaint::convert {

// 0xRRGGBB of the IRC colour 0..98, as mIRC documents its palette.
std::uint32_t ircRgb(int irc);

// 0xRRGGBB of a colour; the default given for Colour::byDefault().
std::uint32_t rgbOf(Colour c, std::uint32_t defaultRgb);

// The editor's IRC map, as a new art fills it: what its export writes.
inline int exportIrcOf(int colour) { return ircColorTable[static_cast<std::size_t>(colour & 15)]; }

// The IRC colour that looks like a PC colour 0..15: the one table by which
// art files and ANSI art are sent.
inline int ircOfPc(int colour) { return ircOfPcTable[static_cast<std::size_t>(colour & 15)]; }

// The editor colour each IRC code 0..15 of an export reads back as. Both 12
// and 13 export as 13, which reads back as 13; 7, which the export never
// writes, reads as brown 6, the nearest.
std::array<std::int16_t, 16> editorColoursOfExport();

// The PC colour each IRC colour 0..15 stands for: the PC-to-IRC table read
// backwards, one colour for each.
std::array<std::int16_t, 16> pcColoursOfIrc();

// The IRC colour 0..98 that shows nearest to rgb; the lower number on a tie.
int nearestIrc(std::uint32_t rgb);

// The editor colour 0..15 whose IRC colour shows nearest to rgb.
int nearestEditorColour(std::uint32_t rgb);

// The editor colour of an art's colour; `exact` tells whether the editor
// has that very colour. A default takes `own`.
int editorColourOf(Colour c, int own, bool& exact);

// 0xRRGGBB of a PC colour 0..15 as the VGA shows it.
std::uint32_t vgaRgb(int colour);

// The PC colour 0..15 whose VGA colour is nearest to rgb; the lower number
// on a tie.
int nearestVgaColour(std::uint32_t rgb);

// The levels of each channel in xterm's 6 x 6 x 6 colour cube, colours
// 16..231; the greys 232..255 are 8 + 10 k.
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

// 0xRRGGBB of an xterm colour 16..255.
std::uint32_t xterm256Rgb(int index);

// The squared distance of two colours in RGB.
long rgbDistance(std::uint32_t a, std::uint32_t b);

}  // namespace ircpaint::convert
