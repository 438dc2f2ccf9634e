// Fuzz target: whatever the reader accepts, written as BMP, still GIF (both kinds) and animated GIF,
// plain and compact, as WebP, and through one of the eight export forms.
//
// The writers run their whole file path against an in-memory file layer. Every BMP's headers,
// palette and pixel data are checked byte for byte against its frame; every GIF is read back
// with giflib and compared pixel by pixel with the frame's grid. A frame must give the same GIF
// before and after drawing widened its Width, a frame too wide for GIF must be refused with a
// reason, and nothing may stay open or leave a temporary file. The compact GIF files must show, frame
// by frame as giflib decodes them and GIF89a composites them, the plain files' pictures; a WebP
// file must decode (libwebp) to the frame's size, or be refused with a reason.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "codecs/bmp/bmp_file.h"
#include <webp/decode.h>

#include "codecs/gif/compact_gif_files.h"
#include "codecs/gif/gif_files.h"
#include "codecs/webp/webp_files.h"
#include "export/batch_file_name.h"
#include "export/export_forms.h"
#include "export/write_export.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file_layer.h"
#include "sprite/frame_rows.h"
#include "sprite/frame_unpack.h"
#include "sprite/spr_reader.h"
#include "tools/bmp_header.h"
#include "tools/gif_readback.h"

