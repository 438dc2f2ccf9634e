// Making pieces on the worker pool and taking them in order: the order whatever the threads, the
// bound on pieces held, stopping and failures, and the pool's promise that the caller can always
// finish alone.
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "parallel/in_order.h"
#include "parallel/worker_pool.h"

namespace pellmire {
namespace {

// Each thread's maker sees its pieces in ascending order; every piece is taken once, in order.
TEST(MakeInOrder, PiecesComeInOrderWhateverTheThreads) {
  struct Case {
    std::int32_t n, threads;
  };
  for (const Case& c : {Case{1, 8}, Case{7, 3}, Case{100, 15}, Case{1100, 4}, Case{1100, 15}}) {
    SCOPED_TRACE(testing::Message() << c.n << " pieces, " << c.threads << " threads");
    std::atomic<int> makers{0};
    std::atomic<int> outOfOrder{0};
    const MakerFactory newMaker = [&]() -> PieceMaker {
      ++makers;
      auto last = std::make_shared<std::int32_t>(-1);
      return [&outOfOrder, last](std::int32_t i, Piece& piece) {
        if (i <= *last) ++outOfOrder;
        *last = i;
        piece.bytes = {static_cast<std::uint8_t>(i & 255), static_cast<std::uint8_t>(i >> 8)};
      };
    };
    std::int32_t expected = 0;
    MakeInOrder(c.n, c.threads, newMaker, [&](std::int32_t i, Piece& piece) {
      EXPECT_EQ(i, expected);
      EXPECT_EQ(piece.bytes, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(i & 255), static_cast<std::uint8_t>(i >> 8)}));
      ++expected;
      return true;
    });
    EXPECT_EQ(expected, c.n);
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_LE(makers.load(), std::max(c.threads, 1));
  }
}

// `take` stops the job: nothing after the piece it refused is taken.
TEST(MakeInOrder, TakingStopsWhereTheTakerSays) {
  for (const std::int32_t threads : {1, 6}) {
    std::int32_t last = -1;
    MakeInOrder(500, threads, [] { return PieceMaker([](std::int32_t, Piece&) {}); }, [&](std::int32_t i, Piece&) {
      last = i;
      return i < 123;
    });
    EXPECT_EQ(last, 123) << threads;
  }
}

// Made pieces over the bound that may wait (set to 256 KiB here) hold the makers back until the
// taker, slow here, catches up; everything still arrives, in order.
TEST(MakeInOrder, MakersWaitForRoomAndAllArrive) {
  constexpr std::int32_t kPieces = 300;
  constexpr std::int64_t kPiece = 16 << 10;
  SetHeldBytes(256 << 10);
  std::atomic<std::int64_t> made{0};
  std::int64_t takenBytes = 0;
  std::int64_t mostAhead = 0;
  std::int32_t expected = 0;
  const PieceMaker make = [&](std::int32_t i, Piece& piece) {
    piece.bytes.assign(kPiece, static_cast<std::uint8_t>(i));
    made += kPiece;
  };
  MakeInOrder(
      kPieces, 8, [&] { return make; },
      [&](std::int32_t i, Piece& piece) {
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
    std::int32_t taken = 0;
    const PieceMaker make = [](std::int32_t i, Piece& piece) {
      if (i == 50) throw std::runtime_error("piece 50");
      piece.bytes = {1};
    };
    try {
      MakeInOrder(200, threads, [&] { return make; }, [&](std::int32_t i, Piece&) {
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
