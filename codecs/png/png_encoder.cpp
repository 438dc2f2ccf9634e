#include "codecs/png/png_encoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "codecs/png/parallel_deflate.h"

namespace pellmire {

namespace {

// What libpng's callbacks reach: the output and the first error's words.
struct PngSink {
  Bytes* out = nullptr;
  std::string error;
};

void OnWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + n);
}

void OnFlush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  if (sink->error.empty()) sink->error = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// IDAT chunks of the parallel compressor's stream are at most this long; any length is valid.
constexpr std::size_t kIdatBytes = 64 * 1024;

// The libpng calls, alone in a function of plain locals: an error comes back through longjmp,
// which must not skip a destructor. libpng compresses `rows` itself, or, when `zlib` is given,
// the image data is that zlib stream, written as IDAT chunks. Returns false with sink.error set
// on failure.
bool WritePng(const PngImage& image, png_bytep* rows, const Bytes* zlib, PngSink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (png == nullptr) {
    sink.error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    if (sink.error.empty()) sink.error = "libpng could not start";
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &sink, OnWrite, OnFlush);
  const auto w = static_cast<png_uint_32>(image.width);
  const auto h = static_cast<png_uint_32>(image.height);
  if (image.kind == PngImage::Kind::Indexed) {
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colors[256];
    for (int i = 0; i < 256; ++i) {
      const auto at = static_cast<std::size_t>(3 * i);
      colors[i] = {image.palette[at], image.palette[at + 1], image.palette[at + 2]};
    }
    png_set_PLTE(png, info, colors, 256);
    if (image.transparentIndex0) {
      png_byte alpha[1] = {0};  // entry 0 fully transparent; the entries after it stay opaque
      png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    // Palette images compress best unfiltered: neighbouring indexes are not near in value.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else {
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, info);
  if (zlib == nullptr) {
    png_write_image(png, rows);
    png_write_end(png, info);
  } else {
    // libpng's png_write_end refuses IDAT chunks it did not compress itself; the image has no
    // chunks after its data, so IEND is written the same way, empty.
    for (std::size_t at = 0; at < zlib->size(); at += kIdatBytes) {
      png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), zlib->data() + at,
                      std::min(kIdatBytes, zlib->size() - at));
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  }
  png_destroy_write_struct(&png, &info);
  return true;
}

// Every row in exactly one band, each band `bandRows` rows long but the last.
bool BandsFit(const PngImage& image, std::size_t rowBytes) {
  if (image.bandRows <= 0) return false;
  const auto rows = static_cast<std::size_t>(image.bandRows);
  const auto height = static_cast<std::size_t>(image.height);
  if (image.bands.size() != (height + rows - 1) / rows) return false;
  for (std::size_t k = 0; k < image.bands.size(); ++k) {
    if (image.bands[k].size() != std::min(rows, height - k * rows) * rowBytes) return false;
  }
  return true;
}

// The image data before compression: each row behind its filter byte, 0 (none).
void FilteredRows(const PngImage& image, std::size_t offset, std::span<std::uint8_t> out) {
  const std::size_t lineBytes = static_cast<std::size_t>(image.width) + 1;
  std::size_t row = offset / lineBytes;
  std::size_t column = offset % lineBytes;  // 0: the filter byte
  std::size_t done = 0;
  while (done < out.size()) {
    if (column == 0) {
      out[done++] = 0;
      column = 1;
      continue;
    }
    const std::size_t n = std::min(out.size() - done, lineBytes - column);
    std::memcpy(out.data() + done, image.Row(static_cast<std::int32_t>(row)) + (column - 1), n);
    done += n;
    column = 0;
    ++row;
  }
}

}  // namespace

const std::uint8_t* PngImage::Row(std::int32_t y) const {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (kind == Kind::Indexed ? 1 : 4);
  if (bands.empty()) return pixels.data() + static_cast<std::size_t>(y) * rowBytes;
  return bands[static_cast<std::size_t>(y / bandRows)].data() + static_cast<std::size_t>(y % bandRows) * rowBytes;
}

std::optional<Bytes> EncodePng(const PngImage& image, std::string& why, PngDeflate deflate, std::int32_t threads) {
  if (image.width <= 0 || image.height <= 0) {
    why = "a PNG image cannot be " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels";
    return std::nullopt;
  }
  const std::size_t bytesPerPixel = image.kind == PngImage::Kind::Indexed ? 1 : 4;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * bytesPerPixel;
  if (!image.bands.empty() ? !BandsFit(image, rowBytes) : image.pixels.size() != rowBytes * static_cast<std::size_t>(image.height)) {
    why = "the pixel data does not match the image's size";
    return std::nullopt;
  }
  Bytes out;
  PngSink sink{&out, {}};
  // Only an indexed image of more than one piece is compressed in pieces; a smaller one, and an RGBA
  // image (filtered row by row by libpng), are compressed by libpng as one stream.
  const std::size_t streamBytes = (rowBytes + 1) * static_cast<std::size_t>(image.height);
  if (deflate == PngDeflate::Pieces && image.kind == PngImage::Kind::Indexed && streamBytes > kDeflatePieceBytes) {
    const auto zlib = ParallelZlib(
        streamBytes, [&image](std::size_t offset, std::span<std::uint8_t> part) { FilteredRows(image, offset, part); },
        threads, why);
    if (!zlib) return std::nullopt;
    if (!WritePng(image, nullptr, &*zlib, sink)) {
      why = "libpng: " + sink.error;
      return std::nullopt;
    }
    return out;
  }

  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  // libpng takes the rows as non-const pointers but only reads them.
  for (std::int32_t y = 0; y < image.height; ++y) rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.Row(y));

  if (!WritePng(image, rows.data(), nullptr, sink)) {
    why = "libpng: " + sink.error;
    return std::nullopt;
  }
  return out;
}

}  // namespace pellmire
