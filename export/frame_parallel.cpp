#include "export/frame_parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pellmire {

namespace {

constexpr std::int32_t kWrapAbove = 511;
constexpr std::int32_t kWrapTo = 258;
constexpr std::int32_t kCycle = kWrapAbove - kWrapTo + 1;
// Each thread must have this much to encode (about 4 ms) to be worth starting: starting and
// ending one costs about a millisecond on a loaded machine (its stack, its malloc arena).
std::atomic<std::int64_t> pixelsPerThread{1 << 20};
// Frames being made at once (each its pixels and its file, about twice its pixels) stay within
// this; and made pieces waiting to be taken within kHeldBytes, beside the one being taken.
constexpr std::int64_t kMakingBytes = 128 << 20;
constexpr std::int64_t kHeldBytes = 64 << 20;

}  // namespace

std::int32_t ImageCountAfter(std::int32_t start, std::int64_t images) {
  if (start + images <= kWrapAbove) return static_cast<std::int32_t>(start + images);
  const std::int64_t pastWrap = images - (kWrapAbove - start) - 1;
  return static_cast<std::int32_t>(kWrapTo + pastWrap % kCycle);
}

void SkipImages(GifEncoderState& gif, std::int64_t images) {
  // Past the first wrap the count repeats every kCycle images.
  if (images > 2 * kWrapAbove) images = kWrapAbove + 1 + (images - kWrapAbove - 1) % kCycle;
  Bytes scratch;
  for (std::int64_t i = 0; i < images; ++i) {
    gif.EncodeImage(PixelGrid(), 0, 0, scratch);
    scratch.clear();
  }
}

void SetPixelsPerThread(std::int64_t pixels) { pixelsPerThread = pixels; }

std::int32_t ThreadsFor(std::int64_t pixels, std::int64_t largest, std::int32_t threads) {
  std::int64_t worth = std::max<std::int64_t>(1, pixels / std::max<std::int64_t>(1, pixelsPerThread.load()));
  if (largest > 0) worth = std::min(worth, std::max<std::int64_t>(1, kMakingBytes / (2 * largest)));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(worth, 1, std::max(threads, 1)));
}

void MakeInOrder(GifEncoderState& gif, std::int32_t n, std::int32_t threads,
                 const std::function<void(GifEncoderState&, std::int32_t, FramePiece&)>& make,
                 const std::function<bool(std::int32_t, FramePiece&)>& take) {
  if (n <= 0) return;
  const std::int32_t chunk = std::clamp(n / (std::max(threads, 1) * 4), 1, 16);
  const std::int32_t chunks = (n + chunk - 1) / chunk;
  const std::int32_t workers = std::min(threads, chunks);
  const std::int32_t start = gif.ImageCount();
  if (workers <= 1) {
    // A state of its own here too: `take` may find that a piece was never really made (its file
    // could not be opened), and then `gif` must not count it.
    GifEncoderState own;
    SkipImages(own, start);
    std::int64_t counted = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      FramePiece piece;
      make(own, i, piece);
      const bool going = take(i, piece);
      if (piece.encoded) ++counted;
      if (!going) break;
    }
    SkipImages(gif, counted);
    return;
  }

  // Chunk c lives in ring[c % window] between being made and being taken.
  const std::int32_t window = workers * 2;
  struct Slot {
    std::int32_t chunk = -1;  // the chunk it holds once made
    std::vector<FramePiece> pieces;
  };
  std::vector<Slot> ring(static_cast<std::size_t>(window));
  std::mutex mutex;
  std::condition_variable changed;
  std::int32_t taken = 0;  // chunks handed over so far
  std::int64_t held = 0;   // bytes of made pieces not yet taken
  bool stop = false;
  std::exception_ptr failure;
  std::atomic<std::int32_t> next{0};

  const auto work = [&] {
    try {
      GifEncoderState own;
      SkipImages(own, start);
      std::int64_t at = 0;  // images of this export that `own` has been moved past
      for (;;) {
        const std::int32_t c = next.fetch_add(1);
        if (c >= chunks) return;
        {
          std::unique_lock lock(mutex);
          // The next chunk to be taken is always made; the others wait for room.
          changed.wait(lock, [&] { return stop || c == taken || (c < taken + window && held < kHeldBytes); });
          if (stop) return;
        }
        const std::int32_t first = c * chunk;
        const std::int32_t last = std::min(n, first + chunk);
        SkipImages(own, first - at);
        std::vector<FramePiece> pieces(static_cast<std::size_t>(last - first));
        for (std::int32_t i = first; i < last; ++i) make(own, i, pieces[static_cast<std::size_t>(i - first)]);
        at = last;
        std::int64_t bytes = 0;
        for (const FramePiece& p : pieces) bytes += static_cast<std::int64_t>(p.bytes.size());
        {
          std::lock_guard lock(mutex);
          Slot& slot = ring[static_cast<std::size_t>(c % window)];
          slot.pieces = std::move(pieces);
          slot.chunk = c;
          held += bytes;
        }
        changed.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers));
  // A process short of threads or address space (ulimit) gets fewer workers, not an error; with
  // none at all the calling thread makes the pieces itself, in order.
  for (std::int32_t w = 0; w < workers; ++w) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (pool.empty()) {
    const auto one = [&](GifEncoderState& state, std::int32_t i, FramePiece& piece) { make(state, i, piece); };
    MakeInOrder(gif, n, 1, one, take);
    return;
  }

  std::int64_t encoded = 0;
  bool going = true;
  for (std::int32_t c = 0; c < chunks && going; ++c) {
    std::vector<FramePiece> pieces;
    {
      std::unique_lock lock(mutex);
      Slot& slot = ring[static_cast<std::size_t>(c % window)];
      changed.wait(lock, [&] { return failure || slot.chunk == c; });
      if (failure) break;
      pieces = std::move(slot.pieces);
      slot.pieces.clear();
      for (const FramePiece& p : pieces) held -= static_cast<std::int64_t>(p.bytes.size());
    }
    for (std::size_t k = 0; k < pieces.size() && going; ++k) {
      going = take(c * chunk + static_cast<std::int32_t>(k), pieces[k]);
      if (pieces[k].encoded) ++encoded;
    }
    {
      std::lock_guard lock(mutex);
      taken = c + 1;
      if (!going) stop = true;
    }
    changed.notify_all();
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  SkipImages(gif, encoded);
}

}  // namespace pellmire
