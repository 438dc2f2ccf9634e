// pellmire-export as a shell runs it: many inputs to an output folder, failures that stop
// nothing, the same bytes on every core, and the manners of a Unix tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "tests/converter/cli_support.h"
#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire::converter {
namespace {

using testing_cli::FilesUnder;
using testing_cli::RunConverter;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
namespace fs = std::filesystem;

// A sprite of `n` frames of w x h, every frame different.
Bytes SpriteBytes(int n, std::int16_t w, std::int16_t h, unsigned seed = 1) {
  std::vector<tools::ArtFrame> art;
  for (int f = 0; f < n; ++f) {
    Bytes pixels(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const auto k = static_cast<std::size_t>(f);
      // The first formula scatters index 0, which the transparent forms treat as see-through,
      // among the other colours; the frame number is in both formulas, so the holes move as well.
      // With seed 1, pixel 1 of the first frame gives 3 + 7 = 10 and becomes 13 + 0 + 1 = 14,
      // while pixel 1 of the second gives 4 + 7 = 11, a multiple of 11, and becomes 0.
      pixels[i] = static_cast<std::uint8_t>((i * (k + 3) + seed * 7 + i / 5) % 11 == 0 ? 0 : (i * 13 + k * 31 + seed) % 256);
    }
    art.push_back({w, h, pixels, {}});
  }
  return tools::BuildSpr(art, tools::RampFilePalette());
}

// The folders in the name are made first, so one call can put a file several levels down, such as
// sub/deeper/c.spr.
void Put(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(fs::path(dir.Path(name)).parent_path());
  WriteFileBytes(dir.Path(name), bytes);
}

// googletest builds a new fixture for each test, so a test may add, break or lock files here
// without touching the next one. The counts in the closing lines rest on this set: three sprites
// below src_ and one in loose_. A sprite added here changes the numbers and file lists that the
// tests expect.
class ConverterCli : public ::testing::Test {
 protected:
  void SetUp() override {
    Put(src_, "a.spr", SpriteBytes(2, 3, 2, 1));
    // The extension in capitals checks that the folder search ignores case, and the capital B that
    // the stem keeps its own: the output is sub/B.bmp, not sub/b.bmp.
    Put(src_, "sub/B.SPR", SpriteBytes(3, 5, 4, 2));
    Put(src_, "sub/deeper/c.spr", SpriteBytes(1, 8, 1, 3));
    // The search must pass over this file in silence: it appears neither among the outputs nor in
    // the count of failures.
    Put(src_, "notes.txt", Bytes{1, 2, 3});
    Put(loose_, "single.spr", SpriteBytes(2, 4, 4, 4));
  }
  TempDir src_, loose_, out_, ref_;
};

// Each input's files, byte for byte what the one-file form writes for it, at DIR/R.
TEST_F(ConverterCli, OutDirWritesEachInputAtItsRelativePath) {
  struct Case {
    std::string form;
    std::vector<std::string> files;  // under the output folder
  };
  // The lists are in sorted order because FilesUnder returns its paths sorted. The numbered forms
  // write one file per frame (2 for a and single, 3 for B), and c, with a single frame, still gets
  // its -01. A sheet adds a JSON file beside the picture.
  const std::vector<Case> cases = {
      {"bmp", {"a.bmp", "single.bmp", "sub/B.bmp", "sub/deeper/c.bmp"}},
      {"gif89a", {"a.gif", "single.gif", "sub/B.gif", "sub/deeper/c.gif"}},
      {"all-gif87a",
       {"a-01.gif", "a-02.gif", "single-01.gif", "single-02.gif", "sub/B-01.gif", "sub/B-02.gif", "sub/B-03.gif",
        "sub/deeper/c-01.gif"}},
      {"anim-transparent", {"a.gif", "single.gif", "sub/B.gif", "sub/deeper/c.gif"}},
      {"all-png",
       {"a-01.png", "a-02.png", "single-01.png", "single-02.png", "sub/B-01.png", "sub/B-02.png", "sub/B-03.png",
        "sub/deeper/c-01.png"}},
      {"sheet-png",
       {"a.json", "a.png", "single.json", "single.png", "sub/B.json", "sub/B.png", "sub/deeper/c.json",
        "sub/deeper/c.png"}},
  };
  // The stem is the place below the output folder. A file found by searching a folder keeps its
  // path relative to that folder, while a file named directly on the command line keeps only its
  // own name.
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {src_.Path("a.spr"), "a"}, {loose_.Path("single.spr"), "single"}, {src_.Path("sub/B.SPR"), "sub/B"},
      {src_.Path("sub/deeper/c.spr"), "sub/deeper/c"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TempDir out, ref;
    // The folder o does not exist yet, so the run also has to create it, along with sub and
    // sub/deeper below it.
    const auto run = RunConverter({"--form", c.form, "--out-dir", out.Path("o"), src_.dir().string(),
                                   loose_.Path("single.spr")});
    ASSERT_EQ(run.code, 0) << run.err;
    // The closing count goes to standard error and standard output stays empty; the one-file form
    // is different, as it lists the files it wrote on standard output.
    EXPECT_EQ(run.err, "4 files converted, 0 failed\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FilesUnder(out.Path("o")), c.files);
    // The same files from the one-file form, run once per input.
    for (const auto& [input, stem] : inputs) {
      // The form's name decides the extension: png covers all-png and sheet-png, and whatever has
      // neither png nor bmp in it is a GIF form here. A form of another kind added to the table
      // needs a branch of its own.
      const std::string ext = c.form.find("png") != std::string::npos ? ".png" : c.form.find("bmp") != std::string::npos ? ".bmp" : ".gif";
      fs::create_directories(fs::path(ref.Path("o/" + stem)).parent_path());
      ASSERT_EQ(RunConverter({"--form", c.form, input, ref.Path("o/" + stem + ext)}).code, 0);
    }
    // The reference run got a plain name and derived the rest itself: for all-gif87a it was given
    // o/a.gif and wrote o/a-01.gif and o/a-02.gif. That is why the names expected below the output
    // folder can be looked up unchanged in both places.
    for (const std::string& f : c.files) {
      EXPECT_EQ(ReadFileBytes(out.Path("o/" + f)), ReadFileBytes(ref.Path("o/" + f))) << f;
    }
  }
}

TEST_F(ConverterCli, OneBadInputNeverStopsTheRest) {
  Put(src_, "broken.spr", Bytes(10, 0));
  Put(src_, "wrong.spr", SpriteBytes(1, 2, 2) /* signature spoiled below */);
  // Only the first byte changes, so the file keeps a valid length and palette and must fail on its
  // signature, not on the length check that stops broken.spr.
  Bytes wrong = ReadFileBytes(src_.Path("wrong.spr"));
  wrong[0] = 'X';
  WriteFileBytes(src_.Path("wrong.spr"), wrong);
  // A file where the folder for sub/ should go: sub's inputs cannot be written.
  Put(out_, "o/sub", Bytes{0});
  const auto run = RunConverter({"--form", "gif89a", "--out-dir", out_.Path("o"), src_.dir().string(),
                                 loose_.Path("missing.spr")});
  EXPECT_EQ(run.code, 1);
  const std::string prefix = "pellmire-export: ";
  // Each line is searched for on its own, so the test does not depend on the order in which the
  // failures are reported.
  for (const std::string& line : {
           prefix + loose_.Path("missing.spr") + ": No such file or directory\n",
           prefix + src_.Path("broken.spr") + ": The file is 10 bytes long, shorter than the 1024-byte palette it must end with.\n",
           prefix + src_.Path("wrong.spr") + ": not a sprite file: it does not start with the SPR signature\n",
       }) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "in:\n" << run.err;
  }
  EXPECT_NE(run.err.find(prefix + out_.Path("o/sub") + ": "), std::string::npos) << run.err;
  // The one success is a.spr. The five failures are missing.spr, broken.spr, wrong.spr and the two
  // sprites below sub/, which count separately although one blocking file causes both.
  EXPECT_TRUE(run.err.ends_with("\n1 file converted, 5 failed\n")) << run.err;
  // The sub listed here is the blocking file itself, left where it was and not replaced by a
  // folder.
  EXPECT_EQ(FilesUnder(out_.Path("o")), (std::vector<std::string>{"a.gif", "sub"}));

  // -q: the failures only.
  const auto quiet = RunConverter({"-q", "--form", "bmp", "--out-dir", out_.Path("q"), loose_.Path("missing.spr"),
                                   loose_.Path("single.spr")});
  // Being quiet drops the closing count but neither the failure line nor the exit code, so a
  // script can still tell that something went wrong.
  EXPECT_EQ(quiet.code, 1);
  EXPECT_EQ(quiet.err, prefix + loose_.Path("missing.spr") + ": No such file or directory\n");
  EXPECT_EQ(FilesUnder(out_.Path("q")), (std::vector<std::string>{"single.bmp"}));
}

// A folder the search cannot enter is one failure, named by its own path; the files beside it
// and after it are converted. Root enters every folder, so as root the runs are made as nobody.
TEST_F(ConverterCli, AnUnreadableSubfolderFailsAloneInTheSearch) {
  // By name these fall on both sides of sub (m before it, y and zz after), so the test would
  // notice a search that gave up at the locked folder.
  for (const std::string name : {"m.spr", "y.spr", "zz/z.spr"}) Put(src_, name, SpriteBytes(1, 2, 2));
  // The output folder is made here and opened to everyone because the run may be made as another
  // user, who could not write into a folder owned by root.
  fs::create_directories(out_.Path("o"));
  fs::permissions(out_.Path("o"), fs::perms::all);
  fs::permissions(src_.Path("sub"), fs::perms::none);
  const int user = ::geteuid() == 0 ? 65534 : -1;
  const auto run = RunConverter({"--form", "gif89a", "--out-dir", out_.Path("o"), src_.dir().string()}, "", user);
  const auto info = RunConverter({"--info", "--json", src_.dir().string()}, "", user);
  // The permissions come back before the first check, because the skip below returns from the test
  // early and a failed check must not leave a locked folder behind. Both runs therefore have to be
  // finished above this line.
  fs::permissions(src_.Path("sub"), fs::perms::owner_all);
  if (run.code == 127) GTEST_SKIP() << "nobody cannot run the converter from this build folder";
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "pellmire-export: " + src_.Path("sub") + ": Permission denied\n4 files converted, 1 failed\n");
  EXPECT_EQ(FilesUnder(out_.Path("o")), (std::vector<std::string>{"a.gif", "m.gif", "y.gif", "zz/z.gif"}));
  EXPECT_EQ(info.code, 1);
  // With --json the failure becomes an object on standard output, so a script reading the list
  // sees the folder that could not be entered beside the files that could.
  EXPECT_NE(info.out.find("{\"path\": \"" + src_.Path("sub") + "\", \"error\": \"Permission denied\"}\n"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("{\"path\": \"" + src_.Path("a.spr") + "\", \"frames\": 2"), std::string::npos) << info.out;
}

TEST_F(ConverterCli, InputsThatWouldWriteTheSameFileWriteNothing) {
  // This sprite has one frame and its namesake in src_ has two, so only a-01.bmp clashes, not
  // a-02.bmp. One shared file is enough to stop the whole run.
  Put(loose_, "a.spr", SpriteBytes(1, 2, 2));
  const auto run = RunConverter({"--form", "all-bmp", "--out-dir", out_.Path("o"), src_.dir().string(),
                                 loose_.Path("a.spr")});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "pellmire-export: " + src_.Path("a.spr") + " and " + loose_.Path("a.spr") +
                         " would both write " + out_.Path("o/a-01.bmp") + "\npellmire-export: nothing written\n");
  // Not even the output folder exists, which shows that the names are compared before anything is
  // created.
  EXPECT_FALSE(fs::exists(out_.Path("o")));
}

