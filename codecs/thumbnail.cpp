#include "codecs/thumbnail.h"

#include <algorithm>
#include <vector>

#include "sprite/frame_rows.h"
#include "sprite/palette_colors.h"

namespace pellmire {

namespace {

// The frame's palette indexes at its true width, rows top first; pixels the data does not hold
// read as index 0, like every other writer.
Bytes TopDownIndexes(const SprFrame& frame) {
  const PixelGrid grid = BuildPixelGrid(frame, FrameStride(frame));
  Bytes out;
  out.reserve(static_cast<std::size_t>(frame.Width) * static_cast<std::size_t>(frame.Height));
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(grid.Width()) + 1);
  for (std::int32_t y = 0; y < frame.Height; ++y) {
    const std::uint8_t* row = grid.Row(y, scratch.data());
    out.insert(out.end(), row, row + frame.Width);
  }
  return out;
}

PngImage Enlarge(const Bytes& indexes, std::int32_t width, const ThumbnailFit& fit, const RgbTable& table) {
  PngImage image;
  image.kind = PngImage::Kind::Indexed;
  image.width = fit.width;
  image.height = fit.height;
  std::copy(table.begin(), table.end(), image.palette.begin());
  image.transparentIndex0 = true;
  image.pixels.resize(static_cast<std::size_t>(fit.width) * static_cast<std::size_t>(fit.height));
  for (std::int32_t y = 0; y < fit.height; ++y) {
    const std::uint8_t* from = indexes.data() + static_cast<std::size_t>(y / fit.factor) * static_cast<std::size_t>(width);
    std::uint8_t* to = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(fit.width);
    for (std::int32_t x = 0; x < fit.width; ++x) to[x] = from[x / fit.factor];
  }
  return image;
}

// How much of source cell i (from 0 to n - 1) output cell o covers, along one axis of n source
// cells reduced to m: output cell o spans source [o n / m, (o + 1) n / m), in units of 1 / m.
struct Span {
  std::int32_t first = 0;
  std::vector<std::int64_t> weights;  // one per source cell from `first`, summing to n
};

std::vector<Span> Spans(std::int32_t n, std::int32_t m) {
  std::vector<Span> spans(static_cast<std::size_t>(m));
  for (std::int32_t o = 0; o < m; ++o) {
    const std::int64_t begin = std::int64_t{o} * n;  // in units of 1 / m source cells
    const std::int64_t end = std::int64_t{o + 1} * n;
    Span& s = spans[static_cast<std::size_t>(o)];
    s.first = static_cast<std::int32_t>(begin / m);
    for (std::int64_t cell = s.first; cell * m < end; ++cell) {
      s.weights.push_back(std::min(end, (cell + 1) * m) - std::max(begin, cell * m));
    }
  }
  return spans;
}

PngImage Reduce(const Bytes& indexes, std::int32_t width, std::int32_t height, const ThumbnailFit& fit,
                const RgbTable& table) {
  PngImage image;
  image.kind = PngImage::Kind::Rgba;
  image.width = fit.width;
  image.height = fit.height;
  image.pixels.resize(static_cast<std::size_t>(fit.width) * static_cast<std::size_t>(fit.height) * 4);
  const std::vector<Span> columns = Spans(width, fit.width);
  const std::vector<Span> rows = Spans(height, fit.height);
  const double area = static_cast<double>(width) * height;  // the weights of one output pixel add up to this
  std::uint8_t* out = image.pixels.data();
  for (const Span& row : rows) {
    for (const Span& column : columns) {
      // Sums of colour times coverage over the opaque pixels, and of the opaque coverage:
      // averaging premultiplied colour keeps transparent pixels from darkening the edges.
      double red = 0, green = 0, blue = 0, opaque = 0;
      for (std::size_t j = 0; j < row.weights.size(); ++j) {
        const std::uint8_t* line = indexes.data() + (static_cast<std::size_t>(row.first) + j) * static_cast<std::size_t>(width);
        for (std::size_t i = 0; i < column.weights.size(); ++i) {
          const std::uint8_t index = line[static_cast<std::size_t>(column.first) + i];
          if (index == 0) continue;
          const auto w = static_cast<double>(row.weights[j] * column.weights[i]);
          red += w * table[3u * index];
          green += w * table[3u * index + 1];
          blue += w * table[3u * index + 2];
          opaque += w;
        }
      }
      const auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
      if (opaque > 0) {
        out[0] = channel(red / opaque);
        out[1] = channel(green / opaque);
        out[2] = channel(blue / opaque);
        out[3] = channel(255.0 * opaque / area);
      } else {
        out[0] = out[1] = out[2] = out[3] = 0;
      }
      out += 4;
    }
  }
  return image;
}

}  // namespace

ThumbnailFit FitThumbnail(std::int32_t width, std::int32_t height, std::int32_t size) {
  if (width <= size && height <= size) {
    const std::int32_t factor = std::min({kMaxThumbnailFactor, size / width, size / height});
    return {ThumbnailFit::Mode::Enlarge, factor, width * factor, height * factor};
  }
  // The long side becomes `size`; the short one keeps the proportion, rounded, at least 1 pixel.
  const std::int64_t longSide = std::max(width, height);
  const auto scaled = [&](std::int64_t side) {
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, (side * size + longSide / 2) / longSide));
  };
  return {ThumbnailFit::Mode::Reduce, 1, scaled(width), scaled(height)};
}

std::optional<PngImage> MakeThumbnail(const SprFrame& frame, std::span<const std::uint8_t> palette, std::int32_t size,
                                      std::string& why) {
  const auto table = PaletteRgbTable(palette);
  if (!table) {
    why = "The sprite has no palette.";
    return std::nullopt;
  }
  if (frame.Width <= 0 || frame.Height <= 0) {
    why = "Frame " + std::to_string(frame.Number) + " has no pixels to show (" + std::to_string(frame.Width) + " x " +
          std::to_string(frame.Height) + ").";
    return std::nullopt;
  }
  if (std::int64_t{frame.Width} * frame.Height > kMaxThumbnailFramePixels) {
    why = "Frame " + std::to_string(frame.Number) + " is " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
          " pixels, more than the " + std::to_string(kMaxThumbnailFramePixels) + " a thumbnail is made from.";
    return std::nullopt;
  }
  const ThumbnailFit fit = FitThumbnail(frame.Width, frame.Height, size);
  const Bytes indexes = TopDownIndexes(frame);
  if (fit.mode == ThumbnailFit::Mode::Enlarge) return Enlarge(indexes, frame.Width, fit, *table);
  return Reduce(indexes, frame.Width, frame.Height, fit, *table);
}

}  // namespace pellmire
