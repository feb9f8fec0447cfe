// Turns console frames into the VT/ANSI bytes that show them, sending only
// what differs from what the terminal already shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terminal/charset.h"
#include "pc/sgr.h"
#include "terminal/terminal.h"

namespace ircpaint::terminal {

// The cursor sequences the renderer moves with (rows and columns from 0):
// the absolute position with the parameters left out that are 1, and the
// relative moves, whose count is left out when it is 1.
enum class CursorStep : char { Up = 'A', Down = 'B', Forward = 'C', Back = 'D' };
void appendCursorPosition(int row, int column, std::string& out);
void appendCursorStep(CursorStep step, int count, std::string& out);
int cursorPositionLength(int row, int column);
int cursorStepLength(int count);

struct VtOptions {
  // Exact VGA colours as 24-bit SGR instead of the 16 ANSI colours.
  bool trueColor = false;
  // The Linux console sets the cursor's shape with its own sequence.
  bool linuxConsole = false;
  // Erasing fills with the current background colour, so a cleared screen
  // can be sent as one erase instead of every blank cell.
  bool eraseFillsColour = false;
  // The terminal's character set when it is not UTF-8; null: UTF-8.
  std::shared_ptr<const Charset> charset = nullptr;
};

class VtRenderer {
 public:
  explicit VtRenderer(VtOptions options = {}, int rows = ScreenRows, int columns = ScreenColumns);

  // Sets the terminal up for drawing: auto-wrap off (so the last cell of the
  // screen never scrolls it), numeric keypad, cursor hidden.
  void start(std::string& out);
  // The terminal's size changed: the next frame draws everything afresh,
  // blanking what lies outside the screen as well. A terminal of 24 rows
  // shows rows 1..24, one of 23 rows 1..23; while it is smaller than 80x23,
  // frames show a one-line notice instead.
  void resize(int rows, int columns);
  // What the terminal shows is no longer known, its cursor shape included:
  // the next frame draws all.
  void invalidate();

  // Appends the bytes that bring the terminal from what it shows to the
  // frame; appends nothing when nothing changed, and only a bell (one BEL
  // byte, last) when nothing but the bell did. Each jump between changed
  // cells takes the cheapest of an absolute position, relative moves, CR,
  // LF, BS or the cells in between written again; the cursor is hidden
  // while the frame draws away from where it stands.
  void render(const Frame& frame, std::string& out);
  // Draws the last frame again in full.
  void repaint(std::string& out);
  // The program is about to wait: sends what the last frames put off (a
  // cursor hidden by a frame that drew nothing, which the next frame may
  // show again where it stands).
  void beforeWait(std::string& out);

  // Appends the bytes that hand the terminal back: default colours, the
  // cursor visible in its own shape at (row, column), auto-wrap on.
  void restore(int row, int column, std::string& out);
  // The same bytes without changing what the renderer knows.
  void restoreBytes(int row, int column, std::string& out) const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  enum class Visibility { Unknown, Hidden, Visible };
  // Which set the terminal's G0 holds (only with a charset).
  enum class CharacterSet { Unknown, Text, LineDrawing };
  // Cursor styles as DECSCUSR numbers; 0: the terminal's own.
  static constexpr int OwnStyle = 0;
  static constexpr int UnknownStyle = -1;

  void forgetPicture();
  bool tooSmall() const;
  void renderNotice(const Frame& frame, std::string& out);

  void hideForDrawing(std::string& out);
  // Where the cursor stands and which colours are set, known or not.
  struct Place {
    bool known = false;
    bool columnKnown = false;
    int row = 0;
    int column = 0;
    bool coloursKnown = false;
    pc::SgrColours colours;
  };
  Place place() const;
  // The place after writing the cell at (row, column).
  Place placeAfter(int row, int column) const;
  // The cheapest way from a place to (row, column) that the renderer knows,
  // and its length.
  int moveLength(const Place& from, int row, int column) const;
  void moveTo(int row, int column, std::string& out);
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
  // Writes the runs in the order that costs the fewest bytes, for frames
  // of few runs; in screen order otherwise.
  static constexpr std::size_t MaxOrdered = 8;
  using Order = std::array<std::size_t, MaxOrdered>;
  bool cheapestOrder(const Frame& frame, Order& order) const;
  void drawRuns(const Frame& frame, std::string& out);
  // One frame, with the cleared screen sent as an erase in the colours of
  // `erase` or, without one, drawn over what the terminal shows.
  void renderFrame(const Frame& frame, const Cell* erase, std::string& out);
  void setAttributes(const Cell& cell, std::string& out);
  void appendStyle(int style, std::string& out) const;
  void appendGlyph(std::uint8_t code, std::string& out);
  int visibleRows() const;
  int visibleColumns() const;

  VtOptions options_;
  int rows_;
  int columns_;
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
  struct Run {
    int row, from, to;  // columns from..to-1
  };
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

}  // namespace ircpaint::terminal