namespace pellmire::fuzz {
namespace {

using tools::DecodedGif;
using tools::DecodedImage;
using tools::ReadGif;

// The reader's budget of decoded bytes here: a sprite can describe far larger images than its
// file size, and those would only measure the encoder's speed. Every frame the reader accepts is
// written, and the budget's promise is checked: the images hold at most twice as many cells.
constexpr std::int64_t kCellBudget = 1 << 18;
constexpr std::int64_t kMaxGifSide = 0xFFFF;
const std::string kTarget = "/pellmire-fuzz-no-such-folder/out";

// The working width, from its definition: the smallest width not below the stored one whose
// Height rows hold every pixel byte.
std::int64_t WorkingWidth(const SprFrame& f) {
  return CoveringWidth(f.Width, f.Height, static_cast<std::int64_t>(f.Pixels.size()));
}

std::int64_t Cells(const SprFrame& f) {
  const std::int64_t h = std::max(f.Height, 0);
  return std::max({WorkingWidth(f) * h, RowStride(f.Width) * h, static_cast<std::int64_t>(f.Pixels.size())});
}

// The writers as the export runs them: one frame, or frames 1 to `count` as an animation.
WriteResult WriteOne(ExportForm form, GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                     const std::string& path) {
  return WriteExport(gif, header, SprFrames{frame, SprFrame{}}, ExportJob{form, path, 1, 1}, {}, {});
}

WriteResult WriteGif(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame, const std::string& path,
                     bool transparent) {
  return WriteOne(transparent ? ExportForm::GifTransparent : ExportForm::GifNonTransparent, gif, header, frame, path);
}

WriteResult WriteBmp(const SprHeader& header, const SprFrame& frame, const std::string& path) {
  GifEncoderState unused;
  return WriteOne(ExportForm::Bitmap, unused, header, frame, path);
}

WriteResult WriteAnimation(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames,
                           const std::string& path, std::int32_t count, bool transparent,
                           const std::function<void()>& yield) {
  const ExportForm form = transparent ? ExportForm::AnimatedTransparent : ExportForm::AnimatedNonTransparent;
  return WriteExport(gif, header, frames, ExportJob{form, path, 1, count}, yield, {});
}

// Runs one writer and hands back the one file it left, or nothing when it reported a failure.
template <typename Write>
std::optional<Bytes> Landed(MemoryFileLayer& files, Write write) {
  files.Clear();
  const WriteResult result = write();
  PELLMIRE_REQUIRE(files.OpenCount() == 0);
  PELLMIRE_REQUIRE(result.path == kTarget);
  if (!result.ok) {
    PELLMIRE_REQUIRE(!result.reason.empty());
    PELLMIRE_REQUIRE(files.Files().empty());  // no temporary file, no half-written target
    return std::nullopt;
  }
  PELLMIRE_REQUIRE(files.Files().size() == 1 && files.Files().count(kTarget) == 1);
  return files.Files().at(kTarget);
}

// The headers are those of an 8-bit image of the frame's stored size; the palette and the pixel
// string follow as they are, then zero bytes (index 0) up to the full image a decoder reads.
void CheckBmp(const SprHeader& header, const SprFrame& f, const Bytes& file) {
  const auto p = static_cast<std::uint32_t>(header.Palette.size());
  PELLMIRE_REQUIRE(file.size() >= 54 + p + f.Pixels.size());
  const auto image = static_cast<std::uint32_t>(file.size() - 54 - p);
  PELLMIRE_REQUIRE(tools::ReadBmpHeaders(file) == tools::IndexedBmpHeaders(f.Width, f.Height, p, image));
  const std::int64_t full = f.Width > 0 && f.Height > 0 ? RowStride(f.Width) * f.Height : 0;
  PELLMIRE_REQUIRE(static_cast<std::int64_t>(image) == std::max(full, static_cast<std::int64_t>(f.Pixels.size())));
  PELLMIRE_REQUIRE(std::equal(header.Palette.begin(), header.Palette.end(), file.begin() + 54));
  const auto pixels = file.begin() + static_cast<std::ptrdiff_t>(54 + p);
  PELLMIRE_REQUIRE(std::equal(f.Pixels.begin(), f.Pixels.end(), pixels));
  PELLMIRE_REQUIRE(std::all_of(pixels + static_cast<std::ptrdiff_t>(f.Pixels.size()), file.end(), [](std::uint8_t b) { return b == 0; }));
}

void CheckColors(const SprHeader& header, const DecodedGif& gif) {
  for (std::size_t i = 0; i < 256; ++i) {
    PELLMIRE_REQUIRE(gif.colors[3 * i] == header.Palette[4 * i + 2]);
    PELLMIRE_REQUIRE(gif.colors[3 * i + 1] == header.Palette[4 * i + 1]);
    PELLMIRE_REQUIRE(gif.colors[3 * i + 2] == header.Palette[4 * i]);
  }
}

// The image is the frame's rows top first, WorkingWidth wide, bytes the string lacks as index 0.
void CheckImage(const SprFrame& f, const DecodedImage& image) {
  const std::int64_t w = WorkingWidth(f);
  const std::int64_t h = f.Height;
  PELLMIRE_REQUIRE(image.left == 0 && image.top == 0);
  PELLMIRE_REQUIRE(image.width == w && image.height == h);
  PELLMIRE_REQUIRE(static_cast<std::int64_t>(image.pixels.size()) == w * h);
  for (std::int64_t k = 0; k < h; ++k) {
    for (std::int64_t c = 0; c < w; ++c) {
      const std::int64_t at = (h - 1 - k) * w + c;
      const std::uint8_t want = at < static_cast<std::int64_t>(f.Pixels.size()) ? f.Pixels[static_cast<std::size_t>(at)] : 0;
      PELLMIRE_REQUIRE(image.pixels[static_cast<std::size_t>(k * w + c)] == want);
    }
  }
}

DecodedGif Decode(const Bytes& file) {
  std::string why;
  auto gif = ReadGif(file, why);
  if (!gif) std::fprintf(stderr, "giflib: %s\n", why.c_str());
  PELLMIRE_REQUIRE(gif.has_value());
  return *gif;
}

void CheckStillGif(GifEncoderState& gif, MemoryFileLayer& files, const SprHeader& header, const SprFrame& f,
                   bool transparent) {
  const auto file = Landed(files, [&] { return WriteGif(gif, header, f, kTarget, transparent); });
  PELLMIRE_REQUIRE(file.has_value());
  const DecodedGif decoded = Decode(*file);
  PELLMIRE_REQUIRE(decoded.version == (transparent ? "GIF89a" : "GIF87a"));
  PELLMIRE_REQUIRE(decoded.width == WorkingWidth(f) && decoded.height == f.Height);
  CheckColors(header, decoded);
  PELLMIRE_REQUIRE(decoded.images.size() == 1);
  CheckImage(f, decoded.images[0]);
  PELLMIRE_REQUIRE(decoded.images[0].hasControl == transparent);
  if (transparent) PELLMIRE_REQUIRE(decoded.images[0].transparent == 0 && decoded.images[0].delay == 0);
}

// Drawing widens the stored Width to the working width; the GIF must not change.
void CheckDrawnFrameGivesTheSameGif(MemoryFileLayer& files, const SprHeader& header, const SprFrame& f) {
  SprFrame drawn = f;
  drawn.Width = static_cast<std::int32_t>(WorkingWidth(f));
  GifEncoderState before, after;
  const auto a = Landed(files, [&] { return WriteGif(before, header, f, kTarget, true); });
  const auto b = Landed(files, [&] { return WriteGif(after, header, drawn, kTarget, true); });
  PELLMIRE_REQUIRE(a.has_value() && b.has_value() && *a == *b);
}

void CheckAnimatedGif(GifEncoderState& gif, MemoryFileLayer& files, const SprHeader& header, const SprFrames& frames,
                      std::int32_t count, bool transparent) {
  int yields = 0;
  const auto file = Landed(files, [&] {
    return WriteAnimation(gif, header, frames, kTarget, count, transparent, [&] { ++yields; });
  });
  PELLMIRE_REQUIRE(file.has_value());
  PELLMIRE_REQUIRE(yields == count);
  const DecodedGif decoded = Decode(*file);
  PELLMIRE_REQUIRE(decoded.version == "GIF89a");
  CheckColors(header, decoded);
  PELLMIRE_REQUIRE(decoded.images.size() == static_cast<std::size_t>(count));
  std::int64_t screenW = 0, screenH = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const SprFrame& f = frames[static_cast<std::size_t>(k)];
    screenW = std::max(screenW, WorkingWidth(f));
    screenH = std::max<std::int64_t>(screenH, f.Height);
    const DecodedImage& image = decoded.images[static_cast<std::size_t>(k)];
    CheckImage(f, image);
    PELLMIRE_REQUIRE(image.hasControl && image.delay == kDefaultDelay);
    PELLMIRE_REQUIRE(image.transparent == (transparent ? 0 : -1));
  }
  PELLMIRE_REQUIRE(decoded.width == screenW && decoded.height == screenH);
}

// The picture a decoder shows after each image, one image at a time: indexes, 256 where nothing
// is drawn. Two files are compared picture by picture, and only where an image drew or a disposal
// cleared since the last equal picture, so the check stays one canvas a file and linear in what
// the images hold, however many there are.
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  void Add(const DecodedImage& image) {
    if (image.width <= 0 || image.height <= 0) return;
    const Area more{image.left, image.top, image.left + image.width, image.top + image.height};
    if (right == left || bottom == top) { *this = more; return; }
    left = std::min(left, more.left), top = std::min(top, more.top);
    right = std::max(right, more.right), bottom = std::max(bottom, more.bottom);
  }
};

