// The GIF LZW encoder: one image's table-based image data.
//
// The code stream it writes, byte for byte:
//   - every code is 9 bits wide and never grows; codes are packed least significant bit first;
//   - 256 is the clear code, 257 the end code, 258-510 dictionary strings; 511 is never written;
//   - every row starts with a clear code and an empty dictionary, so no string spans two rows;
//   - the first miss of a row enters the one-pixel string of column 1 as 258, a code no decoder
//     is ever sent; from the second entry on the numbering matches a standard decoder's;
//   - a miss that finds 253 entries writes its code and then a clear code, so a decoder's next
//     free code never reaches 512 and it never moves to 10-bit codes;
//   - data goes out in sub-blocks of 255 bytes, the last one partly filled, then a 0 terminator.
//
// The dictionary (lzw_dictionary.h) and the code stream (gif_code_stream.h) are the
// encoder's internal parts; the bytes are the same as the literal encoder's
// (tools/literal_gif_encoder.h), which the tests keep as the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sprite/pixel_grid.h"
#include "sprite/spr_records.h"

namespace pellmire {

namespace lzw {
class CodeStream;
class Dictionary;
}  // namespace lzw

// The image count after `images` more images from `start` (0 to 511): it climbs to 511, then the
// next image sets it to 258 and it climbs again.
std::int32_t ImageCountAfter(std::int32_t start, std::int64_t images);

// The encoder's state across images. The program owns one for its run and every export shares
// it, one image at a time; the image count carries over from image to image and from export to
// export.
class GifEncoderState {
 public:
  GifEncoderState();
  ~GifEncoderState();
  GifEncoderState(GifEncoderState&&) noexcept;
  GifEncoderState& operator=(GifEncoderState&&) noexcept;

  // Appends one image's data to `out`: the minimum code size 8, the sub-blocks and the 0
  // terminator. Reads columns 0 to width - 1 of rows 0 to height - 1 of the grid, which must be
  // at least that large (std::invalid_argument otherwise). A width or height of 0 encodes no rows.
  //
  // Every image adds one to the image count; the image that takes it past 511 sets it to 258 and
  // ends its stream with a clear code before the end code.
  void EncodeImage(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out);

  std::int32_t ImageCount() const { return imageCount_; }

  // Moves the count on as `images` more images would, without encoding them. An image's bytes
  // depend on its pixels and on the count at its start only (every row starts with an empty
  // dictionary), so a state moved on this way goes on as one that encoded those images.
  void SkipImages(std::int64_t images);

 private:
  void EncodeRows(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out);

  std::unique_ptr<lzw::Dictionary> dictionary_;
  std::unique_ptr<lzw::CodeStream> stream_;
  // Codes of the rows, 16 bits each, before they are packed eight at a time.
  std::unique_ptr<std::uint16_t[]> rowCodes_;
  std::size_t rowCodesCapacity_ = 0;
  Bytes scratchRow_;
  std::int32_t imageCount_ = 0;
};

}  // namespace pellmire
