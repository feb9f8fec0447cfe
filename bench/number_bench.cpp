// How long reading one number takes, for the typical short items of an art
// file and for the slowest forms (the extreme powers of ten).
#include <benchmark/benchmark.h>

#include <string>

#include "base/number_parser.h"

namespace {

void BM_ParseNumber(benchmark::State& state, std::string text, ircpaint::NumberTarget target) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ircpaint::parseNumberText(text, 0, target));
  }
}

BENCHMARK_CAPTURE(BM_ParseNumber, file_item, std::string(" 15 "), ircpaint::NumberTarget::Integer16);
BENCHMARK_CAPTURE(BM_ParseNumber, hex_item, std::string("&H1F"), ircpaint::NumberTarget::Integer16);
BENCHMARK_CAPTURE(BM_ParseNumber, size_entry, std::string("35.5"), ircpaint::NumberTarget::SingleReal);
BENCHMARK_CAPTURE(BM_ParseNumber, eighteen_digits_large, std::string("123456789012345678E290"),
                  ircpaint::NumberTarget::SingleReal);
BENCHMARK_CAPTURE(BM_ParseNumber, eighteen_digits_tiny, std::string("123456789012345678E-340"),
                  ircpaint::NumberTarget::SingleReal);

}  // namespace