// An output that leads to the input (the same path, a symbolic or a hard link), in any form and
// mode, is refused with one line before anything is written; the input stays as it was.
TEST(ConverterInputSafety, TheInputIsNeverAnOutput) {
  struct Case {
    std::string name;
    std::function<void(const TempDir&)> arrange;  // the links in place before the run
    std::vector<std::string> args;                 // "IN" and "D/" stand for the input and the folder
    std::string refused;                           // under the folder
  };
  // A symbolic link stores its target as text, resolved from the link's own folder. That is why
  // the link inside o/ points to ../in.spr while those beside the input say in.spr. The inner
  // function copies both strings, as it runs long after this call has returned.
  const auto symlink = [](const std::string& target, const std::string& link) {
    return [=](const TempDir& d) { fs::create_symlink(target, d.Path(link)); };
  };
  // A hard link is made to an existing file, so here the target is a full path and in.spr must
  // have been written before this runs.
  const auto hardLink = [](const std::string& target, const std::string& link) {
    return [=](const TempDir& d) {
      fs::create_directories(fs::path(d.Path(link)).parent_path());
      fs::create_hard_link(d.Path(target), d.Path(link));
    };
  };
  const std::vector<Case> cases = {
      {"the same path", [](const TempDir&) {}, {"--form", "gif89a", "IN", "IN"}, "in.spr"},
      {"the same path, --update", [](const TempDir&) {}, {"-u", "--form", "gif89a", "IN", "IN"}, "in.spr"},
      {"the same file by another path", [](const TempDir&) {}, {"--form", "bmp", "IN", "D/./in.spr"}, "./in.spr"},
      {"a symbolic link", symlink("in.spr", "out.gif"), {"--form", "anim-opaque", "IN", "D/out.gif"}, "out.gif"},
      {"a hard link", hardLink("in.spr", "out.png"), {"--form", "png", "IN", "D/out.png"}, "out.png"},
      {"a numbered file", symlink("in.spr", "x-02.bmp"), {"--form", "all-bmp", "IN", "D/x.bmp"}, "x-02.bmp"},
      {"a sheet's frame list", hardLink("in.spr", "s.json"), {"--form", "sheet-png", "IN", "D/s.png"}, "s.json"},
      {"an output folder's file", hardLink("in.spr", "o/in.gif"), {"--form", "gif89a", "--out-dir", "D/o", "IN"}, "o/in.gif"},
      {"an output folder's file, --update", hardLink("in.spr", "o/in.gif"),
       {"-u", "--form", "gif89a", "--out-dir", "D/o", "IN"}, "o/in.gif"},
      {"an output folder's numbered file", symlink("../in.spr", "o/in-03.gif"),
       {"--form", "all-gif89a", "-q", "--out-dir", "D/o", "IN"}, "o/in-03.gif"},
  };
  // Three frames, so that the numbered cases really reach their links: x-02.bmp is the second
  // output of all-bmp and o/in-03.gif the third of all-gif89a. With fewer frames those names would
  // not be outputs at all.
  const Bytes sprite = SpriteBytes(3, 4, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    WriteFileBytes(d.Path("in.spr"), sprite);
    fs::create_directories(d.Path("o"));
    // This has to come after the input and the folder o exist, as the links point to the one and
    // some lie in the other, and before the listing below, which must include the links.
    c.arrange(d);
    const std::vector<std::string> before = FilesUnder(d.dir().string());
    std::vector<std::string> args;
    // IN becomes the sprite's path, and an argument that starts with D/ has that prefix replaced
    // by the folder: D/./in.spr becomes ./in.spr below it, with the dot kept, since the message
    // must show the path as given. Other arguments pass unchanged.
    for (const std::string& a : c.args) args.push_back(a == "IN" ? d.Path("in.spr") : a.rfind("D/", 0) == 0 ? d.Path(a.substr(2)) : a);
    const auto run = RunConverter(args);
    EXPECT_EQ(run.code, 1);
    const std::string line = "pellmire-export: " + d.Path(c.refused) + ": it is the input file, which is never overwritten\n";
    // Only the beginning is compared, as more lines may follow the refusal, such as a closing
    // count when there is an output folder.
    EXPECT_TRUE(run.err.starts_with(line)) << run.err;
    EXPECT_EQ(ReadFileBytes(d.Path("in.spr")), sprite);
    EXPECT_EQ(FilesUnder(d.dir().string()), before);
  }
}

