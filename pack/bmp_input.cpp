#include "pack/bmp_input.h"

#include <new>

namespace pellmire::pack {

namespace {

std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

constexpr std::uint32_t kUncompressed = 0, kRle8 = 1, kRle4 = 2;

// Pixel x of a row of `bits`-bit indexes, the first in the highest bits of a byte.
std::uint8_t IndexAt(const std::uint8_t* row, std::int64_t x, std::uint32_t bits) {
  if (bits == 8) return row[x];
  const std::int64_t perByte = 8 / bits;
  const auto shift = static_cast<unsigned>(8 - bits * (1 + x % perByte));
  return static_cast<std::uint8_t>((static_cast<unsigned>(row[x / perByte]) >> shift) & ((1u << bits) - 1u));
}

// Run-length encoded pixels (BI_RLE8, or BI_RLE4 with `bits` 4: a run's byte holds two indexes
// that alternate) into `pixels`, rows top first, index 0 where the data draws nothing; runs past
// a row's end are cut off, as other readers do. False when the data ends inside a record.
bool DecodeRle(std::span<const std::uint8_t> data, std::uint32_t bits, std::int64_t width, std::int64_t height,
               Bytes& pixels) {
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom, as stored
  const auto put = [&](std::uint8_t index) {
    if (x < width && y < height) pixels[static_cast<std::size_t>((height - 1 - y) * width + x)] = index;
    ++x;
  };
  const auto nibble = [bits](std::uint8_t byte, std::uint32_t k) {
    return bits == 8 ? byte : static_cast<std::uint8_t>(k % 2 == 0 ? byte >> 4 : byte & 0x0F);
  };
  std::size_t i = 0;
  while (y < height) {
    if (i + 2 > data.size()) return false;
    const std::uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      for (std::uint32_t k = 0; k < count; ++k) put(nibble(value, k));
    } else if (value == 0) {  // the end of a row
      x = 0;
      ++y;
    } else if (value == 1) {  // the end of the image
      break;
    } else if (value == 2) {  // a move right and up
      if (i + 2 > data.size()) return false;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {  // `value` pixels as they are, in bytes padded to an even number
      const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
      if (i + bytes > data.size()) return false;
      for (std::uint32_t k = 0; k < value; ++k) put(nibble(data[i + (bits == 8 ? k : k / 2)], k));
      i += bytes + (bytes & 1u);
    }
  }
  return true;
}

}  // namespace

std::optional<DecodedInput> DecodeBmp(std::span<const std::uint8_t> file, DecodeBudget& budget, std::string& why) {
  const auto fail = [&](std::string reason) {
    why = std::move(reason);
    return std::nullopt;
  };
  if (file.size() < 26) return fail("the BMP is damaged: the file ends inside its headers");
  const std::uint32_t dataOffset = U32(file, 10);
  const std::uint32_t headerSize = U32(file, 14);
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) {
    return fail("the BMP is damaged: its info header is " + std::to_string(headerSize) + " bytes, of no known kind");
  }
  if (file.size() < 14 + std::size_t{headerSize}) return fail("the BMP is damaged: the file ends inside its headers");
  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = 0, colours = 0;
  if (core) {
    width = U16(file, 18);
    height = U16(file, 20);
    bits = U16(file, 24);
  } else {
    width = static_cast<std::int32_t>(U32(file, 18));
    height = static_cast<std::int32_t>(U32(file, 22));
    bits = U16(file, 28);
    compression = U32(file, 30);
    colours = U32(file, 46);
  }
  if (bits != 8 && bits != 4 && bits != 1) {
    return fail("it is a " + std::to_string(bits) +
                "-bit BMP, of colours; pellmire-pack reads BMP files of palette indexes (8, 4 or 1 bits a pixel)");
  }
  const bool rle = (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4);
  if (compression != kUncompressed && !rle) {
    return fail("it is a BMP compressed in a way of its own (" + std::to_string(compression) +
                "); pellmire-pack reads uncompressed and run-length encoded palette BMP files");
  }
  const bool topDown = height < 0;
  if (topDown && rle) return fail("the BMP is damaged: a run-length encoded BMP cannot be top-down");
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) {
    return fail("the BMP is damaged: it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  const std::uint32_t most = 1u << bits;
  if (colours == 0) colours = most;
  if (colours > most) return fail("the BMP is damaged: it claims " + std::to_string(colours) + " colours");
  const std::size_t entry = core ? 3 : 4;
  const std::size_t tableAt = 14 + std::size_t{headerSize};
  if (file.size() < tableAt + entry * colours) return fail("the BMP is damaged: the file ends inside its colour table");

  // Uncompressed pixels are in the file: a header that claims more than the file holds allocates
  // nothing. (Run-length encoded ones may end the image at any row: the budget bounds them.)
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t least = rle ? 0 : stride * static_cast<std::uint64_t>(height);
  if (dataOffset > file.size() || least > file.size() - dataOffset) {
    return fail("the BMP is damaged: the file ends inside its " + size);
  }
  DecodedInput out;
  if (const std::string over = out.hold.Take(budget, PixelBytes(width, height, 1)); !over.empty()) {
    return fail("the BMP is " + size + ": " + over);
  }
  try {
    ColourTable& table = out.tables.emplace_back();
    table.count = static_cast<std::int32_t>(colours);
    for (std::size_t i = 0; i < colours; ++i) {
      const std::uint8_t* c = file.data() + tableAt + entry * i;
      table.colours[i] = {c[2], c[1], c[0], 255};
    }
    InputFrame& frame = out.frames.emplace_back();
    frame.width = static_cast<std::int32_t>(width);
    frame.height = static_cast<std::int32_t>(height);
    frame.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (rle) {
      if (!DecodeRle(file.subspan(dataOffset), bits, width, height, frame.pixels)) {
        return fail("the BMP is damaged: its run-length encoded pixels end inside a record");
      }
      return out;
    }
    for (std::int64_t y = 0; y < height; ++y) {
      const std::uint8_t* row =
          file.data() + dataOffset + static_cast<std::uint64_t>(topDown ? y : height - 1 - y) * stride;
      std::uint8_t* to = frame.pixels.data() + y * width;
      for (std::int64_t x = 0; x < width; ++x) to[x] = IndexAt(row, x, bits);
    }
  } catch (const std::bad_alloc&) {
    return fail("there is not enough memory to read the BMP");
  }
  return out;
}

}  // namespace pellmire::pack
