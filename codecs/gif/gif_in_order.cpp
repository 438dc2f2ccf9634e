#include "codecs/gif/gif_in_order.h"

#include <memory>

namespace pellmire {

void MakeGifInOrder(GifEncoderState& gif, std::int32_t n, std::int32_t threads, const GifPieceMaker& make,
                    const PieceTaker& take) {
  const std::int32_t start = gif.ImageCount();
  const MakerFactory newMaker = [start, &make]() -> PieceMaker {
    // The state has moved past the pieces before `at`; a thread's pieces come in ascending order.
    auto state = std::make_shared<GifEncoderState>();
    state->SkipImages(start);
    auto at = std::make_shared<std::int32_t>(0);
    return [state, at, &make](std::int32_t index, Piece& piece) {
      state->SkipImages(index - *at);
      make(*state, index, piece);
      *at = index + 1;
    };
  };
  std::int64_t counted = 0;
  MakeInOrder(n, threads, newMaker, [&](std::int32_t index, Piece& piece) {
    const bool going = take(index, piece);
    if (piece.counted) ++counted;
    return going;
  });
  gif.SkipImages(counted);
}

}  // namespace pellmire
