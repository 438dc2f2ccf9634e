#include "export/frame_parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "export/worker_pool.h"

namespace pellmire {

namespace {

// Each thread must have this much to encode (about half a millisecond) to be worth waking: the
// pool's threads are started once, but handing a thread work and waking it still costs tens of
// microseconds, and its first chunk runs on cold caches.
std::atomic<std::int64_t> pixelsPerThread{1 << 17};
// Frames being made at once (each its pixels and its file, about twice its pixels) stay within
// this; and made pieces waiting to be taken within kHeldBytes, beside the one being taken.
constexpr std::int64_t kMakingBytes = 128 << 20;
constexpr std::int64_t kHeldBytes = 64 << 20;
std::atomic<std::int64_t> heldBytes{kHeldBytes};

}  // namespace

void SetPixelsPerThread(std::int64_t pixels) { pixelsPerThread = pixels; }

void SetHeldBytes(std::int64_t bytes) { heldBytes = bytes > 0 ? bytes : kHeldBytes; }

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
  const std::int64_t maxHeld = heldBytes.load();
  if (workers <= 1) {
    // A state of its own here too: `take` may find that a piece was never really made (its file
    // could not be opened), and then `gif` must not count it.
    GifEncoderState own;
    own.SkipImages(start);
    std::int64_t counted = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      FramePiece piece;
      make(own, i, piece);
      const bool going = take(i, piece);
      if (piece.encoded) ++counted;
      if (!going) break;
    }
    gif.SkipImages(counted);
    return;
  }

  // Chunk c lives in ring[c % window] between being made and being taken. The calling thread
  // waits for the one chunk it takes next, and makes it itself when no worker has taken it up;
  // a worker waits only when it is too far ahead: for its slot to be free, or, rarely, for made
  // pieces over maxHeld to be taken. Each wait is on a value that changes when what it waits
  // for may have happened, so taking a chunk wakes the one worker it lets go on, not every thread.
  const std::int32_t window = workers * 2;
  struct Slot {
    std::atomic<std::int32_t> chunk{-1};  // the chunk it holds once made
    std::atomic<std::int32_t> freeFor{0};  // the chunk that may be made into it next
    std::vector<FramePiece> pieces;
  };
  std::vector<Slot> ring(static_cast<std::size_t>(window));
  for (std::int32_t i = 0; i < window; ++i) ring[static_cast<std::size_t>(i)].freeFor = i;
  std::atomic<std::int32_t> heldWaiters{0};  // workers waiting on `moved` for room in bytes
  std::atomic<std::int32_t> next{0};    // the next chunk to be taken up
  std::atomic<std::int32_t> taken{0};   // chunks handed over so far
  std::atomic<std::int64_t> held{0};    // bytes of made pieces not yet taken
  std::atomic<std::uint32_t> made{0};   // moves when a chunk is made or a worker fails
  std::atomic<std::uint32_t> moved{0};  // moves when chunks are taken or the export stops
  std::atomic<bool> stop{false};
  std::atomic<bool> failed{false};
  std::mutex failureMutex;
  std::exception_ptr failure;

  const auto bump = [](std::atomic<std::uint32_t>& counter) {
    counter.fetch_add(1);
    counter.notify_all();
  };
  const auto stopAll = [&] {
    stop.store(true, std::memory_order_release);
    bump(moved);
    for (Slot& slot : ring) {
      slot.freeFor.store(-2, std::memory_order_release);
      slot.freeFor.notify_all();
    }
  };
  // Makes chunk c with `state`, which has been moved past `at` images of this export.
  const auto makeChunk = [&](GifEncoderState& state, std::int64_t& at, std::int32_t c) {
    const std::int32_t first = c * chunk;
    const std::int32_t last = std::min(n, first + chunk);
    state.SkipImages(first - at);
    std::vector<FramePiece> pieces(static_cast<std::size_t>(last - first));
    for (std::int32_t i = first; i < last; ++i) make(state, i, pieces[static_cast<std::size_t>(i - first)]);
    at = last;
    return pieces;
  };
  const auto bytesOf = [](const std::vector<FramePiece>& pieces) {
    std::int64_t bytes = 0;
    for (const FramePiece& p : pieces) bytes += static_cast<std::int64_t>(p.bytes.size());
    return bytes;
  };

  const auto work = [&] {
    try {
      GifEncoderState own;
      own.SkipImages(start);
      std::int64_t at = 0;
      for (;;) {
        const std::int32_t c = next.fetch_add(1);
        if (c >= chunks) return;
        // The next chunk to be taken is always made; the others wait for room.
        Slot& slot = ring[static_cast<std::size_t>(c % window)];
        for (;;) {
          const std::int32_t free = slot.freeFor.load(std::memory_order_acquire);
          if (stop.load(std::memory_order_acquire)) return;
          if (free == c) break;
          slot.freeFor.wait(free, std::memory_order_acquire);
        }
        // Sequentially consistent: either the taker sees this worker counted and moves `moved`,
        // or this worker's second look sees what the taker took.
        const auto mayGo = [&] { return stop.load() || c == taken.load() || held.load() < maxHeld; };
        while (!mayGo()) {
          const std::uint32_t seen = moved.load();
          heldWaiters.fetch_add(1);
          if (!mayGo()) moved.wait(seen);
          heldWaiters.fetch_sub(1);
        }
        if (stop.load()) return;
        std::vector<FramePiece> pieces = makeChunk(own, at, c);
        held.fetch_add(bytesOf(pieces), std::memory_order_acq_rel);
        slot.pieces = std::move(pieces);
        slot.chunk.store(c, std::memory_order_release);
        bump(made);
      }
    } catch (...) {
      {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
      failed.store(true, std::memory_order_release);
      bump(made);
      stopAll();
    }
  };

  std::int64_t encoded = 0;
  const auto takeAll = [&] {
    try {
      GifEncoderState own;  // for the chunks no worker took up
      own.SkipImages(start);
      std::int64_t at = 0;
      bool going = true;
      for (std::int32_t c = 0; c < chunks && going; ++c) {
        std::vector<FramePiece> pieces;
        std::int32_t unclaimed = c;
        if (next.compare_exchange_strong(unclaimed, c + 1)) {
          pieces = makeChunk(own, at, c);
        } else {
          Slot& slot = ring[static_cast<std::size_t>(c % window)];
          for (;;) {
            const std::uint32_t seen = made.load(std::memory_order_acquire);
            if (failed.load(std::memory_order_acquire) || slot.chunk.load(std::memory_order_acquire) == c) break;
            made.wait(seen, std::memory_order_acquire);
          }
          if (failed.load(std::memory_order_acquire)) break;
          pieces = std::move(slot.pieces);
          slot.pieces.clear();
          held.fetch_sub(bytesOf(pieces));
        }
        for (std::size_t k = 0; k < pieces.size() && going; ++k) {
          going = take(c * chunk + static_cast<std::int32_t>(k), pieces[k]);
          if (pieces[k].encoded) ++encoded;
        }
        taken.store(c + 1);
        Slot& freed = ring[static_cast<std::size_t>(c % window)];
        freed.freeFor.store(c + window, std::memory_order_release);
        freed.freeFor.notify_all();
        if (heldWaiters.load() > 0) bump(moved);
      }
    } catch (...) {
      stopAll();
      throw;
    }
    stopAll();
  };
  RunBeside(workers - 1, work, takeAll);
  if (failure) std::rethrow_exception(failure);
  gif.SkipImages(encoded);
}

}  // namespace pellmire
