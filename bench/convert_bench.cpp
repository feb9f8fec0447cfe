// How long ircpaint-convert takes over the largest art, from the file's
// bytes to the finished output.
#include <benchmark/benchmark.h>

#include <string>

#include "convert/convert.h"
#include "files/files.h"
#include "files/item_format.h"

namespace {

using namespace ircpaint;

// A 70 x 15 art whose neighbouring cells all differ, as its art file and as
// the editor's export would hold it.
struct LargestArt {
  std::string artFile;
  std::string exportFile;
  LargestArt() {
    convert::Art art;
    art.width = MaxArtWidth;
    art.height = MaxArtHeight;
    FillIrcColorMap();
    std::uint8_t column = 0;
    appendItem(artFile, column, art.width, WriteEnding::NextZone);
    appendItem(artFile, column, art.height, WriteEnding::NewLine);
    for (int y = 1; y <= art.height; ++y) {
      for (int x = 1; x <= art.width; ++x) {
        const auto fore = static_cast<std::int16_t>((x + y) % 16);
        const auto back = static_cast<std::int16_t>((x * 3 + y) % 16);
        const auto ch = static_cast<std::int16_t>(32 + (x * 7 + y * 11) % 224);
        appendItem(artFile, column, fore, WriteEnding::NextZone);
        appendItem(artFile, column, back, WriteEnding::NextZone);
        appendItem(artFile, column, ch, WriteEnding::NewLine);
        exportFile += '\x03' + IrcColorCode(ircColorMap[fore]) + ',' + IrcColorCode(ircColorMap[back]);
        if (ch >= '0' && ch <= '9' && ircColorMap[back] < 10) exportFile.insert(exportFile.size() - 1, 1, '0');
        exportFile += static_cast<char>(ch);
        exportFile += '\x0F';
      }
      exportFile += "\r\n";
    }
  }
};

const LargestArt& largest() {
  static const LargestArt a;
  return a;
}

void BM_ArtFileToIrc(benchmark::State& state) {
  std::vector<convert::IrcLineSize> sizes;
  for (auto _ : state) {
    const convert::Art art = convert::readArtFile(largest().artFile);
    benchmark::DoNotOptimize(convert::toIrc(art, &sizes));
  }
}
BENCHMARK(BM_ArtFileToIrc)->Unit(benchmark::kMicrosecond);

void BM_ExportToIrc(benchmark::State& state) {
  for (auto _ : state) {
    const convert::Art art = convert::readExport(largest().exportFile);
    benchmark::DoNotOptimize(convert::toIrc(art));
  }
}
BENCHMARK(BM_ExportToIrc)->Unit(benchmark::kMicrosecond);

void BM_ArtFileToAnsi(benchmark::State& state) {
  for (auto _ : state) {
    const convert::Art art = convert::readArtFile(largest().artFile);
    benchmark::DoNotOptimize(convert::toAnsi(art));
  }
}
BENCHMARK(BM_ArtFileToAnsi)->Unit(benchmark::kMicrosecond);

void BM_ArtFileToSvg(benchmark::State& state) {
  for (auto _ : state) {
    const convert::Art art = convert::readArtFile(largest().artFile);
    benchmark::DoNotOptimize(convert::toSvg(art, "art.mrc"));
  }
}
BENCHMARK(BM_ArtFileToSvg)->Unit(benchmark::kMicrosecond);

void BM_ArtFileToHtml(benchmark::State& state) {
  for (auto _ : state) {
    const convert::Art art = convert::readArtFile(largest().artFile);
    benchmark::DoNotOptimize(convert::toHtml(art, "art.mrc"));
  }
}
BENCHMARK(BM_ArtFileToHtml)->Unit(benchmark::kMicrosecond);

}  // namespace
