// Names printed on a terminal: ordinary ones as they are, the others quoted with every byte a
// terminal would act on escaped, so a name can neither forge a line nor send an escape sequence.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/terminal_safe.h"
#include "tests/support/test_support.h"

namespace pellmire::cli {
namespace {

TEST(TerminalSafe, OrdinaryNamesAsTheyAreOthersQuotedAndEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"walk.spr", "walk.spr"},
      {"/a b/it's (1).spr", "/a b/it's (1).spr"},  // printable: never quoted, quotes and all
      {"h\xC3\xA9ros/\xE6\xAD\xA9.spr", "h\xC3\xA9ros/\xE6\xAD\xA9.spr"},  // UTF-8 text is printable
      {"", ""},
      {"a\nb.spr", "'a'$'\\n''b.spr'"},
      {"x\r\n\ty", "'x'$'\\r\\n\\t''y'"},
      {"\x1b]0;title\x07.spr", "$'\\033'']0;title'$'\\a''.spr'"},
      {"red\x1b[31m", "'red'$'\\033''[31m'"},
      {"it's\n", "'it'\\''s'$'\\n'"},                // a quote inside the quoting
      {"del\x7f", "'del'$'\\177'"},
      {"\xC2\x9B" "2J", "$'\\302\\233''2J'"},         // U+009B, the C1 CSI, as UTF-8
      {"bad\xFF\xC3", "'bad'$'\\377\\303'"},          // bytes no UTF-8 text holds; a cut character
      {"\xC0\xAF", "$'\\300\\257'"},                  // an overlong '/'
      {"\xED\xA0\x80", "$'\\355\\240\\200'"},         // a surrogate
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(TerminalSafe(name), shown) << testing::PrintToString(name);
}

// What is shown reads back, through a shell, as the very name.
TEST(TerminalSafe, TheQuotedFormIsTheNameToAShell) {
  const std::string name = "a'\n\x1b[2J\x9b\xC3\xA9 b\x01";
  testing_support::TempDir dir;
  const std::string script = "printf '%s' " + TerminalSafe(name) + " >" + dir.Path("out") + "\n";
  testing_support::WriteFileBytes(dir.Path("script"), Bytes(script.begin(), script.end()));
  ASSERT_EQ(std::system(("bash " + dir.Path("script")).c_str()), 0);
  EXPECT_EQ(testing_support::ReadFileBytes(dir.Path("out")), Bytes(name.begin(), name.end()));
}

}  // namespace
}  // namespace pellmire::cli
