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

// Row 25 lies outside the scroll region and holds only the function-key
// line, and the editor screen uses rows 1..23 only, so a terminal of 23
// rows (tmux's pane of 24 with its status line) is enough: rows below it
// stay off the terminal while the program runs and are written out at its
// end.
constexpr int SmallestRows = ScreenRows - 2;
constexpr int SmallestColumns = ScreenColumns;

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
  hideOwed_ = false;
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

VtRenderer::Place VtRenderer::place() const {
  return Place{positionKnown_, columnKnown_, row_, column_, attributesKnown_, colours_};
}

VtRenderer::Place VtRenderer::placeAfter(int row, int column) const {
  const Cell& cell = (*currentCells_)[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  return Place{true, column + 1 < columns_, row, column + 1, true, pc::SgrColours{cell.fore & 15, cell.back & 7, cell.blink}};
}

int VtRenderer::rewriteLength(const Place& at, int row, int from, int to) const {
  if (repaintAll_ || !at.coloursKnown) return -1;
  const auto& cells = shown_[static_cast<std::size_t>(row)];
  int length = 0;
  for (int c = from; c < to; ++c) {
    const Cell& cell = cells[static_cast<std::size_t>(c)];
    if (pc::SgrColours{cell.fore & 15, cell.back & 7, cell.blink} != at.colours) return -1;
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

// Forward: a CUF, or the cells in between written again when they are few
// and cheaper; back: backspaces or a CUB.
int VtRenderer::horizontalLength(const Place& at, int row, int from, int to) const {
  const int distance = to - from;
  if (distance == 0) return 0;
  if (distance < 0) return std::min(-distance, cursorStepLength(-distance));
  const int step = cursorStepLength(distance);
  // A glyph is at least one byte: only a short way can be cheaper written.
  if (distance < step) {
    const int rewrite = rewriteLength(at, row, from, to);
    if (rewrite >= 0 && rewrite < step) return rewrite;
  }
  return step;
}

void VtRenderer::appendHorizontal(int row, int from, int to, std::string& out) {
  const int distance = to - from;
  if (distance > 0) {
    const int step = cursorStepLength(distance);
    const int rewrite = distance < step ? rewriteLength(place(), row, from, to) : -1;
    if (rewrite >= 0 && rewrite < step) {
      const auto& cells = shown_[static_cast<std::size_t>(row)];
      for (int c = from; c < to; ++c) appendGlyph(cells[static_cast<std::size_t>(c)].ch, out);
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

namespace {

int verticalLength(int down) {
  return down == 0 ? 0 : down > 0 ? std::min(down, cursorStepLength(down)) : cursorStepLength(-down);
}

}  // namespace

int VtRenderer::moveLength(const Place& from, int row, int column) const {
  if (from.known && from.columnKnown && row == from.row && column == from.column) return 0;
  int best = cursorPositionLength(row, column);
  if (from.known) {
    const int vertical = verticalLength(row - from.row);
    if (from.columnKnown) best = std::min(best, vertical + horizontalLength(from, row, from.column, column));
    best = std::min(best, 1 + vertical + horizontalLength(from, row, 0, column));
  }
  return best;
}

// Down goes by line feeds (the output is raw: no carriage return is added,
// and the cursor never goes below the terminal's last row, where one would
// scroll) or a CUD; up by a CUU. A carriage return first, then across from
// the first column, is a way too, and the only relative one after a glyph
// in the last column.
void VtRenderer::moveTo(int row, int column, std::string& out) {
  const Place from = place();
  if (from.known && from.columnKnown && row == row_ && column == column_) return;
  const int best = moveLength(from, row, column);
  const int down = row - row_;
  const int vertical = verticalLength(down);
  if (best == cursorPositionLength(row, column) || !from.known) {
    appendCursorPosition(row, column, out);
  } else {
    const bool relative = from.columnKnown && vertical + horizontalLength(from, row, column_, column) == best;
    if (!relative) out.push_back('\r');
    if (down > 0 && down <= cursorStepLength(down)) {
      out.append(static_cast<std::size_t>(down), '\n');
    } else if (down > 0) {
      appendCursorStep(CursorStep::Down, down, out);
    } else if (down < 0) {
      appendCursorStep(CursorStep::Up, -down, out);
    }
    appendHorizontal(row, relative ? column_ : 0, column, out);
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

void VtRenderer::collectRuns(const ScreenCells& cells) {
  runs_.clear();
  const int rows = visibleRows();
  const int columns = visibleColumns();
  for (int r = 0; r < ScreenRows; ++r) {
    const auto& want = cells[static_cast<std::size_t>(r)];
    auto& have = shown_[static_cast<std::size_t>(r)];
    if (!repaintAll_ && std::memcmp(want.data(), have.data(), sizeof want) == 0) continue;
    for (int c = 0; c < ScreenColumns; ++c) {
      const Cell& cell = want[static_cast<std::size_t>(c)];
      Cell& old = have[static_cast<std::size_t>(c)];
      if (!repaintAll_ && old == cell) continue;
      if (r >= rows || c >= columns) {
        old = cell;
        continue;
      }
      if (!runs_.empty() && runs_.back().row == r && runs_.back().to == c) {
        ++runs_.back().to;
      } else {
        runs_.push_back(Run{r, c, c + 1});
      }
    }
  }
}

// Screen order unless another order of the runs is cheaper in moves and
// colour changes (what the runs write themselves is the same in every
// order). Every order is tried, by dynamic programming over the runs
// written so far and the last one (Held and Karp's way).
bool VtRenderer::cheapestOrder(const Frame& frame, Order& order) const {
  const std::size_t n = runs_.size();
  if (n < 2 || n > MaxOrdered || repaintAll_) return false;
  const ScreenCells& cells = *frame.cells;
  const bool placeCursor = frame.cursorShape != CursorShape::Hidden;
  const int endRow = std::clamp(frame.cursorRow, 1, visibleRows()) - 1;
  const int endColumn = std::clamp(frame.cursorColumn, 1, visibleColumns()) - 1;
  std::string scratch;
  // From a place to the start of a run, in its first cell's colours.
  auto reach = [&](const Place& from, const Run& to) {
    const Cell& cell = cells[static_cast<std::size_t>(to.row)][static_cast<std::size_t>(to.from)];
    scratch.clear();
    pc::appendColourChange(scratch, from.coloursKnown ? &from.colours : nullptr,
                           pc::SgrColours{cell.fore & 15, cell.back & 7, cell.blink}, options_.trueColor);
    return moveLength(from, to.row, to.from) + static_cast<int>(scratch.size());
  };
  std::array<std::array<int, MaxOrdered>, MaxOrdered> step{};
  std::array<int, MaxOrdered> first{};
  std::array<int, MaxOrdered> last{};
  for (std::size_t b = 0; b < n; ++b) {
    first[b] = reach(place(), runs_[b]);
    const Place end = placeAfter(runs_[b].row, runs_[b].to - 1);
    last[b] = placeCursor ? moveLength(end, endRow, endColumn) : 0;
    for (std::size_t a = 0; a < n; ++a) step[b][a] = a == b ? 0 : reach(end, runs_[a]);
  }
  constexpr int Infinite = 1 << 28;
  constexpr std::size_t States = std::size_t{1} << MaxOrdered;
  std::array<std::array<int, MaxOrdered>, States> cost{};
  std::array<std::array<std::size_t, MaxOrdered>, States> previous{};
  const std::size_t all = (std::size_t{1} << n) - 1;
  for (std::size_t mask = 1; mask <= all; ++mask) cost[mask].fill(Infinite);
  for (std::size_t b = 0; b < n; ++b) cost[std::size_t{1} << b][b] = first[b];
  for (std::size_t mask = 1; mask <= all; ++mask) {
    for (std::size_t a = 0; a < n; ++a) {
      if (cost[mask][a] >= Infinite) continue;
      for (std::size_t b = 0; b < n; ++b) {
        const std::size_t next = mask | (std::size_t{1} << b);
        if (next == mask || cost[mask][a] + step[a][b] >= cost[next][b]) continue;
        cost[next][b] = cost[mask][a] + step[a][b];
        previous[next][b] = a;
      }
    }
  }
  int best = first[0] + last[n - 1];
  for (std::size_t i = 1; i < n; ++i) best += step[i - 1][i];
  std::size_t end = n;
  for (std::size_t a = 0; a < n; ++a) {
    if (cost[all][a] + last[a] < best) {
      best = cost[all][a] + last[a];
      end = a;
    }
  }
  // Ties keep the screen order.
  if (end == n) return false;
  for (std::size_t i = n, mask = all; i-- > 0;) {
    order[i] = end;
    const std::size_t before = previous[mask][end];
    mask &= ~(std::size_t{1} << end);
    end = before;
  }
  return true;
}

void VtRenderer::drawRuns(const Frame& frame, std::string& out) {
  const ScreenCells& cells = *frame.cells;
  currentCells_ = &cells;
  Order order{};
  const bool ordered = cheapestOrder(frame, order);
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[ordered ? order[i] : i];
    auto& have = shown_[static_cast<std::size_t>(run.row)];
    moveTo(run.row, run.from, out);
    for (int c = run.from; c < run.to; ++c) {
      const Cell& cell = cells[static_cast<std::size_t>(run.row)][static_cast<std::size_t>(c)];
      have[static_cast<std::size_t>(c)] = cell;
      setAttributes(cell, out);
      appendGlyph(cell.ch, out);
    }
    // With auto-wrap off the cursor sticks at the last column, but not
    // every terminal agrees where: only the row is sure from there.
    if (run.to >= columns_) {
      columnKnown_ = false;
    } else {
      column_ = run.to;
    }
  }
  currentCells_ = nullptr;
}

void VtRenderer::render(const Frame& frame, std::string& out) {
  if (tooSmall()) {
    renderNotice(frame, out);
    return;
  }
  if (!(frame.cleared && frame.cells && options_.eraseFillsColour)) {
    renderFrame(frame, nullptr, out);
    return;
  }
  // A cleared screen: an erase in the blank's colours, or in those of the
  // frame's most common blank, or none at all (drawn over what the
  // terminal shows): whichever sends the fewest bytes.
  std::array<int, 256> blanks{};
  for (const auto& row : *frame.cells) {
    for (const Cell& c : row) {
      if (c.ch == 32 && !c.blink) ++blanks[static_cast<std::size_t>((c.fore & 15) * 8 + (c.back & 7))];
    }
  }
  const auto most = static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
  const Cell common{32, static_cast<std::uint8_t>(most / 8), static_cast<std::uint8_t>(most % 8), false};
  const Cell cleared{32, static_cast<std::uint8_t>(frame.clearedTo.fore & 15),
                     static_cast<std::uint8_t>(frame.clearedTo.back & 7), frame.clearedTo.blink};
  const Cell* choices[] = {&cleared, &common, nullptr};
  std::string best;
  std::string trial;
  VtRenderer chosen = *this;
  bool first = true;
  for (const Cell* erase : choices) {
    if (erase == &common && common == cleared) continue;
    if (!erase && repaintAll_) continue;
    VtRenderer attempt = *this;
    trial.clear();
    attempt.renderFrame(frame, erase, trial);
    if (first || trial.size() < best.size()) {
      best.swap(trial);
      chosen = std::move(attempt);
      first = false;
    }
  }
  *this = std::move(chosen);
  out += best;
}

void VtRenderer::renderFrame(const Frame& frame, const Cell* erase, std::string& out) {
  const int rows = visibleRows();
  const int columns = visibleColumns();
  // The frame's bytes start here; the cursor is hidden in front of them
  // once it is known whether it has to be.
  const std::size_t start = out.size();
  bool drew = false;
  moved_ = false;

  // A cleared screen goes out as one erase; the diff below then draws only
  // what stands on it.
  if (erase) {
    drew = true;
    moved_ = true;
    setAttributes(*erase, out);
    out += "\x1b[2J";
    for (auto& row : shown_) row.fill(*erase);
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
    collectRuns(*frame.cells);
    if (!runs_.empty()) drew = true;
    drawRuns(frame, out);
    repaintAll_ = false;
  }

  frameRow_ = frame.cursorRow;
  frameColumn_ = frame.cursorColumn;
  frameShape_ = frame.cursorShape;
  const auto hideFirst = [&] {
    hideOwed_ = false;
    if (visibility_ == Visibility::Hidden) return;
    out.insert(start, "\x1b[?25l");
    visibility_ = Visibility::Hidden;
  };
  if (frame.cursorShape == CursorShape::Hidden) {
    // Hidden without drawing: the next frame may well show the cursor
    // where it stands (line entry hides it while it looks for more keys),
    // so the hide waits until the program does.
    if (drew || visibility_ != Visibility::Visible) {
      hideFirst();
    } else {
      hideOwed_ = true;
    }
  } else {
    hideOwed_ = false;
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

void VtRenderer::beforeWait(std::string& out) {
  if (!hideOwed_) return;
  hideOwed_ = false;
  hideForDrawing(out);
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
  hideOwed_ = false;
  characterSet_ = CharacterSet::Text;
}

}  // namespace ircpaint::terminal
