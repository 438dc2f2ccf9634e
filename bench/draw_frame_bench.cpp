// DrawFrame at the sizes a sprite frame has in practice (100 x 120) and a large one (512 x 512).
// Playback ticks every 125 ms; drawing the large frame must take under 1/50 of that, 2.5 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "sprite/frame_unpack.h"
#include "viewer/draw_frame.h"
#include "viewer/toolkit/picture_box.h"

namespace {

void BM_DrawFrame(benchmark::State& state) {
  const auto w = static_cast<std::int32_t>(state.range(0));
  const auto h = static_cast<std::int32_t>(state.range(1));
  pellmire::SprHeader header;
  header.Count = 1;
  for (int i = 0; i < 256; ++i) {
    for (const int b : {i, 255 - i, (i * 7) % 256, 0}) header.Palette.push_back(static_cast<std::uint8_t>(b));
  }
  // Noise-like pixels, rows padded as the reader leaves them.
  pellmire::SprFrame frame{w, h, 0, 1, {}};
  const auto stride = static_cast<std::int32_t>(pellmire::RowStride(w));
  std::uint32_t seed = 12345;
  for (std::int64_t i = 0; i < std::int64_t{stride} * h; ++i) {
    seed = seed * 1103515245u + 12345u;
    frame.Pixels.push_back(static_cast<std::uint8_t>(i % stride < w ? seed >> 24 : 0));
  }
  // The main window's display and buffer.
  pellmire::PictureBox display(pellmire::RgbColor(32, 89, 146));
  display.SetSize(286, 253);
  pellmire::PictureBox buffer(pellmire::RgbColor(255, 255, 255), &display);
  buffer.hide();
  for (auto _ : state) {
    pellmire::DrawFrame(header, frame, display, buffer, QSize(284, 350));
    benchmark::DoNotOptimize(display.Image().constBits());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_DrawFrame)->Args({100, 120})->Args({512, 512})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");  // picture boxes are widgets; no screen is needed
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
