/*
 * Turns colours of one numbering into another: IRC numbers, xterm indexes, the VGA's sixteen and
 * the editor's, with 24-bit RGB as the common ground. Where no table gives an answer, the nearest
 * colour is found by comparing squared RGB distances over a palette. Lookups from IRC codes back
 * to editor colours use inverse tables, filled by running the forward mapping over 0..15. The
 * result of editorColourOf also says whether a table or a nearest match gave it.
 */
#include "convert/model/colours.h"

#include <span>

#include "pc/palette.h"

namespace ircpaint::convert {

namespace {

// mIRC's documented palette: 0..15, then the 83 colours 16..98.
constexpr std::uint32_t IrcPalette[99] = {
    0xFFFFFF, 0x000000, 0x00007F, 0x009300, 0xFF0000, 0x7F0000, 0x9C009C, 0xFC7F00, 0xFFFF00, 0x00FC00,
    0x009393, 0x00FFFF, 0x0000FC, 0xFF00FF, 0x7F7F7F, 0xD2D2D2, 0x470000, 0x472100, 0x474700, 0x324700,
    0x004700, 0x00472C, 0x004747, 0x002747, 0x000047, 0x2E0047, 0x470047, 0x47002A, 0x740000, 0x743A00,
    0x747400, 0x517400, 0x007400, 0x007449, 0x007474, 0x004074, 0x000074, 0x4B0074, 0x740074, 0x740045,
    0xB50000, 0xB56300, 0xB5B500, 0x7DB500, 0x00B500, 0x00B571, 0x00B5B5, 0x0063B5, 0x0000B5, 0x7500B5,
    0xB500B5, 0xB5006B, 0xFF0000, 0xFF8C00, 0xFFFF00, 0xB2FF00, 0x00FF00, 0x00FFA0, 0x00FFFF, 0x008CFF,
    0x0000FF, 0xA500FF, 0xFF00FF, 0xFF0098, 0xFF5959, 0xFFB459, 0xFFFF71, 0xCFFF60, 0x6FFF6F, 0x65FFC9,
    0x6DFFFF, 0x59B4FF, 0x5959FF, 0xC459FF, 0xFF66FF, 0xFF59BC, 0xFF9C9C, 0xFFD39C, 0xFFFF9C, 0xE2FF9C,
    0x9CFF9C, 0x9CFFDB, 0x9CFFFF, 0x9CD3FF, 0x9C9CFF, 0xDC9CFF, 0xFF9CFF, 0xFF94D3, 0x000000, 0x131313,
    0x282828, 0x363636, 0x4D4D4D, 0x656565, 0x818181, 0x9F9F9F, 0xBCBCBC, 0xE2E2E2, 0xFFFFFF,
};

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// The index of the palette's colour nearest to rgb; the lower on a tie.
int nearestIn(std::span<const std::uint32_t> palette, std::uint32_t rgb) {
  int best = 0;
  // No colour has been measured while this is negative. The strict comparison below keeps the
  // earlier index on a tie, so pure red 0xFF0000, held at both 4 and 52 in the IRC palette, comes
  // out as 4.
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const long d = rgbDistance(palette[i], rgb);
    if (bestDistance < 0 || d < bestDistance) best = static_cast<int>(i), bestDistance = d;
  }
  return best;
}

// The VGA's colours as 0xRRGGBB.
struct VgaTable {
  std::uint32_t rgb[16];
  constexpr VgaTable() : rgb{} {
    for (std::size_t c = 0; c < 16; ++c) {
      const pc::Rgb& v = pc::VgaPalette[c];
      rgb[c] = static_cast<std::uint32_t>(v.r) << 16 | static_cast<std::uint32_t>(v.g) << 8 | v.b;
    }
  }
};
constexpr VgaTable Vga;

}  // namespace

// A number outside 0..98 gives entry 1, black, so the table is never read past its ends.
std::uint32_t ircRgb(int irc) { return IrcPalette[irc >= 0 && irc < 99 ? irc : 1]; }

