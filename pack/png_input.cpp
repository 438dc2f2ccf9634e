/*
 * Decodes a PNG held in memory into one frame of indexes or RGBA colours. DecodePng sets up
 * libpng, has ReadHeader read the header and choose the transforms, charges the budget, allocates
 * the pixels and has ReadRows fill them. libpng reports an error by a long jump, so its reading
 * calls sit in two small functions, each with its own setjmp and no local that has a destructor.
 * The error text comes back in Reading.
 */
#include "pack/png_input.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace pellmire::pack {

namespace {

// What libpng reads from and where it puts its error; plain data, so that a long jump out of
// libpng skips no destructor.
struct Reading {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  char error[200] = {};
};

// Holds copies rather than pointers into libpng's structures, in fixed arrays, so filling it
// inside ReadHeader allocates nothing.
struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool indexed = false;
  int paletteCount = 0;
  png_color palette[256] = {};
  int alphaCount = 0;
  png_byte alphas[256] = {};
};

void ReadFrom(png_structp png, png_bytep into, png_size_t n) {
  auto* r = static_cast<Reading*>(png_get_io_ptr(png));
  // The subtraction cannot wrap, since at never passes size. png_error does not return, so the
  // copy runs only when n bytes are left.
  if (n > r->size - r->at) png_error(png, "the file ends inside the image");
  std::memcpy(into, r->bytes + r->at, n);
  r->at += n;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* r = static_cast<Reading*>(png_get_error_ptr(png));
  // Copies at most 199 characters into an array that starts zeroed, so the last byte stays the
  // terminator.
  std::strncpy(r->error, message, sizeof r->error - 1);
  png_longjmp(png, 1);
}

// Drops warnings; with no function given, libpng would print them to standard error.
void OnWarning(png_structp, png_const_charp) {}

// The header, and the transforms that give one byte an index or four an RGBA colour.
bool ReadHeader(png_structp png, png_infop info, Header& h) {
  // An error in the calls below returns here with a nonzero value. The jump target is valid only
  // while this function runs, so ReadRows has to set its own.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_info(png, info);
  h.width = png_get_image_width(png, info);
  h.height = png_get_image_height(png, info);
  h.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (h.indexed) {
    png_colorp colours = nullptr;
    if (png_get_PLTE(png, info, &colours, &h.paletteCount) == 0) h.paletteCount = 0;
    if (h.paletteCount > 256) h.paletteCount = 256;
    if (h.paletteCount > 0)
      std::memcpy(h.palette, colours, sizeof(png_color) * static_cast<std::size_t>(h.paletteCount));
    png_bytep alphas = nullptr;
    if (png_get_tRNS(png, info, &alphas, &h.alphaCount, nullptr) == 0 || alphas == nullptr) h.alphaCount = 0;
    if (h.alphaCount > 256) h.alphaCount = 256;
    if (h.alphaCount > 0) std::memcpy(h.alphas, alphas, static_cast<std::size_t>(h.alphaCount));
    png_set_packing(png);  // 1, 2 and 4 bits a pixel into a byte each
  } else {
    png_set_strip_16(png);
    png_set_expand(png);  // grey below 8 bits to 8, a tRNS colour to alpha
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  // Brings info up to date with the transforms, which must all be set by now; the row size checked
  // next is that of the converted rows.
  png_read_update_info(png, info);
  // DecodePng sizes its rows by the same formula, so a larger row from libpng would be written
  // past its place. Ten pixels take 10 bytes as indexes and 40 as RGBA.
  if (png_get_rowbytes(png, info) != std::size_t{h.width} * (h.indexed ? 1 : 4)) png_error(png, "unexpected row size");
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_image(png, rows);
  // Reads on to the closing chunk, so a file cut off after its last row fails too.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<DecodedInput> DecodePng(std::span<const std::uint8_t> file, DecodeBudget& budget, std::string& why) {
  Reading reading{file.data(), file.size(), 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    // png itself may be null here, which libpng accepts.
    png_destroy_read_struct(&png, nullptr, nullptr);
    why = "there is not enough memory to read the PNG";
    return std::nullopt;
  }
  png_set_read_fn(png, &reading, ReadFrom);
  std::optional<DecodedInput> out;
  Header h;
  // A failed allocation is caught here so that the destroy call at the end still runs.
  try {
    if (!ReadHeader(png, info, h)) {
      why = std::string("the PNG is damaged: ") + reading.error;
    } else {
      DecodedInput input;
      const std::string size = std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels";
      // The hold is a member of input, so it goes along when input is moved into the result.
      if (const std::string over = input.hold.Take(budget, PixelBytes(h.width, h.height, h.indexed ? 1 : 4));
          !over.empty()) {
        why = "the PNG is " + size + ": " + over;
      } else {
        InputFrame& frame = input.frames.emplace_back();
        frame.width = static_cast<std::int32_t>(h.width);
        frame.height = static_cast<std::int32_t>(h.height);
        frame.truecolour = !h.indexed;
        const std::size_t rowBytes = std::size_t{h.width} * (h.indexed ? 1 : 4);
        frame.pixels.resize(rowBytes * h.height);
        std::vector<png_bytep> rows(h.height);
        // The row pointers lead into pixels, which must not be resized until ReadRows is done.
        for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = frame.pixels.data() + std::size_t{y} * rowBytes;
        if (!ReadRows(png, rows.data())) {
          why = std::string("the PNG is damaged: ") + reading.error;
        } else {
          ColourTable& table = input.tables.emplace_back();
          table.count = h.indexed ? h.paletteCount : 0;
          for (int i = 0; i < table.count; ++i) {
            const png_color c = h.palette[i];
            table.colours[static_cast<std::size_t>(i)] = {c.red, c.green, c.blue, 255};
          }
          // tRNS may list fewer alphas than there are colours. With four colours and the alphas 0
          // and 128, entries 0 and 1 take those and entries 2 and 3 keep 255.
          for (int i = 0; i < h.alphaCount; ++i) table.colours[static_cast<std::size_t>(i)].a = h.alphas[i];
          out = std::move(input);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read the PNG";
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

}  // namespace pellmire::pack
