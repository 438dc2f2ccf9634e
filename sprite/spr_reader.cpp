#include "sprite/spr_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "sprite/byte_size.h"
#include "sprite/frame_unpack.h"

namespace pellmire {

namespace {

constexpr std::size_t kPaletteSize = 1024;
constexpr std::array<std::uint8_t, 4> kSignature = {0x53, 0x50, 0x01, 0x02};  // "SP" 1 2
constexpr const char* kNoMemory = "There is not enough memory to read the file.";

// Why a file cannot be used, in plain words. Thrown and caught inside this file only; callers
// get an OpenResult.
struct SprDamaged {
  std::string why;
};

[[noreturn]] void Damaged(std::string why) { throw SprDamaged{std::move(why)}; }

std::string FrameWhat(std::int32_t number) { return "frame " + std::to_string(number); }

OpenResult DamagedResult(const std::string& why) { return {OpenOutcome::Damaged, why}; }

constexpr const char* kWrongSignature = "not a sprite file: it does not start with the SPR signature";

// Reads the palette from the last 1024 bytes, then checks the signature. On a mismatch it returns
// an empty record (Count 0, empty Palette) and sets `wrongSignature`; otherwise it leaves the
// position at offset 8, where the first frame record starts.
SprHeader ReadSprHeader(SprInput& in, bool& wrongSignature) {
  const std::uint64_t length = in.Length();
  if (length < kPaletteSize) {
    Damaged("The file is " + std::to_string(length) + " bytes long, shorter than the 1024-byte palette it must end with.");
  }
  // The palette is read and converted before the signature is looked at.
  in.Seek(length - kPaletteSize);
  Bytes palette = ConvertPalette(in.ReadBytes(kPaletteSize, "the palette"));

  in.Seek(0);
  const auto signature = in.ReadBytes(kSignature.size(), "the signature");
  if (!std::equal(kSignature.begin(), kSignature.end(), signature.begin())) {
    wrongSignature = true;
    return {};
  }
  const std::int16_t count = in.ReadInt16("the header");
  in.ReadInt16("the header");  // read and ignored
  if (count < 0) Damaged("The frame count is negative (" + std::to_string(count) + ").");
  return {count, std::move(palette)};
}

// Reads one record's sizes at the current position and checks that the file holds its packed
// bytes, leaving the position after them; the bytes themselves are read by SizeFrame.
SprIndexEntry WalkFrameRecord(SprInput& in, std::int32_t number) {
  const std::string what = FrameWhat(number);
  const std::int16_t width = in.ReadInt16(what.c_str());
  const std::int16_t height = in.ReadInt16(what.c_str());
  const std::int16_t packedSize = in.ReadInt16(what.c_str());
  if (width < 0 || height < 0 || packedSize < 0) {
    Damaged("Frame " + std::to_string(number) + " has a negative size (width " + std::to_string(width) + ", height " +
            std::to_string(height) + ", packed size " + std::to_string(packedSize) + ").");
  }
  const auto packed = static_cast<std::uint64_t>(packedSize);
  if (packed > in.Remaining()) Damaged("The file ends inside " + what + ".");
  SprIndexEntry entry{width, height, packedSize, number, in.Position(), 0, 0, 0};
  in.Seek(in.Position() + packed);
  return entry;
}

// Sizes a walked record from its packed bytes.
void SizeFrame(SprInput& in, SprIndexEntry& entry) {
  const std::string what = FrameWhat(entry.Number);
  in.Seek(entry.DataOffset);
  entry.DecodedPixels = DecodedLength(in.ReadBytes(static_cast<std::uint64_t>(entry.PackedSize), what.c_str()));
  const std::int32_t width = entry.Width;
  if ((width == 0 || entry.Height == 0) && entry.DecodedPixels > 0) {
    Damaged("Frame " + std::to_string(entry.Number) + " is " + std::to_string(width) + " x " +
            std::to_string(entry.Height) + " pixels but holds pixel data.");
  }
  if (width > 0 && entry.DecodedPixels > 0) {
    // As UnpackFrame lays them out: every row, the last one too, followed by its padding.
    const std::int64_t rows = (entry.DecodedPixels + width - 1) / width;
    entry.UnpackedBytes = static_cast<std::uint64_t>(entry.DecodedPixels + rows * RowPadding(width));
  }
  const auto grid = static_cast<std::uint64_t>(RowStride(width)) * static_cast<std::uint64_t>(entry.Height);
  entry.DecodedBytes = std::max(entry.UnpackedBytes, grid);
}

std::string OverBudget(std::uint64_t decodedBytes, const OpenLimits& limits) {
  return "The frames would take " + FormatByteSize(decodedBytes) + " of memory; the limit is " +
         FormatByteSize(limits.maxDecodedBytes) + ".";
}

// The budget, once every frame is sized.
ScanResult WithinBudget(ScanResult scan, const OpenLimits& limits) {
  scan.index.decodedBytes = 0;
  for (const SprIndexEntry& e : scan.index.frames) scan.index.decodedBytes += e.DecodedBytes;
  if (scan.index.decodedBytes > limits.maxDecodedBytes) {
    return {DamagedResult(OverBudget(scan.index.decodedBytes, limits)), {}};
  }
  scan.result = {OpenOutcome::Opened, {}};
  return scan;
}

}  // namespace

std::int16_t SprInput::ReadInt16(const char* what) {
  const auto b = ReadBytes(2, what);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

std::span<const std::uint8_t> SprInput::ReadBytes(std::uint64_t n, const char* what) {
  if (n > Remaining()) Damaged(std::string("The file ends inside ") + what + ".");
  buffer_.resize(static_cast<std::size_t>(n));
  if (n > 0 && !Fetch(pos_, buffer_.data(), buffer_.size())) Damaged(std::string("The file could not be read at ") + what + ".");
  pos_ += n;
  return buffer_;
}

bool MemorySprInput::Fetch(std::uint64_t offset, std::uint8_t* into, std::size_t n) {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  std::memcpy(into, bytes_.data() + offset, n);
  return true;
}

std::unique_ptr<SprFile> SprFile::Open(const std::string& path, OpenResult& failure) {
  if (path.empty()) {
    failure = {OpenOutcome::NoPath, "empty path"};
    return nullptr;
  }
  // Opened before anything is asked about it, without waiting for a writer, and then checked by
  // its descriptor: what is checked is what is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = DamagedResult("\"" + path + "\" cannot be opened: " + std::strerror(errno) + ".");
    return nullptr;
  }
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = "\"" + path + "\" cannot be read: " + std::strerror(errno) + ".";
  } else if (S_ISDIR(st.st_mode)) {
    why = "\"" + path + "\" is a folder, not a file.";
  } else if (!S_ISREG(st.st_mode)) {
    // A pipe or a device would block or never end; only a regular file is a sprite file.
    why = "\"" + path + "\" is not a regular file.";
  } else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    why = "\"" + path + "\" cannot be read: " + std::strerror(errno) + ".";
  }
  if (!why.empty()) {
    ::close(fd);
    failure = DamagedResult(why);
    return nullptr;
  }
  return std::unique_ptr<SprFile>(new SprFile(fd, static_cast<std::uint64_t>(st.st_size)));
}

