// One long byte stream compressed as a zlib stream (RFC 1950) in pieces made side by side.
//
// The stream is cut into pieces of kDeflatePieceBytes (the last one shorter). Each piece is
// deflated raw at zlib's default level 6, with the 32 KiB before it as its preset dictionary so
// that matches reach back across the cut as they would in one stream. Every piece but the last
// ends on a sync flush (byte aligned, no final block) and the last one ends the deflate stream;
// concatenated behind one zlib header and followed by the Adler-32 of the whole stream (the
// pieces' own checksums combined), they are one zlib stream that any inflater reads.
//
// The cuts are fixed in bytes of the stream, never placed by the thread count: the output
// depends only on the stream, and one thread writes exactly what many write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "sprite/spr_records.h"

namespace pellmire {

inline constexpr std::size_t kDeflatePieceBytes = 128 * 1024;

// Fills `out` with the stream's bytes from `offset` on. Called from several threads at once, for
// ranges that may overlap (a piece's dictionary is the end of the piece before it).
using StreamBytes = std::function<void(std::size_t offset, std::span<std::uint8_t> out)>;

// The zlib stream of the `size` bytes that `bytes` gives, made on up to `threads` threads. Empty,
// with `why` in words, when zlib fails or memory runs out.
std::optional<Bytes> ParallelZlib(std::size_t size, const StreamBytes& bytes, std::int32_t threads, std::string& why);

}  // namespace pellmire
