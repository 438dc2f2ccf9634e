// The viewer's pure rules behind its keys: natural order and the files of a folder, the steps of
// zoom and the scale that fits, the playback speeds, and the export's progress text.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "viewer/export_command.h"
#include "viewer/folder_files.h"
#include "viewer/playback_speed.h"
#include "viewer/zoom_steps.h"

namespace pellmire {
namespace {

using testing_support::TempDir;

TEST(NaturalOrder, NumbersByValueCaseAside) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"f2.spr", "f10.spr"},      {"f9.spr", "f10.spr"},       {"f01.spr", "f1.spr"},  // equal value: by bytes
      {"a.spr", "B.spr"},         {"B.spr", "b.spr"},          {"walk.spr", "walk2.spr"},
      {"x2y9a.spr", "x2y10.spr"}, {"x9.spr", "x00010.spr"},    {"f.spr", "f0.spr"},
      {"18446744073709551616.spr", "18446744073709551617.spr"},  // past 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(NaturalLess(c.before, c.after)) << c.before << " < " << c.after;
    EXPECT_FALSE(NaturalLess(c.after, c.before)) << c.after << " > " << c.before;
  }
  EXPECT_FALSE(NaturalLess("same.spr", "same.spr"));
}

// The SPR files of the folder (any case, no hidden ones, no folders), the open file among them
// whatever its name; the steps from one to the next and the place the tooltip tells.
TEST(FolderFiles, SprFilesInNaturalOrder) {
  TempDir dir;
  for (const char* name : {"f10.spr", "f2.spr", "F3.SPR", ".hidden.spr", "notes.txt", "opened.bin"}) {
    testing_support::WriteFileBytes(dir.Path(name), Bytes{1});
  }
  std::filesystem::create_directory(dir.Path("folder.spr"));
  const std::vector<std::string> files = SprFilesBeside(dir.Path("opened.bin"));
  const std::vector<std::string> want{dir.Path("f2.spr"), dir.Path("F3.SPR"), dir.Path("f10.spr"), dir.Path("opened.bin")};
  EXPECT_EQ(files, want);
  EXPECT_EQ(SprFilesBeside(dir.Path("f2.spr")), std::vector<std::string>(want.begin(), want.end() - 1));

  EXPECT_EQ(FileAfter(files, dir.Path("F3.SPR"), 1), dir.Path("f10.spr"));
  EXPECT_EQ(FileAfter(files, dir.Path("F3.SPR"), -1), dir.Path("f2.spr"));
  EXPECT_EQ(FileAfter(files, dir.Path("f2.spr"), -1), "");  // no wrapping at either end
  EXPECT_EQ(FileAfter(files, dir.Path("opened.bin"), 1), "");
  EXPECT_EQ(FileAfter(files, dir.Path("gone.spr"), 1), "");

  const std::string folder = dir.dir().filename().string();
  EXPECT_EQ(PlaceInFolder(files, dir.Path("f10.spr")), "f10.spr \u2014 3 of 4 in " + folder + "/");
  EXPECT_EQ(PlaceInFolder(files, dir.Path("gone.spr")), "");
  EXPECT_TRUE(SprFilesBeside(dir.Path("no-such-folder/x.spr")).empty());
}

TEST(ZoomSteps, InAndOutThroughTheLadder) {
  EXPECT_EQ(ZoomedIn({1, 4}), (Scale{1, 2}));
  EXPECT_EQ(ZoomedIn({1, 3}), (Scale{1, 2}));  // a fitted third steps to the next on the ladder
  EXPECT_EQ(ZoomedIn({1, 9}), (Scale{1, 4}));
  EXPECT_EQ(ZoomedIn({1, 2}), (Scale{1, 1}));
  EXPECT_EQ(ZoomedIn({1, 1}), (Scale{2, 1}));
  EXPECT_EQ(ZoomedIn({8, 1}), (Scale{8, 1}));
  EXPECT_EQ(ZoomedOut({8, 1}), (Scale{7, 1}));
  EXPECT_EQ(ZoomedOut({1, 1}), (Scale{1, 2}));
  EXPECT_EQ(ZoomedOut({1, 3}), (Scale{1, 4}));
  EXPECT_EQ(ZoomedOut({1, 4}), (Scale{1, 4}));
  EXPECT_EQ(ZoomedOut({1, 9}), (Scale{1, 9}));  // below the ladder's end: stays
  EXPECT_EQ(ScaleText({3, 1}), "3\u00d7");
  EXPECT_EQ(ScaleText({1, 2}), "1/2\u00d7");
}

// The design window: inner 284 x 350, display 286 x 253 of which columns 1 to 284 show. The rule
// puts a frame's middle at a third of the inner height (y 116), so the height that fits whole is
// 233, not 253.
TEST(ZoomSteps, FittingScaleKeepsTheFrameWholeWhereTheRulePutsIt) {
  const QSize inner(284, 350), display(286, 253);
  const QRect visible(1, 0, 284, 253);
  struct Case {
    int width, height;
    Scale want;
  };
  const Case cases[] = {
      {32, 48, {4, 1}},     // 128 x 192 fits, 5x (240 tall) would be cut at the top
      {282, 10, {1, 1}},    // one column each side hidden: 282 is the widest at 1x
      {283, 10, {1, 2}},
      {600, 400, {1, 3}},   // 200 x 134
      {256, 256, {1, 2}},
      {4096, 1, {1, 15}},
      {1, 1, {8, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingScale(c.width, c.height, inner, display, visible), c.want) << c.width << " x " << c.height;
  }
  EXPECT_EQ(FittingScale(0, 5, inner, display, visible), std::nullopt);
  // A window grown to 800 x 600: the display 802 x 503, the middle at y 200.
  EXPECT_EQ(FittingScale(600, 400, QSize(800, 600), QSize(802, 503), QRect(1, 0, 800, 503)), (Scale{1, 1}));
}

TEST(PlaybackSpeed, DoublingsWithinOneToSixtyFour) {
  EXPECT_EQ(DoubledFps(8), 16);
  EXPECT_EQ(DoubledFps(64), 64);
  EXPECT_EQ(HalvedFps(8), 4);
  EXPECT_EQ(HalvedFps(1), 1);
  const std::pair<int, int> intervals[] = {{1, 1000}, {8, 125}, {16, 63}, {32, 31}, {64, 16}};
  for (const auto& [fps, ms] : intervals) EXPECT_EQ(TickIntervalMs(fps), ms) << fps;
  EXPECT_EQ(FpsPanelText(8), "FPS:   8");  // the panel's design text
  EXPECT_EQ(FpsPanelText(16), "FPS:  16");
  EXPECT_EQ(FpsPanelText(1), "FPS:   1");
}

TEST(ExportProgress, CountsWithThousandsGrouped) {
  EXPECT_EQ(ProgressText(812, 2000), "812 of 2,000");
  EXPECT_EQ(ProgressText(0, 1), "0 of 1");
  EXPECT_EQ(ProgressText(32767, 1234567), "32,767 of 1,234,567");
}

}  // namespace
}  // namespace pellmire
