// The editor as the benchmarks drive it: a 70 x 15 art of all-different
// cells on a given terminal, and the main loop's pass.
#pragma once

#include "canvas/canvas.h"
#include "core/editor.h"
#include "errors/errors.h"
#include "files/files.h"
#include "process/process.h"
#include "screen/console.h"
#include "screen/editor_screen.h"
#include "stop/stop.h"

namespace ircpaint::bench_support {

// A frame the console presented, kept with its own copy of the cells.
struct CapturedFrame {
  terminal::ScreenCells cells;
  int cursorRow = 1;
  int cursorColumn = 1;
  terminal::CursorShape cursorShape = terminal::CursorShape::Hidden;
  int bells = 0;
  bool cleared = false;
  terminal::ScreenCell clearedTo{};

  static CapturedFrame of(const terminal::Frame& f) {
    return CapturedFrame{*f.cells, f.cursorRow, f.cursorColumn, f.cursorShape, f.bells, f.cleared, f.clearedTo};
  }
  terminal::Frame frame() const {
    terminal::Frame f;
    f.cells = &cells;
    f.cursorRow = cursorRow;
    f.cursorColumn = cursorColumn;
    f.cursorShape = cursorShape;
    f.bells = bells;
    f.cleared = cleared;
    f.clearedTo = clearedTo;
    return f;
  }
};

// The largest art, every cell unlike every other one.
inline void fillAllDifferentArt() {
  using namespace ircpaint;
  artWidth = MaxArtWidth;
  artHeight = MaxArtHeight;
  for (int x = 1; x <= artWidth; ++x) {
    for (int y = 1; y <= artHeight; ++y) {
      const int n = (y - 1) * artWidth + (x - 1);
      canvas.chr(x, y) = static_cast<std::int16_t>(32 + n % 224);
      canvas.fore(x, y) = static_cast<std::int16_t>(n % 16);
      canvas.back(x, y) = static_cast<std::int16_t>((n / 16) % 16);
    }
  }
}

// Installs the terminal and sets up the largest art, every cell unlike every
// other one, with a new art's brush; the screen is cleared.
inline void setUpAllDifferentArt(terminal::Terminal& terminal) {
  using namespace ircpaint;
  process::Process p;
  p.terminal = &terminal;
  process::install(p);
  resetCanvas();
  resetStop();
  startConsole();
  FillIrcColorMap();
  brushX = brushY = 1;
  brushMode = 3;
  brushBack = 15;
  brushChar = 32;
  fillAllDifferentArt();
  ResetScreen();
}

// One pass of the main loop; its key poll presents before the key is handled.
inline void pass(const ircpaint::Text& key = "") {
  using namespace ircpaint;
  BuildFrame();
  DrawFrame();
  DrawCanvas();
  DrawStatus();
  presentConsole();
  HandleKey(key);
  PaintAtBrush();
}

}  // namespace ircpaint::bench_support
