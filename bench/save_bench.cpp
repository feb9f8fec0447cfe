// What one save of the largest art costs on the disk the benchmark runs on:
// the whole SaveArt, over an existing file, into a drive under the current
// folder (so it is the real disk, not a memory file system).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench_editor.h"
#include "drive/drive.h"

namespace {

using namespace ircpaint;

class BenchDrive {
 public:
  BenchDrive() {
    std::string pattern = (std::filesystem::current_path() / "ircpaint-save-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
    std::filesystem::create_directories(root_ / "mirc");
  }
  ~BenchDrive() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

void saveLargestArt(benchmark::State& state, bool sync) {
  BenchDrive drive;
  process::Process p;
  p.driveRoot = drive.root();
  p.stdoutIsTerminal = false;
  process::install(p);
  bench_support::fillAllDifferentArt();
  hostfs::setSyncWrites(sync);
  SaveArt("C:\\mirc\\pic.mrc");
  for (auto _ : state) SaveArt("C:\\mirc\\pic.mrc");
  hostfs::setSyncWrites(true);
}

void BM_SaveLargestArt(benchmark::State& state) { saveLargestArt(state, true); }
BENCHMARK(BM_SaveLargestArt)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SaveLargestArtWithoutSync(benchmark::State& state) { saveLargestArt(state, false); }
BENCHMARK(BM_SaveLargestArtWithoutSync)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
