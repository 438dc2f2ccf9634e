// The parallel compressor's streams inflated by zlib itself (which checks the Adler-32 too), and
// its bytes compared across thread counts.
#include "codecs/png/parallel_deflate.h"

#include <zlib.h>

#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace pellmire {
namespace {

// zlib's inflate of a whole zlib stream; empty with a failed check when zlib refuses it.
Bytes Inflate(const Bytes& stream, std::size_t expected) {
  Bytes out(expected + 1);  // one byte more: a stream that holds too much shows it
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  EXPECT_EQ(result, Z_STREAM_END) << (z.msg != nullptr ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

std::optional<Bytes> Compress(const Bytes& data, std::int32_t threads) {
  std::string why;
  auto stream = ParallelZlib(
      data.size(),
      [&data](std::size_t offset, std::span<std::uint8_t> out) {
        ASSERT_LE(offset + out.size(), data.size());
        std::memcpy(out.data(), data.data() + offset, out.size());
      },
      threads, why);
  EXPECT_TRUE(stream) << why;
  return stream;
}

// Sprite-like runs (long matches, many reaching back across a cut) or noise (stored blocks).
Bytes Data(std::size_t size, bool noise) {
  std::mt19937 random(static_cast<unsigned>(size));
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = noise ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>((i / 7 + i / 1000) % 40 * (i % 3));
  }
  return data;
}

TEST(ParallelDeflate, InflatesToTheStreamWithTheSameBytesForAnyThreadCount) {
  struct Row {
    const char* name;
    std::size_t size;
    bool noise;
  };
  constexpr std::size_t kPiece = kDeflatePieceBytes;
  for (const Row& row : {Row{"empty", 0, false}, Row{"one byte", 1, false}, Row{"one piece exactly", kPiece, false},
                         Row{"one piece and a byte", kPiece + 1, false}, Row{"five whole pieces", 5 * kPiece, false},
                         Row{"three pieces and a half", 3 * kPiece + kPiece / 2, false},
                         Row{"noise, two pieces and a bit", 2 * kPiece + 100, true}}) {
    SCOPED_TRACE(row.name);
    const Bytes data = Data(row.size, row.noise);
    const auto one = Compress(data, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(Inflate(*one, data.size()), data);
    for (const std::int32_t threads : {2, 3, 8}) {
      const auto many = Compress(data, threads);
      ASSERT_TRUE(many);
      EXPECT_EQ(*many, *one) << threads << " threads";
    }
  }
}

TEST(ParallelDeflate, MatchesReachAcrossTheCutsAsInOneStream) {
  // 10 KB of noise over and over: one stream stores it once; pieces without the 32 KiB before
  // them as a dictionary would store it again in each piece.
  const Bytes noise = Data(10000, true);
  Bytes data;
  while (data.size() < 40 * kDeflatePieceBytes) data.insert(data.end(), noise.begin(), noise.end());
  const auto pieces = Compress(data, 4);
  ASSERT_TRUE(pieces);
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes whole(size);
  ASSERT_EQ(compress2(whole.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
  EXPECT_LE(pieces->size(), size + size / 50) << "more than 2 % larger than one stream";
}

}  // namespace
}  // namespace pellmire
