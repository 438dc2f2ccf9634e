// The SPR file reader.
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
#include <memory>
#include <optional>
#include <vector>
#include <span>
#include <string>

#include "sprite/spr_records.h"

namespace pellmire {

// How an open ended.
enum class OpenOutcome {
  NoPath,          // empty path: nothing happened
  Opened,          // header and frames replaced
  WrongSignature,  // header and frames replaced by an empty sprite (the viewer still warns)
  Damaged,         // the file could not be used: header and frames untouched
};

// What an open found: the outcome and, for every outcome but Opened, why in plain words on one line
// ("The file ends inside frame 6."). The reader shows nothing itself: the viewer makes its
// message box of it, the converter its error line.
struct OpenResult {
  OpenOutcome outcome = OpenOutcome::NoPath;
  std::string reason;
};

// An SPR file being read, with a read position.
// The file is read piece by piece (the palette, then one frame record at a time), so opening a
// sprite holds its decoded pixels and little more.
class SprInput {
 public:
  virtual ~SprInput() = default;
  virtual std::uint64_t Length() const = 0;

  std::uint64_t Position() const { return pos_; }
  std::uint64_t Remaining() const { return Length() - pos_; }
  void Seek(std::uint64_t pos) { pos_ = pos; }
  // Reads at the position and advances. Throws (inside the reader only) when the file ends first.
  std::int16_t ReadInt16(const char* what);
  std::span<const std::uint8_t> ReadBytes(std::uint64_t n, const char* what);
  // The next read is of a few bytes far from the last (a record's fields past large packed bytes
  // that are skipped): it need not read ahead.
  virtual void NextReadIsSmall() {}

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

// An SPR file opened by path, kept open across calls (the scan, then each frame). It is opened
// once, by descriptor and without blocking, and refused unless it is a regular file, so a pipe or
// device swapped in at the path cannot hang the reader. Small reads are served from a window of
// the file read ahead: the scan's record fields are a few bytes each, and a read per field costs
// more than the bytes.
class SprFile final : public SprInput {
 public:
  // The open file, or nullptr and `failure` set (NoPath for an empty path, else Damaged).
  static std::unique_ptr<SprFile> Open(const std::string& path, OpenResult& failure);
  ~SprFile() override;
  SprFile(const SprFile&) = delete;
  SprFile& operator=(const SprFile&) = delete;
  std::uint64_t Length() const override { return length_; }
  // Another reader of the same open file, for another thread: the file that was opened and
  // checked, whatever is at its path by now. Its read position and window are its own. nullptr
  // when the process has no descriptor to spare.
  std::unique_ptr<SprFile> Duplicate() const;
  void NextReadIsSmall() override { smallNext_ = true; }

 protected:
  bool Fetch(std::uint64_t offset, std::uint8_t* into, std::size_t n) override;

 private:
  SprFile(int fd, std::uint64_t length) : fd_(fd), length_(length) {}
  bool ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t n, std::size_t& got);
  int fd_;
  std::uint64_t length_;
  Bytes window_;                   // bytes of the file from windowStart_ on
  std::uint64_t windowStart_ = 0;
  bool smallNext_ = false;  // NextReadIsSmall
};

// How much an open may take. Decoded bytes count, per frame, the larger of its unpacked pixel
// string and its padded row stride times its height: what the reader holds, what drawing widens it
// to and what every writer's image is. The sum over the frames is checked before any pixel is
// allocated, so it also bounds what an export writes.
inline constexpr std::uint64_t kDefaultMaxDecoded = std::uint64_t{1} << 30;  // 1 GiB
struct OpenLimits {
  std::uint64_t maxDecodedBytes = kDefaultMaxDecoded;
};

// One frame record as the scan found it, checked, with no pixels.
struct SprIndexEntry {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t PackedSize = 0;
  std::int32_t Number = 0;          // 1-based position in the file
  std::uint64_t DataOffset = 0;     // where the packed bytes start
  std::int64_t DecodedPixels = 0;   // what the packed bytes decode to
  std::uint64_t UnpackedBytes = 0;  // the size of the frame's Pixels once read
  std::uint64_t DecodedBytes = 0;   // what the frame counts against the budget
};

struct SprIndex {
  SprHeader header;                   // Count and Palette, as an open gives them
  std::vector<SprIndexEntry> frames;  // Count entries
  std::uint64_t decodedBytes = 0;     // the sum over the frames
};

struct ScanResult {
  OpenResult result;  // Opened, WrongSignature (empty index) or Damaged
  SprIndex index;
};

// The first pass: reads the palette and every frame record, checks them and sizes each frame from
// its packed data, keeping no pixels; refuses the file when the frames would take more than the
// budget.
ScanResult ScanSpr(SprInput& in, const OpenLimits& limits = {});

// The same pass split, for a caller that sizes the frames on several threads. WalkSpr reads the
// palette and every record's sizes, checking that the file holds each record, without looking at
// the packed bytes; it stops at the first record that cannot be used (`damage`, and `scan.result`
// still Opened) or gives the outcome of a file refused at its header. SizeSprFrame then sizes one
// walked entry from its bytes ("" or why it cannot be used), from any SprInput on the same file;
// FinishSprScan gives what ScanSpr would have given, `whys` being SizeSprFrame's answer for each
// entry in order.
struct SprWalk {
  ScanResult scan;     // entries not sized yet
  std::string damage;  // why the record after the last entry cannot be used
};
SprWalk WalkSpr(SprInput& in);
std::string SizeSprFrame(SprInput& in, SprIndexEntry& entry);
ScanResult FinishSprScan(SprWalk walk, const std::vector<std::string>& whys, const OpenLimits& limits = {});

// A frame decoded from its index entry: `frame` when `why` is empty, else why it could not be read.
struct FrameRead {
  SprFrame frame;
  std::string why;
  bool ok() const { return why.empty(); }
};
FrameRead ReadIndexedFrame(SprInput& in, const SprIndexEntry& entry);

// Reads the whole sprite into fresh records (scan, then every frame) and hands them to the caller
// only when every frame has been read (Opened or WrongSignature). OpenSpr calls it with the opened
// file; tests and fuzzers with a MemorySprInput. A caller that must keep its old sprite while it
// shows the warning reads into fresh records and moves them in afterwards.
OpenResult LoadSpr(SprInput& in, SprHeader& header, SprFrames& frames, const OpenLimits& limits = {});

// The header and frame 1 alone, for a caller that shows nothing but frame 1 (the thumbnailer):
// the palette, the signature and the frame count are read and checked as LoadSpr checks them,
// then frame 1's record, its packed bytes and its share of the budget. Nothing after frame 1 is
// read, so the cost is that of a one-frame file whatever the count, and damage further on is not
// seen. Opened with the header (Count as the file says) and, when Count is above 0, frame 1;
// WrongSignature or Damaged with the reason LoadSpr gives for the same damage (the budget counts
// frame 1 alone), and nothing else.
struct FirstFrameRead {
  OpenResult result;
  SprHeader header;
  SprFrame frame;
};
FirstFrameRead ReadFirstFrame(SprInput& in, const OpenLimits& limits = {});

// Opens the SPR file at `path`: header and frames are replaced wholesale unless it is Damaged.
OpenResult OpenSpr(const std::string& path, SprHeader& header, SprFrames& frames, const OpenLimits& limits = {});

}  // namespace pellmire
