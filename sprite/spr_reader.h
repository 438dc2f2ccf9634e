// The SPR file reader (module Tool_Spr).
//
// File layout, all integers signed 16-bit little-endian:
//   0      4  signature 'S' 'P' 0x01 0x02
//   4      2  frame count
//   6      2  ignored
//   8      .. frame records back to back: width, height, packed size N, then N packed bytes
//   L-1024 1024 palette, 256 x (red, green, blue, alpha), found from the file length alone
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "sprite/spr_records.h"

namespace pellmire {

// Why a file cannot be used, in words for the second line of the open error message.
struct SprDamaged {
  std::string why;
};

// How an open ended. The reader's classic contract is a boolean (false only for an empty path);
// Damaged is the third outcome: the file could not be used, a warning was reported, and the
// caller's sprite was left exactly as it was.
enum class OpenOutcome {
  NoPath,  // empty path: nothing happened
  Opened,  // header and frames replaced (also after a wrong signature: an empty sprite)
  Damaged, // warning reported, header and frames untouched
};

// The reporting seam: the reader never shows anything itself. The window turns a warning into a
// message box with the exclamation icon; tests capture it.
struct Warning {
  std::string title;
  std::string text;
};
using WarningSink = std::function<void(const Warning&)>;

inline constexpr const char* kOpenErrorTitle = "Error de apertura";
inline constexpr const char* kOpenErrorText = "Ocurrió un error mientras se intentaba abrir el fichero";

// An SPR file being read, with a read position: what ReadSprHeader and ReadSprFrame consume.
// The file is read piece by piece (the palette, then one frame record at a time), so opening a
// sprite holds its decoded pixels and little more.
class SprInput {
 public:
  virtual ~SprInput() = default;
  virtual std::uint64_t Length() const = 0;

  std::uint64_t Position() const { return pos_; }
  std::uint64_t Remaining() const { return Length() - pos_; }
  void Seek(std::uint64_t pos) { pos_ = pos; }
  // Reads at the position and advances. Throws SprDamaged when the file ends first.
  std::int16_t ReadInt16(const char* what);
  std::span<const std::uint8_t> ReadBytes(std::uint64_t n, const char* what);

 protected:
  // Copies n bytes at `offset` into the buffer's front; false when the read fails.
  virtual bool Fetch(std::uint64_t offset, std::uint8_t* into, std::size_t n) = 0;

 private:
  std::uint64_t pos_ = 0;
  Bytes buffer_;
};

// An in-memory file image (tests, fuzzers).
class MemorySprInput final : public SprInput {
 public:
  explicit MemorySprInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Length() const override { return bytes_.size(); }

 protected:
  bool Fetch(std::uint64_t offset, std::uint8_t* into, std::size_t n) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Reads the palette from the last 1024 bytes, then checks the signature. On a mismatch it reports
// the open error and returns an empty record (Count 0, empty Palette); otherwise it leaves the
// position at offset 8, where the first frame record starts. Throws SprDamaged on a damaged file.
SprHeader ReadSprHeader(SprInput& in, const WarningSink& warn);

// Reads one frame record at the current position and returns it unpacked, Number set.
// Throws SprDamaged when the record is cut short or cannot describe a frame.
SprFrame ReadSprFrame(SprInput& in, std::int32_t number);

// Why a file cannot be used, in words for the second line of the open error message.

// Reads the whole sprite into fresh records and hands them to the caller only when every frame
// has been read. OpenSpr calls it with the opened file; tests and fuzzers with a MemorySprInput.
OpenOutcome LoadSpr(SprInput& in, SprHeader& header, SprFrames& frames, const WarningSink& warn);

// Opens the SPR file at `path`: header and frames are replaced wholesale on success.
OpenOutcome OpenSpr(const std::string& path, SprHeader& header, SprFrames& frames, const WarningSink& warn);

}  // namespace pellmire
