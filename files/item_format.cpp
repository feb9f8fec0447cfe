/*
 * Builds the bytes of number items and of whole art files. The string and the fixed-buffer
 * versions both go through itemBytes, so their output agrees. The caller owns the column and must
 * pass the same one through a whole file, since the blanks after an item depend on it.
 */
#include "files/item_format.h"

#include <cstring>

#include "base/digits.h"

namespace ircpaint {

void advanceColumn(std::uint8_t& column, unsigned char byte) {
  if (byte == '\r') {
    column = 0;
  } else if (byte >= 32) {
    // Past 255 the column wraps to 0, and the zones shift with it, as 256 is no multiple of 14.
    column = static_cast<std::uint8_t>(column + 1);
  }
}

void appendBytes(std::string& out, std::uint8_t& column, std::string_view bytes) {
  for (const char b : bytes) advanceColumn(column, static_cast<unsigned char>(b));
  out.append(bytes);
}

ItemBytes itemBytes(std::uint8_t& column, std::int16_t value, WriteEnding ending) {
  ItemBytes out;
  auto put = [&](char b) {
    out.text[out.length++] = b;
    advanceColumn(column, static_cast<unsigned char>(b));
  };
  const Digits number = numberTextOf(value);
  for (const char c : number.view()) put(c);
  switch (ending) {
    // The count is taken once, before the blanks move the column: at column 3 it is 11, at column
    // 14 a full 14, so neighbouring items never touch.
    case WriteEnding::NextZone:
      // A file line has no width: the blanks are always written.
      for (int n = ZoneWidth - column % ZoneWidth; n > 0; --n) put(' ');
      break;
    case WriteEnding::NewLine:
      put('\r');
      put('\n');
      break;
    case WriteEnding::Stay:
      break;
  }
  return out;
}

void appendItem(std::string& out, std::uint8_t& column, std::int16_t value, WriteEnding ending) {
  out.append(itemBytes(column, value, ending).view());
}

std::string artFileText(const Canvas& cells, std::int16_t width, std::int16_t height) {
  std::string out;
  std::uint8_t column = 0;
  forEachArtItem(cells, width, height, [&](std::int16_t value, WriteEnding ending) { appendItem(out, column, value, ending); });
  return out;
}

std::size_t artFileBytes(const Canvas& cells, std::int16_t width, std::int16_t height, char* out) {
  // Checked before anything is written, as a larger size would read outside the grids and overrun
  // out.
  if (width < 1 || width > MaxArtWidth || height < 1 || height > MaxArtHeight) return 0;
  std::size_t length = 0;
  std::uint8_t column = 0;
  forEachArtItem(cells, width, height, [&](std::int16_t value, WriteEnding ending) {
    const ItemBytes item = itemBytes(column, value, ending);
    std::memcpy(out + length, item.text, item.length);
    length += item.length;
  });
  return length;
}

}  // namespace ircpaint
