// pellmire-pack's command line: the GNU spellings through the shared reader, --frames bound to
// the INPUT before it, the one-line problems; frame lists; and the natural order of a folder.
#include <gtest/gtest.h>

#include "pack/frame_list.h"
#include "pack/natural_order.h"
#include "pack/pack_command_line.h"

namespace pellmire::pack {
namespace {

// Parses a list, picks from count frames and turns the picks, which count from 0, into numbers
// from 1. A list that does not parse gives {-1} and leaves why alone; one that parses but cannot
// be picked gives {-2} and its reason. Neither value can be a real pick, so the two kinds of
// failure stay apart in the comparisons.
std::vector<std::int32_t> Picked(const std::string& list, std::int32_t count, std::string* why = nullptr) {
  std::vector<std::int32_t> picked;
  const auto parsed = ParseFrameList(list);
  if (!parsed) return {-1};
  const std::string problem = PickFrames(*parsed, count, picked);
  if (why != nullptr) *why = problem;
  for (std::int32_t& k : picked) ++k;  // as numbers from 1
  return problem.empty() ? picked : std::vector<std::int32_t>{-2};
}

TEST(PackFrames, ListsPickReorderAndRepeat) {
  // The count matters only to open ranges and limits: "2-" of 4 frames runs to 2, 3, 4, and "4-"
  // is just the last frame. A range may run down, and a frame named twice comes twice, in the
  // order written.
  const std::vector<std::tuple<std::string, std::int32_t, std::vector<std::int32_t>>> cases = {
      {"1-3,7,5", 8, {1, 2, 3, 7, 5}}, {"2-", 4, {2, 3, 4}},      {"4-", 4, {4}},
      {"3-1", 3, {3, 2, 1}},           {"1,1,2-2", 2, {1, 1, 2}}, {"1-", 1, {1}},
  };
  for (const auto& [list, count, picked] : cases) EXPECT_EQ(Picked(list, count), picked) << list;
  // These fail before a frame count is known. Numbers start at 1, so "0" and "2-0" fail by
  // themselves; "99999999999" does not fit 32 bits, and a space is no part of a list.
  for (const char* bad : {"", "0", "1,", ",1", "-3", "1-2-3", "a", "1 ,2", "2-0", "99999999999"}) {
    EXPECT_FALSE(ParseFrameList(bad)) << bad;
  }
  std::string why;
  EXPECT_EQ(Picked("2,9", 8, &why), std::vector<std::int32_t>{-2});
  EXPECT_EQ(why, "there is no frame 9: it has 8 frames");
  // An open range that starts past the last frame is a problem, not an empty pick.
  EXPECT_EQ(Picked("2-", 1, &why), std::vector<std::int32_t>{-2});
  EXPECT_EQ(why, "there is no frame 2: it has 1 frame");
  // The range alone picks 32767 frames, exactly the limit, and the extra 1 makes 32768. Each
  // number exists, so only the total can be refused.
  EXPECT_EQ(Picked("1-32767,1", 32767, &why), std::vector<std::int32_t>{-2});
  EXPECT_EQ(why, "it picks more than 32767 frames, the most an SPR file holds");
}

TEST(PackFolders, NaturalOrder) {
  std::vector<std::string> names = {"f10.png",
                                    "f2.png",
                                    "f1.png",
                                    "F3.png",
                                    "f02.png",
                                    "g.png",
                                    "f.png",
                                    "f2a.png",
                                    "f007.png",
                                    "f0.png",
                                    "f18446744073709551616.png",
                                    "f9.png"};
  // Digits compare as numbers, so f9 comes before f10. f02 and f2 are equal as numbers, yet the
  // order must still tell them apart, as std::sort does not keep equal names in place. The longest
  // number is 2 to the power 64, one more than 64 bits hold: converted to such an integer it would
  // wrap to 0 and land beside f0.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  const std::vector<std::string> expected = {"F3.png",
                                             "f.png",
                                             "f0.png",
                                             "f1.png",
                                             "f02.png",
                                             "f2.png",
                                             "f2a.png",
                                             "f007.png",
                                             "f9.png",
                                             "f10.png",
                                             "f18446744073709551616.png",
                                             "g.png"};
  EXPECT_EQ(names, expected);
}

TEST(PackArgs, GoodLines) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
    std::vector<std::string> inputs;
    std::vector<bool> framed;  // each input's --frames given
  };
  // The first name is the OUTPUT wherever options stand around it, and each later one is an INPUT.
  // After "--" a leading dash no longer makes an option, and a lone "-" is taken as a name.
  const std::vector<Case> cases = {
      {{"out.spr", "a.png"}, "out.spr", {"a.png"}, {false}},
      {{"out.spr", "in.spr", "--frames", "2-"}, "out.spr", {"in.spr"}, {true}},
      {{"out.spr", "a.spr", "--frames=1", "b", "c.gif", "--frames", "3,1"},
       "out.spr",
       {"a.spr", "b", "c.gif"},
       {true, false, true}},
      {{"-q", "--palette", "p.spr", "out.spr", "--remap", "a", "--nearest", "-j2"}, "out.spr", {"a"}, {false}},
      {{"--", "-out.spr", "-a.png"}, "-out.spr", {"-a.png"}, {false}},
      {{"-", "a.png"}, "-", {"a.png"}, {false}},
  };
  for (const Case& c : cases) {
    std::string problem;
    const auto cmd = ParsePackCommand(c.args, problem);
    // ASSERT rather than EXPECT, as the lines below dereference cmd; the size check further down
    // guards the indexing in the same way.
    ASSERT_TRUE(cmd) << testing::PrintToString(c.args) << ": " << problem;
    EXPECT_EQ(cmd->mode, PackMode::Pack);
    EXPECT_EQ(cmd->output, c.output);
    ASSERT_EQ(cmd->inputs.size(), c.inputs.size());
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      EXPECT_EQ(cmd->inputs[i].path, c.inputs[i]);
      EXPECT_EQ(cmd->inputs[i].frames.has_value(), c.framed[i]) << c.inputs[i];
    }
  }
  std::string problem;
  // "-qj3" is two short options in one word, -q and then -j with its value attached. 2M is 2 x
  // 2^20 = 2097152 bytes.
  const auto all = ParsePackCommand(
      {"--composite", "--remap", "--nearest", "-qj3", "--max-decoded", "2M", "--palette=p", "o", "i"}, problem);
  ASSERT_TRUE(all) << problem;
  EXPECT_TRUE(all->composite && all->mapping.remap && all->mapping.nearest && all->quiet);
  EXPECT_EQ(all->threads, 3);
  EXPECT_EQ(all->maxDecoded, 2u << 20);
  EXPECT_EQ(all->palette, "p");
  // --help does not end the reading of the line: the unknown option after it still fails the whole
  // command. With nothing wrong after it, as with --version below, the missing INPUT does not
  // count as a problem.
  EXPECT_EQ(ParsePackCommand({"a", "--help", "--bogus-later"}, problem), std::nullopt);
  EXPECT_EQ(ParsePackCommand({"a", "--version"}, problem)->mode, PackMode::Version);
  EXPECT_EQ(ParsePackCommand({"-h"}, problem)->mode, PackMode::Help);
}