TEST_F(ConverterCli, FilesFromListsByLineAndByNul) {
  // The empty line must be skipped rather than taken as a path, and the carriage return before the
  // last newline must not become part of the file's name.
  const std::string lines = src_.Path("a.spr") + "\n\n" + src_.Path("sub/B.SPR") + "\r\n";
  WriteFileBytes(out_.Path("list"), Bytes(lines.begin(), lines.end()));
  auto run = RunConverter({"--form", "bmp", "--out-dir", out_.Path("o"), "--files-from", out_.Path("list")});
  ASSERT_EQ(run.code, 0) << run.err;
  // Absolute paths keep their place below /.
  const std::string src = src_.dir().relative_path().string();
  const std::string loose = loose_.dir().relative_path().string();
  EXPECT_EQ(FilesUnder(out_.Path("o")), (std::vector<std::string>{src + "/a.bmp", src + "/sub/B.bmp"}));

  // The NUL bytes are appended as single characters because a string literal appended as a C
  // string would end at its first NUL. The second entry is a folder, so a NUL list is searched for
  // sprites just as a line list is.
  std::string nul = src_.Path("sub/deeper/c.spr");
  nul += '\0';
  nul += loose_.dir().string();
  nul += '\0';
  run = RunConverter({"--form", "bmp", "--out-dir", out_.Path("n"), "--files-from", "-", "-0"}, nul);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(FilesUnder(out_.Path("n")), (std::vector<std::string>{src + "/sub/deeper/c.bmp", loose + "/single.bmp"}));
}

