// ncurses drawing the same frames as the renderer, for the byte
// comparisons: the editor itself never links ncurses.
#pragma once

#include <memory>
#include <string>

#include "bench_editor.h"

namespace ircpaint::bench_support {

// ncursesw on a file whose size is counted: 128 colour pairs, the
// code-page-437 glyphs as wide characters, A_BLINK for blink, one refresh
// per frame.
class CursesRenderer {
 public:
  CursesRenderer(const char* term, int rows, int columns);
  ~CursesRenderer();
  CursesRenderer(const CursesRenderer&) = delete;
  CursesRenderer& operator=(const CursesRenderer&) = delete;

  // What newterm and a first refresh of the empty screen send.
  std::string start();
  std::string render(const CapturedFrame& f);
  // The terminal is now of this size and shows what it may: the next frame
  // draws all.
  std::string resize(int rows, int columns);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ircpaint::bench_support
