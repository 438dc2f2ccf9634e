// pellmire-pack run as a process on what pellmire-export writes: every export form of the
// samples and of generated sprites packs back into the sprite, byte for byte where the form
// keeps every frame's width (the GIF forms write frames at their padded width, so they give the
// same frames that wide), and the reader reads every file written back into the frames given.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "sprite/frame_rows.h"
#include "sprite/frame_unpack.h"
#include "sprite/spr_reader.h"
#include "tests/pack/process_run.h"
#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire::pack {
namespace {

using testing_process::RunProgram;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

struct Sprite {
  SprHeader header;
  SprFrames frames;
};

Sprite Open(const std::string& path) {
  Sprite s;
  const OpenResult r = OpenSpr(path, s.header, s.frames);
  EXPECT_EQ(r.outcome, OpenOutcome::Opened) << path << ": " << r.reason;
  return s;
}

// Row y of the frame as every writer sees it, `width` columns (index 0 past its own).
Bytes Row(const SprFrame& frame, std::int32_t y, std::int32_t width) {
  const PixelGrid grid = BuildPixelGrid(frame, FrameStride(frame));
  Bytes scratch(static_cast<std::size_t>(FrameStride(frame)));
  const std::uint8_t* row = grid.Row(y, scratch.data());
  Bytes out(row, row + std::min(width, frame.Width));
  out.resize(static_cast<std::size_t>(width), 0);
  return out;
}

// The packed sprite holds the original's frames, each `padded` to its row stride or not, and its
// palette's colours.
void ExpectSameFrames(const Sprite& original, const Sprite& packed, bool padded, const std::string& what) {
  ASSERT_EQ(packed.header.Count, original.header.Count) << what;
  EXPECT_EQ(packed.header.Palette, original.header.Palette) << what;
  for (std::int32_t k = 0; k < original.header.Count; ++k) {
    const SprFrame& a = original.frames[static_cast<std::size_t>(k)];
    const SprFrame& b = packed.frames[static_cast<std::size_t>(k)];
    const std::int32_t width = padded ? static_cast<std::int32_t>(RowStride(a.Width)) : a.Width;
    ASSERT_EQ(b.Width, width) << what << " frame " << k + 1;
    ASSERT_EQ(b.Height, a.Height) << what << " frame " << k + 1;
    for (std::int32_t y = 0; y < a.Height; ++y) {
      ASSERT_EQ(Row(b, y, width), Row(a, y, width)) << what << " frame " << k + 1 << " row " << y;
    }
  }
}

tools::ArtFrame RandomFrame(std::mt19937& random, std::int16_t w, std::int16_t h, int zeroRun) {
  tools::ArtFrame f{w, h, {}, {}};
  while (f.Pixels.size() < static_cast<std::size_t>(w * h)) {
    const bool zeros = random() % 2 == 0;
    const std::size_t n = zeros ? 1 + random() % static_cast<unsigned>(zeroRun) : 1 + random() % 5;
    for (std::size_t i = 0; i < n && f.Pixels.size() < static_cast<std::size_t>(w * h); ++i) {
      f.Pixels.push_back(zeros ? 0 : static_cast<std::uint8_t>(1 + random() % 255));
    }
  }
  return f;
}

class PackRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(11);
    const auto write = [&](const std::string& name, const std::vector<tools::ArtFrame>& art) {
      WriteFileBytes(dir_.Path(name), tools::BuildSpr(art, tools::RampFilePalette()));
      sprites_.push_back(dir_.Path(name));
    };
    for (const char* sample : {"walker.spr", "coin.spr", "chest.spr"}) {
      sprites_.push_back(std::string(PELLMIRE_SAMPLES) + "/" + sample);
    }
    write("odd-widths.spr", {RandomFrame(random, 1, 1, 3), RandomFrame(random, 3, 2, 4), RandomFrame(random, 5, 7, 9),
                             RandomFrame(random, 7, 3, 30)});
    write("long-runs.spr", {RandomFrame(random, 300, 40, 900), RandomFrame(random, 4, 4, 2)});
    std::vector<tools::ArtFrame> many;
    for (int k = 0; k < 40; ++k) many.push_back(RandomFrame(random, 8, 12, 20));
    write("many.spr", many);
  }

  // pellmire-export, then pellmire-pack on what it wrote; the packed sprite's path.
  std::string ExportAndPack(const std::string& sprite, const std::string& form) {
    const std::string stem = std::filesystem::path(sprite).stem().string();
    const std::string folder = dir_.Path(stem + "-" + form);
    std::filesystem::create_directory(folder);
    const std::string ext = form.ends_with("png") ? "png" : form.ends_with("bmp") ? "bmp" : "gif";
    const std::string exported = folder + "/" + stem + "." + ext;
    const std::string packed = folder + "/packed.spr";
    std::vector<std::string> pack = {"-q", packed};
    if (form == "spr") {
      pack.push_back(sprite);
    } else {
      const auto exp = RunProgram(PELLMIRE_EXPORT_EXE, {"-q", "--form", form, sprite, exported});
      EXPECT_EQ(exp.code, 0) << exp.err;
      if (form == "sheet-png") {
        pack.push_back(folder + "/" + stem + ".json");
      } else if (form.starts_with("all-")) {
        std::filesystem::remove(packed);
        pack.push_back(folder);  // the numbered files, in natural order
      } else {
        pack.push_back(exported);
      }
      if (form == "all-png") pack.insert(pack.begin(), {"--palette", sprite});
    }
    const auto run = RunProgram(PELLMIRE_PACK_EXE, pack);
    EXPECT_EQ(run.code, 0) << form << ": " << run.err;
    EXPECT_EQ(run.err, "");
    return packed;
  }

  TempDir dir_;
  std::vector<std::string> sprites_;
};