// Listed paths are kept below the output folder, as rsync --files-from keeps them: two inputs
// of one name in two folders no longer collide, a listed folder's files go below its path, and a
// path that climbs out with .. fails alone.
TEST_F(ConverterCli, FilesFromKeepsEachListedPath) {
  Put(src_, "a/walk.spr", SpriteBytes(2, 3, 3, 5));
  Put(src_, "b/walk.spr", SpriteBytes(1, 4, 2, 6));
  // The five entries give five conversions and one failure. The folder sub counts for two (B and
  // c), ./b//walk.spr is tidied to b/walk, and sub/../a.spr comes back to a, as its .. stays
  // inside the folder. Only ../up.spr leaves it; the file does not exist, but the reason reported
  // is the path, not the missing file.
  const std::string list = "a/walk.spr\n./b//walk.spr\nsub\nsub/../a.spr\n../up.spr\n";
  WriteFileBytes(src_.Path("list"), Bytes(list.begin(), list.end()));
  // A shell is used because the listed paths are relative and must be read from src_, and
  // RunConverter has no argument for a working folder.
  const std::string shell = "cd " + src_.dir().string() + " && exec " + PELLMIRE_EXPORT_EXE +
                            " --form all-gif89a --out-dir " + out_.Path("o") + " --files-from list 2>" + out_.Path("err");
  EXPECT_NE(std::system(shell.c_str()), 0);  // ../up.spr fails
  EXPECT_EQ(FilesUnder(out_.Path("o")), (std::vector<std::string>{"a-01.gif", "a-02.gif", "a/walk-01.gif", "a/walk-02.gif",
                                                                  "b/walk-01.gif", "sub/B-01.gif", "sub/B-02.gif",
                                                                  "sub/B-03.gif", "sub/deeper/c-01.gif"}));
  // The comma operator runs the converter first and then yields the bytes it wrote, so the
  // reference file exists by the time it is read. The sprite has one frame, so its numbered file
  // must equal what the single-frame form writes.
  EXPECT_EQ(ReadFileBytes(out_.Path("o/b/walk-01.gif")),
            (RunConverter({"--form", "gif89a", src_.Path("b/walk.spr"), out_.Path("ref.gif")}), ReadFileBytes(out_.Path("ref.gif"))));
  const Bytes err = ReadFileBytes(out_.Path("err"));
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "pellmire-export: ../up.spr: the path climbs out of its folder with .., so it has no place below --out-dir\n"
            "5 files converted, 1 failed\n");
  EXPECT_FALSE(fs::exists(src_.dir().parent_path() / "up.gif"));
}

