// Writing IRC art as an editor's art file: the nearest of the editor's 16
// colours, code page 437, at most 70 x 15 cells.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/utf8.h"
#include "convert/model/colours.h"
#include "convert/write/writers.h"
#include "files/item_format.h"
#include "pc/cp437.h"

namespace ircpaint::convert {

namespace {

// A character as Unicode names it: U+20AC.
std::string codePoint(char32_t c) {
  // The longest result, U+ with eight hex digits and the closing zero, takes 11 bytes.
  char text[12];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Kept cells go into art_ as they come, while the whole art's size is counted beside them. Only
// finish adds to out_, so a refused art leaves it as it was. A row counts once endRow has closed
// it.
class MrcWriter : public CellSink {
 public:
  MrcWriter(std::string& out, std::optional<Crop> crop, const Warn& warn) : out_(out), crop_(crop), warn_(warn) {}

  void cells(std::span<const Cell> run) override {
    for (const Cell& c : run) {
      if (c.width == 0) {
        if (!markLost_) lose(markLost_, "joining marks are left out: code page 437 has none (the first " + codePoint(c.glyph) + ")");
        continue;
      }
      put(c, false);
      // A wide glyph takes two of the editor's cells.
      if (c.width == 2) put(c, true);
    }
  }

  // Only the copies the art file can keep are looked at one by one: a crop
  // costs the cells it keeps, not the art's width.
  void repeat(const Cell& cell, std::size_t count) override {
    const long w = cell.width;
    // One copy of a joining mark is enough: it moves no column and its warning is given once.
    if (w == 0 || count == 0) {
      if (count > 0) cells(std::span<const Cell>(&cell, 1));
      return;
    }
    // Passes over n copies undrawn. The column still moves, since the full width is measured from
    // it, and it stops at 2^30 to stay within an int.
    auto step = [&](std::size_t n) {
      column_ = static_cast<int>(std::min<long>(column_ + static_cast<long>(n) * w, 1L << 30));
      count -= n;
    };
    if (!inRows()) return step(count);
    const int start = crop_ ? crop_->x : 0;
    const int end = crop_ ? crop_->x + crop_->columns : MaxArtWidth;
    // The division rounds down so that a wide glyph across the crop's left edge is still looked
    // at. With start 5, column 0 and w 2, two copies are skipped; the third covers columns 4 and
    // 5, and put drops its first half.
    if (column_ < start) step(std::min<std::size_t>(count, static_cast<std::size_t>((start - column_) / w)));
    for (; count > 0 && column_ < end; --count) cells(std::span<const Cell>(&cell, 1));
    step(count);
  }

  void endRow() override {
    fullWidth_ = std::max(fullWidth_, column_);
    ++fullHeight_;
    column_ = 0;
  }

  // The size check comes first: it keeps the fill below inside lineCells_ and art_.
  void finish() override {
    const int width = keptWidth(), height = keptHeight();
    if (width > MaxArtWidth || height > MaxArtHeight) {
      throw BadInput(1, 1, "cell",
                     "the art is " + std::to_string(crop_ ? width : fullWidth_) + " x " +
                         std::to_string(crop_ ? height : fullHeight_) + " cells" + (crop_ ? " after the crop" : "") +
                         ", and an art file holds at most " + std::to_string(MaxArtWidth) + " x " +
                         std::to_string(MaxArtHeight) + "; --crop COLSxROWS+X+Y takes a part of it");
    }
    if (width == 0 || height == 0) {
      throw BadInput(1, 1, "cell", crop_ ? "the crop holds no cell of the art"
                                         : "the art has no cell (its rows are empty), and an art file holds at least one");
    }
    // Cells short of the widest row are blanks in the default colours.
    for (int y = 1; y <= height; ++y) {
      // A row with 4 cells in an art 10 wide gets blanks at x = 5 to 10.
      for (int x = lineCells_[y - 1] + 1; x <= width; ++x) {
        art_.cells.fore(x, y) = BlankFore;
        art_.cells.back(x, y) = BlankBack;
        art_.cells.chr(x, y) = BlankChar;
      }
    }
    art_.width = static_cast<std::int16_t>(width);
    art_.height = static_cast<std::int16_t>(height);
    out_ += artFileText(art_.cells, art_.width, art_.height);
  }

 private:
  // Rows are counted from 0; the row being read is fullHeight_.
  bool inRows() const { return !crop_ || (fullHeight_ >= crop_->y && fullHeight_ < crop_->y + crop_->rows); }
  // A crop of 10 rows from row 20 keeps 5 rows of a 25-row art, and none of a 15-row one, where
  // the difference is negative.
  int keptHeight() const {
    if (!crop_) return fullHeight_;
    return std::max(0, std::min(crop_->rows, fullHeight_ - crop_->y));
  }
  int keptWidth() const {
    if (!crop_) return fullWidth_;
    return std::max(0, std::min(crop_->columns, fullWidth_ - crop_->x));
  }

  void lose(bool& warned, const std::string& what) {
    if (warned) return;
    warned = true;
    warn_(what);
  }

  void put(const Cell& c, bool secondHalf) {
    // The column moves before any return, so that cells outside the crop or the limit still count
    // towards the full width.
    const int column = column_++;
    if (!inRows()) return;
    const int x = crop_ ? column - crop_->x : column;
    const int y = crop_ ? fullHeight_ - crop_->y : fullHeight_;
    if (x < 0 || (crop_ && x >= crop_->columns) || x >= MaxArtWidth || y >= MaxArtHeight) return;
    bool exactFore = true, exactBack = true;
    int fore = editorColourOf(c.fore, BlankFore, exactFore);
    int back = editorColourOf(c.back, BlankBack, exactBack);
    // Swapped after the mapping, so that BlankFore goes with the cell's own fore and BlankBack
    // with its back, reversed or not.
    if (c.attributes & Reverse) std::swap(fore, back);
    if (!exactFore || !exactBack) {
      lose(colourLost_, "colours the editor does not have are written as the nearest of its 16");
    }
    if (c.attributes & (Bold | Italics | Underline | StrikeThrough | Monospace)) {
      lose(attributeLost_, "bold, italics, underline, strike-through and monospace are left out: the editor has none");
    }
    int code = '?';
    if (secondHalf) {
      code = ' ';
    } else if (c.glyph == U' ') {
      code = ' ';
    } else if (const auto k = pc::unicodeToCp437(c.glyph)) {
      code = *k;
    } else {
      // Tested here as well as in lose, to spare building the message for every later glyph.
      if (!glyphLost_) {
        lose(glyphLost_, "glyphs with no code in code page 437 are written as ? (the first " + codePoint(c.glyph) + " " +
                             encodeUtf8(c.glyph) + ")");
      }
    }
    // x and y count from 0, the art's cells from 1.
    art_.cells.fore(x + 1, y + 1) = static_cast<std::int16_t>(fore);
    art_.cells.back(x + 1, y + 1) = static_cast<std::int16_t>(back);
    art_.cells.chr(x + 1, y + 1) = static_cast<std::int16_t>(code);
    lineCells_[y] = std::max(lineCells_[y], x + 1);
  }

  std::string& out_;
  std::optional<Crop> crop_;
  Warn warn_;
  Art art_;
  // Cells filled in each kept row, from its left edge; finish blanks the rest.
  int lineCells_[MaxArtHeight] = {};
  // Counted in the whole art, not from the crop's edge.
  int column_ = 0;
  int fullWidth_ = 0;
  int fullHeight_ = 0;
  bool glyphLost_ = false, markLost_ = false, colourLost_ = false, attributeLost_ = false;
};

}  // namespace

// Reads COLSxROWS+X+Y: 70x15+10+5 is 70 columns and 15 rows from column 10, row 5. Both offsets
// must be given.
std::optional<Crop> cropNamed(std::string_view text) {
  const std::size_t x = text.find('x');
  const std::size_t plus1 = text.find('+');
  // A plus before the x is refused, as the length of the rows' text below would wrap round.
  if (x == std::string_view::npos || plus1 == std::string_view::npos || plus1 < x) return std::nullopt;
  const std::size_t plus2 = text.find('+', plus1 + 1);
  if (plus2 == std::string_view::npos) return std::nullopt;
  Crop c{plainNumberOf(text.substr(0, x)), plainNumberOf(text.substr(x + 1, plus1 - x - 1)),
         plainNumberOf(text.substr(plus1 + 1, plus2 - plus1 - 1)), plainNumberOf(text.substr(plus2 + 1))};
  if (c.columns <= 0 || c.rows <= 0 || c.x < 0 || c.y < 0) return std::nullopt;
  return c;
}


std::unique_ptr<CellSink> mrcWriter(std::string& out, std::optional<Crop> crop, const Warn& warn) {
  return std::make_unique<MrcWriter>(out, crop, warn);
}

}  // namespace ircpaint::convert
