#include "terminal/vt_render.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// A sequence of one parameter that is left out when it is 1.
void appendCounted(int count, char final, std::string& out) {
  out += "\x1b[";
  if (count > 1) appendNumber(count, out);
  out.push_back(final);
}

int countedLength(int count) { return count > 1 ? 3 + digitCount(count) : 3; }

// Row 25 lies outside the scroll region and holds only the function-key
// line, and the editor screen uses rows 1..23 only, so a terminal of 23
// rows (tmux's pane of 24 with its status line) is enough: rows below it
// stay off the terminal while the program runs and are written out at its
// end.
constexpr int SmallestRows = ScreenRows - 2;
constexpr int SmallestColumns = ScreenColumns;

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Codes that show as a plain blank, which an erase leaves too.
bool isBlank(const ScreenCell& cell) { return (cell.ch == 32 || cell.ch == 0 || cell.ch == 255) && !cell.blink; }

pc::SgrColours coloursOf(const ScreenCell& cell) { return pc::SgrColours{cell.fore & 15, cell.back & 15, cell.blink}; }

// The rows a new line scrolls; row 25 is the function-key line.
constexpr int ScrolledRows = ScreenRows - 1;

// A cell that shows something: a glyph, or a background other than black.
bool inUse(const ScreenCell& cell) { return !isBlank(cell) || (cell.back & 15) != 0; }

// The columns of a row up to its last cell in use; 0 when it has none.
int usedColumns(const std::array<ScreenCell, ScreenColumns>& row) {
  for (int c = ScreenColumns; c > 0; --c) {
    if (inUse(row[static_cast<std::size_t>(c - 1)])) return c;
  }
  return 0;
}

// The last row of rows first..last (from 1) that has a cell in use; 0 when
// none has.
int lastRowInUse(const ScreenCells& cells, int first, int last) {
  for (int r = last; r >= first; --r) {
    if (usedColumns(cells[static_cast<std::size_t>(r - 1)]) > 0) return r;
  }
  return 0;
}

}  // namespace

// As the terminal descriptions of these TERMs declare them. The old xterm
// entries (xterm-color, -mono, -r5, -r6) and rxvt's plain ones have no ECH;
// GNU screen and tmux have neither ECH nor REP, only xterm's own entries
// REP; vt100 and an unknown TERM only what every terminal has.
VtOptions termOptions(std::string_view term) {
  VtOptions options;
  options.linuxConsole = term == "linux";
  for (std::string_view kind : {"xterm", "linux", "tmux", "rxvt", "vte", "alacritty", "kitty", "foot", "st-",
                                "konsole", "gnome", "wezterm", "putty", "iterm"}) {
    if (startsWith(term, kind)) options.eraseFillsColour = true;
  }
  const auto among = [term](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), term) != names.end();
  };
  const bool oldEntry = among({"xterm-color", "xterm-mono", "xterm-r5", "xterm-r6", "rxvt", "rxvt-basic", "rxvt-m"});
  const bool screenLike = startsWith(term, "screen") || startsWith(term, "tmux");
  options.eraseCharacters = options.eraseFillsColour && !oldEntry && !screenLike;
  options.repeatGlyph = among({"xterm", "xterm-256color", "xterm-debian", "xterm-vt220", "xterm-direct"});
  options.absoluteMoves = options.eraseCharacters || screenLike || startsWith(term, "rxvt");
  return options;
}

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
  appendCounted(count, static_cast<char>(step), out);
}

int cursorStepLength(int count) { return countedLength(count); }

class VtRenderer::Drawing {
 public:
  Drawing(VtOptions options, int rows, int columns) : options_(std::move(options)) {
    resize(rows, columns);
    // What stands around the screen at start is left to the first clear.
    clearOutside_ = false;
  }

