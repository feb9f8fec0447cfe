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
        fail("the file ends before the " + what + " (Input past end of file)");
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

void sendArt(const Art& art, CellSink& sink, bool pcColours) {
  const std::int16_t* map = ircMap();
  std::vector<Cell> row;
  for (int y = 1; y <= art.height; ++y) {
    row.clear();
    for (int x = 1; x <= art.width; ++x) {
      const int fore = art.cells.foreGrid[x - 1][y - 1];
      Cell c;
      c.glyph = pc::cp437ToUnicode(static_cast<std::uint8_t>(art.cells.charGrid[x - 1][y - 1] & 255));
      if (pcColours) {
        c.fore = Colour::pc(fore);
        c.back = Colour::pc(art.cells.backGrid[x - 1][y - 1] & 15);
      } else {
        c.fore = Colour::irc(map[(fore >= 16 ? fore - 16 : fore) & 15]);
        c.back = Colour::irc(map[art.cells.backGrid[x - 1][y - 1] & 15]);
      }
      row.push_back(c);
    }
    sink.cells(row);
    sink.endRow();
  }
  sink.finish();
}

void readArtFileCells(std::string_view bytes, CellSink& sink, bool pcColours) {
  sendArt(readArtFile(bytes), sink, pcColours);
}

}  // namespace ircpaint::convert
