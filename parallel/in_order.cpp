#include "parallel/in_order.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "parallel/worker_pool.h"

namespace pellmire {

namespace {

// Each thread must have this much to encode (about half a millisecond) to be worth waking: the
// pool's threads are started once, but handing a thread work and waking it still costs tens of
// microseconds, and its first chunk runs on cold caches.
std::atomic<std::int64_t> pixelsPerThread{1 << 17};
// Pieces being made at once (each its pixels and its file, about twice its pixels) stay within
// this; and made pieces waiting to be taken within kHeldBytes, beside the one being taken.
constexpr std::int64_t kMakingBytes = 128 << 20;
constexpr std::int64_t kHeldBytes = 64 << 20;
std::atomic<std::int64_t> heldBytes{kHeldBytes};

using Chunk = std::vector<Piece>;

std::int64_t BytesOf(const Chunk& pieces) {
  std::int64_t bytes = 0;
  for (const Piece& p : pieces) bytes += static_cast<std::int64_t>(p.bytes.size());
  return bytes;
}

// One job on several threads. Chunk c lives in ring[c % window] between being made and being
// taken. The calling thread (the taker) waits for the one chunk it takes next, and makes it itself
// when no worker has taken it up; a worker waits only when it is too far ahead: for its slot to be
// free, or, rarely, for made pieces over the held bound to be taken. Each wait is on a value that
// changes when what it waits for may have happened, so taking a chunk wakes the one worker it lets
// go on, not every thread.
class InOrderJob {
 public:
  InOrderJob(std::int32_t n, std::int32_t workers, std::int32_t chunk, const MakerFactory& newMaker,
             const PieceTaker& take)
      : n_(n),
        chunk_(chunk),
        chunks_((n + chunk - 1) / chunk),
        window_(workers * 2),
        maxHeld_(heldBytes.load()),
        newMaker_(newMaker),
        take_(take),
        ring_(static_cast<std::size_t>(window_)) {
    for (std::int32_t i = 0; i < window_; ++i) ring_[static_cast<std::size_t>(i)].freeFor = i;
  }

  // A worker's loop: claims chunks in turn and makes each into its slot.
  void Work() {
    try {
      std::optional<PieceMaker> maker;
      for (;;) {
        const std::int32_t c = next_.fetch_add(1);
        if (c >= chunks_) return;
        Slot& slot = SlotOf(c);
        if (!WaitForSlot(slot, c) || !WaitForRoom(c)) return;
        if (!maker) maker = newMaker_();
        Chunk pieces = MakeChunk(*maker, c);
        held_.fetch_add(BytesOf(pieces), std::memory_order_acq_rel);
        slot.pieces = std::move(pieces);
        slot.chunk.store(c, std::memory_order_release);
        Bump(made_);
      }
    } catch (...) {
      {
        const std::lock_guard lock(failureMutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      failed_.store(true, std::memory_order_release);
      Bump(made_);
      StopAll();
    }
  }

  // The taker's loop: every chunk in order, made here when no worker claimed it.
  void TakeAll() {
    try {
      std::optional<PieceMaker> maker;
      bool going = true;
      for (std::int32_t c = 0; c < chunks_ && going; ++c) {
        Chunk pieces;
        std::int32_t unclaimed = c;
        if (next_.compare_exchange_strong(unclaimed, c + 1)) {
          if (!maker) maker = newMaker_();
          pieces = MakeChunk(*maker, c);
        } else if (!WaitForMade(c, pieces)) {
          break;
        }
        for (std::size_t k = 0; k < pieces.size() && going; ++k) {
          going = take_(c * chunk_ + static_cast<std::int32_t>(k), pieces[k]);
        }
        FreeSlot(c);
      }
    } catch (...) {
      StopAll();
      throw;
    }
    StopAll();
  }

  // A worker's exception, once every thread is done with the job.
  void Rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  struct Slot {
    std::atomic<std::int32_t> chunk{-1};   // the chunk it holds once made
    std::atomic<std::int32_t> freeFor{0};  // the chunk that may be made into it next
    Chunk pieces;
  };

  Slot& SlotOf(std::int32_t c) { return ring_[static_cast<std::size_t>(c % window_)]; }

  static void Bump(std::atomic<std::uint32_t>& counter) {
    counter.fetch_add(1);
    counter.notify_all();
  }

  Chunk MakeChunk(const PieceMaker& maker, std::int32_t c) {
    const std::int32_t first = c * chunk_;
    const std::int32_t last = std::min(n_, first + chunk_);
    Chunk pieces(static_cast<std::size_t>(last - first));
    for (std::int32_t i = first; i < last; ++i) maker(i, pieces[static_cast<std::size_t>(i - first)]);
    return pieces;
  }

  // Until chunk c's slot has been taken from; false when the job stopped meanwhile.
  bool WaitForSlot(Slot& slot, std::int32_t c) {
    for (;;) {
      const std::int32_t free = slot.freeFor.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_acquire)) return false;
      if (free == c) return true;
      slot.freeFor.wait(free, std::memory_order_acquire);
    }
  }

