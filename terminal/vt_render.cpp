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

int digitCount(int n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

}  // namespace

void appendCursorPosition(int row, int column, std::string& out) {
  out += "\x1b[";
  if (row > 0) appendNumber(row + 1, out);
  if (column > 0) {
    out.push_back(';');
    appendNumber(column + 1, out);
  }
  out.push_back('H');
}

int cursorPositionLength(int row, int column) {
  return 3 + (row > 0 ? digitCount(row + 1) : 0) + (column > 0 ? 1 + digitCount(column + 1) : 0);
}

void appendCursorStep(CursorStep step, int count, std::string& out) {
  out += "\x1b[";
  if (count > 1) appendNumber(count, out);
  out.push_back(static_cast<char>(step));
}

int cursorStepLength(int count) { return count > 1 ? 3 + digitCount(count) : 3; }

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
  columnKnown_ = false;
  attributesKnown_ = false;
  visibility_ = Visibility::Unknown;
  characterSet_ = CharacterSet::Unknown;
}

bool VtRenderer::tooSmall() const { return rows_ < ScreenRows || columns_ < ScreenColumns; }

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
    const std::string needed = sizeText(ScreenColumns, ScreenRows);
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

int VtRenderer::rewriteLength(int row, int from, int to) const {
  if (repaintAll_ || !attributesKnown_) return -1;
  const auto& cells = shown_[static_cast<std::size_t>(row)];
  int length = 0;
  for (int c = from; c < to; ++c) {
    const Cell& cell = cells[static_cast<std::size_t>(c)];
    if (pc::SgrColours{cell.fore & 15, cell.back & 7, cell.blink} != colours_) return -1;
    if (options_.charset) {
      const ShownGlyph& glyph = options_.charset->glyph(cell.ch);
      if ((glyph.lineDrawing ? CharacterSet::LineDrawing : CharacterSet::Text) != characterSet_) return -1;
      length += static_cast<int>(glyph.bytes.size());
    } else {
      length += static_cast<int>(pc::cp437Glyph(cell.ch).size());
    }
  }
  return length;
}

void VtRenderer::appendRewrite(int row, int from, int to, std::string& out) {
  const auto& cells = shown_[static_cast<std::size_t>(row)];
  for (int c = from; c < to; ++c) appendGlyph(cells[static_cast<std::size_t>(c)].ch, out);
}

// Forward: a CUF, or the cells in between written again when they are few
// and cheaper; back: backspaces or a CUB.
int VtRenderer::horizontalLength(int row, int from, int to) const {
  const int distance = to - from;
  if (distance == 0) return 0;
  if (distance < 0) return std::min(-distance, cursorStepLength(-distance));
  const int step = cursorStepLength(distance);
  // A glyph is at least one byte: only a short way can be cheaper written.
  if (distance < step) {
    const int rewrite = rewriteLength(row, from, to);
    if (rewrite >= 0 && rewrite < step) return rewrite;
  }
  return step;
}

void VtRenderer::appendHorizontal(int row, int from, int to, std::string& out) {
  const int distance = to - from;
  if (distance > 0) {
    const int step = cursorStepLength(distance);
    const int rewrite = distance < step ? rewriteLength(row, from, to) : -1;
    if (rewrite >= 0 && rewrite < step) {
      appendRewrite(row, from, to, out);
    } else {
      appendCursorStep(CursorStep::Forward, distance, out);
    }
  } else if (distance < 0) {
    if (-distance <= cursorStepLength(-distance)) {
      out.append(static_cast<std::size_t>(-distance), '\b');
    } else {
      appendCursorStep(CursorStep::Back, -distance, out);
    }
  }
}

// Down goes by line feeds (the output is raw: no carriage return is added,
// and the cursor never goes below the terminal's last row, where one would
// scroll) or a CUD; up by a CUU. A carriage return first, then across from
// the first column, is a way too, and the only relative one after a glyph
// in the last column.
void VtRenderer::moveTo(int row, int column, std::string& out) {
  if (positionKnown_ && columnKnown_ && row == row_ && column == column_) return;
  enum class Way { Absolute, Relative, FromReturn } way = Way::Absolute;
  int best = cursorPositionLength(row, column);
  const int down = row - row_;
  if (positionKnown_) {
    const int vertical = down == 0 ? 0 : down > 0 ? std::min(down, cursorStepLength(down)) : cursorStepLength(-down);
    if (columnKnown_ && vertical + horizontalLength(row, column_, column) < best) {
      way = Way::Relative;
      best = vertical + horizontalLength(row, column_, column);
    }
    if (1 + vertical + horizontalLength(row, 0, column) < best) way = Way::FromReturn;
  }
  if (way == Way::Absolute) {
    appendCursorPosition(row, column, out);
  } else {
    if (way == Way::FromReturn) out.push_back('\r');
    if (down > 0 && down <= cursorStepLength(down)) {
      out.append(static_cast<std::size_t>(down), '\n');
    } else if (down > 0) {
      appendCursorStep(CursorStep::Down, down, out);
    } else if (down < 0) {
      appendCursorStep(CursorStep::Up, -down, out);
    }
    appendHorizontal(row, way == Way::FromReturn ? 0 : column_, column, out);
  }
  positionKnown_ = true;
  columnKnown_ = true;
  row_ = row;
  column_ = column;
  moved_ = true;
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
  // The frame's bytes start here; the cursor is hidden in front of them
  // once it is known whether it has to be.
  const std::size_t start = out.size();
  bool drew = false;
  moved_ = false;

  // A cleared screen goes out as one erase in the blank's colours; the diff
  // below then draws only what stands on it.
  if (frame.cleared && frame.cells && options_.eraseFillsColour) {
    drew = true;
    moved_ = true;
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
    drew = true;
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
        drew = true;
        moveTo(r, c, out);
        setAttributes(cell, out);
        appendGlyph(cell.ch, out);
        // With auto-wrap off the cursor sticks at the last column, but not
        // every terminal agrees where: only the row is sure from there.
        if (c + 1 >= columns_) {
          columnKnown_ = false;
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
  const auto hideFirst = [&] {
    if (visibility_ == Visibility::Hidden) return;
    out.insert(start, "\x1b[?25l");
    visibility_ = Visibility::Hidden;
  };
  if (frame.cursorShape == CursorShape::Hidden) {
    hideFirst();
  } else {
    const int style = frame.cursorShape == CursorShape::Underline ? 4 : 2;
    if (style != style_) {
      appendStyle(style, out);
      style_ = style;
    }
    moveTo(std::clamp(frame.cursorRow, 1, rows) - 1, std::clamp(frame.cursorColumn, 1, columns) - 1, out);
    // A frame that only wrote where the cursor stood, and left it where it
    // must be (a character typed at a prompt), keeps it in sight.
    if (drew && (moved_ || visibility_ != Visibility::Visible)) hideFirst();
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
  columnKnown_ = true;
  style_ = OwnStyle;
  visibility_ = Visibility::Visible;
  characterSet_ = CharacterSet::Text;
}

}  // namespace ircpaint::terminal
