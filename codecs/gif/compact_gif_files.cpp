/*
 * Writes still and animated GIFs with a colour table no larger than the indexes need and, in
 * animations, images made from the difference between neighbouring frames. An animation takes two
 * passes over its frames: the first finds the highest index, because the table size stands in the
 * screen descriptor ahead of all frames, and the second draws, compares and compresses each frame
 * as a separate piece. Pieces are made by several workers and handed to the sink in frame order.
 * No piece depends on another's result: each draws its neighbours again or takes them from its
 * worker's own Pictures.
 */
#include "codecs/gif/compact_gif_files.h"

#include <algorithm>
#include <array>
#include <memory>

#include "codecs/gif/compact_lzw.h"
#include "codecs/gif/gif_frame_diff.h"
#include "codecs/gif/gif_records.h"
#include "parallel/in_order.h"
#include "sprite/frame_rows.h"

namespace pellmire {

namespace {

// Entries of the smallest table that holds index `highest`: a power of two, at least 2.
std::int32_t TableEntriesFor(std::uint8_t highest) {
  // Highest index 4 needs 5 entries and gets 8; 255 gets 256; 0 would give 1 and is raised to 2,
  // the smallest table GIF can state.
  return std::max(2, static_cast<std::int32_t>(std::bit_ceil(static_cast<std::uint32_t>(highest) + 1)));
}

std::uint8_t HighestIndex(const SprFrame& frame) {
  // Looks at every stored byte, padding at the row ends included, so the table may come out larger
  // than the visible pixels need, but not smaller.
  return frame.Pixels.empty() ? 0 : *std::max_element(frame.Pixels.begin(), frame.Pixels.end());
}

// The screen much larger than any frame: pictures of it are not worth holding.
bool ScreenTooLarge(const GifAnimationPlan& plan) {
  // With a largest frame of 100 x 100 the limit is 4 * 10000 + 65536 = 105536 pixels: a 300 x 300
  // screen stays below it, a 400 x 400 one is too large. The constant keeps small animations out
  // of this case whatever their shapes. The products are 64-bit because two 16-bit sides can
  // overflow 32 bits.
  std::int64_t largest = 0;
  for (const GifImageSize& s : plan.sizes) largest = std::max(largest, std::int64_t{s.width} * s.height);
  return std::int64_t{plan.screen.width} * plan.screen.height > 4 * largest + 65536;
}

// A thread's pictures of the frames it works on, the last few kept: the frame after one piece is
// the frame of the next.
class Pictures {
 public:
  Pictures(const FrameSource& frames, const GifAnimationPlan& plan, bool transparent, bool ownSize)
      : frames_(frames), plan_(plan), transparent_(transparent), ownSize_(ownSize) {}

  // The picture of element e, or nullptr with `why` when its frame cannot be had.
  const ScreenPicture* Get(std::int32_t e, std::string& why) {
    // The least recently used slot is the one given up. Unused slots have `used` 0 and so go
    // first. A returned pointer holds only until its slot is given up, which takes requests for
    // other elements.
    Slot* oldest = &slots_[0];
    for (Slot& s : slots_) {
      if (s.element == e) {
        s.used = ++clock_;
        return &s.picture;
      }
      if (s.used < oldest->used) oldest = &s;
    }
    const GifImageSize size = plan_.sizes[static_cast<std::size_t>(e)];
    const std::int32_t w = ownSize_ ? size.width : plan_.screen.width;
    const std::int32_t h = ownSize_ ? size.height : plan_.screen.height;
    // Disowned before drawing: if the frame cannot be had, the slot must not go on claiming its
    // former element, whose picture may be gone. The element is set again only on success.
    oldest->element = -1;
    why = frames_.With(e, [&](const SprFrame& frame) { ShowFrame(frame, size.width, transparent_, w, h, oldest->picture); });
    if (!why.empty()) return nullptr;
    oldest->element = e;
    oldest->used = ++clock_;
    return &oldest->picture;
  }

