// Reading the editor's two kinds of file into cells.
#include <string>

#include "convert/convert.h"
#include "convert/colours.h"
#include "files/item_reader.h"

namespace ircpaint::convert {

// Reads an art file's bytes into an Art and passes its cells to a sink as rows of glyphs and IRC
// colours. The items come in a fixed order: width, height, then fore, back and character for each
// cell, row by row. Each value is range-checked straight after it is read, because a fault is
// reported at the item read last. A BadInput thrown on the way carries that place as a line and an
// item number.
BadInput::BadInput(int line, int item, std::string_view itemWord, const std::string& what)
    : std::runtime_error(what),
      where_("line " + std::to_string(line) + ", " + std::string(itemWord) + " " + std::to_string(item)) {}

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
    // fail() throws, so no case above falls into the next; only a failure that none of them names
    // gets here.
    return 0;
  }

  // Refuses the item just read.
  [[noreturn]] void fail(const std::string& what) const {
    throw BadInput(reader_.itemLine(), reader_.itemNumber(), "item", what);
  }

 private:
  // Must stay declared before reader_, which is constructed from it: members are initialised in
  // order of declaration.
  MemoryBytes bytes_;
  ItemReader reader_;
};

void checkRange(ArtFileReader& in, int value, int low, int high, const std::string& what) {
  if (value < low || value > high) {
    in.fail(what + " " + std::to_string(value) + " lies outside " + std::to_string(low) + ".." +
            std::to_string(high));
  }
}

}  // namespace

Art readArtFile(std::string_view bytes) {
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

namespace {

constexpr char ColourCode = 3;
constexpr char ResetCode = 15;

class ExportReader {
 public:
  explicit ExportReader(std::string_view bytes) : bytes_(bytes), fromIrc_(editorColoursOfIrc()) {}

  Art read() {
    resetColours();
    while (at_ < bytes_.size()) {
      const char b = bytes_[at_];
      if (b == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n') {
        endLine();
        at_ += 2;
        continue;
      }
      ++at_;
      lineHasBytes_ = true;
      if (b == ColourCode) {
        readCode();
      } else if (b == ResetCode) {
        resetColours();
      } else {
        putCell(static_cast<unsigned char>(b));
      }
    }
    if (lineHasBytes_) endLine();
    if (art_.width == 0) {
      throw BadInput(1, 1, "cell", "the file holds no art: no line has a character");
    }
    // Shorter lines are filled out with blank cells in the default colours.
    for (int y = 1; y <= art_.height; ++y) {
      for (int x = lineCells_[y - 1] + 1; x <= art_.width; ++x) {
        art_.cells.fore(x, y) = DefaultFore;
        art_.cells.back(x, y) = DefaultBack;
        art_.cells.chr(x, y) = BlankChar;
      }
    }
    return art_;
  }

 private:
  // IRC clients show text without colours in their own; mIRC's own are
  // black on white, the blank cell's colours.
  static constexpr std::int16_t DefaultFore = BlankFore;
  static constexpr std::int16_t DefaultBack = BlankBack;

  [[noreturn]] void fail(const std::string& what) const {
    throw BadInput(line_, cells_ + 1, "cell", what);
  }

  void resetColours() {
    fore_ = DefaultFore;
    back_ = DefaultBack;
  }

  // Up to two digits; -1 when there is none.
  int readNumber() {
    int n = -1;
    for (int i = 0; i < 2 && at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9'; ++i) {
      n = (n < 0 ? 0 : n * 10) + (bytes_[at_] - '0');
      ++at_;
    }
    return n;
  }

  std::int16_t pcColour(int irc, const char* which) const {
    if (irc > 15) {
      fail("the " + std::string(which) + " colour code " + std::to_string(irc) + " lies above 15");
    }
    return fromIrc_[static_cast<std::size_t>(irc)];
  }

  // After a Ctrl+C: a foreground, then a background only after a comma that
  // follows a foreground; a Ctrl+C without digits ends the colours.
  void readCode() {
    const int fore = readNumber();
    if (fore < 0) {
      // ",5" here would be read by a client as text: the background was
      // meant but cannot stand without a foreground.
      if (at_ + 1 < bytes_.size() && bytes_[at_] == ',' && bytes_[at_ + 1] >= '0' && bytes_[at_ + 1] <= '9') {
        fail("a colour code (Ctrl+C) gives a background without a foreground");
      }
      resetColours();
      return;
    }
    fore_ = pcColour(fore, "foreground");
    if (at_ + 1 < bytes_.size() && bytes_[at_] == ',' && bytes_[at_ + 1] >= '0' && bytes_[at_ + 1] <= '9') {
      ++at_;
      back_ = pcColour(readNumber(), "background");
    }
  }

  void putCell(int code) {
    if (line_ > MaxArtHeight) {
      fail("the art has more than " + std::to_string(MaxArtHeight) + " lines");
    }
    if (cells_ >= MaxArtWidth) {
      fail("the line has more than " + std::to_string(MaxArtWidth) + " characters");
    }
    ++cells_;
    art_.cells.fore(cells_, line_) = fore_;
    art_.cells.back(cells_, line_) = back_;
    art_.cells.chr(cells_, line_) = static_cast<std::int16_t>(code);
  }

  // IRC colours end with the line. Empty lines past the last row of the
  // art are no part of it.
  void endLine() {
    if (line_ <= MaxArtHeight) {
      lineCells_[line_ - 1] = cells_;
      if (cells_ > 0) art_.height = static_cast<std::int16_t>(line_);
      if (cells_ > art_.width) art_.width = static_cast<std::int16_t>(cells_);
    }
    ++line_;
    cells_ = 0;
    lineHasBytes_ = false;
    resetColours();
  }

  std::string_view bytes_;
  std::array<std::int16_t, 16> fromIrc_;
  std::size_t at_ = 0;
  Art art_;
  int line_ = 1;
  int cells_ = 0;
  int lineCells_[MaxArtHeight] = {};
  bool lineHasBytes_ = false;
  std::int16_t fore_ = DefaultFore;
  std::int16_t back_ = DefaultBack;
};

}  // namespace

Art readExport(std::string_view bytes) { return ExportReader(bytes).read(); }

}  // namespace ircpaint::convert
