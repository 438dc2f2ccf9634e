// Fuzz target: arbitrary bytes handed to the gdk-pixbuf loader's incremental path in arbitrary
// pieces, as GdkPixbufLoader hands a file over: begin_load, load_increment per piece, stop_load.
//
// The pieces' sizes (empty ones among them) come from a generator seeded by the input, so every
// input is also cut its own way. Whatever the bytes, the load must not crash or leak, and:
// - it succeeds exactly when the plain reference reading opens the file with frames that fit the
//   loader's budgets; a failure sets one GError with a message and hands over nothing;
// - a success hands over frame 1 once, at its size, every pixel the palette colour of the index
//   the reference reading gives (index 0 transparent), and an animation of the largest frame size
//   whose first frames and last frame (the last only, on an image of over a million pixels) are
//   drawn the same way at the top-left corner, and which comes round to frame 1 again;
// - a size callback that asks for 0 x 0 (what gdk_pixbuf_get_file_info does) ends the load with
//   success and nothing handed over.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reference_reader.h"
#include "pixbuf/checked_sprite.h"
#include "pixbuf/spr_loader.h"
#include "sprite/frame_rows.h"
#include "sprite/frame_unpack.h"
#include "sprite/palette_colors.h"

namespace pellmire::fuzz {
namespace {

constexpr std::int32_t kFramesDrawn = 3;
constexpr std::int64_t kLargeImagePixels = std::int64_t{1} << 20;

struct Handed {
  bool sizeOnly = false;  // the size callback asks for 0 x 0
  int sizeCalls = 0;
  int prepared = 0;
  int updated = 0;
  GdkPixbuf* still = nullptr;
  GdkPixbufAnimation* animation = nullptr;
};

void OnSize(gint* width, gint* height, gpointer data) {
  auto* handed = static_cast<Handed*>(data);
  ++handed->sizeCalls;
  PELLMIRE_REQUIRE(*width > 0 && *height > 0);
  if (handed->sizeOnly) *width = *height = 0;
}

void OnPrepared(GdkPixbuf* pixbuf, GdkPixbufAnimation* animation, gpointer data) {
  auto* handed = static_cast<Handed*>(data);
  ++handed->prepared;
  PELLMIRE_REQUIRE(pixbuf != nullptr && animation != nullptr);
  handed->still = GDK_PIXBUF(g_object_ref(pixbuf));
  handed->animation = GDK_PIXBUF_ANIMATION(g_object_ref(animation));
}

void OnUpdated(GdkPixbuf*, int x, int y, int width, int height, gpointer data) {
  auto* handed = static_cast<Handed*>(data);
  ++handed->updated;
  PELLMIRE_REQUIRE(x == 0 && y == 0 && width == gdk_pixbuf_get_width(handed->still) && height == gdk_pixbuf_get_height(handed->still));
}

// xorshift64: piece sizes from the input's own hash.
struct Pieces {
  std::uint64_t state;
  std::size_t Next(std::size_t left) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    switch (state % 4) {
      case 0: return 0;                                           // an empty write
      case 1: return std::min<std::size_t>(left, 1 + state % 8);  // a few bytes
      default: return std::min<std::size_t>(left, state % (left + 1));
    }
  }
};

std::uint64_t Hash(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h | 1;
}

// Whether the loader must take the file: the reference opens it with frames, within the budgets.
bool Fits(std::span<const std::uint8_t> file, const ReferenceSprite& ref) {
  if (file.size() > pixbuf::kMaxFileBytes || ref.Outcome != OpenOutcome::Opened || ref.WrongSignature || ref.Header.Count == 0) {
    return false;
  }
  std::uint64_t decoded = 0;
  std::int64_t width = 0, height = 0;
  for (std::int32_t k = 0; k < ref.Header.Count; ++k) {
    const SprFrame& f = ref.Frames[static_cast<std::size_t>(k)];
    decoded += std::max<std::uint64_t>(f.Pixels.size(), static_cast<std::uint64_t>(RowStride(f.Width)) * static_cast<std::uint64_t>(f.Height));
    const bool empty = f.Width <= 0 || f.Height <= 0;
    width = std::max<std::int64_t>(width, empty ? 1 : f.Width);
    height = std::max<std::int64_t>(height, empty ? 1 : f.Height);
  }
  return decoded <= pixbuf::kMaxDecodedBytes && width * height <= pixbuf::kMaxImagePixels;
}

// `pixbuf` holds frame `frame` at its top-left corner and transparency everywhere else. Every
// pixel of an image up to kCheckedPixels is checked; of a larger one, rows spread over it.
constexpr std::int64_t kCheckedPixels = std::int64_t{1} << 18;

void CheckDrawn(GdkPixbuf* pixbuf, const SprFrame& frame, const RgbTable& colours) {
  PELLMIRE_REQUIRE(gdk_pixbuf_get_n_channels(pixbuf) == 4 && gdk_pixbuf_get_has_alpha(pixbuf));
  const int w = gdk_pixbuf_get_width(pixbuf);
  const int h = gdk_pixbuf_get_height(pixbuf);
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const std::uint8_t* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const PixelGrid grid = BuildPixelGrid(frame, FrameStride(frame));
  Bytes scratch(static_cast<std::size_t>(std::max(FrameStride(frame), 1)));
  const auto checkRow = [&](int y) {
    const bool rowInside = frame.Width > 0 && y < frame.Height;
    const std::uint8_t* indexes = rowInside ? grid.Row(y, scratch.data()) : nullptr;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t index = rowInside && x < frame.Width ? indexes[x] : 0;
      const std::uint8_t* at = pixels + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x);
      const auto c = static_cast<std::size_t>(3 * index);
      PELLMIRE_REQUIRE(at[0] == colours[c] && at[1] == colours[c + 1] && at[2] == colours[c + 2]);
      PELLMIRE_REQUIRE(at[3] == (index == 0 ? 0 : 255));
    }
  };
  const int step = static_cast<int>(std::max<std::int64_t>(1, std::int64_t{w} * h / kCheckedPixels));
  for (int y = 0; y < h; y += step) checkRow(y);
  if ((h - 1) % step != 0) checkRow(h - 1);
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GTimeVal At(std::int64_t ms) { return {static_cast<glong>(ms / 1000), static_cast<glong>(ms % 1000 * 1000)}; }

