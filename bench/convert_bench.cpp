// Time and peak memory of ircpaint-convert over IRC art of growing size,
// from the file to the finished output, each run a process of its own so
// that its peak memory is its own. Beside it, where installed, the same
// inputs through the Perl peer (IRC::Formatting::HTML, Debian's
// libirc-formatting-html-perl) to HTML. And ANSI art, the scene's .ans
// files, 80 x 1000 up to 2000 x 2000, to PNG beside the scene's own
// renderer (Debian's ansilove).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// The ANSI art files of the tests, drawn in the scene's shapes.
#include "../tests/convert/ansi_art_files.h"

namespace {

namespace fs = std::filesystem;

// A folder of the benchmark's own for its inputs and outputs, removed at
// the end.
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "ircpaint-convert-sizes-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& folder() {
  static const Folder f;
  return f.path;
}

// IRC art of the shapes real art has: UTF-8 blocks, shades and letters,
// colours 0..98 and the defaults, bold and reverse now and then, a colour
// change every few cells.
fs::path artFile(int width, int height) {
  fs::path path = folder() / ("art-" + std::to_string(width) + "x" + std::to_string(height) + ".irc");
  if (fs::exists(path)) return path;
  std::mt19937 rng(static_cast<unsigned>(width * 7919 + height));
  const char* glyphs[] = {"\u2588", "\u2584", "\u2580", "\u2591", "\u2592", " ", "a", "Z", "7", ",", "\u00e9", "\u2022"};
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int y = 0; y < height; ++y) {
    line.clear();
    for (int x = 0; x < width; ++x) {
      if (rng() % 4 == 0) {
        line += '\x03' + std::to_string(rng() % 99) + ',' + std::to_string(rng() % 99);
        if (rng() % 16 == 0) line += '\x02';
        if (rng() % 32 == 0) line += '\x16';
      }
      line += glyphs[rng() % std::size(glyphs)];
    }
    line += "\r\n";
    out << line;
  }
  return path;
}

struct Run {
  double seconds = 0;
  long peakKib = 0;
};

