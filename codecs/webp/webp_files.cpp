#include "codecs/webp/webp_files.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "parallel/in_order.h"
#include "sprite/frame_rows.h"
#include "sprite/palette_colors.h"

namespace pellmire {

namespace {

// The encoder's effort, chosen by measurement on sprites (docs/converter.md): method 5 of 0-6 and
// quality 75 of 0-100, which for lossless files is effort too, not loss.
constexpr int kMethod = 5;
constexpr float kQuality = 75;

std::string NoPaletteReason(const SprHeader& header) {
  return "the sprite has no palette (" + std::to_string(header.Palette.size()) + " bytes instead of 1024)";
}

std::string SizeProblem(const FrameShape& frame) {
  if (frame.width <= 0 || frame.height <= 0) {
    return "frame " + std::to_string(frame.number) + " is " + std::to_string(frame.width) + " x " +
           std::to_string(frame.height) + " pixels; a WebP image needs at least one";
  }
  if (frame.width > kMaxWebpSide || frame.height > kMaxWebpSide) {
    return "frame " + std::to_string(frame.number) + " is " + std::to_string(frame.width) + " x " +
           std::to_string(frame.height) + " pixels, larger than a WebP image can be";
  }
  return {};
}

// The palette as ARGB words, index 0 clear unless opaque.
std::array<std::uint32_t, 256> ArgbColours(const RgbTable& table, bool opaque) {
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < 256; ++i) {
    colours[i] = 0xFF000000u | std::uint32_t{table[3 * i]} << 16 | std::uint32_t{table[3 * i + 1]} << 8 |
                 table[3 * i + 2];
  }
  if (!opaque) colours[0] = 0;
  return colours;
}

// The frame's colours at the top-left corner of `argb` (ARGB words in native order, rows `stride`
// words apart), its true width by its height; the rest is left as it is.
void PutColours(const SprFrame& frame, const std::array<std::uint32_t, 256>& colours, void* argb, std::size_t stride) {
  const std::int32_t w = std::max(frame.Width, 0);
  const std::int32_t h = std::max(frame.Height, 0);
  if (w == 0 || h == 0) return;
  const PixelGrid grid = BuildPixelGrid(frame, FrameStride(frame));
  Bytes scratch(static_cast<std::size_t>(FrameStride(frame)));
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = grid.Row(y, scratch.data());
    auto* to = static_cast<std::uint8_t*>(argb) + static_cast<std::size_t>(y) * stride * 4;
    for (std::int32_t x = 0; x < w; ++x) std::memcpy(to + 4 * static_cast<std::size_t>(x), &colours[row[x]], 4);
  }
}

struct PictureDeleter {
  void operator()(WebPPicture* p) const {
    WebPPictureFree(p);
    delete p;
  }
};
using Picture = std::unique_ptr<WebPPicture, PictureDeleter>;

Picture NewPicture(std::int32_t width, std::int32_t height) {
  Picture picture(new WebPPicture);
  if (!WebPPictureInit(picture.get())) return nullptr;
  picture->use_argb = 1;
  picture->width = width;
  picture->height = height;
  if (!WebPPictureAlloc(picture.get())) return nullptr;
  return picture;
}

bool LosslessConfig(WebPConfig& config) {
  if (!WebPConfigInit(&config)) return false;
  config.lossless = 1;
  config.method = kMethod;
  config.quality = kQuality;
  config.exact = 0;  // colours under full transparency may change: nothing shows them
  return WebPValidateConfig(&config) != 0;
}

// Sets the alpha flag of the extended header (VP8X, bytes 12 to 29 of the file). libwebp sets it
// from the frames' own pixels, but a frame smaller than the canvas leaves the rest of it
// transparent, and a decoder that sees no alpha flag shows that part opaque.
void MarkAlpha(WebPData& data) {
  constexpr std::size_t kFlags = 20;
  if (data.size > kFlags && std::memcmp(data.bytes + 12, "VP8X", 4) == 0) {
    const_cast<std::uint8_t*>(data.bytes)[kFlags] |= 0x10;
  }
}

struct AnimEncoderDeleter {
  void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};

}  // namespace

std::string StillWebpProblem(const SprHeader& header, const FrameShape& frame) {
  if (!PaletteRgbTable(header.Palette)) return NoPaletteReason(header);
  return SizeProblem(frame);
}

std::optional<Bytes> FrameWebpBytes(const SprHeader& header, const SprFrame& frame, bool opaque, std::string& why) {
  why = StillWebpProblem(header, ShapeOf(frame));
  if (!why.empty()) return std::nullopt;
  const auto colours = ArgbColours(*PaletteRgbTable(header.Palette), opaque);
  WebPConfig config;
  Picture picture = NewPicture(frame.Width, frame.Height);
  if (!picture || !LosslessConfig(config)) {
    why = "Not enough memory";
    return std::nullopt;
  }
  PutColours(frame, colours, picture->argb, static_cast<std::size_t>(picture->argb_stride));
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture->writer = WebPMemoryWrite;
  picture->custom_ptr = &writer;
  const bool ok = WebPEncode(&config, picture.get()) != 0;
  std::optional<Bytes> bytes;
  if (ok) {
    bytes.emplace(writer.mem, writer.mem + writer.size);
  } else {
    why = "the WebP encoder failed (error " + std::to_string(static_cast<int>(picture->error_code)) + ")";
  }
  WebPMemoryWriterClear(&writer);
  return bytes;
}

