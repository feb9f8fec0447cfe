#include "files/item_format.h"

namespace ircpaint {

void advanceColumn(std::uint8_t& column, unsigned char byte) {
  if (byte == '\r') {
    column = 0;
  } else if (byte >= 32) {
    column = static_cast<std::uint8_t>(column + 1);
  }
}

void appendBytes(std::string& out, std::uint8_t& column, std::string_view bytes) {
  for (const char b : bytes) advanceColumn(column, static_cast<unsigned char>(b));
  out.append(bytes);
}

void appendItem(std::string& out, std::uint8_t& column, std::int16_t value, WriteEnding ending) {
  appendBytes(out, column, numberText(value));
  switch (ending) {
    case WriteEnding::NextZone:
      // A file line has no width: the blanks are always written.
      appendBytes(out, column, std::string(static_cast<std::size_t>(ZoneWidth - column % ZoneWidth), ' '));
      break;
    case WriteEnding::NewLine:
      appendBytes(out, column, "\r\n");
      break;
    case WriteEnding::Stay:
      break;
  }
}

std::string artFileText(const Canvas& cells, std::int16_t width, std::int16_t height) {
  std::string out;
  std::uint8_t column = 0;
  forEachArtItem(cells, width, height, [&](std::int16_t value, WriteEnding ending) { appendItem(out, column, value, ending); });
  return out;
}

}  // namespace ircpaint
