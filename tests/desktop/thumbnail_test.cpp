// The thumbnailer: how frames fit SIZE x SIZE, and the PNG files of pellmire-export --thumbnail
// read back by libpng's reader as RGBA, pixel by pixel against the frame and its palette.
#include "codecs/thumbnail.h"

#include <png.h>

#include <sstream>

#include <gtest/gtest.h>

#include "converter/command_line.h"
#include "converter/run_command.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::FrameAsRead;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// width and height are the frame's, size is the side of the square it must fit, and expected holds
// the mode, factor and resulting dimensions.
struct FitCase {
  const char* name;
  std::int32_t width, height, size;
  ThumbnailFit expected;
};

using Mode = ThumbnailFit::Mode;
class FitTest : public ::testing::TestWithParam<FitCase> {};

// Enlarging takes the smallest of size / width, size / height and 8, in whole numbers: 32 x 48 at
// 256 gives min(8, 5, 8) = 5, so 160 x 240. Reducing brings the longer side to size and rounds the
// other: 32 x 48 at 40 gives 32 * 40 / 48 = 26.7, so 27 x 40. A side never drops below 1, as the
// 1000 x 1 strip shows.
TEST_P(FitTest, LargestWholeFactorOrReducedToFit) {
  const FitCase& c = GetParam();
  const ThumbnailFit fit = FitThumbnail(c.width, c.height, c.size);
  EXPECT_EQ(fit.mode, c.expected.mode);
  EXPECT_EQ(fit.factor, c.expected.factor);
  EXPECT_EQ(fit.width, c.expected.width);
  EXPECT_EQ(fit.height, c.expected.height);
}

// The name becomes part of the test's name, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Frames, FitTest,
                         ::testing::Values(FitCase{"one_pixel_at_most_8x", 1, 1, 256, {Mode::Enlarge, 8, 8, 8}},
                                           FitCase{"walker_at_256", 32, 48, 256, {Mode::Enlarge, 5, 160, 240}},
                                           FitCase{"walker_at_128", 32, 48, 128, {Mode::Enlarge, 2, 64, 96}},
                                           FitCase{"exactly_the_size", 32, 48, 48, {Mode::Enlarge, 1, 32, 48}},
                                           FitCase{"odd_width_chest", 37, 23, 256, {Mode::Enlarge, 6, 222, 138}},
                                           FitCase{"taller_than_size", 32, 48, 40, {Mode::Reduce, 1, 27, 40}},
                                           FitCase{"one_pixel_too_wide", 257, 256, 256, {Mode::Reduce, 1, 256, 255}},
                                           FitCase{"thin_strip_keeps_one_row", 1000, 1, 10, {Mode::Reduce, 1, 10, 1}}),
                         [](const auto& row) { return std::string(row.param.name); });

