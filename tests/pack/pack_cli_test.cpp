// pellmire-pack's manners as a shell meets them: --help and --version, usage errors, the file
// printed, - as OUTPUT, an OUTPUT that is an INPUT, and every failure one line with nothing
// written: bad and hostile inputs, frames the format cannot hold, a full disk, ulimit -f.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "codecs/png/png_encoder.h"
#include "sprite/spr_reader.h"
#include "tests/pack/process_run.h"
#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire::pack {
namespace {

using Result = testing_process::Run;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Runs the built program as a process of its own, so the tests see its exit code and both output
// streams as a shell would.
Result Pack(const std::vector<std::string>& args, std::uint64_t fileSizeLimit = 0) {
  return testing_process::RunProgram(PELLMIRE_PACK_EXE, args, fileSizeLimit);
}

// Pixels are one byte each for Indexed and four for Rgba, and must fill w x h, because the
// encoder's result is dereferenced unchecked. The ramp palette is set for both kinds.
Bytes Png(std::int32_t w, std::int32_t h, const Bytes& pixels, PngImage::Kind kind = PngImage::Kind::Indexed) {
  PngImage image;
  image.kind = kind;
  image.width = w;
  image.height = h;
  image.pixels = pixels;
  const Bytes ramp = testing_support::RampRgbTable();
  std::copy(ramp.begin(), ramp.end(), image.palette.begin());
  std::string why;
  return *EncodePng(image, why);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// Each test starts in a directory of its own holding just in.spr and extra.png. The three frames
// of in.spr are 2x2, 1x1 and 3x1, so a frame's size tells which one it was after an edit.
class PackCli : public testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(Path("in.spr"), tools::BuildSpr({{2, 2, {1, 2, 3, 4}, {}}, {1, 1, {5}, {}}, {3, 1, {0, 6, 0}, {}}},
                                                   tools::RampFilePalette()));
    WriteFileBytes(Path("extra.png"), Png(2, 1, {7, 0}));
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  // Reads the file back through the project's own reader, so a damaged file fails the test as well
  // as one with a wrong count.
  std::int32_t Frames(const std::string& name) {
    SprHeader header;
    SprFrames frames;
    EXPECT_EQ(OpenSpr(Path(name), header, frames).outcome, OpenOutcome::Opened) << name;
    return header.Count;
  }
  TempDir dir_;
};

TEST_F(PackCli, HelpVersionAndUsageErrors) {
  const Result help = Pack({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: pellmire-pack [options] OUTPUT.spr INPUT [--frames LIST]...\n")) << help.out;
  EXPECT_NE(help.out.find("  --frames LIST      the frames of the INPUT before it"), std::string::npos);
  const Result version = Pack({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("pellmire-pack ") + PELLMIRE_VERSION + "\n");
  // No arguments, too few names, and an unknown option: all exit with 2 and print exactly two
  // lines, the problem and the hint.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"out.spr"}, {"--bogus", "a", "b"}}) {
    const Result bad = Pack(args);
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.ends_with("\nTry 'pellmire-pack --help'.\n")) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 2) << bad.err;
  }
}

// The README's lines: drop a frame (the OUTPUT is its INPUT, rewritten safely), append a frame,
// reorder and repeat, standard output, -q; pellmire-export --info shows the frames.
TEST_F(PackCli, EditsASpriteInPlaceAndPrintsTheFileWritten) {
  ::chmod(Path("in.spr").c_str(), 0640);
  // OUTPUT and INPUT are the same path, so the input has to be read before it is replaced. "2-"
  // drops the 2x2 frame and leaves two.
  Result run = Pack({Path("in.spr"), Path("in.spr"), "--frames", "2-"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, Path("in.spr") + "\n");
  EXPECT_EQ(Frames("in.spr"), 2);
  // 0640 differs from the 0644 a new file gets under the common umask of 022, so keeping it shows
  // the mode was carried over.
  struct stat st {};
  ::stat(Path("in.spr").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the file it replaced kept its permissions

  run = Pack({"-q", Path("out.spr"), Path("in.spr"), Path("extra.png")});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // The 1x1 and 3x1 frames come from the edited in.spr and the 2x1 from extra.png. The packed
  // sizes show that a lone index 0 takes two bytes and other pixels one: 0, 6, 0 is 2 + 1 + 2 = 5,
  // and 7, 0 is 1 + 2 = 3.
  const Result info = testing_process::RunProgram(PELLMIRE_EXPORT_EXE, {"--info", Path("out.spr")});
  EXPECT_EQ(info.out,
            "frames: 3\npalette: yes\nframe 1: 1x1 packed 1 stride 4\nframe 2: 3x1 packed 5 stride 4\n"
            "frame 3: 2x1 packed 3 stride 4\n");

  // "3,1-2,3" picks four frames of out.spr, and --frames=1 adds one of in.spr: five in all. The
  // sprite itself is on standard output, so it is saved to a file to be counted.
  run = Pack({"-", Path("out.spr"), "--frames", "3,1-2,3", Path("in.spr"), "--frames=1"});
  EXPECT_EQ(run.code, 0) << run.err;
  WriteText(Path("piped.spr"), run.out);
  EXPECT_EQ(Frames("piped.spr"), 5);
  // The full listing shows that "-" made no file of that name and that no run left anything else
  // behind.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"extra.png", "in.spr", "out.spr", "piped.spr"}));
}

// Every failure: one line naming the file and the reason, the exit code, and nothing written:
// no OUTPUT, an OUTPUT that was there untouched, no temporary file left.
TEST_F(PackCli, BadInputsWriteNothing) {
  std::filesystem::create_directory(Path("empty"));
  WriteText(Path("notes.txt"), "hi");
  Bytes cut = ReadFileBytes(Path("extra.png"));
  // IEND takes the last 12 bytes of a PNG, so removing 15 reaches 3 bytes into the chunk before
  // it.
  cut.resize(cut.size() - 15);
  WriteFileBytes(Path("cut.png"), cut);
  Bytes noise(200 * 200);
  // The values run from 1 to 200 and never hit 0, the index that packs, so 200 x 200 pixels stay
  // 40000 bytes.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(1 + i % 200);
  WriteFileBytes(Path("noise.png"), Png(200, 200, noise));
  WriteFileBytes(Path("rgb.png"), Png(1, 1, {1, 2, 3, 255}, PngImage::Kind::Rgba));
  // This atlas names no image, so its sheet is looked for at atlas.png, and the missing sheet is
  // reported rather than the empty list.
  WriteText(Path("atlas.json"), R"({"frames": []})");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string line;
  };
  // Where a good in.spr stands before the bad input, the failure comes after an input that could
  // have been written. A frame number out of range counts as a usage error, code 2. For the last
  // case, 40000 bytes are 39.06 KB, shown as 39.1, against 30 x 1024.
  const std::vector<Case> cases = {
      {{Path("missing.png")}, 1, Path("missing.png") + ": cannot be opened: No such file or directory"},
      {{Path("empty")}, 1, Path("empty") + ": the folder holds no PNG, GIF or BMP files"},
      {{Path("notes.txt")},
       1,
       Path("notes.txt") + ": it is not a PNG, GIF, BMP or SPR file, nor a JSON atlas of a sprite sheet"},
      {{Path("in.spr"), Path("cut.png")}, 1, Path("cut.png") + ": the PNG is damaged: the file ends inside the image"},
      {{Path("in.spr"), Path("noise.png")},
       1,
       Path("noise.png") + ": its pixels pack to 40000 bytes; an SPR frame holds at most 32767 (index 0 packs best)"},
      {{Path("rgb.png")},
       1,
       Path("rgb.png") + ": it has no palette to write (its pixels are colours, not indexes): give --palette FILE"},
      {{Path("in.spr"), "--frames", "4"}, 2, Path("in.spr") + ": there is no frame 4: it has 3 frames"},
      {{Path("atlas.json")},
       1,
       Path("atlas.png") + ": the sheet of " + Path("atlas.json") + " cannot be opened: No such file or directory"},
      {{"--palette", Path("notes.txt"), Path("in.spr")},
       1,
       Path("notes.txt") + ": it is not an SPR, PNG, GIF or BMP file, nor a raw palette of 256 colours"},
      {{"--max-decoded", "30K", Path("noise.png")},
       1,
       Path("noise.png") +
           ": the PNG is 200 x 200 pixels: decoded, it would take 39.1 KB of memory; the limit is 30 KB"},
  };
  WriteText(Path("old.spr"), "old");
  for (const Case& c : cases) {
    // One target does not exist and the other does, so both halves of the promise are tested:
    // nothing created, nothing changed.
    for (const char* target : {"new.spr", "old.spr"}) {
      std::vector<std::string> args = {Path(target)};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Result run = Pack(args);
      EXPECT_EQ(run.code, c.code) << c.line;
      EXPECT_TRUE(run.err.starts_with("pellmire-pack: " + c.line)) << run.err;
      // A usage error adds the line with the hint, so it has two line ends; other failures have
      // one.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.code == 2 ? 2 : 1) << run.err;
      EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(Path("new.spr"))) << c.line;
    EXPECT_EQ(ReadFileBytes(Path("old.spr")), (Bytes{'o', 'l', 'd'})) << c.line;
  }
  for (const std::string& name : dir_.Entries()) EXPECT_FALSE(name.starts_with(".pellmire-")) << name;
}

TEST_F(PackCli, AFailedWriteIsOneLineAndLeavesNoTemporaryFile) {
  // On Linux /dev/full opens normally and fails each write with "No space left on device", so the
  // error appears only while writing.
  Result full = Pack({"/dev/full", Path("in.spr")});
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err, "pellmire-pack: /dev/full: No space left on device\n");
  // The palette that ends an SPR file takes 1024 bytes by itself, so a limit of 500 is hit
  // whatever the frames pack to.
  const Result limited = Pack({Path("big.spr"), Path("in.spr")}, 500);  // the sprite is over 1,000 bytes
  EXPECT_EQ(limited.code, 1);
  EXPECT_EQ(limited.err, "pellmire-pack: " + Path("big.spr") + ": File too large\n");
  // big.spr must be missing too, not just the temporary file.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"extra.png", "in.spr"}));
}

}  // namespace
}  // namespace pellmire::pack
