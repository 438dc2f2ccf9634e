// The converter's command line read from its table of options: forms by name and number, the
// GNU spellings of options and values, the mode each line asks for, and the one-line problems.
#include <gtest/gtest.h>

#include <optional>

#include "converter/command_line.h"
#include "converter/options.h"

namespace pellmire::converter {
namespace {

// Feeds argument lists to ParseCommand as the program would receive them and compares the returned
// command, or the text left in a UsageError, with rows in local tables. ParseFormName and
// FormNameList are also checked directly, since the wording of several problems depends on the
// form names. A failed parse returns no command and leaves a problem and a hint in the error, so
// the tests look at the command only after a check that it exists. The expected problems are
// compared as whole strings, so a change of wording in the parser must be made here too.
TEST(ConverterArgs, FormsByNameAndByNumber) {
  const std::vector<std::pair<std::string, ExportForm>> forms = {
      {"bmp", ExportForm::Bitmap},           {"1", ExportForm::Bitmap},
      {"gif89a", ExportForm::GifTransparent}, {"2", ExportForm::GifTransparent},
      {"gif87a", ExportForm::GifNonTransparent}, {"3", ExportForm::GifNonTransparent},
      {"all-bmp", ExportForm::AllBitmap}, {"4", ExportForm::AllBitmap},
      {"all-gif89a", ExportForm::AllGifTransparent}, {"5", ExportForm::AllGifTransparent},
      {"all-gif87a", ExportForm::AllGifNonTransparent}, {"6", ExportForm::AllGifNonTransparent},
      {"anim-transparent", ExportForm::AnimatedTransparent}, {"7", ExportForm::AnimatedTransparent},
      {"anim-opaque", ExportForm::AnimatedNonTransparent}, {"8", ExportForm::AnimatedNonTransparent},
      {"png", ExportForm::Png}, {"all-png", ExportForm::AllPng}, {"sheet-png", ExportForm::SheetPng},
  };
  // The numbers stand for the first eight forms in order, so "4" and "all-bmp" both give
  // AllBitmap. The PNG forms have names only.
  for (const auto& [text, form] : forms) EXPECT_EQ(ParseFormName(text), form) << text;
  // The match is exact and covers the whole text: "BMP" fails on case, "1x" on its trailing
  // letter, and "9" because the numbers stop at 8 although there are more forms than that.
  for (const char* bad : {"0", "9", "10", "BMP", "gif", "", "1x", "-1"}) EXPECT_FALSE(ParseFormName(bad)) << bad;
}

TEST(ConverterArgs, GoodAndBadOneFileLines) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    // Compared only when ok is true; the 0 in the failing rows is filler, as a real frame number
    // starts at 1.
    std::int32_t frame;
  };
  // Options may stand before, between or after the operands. A line without --frame gets frame 1,
  // even for all-bmp, but giving --frame to a form that writes all frames is refused. Frame 0 is
  // refused because frames count from 1, and a repeated --form is an error rather than the last
  // one winning.
  const std::vector<Case> cases = {
      {{"--form", "bmp", "in.spr", "out.bmp"}, true, 1},
      {{"--form", "gif87a", "--frame", "3", "in.spr", "out.gif"}, true, 3},
      {{"in.spr", "--frame", "2", "out.gif", "--form", "2"}, true, 2},
      {{"--form", "all-bmp", "in.spr", "out.bmp"}, true, 1},
      {{"in.spr", "out.gif"}, false, 0},
      {{"--form", "bmp", "in.spr"}, false, 0},
      {{"--form", "bmp", "a", "b", "c"}, false, 0},
      {{"--form", "jpeg", "in.spr", "out.jpg"}, false, 0},
      {{"--form"}, false, 0},
      {{"--form", "bmp", "--frame", "0", "in.spr", "out.bmp"}, false, 0},
      {{"--form", "bmp", "--frame", "x", "in.spr", "out.bmp"}, false, 0},
      {{"--form", "all-gif89a", "--frame", "2", "in.spr", "out.gif"}, false, 0},
      {{"--form", "bmp", "--form", "gif89a", "in.spr", "out.gif"}, false, 0},
      {{"--form", "bmp", "--quiet", "in.spr", "out.bmp"}, false, 0},
  };
  for (const Case& c : cases) {
    // A new error for each row, so that text left by an earlier failing line cannot satisfy the
    // check for a non-empty problem.
    UsageError error;
    const auto cmd = ParseCommand(c.args, error);
    EXPECT_EQ(cmd.has_value(), c.ok) << testing::PrintToString(c.args) << " " << error.problem;
    if (cmd) {
      EXPECT_EQ(cmd->mode, ConverterMode::OneFile);
      EXPECT_EQ(cmd->frame, c.frame);
    } else {
      EXPECT_FALSE(error.problem.empty());
      EXPECT_EQ(error.hint, kTryHelp);
    }
  }
}

