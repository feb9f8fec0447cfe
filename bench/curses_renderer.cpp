/*
 * Draws captured frames through ncurses into a temporary file, so that the bytes ncurses sends can
 * be counted and compared. The constructor opens a curses screen on that file; start, render and
 * resize each drive curses and then return what was added to the file since the call before.
 * Curses keeps its current screen globally, so each of them selects its own with set_term first.
 */
#include "curses_renderer.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "pc/cp437.h"

// After our headers, and without its macros: curses names (clear, move,
// refresh) would otherwise rewrite ours.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace ircpaint::bench_support {

namespace {

using terminal::ScreenCell;
using terminal::CursorShape;

// The glyph the screen shows for a code, as one wide character.
wchar_t glyphOf(std::uint8_t code) { return static_cast<wchar_t>(pc::cp437ShownCharacter(code)); }

// The curses colour of a PC colour 0..15.
short cursesColour(int pc) {
  static const short ansi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  // PC colours hold blue in bit 0 and red in bit 2, curses the reverse, hence the table. PC 12
  // gives ansi[4], red (1), plus 8 for the bright half: 9.
  return static_cast<short>(ansi[pc & 7] + (pc >= 8 ? 8 : 0));
}

// Pair 0 is reserved by curses, so numbers run from 1 to 128: fore 14 on back 1 is 1 + 112 + 1 =
// 114.
short pairOf(int fore, int back) { return static_cast<short>(1 + (fore & 15) * 8 + (back & 7)); }

}  // namespace

struct CursesRenderer::State {
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  long read = 0;

  // The bytes written since the last call.
  std::string taken() {
    // fstat sees only what has left the stdio buffer.
    std::fflush(out);
    struct stat st {};
    ::fstat(::fileno(out), &st);
    const auto size = static_cast<long>(st.st_size);
    std::string bytes(static_cast<std::size_t>(size - read), '\0');
    std::fseek(out, read, SEEK_SET);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), out);
    bytes.resize(got);
    // Back to the end, so that curses' next output is appended; a seek is also required between
    // reading and writing one stream.
    std::fseek(out, 0, SEEK_END);
    read = size;
    return bytes;
  }
};

// The size goes into the environment before newterm, since a plain file has no window size to ask
// for.
CursesRenderer::CursesRenderer(const char* term, int rows, int columns) : state_(std::make_unique<State>()) {
  ::setenv("TERM", term, 1);
  ::setenv("LINES", std::to_string(rows).c_str(), 1);
  ::setenv("COLUMNS", std::to_string(columns).c_str(), 1);
  state_->out = std::tmpfile();
  state_->in = std::fopen("/dev/null", "r");
  state_->screen = newterm(term, state_->out, state_->in);
  if (!state_->screen) {
    std::fprintf(stderr, "newterm failed for %s\n", term);
    std::exit(1);
  }
  set_term(state_->screen);
  start_color();
  for (int f = 0; f < 16; ++f) {
    for (int b = 0; b < 8; ++b) init_pair(pairOf(f, b), cursesColour(f), cursesColour(b));
  }
  curs_set(0);
  leaveok(stdscr, TRUE);
}

CursesRenderer::~CursesRenderer() {
  set_term(state_->screen);
  // endwin still writes to the file, so the streams are closed last.
  endwin();
  delscreen(state_->screen);
  std::fclose(state_->out);
  std::fclose(state_->in);
}

std::string CursesRenderer::start() {
  set_term(state_->screen);
  refresh();
  return state_->taken();
}

std::string CursesRenderer::render(const CapturedFrame& f) {
  set_term(state_->screen);
  for (int r = 0; r < terminal::ScreenRows; ++r) {
    cchar_t row[terminal::ScreenColumns];
    for (int c = 0; c < terminal::ScreenColumns; ++c) {
      const ScreenCell& cell = f.cells[r][c];
      const wchar_t text[2] = {glyphOf(cell.ch), L'\0'};
      setcchar(&row[c], text, cell.blink ? A_BLINK : A_NORMAL, pairOf(cell.fore, cell.back), nullptr);
    }
    // Neither advances the cursor nor wraps, so filling the bottom right cell cannot scroll.
    mvadd_wchnstr(r, 0, row, terminal::ScreenColumns);
  }
  if (f.cursorShape == CursorShape::Hidden) {
    curs_set(0);
    leaveok(stdscr, TRUE);
  } else {
    curs_set(f.cursorShape == CursorShape::Underline ? 1 : 2);
    leaveok(stdscr, FALSE);
    // Frame positions count from 1; a column past the edge, such as 81, is held at 80 and becomes
    // 79.
    move(f.cursorRow - 1, (f.cursorColumn > terminal::ScreenColumns ? terminal::ScreenColumns : f.cursorColumn) - 1);
  }
  refresh();
  if (f.bells > 0) ::beep();
  return state_->taken();
}

std::string CursesRenderer::resize(int rows, int columns) {
  set_term(state_->screen);
  resizeterm(rows, columns);
  clearok(curscr, TRUE);
  return state_->taken();
}

}  // namespace ircpaint::bench_support