TEST(PackArgs, Problems) {
  // --frames is refused both before any name and right after the OUTPUT, since the OUTPUT is not
  // an INPUT it could bind to. An empty line and a lone OUTPUT get different messages.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "nothing to do: give OUTPUT.spr and the inputs (see --help)"},
      {{"out.spr"}, "give the OUTPUT.spr to write and at least one INPUT"},
      {{"--frames", "2", "out.spr", "in.spr"},
       "--frames follows the INPUT it picks from: OUTPUT.spr INPUT --frames LIST"},
      {{"out.spr", "--frames", "2", "in.spr"},
       "--frames follows the INPUT it picks from: OUTPUT.spr INPUT --frames LIST"},
      {{"out.spr", "in.spr", "--frames", "2", "--frames", "3"}, "--frames given twice for in.spr"},
      {{"out.spr", "in.spr", "--frames", "0"},
       "--frames needs frame numbers from 1 and ranges, such as 1-3,7,5 or 2-, not \"0\""},
      {{"out.spr", "in.spr", "--frames"}, "--frames needs a value"},
      {{"out.spr", "-"}, "- is not an INPUT: inputs are files and folders (OUTPUT - is standard output)"},
      {{"", "a"}, "OUTPUT is an empty name"},
      {{"out.spr", "--palette", "a", "--palette", "b", "i"}, "--palette given twice"},
      {{"out.spr", "i", "--max-decoded", "lots"}, "--max-decoded needs a size such as 1G or 512M, not \"lots\""},
      {{"out.spr", "i", "-j0"}, "-j needs a number of jobs from 1, not \"0\""},
      {{"out.spr", "i", "--remap=yes"}, "option --remap takes no value"},
      {{"out.spr", "i", "--form", "bmp"}, "unknown option --form"},
  };
  for (const auto& [args, expected] : cases) {
    // A fresh string for each case, so a message left by the one before cannot pass for this
    // one's. The comparison is of the whole text, so a change of wording in the parser has to be
    // made here too.
    std::string problem;
    EXPECT_FALSE(ParsePackCommand(args, problem)) << expected;
    EXPECT_EQ(problem, expected);
  }
}

}  // namespace
}  // namespace pellmire::pack