  void start(std::string& out);
  void resize(int rows, int columns);
  void invalidate();
  void render(const Frame& frame, std::string& out);
  void repaint(std::string& out);
  void beforeWait(std::string& out);
  void restore(std::string& out);
  void restoreBytes(std::string& out) const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  enum class Visibility { Unknown, Hidden, Visible };
  // Which set the terminal's G0 holds (only with a charset).
  enum class CharacterSet { Unknown, Text, LineDrawing };
  // Cursor styles as DECSCUSR numbers; 0: the terminal's own.
  static constexpr int OwnStyle = 0;
  static constexpr int UnknownStyle = -1;

  // Where the cursor stands and which colours are set, known or not.
  struct Place {
    bool known = false;
    bool columnKnown = false;
    int row = 0;
    int column = 0;
    bool coloursKnown = false;
    pc::SgrColours colours;
  };
  // The ways from one place to another: an absolute position; up or down,
  // then across (relative moves or cells written again), after a carriage
  // return or not; up or down, then the column alone.
  enum class Way { Stay, Position, Across, FromLineStart, ToColumn };
  struct Move {
    int length;
    Way way;
  };
  struct Run {
    int row, from, to;  // columns from..to-1
  };
  // Writes the runs in the order that costs the fewest bytes, for frames
  // of few runs; in screen order otherwise.
  static constexpr std::size_t MaxOrdered = 8;
  using Order = std::array<std::size_t, MaxOrdered>;

  void forgetPicture();
  bool tooSmall() const;
  void renderNotice(const Frame& frame, std::string& out);
  // The last hidden row of the scroll region in use (a terminal of 23 rows
  // hides row 24), 0 when none is.
  int hiddenRowsEnd() const;
  // The last row of the terminal that shows something, 0 when none does.
  int lastRowShown() const;
  void appendPlaceBelow(std::string& out) const;
  void appendGiveBack(std::string& out) const;
  void hideForDrawing(std::string& out);
  Place place() const;
  // The place after writing the cell at (row, column).
  Place placeAfter(int row, int column) const;
  // The cheapest way from a place to (row, column) that the renderer knows.
  Move planMove(const Place& from, int row, int column) const;
  int moveLength(const Place& from, int row, int column) const { return planMove(from, row, column).length; }
  void moveTo(int row, int column, std::string& out);
  int verticalLength(int fromRow, int toRow) const;
  void appendVertical(int fromRow, int toRow, std::string& out) const;
  // Bytes of writing again the cells of the row from column `from` up to
  // `to` (not included) as they stand, in the place's colours; -1 when one
  // of them would need other colours or another character set.
  int rewriteLength(const Place& at, int row, int from, int to) const;
  // The shortest way across the row from column `from` to `to`.
  int horizontalLength(const Place& at, int row, int from, int to) const;
  void appendHorizontal(int row, int from, int to, std::string& out);
  // The changed cells of the frame as runs along the rows; cells outside a
  // smaller terminal are taken as shown at once.
  void collectRuns(const ScreenCells& cells);
  bool cheapestOrder(const Frame& frame, Order& order) const;
  void drawRuns(const Frame& frame, std::string& out);
  // Writes the cells from `column` that equal its cell, up to `end`, in the
  // shortest way; returns the column after them.
  int drawStretch(int row, int column, int end, std::string& out);
  // Cells that differ from what the terminal shows (all when unknown).
  int changedCells(const ScreenCells& cells) const;
  // One frame, with the screen first sent as an erase in the colours of
  // `erase` or, without one, drawn over what the terminal shows.
  void renderFrame(const Frame& frame, const ScreenCell* erase, std::string& out);
  void eraseScreen(const ScreenCell& erase, std::string& out);
  void blankOutside(const Frame& frame, std::string& out);
  void placeCursor(const Frame& frame, std::size_t start, bool drew, std::string& out);
  void setAttributes(const ScreenCell& cell, std::string& out);
  void appendStyle(int style, std::string& out) const;
  void appendGlyph(std::uint8_t code, std::string& out);
  int glyphLength(std::uint8_t code) const;
  int visibleRows() const { return std::min(rows_, ScreenRows); }
  int visibleColumns() const { return std::min(columns_, ScreenColumns); }
  void leaveCursorAfter(int row, int column);

