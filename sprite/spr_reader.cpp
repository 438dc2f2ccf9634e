#include "sprite/spr_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "sprite/frame_unpack.h"

namespace pellmire {

namespace {

constexpr std::size_t kPaletteSize = 1024;
constexpr std::array<std::uint8_t, 4> kSignature = {0x53, 0x50, 0x01, 0x02};  // "SP" 1 2

// The file on disk, read with positioned reads of the C library.
class FileSprInput final : public SprInput {
 public:
  FileSprInput(std::FILE* file, std::uint64_t length) : file_(file), length_(length) {}
  std::uint64_t Length() const override { return length_; }

 protected:
  bool Fetch(std::uint64_t offset, std::uint8_t* into, std::size_t n) override {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(into, 1, n, file_) == n;
  }

 private:
  std::FILE* file_;
  std::uint64_t length_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Why a file cannot be used, in words for the second line of the open error message. Thrown
// and caught inside this file only; callers get an OpenResult.
struct SprDamaged {
  std::string why;
};

[[noreturn]] void Damaged(std::string why) { throw SprDamaged{std::move(why)}; }

std::string FrameWhat(std::int32_t number) { return "frame " + std::to_string(number); }

OpenResult DamagedResult(const std::string& why) {
  return {OpenOutcome::Damaged, Warning{kOpenErrorTitle, std::string(kOpenErrorText) + "\n" + why}};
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

namespace {

// Reads the palette from the last 1024 bytes, then checks the signature. On a mismatch it returns
// an empty record (Count 0, empty Palette) and sets `wrongSignature`; otherwise it leaves the
// position at offset 8, where the first frame record starts. Throws SprDamaged.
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

// Reads one frame record at the current position and returns it unpacked, Number set.
// Throws SprDamaged when the record is cut short or cannot describe a frame.
SprFrame ReadSprFrame(SprInput& in, std::int32_t number) {
  const std::string what = FrameWhat(number);
  const std::int16_t width = in.ReadInt16(what.c_str());
  const std::int16_t height = in.ReadInt16(what.c_str());
  const std::int16_t packedSize = in.ReadInt16(what.c_str());
  if (width < 0 || height < 0 || packedSize < 0) {
    Damaged("Frame " + std::to_string(number) + " has a negative size (width " + std::to_string(width) + ", height " +
            std::to_string(height) + ", packed size " + std::to_string(packedSize) + ").");
  }
  const auto packed = in.ReadBytes(static_cast<std::uint64_t>(packedSize), what.c_str());
  if ((width == 0 || height == 0) && DecodedLength(packed) > 0) {
    Damaged("Frame " + std::to_string(number) + " is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels but holds pixel data.");
  }
  return {width, height, packedSize, number, UnpackFrame(packed, width)};
}

}  // namespace

OpenResult LoadSpr(SprInput& in, SprHeader& header, SprFrames& frames) {
  try {
    bool wrongSignature = false;
    SprHeader fresh = ReadSprHeader(in, wrongSignature);
    SprFrames freshFrames;
    // Each record takes at least 6 bytes, so a count the file cannot hold reserves no more.
    freshFrames.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(fresh.Count), in.Remaining() / 6)) + 1);
    for (std::int32_t k = 0; k < fresh.Count; ++k) freshFrames.push_back(ReadSprFrame(in, k + 1));
    freshFrames.emplace_back();  // element Count: the empty record
    header = std::move(fresh);
    frames = std::move(freshFrames);
    if (wrongSignature) return {OpenOutcome::WrongSignature, Warning{kOpenErrorTitle, kOpenErrorText}};
    return {OpenOutcome::Opened, std::nullopt};
  } catch (const SprDamaged& damage) {
    return DamagedResult(damage.why);
  }
}

OpenResult OpenSpr(const std::string& path, SprHeader& header, SprFrames& frames) {
  if (path.empty()) return {};

  const auto report = [&](const std::string& why) { return DamagedResult(why); };
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) return report("\"" + path + "\" is a folder, not a file.");
  // A pipe or a device would block the open or never end; only a regular file is a sprite file.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return report("\"" + path + "\" is not a regular file.");
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return report("\"" + path + "\" cannot be opened: " + std::strerror(errno) + ".");
  const std::uintmax_t length = std::filesystem::file_size(path, ec);
  if (ec) return report("\"" + path + "\" cannot be read: " + ec.message() + ".");

  FileSprInput in(file.get(), length);
  return LoadSpr(in, header, frames);
}

}  // namespace pellmire
