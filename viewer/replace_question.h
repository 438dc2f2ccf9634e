// The one question a batch export asks before it replaces numbered files that already exist.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellmire {

// The names (with their folders) among the batch's `count` numbered files that already exist: any
// entry but a folder counts, a dangling symbolic link included. A folder is never replaced: its
// write fails and says so.
std::vector<std::string> ExistingBatchFiles(const std::string& chosenPath, std::int32_t count, const std::string& extension);

// "2 of the 3 files to write already exist:" and the first few file names, then "Replace them?".
std::string ReplaceQuestionText(const std::vector<std::string>& existing, std::int32_t count);

inline constexpr std::size_t kNamesListed = 5;

}  // namespace pellmire
