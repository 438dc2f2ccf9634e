#include "codecs/gif/gif_frame_diff.h"

#include <algorithm>
#include <array>

#include "codecs/gif/compact_lzw.h"
#include "sprite/frame_rows.h"

namespace pellmire {

namespace {

struct Box {
  std::int32_t left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty while right < left
  bool Empty() const { return right < left; }
  void Add(std::int32_t x, std::int32_t y) {
    // The first point sets all four edges; taking minimums from the initial 0, 0 would pin the box
    // to the top left corner. Adding 5, 3 and then 2, 7 gives left 2, top 3, right 5, bottom 7.
    if (Empty()) {
      left = right = x;
      top = bottom = y;
      return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

std::uint16_t CanvasAt(const ScreenPicture* previous, bool cleared, std::size_t at) {
  // `previous` is not touched when `cleared` is set, so it may be null then and only then.
  return cleared ? kBackground : previous->pixels[at];
}

// The smallest index below `tableSize` that no changed pixel of the box uses; -1 when all are.
std::int32_t FreeIndex(const ScreenPicture* previous, bool cleared, const ScreenPicture& current, const Box& box,
                       std::int32_t tableSize) {
  std::array<bool, 256> used{};
  for (std::int32_t y = box.top; y <= box.bottom; ++y) {
    for (std::int32_t x = box.left; x <= box.right; ++x) {
      const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(current.width) + static_cast<std::size_t>(x);
      const std::uint16_t now = current.pixels[at];
      // The background test also keeps 256 out of the 256-entry array. Unchanged pixels do not
      // count as users, since they can turn transparent themselves.
      if (now != kBackground && now != CanvasAt(previous, cleared, at)) used[now] = true;
    }
  }
  for (std::int32_t i = 0; i < tableSize; ++i) {
    if (!used[static_cast<std::size_t>(i)]) return i;
  }
  return -1;
}

}  // namespace

void ShowFrame(const SprFrame& frame, std::int32_t imageWidth, bool transparent, std::int32_t width,
               std::int32_t height, ScreenPicture& out) {
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (out.width == width && out.height == height && out.pixels.size() == cells) {
    for (std::int32_t y = 0; y < out.drawnHeight; ++y) {
      std::uint16_t* row = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      std::fill(row, row + out.drawnWidth, kBackground);
    }
  } else {
    out.pixels.assign(cells, kBackground);
  }
  out.width = width;
  out.height = height;
  out.drawnWidth = out.drawnHeight = 0;
  const std::int32_t w = std::min(imageWidth, width);
  const std::int32_t h = std::min<std::int32_t>(std::max<std::int32_t>(frame.Height, 0), height);
  if (w <= 0 || h <= 0) return;
  out.drawnWidth = w;
  out.drawnHeight = h;
  const PixelGrid grid = BuildPixelGrid(frame, imageWidth);
  Bytes scratch(static_cast<std::size_t>(imageWidth));
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = grid.Row(y, scratch.data());
    std::uint16_t* to = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (std::int32_t x = 0; x < w; ++x) to[x] = transparent && row[x] == 0 ? kBackground : row[x];
  }
}

bool NeedsClearing(const ScreenPicture& shown, const ScreenPicture& next) {
  for (std::int32_t y = 0; y < shown.drawnHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width);
    for (std::int32_t x = 0; x < shown.drawnWidth; ++x) {
      const std::size_t i = row + static_cast<std::size_t>(x);
      if (shown.pixels[i] != kBackground && next.pixels[i] == kBackground) return true;
    }
  }
  return false;
}

CompactImage MakeCompactImage(const ScreenPicture* previous, bool clearedBefore, const ScreenPicture& current,
                              bool disposeAfter, bool transparent, std::int32_t tableSize, CompactLzwEncoder& lzw) {
  const bool cleared = clearedBefore || previous == nullptr;
  const std::int32_t w = current.width;
  const auto rowAt = [w](const ScreenPicture& picture, std::int32_t y) {
    return picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
  };
  // A pixel is drawn where it differs from the canvas, and wherever it has a colour when the frame
  // is to be disposed; each row's first and last such pixel bound the box.
  // Outside what this picture and the canvas drew, both are background: nothing there is drawn.
  const std::int32_t spanWidth = cleared ? current.drawnWidth : std::max(current.drawnWidth, previous->drawnWidth);
  const std::int32_t spanHeight = cleared ? current.drawnHeight : std::max(current.drawnHeight, previous->drawnHeight);
  Box box;
  for (std::int32_t y = 0; y < spanHeight; ++y) {
    const std::uint16_t* now = rowAt(current, y);
    const std::uint16_t* was = cleared ? nullptr : rowAt(*previous, y);
    const auto drawn = [&](std::int32_t x) {
      return was == nullptr ? now[x] != kBackground : now[x] != was[x] || (disposeAfter && now[x] != kBackground);
    };
    std::int32_t first = 0;
    while (first < spanWidth && !drawn(first)) ++first;
    if (first == spanWidth) continue;
    std::int32_t last = spanWidth - 1;
    while (!drawn(last)) --last;
    box.Add(first, y);
    box.Add(last, y);
  }
  CompactImage image;
  image.disposeToBackground = disposeAfter;
  if (box.Empty()) {  // nothing to draw: one transparent pixel, where the screen has one
    image.transparentIndex = 0;
    const bool onePixel = w > 0 && current.height > 0;
    image.width = image.height = onePixel ? 1 : 0;
    const Bytes pixel(onePixel ? 1 : 0, 0);
    lzw.Encode(pixel.data(), pixel.size(), 2, image.data);
    return image;
  }
  image.left = static_cast<std::uint16_t>(box.left);
  image.top = static_cast<std::uint16_t>(box.top);
  image.width = static_cast<std::uint16_t>(box.right - box.left + 1);
  image.height = static_cast<std::uint16_t>(box.bottom - box.top + 1);

  // Background pixels of the box are unchanged (the canvas is background wherever the picture
  // is), so they take the transparent index, which the transparent form always has. A frame
  // disposed to the background is cleared by some decoders (Pillow) to its transparent index's
  // colour where the plain animation shows the background index's: in the opaque form such a
  // frame's transparent index is the background index, 0, or it has none.
  std::int32_t free = transparent ? 0 : FreeIndex(previous, cleared, current, box, tableSize);
  if (!transparent && disposeAfter && free != 0) free = -1;
  const auto freeIndex = static_cast<std::uint8_t>(std::max(free, 0));
  // The pixels as they are, or with the unchanged coloured ones transparent; the minimum code
  // size they need, and whether any pixel was unchanged and coloured.
  const auto fill = [&](bool unchangedTransparent, Bytes& pixels, bool& unchangedColour) {
    pixels.resize(std::size_t{image.width} * image.height);
    std::uint8_t* to = pixels.data();
    std::uint8_t highest = 0;
    bool any = false;
    for (std::int32_t y = box.top; y <= box.bottom; ++y) {
      const std::uint16_t* now = rowAt(current, y) + box.left;
      const std::uint16_t* was = cleared ? nullptr : rowAt(*previous, y) + box.left;
      for (std::int32_t x = 0; x < image.width; ++x) {
        const std::uint16_t p = now[x];
        const bool same = was != nullptr && was[x] == p && p != kBackground;
        any |= same;
        const auto index = static_cast<std::uint8_t>(p == kBackground || (same && unchangedTransparent) ? freeIndex : p);
        highest = std::max(highest, index);
        *to++ = index;
      }
    }
    unchangedColour = any;
    return MinimumCodeSizeFor(highest);
  };
  thread_local Bytes keep, through;
  bool unchangedColour = false;
  const std::int32_t keepCode = fill(false, keep, unchangedColour);
  lzw.Encode(keep.data(), keep.size(), keepCode, image.data);
  image.transparentIndex = transparent ? 0 : -1;
  if (free >= 0 && unchangedColour) {  // unchanged coloured pixels may go transparent: kept if smaller
    const std::int32_t throughCode = fill(true, through, unchangedColour);
    Bytes data;
    lzw.Encode(through.data(), through.size(), throughCode, data);
    if (data.size() < image.data.size()) {
      image.data = std::move(data);
      image.transparentIndex = free;
    }
  }
  return image;
}

}  // namespace pellmire
