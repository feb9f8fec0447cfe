#include "terminal/vt_render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/digits.h"
#include "pc/cp437.h"
#include "pc/sgr.h"

namespace ircpaint::terminal {

namespace {

void appendNumber(int n, std::string& out) { out += ircpaint::digitsOf(n < 0 ? 0 : n).view(); }

// Row 25 lies outside the scroll region and holds only the function-key
// line, so a terminal of 24 rows (the usual default) shows all the rest;
// row 25 then stays off the terminal.
constexpr int SmallestRows = ScreenRows - 1;
constexpr int SmallestColumns = ScreenColumns;

}  // namespace

VtRenderer::VtRenderer(VtOptions options, int rows, int columns) : options_(options) {
  resize(rows, columns);
  // What stands around the screen at start is left to the first clear.
  clearOutside_ = false;
}

void VtRenderer::start(std::string& out) {
  out += "\x1b[?7l\x1b>\x1b[?25l";
  visibility_ = Visibility::Hidden;
}

void VtRenderer::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  // A resized terminal may have reflowed old lines into the space around
  // the screen.
  clearOutside_ = true;
  // The cursor keeps its shape across a size change.
  forgetPicture();
}

void VtRenderer::invalidate() {
  forgetPicture();
  // A stop gave the terminal its own shape back, and a shell may have set
  // another meanwhile.
  style_ = UnknownStyle;
}

void VtRenderer::forgetPicture() {
  repaintAll_ = true;
  noticeShown_ = false;
  positionKnown_ = false;
  attributesKnown_ = false;
  visibility_ = Visibility::Unknown;
  characterSet_ = CharacterSet::Unknown;
}

bool VtRenderer::tooSmall() const { return rows_ < SmallestRows || columns_ < SmallestColumns; }

// The screen does not fit: one line in the top-left corner says so, and
// the frames are kept so that the screen shows in full once it fits.
void VtRenderer::renderNotice(const Frame& frame, std::string& out) {
  if (frame.cells) shown_ = *frame.cells;
  frameRow_ = frame.cursorRow;
  frameColumn_ = frame.cursorColumn;
  frameShape_ = frame.cursorShape;
  hideForDrawing(out);
  if (!noticeShown_) {
    auto sizeText = [](int columns, int rows) { return std::to_string(columns) + "x" + std::to_string(rows); };
    const std::string needed = sizeText(SmallestColumns, SmallestRows);
    const std::string size = sizeText(columns_, rows_);
    std::string notice = "ircpaint needs a terminal of " + needed + "; this one is " + size;
    if (notice.size() > static_cast<std::size_t>(columns_)) notice = "ircpaint needs " + needed + ", not " + size;
    notice.resize(std::min(notice.size(), static_cast<std::size_t>(columns_)));
    out += "\x1b[0m\x1b[2J\x1b[1;1H";
    if (options_.charset && characterSet_ != CharacterSet::Text) {
      out += "\x1b(B";
      characterSet_ = CharacterSet::Text;
    }
    out += notice;
    attributesKnown_ = false;
    positionKnown_ = false;
    noticeShown_ = true;
  }
  if (frame.bells > 0) out.push_back('\a');
}

int VtRenderer::visibleRows() const { return std::min(rows_, ScreenRows); }
int VtRenderer::visibleColumns() const { return std::min(columns_, ScreenColumns); }

void VtRenderer::hideForDrawing(std::string& out) {
  if (visibility_ == Visibility::Hidden) return;
  out += "\x1b[?25l";
  visibility_ = Visibility::Hidden;
}

void VtRenderer::moveTo(int row, int column, std::string& out) {
  if (positionKnown_ && row == row_ && column == column_) return;
  out += "\x1b[";
  appendNumber(row + 1, out);
  out.push_back(';');
  appendNumber(column + 1, out);
  out.push_back('H');
  positionKnown_ = true;
  row_ = row;
  column_ = column;
}

void VtRenderer::setAttributes(const Cell& cell, std::string& out) {
  const pc::SgrColours to{cell.fore & 15, cell.back & 7, cell.blink};
  pc::appendColourChange(out, attributesKnown_ ? &colours_ : nullptr, to, options_.trueColor);
  attributesKnown_ = true;
  colours_ = to;
}

void VtRenderer::appendStyle(int style, std::string& out) const {
  if (options_.linuxConsole) {
    // The console's own sizes: 0 its default, 2 underline, 4 lower half.
    out += "\x1b[?";
    appendNumber(style == 4 ? 2 : style == 2 ? 4 : 0, out);
    out.push_back('c');
  } else {
    out += "\x1b[";
    appendNumber(style, out);
    out += " q";
  }
}

