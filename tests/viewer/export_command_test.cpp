// The Export command driven through a fake main window: the dialog, the busy state around the
// writing, each of the eight forms, the replace question, cancelling and failures.
#include <gtest/gtest.h>

#include "viewer/export_command.h"
#include "codecs/gif/gif_encoder.h"
#include "codecs/gif/gif_files.h"
#include "viewer/replace_question.h"
#include "codecs/bmp/bmp_file.h"
#include "safefile/file_layer.h"
#include "tests/support/fault_layer.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Records every call of the command as one line of text.
class FakeWindow : public ExportHost {
 public:
  // Only the title goes into the log. The filter and the entry list are kept aside, so a log
  // comparison stays short and the tests about them read the fields directly.
  FileDialogAnswer ShowSaveDialog(const std::string& title, const std::string& filter,
                                  const std::vector<int>& notWritten) override {
    log.push_back("dialog " + title);
    dialogFilter = filter;
    entriesNotWritten = notWritten;
    return answer;
  }
  // The whole question is logged, so a test can pin its wording. The reply is yes unless a test
  // sets replace to false.
  bool AskToReplace(const std::string& title, const std::string& text) override {
    log.push_back("ask " + title + " | " + text);
    return replace;
  }
  void BeginBusy() override { log.push_back("busy"); }
  void EndBusy() override { log.push_back("idle"); }
  int CurrentFrameNumber() const override { return current; }
  const SprHeader& Header() const override { return sprite.header; }
  SprFrames& Frames() override { return sprite.frames; }
  std::int32_t& ExportCount() override { return exportCount; }
  // One line per call, so the number of "events" lines in the log shows how often the writer let
  // events run.
  void ProcessEvents() override { log.push_back("events"); }
  void ShowWarning(const std::string& title, const std::string& text) override {
    log.push_back("warning " + title + " | " + text);
  }

  // What the dialog will return; an empty file name stands for a cancelled dialog.
  FileDialogAnswer answer;
  int current = 1;
  testing_support::Sprite sprite;
  // Starts at a value no frame count can have, so a count that was never set differs from the 0 of
  // a sprite without frames.
  std::int32_t exportCount = -1;
  std::vector<std::string> log;
  std::string dialogFilter;
  std::vector<int> entriesNotWritten;
  bool replace = true;
};

// The window's caption and buttons in their order are the window's own test (export_window_test).
const std::vector<std::string> kBusy = {"busy"};
const std::vector<std::string> kIdle = {"idle"};

// The log of an export that got past the dialog: dialog, busy, the given lines, idle. Framed({})
// is therefore three lines, an export that neither warned, asked nor let events run.
std::vector<std::string> Framed(const std::vector<std::string>& middle) {
  std::vector<std::string> log = {"dialog Export Spr to..."};
  log.insert(log.end(), kBusy.begin(), kBusy.end());
  log.insert(log.end(), middle.begin(), middle.end());
  log.insert(log.end(), kIdle.begin(), kIdle.end());
  return log;
}

// The frames differ in size and pixels, so a file made from the wrong frame does not match its
// model.
testing_support::Sprite ThreeFrames() {
  return testing_support::LoadArt({{3, 2, {1, 2, 3, 4, 5, 6}, {}}, {4, 1, {7, 0, 0, 7}, {}}, {1, 1, {9}, {}}});
}

class ExportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { window_.sprite = ThreeFrames(); }
  // Answers the dialog with a file inside the test's folder and runs the command. An empty name is
  // passed on as it is, without the folder, because it means cancel.
  void Run(const std::string& name, int filterIndex) {
    window_.answer = {name.empty() ? "" : dir_.Path(name), filterIndex};
    RunExportCommand(window_, gif_);
  }

  TempDir dir_;
  FakeWindow window_;
  GifEncoderState gif_;
};

// Neither "busy" nor "idle" may appear: the command returns before it touches the window or the
// count.
TEST_F(ExportCommandTest, CancelChangesNothing) {
  Run("", 1);
  EXPECT_EQ(window_.log, std::vector<std::string>{"dialog Export Spr to..."});
  EXPECT_EQ(window_.dialogFilter, kExportFilter);
  EXPECT_EQ(window_.exportCount, -1);
  EXPECT_TRUE(dir_.Entries().empty());
}

