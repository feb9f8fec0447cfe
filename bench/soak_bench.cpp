// Soak: the whole program fed a long run of random key texts through the
// in-memory terminal, with the canvas and brush invariants checked on every
// frame once a new art is set up. Saves, loads and exports go to a temporary
// drive. The argument is the number of key texts (a key, or a whole line for
// a prompt); run a short soak with --benchmark_filter=Soak/20000.
#include <benchmark/benchmark.h>

#if __has_include("support/program_run.h")

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

#include "canvas/canvas.h"
#include "core/editor.h"
#include "process/process.h"
#include "screen/console.h"
#include "support/program_run.h"

namespace {

using namespace ircpaint;
using ircpaint::testing_support::MemoryTerminal;

struct Counts {
  long keyTexts = 0;
  long frames = 0;
  long checkedFrames = 0;
  long runs = 0;
  long quits = 0;
  long fileCommands = 0;
  long badLines = 0;
};

// Ends the soak at once with the state that broke an invariant.
[[noreturn]] void broken(const char* what) {
  std::cerr << "soak: invariant broken: " << what << " (art " << artWidth << " x " << artHeight << ", brush "
            << brushX << "," << brushY << " down " << brushDown << " mode " << brushMode << " fore "
            << brushFore << " back " << brushBack << " char " << brushChar << ")\n";
  std::abort();
}

void checkInvariants() {
  if (artWidth < 1 || artWidth > MaxArtWidth || artHeight < 1 || artHeight > MaxArtHeight) broken("art size");
  if (brushX < 1 || brushX > MaxArtWidth || brushY < 1 || brushY > MaxArtHeight) broken("cursor in the grids");
  if (brushFore < 0 || brushFore > 15 || brushBack < 0 || brushBack > 15) broken("brush colours");
  if (brushMode < 1 || brushMode > 3) broken("paint mode");
  if (brushDown != 0 && brushDown != 1) broken("pen");
  if (brushChar < 0 || brushChar > 255) broken("brush character");
  // Only the editor writes the files that are loaded here, so every cell
  // holds what the editor writes.
  for (int x = 1; x <= MaxArtWidth; ++x) {
    for (int y = 1; y <= MaxArtHeight; ++y) {
      const int f = canvas.fore(x, y);
      const int b = canvas.back(x, y);
      const int c = canvas.chr(x, y);
      if (f < 0 || f > 15 || b < 0 || b > 15 || c < 0 || c > 255) broken("cell values");
    }
  }
}

// The terminal of the soak: every frame is a point to check the state at
// (pollKey presents once per pass of the main loop).
class SoakTerminal : public MemoryTerminal {
 public:
  explicit SoakTerminal(Counts& counts) : counts_(counts) {}
  void present(const terminal::Frame& frame) override {
    MemoryTerminal::present(frame);
    ++counts_.frames;
    // Until the first new art is set up every field is 0.
    if (brushMode == 0) return;
    ++counts_.checkedFrames;
    checkInvariants();
  }

 private:
  Counts& counts_;
};

class KeySource {
 public:
  KeySource(Counts& counts, long budget, std::uint32_t seed) : counts_(counts), budget_(budget), random_(seed) {}

  // Queues the next key text for what the screen asks; nothing once the
  // budget is spent, which ends the run as a hang-up would.
  void next(MemoryTerminal& t) {
    if (counts_.keyTexts >= budget_) return;
    ++counts_.keyTexts;
    const std::string top = t.rowText(1, 1, 15);
    if (top == "Enter File Name") {
      typeLine(t, fileName());
    } else if (top == "Enter new ASCII") {
      typeLine(t, brushLine());
    } else if (top.starts_with("Input the")) {
      typeLine(t, sizeLine());
    } else {
      mainKey(t);
    }
  }

  bool lastWasQuit() const { return lastWasQuit_; }

 private:
  int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void typeLine(MemoryTerminal& t, const std::string& line) {
    lastWasQuit_ = false;
    // Now and then the break key instead of Enter.
    if (roll(400) == 0) {
      t.type(line);
      t.type(terminal::Key{0, 0});
      ++counts_.badLines;
      return;
    }
    t.type(line);
    t.type(terminal::Key{13, 28});
  }