// The ramp palette's colour of index i in file order (red, green, blue), alpha 0 for index 0.
struct Rgba {
  // Plain ints, so that failed comparisons print numbers; as 8-bit values they would be streamed
  // as characters.
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
// Blue wraps at 256: index 60 gives 60 * 7 = 420, which becomes 164.
Rgba Ramp(int i) { return {i, 255 - i, (i * 7) % 256, i == 0 ? 0 : 255}; }
std::ostream& operator<<(std::ostream& os, const Rgba& c) { return os << '(' << c.r << ',' << c.g << ',' << c.b << ',' << c.a << ')'; }

struct Decoded {
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<Rgba> pixels;
  // Pixels lie row by row from the top, so (9, 14) in a 10-wide image is element 149. There is no
  // bounds check: x and y must lie inside the decoded size.
  Rgba At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Uses libpng's simplified API in its two steps: the first call reads the header into image, the
// second converts the pixels to the format set in between.
Decoded DecodePng(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << image.message;
  // Whether the file has a colour map must be noted here, because the next line replaces the
  // file's format with the one wanted for output.
  Decoded d{static_cast<int>(image.width), static_cast<int>(image.height), (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0, {}};
  image.format = PNG_FORMAT_RGBA;
  Bytes rgba(PNG_IMAGE_SIZE(image));
  EXPECT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0) << image.message;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) d.pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
  return d;
}

// Runs a frame through scaling, PNG encoding and decoding. ASSERT macros cannot be used in a
// function that returns a value, so a failure is recorded with EXPECT and an empty 0 x 0 result
// comes back; the callers' ASSERT on the width then stops them before At reads a missing pixel.
Decoded Thumbnail(const SprFrame& frame, std::int32_t size) {
  std::string why;
  const auto image = MakeThumbnail(frame, testing_support::LoadArt({}).header.Palette, size, why);
  EXPECT_TRUE(image) << why;
  if (!image) return {};
  const auto png = EncodePng(*image, why);
  EXPECT_TRUE(png) << why;
  return png ? DecodePng(*png) : Decoded{};
}

TEST(Thumbnail, SmallFrameIsEnlargedPixelByPixelAndStaysIndexed) {
  // 3 x 2 with index 0 in it; at size 7 the factor is 2 (7 / 3), so 6 x 4.
  const Bytes art = {1, 0, 3, 4, 5, 255};
  const Decoded d = Thumbnail(FrameAsRead(3, 2, art), 7);
  ASSERT_EQ(d.width, 6);
  ASSERT_EQ(d.height, 4);
  EXPECT_TRUE(d.indexed);
  for (int y = 0; y < 4; ++y) {
    // Whole-number division maps each 2 x 2 block back to its source pixel: (5, 3) gives 3 / 2 * 3
    // + 5 / 2 = 5, the last one, index 255.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.At(x, y), Ramp(art[static_cast<std::size_t>(y / 2 * 3 + x / 2)])) << x << ',' << y;
  }
}

TEST(Thumbnail, LargeFrameIsReducedByCoveredArea) {
  // 4 x 2 to size 2: each thumbnail pixel averages a 2 x 2 block; index 0 adds transparency only.
  const Decoded halves = Thumbnail(FrameAsRead(4, 2, {1, 1, 2, 0, 1, 0, 2, 2}), 2);
  ASSERT_EQ(halves.width, 2);
  ASSERT_EQ(halves.height, 1);
  EXPECT_FALSE(halves.indexed);
  // Three pixels of index 1 and one of index 0: alpha is 3 * 255 / 4 = 191.25, stored as 191. The
  // colour is averaged over the three visible pixels alone; counting the transparent one would
  // pull blue from 7 down to 5.
  EXPECT_EQ(halves.At(0, 0), (Rgba{1, 254, 7, 191}));
  EXPECT_EQ(halves.At(1, 0), (Rgba{2, 253, 14, 191}));

  // 3 x 1 to size 2: the middle pixel is shared, half to each side, so the thumbnail pixels are
  // (2 c30 + c60) / 3 and (c60 + 2 c90) / 3 of the ramp colours (30, 225, 210), (60, 195, 164)
  // and (90, 165, 118), rounded.
  const Decoded thirds = Thumbnail(FrameAsRead(3, 1, {30, 60, 90}), 2);
  ASSERT_EQ(thirds.width, 2);
  ASSERT_EQ(thirds.height, 1);
  // Green, for example, is (2 * 225 + 195) / 3 = 215, and blue (2 * 210 + 164) / 3 = 194.7,
  // rounded to 195.
  EXPECT_EQ(thirds.At(0, 0), (Rgba{40, 215, 195, 255}));
  EXPECT_EQ(thirds.At(1, 0), (Rgba{80, 175, 133, 255}));
}

TEST(Thumbnail, FramesWithoutPicturesAreRefused) {
  // One string serves all three calls, but each search looks for different words, so a reason left
  // by an earlier call cannot satisfy a later check.
  std::string why;
  const Bytes palette = testing_support::LoadArt({}).header.Palette;
  EXPECT_FALSE(MakeThumbnail(FrameAsRead(0, 0, {}), palette, 128, why));
  EXPECT_NE(why.find("no pixels"), std::string::npos) << why;
  SprFrame huge = FrameAsRead(4, 1, {1, 2, 3, 4});
  huge.Width = huge.Height = 32767;  // claims a billion pixels, holds four
  EXPECT_FALSE(MakeThumbnail(huge, palette, 128, why));
  EXPECT_NE(why.find("more than the 16777216"), std::string::npos) << why;
  EXPECT_FALSE(MakeThumbnail(FrameAsRead(1, 1, {1}), {}, 128, why));
  EXPECT_NE(why.find("no palette"), std::string::npos) << why;
}

// pellmire-export --thumbnail, its line read and run as the program's main does.
struct Outcome {
  int code;
  std::string out, err;
};
// Works in-process, with string streams in place of the program's output and error streams. When
// parsing yields no command, the exit code comes from ReportUsageError instead of RunCommand.
Outcome Thumbnailer(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::vector<std::string> all = {"--thumbnail"};
  all.insert(all.end(), args.begin(), args.end());
  converter::UsageError error;
  const auto cmd = converter::ParseCommand(all, error);
  const int code = cmd ? converter::RunCommand(*cmd, out, err) : converter::ReportUsageError(error, err);
  return {code, out.str(), err.str()};
}

TEST(ThumbnailCommand, WritesFrameOneAndPrintsTheFile) {
  TempDir dir;
  // Neither frame uses index 0, and they differ in size and content, so output taken from frame 2
  // could not pass for frame 1.
  const Bytes file = tools::BuildSpr({{2, 3, {1, 2, 3, 4, 5, 6}, {}}, {9, 9, Bytes(81, 7), {}}}, tools::RampFilePalette());
  testing_support::WriteFileBytes(dir.Path("two.spr"), file);
  const Outcome run = Thumbnailer({"16", dir.Path("two.spr"), dir.Path("two.png")});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, dir.Path("two.png") + "\n");
  const Decoded d = DecodePng(ReadFileBytes(dir.Path("two.png")));
  EXPECT_EQ(d.width, 10);  // frame 1, 5 x (16 / 3)
  EXPECT_EQ(d.height, 15);
  EXPECT_EQ(d.At(9, 14), Ramp(6));