// Takes 16..255, as a lower index would make the cube subscripts negative. From 232 up it is a
// grey: 255 gives 8 + 10 * 23 = 238, or 0xEEEEEE. Below that it is three base-6 digits: 110 leaves
// 94, which is levels 2, 3 and 4 for red, green and blue.
std::uint32_t xterm256Rgb(int index) {
  if (index >= 232) {
    const auto v = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  const int i = index - 16;
  return static_cast<std::uint32_t>(CubeLevels[i / 36] << 16 | CubeLevels[i / 6 % 6] << 8 | CubeLevels[i % 6]);
}

std::uint32_t vgaRgb(int colour) { return Vga.rgb[colour & 15]; }

int nearestVgaColour(std::uint32_t rgb) { return nearestIn(Vga.rgb, rgb); }

std::uint32_t rgbOf(Colour c, std::uint32_t defaultRgb) {
  if (c.isDefault()) return defaultRgb;
  // The mask drops blinking: 20 shows as colour 4. A PC colour has to be caught before the last
  // line, where its flag bit would make it an out-of-range IRC number and so black.
  if (c.isPc()) return vgaRgb(c.pcNumber() & 15);
  return c.isHex() ? c.rgb() : ircRgb(c.ircNumber());
}

long rgbDistance(std::uint32_t a, std::uint32_t b) {
  long distance = 0;
  for (const int shift : {16, 8, 0}) {
    // Channels come as signed ints, so the difference may be negative before squaring. The largest
    // sum, black against white, is 3 * 255 * 255 = 195075, which fits a 32-bit long.
    const long d = channel(a, shift) - channel(b, shift);
    distance += d * d;
  }
  return distance;
}

std::array<std::int16_t, 16> editorColoursOfExport() {
  std::array<std::int16_t, 16> colour;
  // Codes that no editor colour exports to keep this 6.
  colour.fill(6);
  // The later of two colours that share a code wins: 13 for 13.
  for (int c = 0; c < 16; ++c) colour[static_cast<std::size_t>(exportIrcOf(c) & 15)] = static_cast<std::int16_t>(c);
  return colour;
}

// The inverse of ircOfPc. Where two PC colours share a code the higher one wins, and a code none
// of them maps to stays 0.
std::array<std::int16_t, 16> pcColoursOfIrc() {
  std::array<std::int16_t, 16> colour{};
  for (int c = 0; c < 16; ++c) colour[static_cast<std::size_t>(ircOfPc(c) & 15)] = static_cast<std::int16_t>(c);
  return colour;
}

int nearestIrc(std::uint32_t rgb) { return nearestIn(IrcPalette, rgb); }

// Goes by way of IRC: the nearest of the first 16 IRC colours is found, then turned into its
// editor colour. Distance is therefore measured to mIRC's shades, not to the VGA's, and the index
// always fits the 16-entry table.
int nearestEditorColour(std::uint32_t rgb) {
  static const std::array<std::int16_t, 16> fromIrc = pcColoursOfIrc();
  return fromIrc[static_cast<std::size_t>(nearestIn(std::span(IrcPalette).first(16), rgb))];
}

// A PC colour may return 16..31, the blinking foregrounds, so a caller wanting a background must
// allow for that.
int editorColourOf(Colour c, int own, bool& exact) {
  static const std::array<std::int16_t, 16> fromIrc = pcColoursOfIrc();
  if (c.isDefault()) {
    exact = true;
    return own;
  }
  if (c.isPc()) {
    // ANSI art's own colours are the editor's, blink included.
    exact = true;
    return c.pcNumber();
  }
  if (c.isIrc() && c.ircNumber() < 16) {
    exact = true;
    return fromIrc[static_cast<std::size_t>(c.ircNumber())];
  }
  // Left are 24-bit colours and IRC 16..98. They count as inexact even when the RGB matches: IRC
  // 52 has the same red as 4 and gets the same editor colour, yet exact is false. The 0 passed as
  // default is never used, since defaults returned above.
  exact = false;
  return nearestEditorColour(rgbOf(c, 0));
}

}  // namespace ircpaint::convert
