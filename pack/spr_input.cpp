/*
 * Turns the bytes of an SPR file into a DecodedInput: a colour table, the raw palette and one byte
 * of palette index a pixel. The scan comes first, because its index gives the frame sizes, whose
 * total is taken from the budget before a frame is decoded. The first failure sets `why` and gives
 * back nothing, so frames already decoded are dropped.
 */
#include "pack/spr_input.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sprite/frame_rows.h"
#include "sprite/palette_colors.h"
#include "sprite/spr_reader.h"

namespace pellmire::pack {

std::optional<DecodedInput> DecodeSpr(std::span<const std::uint8_t> file, DecodeBudget& budget, std::string& why) {
  MemorySprInput in(file);
  const ScanResult scan = ScanSpr(in, OpenLimits{budget.Limit()});
  if (scan.result.outcome != OpenOutcome::Opened) {
    why = scan.result.reason;
    return std::nullopt;
  }
  DecodedInput out;
  std::uint64_t pixels = 0;
  for (const SprIndexEntry& e : scan.index.frames) pixels += PixelBytes(e.Width, e.Height, 1);
  // Take answers with an empty string when the pixels fit; other text completes the message begun
  // below.
  if (const std::string over = out.hold.Take(budget, pixels); !over.empty()) {
    why = "its frames, " + over;
    return std::nullopt;
  }
  try {
    ColourTable& table = out.tables.emplace_back();
    table.count = 256;
    for (std::size_t i = 0; i < 256; ++i) {
      const Rgb c = PaletteEntry(scan.index.header.Palette, static_cast<std::uint8_t>(i));
      table.colours[i] = {c.red, c.green, c.blue, static_cast<std::uint8_t>(i == 0 ? 0 : 255)};
    }
    auto& palette = out.sprPalette.emplace();
    // Counted back from the end of the file, so this relies on the palette being its last
    // kSprPaletteBytes bytes.
    std::copy(file.end() - static_cast<std::ptrdiff_t>(kSprPaletteBytes), file.end(), palette.begin());
    for (const SprIndexEntry& entry : scan.index.frames) {
      const FrameRead read = ReadIndexedFrame(in, entry);
      if (!read.ok()) {
        why = read.why;
        return std::nullopt;
      }
      InputFrame& frame = out.frames.emplace_back();
      frame.name = "frame " + std::to_string(entry.Number);
      frame.width = entry.Width;
      frame.height = entry.Height;
      frame.pixels.resize(static_cast<std::size_t>(PixelBytes(entry.Width, entry.Height, 1)));
      const std::int32_t stride = FrameStride(read.frame);
      const PixelGrid grid = BuildPixelGrid(read.frame, stride);
      Bytes scratch(static_cast<std::size_t>(std::max(stride, 0)));
      const auto w = static_cast<std::size_t>(entry.Width);
      // Rows are packed without the stride's padding: at width 5 and stride 8, row 2 lands at byte
      // 10.
      for (std::int32_t y = 0; y < entry.Height && w > 0; ++y) {
        std::memcpy(frame.pixels.data() + static_cast<std::size_t>(y) * w, grid.Row(y, scratch.data()), w);
      }
    }
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read the sprite";
    return std::nullopt;
  }
  return out;
}

}  // namespace pellmire::pack