// Where the images of two files lie, row by row: each row's canvas spans only the columns some
// image covers there, so the canvas stays about the size of the images however large the screen
// (a frame of no height, or a wide one and a tall one, can make it gigapixels).
struct CanvasLayout {
  std::vector<int> left, right;        // a row's span; right <= left: nothing there
  std::vector<std::size_t> start;      // where a row's span begins in the canvas
  std::size_t cells = 0;

  CanvasLayout(const DecodedGif& a, const DecodedGif& b)
      : left(static_cast<std::size_t>(std::max(a.height, 0)), 0), right(left.size(), 0), start(left.size(), 0) {
    for (const DecodedGif* gif : {&a, &b}) {
      for (const DecodedImage& image : gif->images) {
        PELLMIRE_REQUIRE(image.left + image.width <= gif->width && image.top + image.height <= gif->height);
        if (image.width <= 0) continue;
        for (int y = image.top; y < image.top + image.height; ++y) {
          auto& l = left[static_cast<std::size_t>(y)];
          auto& r = right[static_cast<std::size_t>(y)];
          if (r <= l) l = image.left, r = image.left + image.width;
          l = std::min(l, image.left), r = std::max(r, image.left + image.width);
        }
      }
    }
    for (std::size_t y = 0; y < left.size(); ++y) {
      start[y] = cells;
      cells += static_cast<std::size_t>(std::max(right[y] - left[y], 0));
    }
  }
  std::size_t At(int x, int y) const {
    return start[static_cast<std::size_t>(y)] + static_cast<std::size_t>(x - left[static_cast<std::size_t>(y)]);
  }
};

class Compositor {
 public:
  Compositor(const DecodedGif& gif, const CanvasLayout& layout)
      : gif_(gif), layout_(layout), canvas_(layout.cells, 256) {}