void VtRenderer::appendGlyph(std::uint8_t code, std::string& out) {
  if (!options_.charset) {
    out += pc::cp437Glyph(code);
    return;
  }
  // Line characters come from the line-drawing set, switched in and out
  // with G0 as curses programs do.
  const ShownGlyph& glyph = options_.charset->glyph(code);
  const CharacterSet set = glyph.lineDrawing ? CharacterSet::LineDrawing : CharacterSet::Text;
  if (set != characterSet_) {
    out += glyph.lineDrawing ? "\x1b(0" : "\x1b(B";
    characterSet_ = set;
  }
  out += glyph.bytes;
}

void VtRenderer::render(const Frame& frame, std::string& out) {
  if (tooSmall()) {
    renderNotice(frame, out);
    return;
  }
  const int rows = visibleRows();
  const int columns = visibleColumns();

  // A cleared screen goes out as one erase in the blank's colours; the diff
  // below then draws only what stands on it.
  if (frame.cleared && frame.cells && options_.eraseFillsColour) {
    hideForDrawing(out);
    setAttributes(frame.clearedTo, out);
    out += "\x1b[2J";
    Cell blank = frame.clearedTo;
    blank.ch = 32;
    for (auto& row : shown_) row.fill(blank);
    repaintAll_ = false;
    // The erase also reached the area around the screen, in these colours.
    clearOutside_ = true;
  }

  // Old shell text must not stand beside the editor's screen.
  if ((frame.cleared || clearOutside_) && (rows_ > ScreenRows || columns_ > ScreenColumns)) {
    hideForDrawing(out);
    out += "\x1b[0m";
    attributesKnown_ = false;
    if (columns_ > ScreenColumns) {
      for (int r = 0; r < rows; ++r) {
        moveTo(r, ScreenColumns, out);
        out += "\x1b[K";
      }
    }
    if (rows_ > ScreenRows) {
      moveTo(ScreenRows, 0, out);
      out += "\x1b[J";
    }
  }
  clearOutside_ = false;

  if (frame.cells) {
    const ScreenCells& cells = *frame.cells;
    for (int r = 0; r < ScreenRows; ++r) {
      const auto& want = cells[static_cast<std::size_t>(r)];
      auto& have = shown_[static_cast<std::size_t>(r)];
      if (!repaintAll_ && std::memcmp(want.data(), have.data(), sizeof want) == 0) continue;
      for (int c = 0; c < ScreenColumns; ++c) {
        const Cell& cell = want[static_cast<std::size_t>(c)];
        Cell& old = have[static_cast<std::size_t>(c)];
        if (!repaintAll_ && old == cell) continue;
        old = cell;
        if (r >= rows || c >= columns) continue;
        hideForDrawing(out);
        moveTo(r, c, out);
        setAttributes(cell, out);
        appendGlyph(cell.ch, out);
        // With auto-wrap off the cursor sticks at the last column, but not
        // every terminal agrees where: go by an absolute move from there.
        if (c + 1 >= columns_) {
          positionKnown_ = false;
        } else {
          column_ = c + 1;
        }
      }
    }
    repaintAll_ = false;
  }

  frameRow_ = frame.cursorRow;
  frameColumn_ = frame.cursorColumn;
  frameShape_ = frame.cursorShape;
  if (frame.cursorShape == CursorShape::Hidden) {
    hideForDrawing(out);
  } else {
    const int style = frame.cursorShape == CursorShape::Underline ? 4 : 2;
    if (style != style_) {
      appendStyle(style, out);
      style_ = style;
    }
    moveTo(std::clamp(frame.cursorRow, 1, rows) - 1, std::clamp(frame.cursorColumn, 1, columns) - 1, out);
    if (visibility_ != Visibility::Visible) {
      out += "\x1b[?25h";
      visibility_ = Visibility::Visible;
    }
  }
  if (frame.bells > 0) out.push_back('\a');
}

void VtRenderer::repaint(std::string& out) {
  const ScreenCells cells = shown_;
  Frame frame;
  frame.cells = &cells;
  frame.cursorRow = frameRow_;
  frame.cursorColumn = frameColumn_;
  frame.cursorShape = frameShape_;
  repaintAll_ = true;
  render(frame, out);
}

void VtRenderer::restoreBytes(int row, int column, std::string& out) const {
  out += "\x1b[0m";
  if (options_.charset) out += "\x1b(B";
  out += "\x1b[";
  appendNumber(std::clamp(row, 1, visibleRows()), out);
  out.push_back(';');
  appendNumber(std::clamp(column, 1, visibleColumns()), out);
  out.push_back('H');
  if (style_ != OwnStyle) appendStyle(OwnStyle, out);
  out += "\x1b[?25h\x1b[?7h";
}

void VtRenderer::restore(int row, int column, std::string& out) {
  restoreBytes(row, column, out);
  attributesKnown_ = false;
  positionKnown_ = true;
  row_ = std::clamp(row, 1, visibleRows()) - 1;
  column_ = std::clamp(column, 1, visibleColumns()) - 1;
  style_ = OwnStyle;
  visibility_ = Visibility::Visible;
  characterSet_ = CharacterSet::Text;
}

}  // namespace ircpaint::terminal