// Runs a program on input, its output to a file; its time and peak memory.
Run runProgram(const std::vector<std::string>& args, const fs::path& input) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open((folder() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((folder() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKib = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
  return r;
}

void report(benchmark::State& state, const std::vector<std::string>& args, const fs::path& input) {
  long peak = 0;
  for (auto _ : state) {
    const Run r = runProgram(args, input);
    if (r.peakKib < 0) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(r.seconds);
    peak = std::max(peak, r.peakKib);
  }
  const auto cells = static_cast<double>(state.range(0) * state.range(1));
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["input_MiB"] = static_cast<double>(fs::file_size(input)) / (1024.0 * 1024.0);
  state.counters["output_MiB"] = static_cast<double>(fs::file_size(folder() / "out")) / (1024.0 * 1024.0);
}

void BM_Convert(benchmark::State& state, const char* target) {
  const fs::path input = artFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  report(state, {IRCPAINT_CONVERT_BINARY, "--from", "irc", "--to", target, "-"}, input);
}

void BM_ConvertLongLine(benchmark::State& state, const char* target) { BM_Convert(state, target); }

// The input named as a file, which a picture reads twice (its size and
// colours first), rather than standard input, read once.
void BM_ConvertFile(benchmark::State& state, const char* target) {
  const fs::path input = artFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  report(state, {IRCPAINT_CONVERT_BINARY, "--from", "irc", "--to", target, input.string()}, input);
}

bool peerInstalled() {
  static const bool installed = std::system("perl -MIRC::Formatting::HTML -e 1 >/dev/null 2>&1") == 0;
  return installed;
}

void BM_PerlPeerToHtml(benchmark::State& state) {
  if (!peerInstalled()) {
    state.SkipWithError("libirc-formatting-html-perl is not installed");
    return;
  }
  const fs::path input = artFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  report(state,
         {"perl", "-MIRC::Formatting::HTML=irc_to_html", "-e",
          "binmode STDIN, ':utf8'; binmode STDOUT, ':utf8'; while (<STDIN>) { print irc_to_html($_) }"},
         input);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({80, 30})->Args({200, 100})->Args({1000, 1000})->Args({2000, 2000});
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

// A full 80-column piece, 1000 rows, as an ANSI editor saves it: line by
// line, iCE backgrounds, a SAUCE record.
fs::path ansiArtFile(int width, int height) {
  using namespace ircpaint::convert_test;
  fs::path path = folder() / ("art-" + std::to_string(width) + "x" + std::to_string(height) + ".ans");
  if (fs::exists(path)) return path;
  // Pieces of 25 rows one under another, as dense as the scene draws.
  PcArt art(width, height);
  for (int top = 0; top < height; top += 25) {
    const int rows = std::min(25, height - top);
    const PcArt piece = drawnPiece(width, rows, true, static_cast<std::uint32_t>(7 + top));
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < width; ++x) art.at(x, top + y) = piece.at(x, y);
    }
  }
  std::string bytes = ansiFile(art, Layout::Lines);
  SauceFields f;
  f.title = "bench";
  f.width = width;
  f.lines = height;
  f.ice = true;
  bytes += sauceTail(f, bytes.size());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void BM_AnsiArt(benchmark::State& state, const char* target) {
  const fs::path input = ansiArtFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<std::string> args = {IRCPAINT_CONVERT_BINARY, "--from", "ans", "--to", target, "-"};
  if (std::string(target) == "mrc") args.insert(args.end() - 1, {"--crop", "70x15+0+0"});
  report(state, args, input);
}

void BM_AnsiloveToPng(benchmark::State& state) {
  static const bool installed = std::system("command -v ansilove >/dev/null 2>&1") == 0;
  if (!installed) {
    state.SkipWithError("ansilove is not installed");
    return;
  }
  const fs::path input = ansiArtFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // The same screen as ours: the piece's width, iCE colours, 8-pixel cells.
  report(state,
         {"ansilove", "-q", "-i", "-b", "8", "-c", std::to_string(state.range(0)), "-o", (folder() / "out.png").string(),
          input.string()},
         input);
}

void ansiSizes(benchmark::internal::Benchmark* b) {
  b->Args({80, 1000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK_CAPTURE(BM_AnsiArt, irc, "irc")->Apply(ansiSizes);
BENCHMARK_CAPTURE(BM_AnsiArt, ansi, "ansi")->Apply(ansiSizes);
BENCHMARK_CAPTURE(BM_AnsiArt, html, "html")->Apply(ansiSizes);
BENCHMARK_CAPTURE(BM_AnsiArt, svg, "svg")->Apply(ansiSizes);
BENCHMARK_CAPTURE(BM_AnsiArt, mrc, "mrc")->Apply(ansiSizes);
// The PNG picture beside ansilove's, from a piece of 80 columns to 2000 x
// 2000 cells (16,000 x 32,000 pixels), and 80 columns twice as high, the
// most a picture of 32,768 pixels takes, to show how memory grows with the
// rows.
void pngSizes(benchmark::internal::Benchmark* b) {
  b->Args({80, 1000})->Args({80, 2000})->Args({160, 1000})->Args({2000, 2000});
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK_CAPTURE(BM_AnsiArt, png, "png")->Apply(pngSizes);
BENCHMARK(BM_AnsiloveToPng)->Apply(pngSizes);

// Memory for each cell of a large piece, 2000 x 2000 (4 M cells): the
// reader's grid, the input, and the output as standard output takes it.
void BM_AnsiArtMemory(benchmark::State& state, const char* target) {
  BM_AnsiArt(state, target);
  const double cells = static_cast<double>(state.range(0) * state.range(1));
  state.counters["bytes/cell"] = state.counters["peak_MiB"] * 1024.0 * 1024.0 / cells;
}

void ansiLarge(benchmark::internal::Benchmark* b) {
  b->Args({2000, 2000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_CAPTURE(BM_AnsiArtMemory, irc, "irc")->Apply(ansiLarge);
BENCHMARK_CAPTURE(BM_AnsiArtMemory, ansi, "ansi")->Apply(ansiLarge);
BENCHMARK_CAPTURE(BM_AnsiArtMemory, html, "html")->Apply(ansiLarge);
BENCHMARK_CAPTURE(BM_AnsiArtMemory, svg, "svg")->Apply(ansiLarge);

// A 157-byte piece whose record says 65535 columns, drawn at its far right
// and 2000 rows down, cropped into an art file: the crop costs the cells
// it keeps.
void BM_AnsiArtWideCrop(benchmark::State& state) {
  const fs::path input = folder() / "wide-65535.ans";
  if (!fs::exists(input)) {
    using namespace ircpaint::convert_test;
    const std::string art = "\x1B[1;65535HX\x1B[2000;1HY\x1B[1;1HZ";
    SauceFields f;
    f.width = 65535;
    std::ofstream(input, std::ios::binary) << art + sauceTail(f, art.size());
  }
  report(state, {IRCPAINT_CONVERT_BINARY, "--from", "ans", "--to", "mrc", "--crop", "70x15+0+0", "-"}, input);
}
BENCHMARK(BM_AnsiArtWideCrop)->Args({65535, 2000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One line of about 200 MB: memory is the output's and a part of the row's,
// never a copy of the input in cells.
void longLine(benchmark::internal::Benchmark* b) {
  b->Args({60000000, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_CAPTURE(BM_Convert, irc, "irc")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Convert, ansi, "ansi")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ConvertLongLine, irc, "irc")->Apply(longLine);
BENCHMARK_CAPTURE(BM_ConvertLongLine, ansi, "ansi")->Apply(longLine);
// A picture of a 200 MB line is some GB of output, held whole until it is
// written: the pictures run the four sizes only.
BENCHMARK_CAPTURE(BM_Convert, html, "html")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Convert, svg, "svg")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Convert, png, "png")->Apply(sizes);
BENCHMARK_CAPTURE(BM_ConvertFile, png, "png")->Apply(sizes);
BENCHMARK(BM_PerlPeerToHtml)->Apply(sizes);


// The same art written into a file with -o (through the private file) and,
// for svg, to standard output from a named file (a first pass tells the
// picture's size): 2000 x 2000 cells and about 100 MB of IRC text, memory
// the same at both sizes.
void BM_ConvertToFile(benchmark::State& state, const char* target) {
  const fs::path input = artFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const fs::path output = folder() / (std::string("written.") + (std::string(target) == "irc" ? "txt" : target));
  report(state, {IRCPAINT_CONVERT_BINARY, "-q", "--from", "irc", "--to", target, "-o", output.string(), input.string()},
         input);
  state.counters["output_MiB"] = static_cast<double>(fs::file_size(output)) / (1024.0 * 1024.0);
}

void BM_SvgOfAFile(benchmark::State& state) {
  const fs::path input = artFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  report(state, {IRCPAINT_CONVERT_BINARY, "-q", "--from", "irc", "--to", "svg", input.string()}, input);
}

void largeSizes(benchmark::internal::Benchmark* b) {
  b->Args({2000, 2000})->Args({2000, 15000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK_CAPTURE(BM_ConvertToFile, irc, "irc")->Apply(largeSizes);
BENCHMARK_CAPTURE(BM_ConvertToFile, ansi, "ansi")->Apply(largeSizes);
BENCHMARK_CAPTURE(BM_ConvertToFile, html, "html")->Apply(largeSizes);
BENCHMARK_CAPTURE(BM_ConvertToFile, svg, "svg")->Apply(largeSizes);
BENCHMARK(BM_SvgOfAFile)->Apply(largeSizes);

}  // namespace
