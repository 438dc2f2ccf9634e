#include "pack/bmp_input.h"

#include <cstring>
#include <new>

namespace pellmire::pack {

namespace {

std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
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
  if (bits != 8) {
    return fail("it is a " + std::to_string(bits) + "-bit BMP; pellmire-pack reads 8-bit (256-colour) BMP files");
  }
  if (compression != 0) return fail("it is a compressed BMP; pellmire-pack reads uncompressed 8-bit BMP files");
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) {
    return fail("the BMP is damaged: it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  if (colours == 0) colours = 256;
  if (colours > 256) return fail("the BMP is damaged: it claims " + std::to_string(colours) + " colours");
  const std::size_t entry = core ? 3 : 4;
  const std::size_t tableAt = 14 + std::size_t{headerSize};
  if (file.size() < tableAt + entry * colours) return fail("the BMP is damaged: the file ends inside its colour table");

  // The pixels are in the file: a header that claims more than the file holds allocates nothing.
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) + 3) / 4 * 4;
  if (dataOffset > file.size() || stride * static_cast<std::uint64_t>(height) > file.size() - dataOffset) {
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
    for (std::int64_t y = 0; y < height; ++y) {
      const std::int64_t stored = topDown ? y : height - 1 - y;
      std::memcpy(frame.pixels.data() + y * width, file.data() + dataOffset + static_cast<std::uint64_t>(stored) * stride,
                  static_cast<std::size_t>(width));
    }
  } catch (const std::bad_alloc&) {
    return fail("there is not enough memory to read the BMP");
  }
  return out;
}

}  // namespace pellmire::pack
