// Encoding the frames of one export side by side and handing them over in order.
//
// A GIF image's bytes depend only on its pixels and on the encoder's image count when it starts
// (every row begins with an empty dictionary), and the count at image k is known before any
// encoding: ImageCountAfter(start, k). So each worker moves its own encoder state on to the count
// of the frames it takes, and the bytes are those of one encoder going through the frames in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "export/gif_encoder.h"
#include "sprite/spr_records.h"

namespace pellmire {

// One frame's result: its bytes, or why it could not be made. `encoded` says whether it took an
// image count (a GIF image was encoded), so that the caller's state can follow.
struct FramePiece {
  Bytes bytes;
  std::string why;
  bool ok = true;
  bool encoded = false;
};

// Makes pieces 0 to n - 1 with `make` on up to `threads` threads, each with its own encoder
// state at the right count, and hands them to `take` in order on the calling thread; `take`
// returns false to stop there, and may clear a piece's `encoded`. Only a few pieces per thread,
// and about 64 MB of made pieces, are held at a time. Afterwards `gif` has moved on by the pieces taken that were encoded.
// With one thread everything runs on the calling thread.
void MakeInOrder(GifEncoderState& gif, std::int32_t n, std::int32_t threads,
                 const std::function<void(GifEncoderState&, std::int32_t, FramePiece&)>& make,
                 const std::function<bool(std::int32_t, FramePiece&)>& take);

// Threads worth starting for `pixels` pixels of work, at most `threads`, and few enough that
// the frames being made at once (the largest `largest` pixels) stay within a bounded memory.
std::int32_t ThreadsFor(std::int64_t pixels, std::int64_t largest, std::int32_t threads);

// The work a thread must have to be worth starting, in pixels (default 131,072). Tests
// set it low so that small sprites take the parallel path too.
void SetPixelsPerThread(std::int64_t pixels);

// The bytes of made pieces that may wait to be taken (default 64 MB; 0 restores it). Tests set
// it low to see the makers wait for the taker.
void SetHeldBytes(std::int64_t bytes);

}  // namespace pellmire
