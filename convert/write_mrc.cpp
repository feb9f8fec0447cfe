// An art file of the converter's art, byte for byte as the editor saves it.
#include "convert/convert.h"
#include "files/item_format.h"

namespace ircpaint::convert {

std::string toArtFile(const Art& art) {
  return artFileText(art.cells, art.width, art.height);
}

}  // namespace ircpaint::convert
