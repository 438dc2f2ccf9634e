/*
 * Finds which numbered files of a batch are already there and words the question about replacing
 * them. Both functions take the same count, and the second expects the list the first returns.
 */
#include "viewer/replace_question.h"

#include <filesystem>
#include <system_error>

#include "export/batch_file_name.h"

namespace pellmire {

std::vector<std::string> ExistingBatchFiles(const std::string& chosenPath, std::int32_t count, const std::string& extension) {
  std::vector<std::string> existing;
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string name = BatchFileName(chosenPath, i, extension);
    std::error_code error;
    // Looks at the entry itself and does not follow a link, which is why a dangling one counts.
    // With the error argument a failure is not thrown.
    const auto status = std::filesystem::symlink_status(name, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) existing.push_back(name);
  }
  return existing;
}

std::string ReplaceQuestionText(const std::vector<std::string>& existing, std::int32_t count) {
  const bool one = existing.size() == 1;
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about chains of operator+.
  std::string text = std::to_string(existing.size());
  text.append(" of the ").append(std::to_string(count)).append(" files to write already ");
  text.append(one ? "exists:" : "exist:");
  for (std::size_t i = 0; i < existing.size() && i < kNamesListed; ++i) {
    text.append("\n").append(std::filesystem::path(existing[i]).filename().string());
  }
  // Seven existing files give five names and then "and 2 more".
  if (existing.size() > kNamesListed) text.append("\nand ").append(std::to_string(existing.size() - kNamesListed)).append(" more");
  text.append(one ? "\n\nReplace it?" : "\n\nReplace them?");
  return text;
}

}  // namespace pellmire
