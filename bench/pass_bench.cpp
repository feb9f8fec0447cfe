// The main loop's pass: drawing a full 70 x 15 art of all-different cells
// through the console and bringing the terminal up to date, and the bytes
// that reach the terminal for the common steps.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_editor.h"

#include "canvas/canvas.h"
#include "core/editor.h"
#include "errors/errors.h"
#include "files/files.h"
#include "process/process.h"
#include "terminal/vt_render.h"
#include "screen/console.h"
#include "screen/editor_screen.h"

namespace {

using namespace ircpaint;

// A terminal that renders every frame into bytes and counts them, without a
// device behind it.
class CountingTerminal : public terminal::Terminal {
 public:
  void present(const terminal::Frame& frame) override {
    out_.clear();
    renderer_.render(frame, out_);
    bytes += out_.size();
  }
  std::optional<terminal::Key> takeKey(bool) override { return std::nullopt; }
  bool keyWaiting() override { return false; }
  void discardKeys() override {}
  void pause(std::chrono::milliseconds) override {}
  void finish(const terminal::Frame&) override {}

  std::size_t bytes = 0;

 private:
  terminal::VtRenderer renderer_{terminal::termOptions("xterm-256color")};
  std::string out_;
};

CountingTerminal& setUp() {
  static CountingTerminal terminal;
  bench_support::setUpAllDifferentArt(terminal);
  return terminal;
}

using bench_support::pass;

void BM_MainLoopPass(benchmark::State& state) {
  CountingTerminal& terminal = setUp();
  pass();
  terminal.bytes = 0;
  for (auto _ : state) pass();
  state.counters["bytes/pass"] =
      benchmark::Counter(static_cast<double>(terminal.bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MainLoopPass);

// Bytes written for the pass that shows a key's effect, stepping back and
// forth so every pass changes the screen.
void bytesPerStep(benchmark::State& state, const Text& there, const Text& back) {
  CountingTerminal& terminal = setUp();
  pass();
  pass();
  terminal.bytes = 0;
  bool forth = true;
  std::size_t steps = 0;
  for (auto _ : state) {
    pass(forth ? there : back);
    pass();  // shows the markers and the panel the key changed
    forth = !forth;
    ++steps;
  }
  state.counters["bytes/step"] =
      benchmark::Counter(static_cast<double>(terminal.bytes), benchmark::Counter::kAvgIterations);
}

void BM_BytesCursorMove(benchmark::State& state) { bytesPerStep(state, "6", "4"); }
BENCHMARK(BM_BytesCursorMove);

void BM_BytesColourStep(benchmark::State& state) { bytesPerStep(state, "+", "-"); }
BENCHMARK(BM_BytesColourStep);

// The full repaint of the editor over a message screen.
void BM_BytesRepaintAfterMessage(benchmark::State& state) {
  CountingTerminal& terminal = setUp();
  pass();
  std::size_t repaint = 0;
  for (auto _ : state) {
    ResetScreen();
    moveCursor(12, 31);
    setColors(4, 15);
    writeText("File doesn't exist!");
    moveCursor(14, 32);
    setColors(7, 0);
    writeText("[Press any key!]");
    presentConsole();
    terminal.bytes = 0;
    pass();
    repaint += terminal.bytes;
  }
  state.counters["bytes/repaint"] =
      benchmark::Counter(static_cast<double>(repaint), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BytesRepaintAfterMessage);

}  // namespace
