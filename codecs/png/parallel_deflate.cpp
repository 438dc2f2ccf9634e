#include "codecs/png/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "parallel/in_order.h"

namespace pellmire {

namespace {

constexpr std::size_t kDictionaryBytes = 32 * 1024;  // deflate's window: the farthest a match reaches
constexpr int kLevel = 6;                            // zlib's default, what libpng and Pillow use
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

// A raw deflate stream kept by each thread and reset for each piece, so that a thread's pieces
// reuse its memory (about 270 KB for zlib, and the piece's input) instead of asking for it anew.
// A reset stream compresses exactly as a new one does.
class PieceDeflater {
 public:
  PieceDeflater() = default;
  ~PieceDeflater() {
    if (ready_) deflateEnd(&z_);
  }
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;

  // One piece's deflate data, and the Adler-32 of its uncompressed bytes.
  bool Deflate(std::size_t size, const StreamBytes& bytes, std::size_t index, Bytes& out, uLong& adler,
               std::string& why) {
    // Started on first use, and again after a start that failed (short of memory, say).
    // A negative window size: raw deflate data, no zlib header or checksum of its own.
    if (!ready_) ready_ = deflateInit2(&z_, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!ready_ || deflateReset(&z_) != Z_OK) {
      why = "zlib could not start";
      return false;
    }
    const std::size_t start = index * kDeflatePieceBytes;
    const std::size_t end = std::min(size, start + kDeflatePieceBytes);
    const std::size_t from = start >= kDictionaryBytes ? start - kDictionaryBytes : 0;
    const bool last = end == size;
    input_.resize(end - from);
    if (!input_.empty()) bytes(from, input_);  // an empty stream has nothing to give
    const std::size_t dictionary = start - from;
    const std::size_t length = end - start;
    adler = adler32_z(adler32_z(0, nullptr, 0), input_.data() + dictionary, length);

    bool ok = dictionary == 0 || deflateSetDictionary(&z_, input_.data(), static_cast<uInt>(dictionary)) == Z_OK;
    // Room for incompressible data in stored blocks and for the flush's empty block; more if needed.
    out.resize(deflateBound(&z_, static_cast<uLong>(length)) + 16);
    z_.next_in = input_.data() + dictionary;
    z_.avail_in = static_cast<uInt>(length);
    std::size_t written = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    while (ok) {
      if (written == out.size()) out.resize(out.size() * 2);
      z_.next_out = out.data() + written;
      z_.avail_out = static_cast<uInt>(out.size() - written);
      const int result = deflate(&z_, flush);
      written = out.size() - z_.avail_out;
      if (result == Z_STREAM_ERROR) ok = false;
      // Done once the input is used and the flush or the end is written whole (output room left).
      if (last ? result == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) break;
    }
    if (!ok) {
      why = "zlib could not compress the image data";
      return false;
    }
    out.resize(written);
    return true;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  Bytes input_;
};

}  // namespace

std::optional<Bytes> ParallelZlib(std::size_t size, const StreamBytes& bytes, std::int32_t threads, std::string& why) {
  // An empty stream is one piece too: its deflate data is an empty final block.
  const std::size_t pieces = std::max<std::size_t>(1, (size + kDeflatePieceBytes - 1) / kDeflatePieceBytes);
  std::vector<uLong> adlers(pieces);
  Bytes out = {0x78, 0x9C};  // CMF: deflate, 32 KiB window; FLG: default level, no dictionary, check bits
  uLong adler = adler32_z(0, nullptr, 0);
  std::string failure;
  try {
    const PieceMaker deflate = [&](std::int32_t i, Piece& piece) {
      try {
        thread_local PieceDeflater deflater;
        piece.ok = deflater.Deflate(size, bytes, static_cast<std::size_t>(i), piece.bytes,
                                    adlers[static_cast<std::size_t>(i)], piece.why);
      } catch (const std::bad_alloc&) {
        piece.ok = false;
        piece.why = "out of memory while compressing the image data";
      }
    };
    MakeInOrder(
        static_cast<std::int32_t>(pieces), std::max(threads, 1), [&] { return deflate; },
        [&](std::int32_t i, Piece& piece) {
          if (!piece.ok) {
            failure = piece.why;
            return false;
          }
          const auto at = static_cast<std::size_t>(i);
          const std::size_t length = std::min(kDeflatePieceBytes, size - at * kDeflatePieceBytes);
          adler = at == 0 ? adlers[0] : adler32_combine(adler, adlers[at], static_cast<z_off_t>(length));
          out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
          return true;
        });
    if (!failure.empty()) {
      why = failure;
      return std::nullopt;
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));  // big-endian
  } catch (const std::bad_alloc&) {
    why = "out of memory while compressing the image data";
    return std::nullopt;
  }
  return out;
}

}  // namespace pellmire
