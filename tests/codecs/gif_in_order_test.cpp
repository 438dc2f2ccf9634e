// GIF images made side by side: each piece is encoded at the image count it would have had one by
// one, and the caller's state ends where one encoder would, whatever the threads.
#include <gtest/gtest.h>

#include "codecs/gif/gif_in_order.h"
#include "sprite/pixel_grid.h"

namespace pellmire {
namespace {

// Each piece records the image count its state had when it was made; one image per piece.
void MakeCounted(GifEncoderState& state, std::int32_t i, Piece& piece) {
  piece.bytes = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(state.ImageCount() & 255),
                 static_cast<std::uint8_t>(state.ImageCount() >> 8)};
  Bytes scratch;
  state.EncodeImage(PixelGrid(), 0, 0, scratch);
  piece.counted = true;
}

TEST(MakeGifInOrder, PiecesHaveTheirCountsWhateverTheThreads) {
  struct Case {
    std::int32_t n, threads, start;
  };
  for (const Case& c : {Case{1, 8, 0}, Case{7, 3, 500}, Case{100, 15, 77}, Case{1100, 4, 300}, Case{1100, 15, 0}}) {
    SCOPED_TRACE(testing::Message() << c.n << " pieces, " << c.threads << " threads, from " << c.start);
    GifEncoderState gif;
    gif.SkipImages(c.start);
    std::int32_t expected = 0;
    MakeGifInOrder(gif, c.n, c.threads, MakeCounted, [&](std::int32_t i, Piece& piece) {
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

// A piece the taker uncounts (its file could not be opened) and the pieces never taken do not
// move the caller's count.
TEST(MakeGifInOrder, OnlyTakenCountedPiecesMoveTheCount) {
  for (const std::int32_t threads : {1, 6}) {
    GifEncoderState gif;
    gif.SkipImages(10);
    MakeGifInOrder(gif, 300, threads, MakeCounted, [&](std::int32_t i, Piece& piece) {
      if (i == 40) piece.counted = false;
      return i < 40;
    });
    EXPECT_EQ(gif.ImageCount(), ImageCountAfter(10, 40)) << threads;
  }
}

}  // namespace
}  // namespace pellmire