void CheckAnimation(GdkPixbufAnimation* animation, const ReferenceSprite& ref, const RgbTable& colours) {
  const std::int32_t count = ref.Header.Count;
  PELLMIRE_REQUIRE(gdk_pixbuf_animation_is_static_image(animation) == (count == 1));
  int width = 0, height = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const SprFrame& f = ref.Frames[static_cast<std::size_t>(k)];
    const bool empty = f.Width <= 0 || f.Height <= 0;
    width = std::max(width, empty ? 1 : f.Width);
    height = std::max(height, empty ? 1 : f.Height);
  }
  PELLMIRE_REQUIRE(gdk_pixbuf_animation_get_width(animation) == width && gdk_pixbuf_animation_get_height(animation) == height);
  const GTimeVal start = At(5'000'000);
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &start);
  // Frames on a large image are costly to draw whatever the input's size: one of them is enough.
  std::vector<std::int32_t> frames;
  if (std::int64_t{width} * height > kLargeImagePixels) {
    frames.push_back(count - 1);
  } else {
    for (std::int32_t k = 0; k < std::min(count, kFramesDrawn); ++k) frames.push_back(k);
    if (count > kFramesDrawn) frames.push_back(count - 1);
    frames.push_back(0);  // around the loop
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::int64_t loops = i + 1 == frames.size() ? count : 0;
    const GTimeVal now = At(5'000'000 + (frames[i] + loops) * pixbuf::kFrameDelayMs + 1);
    gdk_pixbuf_animation_iter_advance(iter, &now);
    PELLMIRE_REQUIRE(gdk_pixbuf_animation_iter_get_delay_time(iter) == (count == 1 ? -1 : pixbuf::kFrameDelayMs - 1));
    GdkPixbuf* drawn = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    PELLMIRE_REQUIRE(drawn != nullptr && gdk_pixbuf_get_width(drawn) == width && gdk_pixbuf_get_height(drawn) == height);
    CheckDrawn(drawn, ref.Frames[static_cast<std::size_t>(frames[i])], colours);
  }
  g_object_unref(iter);
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace
}  // namespace pellmire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellmire;
  using namespace pellmire::fuzz;
  const std::span<const std::uint8_t> file(data, size);
  GdkPixbufModule module{};
  pixbuf::FillSprVtable(&module);
  PELLMIRE_REQUIRE(module.begin_load && module.load_increment && module.stop_load && !module.load);

  Pieces pieces{Hash(file)};
  Handed handed;
  handed.sizeOnly = (pieces.state >> 8) % 16 == 0;
  GError* error = nullptr;
  gpointer context = module.begin_load(OnSize, OnPrepared, OnUpdated, &handed, &error);
  PELLMIRE_REQUIRE(context != nullptr && error == nullptr);
  bool fed = true;
  for (std::size_t at = 0; at < size && fed;) {
    const std::size_t n = pieces.Next(size - at);
    fed = module.load_increment(context, data + at, static_cast<guint>(n), &error);
    PELLMIRE_REQUIRE(fed == (error == nullptr));
    at += n;
  }
  // GdkPixbufLoader closes a refused load without asking for its error again.
  const bool loaded = module.stop_load(context, fed ? &error : nullptr) && fed;
  PELLMIRE_REQUIRE(loaded == (error == nullptr));
  PELLMIRE_REQUIRE(!error || (error->domain == GDK_PIXBUF_ERROR && error->message && error->message[0] != '\0'));

  const ReferenceSprite ref = ReferenceRead(file);
  PELLMIRE_REQUIRE(loaded == Fits(file, ref));
  if (loaded && handed.sizeOnly) {
    PELLMIRE_REQUIRE(handed.sizeCalls == 1 && handed.prepared == 0 && handed.updated == 0);
  } else if (loaded) {
    PELLMIRE_REQUIRE(handed.sizeCalls == 1 && handed.prepared == 1 && handed.updated == 1);
    const RgbTable colours = PaletteRgbTable(ref.Header.Palette).value();
    const SprFrame& first = ref.Frames[0];
    const bool empty = first.Width <= 0 || first.Height <= 0;
    PELLMIRE_REQUIRE(gdk_pixbuf_get_width(handed.still) == (empty ? 1 : first.Width));
    PELLMIRE_REQUIRE(gdk_pixbuf_get_height(handed.still) == (empty ? 1 : first.Height));
    CheckDrawn(handed.still, first, colours);
    PELLMIRE_REQUIRE(gdk_pixbuf_animation_get_static_image(handed.animation) == handed.still);
    CheckAnimation(handed.animation, ref, colours);
  } else {
    PELLMIRE_REQUIRE(handed.prepared == 0 && handed.updated == 0);
  }
  if (handed.still) g_object_unref(handed.still);
  if (handed.animation) g_object_unref(handed.animation);
  if (error) g_error_free(error);
  return 0;
}