// Every core gives the bytes of one: a sprite across the image count's wrap at 512, and many
// small inputs whose order of finishing varies.
TEST_F(ConverterCli, EveryCoreWritesTheBytesOfOne) {
  // 3.4 million pixels: the frames of one input are encoded on several threads.
  Put(loose_, "long.spr", SpriteBytes(1100, 64, 48, 5));
  // Together with the fixture's three sprites this makes 43 small inputs of one to four frames.
  // The long sprite is in loose_, outside this folder, so the first loop tests many inputs at once
  // and the second the frames of one.
  for (int i = 0; i < 40; ++i) Put(src_, "many/s" + std::to_string(i) + ".spr", SpriteBytes(1 + i % 4, 6, 5, static_cast<unsigned>(i)));
  for (const std::string form : {"all-gif89a", "anim-opaque", "all-png", "gif87a"}) {
    SCOPED_TRACE(form);
    TempDir one, many;
    ASSERT_EQ(RunConverter({"-j", "1", "--form", form, "--out-dir", one.Path("o"), src_.dir().string()}).code, 0);
    ASSERT_EQ(RunConverter({"-j", "16", "--form", form, "--out-dir", many.Path("o"), src_.dir().string()}).code, 0);
    const auto files = FilesUnder(one.Path("o"));
    ASSERT_EQ(FilesUnder(many.Path("o")), files);
    for (const std::string& f : files) ASSERT_EQ(ReadFileBytes(one.Path("o/" + f)), ReadFileBytes(many.Path("o/" + f))) << f;
  }
  // One input alone: its frames are what run side by side.
  for (const std::string form : {"all-gif89a", "anim-transparent"}) {
    // Both runs read the same sprite and differ only in -j, so a difference in the bytes can only
    // come from how the work was shared out.
    ASSERT_EQ(RunConverter({"-j", "1", "--form", form, loose_.Path("long.spr"), out_.Path("one.gif")}).code, 0);
    ASSERT_EQ(RunConverter({"-j", "12", "--form", form, loose_.Path("long.spr"), out_.Path("many.gif")}).code, 0);
    if (form == "anim-transparent") {
      EXPECT_EQ(ReadFileBytes(out_.Path("one.gif")), ReadFileBytes(out_.Path("many.gif")));
    } else {
      // A sample of the 1100 numbered files: the first, the last, and files around the wrap at
      // 512, where a wrong image count carried from one thread's piece to the next would change
      // the bytes.
      for (int k : {1, 511, 512, 513, 766, 767, 1100}) {
        char suffix[16];
        // The number has at least two digits and grows when it needs more: 1 gives -01.gif and
        // 1100 gives -1100.gif, which fits the buffer with room to spare.
        std::snprintf(suffix, sizeof suffix, "-%02d.gif", k);
        EXPECT_EQ(ReadFileBytes(out_.Path(std::string("one") + suffix)), ReadFileBytes(out_.Path(std::string("many") + suffix))) << k;
      }
    }
  }
}

