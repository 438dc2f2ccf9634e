/*
 * Keeps an SPR file's bytes with an index of its frames, and decodes a frame into RGBA pixels when
 * asked. Check fills the object in order (bytes, index, colours, canvas) and gives it out as const
 * only when its checks have passed. Draw reads that finished state through a reader of its own,
 * and clears the target before it paints.
 */
#include "pixbuf/checked_sprite.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sprite/frame_rows.h"
#include "sprite/palette_colors.h"

namespace pellmire::pixbuf {

std::shared_ptr<const CheckedSprite> CheckedSprite::Check(Bytes file, std::string& why) {
  if (file.size() > kMaxFileBytes) {
    why = "The file is larger than the " + std::to_string(kMaxFileBytes) + " bytes this loader takes.";
    return nullptr;
  }
  std::shared_ptr<CheckedSprite> sprite(new CheckedSprite);
  sprite->file_ = std::move(file);
  MemorySprInput in(sprite->file_);
  ScanResult scan = ScanSpr(in, OpenLimits{kMaxDecodedBytes});
  if (scan.result.outcome != OpenOutcome::Opened) {
    why = scan.result.reason;
    return nullptr;
  }
  if (scan.index.frames.empty()) {
    why = "The file holds no frames.";
    return nullptr;
  }
  sprite->index_ = std::move(scan.index);
  // A header that opened holds the whole palette.
  const RgbTable colours = PaletteRgbTable(sprite->index_.header.Palette).value_or(RgbTable{});
  // Three bytes a colour become four: index 2 goes from bytes 6 to 8 to bytes 8 to 10, with its
  // alpha at 11.
  for (std::size_t i = 0; i < 256; ++i) {
    std::copy_n(colours.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, sprite->rgba_.begin() + static_cast<std::ptrdiff_t>(4 * i));
    sprite->rgba_[4 * i + 3] = i == 0 ? 0 : 255;
  }
  // Width and height grow separately: frames of 100 x 20 and 30 x 80 give a canvas of 100 x 80.
  // FrameSize gives at least 1 x 1, so the canvas is never empty.
  for (std::int32_t k = 0; k < sprite->Count(); ++k) {
    const ImageSize size = sprite->FrameSize(k);
    sprite->canvas_.width = std::max(sprite->canvas_.width, size.width);
    sprite->canvas_.height = std::max(sprite->canvas_.height, size.height);
  }
  // Widened to 64 bits before multiplying, as the product of two 32-bit sides can overflow.
  // Exactly 4096 x 4096 still passes.
  if (std::int64_t{sprite->canvas_.width} * sprite->canvas_.height > kMaxImagePixels) {
    why = "The frames need an image of " + std::to_string(sprite->canvas_.width) + " x " +
          std::to_string(sprite->canvas_.height) + " pixels, more than the " + std::to_string(kMaxImagePixels) +
          " this loader makes.";
    return nullptr;
  }
  return sprite;
}

ImageSize CheckedSprite::FrameSize(std::int32_t k) const {
  const SprIndexEntry& entry = index_.frames[static_cast<std::size_t>(k)];
  if (entry.Width <= 0 || entry.Height <= 0) return {1, 1};
  return {entry.Width, entry.Height};
}

bool CheckedSprite::Draw(std::int32_t k, std::uint8_t* rgba, ImageSize area, std::size_t stride, std::string& why) const {
  const auto put = [&](std::uint8_t* at, std::uint8_t index) { std::memcpy(at, rgba_.data() + 4 * std::size_t{index}, 4); };
  // Transparent everywhere: one row, then copies of it.
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(area.width);
  for (std::int32_t x = 0; x < area.width && area.height > 0; ++x) put(rgba + 4 * static_cast<std::size_t>(x), 0);
  // Copies a row's pixels but not the padding up to `stride`, so the last row need not have any.
  for (std::int32_t y = 1; y < area.height; ++y) std::memcpy(rgba + static_cast<std::size_t>(y) * stride, rgba, rowBytes);

  const SprIndexEntry& entry = index_.frames[static_cast<std::size_t>(k)];
  if (entry.Width <= 0 || entry.Height <= 0) return true;
  MemorySprInput in(file_);
  const FrameRead read = ReadIndexedFrame(in, entry);
  if (!read.ok()) {
    why = read.why;
    return false;
  }
  const SprFrame& frame = read.frame;
  const std::int32_t stridePixels = FrameStride(frame);
  const PixelGrid grid = BuildPixelGrid(frame, stridePixels);
  const std::int32_t width = std::min(frame.Width, area.width);
  const std::int32_t height = std::min(frame.Height, area.height);
  try {
    Bytes scratch(static_cast<std::size_t>(stridePixels));
    // Rows are stored bottom first, so row y starts at (Height - 1 - y) * stride: with height 4,
    // stride 8 and 20 pixels stored, row 0 would start at 24 and is skipped, while row 1 starts at
    // 16 and is drawn.
    const auto stored = static_cast<std::int64_t>(frame.Pixels.size());
    for (std::int32_t y = 0; y < height; ++y) {
      // A height may claim rows the pixel string does not hold: they stay transparent.
      if ((std::int64_t{frame.Height} - 1 - y) * stridePixels >= stored) continue;
      const std::uint8_t* indexes = grid.Row(y, scratch.data());
      std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;
      for (std::int32_t x = 0; x < width; ++x) {
        // Index 0 is left alone, since the clearing above already wrote its pixel.
        if (indexes[x] != 0) put(row + 4 * static_cast<std::size_t>(x), indexes[x]);
      }
    }
  } catch (const std::bad_alloc&) {
    why = "There is not enough memory to draw frame " + std::to_string(k + 1) + ".";
    return false;
  }
  return true;
}

}  // namespace pellmire::pixbuf
