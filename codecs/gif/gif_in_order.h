// GIF images of one export encoded side by side and handed over in order.
//
// A GIF image's bytes depend only on its pixels and on the encoder's image count when it starts
// (every row begins with an empty dictionary), and the count at image k is known before any
// encoding: ImageCountAfter(start, k). So each thread moves its own encoder state on to the count
// of the pieces it makes, and the bytes are those of one encoder going through them in order.
#pragma once

#include <cstdint>
#include <functional>

#include "codecs/gif/gif_encoder.h"
#include "parallel/in_order.h"

namespace pellmire {

// Makes piece `index` with an encoder state at that piece's image count; sets `counted` when it
// encoded an image.
using GifPieceMaker = std::function<void(GifEncoderState& state, std::int32_t index, Piece& piece)>;

// MakeInOrder with an encoder state for each thread. `take` may clear a piece's `counted` (its
// file could not be opened, so it was never really written); afterwards `gif` has moved on by the
// pieces taken that are counted, as if they had been encoded one by one with it.
void MakeGifInOrder(GifEncoderState& gif, std::int32_t n, std::int32_t threads, const GifPieceMaker& make,
                    const PieceTaker& take);

}  // namespace pellmire
