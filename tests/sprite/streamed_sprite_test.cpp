// The streamed sprite gives the frames, shapes and header that loading the whole
// sprite gives, one frame at a time, and refuses what the reader refuses before any frame.
#include "sprite/streamed_sprite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>
#include <thread>

#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire {
namespace {

using testing_support::TempDir;

std::string WriteIn(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  testing_support::WriteFileBytes(dir.Path(name), bytes);
  return dir.Path(name);
}

TEST(StreamedSprite, MatchesTheWholeSpriteFrameByFrame) {
  const TempDir dir;
  // Odd widths (padding), a short last row, an empty frame, and a run of zeros.
  const Bytes file = tools::BuildSpr({{3, 2, {1, 2, 3, 4, 5, 6}, {}},
                                      {5, 3, {0, 0, 0, 0, 7, 1, 1}, {}},
                                      {0, 0, {}, {}},
                                      {7, 1, {9, 0, 0, 0, 0, 0, 9}, {}}},
                                     tools::RampFilePalette());
  const std::string path = WriteIn(dir, "good.spr", file);
  SprHeader header;
  SprFrames frames;
  ASSERT_EQ(OpenSpr(path, header, frames).outcome, OpenOutcome::Opened);

  OpenResult opened;
  const auto sprite = StreamedSprite::Open(path, {}, opened);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(opened.outcome, OpenOutcome::Opened);
  EXPECT_EQ(sprite->Header(), header);
  ASSERT_EQ(sprite->Size(), static_cast<std::int32_t>(frames.size()));
  // Several threads at once, as the parallel writers read.
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (std::int32_t i = 0; i < sprite->Size(); ++i) {
        const FrameShape s = sprite->Shape(i), want = ShapeOf(frames[static_cast<std::size_t>(i)]);
        EXPECT_EQ(s.number, want.number);
        EXPECT_EQ(s.width, want.width);
        EXPECT_EQ(s.height, want.height);
        EXPECT_EQ(s.stride, want.stride) << i;
        EXPECT_EQ(sprite->With(i, [&](const SprFrame& f) { EXPECT_EQ(f, frames[static_cast<std::size_t>(i)]); }), "");
      }
    });
  }
  for (std::thread& t : readers) t.join();
}

TEST(StreamedSprite, RefusesWhatTheReaderRefuses) {
  const TempDir dir;
  Bytes cut = tools::BuildSpr({{4, 4, Bytes(16, 3), {}}}, tools::RampFilePalette());
  cut[13] = 0x7F;  // the packed size (bytes 12-13) reaches past the end of the file
  const std::string path = WriteIn(dir, "cut.spr", cut);
  SprHeader header;
  SprFrames frames;
  const OpenResult whole = OpenSpr(path, header, frames);
  OpenResult opened;
  EXPECT_EQ(StreamedSprite::Open(path, {}, opened), nullptr);
  EXPECT_EQ(opened.outcome, OpenOutcome::Damaged);
  EXPECT_FALSE(opened.reason.empty());
  EXPECT_EQ(opened.reason, whole.reason);
}

// Another file put at the path after the check, with records of the same sizes: every reader,
// on every thread, still reads the file that was checked.
TEST(StreamedSprite, FramesComeFromTheFileThatWasChecked) {
  const TempDir dir;
  std::vector<tools::ArtFrame> first, second;
  for (int f = 0; f < 64; ++f) {
    first.push_back({6, 4, Bytes(24, static_cast<std::uint8_t>(1 + f)), {}});
    second.push_back({6, 4, Bytes(24, static_cast<std::uint8_t>(200)), {}});
  }
  const std::string path = WriteIn(dir, "checked.spr", tools::BuildSpr(first, tools::RampFilePalette()));
  SprHeader header;
  SprFrames frames;
  ASSERT_EQ(OpenSpr(path, header, frames).outcome, OpenOutcome::Opened);
  OpenResult opened;
  const auto sprite = StreamedSprite::Open(path, {}, opened, 4);
  ASSERT_NE(sprite, nullptr);
  const std::string other = WriteIn(dir, "other.spr", tools::BuildSpr(second, tools::RampFilePalette()));
  std::filesystem::rename(other, path);
  std::vector<std::thread> readers;
  for (int t = 0; t < 6; ++t) {
    readers.emplace_back([&] {
      for (std::int32_t i = 0; i < sprite->Size(); ++i) {
        EXPECT_EQ(sprite->With(i, [&](const SprFrame& f) { EXPECT_EQ(f, frames[static_cast<std::size_t>(i)]) << i; }), "");
      }
    });
  }
  for (std::thread& t : readers) t.join();
}

