// The converter's export forms: the files each form writes and prints, and the exit codes, both
// through the command line read and run in-process and by running the program itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "converter/command_line.h"
#include "converter/run_command.h"
#include "codecs/bmp/bmp_file.h"
#include "safefile/file_layer.h"
#include "parallel/in_order.h"
#include "codecs/gif/gif_files.h"
#include "tests/support/fault_layer.h"
#include "tests/support/test_support.h"

namespace pellmire {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Runs the converter on a small two-frame sprite and checks its exit code, its printed text and
// the entries left in the output folder. Most checks build an argument list, parse it with Command
// and pass the result to RunCommand in-process, with string streams in place of the standard ones;
// one test starts the program through the shell instead. The fixture gives each test its own
// temporary folder holding in.spr. Faults and thread settings are put in place around a run, and
// what is on the disk is looked at afterwards.
const std::vector<tools::ArtFrame> kArt = {{3, 2, {1, 2, 3, 4, 5, 6}, {}}, {5, 1, {0, 0, 9, 9, 0}, {}}};

// The command of a command line, as the program reads it.
converter::ConverterCommand Command(const std::vector<std::string>& args) {
  // A line that does not parse records a failure with its problem text, and the caller gets a
  // default command, so the test goes on instead of reading an empty optional.
  converter::UsageError error;
  const auto cmd = converter::ParseCommand(args, error);
  EXPECT_TRUE(cmd) << testing::PrintToString(args) << ": " << error.problem;
  return cmd.value_or(converter::ConverterCommand{});
}

// The one-file form of this form, frame and paths (--frame only where the form takes it).
converter::ConverterCommand OneFile(ExportForm form, const std::string& input, const std::string& output,
                                    std::int32_t frame = 1, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--form", FormInfo(form).name};
  if (FormInfo(form).scope == FormScope::OneFrame) args.insert(args.end(), {"--frame", std::to_string(frame)});
  args.insert(args.end(), more.begin(), more.end());
  args.insert(args.end(), {input, output});
  return Command(args);
}

class ConverterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = dir_.Path("in.spr");
    WriteFileBytes(input_, tools::BuildSpr(kArt, tools::RampFilePalette()));
  }
  // Reads input_ at the time of the call, so a test can point it at another file between runs.
  // Both streams are emptied first, so that they hold the text of the latest run only.
  int Run(ExportForm form, const std::string& output, std::int32_t frame = 1) {
    out_.str("");
    err_.str("");
    return converter::RunCommand(OneFile(form, input_, output, frame), out_, err_);
  }

  TempDir dir_;
  std::string input_;
  std::ostringstream out_, err_;
};

