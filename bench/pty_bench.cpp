// The real editor on a pseudo-terminal: how long a key takes to show on the
// screen, how much processor and how many wake-ups the editor takes while
// nobody types, and how much memory a session of painting and file commands
// needs.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/editor_walk.h"
#include "support/pty_session.h"

namespace {

using ircpaint::testing_support::PtySession;
using Clock = std::chrono::steady_clock;

constexpr int ArtWidth = 70;
constexpr int ArtHeight = 15;
// The status panel's position line and the row of column markers.
constexpr int PositionRow = 20 + 1;
constexpr int ColumnMarkerRow = ArtHeight + 3;

std::string repeat(std::string_view s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

std::string frameTop() { return "╔" + repeat("═", ArtWidth) + "╗"; }

// A 70 x 15 art whose cells all differ, in the art file's layout; no cell
// holds a code the console acts on.
std::string allDifferentArt() {
  std::string file = "70,15\r\n";
  for (int y = 1; y <= ArtHeight; ++y) {
    for (int x = 1; x <= ArtWidth; ++x) {
      const int n = (y - 1) * ArtWidth + (x - 1);
      file += std::to_string(n % 16) + "," + std::to_string((n / 16) % 16) + "," +
              std::to_string(32 + n % 224) + "\r\n";
    }
  }
  return file;
}

std::string positionText(int x, int y) {
  char text[32];
  std::snprintf(text, sizeof text, "X: %2d Y: %2d", x, y);
  return text;
}

bool editorShown(const PtySession& s) {
  return s.hasText(1, 1, frameTop()) && s.hasText(20, 1, "Brush Location") &&
         s.hasText(PositionRow, 1, "X:");
}

// Brings a file command's prompt up, answers it and waits for the editor
// (after a message, when the command ends with one).
bool fileCommand(PtySession& s, std::string_view key, std::string_view purpose,
                 std::string_view name, bool endsWithMessage = false) {
  s.type(key);
  if (!s.waitForText(1, 1, "Enter File Name for " + std::string(purpose))) return false;
  s.type(name);
  s.type("\r");
  if (endsWithMessage) {
    if (!s.waitForRowContaining(12, "Use command /play ")) return false;
    s.type("x");
  }
  return s.waitFor("the editor after the file command", editorShown);
}

// Greeting, sizes, then the all-different art loaded; the editor is in its
// main loop with the cursor at (1, 1).
bool startEditor(PtySession& s) {
  if (!walkToEditor(s, "70", "15")) return false;
  s.drive().write("ALLDIFF.mrc", allDifferentArt());
  if (!fileCommand(s, "@", "Loading", "ALLDIFF")) return false;
  // Cell (2, 1) holds "!".
  return s.waitForText(2, 3, "!") && s.waitForText(PositionRow, 1, positionText(1, 1));
}

bool failedToStart(benchmark::State& state, const PtySession& s) {
  std::cerr << s.dump();
  state.SkipWithError("the editor did not reach its main loop");
  return true;
}

// Fields of /proc/<pid>/stat after the command name, which may hold blanks.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::vector<std::string> fields;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(line.substr(close + 1));
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

// utime + stime in clock ticks.
long processorTicks(pid_t pid) {
  const auto f = statFields(pid);
  // After the name: state is field 3, utime field 14, stime field 15.
  if (f.size() < 13) return -1;
  return std::stol(f[11]) + std::stol(f[12]);
}

// Time on the processor in nanoseconds, finer than the ticks.
long long scheduledNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

// The number of a "Name:" line of /proc/<pid>/status (KiB for the "Vm"
// lines).
long statusNumber(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0 && line.size() > field.size() && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(std::lround(p * static_cast<double>(samples.size() - 1)));
  return samples[std::min(at, samples.size() - 1)];
}

// From writing a key to the moment the pass that shows its effect (the
// lit column marker and the position line) has been read back; "6" and "4"
// in turn. Negative when the effect never showed.
double keyToScreenSeconds(PtySession& s, bool right) {
  const int x = right ? 2 : 1;
  const std::string position = positionText(x, 1);
  const auto shown = [&](const PtySession& p) {
    return p.hasText(PositionRow, 1, position) && p.cell(ColumnMarkerRow, x + 1).fore == 14;
  };
  const auto start = Clock::now();
  s.type(right ? "6" : "4");
  const bool ok = s.waitFor("the cursor moved", shown);
  const std::chrono::duration<double> took = Clock::now() - start;
  return ok ? took.count() : -1.0;
}

void BM_KeyToScreenLatency(benchmark::State& state) {
  PtySession s;
  if (!startEditor(s) && failedToStart(state, s)) return;
  std::vector<double> micros;
  bool right = true;
  for (auto _ : state) {
    const double took = keyToScreenSeconds(s, right);
    if (took < 0) {
      state.SkipWithError("the key's effect never showed");
      break;
    }
    state.SetIterationTime(took);
    micros.push_back(took * 1e6);
    right = !right;
  }
  state.counters["median_us"] = percentile(micros, 0.5);
  state.counters["p90_us"] = percentile(micros, 0.9);
  state.counters["p99_us"] = percentile(micros, 0.99);
  state.counters["max_us"] = percentile(micros, 1.0);
}
BENCHMARK(BM_KeyToScreenLatency)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The same keys to this editor and, in turn, to another build of it (its
// binary named by IRCPAINT_EDITOR_BEFORE, say one built from an earlier
// commit), so both are measured under the same load in one run.
void BM_KeyToScreenLatencyAgainstBefore(benchmark::State& state) {
  const char* before = std::getenv("IRCPAINT_EDITOR_BEFORE");
  if (!before) {
    state.SkipWithError("IRCPAINT_EDITOR_BEFORE names no editor to compare with");
    return;
  }
  PtySession now;
  ircpaint::testing_support::PtyOptions options;
  options.argv = {before};
  PtySession then(options);
  if (!startEditor(now) && failedToStart(state, now)) return;
  if (!startEditor(then) && failedToStart(state, then)) return;
  std::vector<double> nowMicros;
  std::vector<double> thenMicros;
  bool right = true;
  bool nowFirst = true;
  for (auto _ : state) {
    // Each goes first every other key.
    double a = 0;
    double b = 0;
    if (nowFirst) {
      a = keyToScreenSeconds(now, right);
      b = keyToScreenSeconds(then, right);
    } else {
      b = keyToScreenSeconds(then, right);
      a = keyToScreenSeconds(now, right);
    }
    nowFirst = right ? !nowFirst : nowFirst;
    if (a < 0 || b < 0) {
      state.SkipWithError("a key's effect never showed");
      break;
    }
    state.SetIterationTime(a);
    nowMicros.push_back(a * 1e6);
    thenMicros.push_back(b * 1e6);
    right = !right;
  }
  for (const auto& [name, micros] : {std::pair{"", &nowMicros}, std::pair{"before_", &thenMicros}}) {
    state.counters[std::string(name) + "median_us"] = percentile(*micros, 0.5);
    state.counters[std::string(name) + "p90_us"] = percentile(*micros, 0.9);
    state.counters[std::string(name) + "p99_us"] = percentile(*micros, 0.99);
  }
}
BENCHMARK(BM_KeyToScreenLatencyAgainstBefore)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Where the editor waits for a key while nobody types.
enum class IdlePlace { Editor, Greeting, Message, ErrorStop };

bool reachIdlePlace(PtySession& s, IdlePlace place) {
  switch (place) {
    case IdlePlace::Greeting:
      return s.waitForText(12, 26, "Please be sure NumLock is on!");
    case IdlePlace::Editor:
      return startEditor(s);
    case IdlePlace::Message:
      if (!startEditor(s)) return false;
      s.type("#");
      if (!s.waitForText(1, 1, "Enter File Name for use in mIRC")) return false;
      s.type("IDLE\r");
      return s.waitForRowContaining(12, "Use command /play ");
    case IdlePlace::ErrorStop:
      // A file name the file system refuses: the stop waits for a key.
      if (!startEditor(s)) return false;
      s.type("!");
      if (!s.waitForText(1, 1, "Enter File Name for Saving")) return false;
      s.type("a*b\r");
      return s.waitFor("the error stop's wait", [](const PtySession& p) {
        for (int row = 1; row <= 25; ++row) {
          if (p.rowText(row).find("Hit any key to return to system") != std::string::npos) return true;
        }
        return false;
      });
  }
  return false;
}

// Processor time and wake-ups of the editor over 5 s without a key, as a
// percentage of one core and a count of voluntary context switches; the
// terminal is drained meanwhile.
void BM_IdleProcessorUse(benchmark::State& state, IdlePlace place) {
  PtySession s;
  if (!reachIdlePlace(s, place) && failedToStart(state, s)) return;
  const pid_t pid = s.pid();
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  for (auto _ : state) {
    // Let the passes after the last key run out first.
    const auto settle = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < settle) {
      s.pumpWaiting();
      ::poll(nullptr, 0, 20);
    }
    s.pumpWaiting();
    const std::size_t bytesBefore = s.bytesWritten();
    const long ticksBefore = processorTicks(pid);
    const long long nsBefore = scheduledNanoseconds(pid);
    const long wakeUpsBefore = statusNumber(pid, "voluntary_ctxt_switches");
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(5);
    while (Clock::now() < end) {
      s.pumpWaiting();
      ::poll(nullptr, 0, 20);
    }
    const long ticksAfter = processorTicks(pid);
    const long long nsAfter = scheduledNanoseconds(pid);
    const long wakeUpsAfter = statusNumber(pid, "voluntary_ctxt_switches");
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    s.pumpWaiting();
    state.SetIterationTime(elapsed.count());
    if (ticksBefore < 0 || ticksAfter < 0 || wakeUpsBefore < 0 || wakeUpsAfter < 0 || !s.running()) {
      state.SkipWithError("the editor's figures could not be read");
      break;
    }
    const double cpuSeconds = static_cast<double>(ticksAfter - ticksBefore) / static_cast<double>(ticksPerSecond);
    state.counters["cpu_pct"] = 100.0 * cpuSeconds / elapsed.count();
    if (nsBefore >= 0 && nsAfter >= 0) {
      state.counters["cpu_pct_sched"] = 100.0 * static_cast<double>(nsAfter - nsBefore) * 1e-9 / elapsed.count();
    }
    state.counters["wake_ups"] = static_cast<double>(wakeUpsAfter - wakeUpsBefore);
    state.counters["bytes_written"] = static_cast<double>(s.bytesWritten() - bytesBefore);
  }
}
BENCHMARK_CAPTURE(BM_IdleProcessorUse, editor, IdlePlace::Editor)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleProcessorUse, greeting, IdlePlace::Greeting)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleProcessorUse, message, IdlePlace::Message)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleProcessorUse, error_stop, IdlePlace::ErrorStop)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The editor's peak resident memory after a session that paints, saves,
// loads and exports.
void BM_PeakResidentMemory(benchmark::State& state) {
  PtySession s;
  if (!startEditor(s) && failedToStart(state, s)) return;
  const pid_t pid = s.pid();
  for (auto _ : state) {
    const auto start = Clock::now();
    bool ok = true;
    // Pen down, a few colour and character steps, and strokes across the art.
    for (std::string_view key : {"z", "+", "+", "*", ".", "a"}) s.type(key);
    for (int i = 0; i < 30; ++i) s.type("6");
    for (int i = 0; i < 7; ++i) s.type("3");
    for (int i = 0; i < 20; ++i) s.type("4");
    ok = s.waitForText(PositionRow, 1, positionText(18, 8));
    ok = ok && fileCommand(s, "!", "Saving", "SESSION");
    ok = ok && fileCommand(s, "@", "Loading", "SESSION");
    ok = ok && fileCommand(s, "#", "use in mIRC", "SESSION", true);
    ok = ok && s.drive().exists("SESSION.mrc") && s.drive().exists("SESSION.txt");
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    if (!ok || !s.running()) {
      std::cerr << s.dump();
      state.SkipWithError("the session did not go as planned");
      break;
    }
    const long peak = statusNumber(pid, "VmHWM");
    const long now = statusNumber(pid, "VmRSS");
    if (peak < 0) {
      state.SkipWithError("VmHWM could not be read");
      break;
    }
    state.counters["VmHWM_MiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["VmRSS_MiB"] = static_cast<double>(now) / 1024.0;
  }
  s.type("q");
  s.waitForExit();
}
BENCHMARK(BM_PeakResidentMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