  VtOptions options_;
  int rows_ = ScreenRows;
  int columns_ = ScreenColumns;
  // What the terminal shows (for cells outside a small terminal: what it
  // would show).
  ScreenCells shown_{};
  bool repaintAll_ = true;
  bool clearOutside_ = false;
  bool noticeShown_ = false;
  // The terminal's cursor position (0-based) when known. After a glyph in
  // the last column only the row is: terminals differ in where the cursor
  // then stands.
  bool positionKnown_ = false;
  bool columnKnown_ = false;
  int row_ = 0;
  int column_ = 0;
  // The frame moved the cursor other than by writing glyphs.
  bool moved_ = false;
  // A frame hid the cursor without drawing: sent before the next wait.
  bool hideOwed_ = false;
  std::vector<Run> runs_;
  // The frame being drawn, while its runs are.
  const ScreenCells* currentCells_ = nullptr;
  // The terminal's current colours when known.
  bool attributesKnown_ = false;
  pc::SgrColours colours_;
  Visibility visibility_ = Visibility::Unknown;
  CharacterSet characterSet_ = CharacterSet::Unknown;
  int style_ = OwnStyle;
  // The last frame's cursor, for repaint.
  int frameRow_ = 1;
  int frameColumn_ = 1;
  CursorShape frameShape_ = CursorShape::Hidden;
};

void VtRenderer::Drawing::start(std::string& out) {
  out += "\x1b[?7l\x1b>\x1b[?25l";
  visibility_ = Visibility::Hidden;
}

void VtRenderer::Drawing::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  // A resized terminal may have reflowed old lines into the space around
  // the screen.
  clearOutside_ = true;
  // The cursor keeps its shape across a size change.
  forgetPicture();
}

void VtRenderer::Drawing::invalidate() {
  forgetPicture();
  // A stop gave the terminal its own shape back, and a shell may have set
  // another meanwhile.
  style_ = UnknownStyle;
}

void VtRenderer::Drawing::forgetPicture() {
  repaintAll_ = true;
  noticeShown_ = false;
  positionKnown_ = false;
  columnKnown_ = false;
  attributesKnown_ = false;
  visibility_ = Visibility::Unknown;
  hideOwed_ = false;
  characterSet_ = CharacterSet::Unknown;
}

bool VtRenderer::Drawing::tooSmall() const { return rows_ < SmallestRows || columns_ < SmallestColumns; }