TEST_F(ConverterRun, EachFormPrintsAndWritesWhatTheWritersMake) {
  const auto sprite = testing_support::LoadArt(kArt);
  const SprHeader& h = sprite.header;
  const SprFrames& f = sprite.frames;
  // The frame counts from 1 and reaches the command line only for one-frame forms. The files are
  // listed in the order in which their paths must be printed.
  struct Case {
    ExportForm form;
    std::int32_t frame;
    std::string output;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {ExportForm::Bitmap, 2, "k.bmp", {"k.bmp"}},
      {ExportForm::GifTransparent, 1, "k.gif", {"k.gif"}},
      {ExportForm::GifNonTransparent, 2, "k87", {"k87"}},
      {ExportForm::AllBitmap, 1, "all.bmp", {"all-01.bmp", "all-02.bmp"}},
      {ExportForm::AllGifTransparent, 1, "all.gif", {"all-01.gif", "all-02.gif"}},
      {ExportForm::AllGifNonTransparent, 1, "all.gif", {"all-01.gif", "all-02.gif"}},
      {ExportForm::AnimatedTransparent, 1, "anim.gif", {"anim.gif"}},
      {ExportForm::AnimatedNonTransparent, 1, "anim.gif", {"anim.gif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " form " + std::to_string(static_cast<int>(c.form)));
    // A new folder for each case: several cases write the same names, and the check of the entries
    // allows no file from an earlier one.
    TempDir out;
    ASSERT_EQ(Run(c.form, out.Path(c.output), c.frame), 0) << err_.str();
    std::string printed;
    for (const auto& name : c.files) printed += out.Path(name) + "\n";
    EXPECT_EQ(out_.str(), printed);
    EXPECT_EQ(err_.str(), "");
    std::vector<std::string> expectedEntries = c.files;
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(out.Entries(), expectedEntries);

    // Each file is what the writer makes of the frame as read, from a fresh encoder state.
    GifEncoderState gif;
    // The model lies in the fixture's folder, not in the output folder, and is overwritten for
    // each file compared.
    const std::string model = dir_.Path("model");
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      // A single file takes the chosen frame, so frame 2 is f[1]; numbered files take the frame at
      // their own position. The animated forms also come through here, but their writer is given
      // all the frames and ignores this one.
      const SprFrame& frame = c.files.size() == 1 ? f[static_cast<std::size_t>(c.frame - 1)] : f[i];
      WriteResult r;
      switch (c.form) {
        case ExportForm::Bitmap: case ExportForm::AllBitmap: r = testing_support::WriteBmp(h, frame, model); break;
        case ExportForm::GifTransparent: case ExportForm::AllGifTransparent: r = testing_support::WriteGif(gif, h, frame, model, true); break;
        case ExportForm::GifNonTransparent: case ExportForm::AllGifNonTransparent: r = testing_support::WriteGif(gif, h, frame, model, false); break;
        default: r = testing_support::WriteAnimation(gif, h, f, model, 2, c.form == ExportForm::AnimatedTransparent, {}); break;
      }
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(ReadFileBytes(out.Path(c.files[i])), ReadFileBytes(model)) << c.files[i];
    }
  }
}

TEST_F(ConverterRun, FailuresGiveExitCodesAndMessages) {
  // Asking for frame 3 of a two-frame sprite gives 2, like a wrong command line; a file that
  // cannot be read or written gives 1.
  EXPECT_EQ(Run(ExportForm::Bitmap, dir_.Path("x.bmp"), 3), 2) << "frame 3 of 2";
  EXPECT_NE(err_.str().find("there is no frame 3"), std::string::npos) << err_.str();

  // The message names the first numbered file, x-01.gif, not the path given as an argument, and no
  // path is printed because no file was made.
  EXPECT_EQ(Run(ExportForm::AllGifTransparent, dir_.Path("missing/x.gif")), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "pellmire-export: " + dir_.Path("missing/x-01.gif") +
                            ": No such file or directory\n");

  input_ = dir_.Path("absent.spr");
  EXPECT_EQ(Run(ExportForm::Bitmap, dir_.Path("x.bmp")), 1);
  EXPECT_FALSE(err_.str().empty());

  input_ = dir_.Path("wrong.spr");
  tools::SprLayout wrong;
  // Two bytes of the signature are changed and the rest of the layout keeps its defaults, so the
  // signature is the only reason to refuse the file.
  wrong.Signature[2] = 0x02;
  wrong.Signature[3] = 0x01;
  WriteFileBytes(input_, tools::BuildSpr(kArt, tools::RampFilePalette(), wrong));
  EXPECT_EQ(Run(ExportForm::AnimatedNonTransparent, dir_.Path("x.gif")), 1);
  EXPECT_EQ(err_.str(), "pellmire-export: " + input_ + ": not a sprite file: it does not start with the SPR signature\n");
  // One check for all the runs above: they share this folder, so an output, a temporary file or a
  // created "missing" folder from any of them would show up here.
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"in.spr", "wrong.spr"}));
}

// The program itself: exit codes as a shell sees them.
TEST_F(ConverterRun, ProgramExitCodes) {
  const std::string exe = PELLMIRE_EXPORT_EXE;
  struct Case {
    std::string args;
    int code;
  };
  // A form may be given by number as well as by name: 4 writes the numbered bitmaps b-01.bmp and
  // b-02.bmp, while 9 is no form and gives 2.
  const std::vector<Case> cases = {
      {"--form anim-transparent " + input_ + " " + dir_.Path("a.gif"), 0},
      {"--form 4 " + input_ + " " + dir_.Path("b.bmp"), 0},
      {"--info " + input_, 0},
      {"--form 9 " + input_ + " " + dir_.Path("c.gif"), 2},
      {"", 2},
      {"--form bmp --frame 5 " + input_ + " " + dir_.Path("d.bmp"), 2},
      {"--form bmp " + dir_.Path("none.spr") + " " + dir_.Path("e.bmp"), 1},
      {"--form gif89a " + input_ + " " + dir_.Path("no/f.gif"), 1},
  };
  for (const Case& c : cases) {
    // std::system returns a wait status, not the exit code, so it is taken apart below; a program
    // ended by a signal must not pass for one that returned a code.
    const int status = std::system((exe + " " + c.args + " >/dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args;
  }
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"a.gif", "b-01.bmp", "b-02.bmp", "in.spr"}));
}

// Standard output that checks, as each path is printed, that the file already has its name.
class NamedFilesOut : public std::streambuf {
 public:
  std::string text;
  std::vector<std::string> unnamed;  // printed before they existed

 protected:
  // The buffer never sets up a put area, so each character written arrives here at once. That lets
  // the check at a newline see the disk as it is while the path is being printed, not at some
  // later flush.
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c == '\n') {
      if (!std::filesystem::exists(line_)) unnamed.push_back(line_);
      line_.clear();
    } else {
      line_ += static_cast<char>(c);
    }
    text += static_cast<char>(c);
    return c;
  }

 private:
  // The path so far, without its newline; text keeps the newlines too.
  std::string line_;
};

