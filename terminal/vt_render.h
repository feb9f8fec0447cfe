// Turns console frames into the VT/ANSI bytes that show them, sending only
// what differs from what the terminal already shows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "terminal/charset.h"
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
  // can be sent as one erase instead of every blank cell, and a run of
  // blanks as an erase of that many characters or of the rest of the row.
  bool eraseFillsColour = false;
  // The terminal's character set when it is not UTF-8; null: UTF-8.
  std::shared_ptr<const Charset> charset = nullptr;
  // Sequences beyond the cursor moves, SGR and the erases of the screen and
  // the row (EL, ED) that every terminal has: the erase of n characters
  // (ECH), the repeat of the last glyph (REP, sent only after an ASCII
  // glyph: tmux and others repeat nothing after a glyph of several bytes),
  // the row and column alone (VPA, CHA).
  bool eraseCharacters = false;
  bool repeatGlyph = false;
  bool absoluteMoves = false;
};

// What a terminal of this TERM declares (its console's cursor shapes, the
// erase in the background colour, the sequences above); an unknown or empty
// TERM gets only what every terminal has.
VtOptions termOptions(std::string_view term);

class VtRenderer {
 public:
  explicit VtRenderer(VtOptions options = {}, int rows = ScreenRows, int columns = ScreenColumns);
  VtRenderer(const VtRenderer& other);
  VtRenderer& operator=(const VtRenderer& other);
  VtRenderer(VtRenderer&&) noexcept;
  VtRenderer& operator=(VtRenderer&&) noexcept;
  ~VtRenderer();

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
  // LF, BS, the row or column alone or the cells in between written again;
  // runs of equal cells go out as a repeat or an erase where that is
  // shorter; the cursor is hidden while the frame draws away from where it
  // stands.
  void render(const Frame& frame, std::string& out);
  // Draws the last frame again in full.
  void repaint(std::string& out);
  // The program is about to wait: sends what the last frames put off (a
  // cursor hidden by a frame that drew nothing, which the next frame may
  // show again where it stands).
  void beforeWait(std::string& out);

  // Appends the bytes that hand the terminal back with the last frame left
  // on it: default colours, the cursor at the start of the line below the
  // last row in use (so the shell goes on under the picture), the rows a
  // terminal of 23 rows hides written out there as lines of text, the
  // cursor visible in its own shape, auto-wrap on.
  void restore(std::string& out);
  // The same bytes without the hidden rows (the short form a signal's
  // handler writes), without changing what the renderer knows.
  void restoreBytes(std::string& out) const;

  int rows() const;
  int columns() const;

 private:
  // What the terminal shows and the drawing of frames on it.
  class Drawing;
  std::unique_ptr<Drawing> drawing_;
};

}  // namespace ircpaint::terminal
