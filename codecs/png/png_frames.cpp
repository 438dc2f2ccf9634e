/*
 * Turns sprite frames into palette-indexed PNG images and writes the JSON that tells where each
 * frame lies on a sheet. A single frame goes straight to FramePngImage. A sheet is first planned
 * by LayOutSheet, and that one layout then drives both SheetPngImage, which draws the cells band
 * by band, and SheetJson, which lists them. Both image makers take their colours from FillPalette
 * and their pixels from PutFrame, and they hand back an unencoded PngImage or, on failure, words
 * in `why`.
 */
#include "codecs/png/png_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/json_text.h"
#include "parallel/in_order.h"
#include "sprite/frame_rows.h"
#include "sprite/palette_colors.h"

namespace pellmire {

namespace {

bool FillPalette(const SprHeader& header, const PngOptions& options, PngImage& image, std::string& why) {
  const auto table = PaletteRgbTable(header.Palette);
  if (!table) {
    why = "the sprite has no palette (" + std::to_string(header.Palette.size()) + " bytes instead of 1024)";
    return false;
  }
  image.kind = PngImage::Kind::Indexed;
  image.palette = *table;
  image.transparentIndex0 = !options.opaque;
  return true;
}

// Copies the frame's rows, enlarged, into rows `imageWidth` bytes long, its top-left corner at
// `corner`.
void PutFrame(const SprFrame& frame, std::int32_t scale, std::uint8_t* corner, std::size_t imageWidth) {
  // A negative size counts as zero, so an empty frame leaves its cell as the caller cleared it.
  const std::int32_t w = std::max(frame.Width, 0);
  const std::int32_t h = std::max(frame.Height, 0);
  if (w == 0 || h == 0) return;
  const PixelGrid grid = BuildPixelGrid(frame, FrameStride(frame));
  Bytes scratch(static_cast<std::size_t>(FrameStride(frame)));
  for (std::int32_t row = 0; row < h; ++row) {
    const std::uint8_t* src = grid.Row(row, scratch.data());
    // Source row `row` begins at output row row x scale: at scale 3, row 2 begins at output row 6.
    // The factors are widened before multiplying so that a large sheet does not overflow 32 bits.
    std::uint8_t* first = corner + static_cast<std::size_t>(row) * static_cast<std::size_t>(scale) * imageWidth;
    if (scale == 1) {
      std::memcpy(first, src, static_cast<std::size_t>(w));
      continue;
    }
    std::uint8_t* out = first;
    // fill_n returns the position after its run, which is where the next pixel starts: at scale 3,
    // the pixels 5 7 become 5 5 5 7 7 7.
    for (std::int32_t col = 0; col < w; ++col) out = std::fill_n(out, scale, src[col]);
    // The widened line is already in place, so the remaining scale - 1 lines are copies of it.
    // Only w x scale bytes are copied, because the rest of the output row belongs to other cells.
    for (std::int32_t copy = 1; copy < scale; ++copy) {
      std::memcpy(first + static_cast<std::size_t>(copy) * imageWidth, first, static_cast<std::size_t>(w) * static_cast<std::size_t>(scale));
    }
  }
}

std::string Size(std::int64_t w, std::int64_t h) {
  return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

}  // namespace

std::optional<PngImage> FramePngImage(const SprHeader& header, const SprFrame& frame, const PngOptions& options,
                                      std::string& why) {
  PngImage image;
  if (!FillPalette(header, options, image, why)) return std::nullopt;
  if (frame.Width <= 0 || frame.Height <= 0) {
    why = "frame " + std::to_string(frame.Number) + " is " + std::to_string(frame.Width) + " x " +
          std::to_string(frame.Height) + " pixels; a PNG image needs at least one";
    return std::nullopt;
  }
  // A scale outside the range is pulled to the nearest end instead of refused: 0 draws at 1, 40 at
  // 16.
  const std::int32_t scale = std::clamp(options.scale, 1, kMaxPngScale);
  image.width = frame.Width * scale;
  image.height = frame.Height * scale;
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
  PutFrame(frame, scale, image.pixels.data(), static_cast<std::size_t>(image.width));
  return image;
}

SheetLayout LayOutSheet(const FrameSource& frames, std::int32_t count, std::int32_t scale) {
  SheetLayout layout;
  // A count beyond the source's frames is cut to what it has, and a negative one gives a layout
  // without cells.
  const std::int32_t n = std::clamp<std::int32_t>(count, 0, frames.Size());
  std::int32_t w = 0, h = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    // Width and height are maximised separately, so the cell may match no single frame: 10 x 40
    // and 30 x 20 give a cell of 30 x 40.
    w = std::max(w, frames.Shape(i).width);
    h = std::max(h, frames.Shape(i).height);
  }
  layout.cellWidth = w * scale;
  layout.cellHeight = h * scale;
  // With no frames the clamp below would have its upper bound under its lower one, so this must
  // return first.
  if (n == 0) return layout;
  // Columns for a square sheet: columns x cellWidth close to rows x cellHeight.
  const double aspect = layout.cellWidth > 0 && layout.cellHeight > 0
                            ? static_cast<double>(layout.cellHeight) / layout.cellWidth
                            : 1.0;
  // Setting columns x cellWidth equal to rows x cellHeight, with columns x rows = n, gives columns
  // = sqrt(n x aspect). Ten cells of 32 x 64 have aspect 2: sqrt(20) is 4.47, so 5 columns and 2
  // rows, a sheet of 160 x 128.
  layout.columns = std::clamp(static_cast<std::int32_t>(std::ceil(std::sqrt(n * aspect))), 1, n);
  layout.rows = (n + layout.columns - 1) / layout.columns;
  for (std::int32_t i = 0; i < n; ++i) {
    const FrameShape f = frames.Shape(i);
    // An empty frame still takes a cell, with a size of 0, so that cell i is frame i + 1
    // throughout.
    layout.cells.push_back({i + 1, (i % layout.columns) * layout.cellWidth, (i / layout.columns) * layout.cellHeight,
                            std::max(f.width, 0) * scale, std::max(f.height, 0) * scale});
  }
  return layout;
}

std::optional<PngImage> SheetPngImage(const SprHeader& header, const FrameSource& frames, const SheetLayout& layout,
                                      const PngOptions& options, std::string& why, std::int32_t threads) {
  PngImage image;
  if (!FillPalette(header, options, image, why)) return std::nullopt;
  constexpr std::int64_t kMaxSide = 1000000;  // libpng's limit on either side
  if (layout.Width() <= 0 || layout.Height() <= 0) {
    why = layout.cells.empty() ? "the sprite has no frames to put on a sheet" : "every frame is empty";
    return std::nullopt;
  }
  // Checked on the 64-bit products, before the sides are narrowed to 32 bits below.
  if (layout.Width() > kMaxSide || layout.Height() > kMaxSide) {
    why = "the sheet would be " + std::to_string(layout.Width()) + " x " + std::to_string(layout.Height()) +
          " pixels, larger than a PNG image can be";
    return std::nullopt;
  }
  image.width = static_cast<std::int32_t>(layout.Width());
  image.height = static_cast<std::int32_t>(layout.Height());
  // Must come to the same scale the layout was made with: positions and cell sizes come from the
  // layout, but PutFrame enlarges by this value, and a larger one would write past the cells.
  const std::int32_t scale = std::clamp(options.scale, 1, kMaxPngScale);
  // One band a row of cells, each cleared and filled on a worker: a large sheet's first touch of
  // its memory and its frames' decoding are spread over the threads.
  image.bandRows = layout.cellHeight;
  image.bands.resize(static_cast<std::size_t>(layout.rows));
  const auto width = static_cast<std::size_t>(image.width);
  const std::int64_t bandPixels = std::int64_t{image.width} * layout.cellHeight;
  std::string failure;
  const PieceMaker makeBand = [&](std::int32_t band, Piece& piece) {
    piece.bytes.assign(static_cast<std::size_t>(bandPixels), 0);
    // Cells are stored row by row, so with 5 columns band 2 draws cells 10 to 14. The last band
    // may have fewer, and its unused cells stay index 0.
    const auto first = static_cast<std::size_t>(band) * static_cast<std::size_t>(layout.columns);
    const std::size_t last = std::min(layout.cells.size(), first + static_cast<std::size_t>(layout.columns));
    for (std::size_t c = first; c < last && piece.ok; ++c) {
      const SheetCell& cell = layout.cells[c];
      // An empty string from With means the frame was drawn; otherwise it holds the reason, and
      // the band stops at that frame.
      piece.why = frames.With(cell.number - 1, [&](const SprFrame& frame) {
        // Only cell.x is added, since the band's buffer already starts at the cell's y.
        PutFrame(frame, scale, piece.bytes.data() + static_cast<std::size_t>(cell.x), width);
      });
      piece.ok = piece.why.empty();
    }
  };
  MakeInOrder(
      layout.rows, ThreadsFor(bandPixels * layout.rows, bandPixels, threads), [&] { return makeBand; },
      [&](std::int32_t band, Piece& piece) {
        if (!piece.ok) {
          failure = piece.why;
          return false;
        }
        image.bands[static_cast<std::size_t>(band)] = std::move(piece.bytes);
        return true;
      });
  if (!failure.empty()) {
    why = failure;
    return std::nullopt;
  }
  return image;
}

std::int32_t FrameNumberDigits(std::int32_t count) {
  std::int32_t digits = 1;
  // One digit more for each division by ten: 2000 takes three, giving 4 digits. A count below 10,
  // zero included, is raised to 2.
  for (std::int32_t n = count; n >= 10; n /= 10) ++digits;
  return std::max(digits, 2);
}

std::string SheetFrameJson(const SheetCell& c, const std::string& stem, std::int32_t digits, const AnimationTiming& timing) {
  char number[24];
  // The width argument comes before the number: 3 digits and frame 7 give "-007".
  std::snprintf(number, sizeof number, "-%0*d", static_cast<int>(digits), static_cast<int>(c.number));
  std::string out = "{\"filename\": ";
  AppendJsonString(out, stem + number);
  out += ", \"number\": " + std::to_string(c.number) + ", \"index\": " + std::to_string(c.number - 1);
  out += ", \"frame\": {\"x\": " + std::to_string(c.x) + ", \"y\": " + std::to_string(c.y) +
         ", \"w\": " + std::to_string(c.width) + ", \"h\": " + std::to_string(c.height) + "}";
  out += ", \"rotated\": false, \"trimmed\": false";
  // Frames are never trimmed, so the source rectangle is the whole frame, in scaled pixels like
  // the rest of the entry.
  out += ", \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": " + std::to_string(c.width) +
         ", \"h\": " + std::to_string(c.height) + "}";
  out += ", \"sourceSize\": " + Size(c.width, c.height);
  out += ", \"duration\": " + std::to_string(FrameDurationMs(timing, c.number - 1)) + "}";
  return out;
}

std::string SheetJson(const SheetLayout& layout, const std::string& imageName, const std::string& stem,
                      std::int32_t scale, const AnimationTiming& timing) {
  const std::int32_t digits = FrameNumberDigits(static_cast<std::int32_t>(layout.cells.size()));
  std::string out = "{\"frames\": [";
  for (std::size_t i = 0; i < layout.cells.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    out += SheetFrameJson(layout.cells[i], stem, digits, timing);
  }
  out += "\n],\n\"meta\": {\"app\": \"pellmire-export\", \"image\": ";
  AppendJsonString(out, imageName);
  out += ", \"format\": \"I8\", \"size\": " + Size(layout.Width(), layout.Height()) + ", \"scale\": \"" +
         std::to_string(scale) + "\"}\n}\n";
  return out;
}

}  // namespace pellmire