std::vector<tools::ArtFrame> ManyFrames(int n) {
  std::vector<tools::ArtFrame> frames;
  for (int k = 0; k < n; ++k) {
    // The first pixel runs from 1 to 250 and then starts again, so it fits a byte, is never zero,
    // and differs between neighbouring frames.
    frames.push_back({4, 3, Bytes{static_cast<std::uint8_t>(k % 250 + 1), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}});
  }
  return frames;
}

std::string Numbered(const TempDir& dir, int k) {
  char name[32];
  // At least two digits, more when needed: 7 gives x-07.gif and 300 gives x-300.gif. This must
  // match the converter's own numbering.
  std::snprintf(name, sizeof name, "x-%02d.gif", k);
  return dir.Path(name);
}

// More numbered files than one group holds, made on several threads: each path is printed in
// frame order, and only once its file has its name; a rename that fails ends the list there and
// is the failure reported, and no temporary file is left.
TEST_F(ConverterRun, NumberedFilesArePrintedInOrderOnceTheyHaveTheirNames) {
  WriteFileBytes(input_, tools::BuildSpr(ManyFrames(700), tools::RampFilePalette()));
  // The whole sprite is only 700 x 12 = 8,400 pixels, so the amount of work per thread is set low
  // for the frames to be shared out. The setting outlasts this test, hence the last line.
  SetPixelsPerThread(16);
  // 0 stands for a run without a fault; 300 is the number of the file whose rename fails.
  for (const int failAt : {0, 300}) {
    SCOPED_TRACE(failAt);
    TempDir out;
    // The rename onto the chosen numbered name fails.
    testing_support::FaultLayer layer;
    if (failAt > 0) {
      // The fault is matched by file name without its folder, here x-300.gif, so the renames of
      // the other files go through.
      layer.Fail({.op = testing_support::FileOp::Rename, .error = EACCES,
                  .name = std::filesystem::path(Numbered(out, failAt)).filename().string()});
    }
    NamedFilesOut buffer;
    std::ostream printed(&buffer);
    int code = 0;
    {
      // The faults apply to the run only; the scope ends before the checks, which look at the real
      // files.
      ScopedFileLayer scope(layer);
      code = converter::RunCommand(OneFile(ExportForm::AllGifTransparent, input_, out.Path("x.gif"), 1, {"-j", "6"}),
                                   printed, err_);
    }
    std::string expected;
    // With the fault at 300 the list must hold 1 to 299, even if later frames were finished first
    // on other threads.
    for (int k = 1; k <= (failAt > 0 ? failAt - 1 : 700); ++k) expected += Numbered(out, k) + "\n";
    EXPECT_EQ(buffer.text, expected);
    EXPECT_EQ(buffer.unnamed, std::vector<std::string>{});
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with the prefix.
    for (const std::string& e : out.Entries()) EXPECT_EQ(e.rfind(".pellmire-", 0), std::string::npos) << e;
    if (failAt == 0) {
      EXPECT_EQ(code, 0) << err_.str();
      EXPECT_EQ(out.Entries().size(), 700u);
    } else {
      // Nothing is asked about the numbered files after the failed one: only that the list stops
      // before it, that it does not exist itself, and that no temporary file remains.
      EXPECT_EQ(code, 1);
      EXPECT_EQ(err_.str(), "pellmire-export: " + Numbered(out, failAt) + ": " +
                                std::strerror(EACCES) + "\n");
      EXPECT_FALSE(std::filesystem::exists(Numbered(out, failAt)));
    }
    // The stream is shared by both rounds, and the next one compares the whole text.
    err_.str("");
  }
  // A large value again, so that later tests in this process do not run with 16.
  SetPixelsPerThread(1 << 20);
}