SprFile::~SprFile() { ::close(fd_); }

std::unique_ptr<SprFile> SprFile::Duplicate() const {
  // Reads go through pread, so the descriptors' shared file offset is never used.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  return std::unique_ptr<SprFile>(new SprFile(fd, length_));
}

// Reads up to n bytes at `offset` into `into`, `got` of them, stopping early only at the end of
// the file; false on a read error.
bool SprFile::ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t n, std::size_t& got) {
  got = 0;
  while (got < n) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    const ssize_t r = ::pread(fd_, into + got, n - got, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;  // the end: the file may have shrunk since it was opened
    got += static_cast<std::size_t>(r);
    offset += static_cast<std::uint64_t>(r);
  }
  return true;
}

bool SprFile::Fetch(std::uint64_t offset, std::uint8_t* into, std::size_t n) {
  // A frame's packed bytes are at most 32 KiB, so a window twice that holds the next record too.
  constexpr std::size_t kWindow = 64 * 1024;
  // A record's fields alone: reading ahead past them would copy packed bytes that are skipped.
  constexpr std::size_t kSmallWindow = 64;
  const std::size_t ahead = smallNext_ ? kSmallWindow : kWindow;
  smallNext_ = false;
  std::size_t got = 0;
  if (n >= kWindow) return ReadAt(offset, into, n, got) && got == n;
  if (offset < windowStart_ || offset + n > windowStart_ + window_.size()) {
    window_.resize(std::max(ahead, n));
    if (!ReadAt(offset, window_.data(), window_.size(), got)) {
      window_.clear();
      return false;
    }
    window_.resize(got);
    windowStart_ = offset;
    if (got < n) return false;
  }
  std::memcpy(into, window_.data() + (offset - windowStart_), n);
  return true;
}

namespace {

// Packed bytes from which the walk skips so far that reading ahead of the next record's fields
// copies more than it saves.
constexpr std::int32_t kFarRecord = 16 * 1024;

// The header, then every record; with `sizeEach`, each record is also sized while its bytes are
// still in the read-ahead window, and the first damage of either kind ends the walk.
SprWalk Walk(SprInput& in, bool sizeEach) {
  SprWalk walk;
  try {
    bool wrongSignature = false;
    walk.scan.index.header = ReadSprHeader(in, wrongSignature);
    if (wrongSignature) {
      walk.scan.result = {OpenOutcome::WrongSignature, kWrongSignature};
      return walk;
    }
    const std::int32_t count = walk.scan.index.header.Count;
    // Each record takes at least 6 bytes, so a count the file cannot hold reserves no more.
    walk.scan.index.frames.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), in.Remaining() / 6)));
    walk.scan.result = {OpenOutcome::Opened, {}};
    for (std::int32_t k = 1; k <= count; ++k) {
      SprIndexEntry entry = WalkFrameRecord(in, k);
      if (sizeEach) {
        const std::uint64_t after = in.Position();
        SizeFrame(in, entry);
        in.Seek(after);
      } else if (entry.PackedSize >= kFarRecord) {
        in.NextReadIsSmall();  // the next record lies past a quarter of a window of skipped bytes
      }
      walk.scan.index.frames.push_back(entry);
    }
  } catch (const SprDamaged& damage) {
    if (walk.scan.result.outcome != OpenOutcome::Opened) walk.scan = {DamagedResult(damage.why), {}};
    walk.damage = damage.why;
  } catch (const std::bad_alloc&) {
    walk.scan = {DamagedResult(kNoMemory), {}};
  }
  return walk;
}

}  // namespace