 private:
  struct Slot {
    std::int32_t element = -1;
    std::uint64_t used = 0;
    ScreenPicture picture;
  };
  const FrameSource& frames_;
  const GifAnimationPlan& plan_;
  const bool transparent_;
  const bool ownSize_;
  std::array<Slot, 4> slots_;
  std::uint64_t clock_ = 0;
};

// Frame f's control extension, image descriptor and data.
void PutFrame(const CompactImage& image, std::uint16_t delay, Bytes& out) {
  // A negative index means the image has no transparent colour; the extension then carries index 0
  // with the flag off.
  const bool transparent = image.transparentIndex >= 0;
  PutControlExtension(out, GifControlFlags(image.disposeToBackground, transparent), delay,
                      static_cast<std::uint8_t>(transparent ? image.transparentIndex : 0));
  PutImageDescriptorAt(out, image.left, image.top, image.width, image.height);
  out.insert(out.end(), image.data.begin(), image.data.end());
}

// The table's entries for every frame's indexes: each frame's highest, found side by side.
std::string TableEntries(const FrameSource& frames, std::int32_t n, std::int32_t threads,
                         std::int32_t& entries) {
  // Each piece is a single byte, the frame's highest index, and the callback merges them. On
  // failure `entries` covers only the frames seen so far, so the caller must look at the returned
  // problem first.
  std::uint8_t highest = 0;
  std::string why;
  const MakerFactory newMaker = [&frames]() -> PieceMaker {
    return [&frames](std::int32_t f, Piece& piece) {
      piece.why = frames.With(f, [&](const SprFrame& frame) { piece.bytes.assign(1, HighestIndex(frame)); });
      piece.ok = piece.why.empty();
    };
  };
  MakeInOrder(n, threads, newMaker, [&](std::int32_t, Piece& piece) {
    if (!piece.ok) {
      why = piece.why;
      return false;
    }
    highest = std::max(highest, piece.bytes[0]);
    return true;
  });
  entries = TableEntriesFor(highest);
  return why;
}

}  // namespace

std::optional<Bytes> CompactFrameGifBytes(const SprHeader& header, const SprFrame& frame, bool transparent,
                                          std::string& why) {
  why = StillGifProblem(header, ShapeOf(frame));
  if (!why.empty()) return std::nullopt;
  const GifColorTable table = *PaletteRgbTable(header.Palette);
  // The stride, not the stored width, sets the image's width, so padding columns are part of the
  // picture.
  const std::int32_t w = ShapeOf(frame).stride;
  const std::int32_t h = std::max<std::int32_t>(frame.Height, 0);
  Bytes pixels;
  pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const PixelGrid grid = BuildPixelGrid(frame, w);
  Bytes scratch(static_cast<std::size_t>(w));
  // Taken from the rows as they are laid out for the encoder. The colour table and the code size
  // below both derive from it and so agree; an image without pixels keeps 0 and gets two entries.
  std::uint8_t highest = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = grid.Row(y, scratch.data());
    pixels.insert(pixels.end(), row, row + w);
  }
  if (!pixels.empty()) highest = *std::max_element(pixels.begin(), pixels.end());
  Bytes out;
  PutGifSignature(out, transparent);
  PutScreenDescriptor(out, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), table,
                      TableEntriesFor(highest));
  // The control extension belongs to GIF89a, which is why the signature above is told about
  // transparency too.
  if (transparent) PutControlExtension(out, kGifFlagsTransparent, 0);
  PutImageDescriptorAt(out, 0, 0, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
  CompactLzwEncoder lzw;
  lzw.Encode(pixels.data(), pixels.size(), MinimumCodeSizeFor(highest), out);
  PutTrailer(out);
  return out;
}