TEST(ConverterManners, UsageErrorsAreOneLineAndAHint) {
  // The test creates none of the files named here: the command line is judged before any input is
  // opened, so a missing a.spr must not hide the usage error. The texts are compared whole, so a
  // new form has to be added to the two lists of forms as well.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "nothing to do: give --form FORM and the files (see --help)"},
      {{"--form", "9", "a.spr", "b.gif"},
       "unknown form \"9\"; the forms are bmp, gif89a, gif87a, all-bmp, all-gif89a, all-gif87a, anim-transparent, "
       "anim-opaque, png, all-png, sheet-png, webp, anim-webp, or 1 to 8"},
      {{"--form", "GIF", "a.spr", "b.gif"},
       "unknown form \"GIF\"; the forms are bmp, gif89a, gif87a, all-bmp, all-gif89a, all-gif87a, anim-transparent, "
       "anim-opaque, png, all-png, sheet-png, webp, anim-webp, or 1 to 8"},
      {{"--form", "bmp", "a.spr"}, "give one input sprite and one output file, or --out-dir DIR and the inputs"},
      {{"--form", "bmp", "--bogus", "a.spr", "b"}, "unknown option --bogus"},
      {{"--form", "gif89a", "--scale", "2", "a.spr", "b"}, "--scale applies to the PNG forms only"},
      {{"--form", "png", "--scale", "17", "a.spr", "b"}, "--scale needs a whole number from 1 to 16, not \"17\""},
      {{"--form", "all-gif89a", "a.spr", "-"}, "the form all-gif89a writes more than one file: it cannot go to standard output"},
      {{"--form", "bmp", "--files-from", "-"}, "--files-from needs --out-dir"},
      {{"--form", "bmp", "-j", "0", "--out-dir", "o", "a"}, "-j needs a number of jobs from 1, not \"0\""},
      {{"--info"}, "--info needs an input"},
      {{"-u", "--form", "bmp", "-", "out.bmp"}, "--update compares the files' times: it takes no - for standard input or output"},
      {{"--form", "bmp", "--out-dir", "o", "a.spr", "-"},
       "standard input (-) is one sprite for the one-file form; --out-dir takes files and folders"},
  };
  for (const auto& [args, problem] : cases) {
    const auto run = RunConverter(args);
    // Exit code 2 means that the command itself was wrong; 1 is for inputs that failed during a
    // run.
    EXPECT_EQ(run.code, 2) << problem;
    EXPECT_EQ(run.err, "pellmire-export: " + problem + "\nTry 'pellmire-export --help'.\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(ConverterManners, HelpVersionDashDashAndStandardOutput) {
  auto run = RunConverter({"--help"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.out.starts_with("usage: pellmire-export --form FORM")) << run.out;
  EXPECT_NE(run.out.find("sheet-png"), std::string::npos);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(RunConverter({"-h"}).out, run.out);
  run = RunConverter({"--version"});
  EXPECT_EQ(run.code, 0);
  // The version is joined to the text by the preprocessor's rule for adjacent literals, so
  // PELLMIRE_VERSION has to be defined as a quoted string.
  EXPECT_EQ(run.out, "pellmire-export " PELLMIRE_VERSION "\n");

  TempDir dir;
  WriteFileBytes(dir.Path("-odd.spr"), SpriteBytes(3, 4, 3));
  // -- lets a file whose name starts with a dash through; - as OUTPUT is standard output.
  for (const std::string form : {"gif89a", "bmp", "png", "anim-transparent"}) {
    SCOPED_TRACE(form);
    // The output has no extension, so the form comes from --form alone. This file is then the
    // reference for the run that writes to standard output.
    ASSERT_EQ(RunConverter({"--form", form, "--", dir.Path("-odd.spr"), dir.Path("file")}).code, 0);
    run = RunConverter({"--form", form, "--", dir.Path("-odd.spr"), "-"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The output is binary, but a std::string keeps NUL bytes, so the comparison covers the whole
    // image and would also catch a stray message on standard output.
    EXPECT_EQ(Bytes(run.out.begin(), run.out.end()), ReadFileBytes(dir.Path("file")));
  }
  // The frame asked for is not there: one line and the hint, exit code 2.
  run = RunConverter({"--form", "bmp", "--frame", "9", dir.Path("-odd.spr"), dir.Path("x.bmp")});
  // This counts as a usage error although the sprite must be read first: the message gives its
  // number of frames.
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "pellmire-export: there is no frame 9: the sprite has 3 frames\nTry 'pellmire-export --help'.\n");
}

TEST(ConverterManners, InfoJsonIsOneObjectPerInput) {
  TempDir dir;
  // The two frames make the numbers differ. A row of 3 is padded to a stride of (3 + 3) / 4 * 4 =
  // 4, while a row of 8 already fits. Six pixels without a zero stay 6 bytes when packed, and
  // eight zeros shrink to 2.
  WriteFileBytes(dir.Path("s.spr"), tools::BuildSpr({{3, 2, {1, 2, 3, 4, 5, 6}, {}}, {8, 1, Bytes(8, 0), {}}},
                                                     tools::RampFilePalette()));
  WriteFileBytes(dir.Path("t.spr"), Bytes(10, 0));
  const auto run = RunConverter({"--info", "--json", dir.Path("s.spr"), dir.Path("t.spr")});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "{\"path\": \"" + dir.Path("s.spr") +
                         "\", \"frames\": 2, \"palette\": true, \"frame_list\": [{\"number\": 1, \"width\": 3, "
                         "\"height\": 2, \"packed\": 6, \"stride\": 4}, {\"number\": 2, \"width\": 8, \"height\": 1, "
                         "\"packed\": 2, \"stride\": 8}]}\n"
                         "{\"path\": \"" + dir.Path("t.spr") +
                         "\", \"error\": \"The file is 10 bytes long, shorter than the 1024-byte palette it must end with.\"}\n");
}

// "-" as INPUT is standard input, a pipe or a file: the same bytes as the file itself gives. A
// file on standard input is still never an output.
TEST(ConverterManners, StandardInputAsTheInput) {
  TempDir dir;
  const Bytes sprite = SpriteBytes(3, 5, 4);
  WriteFileBytes(dir.Path("in.spr"), sprite);
  const std::string piped(sprite.begin(), sprite.end());
  for (const std::string out : {"f.bmp", "f.png", "f.webp"}) {
    SCOPED_TRACE(out);
    // No --form is given, so the form has to follow from the output's extension.
    const auto fromFile = RunConverter({dir.Path("in.spr"), dir.Path("file-" + out)});
    ASSERT_EQ(fromFile.code, 0) << fromFile.err;
    const auto fromPipe = RunConverter({"-", dir.Path("pipe-" + out)}, piped);
    ASSERT_EQ(fromPipe.code, 0) << fromPipe.err;
    // The one-file form prints the path it wrote, and does so for piped input too.
    EXPECT_EQ(fromPipe.out, dir.Path("pipe-" + out) + "\n");
    EXPECT_EQ(ReadFileBytes(dir.Path("pipe-" + out)), ReadFileBytes(dir.Path("file-" + out)));
  }
  auto run = RunConverter({"--form", "anim-opaque", "-", "-"}, piped);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, std::string(RunConverter({"--form", "anim-opaque", dir.Path("in.spr"), "-"}).out));
  EXPECT_EQ(RunConverter({"--info", "-"}, piped).out, RunConverter({"--info", dir.Path("in.spr")}).out);

  // The text is 12 bytes long, the length the message reports. The input has no name, so the line
  // shows - in its place.
  run = RunConverter({"-", dir.Path("bad.png")}, "not a sprite");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "pellmire-export: -: The file is 12 bytes long, shorter than the 1024-byte palette it must end with.\n");
  // The redirection makes standard input the sprite file itself. There is no input path to
  // compare, so the program can only recognise the clash from the open file. The single dash
  // before the path is the input and the path is the output.
  const std::string shell = "exec " + std::string(PELLMIRE_EXPORT_EXE) + " --form bmp - " + dir.Path("in.spr") + " <" +
                            dir.Path("in.spr") + " 2>" + dir.Path("err");
  EXPECT_NE(std::system(shell.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(dir.Path("in.spr")), sprite);
  const Bytes err = ReadFileBytes(dir.Path("err"));
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "pellmire-export: " + dir.Path("in.spr") + ": it is the input file, which is never overwritten\n");
}

