// Fuzz target: whatever the reader accepts (under a budget), drawn with DrawFrame on off-screen
// picture boxes, as the viewer does at each step and tick.
//
// The boxes store at most PictureBox::kMaxStored pixels each way, so the surface stays bounded
// whatever size a frame claims. Every frame is drawn twice, into a display of the window's inner
// size and into one the fuzzer sizes; the widened Width must be the smallest that covers the
// pixels, the buffer must be one larger each way, and for frames small enough to check every
// pixel of the buffer is compared with the palette colour it must show. Then each frame is drawn
// once more scaled (enlarged, or reduced and averaged), panned and over a backdrop, as the fuzzer
// chooses, for the sanitizers to watch.
#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "sprite/spr_reader.h"
#include "viewer/draw_frame.h"
#include "viewer/toolkit/picture_box.h"

namespace {

constexpr std::uint64_t kBudget = std::uint64_t{1} << 20;
constexpr std::int64_t kCheckedCells = 1 << 14;

QApplication& App() {
  static int argc = 1;
  static char name[] = "spr_draw_fuzz";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellmire;
  App();
  SprHeader header;
  SprFrames frames;
  MemorySprInput in({data, size});
  if (LoadSpr(in, header, frames, OpenLimits{kBudget}).outcome != OpenOutcome::Opened) return 0;

  static PictureBox display(0xFFFFFF);
  static PictureBox buffer(0);
  // The ignored header bytes choose the second display's size.
  const QSize chosen(data[6] * 4, data[7] * 4);
  // The palette's fourth bytes, which the reader ignores, choose the scaled view, drawn on a
  // display of the chosen size (at most 512 x 512, to stay quick).
  if (size < 1024) return 0;
  static PictureBox scaled(0x00FF00);
  scaled.SetSize(std::min(chosen.width(), 512), std::min(chosen.height(), 512));
  const auto ignored = [&](std::size_t entry) { return data[size - 1024 + 4 * entry + 3]; };
  FrameView view;
  const int scaleByte = ignored(255);
  view.zoom = scaleByte < 128 ? 1 + scaleByte % kMaxZoom : 1;
  view.shrink = scaleByte < 128 ? 1 : 1 + (scaleByte - 128) % kMaxShrink;
  view.backdrop = static_cast<Backdrop>(ignored(254) % 4);
  const QPoint pan((static_cast<int>(ignored(253)) - 128) * 64, (static_cast<int>(ignored(252)) - 128) * 64);
  for (SprFrame& frame : frames) {
    const std::int32_t before = frame.Width;
    for (const QSize scale : {QSize(284, 285), chosen}) {
      DrawFrame(header, frame, display, buffer, scale);
      const auto n = static_cast<std::int64_t>(frame.Pixels.size());
      const std::int64_t w = frame.Width;
      const std::int64_t h = frame.Height;
      PELLMIRE_REQUIRE(w >= before);
      if (h > 0 && w > before) PELLMIRE_REQUIRE(w * h >= n && (w - 1) * h < n);
      PELLMIRE_REQUIRE(buffer.Width() == w + 1 && buffer.Height() == std::max<std::int64_t>(h + 1, 0));
      PELLMIRE_REQUIRE(buffer.Image().width() <= PictureBox::kMaxStored && buffer.Image().height() <= PictureBox::kMaxStored);
      if (w * h > kCheckedCells) continue;
      // Rows and columns past the stored part are not kept (nor shown).
      for (std::int64_t i = 0; i < h && h - i < PictureBox::kMaxStored; ++i) {
        for (std::int64_t x = 0; x < w && x < PictureBox::kMaxStored && i * w + x < n; ++x) {
          const PlatformColor want = PaletteColor(header.Palette, frame.Pixels[static_cast<std::size_t>(i * w + x)]);
          PELLMIRE_REQUIRE(buffer.Pixel(static_cast<int>(x), static_cast<int>(h - i)) == want);
        }
      }
    }
    view.pan = pan;
    DrawFrame(header, frame, scaled, buffer, chosen, view);
    PELLMIRE_REQUIRE(view.zoom == 1 || view.shrink == 1);
  }
  return 0;
}