// A many-input run whose group, replacing files that were there, cannot be put on the disk: every
// file of it fails on its own line, each input counts as failed, and the old files stay as they
// were, with nothing beside them. (New files are not synced, so only replaced ones can fail so.)
TEST_F(ConverterRun, AManyInputRunReportsEveryFileItsFailedSyncLost) {
  TempDir src;
  std::filesystem::create_directory(src.Path("sub"));
  for (const char* name : {"a.spr", "b.spr", "c.spr"}) {
    WriteFileBytes(src.Path(std::string("sub/") + name), tools::BuildSpr(kArt, tools::RampFilePalette()));
  }
  TempDir out;
  std::filesystem::create_directories(out.Path("o/sub"));
  for (const char* name : {"a.gif", "b.gif", "c.gif"}) WriteFileBytes(out.Path(std::string("o/sub/") + name), Bytes{9});
  // Every whole-file-system sync fails, and so does every file's own.
  testing_support::FaultLayer layer;
  layer.Fail({.op = testing_support::FileOp::SyncFileSystem, .error = EIO})
      .Fail({.op = testing_support::FileOp::SyncNamed, .error = EIO});
  const auto cmd = Command({"--form", "anim-transparent", "--out-dir", out.Path("o"), "-j", "3", src.dir().string()});
  std::ostringstream err;
  int code = 0;
  {
    ScopedFileLayer scope(layer);
    code = converter::RunCommand(cmd, out_, err);
  }
  EXPECT_EQ(code, 1);
  std::vector<std::string> lines;
  std::istringstream text(err.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end() - 1);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "pellmire-export: " + out.Path("o/sub/a.gif") + ": " + std::strerror(EIO),
                       "pellmire-export: " + out.Path("o/sub/b.gif") + ": " + std::strerror(EIO),
                       "pellmire-export: " + out.Path("o/sub/c.gif") + ": " + std::strerror(EIO),
                       "0 files converted, 3 failed"}));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out.dir())) {
    if (!e.is_directory()) left.push_back(e.path().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{out.Path("o/sub/a.gif"), out.Path("o/sub/b.gif"), out.Path("o/sub/c.gif")}));
  for (const std::string& old : left) EXPECT_EQ(ReadFileBytes(old), Bytes{9}) << old;
}

// What the converter syncs: a file that replaces one before its rename, a new file never, and with
// --sync one syncfs after the last rename; in the one-file form as in a many-input run.
TEST_F(ConverterRun, OnlyReplacedFilesAreSyncedAndSyncSyncsOnceAtTheEnd) {
  TempDir src;
  for (const char* name : {"a.spr", "b.spr", "c.spr"}) {
    WriteFileBytes(src.Path(name), tools::BuildSpr(kArt, tools::RampFilePalette()));
  }
  struct Case {
    const char* what;
    bool replacing;
    std::vector<std::string> extra;
    bool oneFile;
    std::ptrdiff_t syncsBefore, syncsAfter;  // syncfs or an fsync, before the first name taken, after the last
    bool unnamed = false;                    // new files made with no name (named by a link)
  };
  const std::vector<Case> cases = {
      {"new files", false, {}, false, 0, 0},
      {"replacing", true, {}, false, 1, 0},
      {"new files, --sync", false, {"--sync"}, false, 0, 1},
      {"replacing, --sync", true, {"--sync"}, false, 1, 1},
      {"new unnamed files", false, {}, false, 0, 0, true},
      {"new unnamed files, --sync", false, {"--sync"}, false, 0, 1, true},
      {"one new file", false, {}, true, 0, 0},
      {"one file replacing", true, {}, true, 1, 0},
      {"one new file, --sync", false, {"--sync"}, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir out;
    if (c.replacing) {
      for (const char* name : {"a.gif", "b.gif", "c.gif"}) WriteFileBytes(out.Path(name), Bytes{9});
    }
    std::vector<std::string> args = {"--form", "anim-transparent", "-j", "3"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    if (c.oneFile) {
      args.insert(args.end(), {src.Path("a.spr"), out.Path("a.gif")});
    } else {
      args.insert(args.end(), {"--out-dir", out.dir().string(), src.dir().string()});
    }
    const auto cmd = Command(args);
    testing_support::FaultLayer layer;
    layer.unnamedFiles = c.unnamed;
    std::ostringstream err;
    int code = 0;
    {
      ScopedFileLayer scope(layer);
      code = converter::RunCommand(cmd, out_, err);
    }
    EXPECT_EQ(code, 0) << err.str();
    for (const char* name : {"a.gif", "b.gif", "c.gif"}) {
      if (c.oneFile && name[0] != 'a') continue;
      EXPECT_EQ(ReadFileBytes(out.Path(name)).size() > 1, true) << name;
    }
    const std::vector<std::string> calls = layer.Calls(
        {testing_support::FileOp::Sync, testing_support::FileOp::SyncFileSystem, testing_support::FileOp::SyncNamed,
         testing_support::FileOp::Rename, testing_support::FileOp::Link});
    const auto isRename = [](const std::string& call) { return call.rfind("rename ", 0) == 0 || call.rfind("link ", 0) == 0; };
    const auto first = std::find_if(calls.begin(), calls.end(), isRename);
    const auto last = std::find_if(calls.rbegin(), calls.rend(), isRename).base();
    ASSERT_NE(first, calls.end());
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), isRename), c.oneFile ? 1 : 3);
    EXPECT_EQ(first - calls.begin(), c.syncsBefore) << testing::PrintToString(calls);
    EXPECT_EQ(calls.end() - last, c.syncsAfter) << testing::PrintToString(calls);
    if (c.syncsAfter == 1) {
      EXPECT_EQ(calls.back(), "syncfs");
    }
  }
}

}  // namespace
}  // namespace pellmire
