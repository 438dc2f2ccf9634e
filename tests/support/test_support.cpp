/*
 * Gives tests their inputs and reads back their results. Sprites are packed into SPR bytes in
 * memory and loaded by the program's own reader, so a test gets frames in the state the reader
 * leaves them; damaged files are put together byte by byte instead. The export helpers lead to
 * WriteExport, and the GIF ones pass on the caller's encoder state, which lives on from one call
 * to the next. ReadCodes goes the other way and unpacks an image data section.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "export/write_export.h"
#include "sprite/spr_reader.h"

namespace pellmire::testing_support {

Sprite LoadArt(const std::vector<tools::ArtFrame>& art) {
  const Bytes file = tools::BuildSpr(art, tools::RampFilePalette());
  MemorySprInput in(file);
  Sprite s;
  // EXPECT, because ASSERT needs a function that returns void; after a failed load the test is
  // marked failed but still gets s as the reader left it.
  EXPECT_EQ(LoadSpr(in, s.header, s.frames).outcome, OpenOutcome::Opened);
  return s;
}

Bytes RampRgbTable() {
  Bytes t;
  for (int i = 0; i < 256; ++i) {
    t.insert(t.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>((i * 7) % 256)});
  }
  return t;
}

SprFrame FrameAsRead(std::int16_t width, std::int16_t height, const Bytes& topFirstPixels) {
  return LoadArt({{width, height, topFirstPixels, {}}}).frames.at(0);
}

FramesWithGaps::FramesWithGaps(const SprFrames& frames, std::vector<std::int32_t> missing)
    : memory_(frames), missing_(std::move(missing)) {}

std::string FramesWithGaps::With(std::int32_t element, const std::function<void(const SprFrame&)>& use) const {
  // Elements count from 0 and the message from 1: missing element 2 answers "frame 3 is gone", and
  // use is not called.
  if (std::find(missing_.begin(), missing_.end(), element) != missing_.end()) {
    return "frame " + std::to_string(element + 1) + " is gone";
  }
  return memory_.With(element, use);
}

TempDir::TempDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  static int made = 0;  // folders of one test are told apart by their order
  std::string name = std::string("pellmire-export-") + std::to_string(::getpid()) + "-" + std::to_string(made++) + "-" +
                     (info != nullptr ? std::string(info->test_suite_name()) + "-" + info->name() : "x");
  for (char& c : name) {
    // Names of parameterised tests contain slashes, which would otherwise turn into nested
    // folders.
    if (c == '/') c = '_';
  }
  dir_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken the folder's rights away, and without them its entries cannot be
  // removed. The ec overloads report errors without throwing from the destructor.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

WriteResult WriteOne(ExportForm form, GifEncoderState& gif, const SprHeader& header, const SprFrame& frame,
                     const std::string& path) {
  return WriteExport(gif, header, SprFrames{frame, SprFrame{}}, ExportJob{form, path, 1, 1}, {}, {});
}

}  // namespace

WriteResult WriteBmp(const SprHeader& header, const SprFrame& frame, const std::string& path) {
  GifEncoderState unused;
  return WriteOne(ExportForm::Bitmap, unused, header, frame, path);
}

WriteResult WriteGif(GifEncoderState& gif, const SprHeader& header, const SprFrame& frame, const std::string& path,
                     bool transparent) {
  return WriteOne(transparent ? ExportForm::GifTransparent : ExportForm::GifNonTransparent, gif, header, frame, path);
}

WriteResult WriteAnimation(GifEncoderState& gif, const SprHeader& header, const SprFrames& frames,
                           const std::string& path, std::int32_t count, bool transparent,
                           const std::function<void()>& yield, std::int32_t threads) {
  ExportJob job{transparent ? ExportForm::AnimatedTransparent : ExportForm::AnimatedNonTransparent, path, 1, count};
  job.threads = threads;
  return WriteExport(gif, header, frames, job, yield, {});
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

OwnedGrid GridOf(const std::vector<Bytes>& rows) {
  OwnedGrid g;
  g.height = static_cast<std::int32_t>(rows.size());
  g.width = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size());
  for (const Bytes& r : rows) g.cells.insert(g.cells.end(), r.begin(), r.end());
  return g;
}

Bytes HandMadeSpr(std::int16_t count, const Bytes& body, const Bytes& tail) {
  const auto u = static_cast<std::uint16_t>(count);
  Bytes b;
  b.reserve(8 + body.size() + tail.size());
  // The count goes in low byte first. Taken as unsigned, -1 is 0xFFFF and gives FF FF; 300 is
  // 0x012C and gives 2C 01.
  for (const int byte : {0x53, 0x50, 0x01, 0x02, u & 0xFF, u >> 8, 0, 0}) b.push_back(static_cast<std::uint8_t>(byte));
  b.insert(b.end(), body.begin(), body.end());
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

Bytes RowWithoutRepeatedPairs(std::size_t width, unsigned start) {
  std::vector<bool> used(256 * 256, false);
  Bytes row = {static_cast<std::uint8_t>(start)};
  while (row.size() < width) {
    const unsigned last = row.back();
    // From start 0 the row climbs 0, 1, up to 255, then 0 again; the pair 0, 1 is now used, so 2
    // follows, and after it 4. The search needs a free partner for last, and none is left once
    // last has been followed by all 256 values.
    unsigned next = (last + 1) % 256;
    while (used[last * 256 + next]) next = (next + 1) % 256;
    used[last * 256 + next] = true;
    row.push_back(static_cast<std::uint8_t>(next));
  }
  row.resize(width);
  return row;
}

CodeStream ReadCodes(std::span<const std::uint8_t> section) {
  CodeStream s;
  if (section.empty()) return s;
  s.minimumCodeSize = section[0];
  Bytes data;
  std::size_t at = 1;
  while (at < section.size()) {
    const std::size_t n = section[at++];
    if (n == 0) break;
    s.blockSizes.push_back(n);
    for (std::size_t i = 0; i < n && at < section.size(); ++i) data.push_back(section[at++]);
  }
  s.length = at;
  const std::size_t totalBits = data.size() * 8;
  // Codes are taken as 9 bits throughout, so the section must end before its encoder widens them
  // to 10. Fewer than 9 bits left at the end are dropped.
  for (std::size_t bit = 0; bit + 9 <= totalBits; bit += 9) {
    std::uint16_t code = 0;
    for (std::size_t i = 0; i < 9; ++i) {
      // Lowest bit first, across byte borders: bytes 00 03 have bit 8 set, which gives code 256,
      // and the next code starts at bit 1 of the second byte.
      if (data[(bit + i) / 8] & (1u << ((bit + i) % 8))) code = static_cast<std::uint16_t>(code | (1u << i));
    }
    s.codes.push_back(code);
    // 257 is the GIF end code when the minimum code size is 8; it is stored before the loop stops.
    if (code == 257) break;
  }
  return s;
}

}  // namespace pellmire::testing_support