  // The next chunk to be taken is always made; the others wait while too many bytes are held.
  // Sequentially consistent: either the taker sees this worker counted and moves `moved_`, or
  // this worker's second look sees what the taker took.
  bool WaitForRoom(std::int32_t c) {
    const auto mayGo = [&] { return stop_.load() || c == taken_.load() || held_.load() < maxHeld_; };
    while (!mayGo()) {
      const std::uint32_t seen = moved_.load();
      heldWaiters_.fetch_add(1);
      if (!mayGo()) moved_.wait(seen);
      heldWaiters_.fetch_sub(1);
    }
    return !stop_.load();
  }

  // The taker's wait for a chunk a worker claimed; false when a worker failed.
  bool WaitForMade(std::int32_t c, Chunk& pieces) {
    Slot& slot = SlotOf(c);
    for (;;) {
      const std::uint32_t seen = made_.load(std::memory_order_acquire);
      if (failed_.load(std::memory_order_acquire)) return false;
      if (slot.chunk.load(std::memory_order_acquire) == c) break;
      made_.wait(seen, std::memory_order_acquire);
    }
    pieces = std::move(slot.pieces);
    slot.pieces.clear();
    held_.fetch_sub(BytesOf(pieces));
    return true;
  }

  void FreeSlot(std::int32_t c) {
    taken_.store(c + 1);
    Slot& freed = SlotOf(c);
    freed.freeFor.store(c + window_, std::memory_order_release);
    freed.freeFor.notify_all();
    if (heldWaiters_.load() > 0) Bump(moved_);
  }

  void StopAll() {
    stop_.store(true, std::memory_order_release);
    Bump(moved_);
    for (Slot& slot : ring_) {
      slot.freeFor.store(-2, std::memory_order_release);
      slot.freeFor.notify_all();
    }
  }

  const std::int32_t n_;
  const std::int32_t chunk_;
  const std::int32_t chunks_;
  const std::int32_t window_;
  const std::int64_t maxHeld_;
  const MakerFactory& newMaker_;
  const PieceTaker& take_;
  std::vector<Slot> ring_;
  std::atomic<std::int32_t> heldWaiters_{0};  // workers waiting on `moved_` for room in bytes
  std::atomic<std::int32_t> next_{0};         // the next chunk to be taken up
  std::atomic<std::int32_t> taken_{0};        // chunks handed over so far
  std::atomic<std::int64_t> held_{0};         // bytes of made pieces not yet taken
  std::atomic<std::uint32_t> made_{0};        // moves when a chunk is made or a worker fails
  std::atomic<std::uint32_t> moved_{0};       // moves when chunks are taken or the job stops
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::mutex failureMutex_;
  std::exception_ptr failure_;
};

}  // namespace

void SetPixelsPerThread(std::int64_t pixels) { pixelsPerThread = pixels; }

void SetHeldBytes(std::int64_t bytes) { heldBytes = bytes > 0 ? bytes : kHeldBytes; }

std::int32_t ThreadsFor(std::int64_t pixels, std::int64_t largest, std::int32_t threads) {
  std::int64_t worth = std::max<std::int64_t>(1, pixels / std::max<std::int64_t>(1, pixelsPerThread.load()));
  if (largest > 0) worth = std::min(worth, std::max<std::int64_t>(1, kMakingBytes / (2 * largest)));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(worth, 1, std::max(threads, 1)));
}

void MakeInOrder(std::int32_t n, std::int32_t threads, const MakerFactory& newMaker, const PieceTaker& take) {
  if (n <= 0) return;
  const std::int32_t chunk = std::clamp(n / (std::max(threads, 1) * 4), 1, 16);
  const std::int32_t chunks = (n + chunk - 1) / chunk;
  const std::int32_t workers = std::min(threads, chunks);
  if (workers <= 1) {
    const PieceMaker make = newMaker();
    for (std::int32_t i = 0; i < n; ++i) {
      Piece piece;
      make(i, piece);
      if (!take(i, piece)) break;
    }
    return;
  }
  InOrderJob job(n, workers, chunk, newMaker, take);
  RunBeside(workers - 1, [&job] { job.Work(); }, [&job] { job.TakeAll(); });
  job.Rethrow();
}

}  // namespace pellmire
