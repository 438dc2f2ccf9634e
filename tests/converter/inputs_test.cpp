// Where a path read from a --files-from list goes below the output folder.
#include <gtest/gtest.h>

#include <optional>

#include "converter/inputs.h"

namespace pellmire::converter {
namespace {

TEST(ListedPaths, EachKeepsItsPathBelowTheOutputFolderAndNeverLeavesIt) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"a/walk.spr", "a/walk.spr"},
      {"./a//walk.spr", "a/walk.spr"},
      {"walk.spr", "walk.spr"},
      {"/x/y.spr", "x/y.spr"},         // absolute: its place below /
      {"//x/./y.spr", "x/y.spr"},
      {"a/../b.spr", "b.spr"},         // a .. that stays inside is taken out
      {"/../x.spr", "x.spr"},          // above / is / itself
      {"sub/", "sub/"},                // a folder: its files go below sub/
      {".", ""},
      {"a/..", ""},
      {"..", std::nullopt},            // out of the folder: no place below DIR
      {"../x.spr", std::nullopt},
      {"a/../../x.spr", std::nullopt},
      {"../", std::nullopt},
  };
  for (const auto& [listed, kept] : cases) EXPECT_EQ(KeptPath(listed), kept) << listed;
}

}  // namespace
}  // namespace pellmire::converter
