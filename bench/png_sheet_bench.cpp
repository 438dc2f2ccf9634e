// The PNG of a 400-frame sheet (22 x 19 cells of 100 x 120 sprite-like frames, 2200 x 2280
// pixels), as the converter's sheet-png makes it: EncodePng on 1 to 15 threads, against zlib
// compressing the same image data as one stream at the same level (what libpng does). Throughput
// is in pixels a second, wall clock (the threads' time is not added up).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "bench/bench_grids.h"
#include "export/png_writer.h"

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

void BM_EncodePngSheet(benchmark::State& state) {
  const PngImage& sheet = Sheet();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string why;
    const auto file = EncodePng(sheet, why, static_cast<std::int32_t>(state.range(0)));
    if (!file) state.SkipWithError(why.c_str());
    size = file ? file->size() : 0;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sheet.pixels.size()));
  state.counters["out_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePngSheet)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibOneStream(benchmark::State& state) {
  const PngImage& sheet = Sheet();
  const auto w = static_cast<std::size_t>(sheet.width);
  Bytes data;
  for (std::int32_t y = 0; y < sheet.height; ++y) {
    data.push_back(0);  // the rows' filter byte: none
    data.insert(data.end(), sheet.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w),
                sheet.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + 1) * w));
  }
  Bytes out(compressBound(static_cast<uLong>(data.size())));
  uLongf size = 0;
  for (auto _ : state) {
    size = static_cast<uLongf>(out.size());
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sheet.pixels.size()));
  state.counters["out_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ZlibOneStream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellmire::bench
