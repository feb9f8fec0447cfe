// Any bytes read as a bitmap font, as --font FILE reads a user's file: a
// PSF font (version 1 or 2) or a .hex font is read or refused by
// FileFailure; every glyph it gives fits its cell, and a picture drawn with
// it, narrow and wide glyphs, marks and every attribute, is made whole.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/model/irc_art.h"
#include "convert/write/bitmap_font.h"
#include "convert/write/writers.h"
#include "pc/cp437.h"

namespace {

using namespace ircpaint::convert;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool psf = size >= 2 && (data[0] == 0x36 || data[0] == 0x72);
  try {
    BitmapFont font = psf ? readPsfFont(bytes, "font") : readHexFont(bytes, "font");
    check(font.cellWidth() >= 1 && font.cellWidth() <= 32 && font.cellHeight() >= 1 && font.cellHeight() <= 64);
    std::vector<Cell> row;
    for (int code = 1; code < 256; ++code) {
      Cell c;
      c.glyph = ircpaint::pc::cp437ToUnicode(static_cast<std::uint8_t>(code));
      c.attributes = static_cast<std::uint8_t>(code & 63);
      if (const auto g = font.glyphOrStandIn(c.glyph)) check(g->pixels >= 1 && g->pixels <= 32);
      row.push_back(c);
    }
    row.push_back(Cell{U'\u4E00', Colour::irc(4), Colour::irc(2), Bold, 2});
    row.push_back(Cell{U'\u0301', Colour::irc(5), Colour::irc(2), 0, 0});
    std::string out;
    PngLook look;
    look.columns = 3;
    const auto writer = pngWriterInFont(out, "fuzz", std::move(font), look);
    writer->cells(row);
    writer->endRow();
    writer->cells(std::span<const Cell>(row).subspan(0, 5));
    writer->endRow();
    writer->finish();
    check(out.size() > 8 && out.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0);
  } catch (const FileFailure&) {
  }
  return 0;
}