  // Draws image K over what the previous image left, and adds to CHANGED where it drew or cleared.
  void Show(std::size_t k, Area& changed) {
    if (pendingClear_) {
      Clear(*pendingClear_);
      changed.Add(*pendingClear_);
    }
    const DecodedImage& image = gif_.images[k];
    PELLMIRE_REQUIRE(image.disposal == 0 || image.disposal == 1 || image.disposal == 2);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t p = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
        PELLMIRE_REQUIRE(p < gif_.colorCount);
        if (p != image.transparent) canvas_[layout_.At(image.left + x, image.top + y)] = p;
      }
    }
    changed.Add(image);
    pendingClear_ = image.disposal == 2 ? &image : nullptr;
  }

  // Whether the two pictures agree within AREA (outside every row's span both are background).
  bool SameIn(const Compositor& other, const Area& area) const {
    for (int y = area.top; y < area.bottom; ++y) {
      const int from = std::max(area.left, layout_.left[static_cast<std::size_t>(y)]);
      const int to = std::min(area.right, layout_.right[static_cast<std::size_t>(y)]);
      if (to <= from) continue;
      const auto* a = &canvas_[layout_.At(from, y)];
      const auto* b = &other.canvas_[layout_.At(from, y)];
      if (!std::equal(a, a + (to - from), b)) return false;
    }
    return true;
  }

 private:
  void Clear(const DecodedImage& image) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) canvas_[layout_.At(image.left + x, image.top + y)] = 256;
    }
  }

  const DecodedGif& gif_;
  const CanvasLayout& layout_;
  std::vector<std::uint16_t> canvas_;
  const DecodedImage* pendingClear_ = nullptr;
};

bool SamePictures(const DecodedGif& a, const DecodedGif& b) {
  if (a.images.size() != b.images.size() || a.width != b.width || a.height != b.height) return false;
  const CanvasLayout layout(a, b);
  Compositor left(a, layout), right(b, layout);
  for (std::size_t k = 0; k < a.images.size(); ++k) {
    Area changed;
    left.Show(k, changed);
    right.Show(k, changed);
    if (!left.SameIn(right, changed)) return false;
  }
  return true;
}

// The compact files against the plain ones, and the WebP files of small sprites.
void CheckCompactAndWebp(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames, std::int32_t count,
                         bool transparent) {
  std::string why;
  const MemoryFrames source(frames);
  const auto plain = AnimatedGifBytes(gif, header, source, count, transparent, 1, why);
  const auto compact = CompactAnimatedGifBytes(header, source, count, transparent, {}, 2, why);
  PELLMIRE_REQUIRE(plain.has_value() && compact.has_value());
  PELLMIRE_REQUIRE(SamePictures(Decode(*compact), Decode(*plain)));
  std::int64_t cells = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const SprFrame& f = frames[static_cast<std::size_t>(k)];
    cells += Cells(f);
    const auto still = CompactFrameGifBytes(header, f, transparent, why);
    PELLMIRE_REQUIRE(still.has_value());
    const DecodedGif decoded = Decode(*still);
    PELLMIRE_REQUIRE(decoded.images.size() == 1 && decoded.version == (transparent ? "GIF89a" : "GIF87a"));
    CheckImage(f, decoded.images[0]);
  }
  if (cells > 4096) return;  // libwebp's effort on large frames would only measure its speed
  for (std::int32_t k = 0; k < count; ++k) {
    const SprFrame& f = frames[static_cast<std::size_t>(k)];
    const auto webp = FrameWebpBytes(header, f, !transparent, why);
    PELLMIRE_REQUIRE(webp.has_value() == StillWebpProblem(header, ShapeOf(f)).empty());
    if (!webp) continue;
    int w = 0, h = 0;
    PELLMIRE_REQUIRE(WebPGetInfo(webp->data(), webp->size(), &w, &h) && w == f.Width && h == f.Height);
  }
  Bytes animation;
  const std::string problem = WebpAnimationProblem(header, source, count);
  why = WriteWebpAnimation(header, source, count, !transparent, {}, {}, 2, AppendTo(animation));
  PELLMIRE_REQUIRE(why == problem);
  PELLMIRE_REQUIRE(why.empty() == !animation.empty());
}