// Each entry of the dialog: the files it writes, each the file its writer makes of that frame.
TEST_F(ExportCommandTest, EachFormWritesItsFiles) {
  struct Case {
    int index;
    std::string chosen;
    std::vector<std::string> files;
  };
  // Entries 4 to 6 cut the last four characters of the chosen name, whether or not they are an
  // extension: "walking" becomes "wal", then "wal-01.gif". Entry 4 writes .bmp files even for
  // "all.gif". Indexes 0 and 9 lie outside the eight entries: they write nothing, yet still go
  // through the busy state and set the count.
  const std::vector<Case> cases = {
      {1, "one.bmp", {"one.bmp"}},
      {2, "one.gif", {"one.gif"}},
      {3, "noext", {"noext"}},
      {4, "all.gif", {"all-01.bmp", "all-02.bmp", "all-03.bmp"}},
      {5, "walk.gif", {"walk-01.gif", "walk-02.gif", "walk-03.gif"}},
      {6, "walking", {"wal-01.gif", "wal-02.gif", "wal-03.gif"}},
      {7, "anim.gif", {"anim.gif"}},
      {8, "anim.gif", {"anim.gif"}},
      {0, "none.gif", {}},
      {9, "none.gif", {}},
  };
  const SprHeader& h = window_.sprite.header;
  const SprFrames& f = window_.sprite.frames;
  for (const Case& c : cases) {
    SCOPED_TRACE("filter index " + std::to_string(c.index));
    // A new folder for each case, so the listing holds only what this export wrote.
    TempDir out;
    window_.log.clear();
    // Frame numbers count from 1, so the single-frame forms must write f[1].
    window_.current = 2;
    window_.answer = {out.Path(c.chosen), c.index};
    // The command and the model writers each start from a new encoder state and write the same
    // images in the same order, so state carried between images cannot make the files differ.
    GifEncoderState gif;
    RunExportCommand(window_, gif);
    EXPECT_EQ(out.Entries(), c.files);
    EXPECT_EQ(window_.exportCount, 3);
    // Only the animated forms let events run here, once for each of the three frames.
    const bool animated = c.index == 7 || c.index == 8;
    EXPECT_EQ(window_.log, Framed(animated ? std::vector<std::string>{"events", "events", "events"}
                                           : std::vector<std::string>{}));

    GifEncoderState expected;
    // Written only after the folder was listed, so it does not count as an exported file. Each
    // pass overwrites it.
    const std::string model = out.Path("model");
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      const SprFrame& frame = c.index <= 3 ? f[1] : f[i];
      switch (c.index) {
        case 1: case 4: ASSERT_TRUE(testing_support::WriteBmp(h, frame, model).ok); break;
        case 2: case 5: ASSERT_TRUE(testing_support::WriteGif(expected, h, frame, model, true).ok); break;
        case 3: case 6: ASSERT_TRUE(testing_support::WriteGif(expected, h, frame, model, false).ok); break;
        default: ASSERT_TRUE(testing_support::WriteAnimation(expected, h, f, model, 3, c.index == 7, {}).ok); break;
      }
      EXPECT_EQ(ReadFileBytes(out.Path(c.files[i])), ReadFileBytes(model)) << c.files[i];
    }
  }
}

// Cancelling is enough, since the list is handed over when the dialog is shown.
TEST_F(ExportCommandTest, DialogKnowsTheBatchEntriesDoNotWriteTheChosenName) {
  Run("", 1);
  EXPECT_EQ(window_.entriesNotWritten, (std::vector<int>{4, 5, 6}));
}

// No to the question: the busy state ends and nothing is written, not even the missing files.
TEST_F(ExportCommandTest, NoToReplacingNumberedFilesWritesNothing) {
  testing_support::WriteFileBytes(dir_.Path("b-02.gif"), Bytes{1, 2, 3});
  window_.replace = false;
  Run("b.gif", 5);
  EXPECT_EQ(window_.log, (std::vector<std::string>{"dialog Export Spr to...", "busy",
                                                   "ask Export Spr to... | 1 of the 3 files to write already exists:\n"
                                                   "b-02.gif\n\nReplace it?",
                                                   "idle"}));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"b-02.gif"});
  // The count is set before the question is asked, so a refusal leaves it at 3.
  EXPECT_EQ(window_.exportCount, 3);
}