// The screen does not fit: one line in the top-left corner says so, and
// the frames are kept so that the screen shows in full once it fits.
void VtRenderer::Drawing::renderNotice(const Frame& frame, std::string& out) {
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

void VtRenderer::Drawing::hideForDrawing(std::string& out) {
  if (visibility_ == Visibility::Hidden) return;
  out += "\x1b[?25l";
  visibility_ = Visibility::Hidden;
}

VtRenderer::Drawing::Place VtRenderer::Drawing::place() const {
  return Place{positionKnown_, columnKnown_, row_, column_, attributesKnown_, colours_};
}

VtRenderer::Drawing::Place VtRenderer::Drawing::placeAfter(int row, int column) const {
  const ScreenCell& cell = (*currentCells_)[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  return Place{true, column + 1 < columns_, row, column + 1, true, coloursOf(cell)};
}

int VtRenderer::Drawing::glyphLength(std::uint8_t code) const {
  return static_cast<int>(options_.charset ? options_.charset->glyph(code).bytes.size() : pc::cp437Glyph(code).size());
}

int VtRenderer::Drawing::rewriteLength(const Place& at, int row, int from, int to) const {
  if (repaintAll_ || !at.coloursKnown) return -1;
  const auto& cells = shown_[static_cast<std::size_t>(row)];
  int length = 0;
  for (int c = from; c < to; ++c) {
    const ScreenCell& cell = cells[static_cast<std::size_t>(c)];
    if (coloursOf(cell) != at.colours) return -1;
    if (options_.charset) {
      const ShownGlyph& glyph = options_.charset->glyph(cell.ch);
      if ((glyph.lineDrawing ? CharacterSet::LineDrawing : CharacterSet::Text) != characterSet_) return -1;
    }
    length += glyphLength(cell.ch);
  }
  return length;
}

// Forward: a CUF, or the cells in between written again when they are few
// and cheaper; back: backspaces or a CUB.
int VtRenderer::Drawing::horizontalLength(const Place& at, int row, int from, int to) const {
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

void VtRenderer::Drawing::appendHorizontal(int row, int from, int to, std::string& out) {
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

// Down by line feeds (the output is raw: no carriage return is added, and
// the cursor never goes below the terminal's last row, where one would
// scroll) or a CUD; up by a CUU; either by the row alone (VPA) where the
// terminal has it and that is shorter.
int VtRenderer::Drawing::verticalLength(int fromRow, int toRow) const {
  const int down = toRow - fromRow;
  if (down == 0) return 0;
  const int relative = down > 0 ? std::min(down, cursorStepLength(down)) : cursorStepLength(-down);
  return options_.absoluteMoves ? std::min(relative, countedLength(toRow + 1)) : relative;
}

void VtRenderer::Drawing::appendVertical(int fromRow, int toRow, std::string& out) const {
  const int down = toRow - fromRow;
  if (down == 0) return;
  const int relative = down > 0 ? std::min(down, cursorStepLength(down)) : cursorStepLength(-down);
  if (options_.absoluteMoves && countedLength(toRow + 1) < relative) {
    appendCounted(toRow + 1, 'd', out);
  } else if (down > 0 && down <= cursorStepLength(down)) {
    out.append(static_cast<std::size_t>(down), '\n');
  } else if (down > 0) {
    appendCursorStep(CursorStep::Down, down, out);
  } else {
    appendCursorStep(CursorStep::Up, -down, out);
  }
}

// Ties go to the absolute position, then to the ways that follow it here.
// A carriage return first is the only relative way after a glyph in the
// last column; the column alone (CHA) is sure from there too.
VtRenderer::Drawing::Move VtRenderer::Drawing::planMove(const Place& from, int row, int column) const {
  if (from.known && from.columnKnown && row == from.row && column == from.column) return {0, Way::Stay};
  Move best{cursorPositionLength(row, column), Way::Position};
  if (!from.known) return best;
  const auto consider = [&best](int length, Way way) {
    if (length < best.length) best = Move{length, way};
  };
  const int vertical = verticalLength(from.row, row);
  if (from.columnKnown) consider(vertical + horizontalLength(from, row, from.column, column), Way::Across);
  consider(1 + vertical + horizontalLength(from, row, 0, column), Way::FromLineStart);
  if (options_.absoluteMoves) consider(vertical + countedLength(column + 1), Way::ToColumn);
  return best;
}

void VtRenderer::Drawing::moveTo(int row, int column, std::string& out) {
  const Move move = planMove(place(), row, column);
  switch (move.way) {
    case Way::Stay:
      return;
    case Way::Position:
      appendCursorPosition(row, column, out);
      break;
    case Way::Across:
      appendVertical(row_, row, out);
      appendHorizontal(row, column_, column, out);
      break;
    case Way::FromLineStart:
      out.push_back('\r');
      appendVertical(row_, row, out);
      appendHorizontal(row, 0, column, out);
      break;
    case Way::ToColumn:
      appendVertical(row_, row, out);
      appendCounted(column + 1, 'G', out);
      break;
  }
  positionKnown_ = true;
  columnKnown_ = true;
  row_ = row;
  column_ = column;
  moved_ = true;
}

void VtRenderer::Drawing::setAttributes(const ScreenCell& cell, std::string& out) {
  const pc::SgrColours to = coloursOf(cell);
  pc::appendColourChange(out, attributesKnown_ ? &colours_ : nullptr, to, options_.trueColor);
  attributesKnown_ = true;
  colours_ = to;
}

void VtRenderer::Drawing::appendStyle(int style, std::string& out) const {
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

void VtRenderer::Drawing::appendGlyph(std::uint8_t code, std::string& out) {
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

void VtRenderer::Drawing::collectRuns(const ScreenCells& cells) {
  runs_.clear();
  const int rows = visibleRows();
  const int columns = visibleColumns();
  for (int r = 0; r < ScreenRows; ++r) {
    const auto& want = cells[static_cast<std::size_t>(r)];
    auto& have = shown_[static_cast<std::size_t>(r)];
    if (!repaintAll_ && std::memcmp(want.data(), have.data(), sizeof want) == 0) continue;
    for (int c = 0; c < ScreenColumns; ++c) {
      const ScreenCell& cell = want[static_cast<std::size_t>(c)];
      ScreenCell& old = have[static_cast<std::size_t>(c)];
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

int VtRenderer::Drawing::changedCells(const ScreenCells& cells) const {
  if (repaintAll_) return ScreenRows * ScreenColumns;
  int changed = 0;
  for (int r = 0; r < visibleRows(); ++r) {
    const auto& want = cells[static_cast<std::size_t>(r)];
    const auto& have = shown_[static_cast<std::size_t>(r)];
    if (std::memcmp(want.data(), have.data(), sizeof want) == 0) continue;
    for (int c = 0; c < visibleColumns(); ++c) {
      changed += want[static_cast<std::size_t>(c)] == have[static_cast<std::size_t>(c)] ? 0 : 1;
    }
  }
  return changed;
}

// Screen order unless another order of the runs is cheaper in moves and
// colour changes (what the runs write themselves is the same in every
// order). Every order is tried, by dynamic programming over the runs
// written so far and the last one (Held and Karp's way).
bool VtRenderer::Drawing::cheapestOrder(const Frame& frame, Order& order) const {
  const std::size_t n = runs_.size();
  if (n < 2 || n > MaxOrdered || repaintAll_) return false;
  const ScreenCells& cells = *frame.cells;
  const bool showCursor = frame.cursorShape != CursorShape::Hidden;
  const int endRow = std::clamp(frame.cursorRow, 1, visibleRows()) - 1;
  const int endColumn = std::clamp(frame.cursorColumn, 1, visibleColumns()) - 1;
  std::string scratch;
  // From a place to the start of a run, in its first cell's colours.
  auto reach = [&](const Place& from, const Run& to) {
    const ScreenCell& cell = cells[static_cast<std::size_t>(to.row)][static_cast<std::size_t>(to.from)];
    scratch.clear();
    pc::appendColourChange(scratch, from.coloursKnown ? &from.colours : nullptr, coloursOf(cell), options_.trueColor);
    return moveLength(from, to.row, to.from) + static_cast<int>(scratch.size());
  };
  std::array<std::array<int, MaxOrdered>, MaxOrdered> step{};
  std::array<int, MaxOrdered> first{};
  std::array<int, MaxOrdered> last{};
  for (std::size_t b = 0; b < n; ++b) {
    first[b] = reach(place(), runs_[b]);
    const Place end = placeAfter(runs_[b].row, runs_[b].to - 1);
    last[b] = showCursor ? moveLength(end, endRow, endColumn) : 0;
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

// With auto-wrap off the cursor sticks at the last column, but not every
// terminal agrees where: only the row is sure from there.
void VtRenderer::Drawing::leaveCursorAfter(int row, int column) {
  positionKnown_ = true;
  row_ = row;
  if (column + 1 >= columns_) {
    columnKnown_ = false;
  } else {
    columnKnown_ = true;
    column_ = column + 1;
  }
}

// The cells written one by one, an ASCII glyph once and repeated (REP),
// or, for blanks on a terminal that erases in the current colours, an erase
// of that many characters (ECH, the cursor left at their start for the next
// move to pass) or of the rest of the row (EL): whichever is shortest. An
// erase may reach past `end` over cells that must be the same blank.
int VtRenderer::Drawing::drawStretch(int row, int column, int end, std::string& out) {
  const auto& want = (*currentCells_)[static_cast<std::size_t>(row)];
  auto& have = shown_[static_cast<std::size_t>(row)];
  const ScreenCell cell = want[static_cast<std::size_t>(column)];
  int stop = column + 1;
  while (stop < end && want[static_cast<std::size_t>(stop)] == cell) ++stop;
  int reach = stop;
  while (reach < visibleColumns() && want[static_cast<std::size_t>(reach)] == cell) ++reach;
  const int count = stop - column;
  const int glyph = glyphLength(cell.ch);

  enum class Kind { Glyphs, Repeat, EraseCharacters, EraseRow } kind = Kind::Glyphs;
  int best = count * glyph;
  const auto consider = [&](int length, Kind k) {
    if (length < best) {
      best = length;
      kind = k;
    }
  };
  // Only a glyph of one byte is repeated: tmux, among others, repeats
  // nothing after a UTF-8 glyph of more, and a legacy character set's
  // glyphs are not sure to be repeated as they were written.
  if (options_.repeatGlyph && !options_.charset && glyph == 1 && count > 1) {
    consider(glyph + countedLength(count - 1), Kind::Repeat);
  }
  int erased = count;
  if (isBlank(cell) && options_.eraseFillsColour) {
    // Beside a wider terminal's screen the space stays in default colours.
    if (reach == columns_ && columns_ <= ScreenColumns) consider(3, Kind::EraseRow);
    if (options_.eraseCharacters) {
      if (countedLength(reach - column) <= countedLength(count)) erased = reach - column;
      consider(countedLength(erased) + (stop < end ? cursorStepLength(count) : 0), Kind::EraseCharacters);
    }
  }
  setAttributes(cell, out);
  switch (kind) {
    case Kind::Glyphs:
    case Kind::Repeat:
      appendGlyph(cell.ch, out);
      if (kind == Kind::Repeat) {
        appendCounted(count - 1, 'b', out);
      } else {
        for (int c = column + 1; c < stop; ++c) appendGlyph(cell.ch, out);
      }
      std::fill(have.begin() + column, have.begin() + stop, cell);
      leaveCursorAfter(row, stop - 1);
      return stop;
    case Kind::EraseCharacters:
      appendCounted(erased, 'X', out);
      std::fill(have.begin() + column, have.begin() + column + erased, cell);
      break;
    case Kind::EraseRow:
      out += "\x1b[K";
      std::fill(have.begin() + column, have.begin() + reach, cell);
      break;
  }
  // The erase leaves the cursor where it stood.
  moved_ = true;
  return stop;
}

void VtRenderer::Drawing::drawRuns(const Frame& frame, std::string& out) {
  const ScreenCells& cells = *frame.cells;
  currentCells_ = &cells;
  Order order{};
  const bool ordered = cheapestOrder(frame, order);
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[ordered ? order[i] : i];
    const auto& want = cells[static_cast<std::size_t>(run.row)];
    const auto& have = shown_[static_cast<std::size_t>(run.row)];
    for (int c = run.from; c < run.to;) {
      // An erase earlier in the frame may already have drawn the cell.
      if (!repaintAll_ && have[static_cast<std::size_t>(c)] == want[static_cast<std::size_t>(c)]) {
        ++c;
        continue;
      }
      moveTo(run.row, c, out);
      c = drawStretch(run.row, c, run.to, out);
    }
  }
  currentCells_ = nullptr;
}

void VtRenderer::Drawing::render(const Frame& frame, std::string& out) {
  if (tooSmall()) {
    renderNotice(frame, out);
    return;
  }
  // A frame that draws much of the screen may start with an erase of it.
  const bool mayErase = options_.eraseFillsColour && frame.cells &&
                        (frame.cleared || changedCells(*frame.cells) >= ScreenRows * ScreenColumns / 4);
  if (!mayErase) {
    renderFrame(frame, nullptr, out);
    return;
  }
  // An erase in the blank's colours, or in those of the frame's most common
  // blank, or none at all (drawn over what the terminal shows): whichever
  // sends the fewest bytes.
  std::array<int, 256> blanks{};
  for (const auto& row : *frame.cells) {
    for (const ScreenCell& c : row) {
      if (c.ch == 32 && !c.blink) ++blanks[static_cast<std::size_t>((c.fore & 15) * 16 + (c.back & 15))];
    }
  }
  const auto most = static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
  const ScreenCell common{32, static_cast<std::uint8_t>(most / 16), static_cast<std::uint8_t>(most % 16), false};
  const ScreenCell cleared{32, static_cast<std::uint8_t>(frame.clearedTo.fore & 15),
                     static_cast<std::uint8_t>(frame.clearedTo.back & 15), frame.clearedTo.blink};
  std::vector<const ScreenCell*> choices{&common, nullptr};
  if (frame.cleared && !(common == cleared)) choices.insert(choices.begin(), &cleared);
  std::string best;
  std::string trial;
  Drawing chosen = *this;
  bool first = true;
  for (const ScreenCell* erase : choices) {
    Drawing attempt = *this;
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

void VtRenderer::Drawing::eraseScreen(const ScreenCell& erase, std::string& out) {
  moved_ = true;
  setAttributes(erase, out);
  out += "\x1b[2J";
  for (auto& row : shown_) row.fill(erase);
  repaintAll_ = false;
  // The erase also reached the area around the screen, in these colours.
  clearOutside_ = true;
}

// Old shell text must not stand beside the editor's screen: the space
// around it is erased in the default colours, all at once when every cell
// is drawn anyway.
void VtRenderer::Drawing::blankOutside(const Frame& frame, std::string& out) {
  const bool wider = columns_ > ScreenColumns;
  const bool taller = rows_ > ScreenRows;
  const bool needed = (frame.cleared || clearOutside_) && (wider || taller);
  clearOutside_ = false;
  if (!needed) return;
  out += "\x1b[0m";
  attributesKnown_ = false;
  if (repaintAll_) {
    out += "\x1b[2J";
    moved_ = true;
    return;
  }
  if (wider) {
    for (int r = 0; r < visibleRows(); ++r) {
      moveTo(r, ScreenColumns, out);
      out += "\x1b[K";
    }
  }
  if (taller) {
    moveTo(ScreenRows, 0, out);
    out += "\x1b[J";
  }
}

void VtRenderer::Drawing::renderFrame(const Frame& frame, const ScreenCell* erase, std::string& out) {
  // The frame's bytes start here; the cursor is hidden in front of them
  // once it is known whether it has to be.
  const std::size_t start = out.size();
  moved_ = false;
  // A screen sent as one erase: the diff below then draws only what stands
  // on it.
  if (erase) eraseScreen(*erase, out);
  blankOutside(frame, out);
  if (frame.cells) {
    collectRuns(*frame.cells);
    drawRuns(frame, out);
    repaintAll_ = false;
  }
  placeCursor(frame, start, out.size() > start, out);
  if (frame.bells > 0) out.push_back('\a');
}

void VtRenderer::Drawing::placeCursor(const Frame& frame, std::size_t start, bool drew, std::string& out) {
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
    return;
  }
  hideOwed_ = false;
  const int style = frame.cursorShape == CursorShape::Underline ? 4 : 2;
  if (style != style_) {
    appendStyle(style, out);
    style_ = style;
  }
  moveTo(std::clamp(frame.cursorRow, 1, visibleRows()) - 1, std::clamp(frame.cursorColumn, 1, visibleColumns()) - 1,
         out);
  // A frame that only wrote where the cursor stood, and left it where it
  // must be (a character typed at a prompt), keeps it in sight.
  if (drew && (moved_ || visibility_ != Visibility::Visible)) hideFirst();
  if (visibility_ != Visibility::Visible) {
    out += "\x1b[?25h";
    visibility_ = Visibility::Visible;
  }
}

void VtRenderer::Drawing::beforeWait(std::string& out) {
  if (!hideOwed_) return;
  hideOwed_ = false;
  hideForDrawing(out);
}

void VtRenderer::Drawing::repaint(std::string& out) {
  const ScreenCells cells = shown_;
  Frame frame;
  frame.cells = &cells;
  frame.cursorRow = frameRow_;
  frame.cursorColumn = frameColumn_;
  frame.cursorShape = frameShape_;
  repaintAll_ = true;
  render(frame, out);
}

int VtRenderer::Drawing::hiddenRowsEnd() const {
  if (tooSmall() || rows_ >= ScrolledRows) return 0;
  return lastRowInUse(shown_, rows_ + 1, ScrolledRows);
}

int VtRenderer::Drawing::lastRowShown() const {
  // The notice is all a small terminal shows.
  if (tooSmall()) return 1;
  if (hiddenRowsEnd() > 0) return visibleRows();
  return lastRowInUse(shown_, 1, visibleRows());
}

void VtRenderer::Drawing::appendPlaceBelow(std::string& out) const {
  const int last = lastRowShown();
  if (last == 0) {
    out += "\x1b[H";
    return;
  }
  out += "\x1b[";
  appendNumber(last, out);
  out += "H\r\n";
}

void VtRenderer::Drawing::appendGiveBack(std::string& out) const {
  if (options_.charset) out += "\x1b(B";
  if (style_ != OwnStyle) appendStyle(OwnStyle, out);
  out += "\x1b[?25h\x1b[?7h";
}

void VtRenderer::Drawing::restoreBytes(std::string& out) const {
  out += "\x1b[0m";
  appendPlaceBelow(out);
  appendGiveBack(out);
}

void VtRenderer::Drawing::restore(std::string& out) {
  out += "\x1b[0m";
  attributesKnown_ = false;
  appendPlaceBelow(out);
  // The rows below a terminal of 23 rows, as text under the picture, each
  // line ended in the terminal's own colours.
  for (int r = visibleRows() + 1, end = hiddenRowsEnd(); r <= end; ++r) {
    const auto& row = shown_[static_cast<std::size_t>(r - 1)];
    for (int c = 0, used = usedColumns(row); c < used; ++c) {
      setAttributes(row[static_cast<std::size_t>(c)], out);
      appendGlyph(row[static_cast<std::size_t>(c)].ch, out);
    }
    if (attributesKnown_) out += "\x1b[0m";
    attributesKnown_ = false;
    out += "\r\n";
  }
  appendGiveBack(out);
  positionKnown_ = false;
  columnKnown_ = false;
  style_ = OwnStyle;
  visibility_ = Visibility::Visible;
  hideOwed_ = false;
  characterSet_ = CharacterSet::Text;
}

VtRenderer::VtRenderer(VtOptions options, int rows, int columns)
    : drawing_(std::make_unique<Drawing>(std::move(options), rows, columns)) {}
VtRenderer::VtRenderer(const VtRenderer& other) : drawing_(std::make_unique<Drawing>(*other.drawing_)) {}
VtRenderer& VtRenderer::operator=(const VtRenderer& other) {
  *drawing_ = *other.drawing_;
  return *this;
}
VtRenderer::VtRenderer(VtRenderer&&) noexcept = default;
VtRenderer& VtRenderer::operator=(VtRenderer&&) noexcept = default;
VtRenderer::~VtRenderer() = default;

void VtRenderer::start(std::string& out) { drawing_->start(out); }
void VtRenderer::resize(int rows, int columns) { drawing_->resize(rows, columns); }
void VtRenderer::invalidate() { drawing_->invalidate(); }
void VtRenderer::render(const Frame& frame, std::string& out) { drawing_->render(frame, out); }
void VtRenderer::repaint(std::string& out) { drawing_->repaint(out); }
void VtRenderer::beforeWait(std::string& out) { drawing_->beforeWait(out); }
void VtRenderer::restore(std::string& out) { drawing_->restore(out); }
void VtRenderer::restoreBytes(std::string& out) const { drawing_->restoreBytes(out); }
int VtRenderer::rows() const { return drawing_->rows(); }
int VtRenderer::columns() const { return drawing_->columns(); }

}  // namespace ircpaint::terminal
