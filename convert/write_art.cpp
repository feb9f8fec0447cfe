// Writing an art as ANSI colours.
#include <optional>
#include <string>

#include "convert/colours.h"
#include "convert/convert.h"
#include "convert/writing.h"
#include "pc/sgr.h"

namespace ircpaint::convert {

std::string toAnsi(const Art& art) {
  const Cells cells{art};
  const GlyphTexts& g = glyphs();
  std::string out;
  for (int y = 1; y <= art.height; ++y) {
    std::optional<pc::SgrColours> shown;
    for (int x = 1; x <= art.width; ++x) {
      const pc::SgrColours cell{shownFore(cells.fore(x, y)), shownBack(cells.back(x, y)),
                                      blinks(cells.fore(x, y))};
      pc::appendColourChange(out, shown ? &*shown : nullptr, cell, false);
      shown = cell;
      out += g.screen[cells.chr(x, y)];
    }
    // The colours end with each line, so a scrolling terminal does not
    // carry them into the next.
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace ircpaint::convert
