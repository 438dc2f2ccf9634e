/*
 * Decodes a PNG held in memory with libpng. The library pulls its bytes through ReadFrom, which
 * advances a shared Source, and an error on the way jumps back into ReadPng, which then returns
 * false. Size, colour type, palette and alphas are taken before the pixel rows are read.
 */
#include "tools/png_readback.h"

#include <csetjmp>
#include <cstring>

namespace pellmire::tools {

namespace {

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void ReadFrom(png_structp png, png_bytep into, png_size_t n) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when n bytes are left.
  if (src->at + n > src->bytes.size()) png_error(png, "read past the end");
  std::memcpy(into, src->bytes.data() + src->at, n);
  src->at += n;
}

}  // namespace

bool ReadPng(std::span<const std::uint8_t> file, DecodedPng& r) {
  Source src{file};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, ReadFrom);
  png_read_info(png, info);
  r.width = png_get_image_width(png, info);
  r.height = png_get_image_height(png, info);
  r.colorType = png_get_color_type(png, info);
  r.bitDepth = png_get_bit_depth(png, info);
  png_colorp colors = nullptr;
  int n = 0;
  // Without a PLTE chunk the palette keeps what the caller passed in.
  if (png_get_PLTE(png, info, &colors, &n) != 0) r.palette.assign(colors, colors + n);
  png_bytep alphas = nullptr;
  int na = 0;
  if (png_get_tRNS(png, info, &alphas, &na, nullptr) != 0) r.alphas.assign(alphas, alphas + na);
  // No transformation is requested, so pixels stay packed: 10 pixels at 1 bit take 2 bytes.
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  r.pixels.resize(rowBytes * r.height);
  std::vector<png_bytep> rows(r.height);
  for (png_uint_32 y = 0; y < r.height; ++y) rows[y] = r.pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace pellmire::tools