// The export forms as the Export command runs them. The form, the chosen name and the current
// frame come from the two ignored header bytes, so the fuzzer steers them.
void CheckExportForm(GifEncoderState& gif, MemoryFileLayer& files, const SprHeader& header, const SprFrames& frames,
                     std::int32_t count, std::uint8_t steerK, std::uint8_t steerForm) {
  static const char* const kChosen[] = {"out.gif", "walking", "ab", "x", "\xC3\xB1" "and" "\xC3\xBA" ".bmp"};
  // 1 to 8 are the dialog's entries; 0 and 14 (past the last form) are no form and write nothing.
  const int form = steerForm % 10 == 9 ? 14 : steerForm % 10;
  const std::string path = "/pellmire-fuzz-no-such-folder/" + std::string(kChosen[steerForm / 10 % 5]);
  const bool single = form >= 1 && form <= 3;
  if (single && count == 0) return;  // frame 1 is beyond the budget
  const std::int32_t k = 1 + (steerK >> 1) % std::max(count, 1);
  const ExportJob job{static_cast<ExportForm>(form), path, k, count};

  files.Clear();
  std::vector<std::string> reported;
  int yields = 0;
  const WriteResult result =
      WriteExport(gif, header, frames, job, [&] { ++yields; }, [&](const std::string& p) { reported.push_back(p); });
  PELLMIRE_REQUIRE(result.ok);
  PELLMIRE_REQUIRE(files.OpenCount() == 0);

  std::vector<std::string> expected;  // the files, in the order they must be written
  if (single || form == 7 || form == 8) expected.push_back(path);
  if (form >= 4 && form <= 6) {
    for (std::int32_t i = 1; i <= count; ++i) expected.push_back(BatchFileName(path, i, form == 4 ? ".bmp" : ".gif"));
  }
  PELLMIRE_REQUIRE(reported == expected);
  PELLMIRE_REQUIRE(files.Files().size() == expected.size());  // distinct names, no temporary file
  PELLMIRE_REQUIRE(yields == (form == 7 || form == 8 ? count : 0));

  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto landed = files.Files().find(expected[i]);
    PELLMIRE_REQUIRE(landed != files.Files().end());
    if (form == 7 || form == 8) {
      PELLMIRE_REQUIRE(Decode(landed->second).images.size() == static_cast<std::size_t>(count));
      continue;
    }
    const SprFrame& f = frames[single ? static_cast<std::size_t>(k - 1) : i];
    if (form == 1 || form == 4) {
      CheckBmp(header, f, landed->second);
    } else {
      const DecodedGif decoded = Decode(landed->second);
      PELLMIRE_REQUIRE(decoded.version == (form == 2 || form == 5 ? "GIF89a" : "GIF87a"));
      PELLMIRE_REQUIRE(decoded.images.size() == 1);
      CheckImage(f, decoded.images[0]);
    }
  }
}

}  // namespace
}  // namespace pellmire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellmire;
  using namespace pellmire::fuzz;
  SprHeader header;
  SprFrames frames;
  MemorySprInput in({data, size});
  if (LoadSpr(in, header, frames, OpenLimits{static_cast<std::uint64_t>(kCellBudget)}).outcome != OpenOutcome::Opened ||
      header.Count == 0) {
    return 0;
  }

  static MemoryFileLayer files;
  ScopedFileLayer scope(files);
  GifEncoderState gif;
  std::int64_t spent = 0;
  std::int32_t affordable = 0;  // leading frames GIF can hold: the animation's count
  bool checkedDrawn = false;
  for (std::int32_t k = 0; k < header.Count; ++k) {
    const SprFrame& f = frames[static_cast<std::size_t>(k)];
    // The working width is the least width, not below the stored one, whose rows hold the string.
    const std::int64_t w = WorkingWidth(f);
    PELLMIRE_REQUIRE(FrameStride(f) == w && w >= f.Width);
    if (f.Height > 0 && w > f.Width) {
      const auto n = static_cast<std::int64_t>(f.Pixels.size());
      PELLMIRE_REQUIRE(w * f.Height >= n && (w - 1) * f.Height < n);
    }
    if (WorkingWidth(f) > kMaxGifSide) {  // refused before anything is written
      PELLMIRE_REQUIRE(!Landed(files, [&] { return WriteGif(gif, header, f, kTarget, true); }).has_value());
      continue;
    }
    spent += Cells(f);
    PELLMIRE_REQUIRE(spent <= 2 * kCellBudget);
    if (affordable == k) ++affordable;

    const auto bmp = Landed(files, [&] { return WriteBmp(header, f, kTarget); });
    PELLMIRE_REQUIRE(bmp.has_value());
    CheckBmp(header, f, *bmp);
    CheckStillGif(gif, files, header, f, true);
    CheckStillGif(gif, files, header, f, false);
    if (!checkedDrawn) {
      CheckDrawnFrameGivesTheSameGif(files, header, f);
      checkedDrawn = true;
    }
  }
  // The two ignored header bytes choose the animation's transparency, so the fuzzer steers it.
  CheckAnimatedGif(gif, files, header, frames, affordable, (data[6] & 1) != 0);
  CheckCompactAndWebp(gif, header, frames, affordable, (data[6] & 1) != 0);
  CheckExportForm(gif, files, header, frames, affordable, data[6], data[7]);
  return 0;
}
