// EncodeImage against giflib's encoder (EGifPutLine into memory) and against the literal model,
// on the same grids: sprite-like frames, noise and a flat picture. Throughput is in pixels
// (bytes of indexes) per second.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <map>
#include <string>

#include "bench/bench_grids.h"
#include "export/gif_encoder.h"
#include "tests/export/literal_gif_encoder.h"

namespace pellmire::bench {
namespace {

enum class GridKind { Sprite100x120, Sprite512x512, Noise2048x2048, Flat1024x1024 };

const Grid& GridOf(GridKind kind) {
  static std::map<GridKind, Grid> grids;
  auto found = grids.find(kind);
  if (found != grids.end()) return found->second;
  Grid g;
  switch (kind) {
    case GridKind::Sprite100x120: g = SpriteLike(100, 120, 1); break;
    case GridKind::Sprite512x512: g = SpriteLike(512, 512, 2); break;
    case GridKind::Noise2048x2048: g = Noise(2048, 2048, 3); break;
    case GridKind::Flat1024x1024: g = Flat(1024, 1024); break;
  }
  return grids.emplace(kind, std::move(g)).first->second;
}

PixelGrid ViewOf(const Grid& g) { return PixelGrid::TopDown(g.cells, g.width, g.height, g.width); }

void Count(benchmark::State& state, const Grid& g, std::size_t outBytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * g.width * g.height);
  state.counters["out_bytes"] = static_cast<double>(outBytes);
}

void BM_EncodeImage(benchmark::State& state, GridKind kind) {
  const Grid& g = GridOf(kind);
  const PixelGrid view = ViewOf(g);
  GifEncoderState gif;
  Bytes out;
  for (auto _ : state) {
    out.clear();
    gif.EncodeImage(view, g.width, g.height, out);
    benchmark::DoNotOptimize(out.data());
  }
  Count(state, g, out.size());
}

void BM_LiteralModel(benchmark::State& state, GridKind kind) {
  const Grid& g = GridOf(kind);
  const PixelGrid view = ViewOf(g);
  model::LiteralGifEncoder m;
  Bytes out;
  for (auto _ : state) {
    out.clear();
    m.EncodeImage(view, static_cast<std::int16_t>(g.width), static_cast<std::int16_t>(g.height), out);
    benchmark::DoNotOptimize(out.data());
  }
  Count(state, g, out.size());
}

int AppendToBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// giflib writes a whole file; the header and colour table are a fixed 800 bytes or so.
void BM_Giflib(benchmark::State& state, GridKind kind) {
  const Grid& g = GridOf(kind);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), 0};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  Bytes out;
  std::vector<GifPixelType> row(static_cast<std::size_t>(g.width));
  for (auto _ : state) {
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToBytes, &error);
    if (gif == nullptr || EGifPutScreenDesc(gif, g.width, g.height, 8, 0, map) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, g.width, g.height, false, nullptr) != GIF_OK) {
      state.SkipWithError("giflib refused the image");
      break;
    }
    for (std::int32_t y = 0; y < g.height; ++y) {
      std::memcpy(row.data(), g.cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width), row.size());
      EGifPutLine(gif, row.data(), g.width);
    }
    EGifCloseFile(gif, &error);
    benchmark::DoNotOptimize(out.data());
  }
  GifFreeMapObject(map);
  Count(state, g, out.size());
}

#define PELLMIRE_GRID_BENCHES(kind)                                              \
  BENCHMARK_CAPTURE(BM_EncodeImage, kind, GridKind::kind);                       \
  BENCHMARK_CAPTURE(BM_Giflib, kind, GridKind::kind);                            \
  BENCHMARK_CAPTURE(BM_LiteralModel, kind, GridKind::kind)->Unit(benchmark::kMillisecond)

PELLMIRE_GRID_BENCHES(Sprite100x120);
PELLMIRE_GRID_BENCHES(Sprite512x512);
PELLMIRE_GRID_BENCHES(Noise2048x2048);
PELLMIRE_GRID_BENCHES(Flat1024x1024);

}  // namespace
}  // namespace pellmire::bench