std::string WebpAnimationProblem(const SprHeader& header, const FrameSource& frames, std::int32_t count) {
  if (!PaletteRgbTable(header.Palette)) return NoPaletteReason(header);
  const std::int32_t n = std::max(count, 0);
  if (n > frames.Size()) return "there are " + std::to_string(frames.Size()) + " frames, not " + std::to_string(n);
  std::int64_t width = 0, height = 0, largest = 0;
  for (std::int32_t f = 0; f < n; ++f) {
    const FrameShape shape = frames.Shape(f);
    if (shape.width <= 0 || shape.height <= 0) continue;  // an empty frame shows the empty canvas
    if (std::string why = SizeProblem(shape); !why.empty()) return why;
    width = std::max<std::int64_t>(width, shape.width);
    height = std::max<std::int64_t>(height, shape.height);
    largest = std::max(largest, std::int64_t{shape.width} * shape.height);
  }
  if (width == 0) return "no frame has pixels to show";
  // Every frame is given to the encoder as a whole canvas of colours: up to 64 MB of them, or
  // four times the largest frame's.
  if (width * height > 4 * largest + (std::int64_t{1} << 24)) {
    return "the frames' shapes differ too much for one WebP canvas of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels";
  }
  return {};
}

std::string WriteWebpAnimation(const SprHeader& header, const FrameSource& frames, std::int32_t count, bool opaque,
                               const AnimationTiming& timing, const std::function<void()>& yield, std::int32_t threads,
                               const ByteSink& sink) {
  if (std::string why = WebpAnimationProblem(header, frames, count); !why.empty()) return why;
  const std::int32_t n = std::max(count, 0);
  std::int32_t width = 0, height = 0;
  for (std::int32_t f = 0; f < n; ++f) {
    const FrameShape shape = frames.Shape(f);
    if (shape.width <= 0 || shape.height <= 0) continue;
    width = std::max(width, shape.width);
    height = std::max(height, shape.height);
  }
  bool bare = false;  // a frame leaves part of the canvas transparent
  for (std::int32_t f = 0; f < n; ++f) bare |= frames.Shape(f).width < width || frames.Shape(f).height < height;
  const auto colours = ArgbColours(*PaletteRgbTable(header.Palette), opaque);

  WebPAnimEncoderOptions options;
  WebPConfig config;
  if (!WebPAnimEncoderOptionsInit(&options) || !LosslessConfig(config)) return "the WebP encoder cannot start";
  options.anim_params.loop_count = std::clamp(timing.loop, 0, kMaxLoop);
  options.allow_mixed = 0;
  std::unique_ptr<WebPAnimEncoder, AnimEncoderDeleter> encoder(WebPAnimEncoderNew(width, height, &options));
  Picture picture = NewPicture(width, height);
  if (!encoder || !picture) return "Not enough memory";

  // Each frame's canvas of colours, made side by side; the encoder takes them in order.
  const std::size_t canvas = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const MakerFactory newMaker = [&]() -> PieceMaker {
    return [&](std::int32_t f, Piece& piece) {
      piece.bytes.assign(canvas * 4, 0);
      piece.why = frames.With(f, [&](const SprFrame& frame) {
        PutColours(frame, colours, piece.bytes.data(), static_cast<std::size_t>(width));
      });
      piece.ok = piece.why.empty();
    };
  };
  std::string why;
  std::int64_t timestamp = 0;
  MakeInOrder(n, ThreadsFor(static_cast<std::int64_t>(canvas) * n, static_cast<std::int64_t>(canvas), threads), newMaker,
              [&](std::int32_t f, Piece& piece) {
                if (yield) yield();
                if (!piece.ok) {
                  why = piece.why;
                  return false;
                }
                for (std::int32_t y = 0; y < height; ++y) {
                  std::memcpy(picture->argb + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->argb_stride),
                              piece.bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4,
                              static_cast<std::size_t>(width) * 4);
                }
                if (!WebPAnimEncoderAdd(encoder.get(), picture.get(), static_cast<int>(timestamp), &config)) {
                  why = std::string("the WebP encoder failed: ") + WebPAnimEncoderGetError(encoder.get());
                  return false;
                }
                // libwebp's timestamps are ints of milliseconds: 24 days at most.
                timestamp = std::min<std::int64_t>(timestamp + FrameDurationMs(timing, f), 0x7FFFFFFF);
                return true;
              });
  if (!why.empty()) return why;
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, static_cast<int>(timestamp), nullptr) ||
      !WebPAnimEncoderAssemble(encoder.get(), &data)) {
    return std::string("the WebP encoder failed: ") + WebPAnimEncoderGetError(encoder.get());
  }
  if (bare) MarkAlpha(data);
  sink(std::span<const std::uint8_t>(data.bytes, data.size));
  WebPDataClear(&data);
  return {};
}

}  // namespace pellmire