// The frames sized on several threads: the same index, and for a damaged file the same first
// damage in file order, as the one-pass reader, whatever the threads.
TEST(StreamedSprite, SizedOnManyThreadsAsOnOne) {
  const TempDir dir;
  std::vector<tools::ArtFrame> art;
  for (int f = 0; f < 300; ++f) {
    const int width = 20 + f % 37, height = 10 + f % 23;
    Bytes pixels(static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 7 + static_cast<std::size_t>(f)) % 5 == 0 ? 0 : static_cast<std::uint8_t>(1 + i % 200);
    art.push_back({static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), pixels, {}});
  }
  const Bytes good = tools::BuildSpr(art, tools::RampFilePalette());
  MemorySprInput in(good);
  const ScanResult reference = ScanSpr(in);
  ASSERT_EQ(reference.result.outcome, OpenOutcome::Opened);
  const auto record = [&](std::size_t frame) { return reference.index.frames[frame].DataOffset - 6; };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::uint64_t limit;
    std::string why;  // what the reader's reason says, in part; empty: it opens
  };
  const std::vector<Case> cases = {
      {"good", [](Bytes&) {}, kDefaultMaxDecoded, ""},
      {"empty frame holding pixels, then a record past the end",
       [&](Bytes& b) {
         b[record(2)] = 0;
         b[record(2) + 1] = 0;
         b[record(200) + 4] = 0xFF;
         b[record(200) + 5] = 0x7F;
       },
       kDefaultMaxDecoded, "Frame 3 is 0 x "},
      {"a negative width late", [&](Bytes& b) { b[record(250) + 1] = 0x80; }, kDefaultMaxDecoded, "Frame 251 has a negative size"},
      {"over the budget", [](Bytes&) {}, reference.index.decodedBytes - 1, "The frames would take"},
      {"wrong signature", [](Bytes& b) { b[0] = 'X'; }, kDefaultMaxDecoded, "not a sprite file"},
  };
  // Runs of a few frames each, so that every thread sizes several of them.
  SetSizingRunBytes(4096);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    c.damage(bytes);
    const std::string path = WriteIn(dir, "threads.spr", bytes);
    SprHeader header;
    SprFrames frames;
    const OpenResult whole = OpenSpr(path, header, frames, OpenLimits{c.limit});
    EXPECT_EQ(!c.why.empty() && whole.reason.find(c.why) != std::string::npos, !c.why.empty());
    for (const std::int32_t threads : {1, 3, 8}) {
      SCOPED_TRACE(threads);
      OpenResult opened;
      const auto sprite = StreamedSprite::Open(path, OpenLimits{c.limit}, opened, threads);
      EXPECT_EQ(opened.outcome, whole.outcome);
      EXPECT_EQ(opened.reason, whole.reason);
      if (whole.outcome != OpenOutcome::Opened) continue;
      ASSERT_NE(sprite, nullptr);
      ASSERT_EQ(sprite->Size(), static_cast<std::int32_t>(frames.size()));
      for (std::int32_t i = 0; i < sprite->Size(); ++i) {
        const FrameShape got = sprite->Shape(i), want = ShapeOf(frames[static_cast<std::size_t>(i)]);
        ASSERT_EQ(std::tie(got.number, got.width, got.height, got.stride), std::tie(want.number, want.width, want.height, want.stride)) << i;
      }
      EXPECT_EQ(sprite->Index().decodedBytes, reference.index.decodedBytes);
    }
    }
  SetSizingRunBytes(0);
}

}  // namespace
}  // namespace pellmire
