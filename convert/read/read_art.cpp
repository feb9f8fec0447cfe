// Reading the editor's two kinds of file into cells.
#include <string>

#include "convert/read/readers.h"
#include "convert/model/colours.h"
#include "files/item_reader.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

namespace {

std::string cellName(int x, int y) {
  return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

class ArtFileReader {
 public:
  explicit ArtFileReader(std::string_view bytes) : bytes_(bytes), reader_(bytes_) {}

  // The next item, or the fault that stops the art being read.
  std::int16_t next(const std::string& what) {
    const Item item = reader_.next();
    switch (item.failure) {
      case ItemFailure::None:
        return item.value;
      case ItemFailure::PastEnd:
        fail("not an art file: it ends before the " + what + " (Input past end of file)");
      case ItemFailure::Overflow:
        fail("the " + what + " lies outside -32768..32767 (Overflow)");
      case ItemFailure::TypeMismatch:
        fail("the " + what + " carries a type mark that does not fit (Type mismatch)");
    }
    return 0;
  }

  // Refuses the item just read.
  [[noreturn]] void fail(const std::string& what) const {
    throw BadInput(reader_.itemLine(), reader_.itemNumber(), "item", what);
  }

 private:
  MemoryBytes bytes_;
  ItemReader reader_;
};

void checkRange(ArtFileReader& in, int value, int low, int high, const std::string& what) {
  if (value < low || value > high) {
    in.fail(what + " " + std::to_string(value) + " lies outside " + std::to_string(low) + ".." +
            std::to_string(high));
  }
}

Art readArtItems(std::string_view bytes);

}  // namespace

Art readArtFile(std::string_view bytes) {
  try {
    return readArtItems(bytes);
  } catch (const BadInput& e) {
    // The editor reads an LF alone as part of a field, which shifts every
    // later item.
    if (bytes.find('\n') != std::string_view::npos && bytes.find("\r\n") == std::string_view::npos) {
      throw e.adding(
          "; the file's lines end in LF alone, not CR LF as the editor writes them, which is the likely cause");
    }
    throw;
  }
}

namespace {

Art readArtItems(std::string_view bytes) {
  ArtFileReader in(bytes);
  Art art;
  art.width = in.next("art width");
  checkRange(in, art.width, 1, MaxArtWidth, "the art width");
  art.height = in.next("art height");
  checkRange(in, art.height, 1, MaxArtHeight, "the art height");
  for (int y = 1; y <= art.height; ++y) {
    for (int x = 1; x <= art.width; ++x) {
      const std::string cell = cellName(x, y);
      // The ranges the editor's screen can draw: a fore of 16..31 blinks.
      art.cells.fore(x, y) = in.next("fore of " + cell);
      checkRange(in, art.cells.fore(x, y), 0, 31, "the fore of " + cell);
      art.cells.back(x, y) = in.next("back of " + cell);
      checkRange(in, art.cells.back(x, y), 0, 15, "the back of " + cell);
      art.cells.chr(x, y) = in.next("character of " + cell);
      checkRange(in, art.cells.chr(x, y), 0, 255, "the character of " + cell);
    }
  }
  return art;
}

}  // namespace

}  // namespace ircpaint::convert

namespace ircpaint::convert {

namespace {

// One colour of a cell as `shown` and `colours` ask; n is 0..15.
Colour cellColour(int n, PcColours colours, ArtColours shown) {
  static const std::array<std::int16_t, 16> editorOfExport = editorColoursOfExport();
  if (shown == ArtColours::Export) {
    const int irc = exportIrcOf(n);
    return colours == PcColours::Keep ? Colour::pc(editorOfExport[static_cast<std::size_t>(irc)]) : Colour::irc(irc);
  }
  return pcColourAs(n, colours);
}

}  // namespace

Colour pcColourAs(int n, PcColours colours) {
  switch (colours) {
    case PcColours::Keep:
      return Colour::pc(n);
    case PcColours::Irc:
      return Colour::irc(ircOfPc(n));
    case PcColours::Vga:
      break;
  }
  return Colour::hex(vgaRgb(n));
}

void sendArt(const Art& art, CellSink& sink, PcColours colours, ArtColours shown, const Warn& warn) {
  std::vector<Cell> row;
  bool blinkDropped = false;
  for (int y = 1; y <= art.height; ++y) {
    row.clear();
    for (int x = 1; x <= art.width; ++x) {
      const int fore = art.cells.foreGrid[x - 1][y - 1];
      int back = art.cells.backGrid[x - 1][y - 1] & 15;
      // The PC has no bright backgrounds: 8..15 show as 0..7.
      if (shown == ArtColours::Screen) back &= 7;
      const bool blinks = fore >= 16;
      Cell c;
      c.glyph = pc::cp437ToUnicode(static_cast<std::uint8_t>(art.cells.charGrid[x - 1][y - 1] & 255));
      c.fore = cellColour((blinks ? fore - 16 : fore) & 15, colours, shown);
      // The art file keeps a blink the editor's screen shows.
      if (blinks && colours == PcColours::Keep && shown != ArtColours::Export) c.fore = Colour::pc(fore);
      blinkDropped = blinkDropped || (blinks && !(colours == PcColours::Keep && shown != ArtColours::Export));
      c.back = cellColour(back, colours, shown);
      row.push_back(c);
    }
    sink.cells(row);
    sink.endRow();
  }
  sink.finish();
  // Only the screen's colours say so: a channel takes what the command
  // prints to standard error too, and the export drops blink without a word.
  if (blinkDropped && shown == ArtColours::Screen && warn) {
    warn("blinking cells show without blinking: only an art file keeps blink");
  }
}

void readArtFileCells(std::string_view bytes, CellSink& sink, PcColours colours, ArtColours shown, const Warn& warn) {
  sendArt(readArtFile(bytes), sink, colours, shown, warn);
}

}  // namespace ircpaint::convert
