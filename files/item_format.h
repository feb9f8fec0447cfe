// How number items and lines become bytes in a text file: shared by the file
// channel and the rescue writer, so both write the art file the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "canvas/canvas.h"
#include "base/text.h"

namespace ircpaint {

// The column of a file line: codes 32 and above move it (modulo 256), CR
// sets it to 0, other control codes leave it alone.
void advanceColumn(std::uint8_t& column, unsigned char byte);

// One item's bytes, built without the heap (a fault's handler builds the
// art file this way too): the number text, at most 7 bytes, and its ending.
struct ItemBytes {
  char text[7 + ZoneWidth] = {};
  std::size_t length = 0;
  std::string_view view() const { return {text, length}; }
};

// The bytes of an item written at column, and the column after them. A
// NextZone in a file is always 14 - (column mod 14) blanks; a NewLine is
// CR LF.
ItemBytes itemBytes(std::uint8_t& column, std::int16_t value, WriteEnding ending);

// Appends bytes and moves the column over them.
void appendBytes(std::string& out, std::uint8_t& column, std::string_view bytes);

// The number text of value and its ending (itemBytes).
void appendItem(std::string& out, std::uint8_t& column, std::int16_t value, WriteEnding ending);

// Hands every item of an art (the current one by default), with its ending,
// to put in the order of the art file: width, height, then fore, back and
// char of each cell, row after row.
template <typename Put>
void forEachArtItem(const Canvas& cells, std::int16_t width, std::int16_t height, Put&& put) {
  put(width, WriteEnding::NextZone);
  put(height, WriteEnding::NewLine);
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      put(cells.foreGrid[x - 1][y - 1], WriteEnding::NextZone);
      put(cells.backGrid[x - 1][y - 1], WriteEnding::NextZone);
      put(cells.charGrid[x - 1][y - 1], WriteEnding::NewLine);
    }
  }
}

template <typename Put>
void forEachArtItem(Put&& put) {
  forEachArtItem(canvas, artWidth, artHeight, put);
}

// The whole art file of an art, byte for byte as a save writes it.
std::string artFileText(const Canvas& cells, std::int16_t width, std::int16_t height);

// The most bytes an art file of a valid size can take: a first line of at
// most 14 + 7 + 2 bytes, and cell lines of at most 28 + 7 + 2.
constexpr std::size_t MaxArtFileBytes =
    23 + static_cast<std::size_t>(MaxArtWidth) * MaxArtHeight * 37;

// No art file is longer than this, whatever it holds between its items: a
// file past it is refused before its first byte is read (the editor) or read
// no further (the converter).
constexpr std::size_t ArtFileReadLimit = std::size_t{1} << 24;

// The same bytes into a fixed buffer of MaxArtFileBytes, without the heap;
// their count, or 0 for a size outside 1..70 x 1..15.
std::size_t artFileBytes(const Canvas& cells, std::int16_t width, std::int16_t height, char* out);

}  // namespace ircpaint
