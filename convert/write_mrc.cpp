// An art file of the converter's art, byte for byte as the editor saves it.
#include "convert/convert.h"
#include "files/item_format.h"

namespace ircpaint::convert {

std::string toArtFile(const Art& art) {
  std::string out;
  std::uint8_t column = 0;
  forEachArtItem(art.cells, art.width, art.height,
                 [&](std::int16_t value, WriteEnding ending) { appendItem(out, column, value, ending); });
  return out;
}

}  // namespace ircpaint::convert
