// The terminal layer's hot paths: decoding typed bytes and drawing frames
// (the main loop presents a frame on every pass, changed or not).
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/key_decoder.h"
#include "terminal/vt_render.h"

namespace {

using ircpaint::terminal::ScreenCell;
using ircpaint::terminal::Frame;
using ircpaint::terminal::ScreenCells;
using ircpaint::terminal::VtRenderer;

// Letters, digits, cursor and function keys in several forms, UTF-8.
std::string mixedKeys() {
  // The pieces are 17 complete keys, from one byte to a seven-byte escape sequence, joined in
  // rotation. 1000 is 58 rounds of 17 plus 14, so the text stops after the three-byte UTF-8
  // character (index 13) and not halfway through a sequence.
  const char* pieces[] = {"a", "Z", "7", "+", "\r", "\x7f", "\x1b[A", "\x1bOB", "\x1b[1;5D", "\x1b[5~",
                          "\x1bOP", "\x1b[21;2~", "\x1bq", "\xe2\x96\x91", "\xc3\xa9", "\x1bOw", "\x1b[Z"};
  std::string s;
  for (int i = 0; i < 1000; ++i) s += pieces[i % (sizeof pieces / sizeof pieces[0])];
  return s;
}

// One decoder lives through the whole run, and the time handed to it rises by 1 ms for each batch.
// The keys are counted as they come out, so the item rate is decoded keys, not input pieces.
void BM_DecodeMixedKeys(benchmark::State& state) {
  const std::string bytes = mixedKeys();
  ircpaint::terminal::KeyDecoder decoder;
  std::int64_t keys = 0;
  std::chrono::milliseconds now{0};
  for (auto _ : state) {
    decoder.push(bytes, now);
    // Taking until the decoder has nothing more to give keeps finished keys from piling up across
    // iterations.
    while (auto k = decoder.take()) {
      benchmark::DoNotOptimize(*k);
      ++keys;
    }
    now += std::chrono::milliseconds(1);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetItemsProcessed(keys);
}
BENCHMARK(BM_DecodeMixedKeys);

// An editor-like screen: a frame, some art, a status area.
ScreenCells editorScreen() {
  ScreenCells cells;
  for (auto& row : cells) row.fill(ScreenCell{32, 15, 0, false});
  for (int r = 0; r < 17; ++r) {
    // Neighbouring columns differ in glyph or colour, so runs of equal cells are rare in the art.
    // For example, row 8, column 30 gets 176 + 0, 30 % 16 = 14 and 8 % 8 = 0.
    for (int c = 0; c < 72; ++c) cells[r][c] = ScreenCell{static_cast<std::uint8_t>(r == 0 || r == 16 ? 205 : 176 + (c % 3)),
                                                     static_cast<std::uint8_t>(c % 16), static_cast<std::uint8_t>(r % 8),
                                                     false};
  }
  return cells;
}

void BM_RenderUnchangedFrame(benchmark::State& state) {
  const ScreenCells cells = editorScreen();
  VtRenderer renderer(ircpaint::terminal::termOptions("xterm-256color"));
  std::string out;
  Frame frame;
  frame.cells = &cells;
  // This untimed render gives the renderer its first frame, so that each timed one gets the same
  // cells as the one before it.
  renderer.render(frame, out);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    renderer.render(frame, out);
    bytes += static_cast<std::int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderUnchangedFrame);

void BM_RenderOneCellChange(benchmark::State& state) {
  ScreenCells cells = editorScreen();
  VtRenderer renderer(ircpaint::terminal::termOptions("xterm-256color"));
  std::string out;
  Frame frame;
  frame.cells = &cells;
  renderer.render(frame, out);
  std::int64_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    // The frame points at these cells, so the edit in place reaches the next render. Alternating X
    // and O makes every pass a change; one fixed letter would differ only the first time.
    cells[8][30] = ScreenCell{static_cast<std::uint8_t>(flip ? 'X' : 'O'), 14, 1, false};
    out.clear();
    renderer.render(frame, out);
    bytes += static_cast<std::int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderOneCellChange);

void BM_RenderFullRepaint(benchmark::State& state) {
  const ScreenCells cells = editorScreen();
  ircpaint::terminal::VtOptions options = ircpaint::terminal::termOptions("xterm-256color");
  options.trueColor = state.range(0) != 0;
  VtRenderer renderer(options);
  std::string out;
  Frame frame;
  frame.cells = &cells;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    // Invalidating inside the loop is what keeps later passes from being unchanged-frame renders,
    // as the cells stay the same.
    renderer.invalidate();
    out.clear();
    renderer.render(frame, out);
    bytes += static_cast<std::int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
// Argument 0 runs with trueColor off and 1 with it on, whatever termOptions chose.
BENCHMARK(BM_RenderFullRepaint)->Arg(0)->Arg(1)->ArgName("truecolor");

}  // namespace
