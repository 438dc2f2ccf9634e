// The PNG of a 400-frame sheet (22 x 19 cells of 100 x 120 sprite-like frames, 2200 x 2280
// pixels): compressed in pieces on 1 to 15 threads, as the converter's sheet-png does, against
// libpng's one stream at the same level ("threads:0"). Throughput is in pixels a second of wall
// clock (the threads' time is not added up).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "bench/bench_grids.h"
#include "codecs/png/png_encoder.h"

namespace pellmire::bench {
namespace {

const PngImage& Sheet() {
  static const PngImage sheet = [] {
    constexpr std::int32_t kColumns = 22, kRows = 19, kW = 100, kH = 120;
    PngImage image;
    image.width = kColumns * kW;
    image.height = kRows * kH;
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    for (std::int32_t k = 0; k < 400; ++k) {
      const Grid frame = SpriteLike(kW, kH, static_cast<unsigned>(k));
      const std::size_t x = static_cast<std::size_t>(k % kColumns) * kW, y = static_cast<std::size_t>(k / kColumns) * kH;
      for (std::size_t row = 0; row < kH; ++row) {
        std::memcpy(image.pixels.data() + (y + row) * static_cast<std::size_t>(image.width) + x,
                    frame.cells.data() + row * kW, kW);
      }
    }
    for (std::size_t i = 0; i < image.palette.size(); ++i) image.palette[i] = static_cast<std::uint8_t>(i);
    return image;
  }();
  return sheet;
}

// Pieces on N threads (what sheet-png does), or libpng's one stream (state.range(0) == 0).
void BM_EncodePngSheet(benchmark::State& state) {
  const PngImage& sheet = Sheet();
  const auto threads = static_cast<std::int32_t>(state.range(0));
  std::size_t size = 0;
  for (auto _ : state) {
    std::string why;
    const auto file = threads == 0 ? EncodePng(sheet, why) : EncodePng(sheet, why, PngDeflate::Pieces, threads);
    if (!file) state.SkipWithError(why.c_str());
    size = file ? file->size() : 0;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sheet.pixels.size()));
  state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePngSheet)->ArgName("threads")->Arg(0)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pellmire::bench
