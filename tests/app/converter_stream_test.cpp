// The converter's streamed sprite gives the frames, shapes and header that loading the whole
// sprite gives, one frame at a time, and refuses what the reader refuses before any frame.
#include "app/converter_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tools/spr_builder.h"

namespace pellmire::app {
namespace {

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  const auto path = std::filesystem::temp_directory_path() / ("pellmire-stream-" + std::to_string(::getpid()) + name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

TEST(StreamedSprite, MatchesTheWholeSpriteFrameByFrame) {
  // Odd widths (padding), a short last row, an empty frame, and a run of zeros.
  const Bytes file = tools::BuildSpr({{3, 2, {1, 2, 3, 4, 5, 6}, {}},
                                      {5, 3, {0, 0, 0, 0, 7, 1, 1}, {}},
                                      {0, 0, {}, {}},
                                      {7, 1, {9, 0, 0, 0, 0, 0, 9}, {}}},
                                     tools::RampFilePalette());
  const std::string path = WriteTemp("good.spr", file);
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
  std::filesystem::remove(path);
}

TEST(StreamedSprite, RefusesWhatTheReaderRefuses) {
  Bytes cut = tools::BuildSpr({{4, 4, Bytes(16, 3), {}}}, tools::RampFilePalette());
  cut[13] = 0x7F;  // the packed size (bytes 12-13) reaches past the end of the file
  const std::string path = WriteTemp("cut.spr", cut);
  SprHeader header;
  SprFrames frames;
  const OpenResult whole = OpenSpr(path, header, frames);
  OpenResult opened;
  EXPECT_EQ(StreamedSprite::Open(path, {}, opened), nullptr);
  EXPECT_EQ(opened.outcome, OpenOutcome::Damaged);
  ASSERT_TRUE(opened.warning && whole.warning);
  EXPECT_EQ(opened.warning->text, whole.warning->text);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace pellmire::app