ScanResult ScanSpr(SprInput& in, const OpenLimits& limits) { return FinishSprScan(Walk(in, true), {}, limits); }

SprWalk WalkSpr(SprInput& in) { return Walk(in, false); }

std::string SizeSprFrame(SprInput& in, SprIndexEntry& entry) {
  try {
    SizeFrame(in, entry);
  } catch (const SprDamaged& damage) {
    return damage.why;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  return {};
}

ScanResult FinishSprScan(SprWalk walk, const std::vector<std::string>& whys, const OpenLimits& limits) {
  if (walk.scan.result.outcome != OpenOutcome::Opened) return std::move(walk.scan);
  // The first damage in file order, as the one-pass scan finds it.
  for (const std::string& why : whys) {
    if (!why.empty()) return {DamagedResult(why), {}};
  }
  if (!walk.damage.empty()) return {DamagedResult(walk.damage), {}};
  return WithinBudget(std::move(walk.scan), limits);
}

FrameRead ReadIndexedFrame(SprInput& in, const SprIndexEntry& entry) {
  FrameRead read;
  try {
    const std::string what = FrameWhat(entry.Number);
    in.Seek(entry.DataOffset);
    const auto packed = in.ReadBytes(static_cast<std::uint64_t>(entry.PackedSize), what.c_str());
    // The file may have been rewritten since the scan; what the budget allowed is what is decoded.
    if (DecodedLength(packed) != entry.DecodedPixels) {
      read.why = "The file changed while it was read, at " + what + ".";
      return read;
    }
    read.frame = {entry.Width, entry.Height, entry.PackedSize, entry.Number,
                  UnpackFrame(packed, entry.Width, entry.DecodedPixels)};
  } catch (const SprDamaged& damage) {
    read.why = damage.why;
  } catch (const std::bad_alloc&) {
    read.why = kNoMemory;
  }
  return read;
}

OpenResult LoadSpr(SprInput& in, SprHeader& header, SprFrames& frames, const OpenLimits& limits) {
  ScanResult scan = ScanSpr(in, limits);
  if (scan.result.outcome == OpenOutcome::Damaged) return scan.result;
  SprFrames fresh;
  try {
    fresh.reserve(scan.index.frames.size() + 1);
    for (const SprIndexEntry& entry : scan.index.frames) {
      FrameRead read = ReadIndexedFrame(in, entry);
      if (!read.ok()) return DamagedResult(read.why);
      fresh.push_back(std::move(read.frame));
    }
    fresh.emplace_back();  // element Count: the empty record
  } catch (const std::bad_alloc&) {
    return DamagedResult(kNoMemory);
  }
  header = std::move(scan.index.header);
  frames = std::move(fresh);
  return scan.result;
}

FirstFrameRead ReadFirstFrame(SprInput& in, const OpenLimits& limits) {
  FirstFrameRead read;
  try {
    bool wrongSignature = false;
    SprHeader header = ReadSprHeader(in, wrongSignature);
    if (wrongSignature) {
      read.result = {OpenOutcome::WrongSignature, kWrongSignature};
      return read;
    }
    if (header.Count > 0) {
      SprIndexEntry entry = WalkFrameRecord(in, 1);
      SizeFrame(in, entry);
      if (entry.DecodedBytes > limits.maxDecodedBytes) {
        read.result = DamagedResult(OverBudget(entry.DecodedBytes, limits));
        return read;
      }
      FrameRead frame = ReadIndexedFrame(in, entry);
      if (!frame.ok()) {
        read.result = DamagedResult(frame.why);
        return read;
      }
      read.frame = std::move(frame.frame);
    }
    read.header = std::move(header);
    read.result = {OpenOutcome::Opened, {}};
  } catch (const SprDamaged& damage) {
    read.result = DamagedResult(damage.why);
  } catch (const std::bad_alloc&) {
    read.result = DamagedResult(kNoMemory);
  }
  return read;
}

OpenResult OpenSpr(const std::string& path, SprHeader& header, SprFrames& frames, const OpenLimits& limits) {
  OpenResult failure;
  const std::unique_ptr<SprFile> file = SprFile::Open(path, failure);
  if (!file) return failure;
  return LoadSpr(*file, header, frames, limits);
}

}  // namespace pellmire