  // Only the header and frame 1 are read: frame 2 cut short changes nothing.
  Bytes cut = file;
  // Keeps the 8-byte file header, frame 1 (6 bytes of header and 6 of pixels) and 10 bytes of
  // frame 2: its own header and 4 of its 81 pixels. The last 1024 bytes stay, since the palette is
  // found at the end of the file.
  cut.erase(cut.begin() + 8 + 6 + 6 + 10, cut.end() - 1024);
  testing_support::WriteFileBytes(dir.Path("cut.spr"), cut);
  ASSERT_EQ(Thumbnailer({"16", dir.Path("cut.spr"), dir.Path("cut.png")}).code, 0);
  EXPECT_EQ(ReadFileBytes(dir.Path("cut.png")), ReadFileBytes(dir.Path("two.png")));
}

TEST(ThumbnailCommand, UnusableInputExitsOneAndWritesNothing) {
  TempDir dir;
  const Bytes palette = tools::RampFilePalette();
  // The file is well formed apart from the first byte of its signature.
  Bytes wrong = tools::BuildSpr({{1, 1, {1}, {}}}, palette);
  wrong[0] = 'X';
  const std::vector<std::pair<std::string, Bytes>> inputs = {
      {"cut.spr", Bytes(100, 1)},
      {"wrong.spr", wrong},
      {"none.spr", tools::BuildSpr({}, palette)},
      {"empty-frame.spr", tools::BuildSpr({{0, 0, {}, {}}}, palette)},
  };
  for (const auto& [name, bytes] : inputs) {
    testing_support::WriteFileBytes(dir.Path(name), bytes);
    const Outcome run = Thumbnailer({"128", dir.Path(name), dir.Path("out.png")});
    EXPECT_EQ(run.code, 1) << name;
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with the program's name and the input's path.
    EXPECT_EQ(run.err.rfind("pellmire-export: " + dir.Path(name) + ": ", 0), 0u) << run.err;
    // Exactly one newline means one line of error text per refused file.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // All inputs share this output path, so a file written for one of them would make the check
    // fail for the later ones as well.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png"))) << name;
  }
  EXPECT_EQ(Thumbnailer({"128", dir.Path("missing.spr"), dir.Path("out.png")}).code, 1);
}

TEST(ThumbnailCommand, BadArgumentsExitTwo) {
  // In turn: no arguments, no output path, sizes 0 and 4097, a number with a trailing letter and a
  // negative size. The test never creates a.spr, and a missing input exits with 1, so code 2 shows
  // that the arguments were refused before any file was read.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"128", "a.spr"}, {"0", "a.spr", "a.png"}, {"4097", "a.spr", "a.png"}, {"12x", "a.spr", "a.png"}, {"-5", "a.spr", "a.png"}}) {
    const Outcome run = Thumbnailer(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("usage: pellmire-export --thumbnail SIZE"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace pellmire