std::string WriteCompactGifAnimation(const GifAnimationPlan& plan, const FrameSource& frames, bool transparent,
                                     const AnimationTiming& timing, const std::function<void()>& yield,
                                     std::int32_t threads, const ByteSink& sink) {
  const auto n = static_cast<std::int32_t>(plan.sizes.size());
  std::int64_t pixels = 0, largest = 0;
  for (const GifImageSize& s : plan.sizes) {
    pixels += std::int64_t{s.width} * s.height;
    largest = std::max(largest, std::int64_t{s.width} * s.height);
  }
  const std::int32_t workers = ThreadsFor(pixels, largest, threads);
  std::int32_t entries = 2;
  // A frame that cannot be read in this pass ends the run before the sink has received a byte.
  // Later failures leave it with a file that has no trailer, which the caller must discard.
  if (std::string why = TableEntries(frames, n, workers, entries); !why.empty()) return why;

  Bytes out;
  PutGifSignature(out, true);
  PutScreenDescriptor(out, plan.screen.width, plan.screen.height, plan.table, entries);
  PutLoopFor(out, timing.loop);
  sink(out);
  // Frames of very different shapes: each cropped on its own and disposed to the background.
  const bool alone = ScreenTooLarge(plan);
  // Only a count of 1 plays once; 0 means forever.
  const bool loops = timing.loop != 1;
  const MakerFactory newMaker = [&]() -> PieceMaker {
    // Each call makes its own pictures and encoder, so makers share no changing state. Copies of
    // one maker go on using the same pair.
    auto pictures = std::make_shared<Pictures>(frames, plan, transparent, alone);
    auto lzw = std::make_shared<CompactLzwEncoder>();
    return [&, pictures, lzw](std::int32_t f, Piece& piece) {
      // The field has 16 bits: a delay of 70000 is written as 65535 instead of wrapping round to
      // 4464.
      const auto delay = static_cast<std::uint16_t>(std::clamp(FrameDelayCs(timing, f), 0, kMaxDelay));
      const ScreenPicture* current = pictures->Get(f, piece.why);
      if (current == nullptr) {
        piece.ok = false;
        return;
      }
      if (alone) {
        // With no previous picture and the background restored on both sides, the frame needs
        // nothing from its neighbours.
        PutFrame(MakeCompactImage(nullptr, true, *current, true, transparent, entries, *lzw), delay, piece.bytes);
        return;
      }
      const ScreenPicture* previous = f > 0 ? pictures->Get(f - 1, piece.why) : nullptr;
      // After the last frame comes the first again, when the animation loops.
      const std::int32_t after = f + 1 < n ? f + 1 : (loops ? 0 : -1);
      // For three frames, the last one's successor is frame 0 when looping and none otherwise. A
      // single looping frame is its own successor.
      const ScreenPicture* next = after >= 0 ? pictures->Get(after, piece.why) : nullptr;
      current = pictures->Get(f, piece.why);  // kept in its slot: at most four pictures are in use
      if (!piece.why.empty()) {
        piece.ok = false;
        return;
      }
      // Asks the same question of the same pair as frame f - 1 does for its disposeAfter, so the
      // two pieces agree on the screen between them without exchanging anything. The first frame
      // has nothing before it and counts as drawn on a cleared screen.
      const bool clearedBefore = previous == nullptr || NeedsClearing(*previous, *current);
      // Without a successor no clearing is asked for, so the last picture of an animation that
      // plays once can stay on the screen.
      const bool disposeAfter = next != nullptr && NeedsClearing(*current, *next);
      PutFrame(MakeCompactImage(previous, clearedBefore, *current, disposeAfter, transparent, entries, *lzw), delay,
               piece.bytes);
    };
  };
  std::string why;
  // Returning false stops the run at the first failed frame, and its reason becomes the result.
  MakeInOrder(n, workers, newMaker, [&](std::int32_t, Piece& piece) {
    if (yield) yield();
    if (!piece.ok) {
      why = piece.why;
      return false;
    }
    sink(piece.bytes);
    return true;
  });
  if (!why.empty()) return why;
  out.clear();
  PutTrailer(out);
  sink(out);
  return {};
}

std::optional<Bytes> CompactAnimatedGifBytes(const SprHeader& header, const FrameSource& frames, std::int32_t count,
                                             bool transparent, const AnimationTiming& timing, std::int32_t threads,
                                             std::string& why) {
  const auto plan = PlanGifAnimation(header, frames, count, why);
  if (!plan) return std::nullopt;
  Bytes out;
  why = WriteCompactGifAnimation(*plan, frames, transparent, timing, {}, threads, AppendTo(out));
  // Whatever was already appended is dropped with `out`, so the caller gets a whole file or none.
  if (!why.empty()) return std::nullopt;
  return out;
}

}  // namespace pellmire