// Without --form, the one-file form takes the form from the output's extension when one
// single-frame form writes it; otherwise the problem says what to give.
TEST(ConverterArgs, FormFromTheOutputName) {
  const std::string gifs = "gif89a, gif87a, all-gif89a, all-gif87a, anim-transparent or anim-opaque";
  // Taken from the function so that the long problems below follow the list; the literal at the
  // end of this test pins the list itself.
  const std::string all = FormNameList();
  struct Case {
    std::vector<std::string> args;
    // Empty when the line must fail; only then is problem compared.
    std::optional<ExportForm> form;
    std::string problem;
  };
  // The extension is read without regard to case and from the last part of the path, so
  // "dir.png/walker" has none, and neither has a bare ".png" or "-". Three forms write .png, but
  // only png writes a single frame, so it is chosen. Two single-frame forms write .gif, gif89a and
  // gif87a, so the choice stays open even when --frame is given. With --out-dir there is no output
  // name to read, so --form is required.
  const std::vector<Case> cases = {
      {{"walker.spr", "walker.png"}, ExportForm::Png, ""},
      {{"walker.spr", "out/Walker.PNG"}, ExportForm::Png, ""},
      {{"walker.spr", "walker.bmp", "--frame", "3"}, ExportForm::Bitmap, ""},
      {{"-", "w.webp", "--opaque"}, ExportForm::Webp, ""},
      {{"--form", "all-png", "walker.spr", "walker.bmp"}, ExportForm::AllPng, ""},  // --form wins
      {{"walker.spr", "walker.gif"}, std::nullopt, "an output ending in .gif may be any of " + gifs + ": give --form"},
      {{"walker.spr", "walker.jpg"}, std::nullopt,
       "no form writes files ending in .jpg: give --form (the forms are " + all + ")"},
      {{"walker.spr", "walker"}, std::nullopt, "--form is missing"},
      {{"walker.spr", "dir.png/walker"}, std::nullopt, "--form is missing"},
      {{"walker.spr", ".png"}, std::nullopt, "--form is missing"},
      {{"walker.spr", "-"}, std::nullopt, "--form is missing"},
      {{"--out-dir", "o", "walker.spr"}, std::nullopt, "--form is missing"},
      {{"walker.spr", "walker.gif", "--frame", "2"}, std::nullopt, "an output ending in .gif may be any of " + gifs + ": give --form"},
      {{"--form", "jpeg", "a", "b"}, std::nullopt, "unknown form \"jpeg\"; the forms are " + all + ", or 1 to 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    UsageError error;
    const auto cmd = ParseCommand(c.args, error);
    // This has to stop the test on a mismatch: a command returned for a row with no form would
    // otherwise lead to reading the empty c.form below.
    ASSERT_EQ(cmd.has_value(), c.form.has_value()) << error.problem;
    if (cmd) {
      EXPECT_EQ(cmd->mode, ConverterMode::OneFile);
      EXPECT_EQ(cmd->form, *c.form);
    } else {
      EXPECT_EQ(error.problem, c.problem);
    }
  }
  // Spelled out in full, so a form added, renamed or moved in the list fails here even though the
  // problems above would follow it.
  EXPECT_EQ(all, "bmp, gif89a, gif87a, all-bmp, all-gif89a, all-gif87a, anim-transparent, anim-opaque, png, all-png, "
                 "sheet-png, webp, anim-webp");
}

// Every way of writing an option and its value gives the same command.
TEST(ConverterArgs, GnuSpellings) {
  struct Case {
    std::vector<std::string> args;
    ConverterMode mode;
    // A line that gives no job count leaves threads at 0, and one without --frame leaves frame at
    // 1.
    std::int32_t threads, frame;
    bool quiet, nul;
    std::vector<std::string> operands;
  };
  using M = ConverterMode;
  // Short options may share one dash, and -j takes the rest of its group as its value: "-qj8" is
  // -q and then 8 jobs. In "-q0" the 0 is the option -0 and not a number, so threads stays 0 while
  // quiet and nul are both set. A line that ends in Help or Version still keeps what else was
  // read, such as the operand "x" or the quiet flag from "-hq".
  const std::vector<Case> cases = {
      {{"--form=gif89a", "--frame=2", "--jobs=8", "a.spr", "b.gif"}, M::OneFile, 8, 2, false, false, {"a.spr", "b.gif"}},
      {{"-j8", "--form", "gif89a", "--frame", "2", "a.spr", "b.gif"}, M::OneFile, 8, 2, false, false, {"a.spr", "b.gif"}},
      {{"a.spr", "-j", "8", "b.gif", "--form", "bmp"}, M::OneFile, 8, 1, false, false, {"a.spr", "b.gif"}},
      {{"-qj8", "--form", "bmp", "--out-dir", "o", "--files-from", "-", "-0"}, M::Batch, 8, 1, true, true, {}},
      {{"-q0", "--form", "bmp", "--out-dir=o", "--files-from=list"}, M::Batch, 0, 1, true, true, {}},
      // After --, everything is an operand; - is one anywhere.
      {{"--form", "bmp", "--", "-odd.spr", "--frame"}, M::OneFile, 0, 1, false, false, {"-odd.spr", "--frame"}},
      {{"--form", "gif89a", "-", "-"}, M::OneFile, 0, 1, false, false, {"-", "-"}},
      // The thumbnailer's line, with --thumbnail anywhere.
      {{"--thumbnail", "64", "a.spr", "t.png"}, M::Thumbnail, 0, 1, false, false, {"a.spr", "t.png"}},
      {{"a.spr", "t.png", "--thumbnail=64"}, M::Thumbnail, 0, 1, false, false, {"a.spr", "t.png"}},
      {{"a.spr", "--thumbnail", "64", "--", "-t.png"}, M::Thumbnail, 0, 1, false, false, {"a.spr", "-t.png"}},
      // --help and --version win over every other option.
      {{"--form", "bmp", "--thumbnail", "64", "-h"}, M::Help, 0, 1, false, false, {}},
      {{"--version", "--info", "x"}, M::Version, 0, 1, false, false, {"x"}},
      {{"-hq"}, M::Help, 0, 1, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    UsageError error;
    const auto cmd = ParseCommand(c.args, error);
    ASSERT_TRUE(cmd) << error.problem;
    EXPECT_EQ(cmd->mode, c.mode);
    EXPECT_EQ(cmd->threads, c.threads);
    EXPECT_EQ(cmd->frame, c.frame);
    EXPECT_EQ(cmd->quiet, c.quiet);
    EXPECT_EQ(cmd->nulSeparated, c.nul);
    EXPECT_EQ(cmd->operands, c.operands);
    // The size is checked only in this mode, and each thumbnail row above asks for 64.
    if (c.mode == M::Thumbnail) {
      EXPECT_EQ(cmd->thumbnailSize, 64);
    }
  }
}

// What the program prints for a line that is not a command: the problem, then the hint.
TEST(ConverterArgs, ProblemsAndTheirHints) {
  const std::string thumbnail = "usage: pellmire-export --thumbnail SIZE INPUT.spr OUTPUT.png";
  // Each row holds the arguments, the problem and the hint. The problem names the option as it was
  // typed, -j or --jobs, and an unknown letter is reported with its whole group, "-qx". A line
  // with --thumbnail gets the thumbnail usage as its hint even when -q comes first or the size is
  // absent. After "--" the same word is a plain operand, so the last row has three operands and
  // gets the general hint.
  const std::vector<std::tuple<std::vector<std::string>, std::string, std::string>> cases = {
      {{"--bogus=1", "--form", "bmp"}, "unknown option --bogus", kTryHelp},
      {{"--json=1", "--info", "a.spr"}, "option --json takes no value", kTryHelp},
      {{"-qx", "--form", "bmp", "a", "b"}, "unknown option -qx", kTryHelp},
      {{"--form", "bmp", "a", "b", "-j"}, "-j needs a value", kTryHelp},
      {{"--form", "bmp", "a", "b", "--jobs"}, "--jobs needs a value", kTryHelp},
      {{"--form", "bmp", "-jx", "a", "b"}, "-j needs a number of jobs from 1, not \"x\"", kTryHelp},
      {{"--out-dir", "o", "--out-dir", "p", "--form", "bmp", "a"}, "--out-dir given twice", kTryHelp},
      {{"--out-dir=", "--form", "bmp", "a"}, "--out-dir needs a folder", kTryHelp},
      {{"--thumbnail"}, "--thumbnail needs a value", thumbnail},
      {{"--thumbnail", "0", "a.spr", "a.png"}, "--thumbnail: SIZE must be a whole number from 1 to 4096, not '0'", thumbnail},
      {{"--thumbnail", "64", "a.spr"}, "--thumbnail takes one input sprite and one output file", thumbnail},
      {{"-q", "--thumbnail=64", "a.spr", "a.png"}, "-q does not apply to --thumbnail", thumbnail},
      {{"--thumbnail", "64", "--thumbnail", "64", "a.spr", "a.png"}, "--thumbnail given twice", thumbnail},
      {{"--form", "bmp", "--", "--thumbnail", "64", "a.spr"}, "give one input sprite and one output file, or --out-dir DIR and the inputs", kTryHelp},
  };
  for (const auto& [args, problem, hint] : cases) {
    UsageError error;
    EXPECT_FALSE(ParseCommand(args, error)) << problem;
    EXPECT_EQ(error.problem, problem);
    EXPECT_EQ(error.hint, hint) << problem;
  }
}

// --compact, --delay, --fps and --loop, and --opaque for WebP: where each applies, what it sets.
TEST(ConverterArgs, CompactTimingAndWebpOptions) {
  // One error serves the whole test, so each failing call must replace the previous problem and
  // not add to it.
  UsageError error;
  auto cmd = ParseCommand({"--form", "anim-opaque", "--compact", "--fps", "8", "--loop", "3", "a.spr", "-"}, error);
  ASSERT_TRUE(cmd) << error.problem;
  EXPECT_TRUE(cmd->compact);
  EXPECT_EQ(cmd->timing.fps, 8);
  EXPECT_EQ(cmd->timing.loop, 3);
  // The pace given by --fps is kept apart from the delay, which stays at its default.
  EXPECT_EQ(cmd->timing.delay, kDefaultDelay);
  cmd = ParseCommand({"--form", "anim-webp", "--opaque", "--delay=7", "a.spr", "-"}, error);
  ASSERT_TRUE(cmd) << error.problem;
  // The flag is stored with the PNG options even when the form is a WebP one.
  EXPECT_TRUE(cmd->png.opaque);
  EXPECT_EQ(cmd->timing.delay, 7);
  EXPECT_FALSE(cmd->compact);
  // With anim-opaque above, these make up the six GIF forms. --compact comes before --form here,
  // so whether it applies can be judged only once the whole line has been read.
  for (const char* form : {"gif89a", "gif87a", "all-gif89a", "all-gif87a", "anim-transparent"}) {
    EXPECT_TRUE(ParseCommand({"--compact", "--form", form, "a.spr", "b.gif"}, error)) << form << error.problem;
  }
  EXPECT_TRUE(ParseCommand({"--form", "webp", "--frame", "2", "--opaque", "a.spr", "b.webp"}, error)) << error.problem;

  // Each option is tied to certain forms, and --delay reaches further than --loop: sheet-png
  // accepts a delay for its frame list but no loop count. The limits are tested just outside the
  // range, such as 0 for --delay and 101 for --fps, while --loop allows 0. The "-1" after --loop
  // is taken as its value and fails on range, not as an unknown option. An output of "-" suits
  // anim-opaque, which is accepted above, but not a form that writes several files.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--form", "png", "--compact", "a", "b"}, "--compact applies to the GIF forms only"},
      {{"--form", "anim-webp", "--compact", "a", "b"}, "--compact applies to the GIF forms only"},
      {{"--form", "gif89a", "--opaque", "a", "b"}, "--opaque applies to the PNG and WebP forms only"},
      {{"--form", "gif89a", "--delay", "5", "a", "b"},
       "--delay applies to the animations anim-transparent, anim-opaque and anim-webp and to sheet-png's frame list only"},
      {{"--form", "sheet-png", "--loop", "2", "a", "b"},
       "--loop applies to the animations anim-transparent, anim-opaque and anim-webp only"},
      {{"--form", "all-png", "--max-sheet", "512", "a", "b"}, "--max-sheet applies to the form sheet-png only"},
      {{"--form", "sheet-png", "--max-sheet", "0", "a", "b"}, "--max-sheet needs a whole number from 1 to 1000000, not \"0\""},
      {{"--form", "all-png", "--loop", "2", "a", "b"},
       "--loop applies to the animations anim-transparent, anim-opaque and anim-webp only"},
      {{"--form", "anim-webp", "--delay", "5", "--fps", "8", "a", "b"}, "--delay and --fps both set the pace: give one"},
      {{"--form", "anim-webp", "--loop", "1", "--loop", "2", "a", "b"}, "--loop given twice"},
      {{"--form", "anim-opaque", "--delay", "0", "a", "b"}, "--delay needs a whole number from 1 to 65535, not \"0\""},
      {{"--form", "anim-opaque", "--fps", "101", "a", "b"}, "--fps needs a whole number from 1 to 100, not \"101\""},
      {{"--form", "anim-opaque", "--loop", "-1", "a", "b"}, "--loop needs a whole number from 0 to 65535, not \"-1\""},
      {{"--form", "sheet-png", "a.spr", "-"}, "the form sheet-png writes more than one file: it cannot go to standard output"},
  };
  for (const auto& [args, problem] : cases) {
    EXPECT_FALSE(ParseCommand(args, error)) << problem;
    EXPECT_EQ(error.problem, problem);
  }
}

}  // namespace
}  // namespace pellmire::converter
