// The GIF LZW encoder (module Converter_Gif): one image's table-based image data.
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
// The dictionary that the format describes as text keys (three decimal digits per pixel) is kept
// here as a direct-mapped table of (prefix code, pixel) pairs, 16 bits a slot, that stays in L1
// cache and is emptied in constant time, with a small spill table for the pairs whose slot is
// taken. Strings of one repeated pixel always form a chain (p p, p p p, ...), so a run is walked
// by its length instead of pixel by pixel, and stretches of single pixels that all miss (noise)
// go eight at a time. Codes are collected 16 bits each, packed eight at a time into nine bytes,
// and whole sub-blocks go to the output row by row. The bytes are the same as the literal
// method's, which the tests keep as the model.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "export/pixel_grid.h"
#include "sprite/spr_records.h"

namespace pellmire {

// The encoder's module state. The program owns one for its run and every export shares it, one
// image at a time; the image count carries over from image to image and from export to export.
// The dictionary is slots_ with spill_ and runs_, the sub-block being assembled and its bit
// position are the stream and its pending bits, the powers of two are a constant table.
class GifEncoderState {
 public:
  // Slots of the dictionary table: 14 bits of the pair (prefix code, pixel) choose one.
  static constexpr int kSlotBits = 14;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;

  GifEncoderState();

  // 2 to the power n, n from 0 to 31 (entry 31 is the value with only bit 31 set).
  // Throws std::out_of_range for any other n.
  static std::int32_t PowerOfTwo(std::int32_t n);

  // Appends the low `bits` bits of `code` to the code stream being assembled, least significant
  // first; does nothing for 0 bits or fewer. The stream is emptied when an image starts.
  void PutCode(std::int32_t code, std::int32_t bits);
  // Empties the dictionary.
  void ResetDictionary();
  // Empties the dictionary and writes the clear code.
  void EmitClear();

  // Appends one image's data to `out`: the minimum code size 8, the sub-blocks and the 0
  // terminator. Reads columns 0 to width - 1 of rows 0 to height - 1 of the grid, which must be
  // at least that large (std::invalid_argument otherwise). A width or height of 0 encodes no rows.
  //
  // Every image adds one to the image count; the image that takes it past 511 sets it to 258 and
  // ends its stream with a clear code before the end code.
  void EncodeImage(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out);

  std::int32_t ImageCount() const { return imageCount_; }
  // Strings entered since the dictionary was last emptied (at most 253).
  std::int32_t DictionarySize() const { return entries_; }
  // Bits in the code stream being assembled.
  std::int64_t PendingBits() const { return static_cast<std::int64_t>(size_) * 8 + bits_; }

 private:
  void Reserve(std::size_t bytes);
  void ReserveRowCodes(std::size_t codes);
  void StartStream();
  // Appends the stream's bytes to `out` as sub-blocks: the whole ones only, keeping the rest, or
  // (last) all of them, the last sub-block partly filled.
  void MoveBlocks(Bytes& out, bool last);
  void FinishStream(Bytes& out);
  void EncodeRows(const PixelGrid& grid, std::int32_t width, std::int32_t height, Bytes& out);

  // Runs `work` on a view of the dictionary's tables and counters, then keeps the counters.
  template <class Work>
  void WithDictionary(Work&& work);

  // The dictionary: the slots, each holding generation | the rest of its pair | code, the spill
  // table for pairs whose slot is taken, and the spill slots in use (see gif_encoder.cpp). The
  // generations make emptying the tables an increment; sideEntries_ counts the entries of this
  // generation kept elsewhere than in slots, so that slotsWritten_ knows whether the slots need
  // a real clearing when the generations run out.
  std::unique_ptr<std::uint16_t[]> slots_;
  std::unique_ptr<std::uint32_t[]> spill_;
  std::array<std::uint16_t, 256> spilled_{};
  std::uint32_t spillCount_ = 0;
  std::uint32_t sideEntries_ = 0;
  bool slotsWritten_ = false;
  std::uint32_t tableGeneration_ = 0;
  std::uint32_t runGeneration_ = 0;
  std::int32_t entries_ = 0;
  // Strings of one pixel value p repeated: they always form the chain p p, p p p, ... up to some
  // length m, so a run of p is walked by its length. runs_[p] = run generation | m; the code of p
  // repeated j times is runCodes_[p * 256 + j].
  std::array<std::uint32_t, 256> runs_{};
  std::unique_ptr<std::uint16_t[]> runCodes_;

  // Codes of the rows, 16 bits each, packed into the stream 8 codes (9 bytes) at a time.
  std::unique_ptr<std::uint16_t[]> rowCodes_;
  std::size_t rowCodesCapacity_ = 0;

  // The code stream: whole bytes in stream_, then bits_ (< 8 between calls) pending in acc_.
  std::unique_ptr<std::uint8_t[]> stream_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::uint64_t acc_ = 0;
  std::uint32_t bits_ = 0;

  std::int32_t imageCount_ = 0;
  Bytes scratchRow_;

};

}  // namespace pellmire