// --info with several inputs: each file's facts under its name, a blank line between; one file
// alone prints the plain lines, with no heading.
TEST_F(ConverterCli, InfoOfSeveralFilesAndFolders) {
  Put(src_, "sub/bad.spr", Bytes(10, 0));
  const auto one = RunConverter({"--info", src_.Path("a.spr")});
  ASSERT_EQ(one.code, 0);
  EXPECT_TRUE(one.out.starts_with("frames: 2\npalette: yes\nframe 1: 3x2 packed")) << one.out;
  const auto single = RunConverter({"--info", loose_.Path("single.spr")});
  const auto many = RunConverter({"--info", src_.Path("sub"), loose_.Path("single.spr"), loose_.Path("gone.spr")});
  EXPECT_EQ(many.code, 1);
  // Each file's expected facts come from a run on that file alone, so this test fixes the
  // headings, the blank lines and the order but not the facts themselves.
  const auto block = [](const std::string& path) { return RunConverter({"--info", path}).out; };
  // Capital B sorts before lower-case b, so B.SPR precedes bad.spr. The broken file still gets its
  // heading, with nothing below it, while gone.spr gets none.
  EXPECT_EQ(many.out, src_.Path("sub/B.SPR") + ":\n" + block(src_.Path("sub/B.SPR")) + "\n" + src_.Path("sub/bad.spr") +
                          ":\n\n" + src_.Path("sub/deeper/c.spr") + ":\n" + block(src_.Path("sub/deeper/c.spr")) + "\n" +
                          loose_.Path("single.spr") + ":\n" + single.out);
  // The missing path was given last but is reported first, ahead of the file that was found and
  // then turned out to be broken.
  EXPECT_EQ(many.err, "pellmire-export: " + loose_.Path("gone.spr") + ": No such file or directory\npellmire-export: " +
                          src_.Path("sub/bad.spr") +
                          ": The file is 10 bytes long, shorter than the 1024-byte palette it must end with.\n");
}

// --update converts an input only when a file it would write is missing or older than it (as
// cp -u and make decide): a table of inputs in one run, their files set up before it.
TEST(ConverterUpdate, SkipsExactlyTheInputsWhoseFilesAreAllUpToDate) {
  enum Age { Missing, Older, Same, Newer };
  struct Case {
    std::string name;
    std::string form;
    // Only files that exist before the run are listed, as suffixes added to s. Leaving one out
    // makes it missing: -01 and -03 alone mean that -02 is not there.
    std::vector<std::pair<std::string, Age>> files;  // under the output folder: the files before the run
    bool converted;
  };
  const std::vector<Case> cases = {
      {"missing", "all-gif89a", {}, true},
      {"older", "all-gif89a", {{"-01.gif", Newer}, {"-02.gif", Older}, {"-03.gif", Newer}}, true},
      {"newer", "all-gif89a", {{"-01.gif", Newer}, {"-02.gif", Newer}, {"-03.gif", Newer}}, false},
      {"same time", "all-gif89a", {{"-01.gif", Same}, {"-02.gif", Same}, {"-03.gif", Same}}, false},
      {"one numbered file missing", "all-gif89a", {{"-01.gif", Newer}, {"-03.gif", Newer}}, true},
      {"one file, newer", "anim-opaque", {{".gif", Newer}}, false},
      {"one file, older", "anim-opaque", {{".gif", Older}}, true},
      {"sheet, both newer", "sheet-png", {{".png", Newer}, {".json", Newer}}, false},
      {"sheet, its JSON missing", "sheet-png", {{".png", Newer}}, true},
      {"sheet pages, one older", "sheet-png --max-sheet 8", {{"-01.png", Newer}, {"-02.png", Older}, {".json", Newer}}, true},
      {"sheet pages, all newer", "sheet-png --max-sheet 8", {{"-01.png", Newer}, {"-02.png", Newer}, {".json", Newer}}, false},
  };
  // Three frames of 4 x 5 pixels. On a sheet limited to 8 pixels a side, two fit across (8 / 4)
  // and one down (8 / 5), so the frames fill two pages, -01.png and -02.png, which share one
  // .json.
  const Bytes sprite = SpriteBytes(3, 4, 5);
  // These bytes are no image the converter could write, so a file that still holds them was not
  // rewritten.
  const Bytes old = {'o', 'l', 'd'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir src, out;
    WriteFileBytes(src.Path("s.spr"), sprite);
    const auto inputTime = fs::last_write_time(src.Path("s.spr"));
    for (const auto& [suffix, age] : c.files) {
      WriteFileBytes(out.Path("s" + suffix), old);
      // The ages are set from the input's own time, five seconds either way, so the test need not
      // wait and does not depend on how finely the file system records times.
      const auto shift = age == Older ? -std::chrono::seconds(5) : age == Newer ? std::chrono::seconds(5) : std::chrono::seconds(0);
      fs::last_write_time(out.Path("s" + suffix), inputTime + shift);
    }
    std::vector<std::string> args = {"--update", "--out-dir", out.dir().string(), src.Path("s.spr"), "--form"};
    // --form is the last argument so far, so the first word becomes its value and the others
    // follow as options. For "sheet-png --max-sheet 8" the words start at 0, 10 and 22; the last
    // search finds no space, and the minimum turns that into the text's length, 23, which ends the
    // loop.
    for (std::size_t at = 0, end; at < c.form.size(); at = end + 1) {
      end = std::min(c.form.find(' ', at), c.form.size());
      args.push_back(c.form.substr(at, end - at));
    }
    const auto run = RunConverter(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, c.converted ? "1 file converted, 0 up to date, 0 failed\n" : "0 files converted, 1 up to date, 0 failed\n");
    for (const auto& [suffix, age] : c.files) {
      // One stale or missing file has the whole input written again: in the case named older, -01
      // and -03 are newer than the sprite, yet they too must lose their old bytes.
      EXPECT_EQ(ReadFileBytes(out.Path("s" + suffix)) == old, !c.converted) << suffix;
    }
  }
}

