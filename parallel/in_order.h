// Pieces of one job made side by side and handed over in order.
//
// The pieces (a frame's file, a band of a sheet) are made on up to a given number of threads, in
// chunks of a few pieces, and given to the caller's `take` one by one in index order on the
// calling thread, which may stop the job at any piece. The result is the same as making them one
// by one, whatever the thread count, as long as a piece depends only on its index and on the state
// of its maker, which each thread gets its own of.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellmire {

// One piece: its bytes, or why it could not be made.
struct Piece {
  std::vector<std::uint8_t> bytes;
  std::string why;
  bool ok = true;
  // The maker's own mark, handed back with the piece (the GIF writers: the piece took an image
  // number of the encoder's count).
  bool counted = false;
};

// Makes piece `index`. A maker is called for ascending indexes, not always contiguous.
using PieceMaker = std::function<void(std::int32_t index, Piece& piece)>;
// Gives a thread its own maker; called once on each thread that makes pieces, the calling thread
// among them.
using MakerFactory = std::function<PieceMaker()>;
// Takes piece `index` on the calling thread; false stops the job after it.
using PieceTaker = std::function<bool(std::int32_t index, Piece& piece)>;

// Makes pieces 0 to n - 1 on up to `threads` threads and hands them to `take` in order. Only a
// few pieces per thread, and about 64 MB of made pieces, are held at a time. With one thread
// everything runs on the calling thread. An exception from a maker or `take` is passed on once no
// other thread can touch the job.
void MakeInOrder(std::int32_t n, std::int32_t threads, const MakerFactory& newMaker, const PieceTaker& take);

// Threads worth starting for `pixels` pixels of work, at most `threads`, and few enough that the
// pieces being made at once (the largest `largest` pixels) stay within a bounded memory.
std::int32_t ThreadsFor(std::int64_t pixels, std::int64_t largest, std::int32_t threads);

// The work a thread must have to be worth starting, in pixels (default 131,072). Tests set it low
// so that small sprites take the parallel path too.
void SetPixelsPerThread(std::int64_t pixels);

// The bytes of made pieces that may wait to be taken (default 64 MB; 0 restores it). Tests set it
// low to see the makers wait for the taker.
void SetHeldBytes(std::int64_t bytes);

}  // namespace pellmire
