/*
 * Lists the .spr files in a given file's folder in natural order, so that a caller can step to a
 * neighbour or show the file's position. SprFilesBeside builds the list as absolute, normalised
 * paths; FileAfter and PlaceInFolder look a file up in it by exact string match, so they need the
 * path spelled as it is there. All three return an empty result on failure.
 */
#include "viewer/folder_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace pellmire {

namespace {

namespace fs = std::filesystem;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// tolower needs a value in unsigned char range; a plain char may be negative.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// -1, 0 or 1 as a is before, equal to or after b in natural order, case and leading zeros aside.
int NaturalCompare(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Runs of digits by value: without leading zeros, the longer run is the larger number.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // "a10" against "a9" compares runs of length 2 and 1, so a10 comes after. Runs of equal
      // length compare digit by digit, which matches their order by value.
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      if (const int c = a.compare(i, ei - i, b, j, ej - j); c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const char x = Lower(a[i]), y = Lower(b[j]);
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool EndsWithSpr(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), Lower);
  return tail == ".spr";
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  const int c = NaturalCompare(a, b);
  // Names such as "a01" and "a1" compare equal above; the plain comparison then puts a01 first, so
  // the order does not depend on how the folder was read.
  return c != 0 ? c < 0 : a < b;
}

std::vector<std::string> SprFilesBeside(const std::string& file) {
  std::error_code error;
  const fs::path path = fs::absolute(fs::path(file), error).lexically_normal();
  if (error) return {};
  const fs::path folder = path.parent_path();
  const std::string own = path.filename().string();
  // The file itself is listed without any check, whatever its extension, and the loop skips it to
  // avoid a duplicate.
  std::vector<std::string> names{own};
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == own || name.empty() || name.front() == '.' || !EndsWithSpr(name)) continue;
    // A separate error code: an entry whose type cannot be read is left out without ending the
    // loop.
    std::error_code kind;
    if (it->is_regular_file(kind)) names.push_back(name);
  }
  // A listing that broke off midway is dropped whole, not returned in part.
  if (error) return {};
  std::sort(names.begin(), names.end(), NaturalLess);
  std::vector<std::string> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back((folder / name).string());
  return files;
}

std::string FileAfter(const std::vector<std::string>& files, const std::string& file, int step) {
  const auto it = std::find(files.begin(), files.end(), file);
  if (it == files.end()) return {};
  const auto at = (it - files.begin()) + step;
  // No wrapping round: stepping past either end gives an empty string.
  if (at < 0 || at >= static_cast<std::ptrdiff_t>(files.size())) return {};
  return files[static_cast<std::size_t>(at)];
}

std::string PlaceInFolder(const std::vector<std::string>& files, const std::string& file) {
  const auto it = std::find(files.begin(), files.end(), file);
  if (it == files.end()) return {};
  const fs::path path(file);
  const fs::path folder = path.parent_path();
  const std::string folderName = folder.filename().string();
  std::string text = path.filename().string();
  text.append(" \u2014 ").append(std::to_string(it - files.begin() + 1)).append(" of ");
  text.append(std::to_string(files.size())).append(" in ");
  // A root folder such as "/" has no file name part, so its whole path is shown instead.
  if (folderName.empty()) {
    text.append(folder.string());
  } else {
    text.append(folderName).append("/");
  }
  return text;
}

}  // namespace pellmire
