// Making pieces on the worker pool and taking them in order: the order and image counts whatever
// the threads, the bound on pieces held, failures, and the pool's promise that the caller can
// always finish alone.
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "export/frame_parallel.h"
#include "export/worker_pool.h"

namespace pellmire {
namespace {

// Each piece records the image count its state had when it was made; one image per piece.
void MakeCounted(GifEncoderState& state, std::int32_t i, FramePiece& piece) {
  piece.bytes = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(state.ImageCount() & 255),
                 static_cast<std::uint8_t>(state.ImageCount() >> 8)};
  Bytes scratch;
  state.EncodeImage(PixelGrid(), 0, 0, scratch);
  piece.encoded = true;
}

TEST(MakeInOrder, PiecesComeInOrderWithTheirCountsWhateverTheThreads) {
  struct Case {
    std::int32_t n, threads, start;
  };
  for (const Case& c : {Case{1, 8, 0}, Case{7, 3, 500}, Case{100, 15, 77}, Case{1100, 4, 300}, Case{1100, 15, 0}}) {
    SCOPED_TRACE(testing::Message() << c.n << " pieces, " << c.threads << " threads, from " << c.start);
    GifEncoderState gif;
    gif.SkipImages(c.start);
    std::int32_t expected = 0;
    MakeInOrder(gif, c.n, c.threads, MakeCounted, [&](std::int32_t i, FramePiece& piece) {
      EXPECT_EQ(i, expected);
      const std::int32_t count = ImageCountAfter(c.start, i);
      EXPECT_EQ(piece.bytes, (Bytes{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(count & 255),
                                    static_cast<std::uint8_t>(count >> 8)}));
      ++expected;
      return true;
    });
    EXPECT_EQ(expected, c.n);
    EXPECT_EQ(gif.ImageCount(), ImageCountAfter(c.start, c.n));
  }
}

// Made pieces over the bound that may wait (set to 256 KiB here) hold the makers back until the
// taker, slow here, catches up; everything still arrives, in order.
TEST(MakeInOrder, MakersWaitForRoomAndAllArrive) {
  constexpr std::int32_t kPieces = 300;
  constexpr std::int64_t kPiece = 16 << 10;
  SetHeldBytes(256 << 10);
  GifEncoderState gif;
  std::atomic<std::int64_t> made{0};
  std::int64_t takenBytes = 0;
  std::int64_t mostAhead = 0;
  std::int32_t expected = 0;
  MakeInOrder(
      gif, kPieces, 8,
      [&](GifEncoderState&, std::int32_t i, FramePiece& piece) {
        piece.bytes.assign(kPiece, static_cast<std::uint8_t>(i));
        made += kPiece;
      },
      [&](std::int32_t i, FramePiece& piece) {
        EXPECT_EQ(i, expected++);
        EXPECT_EQ(piece.bytes.front(), static_cast<std::uint8_t>(i));
        takenBytes += kPiece;
        mostAhead = std::max(mostAhead, made.load() - takenBytes);
        std::this_thread::yield();
        return true;
      });
  SetHeldBytes(0);
  EXPECT_EQ(expected, kPieces);
  // The bound, plus a chunk (9 pieces here) being made by each worker and the one being taken.
  EXPECT_LE(mostAhead, (256 << 10) + 9 * 9 * kPiece);
}

TEST(MakeInOrder, APieceThatThrowsStopsTheRestAndReachesTheCaller) {
  for (const std::int32_t threads : {1, 6}) {
    SCOPED_TRACE(threads);
    GifEncoderState gif;
    std::int32_t taken = 0;
    const auto make = [](GifEncoderState& state, std::int32_t i, FramePiece& piece) {
      if (i == 50) throw std::runtime_error("piece 50");
      MakeCounted(state, i, piece);
    };
    try {
      MakeInOrder(gif, 200, threads, make, [&](std::int32_t i, FramePiece&) {
        EXPECT_LT(i, 50);
        ++taken;
        return true;
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "piece 50");
    }
    EXPECT_LE(taken, 50);
  }
}

// Several callers at once, more copies than workers: every caller's work is done, by its copies
// or by itself, and no copy runs after its caller has returned.
TEST(WorkerPool, EveryCallerFinishesItsWorkAndNoCopyOutlivesIt) {
  std::vector<std::thread> callers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    callers.emplace_back([&failures] {
      for (int round = 0; round < 20; ++round) {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        std::atomic<int> running{0};
        const auto drain = [&] {
          for (int i = next++; i < 500; i = next++) ++done;
        };
        RunBeside(6, [&] {
          ++running;
          drain();
          --running;
        }, drain);
        if (done.load() != 500 || running.load() != 0) ++failures;
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(WorkerPool, TheCallersExceptionComesAfterItsCopiesAreDone) {
  std::atomic<int> running{0};
  try {
    RunBeside(4, [&] {
      ++running;
      std::this_thread::yield();
      --running;
    }, [] { throw std::runtime_error("own part"); });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "own part");
    EXPECT_EQ(running.load(), 0);
  }
}

}  // namespace
}  // namespace pellmire