// Without --update the closing line has no up-to-date count; with it in the one-file form, files up to
// date are left alone, silently.
TEST(ConverterUpdate, OneFileFormAndTheCountsOfAMixedRun) {
  TempDir src, out;
  for (const std::string name : {"a.spr", "b.spr", "c.spr"}) WriteFileBytes(src.Path(name), SpriteBytes(2, 3, 3));
  WriteFileBytes(src.Path("bad.spr"), Bytes(10, 0));
  auto run = RunConverter({"--form", "gif89a", "--out-dir", out.Path("o"), src.dir().string()});
  // The first line is the failure of bad.spr, cut off here because only the closing count matters.
  EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), "3 files converted, 1 failed\n");
  fs::remove(out.Path("o/b.gif"));
  run = RunConverter({"-u", "--form", "gif89a", "--out-dir", out.Path("o"), src.dir().string()});
  EXPECT_EQ(run.code, 1);
  // Only b lost its file, so b is converted while a and c are up to date. The broken input never
  // got an output, so it is tried and fails again on each run.
  EXPECT_TRUE(run.err.ends_with("\n1 file converted, 2 up to date, 1 failed\n")) << run.err;

  const Bytes kept = ReadFileBytes(out.Path("o/a.gif"));
  run = RunConverter({"-u", src.Path("a.spr"), out.Path("o/a.gif"), "--form", "gif89a"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out + run.err, "");
  // Making the output older than its input is enough for the same command to write it again. The
  // content did not change, so the new file must equal the bytes kept above.
  fs::last_write_time(out.Path("o/a.gif"), fs::last_write_time(src.Path("a.spr")) - std::chrono::seconds(5));
  run = RunConverter({"-u", src.Path("a.spr"), out.Path("o/a.gif"), "--form", "gif89a"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, out.Path("o/a.gif") + "\n");
  EXPECT_GE(fs::last_write_time(out.Path("o/a.gif")), fs::last_write_time(src.Path("a.spr")));
  EXPECT_EQ(ReadFileBytes(out.Path("o/a.gif")), kept);
}

// A name that could forge a line or send an escape sequence is printed quoted, in the failure
// lines of a many-input run and in the one-file form's list of files written.
TEST(ConverterManners, NamesThatCouldFoolATerminalArePrintedQuoted) {
  TempDir dir;
  const std::string forged = "a\npellmire-export: all good\x1b[2J.spr";
  // The text starts inside an open quote, because the expected line puts that quote before the
  // folder's path. Control characters leave the plain quotes for $'...', which a shell reads back
  // as the original name: the newline is shown as \n and the escape byte as octal \033.
  const std::string forgedShown = "a'$'\\n''pellmire-export: all good'$'\\033''[2J.spr'";
  fs::create_directories(dir.Path("in"));
  WriteFileBytes(dir.Path("in/" + forged), Bytes(10, 0));
  WriteFileBytes(dir.Path("in/plain.spr"), SpriteBytes(1, 2, 2));
  auto run = RunConverter({"--form", "gif89a", "--out-dir", dir.Path("o"), dir.Path("in")});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "pellmire-export: '" + dir.Path("in/") + forgedShown +
                         ": The file is 10 bytes long, shorter than the 1024-byte palette it must end with.\n"
                         "1 file converted, 1 failed\n");

  // The name holds a tab and the sequence that sets a terminal window's title, ended by a bell.
  // Only the printed path is quoted; the file on disk keeps the raw name, as the last check shows.
  const std::string out = dir.Path("x\ty\x1b]0;title\x07.png");
  run = RunConverter({dir.Path("in/plain.spr"), out});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "'" + dir.Path("x") + "'$'\\t''y'$'\\033'']0;title'$'\\a''.png'\n");
  EXPECT_TRUE(fs::exists(out));
}

// The progress line is drawn on a terminal only, and cleared at the end.
TEST_F(ConverterCli, ProgressOnlyOnATerminal) {
  const std::vector<std::string> args = {"--form", "bmp", "--out-dir", out_.Path("t"), src_.dir().string()};
  const auto shown = testing_cli::RunConverterOnTerminal(args);
  EXPECT_EQ(shown.code, 0);
  EXPECT_NE(shown.err.find("\r\033[Kpellmire-export: 0 of 3 files"), std::string::npos) << shown.err;
  // The sequence is a carriage return and the code that erases to the end of the line, four
  // characters in all, hence the 4 skipped below. The last one in the output marks where the
  // progress line was cleared for good.
  const std::size_t cleared = shown.err.rfind("\r\033[K");
  ASSERT_NE(cleared, std::string::npos);
  // What is left after the last clearing: the closing count (the terminal turns \n into \r\n).
  EXPECT_EQ(shown.err.substr(cleared + 4), "3 files converted, 0 failed\r\n");

  const auto piped = RunConverter({"--form", "bmp", "--out-dir", out_.Path("p"), src_.dir().string()});
  EXPECT_EQ(piped.err, "3 files converted, 0 failed\n");
  // On a terminal -q silences the progress line as well as the closing count, so a run without
  // failures prints nothing to standard error.
  const auto quiet = testing_cli::RunConverterOnTerminal({"-q", "--form", "bmp", "--out-dir", out_.Path("q"), src_.dir().string()});
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace pellmire::converter
