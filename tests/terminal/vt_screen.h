// A tiny terminal for tests: reads the bytes the renderer writes and keeps
// the picture they make, flagging anything it does not know, any sequence
// its TERM does not declare (and a repeat of a glyph that is not ASCII,
// which some terminals that declare REP do not repeat) and every write that
// falls outside the screen.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "terminal/terminal.h"
#include "terminal/vt_render.h"

namespace ircpaint::terminal {
// GoogleTest finds PrintTo by argument-dependent lookup, so it sits in the namespace of Key. The
// int casts make both codes print as numbers.
inline void PrintTo(const Key& k, std::ostream* os) { *os << "{" << int(k.code) << "," << int(k.scan) << "}"; }
}  // namespace ircpaint::terminal

namespace ircpaint::testing_support {

struct VtCell {
  // A cell that was never written or erased reads '?', so a test can tell it from a real blank.
  char32_t glyph = U'?';
  int fore = -1;  // PC colour number; -1: the terminal's default
  int back = -1;
  bool blink = false;
};

// State lasts from one feed() to the next: cursor, colours and the glyph REP would repeat. A
// half-read escape sequence does not, so callers must pass each one whole. Rows and columns count
// from 1, as in the sequences themselves.
class VtScreen {
 public:
  // declared: what the TERM has beyond the sequences every terminal knows,
  // and whether an erase fills with the current background (else with the
  // default colours).
  VtScreen(int rows, int columns, const terminal::VtOptions& declared = terminal::termOptions("xterm-256color"))
      : rows_(rows), columns_(columns), declared_(declared), cells_(static_cast<std::size_t>(rows * columns)) {}

  // Fills the screen with text as a shell would have left it.
  void fill(char32_t glyph) {
    for (auto& c : cells_) c = VtCell{glyph, -1, -1, false};
  }