  std::string fileName() {
    static const char* const good[] = {"pic", "ART", "a", "b2", "zz_top", "12345678", "Pic"};
    static const char* const bad[] = {"", "toolongname", "x.y", "a b", "a*b", "?", "con:", "a\"b", "\\x"};
    if (roll(8) != 0) return good[roll(std::size(good))];
    ++counts_.badLines;
    return bad[roll(std::size(bad))];
  }

  std::string brushLine() {
    if (roll(10) == 0) {
      ++counts_.badLines;
      return roll(2) ? std::string() : std::string("\"a,b\"");
    }
    return std::string(1, static_cast<char>(32 + roll(224)));
  }

  std::string sizeLine() {
    static const char* const bad[] = {"", "0", "71", "16", "-3", "abc", "1e39", "1,5", "1.5%", "&H", "99999"};
    if (roll(5) == 0) {
      ++counts_.badLines;
      return bad[roll(std::size(bad))];
    }
    static const char* const forms[] = {"", "&H", "", "+"};
    const int form = roll(4);
    const int value = 1 + roll(70);
    if (form == 1) {
      static const char digits[] = "0123456789ABCDEF";
      std::string hex;
      for (int v = value; v > 0; v /= 16) hex.insert(hex.begin(), digits[v % 16]);
      return forms[form] + hex;
    }
    return forms[form] + std::to_string(value) + (roll(4) == 0 ? ".5" : "");
  }

  void mainKey(MemoryTerminal& t) {
    static constexpr std::string_view moves = "12346789";
    static constexpr std::string_view brush = "-+/*,.az";
    static constexpr std::string_view files = "!@#?";
    lastWasQuit_ = false;
    const int r = roll(1000);
    if (r < 450) {
      t.type(std::string(1, moves[static_cast<std::size_t>(roll(moves.size()))]));
    } else if (r < 750) {
      t.type(std::string(1, brush[static_cast<std::size_t>(roll(brush.size()))]));
    } else if (r < 790) {
      t.type(std::string(1, files[static_cast<std::size_t>(roll(files.size()))]));
      ++counts_.fileCommands;
    } else if (r < 791) {
      t.type("q");
      lastWasQuit_ = true;
    } else if (r < 900) {
      // Any other character, control codes and codes above 127 included.
      t.type(terminal::Key{static_cast<std::uint8_t>(roll(256)), 0});
    } else {
      // Extended keys: arrows, function keys, Alt combinations. (A pass
      // without a key is left out: a wait with no key queued is the end of
      // the script to the terminal.)
      t.type(terminal::Key{0, static_cast<std::uint8_t>(1 + roll(165))});
    }
  }

  Counts& counts_;
  long budget_;
  std::mt19937 random_;
  bool lastWasQuit_ = false;
};

void Soak(benchmark::State& state) {
  const long budget = state.range(0);
  Counts counts;
  for (auto _ : state) {
    counts = Counts{};
    testing_support::ProgramRun run;
    SoakTerminal terminal(counts);
    KeySource keys(counts, budget, 20240601u);
    terminal.onIdle = [&](MemoryTerminal& t) { keys.next(t); };
    while (counts.keyTexts < budget) {
      run.install();
      process::current().terminal = &terminal;
      const int status = runProgram();
      ++counts.runs;
      if (keys.lastWasQuit()) ++counts.quits;
      if (status != 0) broken("exit status");
      if (run.drive.exists("TestDir.txt")) broken("probe file left behind");
      // Rescue files would run out of names over a long soak.
      for (const auto& entry : std::filesystem::directory_iterator(run.drive.mirc())) {
        if (entry.path().filename().string().starts_with("RESCUE")) std::filesystem::remove(entry.path());
      }
      if (terminal.scriptExhausted()) break;
      // A program that ended by "q" or the stop starts again, on the same
      // terminal and drive.
    }
  }
  state.counters["key_texts"] = static_cast<double>(counts.keyTexts);
  state.counters["frames"] = static_cast<double>(counts.frames);
  state.counters["checked"] = static_cast<double>(counts.checkedFrames);
  state.counters["runs"] = static_cast<double>(counts.runs);
  state.counters["quits"] = static_cast<double>(counts.quits);
  state.counters["file_cmds"] = static_cast<double>(counts.fileCommands);
  state.counters["bad_lines"] = static_cast<double>(counts.badLines);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(counts.frames), benchmark::Counter::kIsRate);
}

BENCHMARK(Soak)->Arg(1000000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

#endif
