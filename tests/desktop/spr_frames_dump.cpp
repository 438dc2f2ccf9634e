// spr-frames-dump FILE.spr: the project's reader's view of a sprite as text, for the tests that
// check what other programs read through the plugin. The rows come from the GIF writer's pixel
// grid, not from the plugin's own code.
//   palette RRGGBB x 256 (hex, one line)
//   frame WIDTH HEIGHT INDEXES (hex, top row first, WIDTH x HEIGHT bytes)
// Exit code 1 when the file cannot be read as a sprite.
#include <iostream>
#include <vector>

#include "codecs/gif/gif_records.h"
#include "sprite/frame_rows.h"
#include "sprite/palette_colors.h"
#include "sprite/spr_reader.h"

namespace {

void PrintHex(std::uint8_t byte) {
  constexpr const char* kDigits = "0123456789abcdef";
  std::cout << kDigits[byte >> 4] << kDigits[byte & 0xF];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pellmire;
  if (argc != 2) {
    std::cerr << "usage: spr-frames-dump FILE.spr\n";
    return 2;
  }
  SprHeader header;
  SprFrames frames;
  const OpenResult opened = OpenSpr(argv[1], header, frames);
  if (!opened.reason.empty()) std::cerr << opened.reason << '\n';
  if (opened.outcome != OpenOutcome::Opened) return 1;
  const auto table = PaletteRgbTable(header.Palette);
  if (!table) return 1;
  std::cout << "palette ";
  for (const std::uint8_t c : *table) PrintHex(c);
  std::cout << '\n';
  for (std::int32_t k = 0; k < header.Count; ++k) {
    const SprFrame& frame = frames[static_cast<std::size_t>(k)];
    const PixelGrid grid = BuildPixelGrid(frame, FrameStride(frame));
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(grid.Width()) + 1);
    std::cout << "frame " << frame.Width << ' ' << frame.Height << ' ';
    for (std::int32_t y = 0; y < frame.Height; ++y) {
      const std::uint8_t* row = grid.Row(y, scratch.data());
      for (std::int32_t x = 0; x < frame.Width; ++x) PrintHex(row[x]);
    }
    std::cout << '\n';
  }
  return 0;
}
