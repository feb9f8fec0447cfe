// How number items and lines become bytes in a text file: shared by the file
// channel and the rescue writer, so both write the art file the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "canvas/canvas.h"
#include "base/text.h"

namespace ircpaint {

// The column of a file line: codes 32 and above move it (modulo 256), CR
// sets it to 0, other control codes leave it alone.
void advanceColumn(std::uint8_t& column, unsigned char byte);

// Appends bytes and moves the column over them.
void appendBytes(std::string& out, std::uint8_t& column, std::string_view bytes);

// The number text of value and its ending. A NextZone in a file is always
// 14 - (column mod 14) blanks; a NewLine is CR LF.
void appendItem(std::string& out, std::uint8_t& column, std::int16_t value, WriteEnding ending);

// Hands every item of the current art, with its ending, to put in the order
// of the art file: width, height, then fore, back and char of each cell, row
// after row.
template <typename Put>
void forEachArtItem(Put&& put) {
  put(artWidth, WriteEnding::NextZone);
  put(artHeight, WriteEnding::NewLine);
  for (int y = 1; y <= artHeight; ++y) {
    for (int x = 1; x <= artWidth; ++x) {
      put(canvas.fore(x, y), WriteEnding::NextZone);
      put(canvas.back(x, y), WriteEnding::NextZone);
      put(canvas.chr(x, y), WriteEnding::NewLine);
    }
  }
}

}  // namespace ircpaint