TEST_F(PackRoundTrip, EveryExportFormPacksBackIntoTheSprite) {
  struct Form {
    const char* name;
    bool padded;  // frames come back at their padded width
  };
  const std::vector<Form> forms = {
      {"spr", false},       {"all-png", false},   {"sheet-png", false},       {"all-bmp", false},
      {"all-gif89a", true}, {"all-gif87a", true}, {"anim-transparent", true}, {"anim-opaque", true}};
  for (const std::string& sprite : sprites_) {
    const Sprite original = Open(sprite);
    bool widthsPadded = true;
    for (std::int32_t k = 0; k < original.header.Count; ++k)
      widthsPadded &= original.frames[static_cast<std::size_t>(k)].Width % 4 == 0;
    for (const Form& form : forms) {
      const std::string what = sprite + " through " + form.name;
      const std::string packed = ExportAndPack(sprite, form.name);
      ExpectSameFrames(original, Open(packed), form.padded, what);
      // Canonical files with 0 in the ignored bytes come back byte for byte.
      if (!form.padded || widthsPadded) {
        EXPECT_EQ(ReadFileBytes(packed), ReadFileBytes(sprite)) << what;
      }
    }
  }
}

// A readable file in another packing (0, 0 pairs, runs split at row ends, the ignored bytes set,
// a frame whose data holds fewer pixels than its size, which every writer shows with its rows
// laid out from the bottom): its frames come back as the writers show them, in canonical
// packing, the same as through its PNG frames.
TEST_F(PackRoundTrip, AnyReadableFileGivesItsFramesInCanonicalPacking) {
  std::vector<tools::ArtFrame> art = {{4, 2, {1, 0, 0, 0, 0, 0, 2, 0}, Bytes{1, 0, 3, 0, 0, 0, 2, 2, 0, 1}},
                                      {3, 3, {5, 6, 7, 8, 0, 0, 0, 0, 0}, Bytes{5, 6, 7, 8}}};
  Bytes odd = tools::BuildSpr(art, tools::RampFilePalette());
  odd[6] = 0x12;
  odd[7] = 0x34;
  WriteFileBytes(dir_.Path("odd.spr"), odd);
  const std::string packed = ExportAndPack(dir_.Path("odd.spr"), "spr");
  const Sprite original = Open(dir_.Path("odd.spr")), back = Open(packed);
  ExpectSameFrames(original, back, false, "odd.spr");
  art[0].Packed.reset();
  art[1] = {3, 3, {0, 0, 0, 6, 7, 0, 8, 0, 5}, {}};
  EXPECT_EQ(ReadFileBytes(packed), tools::BuildSpr(art, tools::RampFilePalette()));
  EXPECT_EQ(ReadFileBytes(ExportAndPack(dir_.Path("odd.spr"), "all-png")), ReadFileBytes(packed));
}

}  // namespace
}  // namespace pellmire::pack