  // escape() and glyph() return the index of the first byte they did not use, and the loop goes on
  // from there.
  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      // ESC is left out of the reset below because escape() still needs lastGlyph_ to carry out a
      // REP.
      const auto b = static_cast<unsigned char>(bytes[i]);
      // REP repeats a glyph written just before it, nothing else.
      if ((b < 0x20 && b != 0x1B) || b == 0x7F) lastGlyph_ = 0;
      if (b == 0x1B) {
        i = escape(bytes, i);
      } else if (b == 0x07) {
        ++bells;
        ++i;
      } else if (b == '\r') {
        cursorColumn = 1;
        columnUncertain_ = false;
        ++i;
      } else if (b == '\n') {
        // Raw output: down one row, same column; the last row scrolls.
        if (cursorRow < rows_) {
          ++cursorRow;
        } else {
          // Neither the cells nor the cursor move here; the scroll is only reported.
          unknown.push_back("LF on the last row scrolls");
        }
        ++i;
      } else if (b == '\b') {
        uncertainStep("BS");
        if (cursorColumn > 1) --cursorColumn;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        unknown.push_back(std::string(1, static_cast<char>(b)));
        ++i;
      } else {
        i = glyph(bytes, i);
      }
    }
  }

  // On 80 columns, row 2 column 3 is index 1 * 80 + 2 = 82. The range is not checked, so row and
  // column must lie on the screen.
  const VtCell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = true;
  // ESC [ n SP q stores n itself; the Linux console form stores 100 + n, so the two cannot be
  // confused for small n.
  int cursorStyle = 0;
  bool autoWrap = true;
  // Set by ESC >. No sequence sets it back; ESC = lands in unknown.
  bool numericKeypad = false;
  int bells = 0;
  // Counts glyphs that fell outside the screen and those repeated by REP too.
  int glyphsWritten = 0;
  // Also counts absolute cursor moves beyond the last row or column, even if nothing is written
  // there.
  int outsideWrites = 0;
  std::vector<std::string> unknown;

 private:
  // Reports a step whose result depends on where the terminal thinks the cursor is, then drops the
  // flag so that one doubt is reported once.
  void uncertainStep(const char* what) {
    if (columnUncertain_) unknown.push_back(std::string(what) + " after a glyph in the last column");
    columnUncertain_ = false;
  }

  // ANSI gives red bit 0 and blue bit 2, the PC the other way round, so the table swaps those
  // bits: 1 (red) becomes 4, 3 becomes 6, while 0, 2, 5 and 7 stay. The argument must be 0..7.
  static int pcFromAnsi(int ansi) {
    static constexpr std::array<int, 8> pc{0, 4, 2, 6, 1, 5, 3, 7};
    return pc[static_cast<std::size_t>(ansi)];
  }

  // Only exact matches count: (170, 85, 0) gives 6, (170, 85, 1) gives -2. That is not -1, so a
  // wrong colour does not pass for the default.
  static int pcFromRgb(int r, int g, int b) {
    static constexpr int vga[16][3] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                                       {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                                       {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                                       {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
    for (int i = 0; i < 16; ++i) {
      if (vga[i][0] == r && vga[i][1] == g && vga[i][2] == b) return i;
    }
    return -2;
  }

  VtCell& cell(int row, int column) { return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))]; }

  // Both ends are included, and nothing happens if toColumn is less than fromColumn. The cursor
  // stays, and blink is off in the erased cells.
  void erase(int row, int fromColumn, int toColumn) {
    const VtCell blank = declared_.eraseFillsColour ? VtCell{U' ', fore_, back_, false} : VtCell{U' ', -1, -1, false};
    for (int c = fromColumn; c <= toColumn; ++c) cell(row, c) = blank;
  }

  // An undeclared sequence is reported and the caller then skips its effect, so the picture also
  // shows what such a terminal would lack.
  bool declares(bool declared, const std::string& whole) {
    if (!declared) unknown.push_back(whole + " (not declared by the TERM)");
    return declared;
  }

  std::size_t glyph(std::string_view s, std::size_t i) {
    const Utf8Step step = decodeUtf8Step(s.substr(i), Utf8Rule::Lenient);
    put(step.code);
    return i + step.length;
  }

  // The doubt left by the previous glyph is reported before this one can raise it again. On 80
  // columns a glyph in column 80 leaves the cursor at 80, and a second glyph straight after it is
  // reported and overwrites it.
  void put(char32_t cp) {
    lastGlyph_ = cp;
    ++glyphsWritten;
    uncertainStep("a glyph");
    if (cursorRow < 1 || cursorRow > rows_ || cursorColumn < 1 || cursorColumn > columns_) {
      ++outsideWrites;
    } else {
      cell(cursorRow, cursorColumn) = VtCell{cp, fore_, back_, blink_};
      // Auto-wrap off: sticks at the last column. Terminals differ in
      // what a move across the row does from there, so this one calls it
      // a fault.
      if (cursorColumn < columns_) {
        ++cursorColumn;
      } else {
        columnUncertain_ = true;
      }
    }
  }

  void sgr(const std::vector<int>& p) {
    if (p.empty()) {
      fore_ = back_ = -1;
      blink_ = false;
      return;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int v = p[k];
      if (v == 0) {
        fore_ = back_ = -1;
        blink_ = false;
      } else if (v >= 30 && v <= 37) {
        fore_ = pcFromAnsi(v - 30);
      } else if (v >= 90 && v <= 97) {
        // SGR 91 is 91 - 90 = 1, which maps to 4, plus 8 gives 12. Bright backgrounds have no such
        // branch; they come in through 48;2;r;g;b.
        fore_ = 8 + pcFromAnsi(v - 90);
      } else if (v >= 40 && v <= 47) {
        back_ = pcFromAnsi(v - 40);
      } else if (v == 5) {
        blink_ = true;
      } else if (v == 25) {
        blink_ = false;
      } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
        const int pc = pcFromRgb(p[k + 2], p[k + 3], p[k + 4]);
        (v == 38 ? fore_ : back_) = pc;
        // Skips the 2 and the three colour parts; the loop's own ++k then moves past the last of
        // them.
        k += 4;
      } else {
        unknown.push_back("SGR " + std::to_string(v));
      }
    }
  }

  // Reads ESC [, an optional '?', digits and semicolons, intermediate bytes and one final byte, in
  // that order, then acts on the final byte. A sequence cut off by the end of the input is
  // reported and has no effect.
  std::size_t escape(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size()) {
      unknown.push_back("lone ESC");
      return i + 1;
    }
    if (s[i + 1] == '>') {
      numericKeypad = true;
      return i + 2;
    }
    if (s[i + 1] != '[') {
      unknown.push_back(std::string(s.substr(i, 2)));
      return i + 2;
    }
    std::size_t j = i + 2;
    bool priv = false;
    if (j < s.size() && s[j] == '?') {
      priv = true;
      ++j;
    }
    std::vector<int> params;
    std::string text;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) text.push_back(s[j++]);
    std::string intermediates;
    while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) intermediates.push_back(s[j++]);
    if (j >= s.size()) {
      unknown.push_back("cut CSI");
      return j;
    }
    const char final = s[j];
    if (!text.empty()) {
      int current = 0;
      // An empty parameter counts as 0: "5;;7" gives 5, 0, 7 and "5;" gives 5, 0. With no text at
      // all params stays empty, which sgr() takes as a reset.
      for (char c : text) {
        if (c == ';') {
          params.push_back(current);
          current = 0;
        } else {
          current = current * 10 + (c - '0');
        }
      }
      params.push_back(current);
    }
    // A missing parameter and a 0 both give the fallback, so ESC [ H and ESC [ 0 ; 0 H both go to
    // row 1, column 1.
    auto param = [&](std::size_t k, int fallback) { return k < params.size() && params[k] != 0 ? params[k] : fallback; };
    const std::string whole(s.substr(i, j + 1 - i));
    // Kept before the reset, since REP needs it. Other CSI sequences, even a colour change, leave
    // nothing to repeat.
    const char32_t repeated = lastGlyph_;
    lastGlyph_ = 0;
    if (priv) {
      if (final == 'h' || final == 'l') {
        const bool on = final == 'h';
        if (param(0, 0) == 25) cursorVisible = on;
        else if (param(0, 0) == 7) autoWrap = on;
        else unknown.push_back(whole);
      } else if (final == 'c') {
        cursorStyle = 100 + param(0, 0);  // the Linux console's sizes
      } else {
        unknown.push_back(whole);
      }
    } else if (intermediates == " " && final == 'q') {
      cursorStyle = params.empty() ? 0 : params[0];
    } else if (!intermediates.empty()) {
      unknown.push_back(whole);
    } else if (final == 'H') {
      const int r = param(0, 1);
      const int c = param(1, 1);
      // On a 25-row screen ESC [ 30 ; 5 H adds one to outsideWrites and leaves the cursor at row
      // 25, column 5.
      if (r > rows_ || c > columns_) ++outsideWrites;
      cursorRow = std::min(r, rows_);
      cursorColumn = std::min(c, columns_);
      columnUncertain_ = false;
    } else if (final == 'A' || final == 'B') {
      const int n = param(0, 1);
      // Stops at the edge without a report. The column is not touched, so a doubt about it
      // remains.
      cursorRow = final == 'A' ? std::max(1, cursorRow - n) : std::min(rows_, cursorRow + n);
    } else if (final == 'C' || final == 'D') {
      uncertainStep(final == 'C' ? "CUF" : "CUB");
      const int n = param(0, 1);
      cursorColumn = final == 'D' ? std::max(1, cursorColumn - n) : std::min(columns_, cursorColumn + n);
    } else if (final == 'G') {
      if (declares(declared_.absoluteMoves, whole)) {
        if (param(0, 1) > columns_) ++outsideWrites;
        cursorColumn = std::min(param(0, 1), columns_);
        columnUncertain_ = false;
      }
    } else if (final == 'd') {
      if (declares(declared_.absoluteMoves, whole)) {
        if (param(0, 1) > rows_) ++outsideWrites;
        cursorRow = std::min(param(0, 1), rows_);
      }
    } else if (final == 'X') {
      if (declares(declared_.eraseCharacters, whole)) {
        // The cursor's own cell is the first one erased, hence the - 1. At column 78 of 80 a count
        // of 5 would reach 82 and is cut to 80.
        erase(cursorRow, cursorColumn, std::min(columns_, cursorColumn + param(0, 1) - 1));
      }
    } else if (final == 'b') {
      if (declares(declared_.repeatGlyph, whole)) {
        if (repeated == 0) unknown.push_back(whole + " not after a glyph");
        // tmux repeats nothing after a glyph of more than one byte.
        if (repeated >= 0x80) unknown.push_back(whole + " after a glyph that is not ASCII");
        // The count is of extra copies: "A" and then a REP of 3 leaves four. put() sets lastGlyph_
        // again, so another REP may follow directly.
        for (int k = 0; k < param(0, 1) && repeated != 0; ++k) put(repeated);
      }
    } else if (final == 'm') {
      sgr(params);
    } else if (final == 'K' && param(0, 0) == 0) {
      erase(cursorRow, cursorColumn, columns_);
    } else if (final == 'J' && param(0, 0) == 0) {
      // Clears from the cursor to the end of its row, then the whole rows below.
      erase(cursorRow, cursorColumn, columns_);
      for (int r = cursorRow + 1; r <= rows_; ++r) erase(r, 1, columns_);
    } else if (final == 'J' && param(0, 0) == 2) {
      for (int r = 1; r <= rows_; ++r) erase(r, 1, columns_);
    } else {
      unknown.push_back(whole);
    }
    return j + 1;
  }

  int rows_;
  int columns_;
  terminal::VtOptions declared_;
  std::vector<VtCell> cells_;
  char32_t lastGlyph_ = 0;
  int fore_ = -1;
  int back_ = -1;
  bool blink_ = false;
  // Set when a glyph lands in the last column. CR and absolute column moves clear it silently; BS,
  // CUF, CUB and another glyph report it.
  bool columnUncertain_ = false;
};

}  // namespace ircpaint::testing_support