// Seven existing files: five are named without their folder, and the other two are only counted.
TEST(ReplaceQuestion, ListsTheFirstFiveNames) {
  std::vector<std::string> existing;
  for (int i = 1; i <= 7; ++i) existing.push_back("out/w-0" + std::to_string(i) + ".bmp");
  EXPECT_EQ(ReplaceQuestionText(existing, 12),
            "7 of the 12 files to write already exist:\nw-01.bmp\nw-02.bmp\nw-03.bmp\nw-04.bmp\nw-05.bmp\n"
            "and 2 more\n\nReplace them?");
}

TEST_F(ExportCommandTest, NoFramesWritesNoBatchFile) {
  window_.sprite = testing_support::LoadArt({});
  for (int index : {4, 5, 6}) {
    window_.log.clear();
    Run("none.gif", index);
    EXPECT_EQ(window_.log, Framed({}));
    EXPECT_EQ(window_.exportCount, 0);
  }
  EXPECT_TRUE(dir_.Entries().empty());
}

// The folder "missing" does not exist, so the first numbered file fails. The message names that
// file, not the chosen one, and a single warning shows that frames 2 and 3 were not tried.
TEST_F(ExportCommandTest, FailedWriteIsShownAndTheWindowRecovers) {
  Run("missing/out.gif", 5);
  const std::string path = dir_.Path("missing/out-01.gif");
  EXPECT_EQ(window_.log, Framed({"warning Error de escritura | Ocurrió un error mientras se intentaba escribir el "
                                 "fichero\n" + path + ": No such file or directory"}))
      << "the batch stops at its first failed file";
}

TEST_F(ExportCommandTest, RunningOutOfMemoryIsAWriteErrorNotAnAbort) {
  // Memory runs out in the middle of writing, as on a machine short of memory.
  testing_support::FaultLayer layer;
  layer.Fail({.op = testing_support::FileOp::Write, .outOfMemory = true});
  {
    // The failing layer is in force for the export alone and ends with this block.
    ScopedFileLayer scope(layer);
    Run("still.gif", 2);
  }
  EXPECT_EQ(window_.log, Framed({"warning Error de escritura | Ocurrió un error mientras se intentaba escribir el "
                                 "fichero\n" + dir_.Path("still.gif") + ": Not enough memory"}));
  EXPECT_TRUE(dir_.Entries().empty());  // no temporary file left
}

TEST_F(ExportCommandTest, GifOfASpriteWithoutPaletteIsAFailureNotACrash) {
  window_.sprite.header.Palette.clear();
  Run("nopal.gif", 2);
  // Four lines: dialog, busy, warning, idle. This must hold before log[2] is read below.
  ASSERT_EQ(window_.log.size(), Framed({"x"}).size());
  // Matches only the start of the line; the reason after it is left open.
  EXPECT_EQ(window_.log[2].rfind("warning Error de escritura | ", 0), 0u) << window_.log[2];
  EXPECT_TRUE(dir_.Entries().empty());
}

// Numbers have at least two digits and grow when needed: 1 gives "01", 100 gives "100". The 101
// entries show that no two frames share a name.
TEST_F(ExportCommandTest, HundredFramesRunFromZeroOneToOneHundred) {
  std::vector<tools::ArtFrame> art(101, tools::ArtFrame{1, 1, {5}, {}});
  window_.sprite = testing_support::LoadArt(art);
  Run("many.bmp", 4);
  EXPECT_EQ(dir_.Entries().size(), 101u);
  for (const char* name : {"many-01.bmp", "many-09.bmp", "many-99.bmp", "many-100.bmp", "many-101.bmp"}) {
    EXPECT_TRUE(std::filesystem::exists(dir_.Path(name))) << name;
  }
}

}  // namespace
}  // namespace pellmire
