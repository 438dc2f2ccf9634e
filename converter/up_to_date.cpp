#include "converter/up_to_date.h"

#include <sys/stat.h>

namespace pellmire::converter {

namespace {

bool ModifiedAt(const std::string& path, timespec& at) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  at = st.st_mtim;
  return true;
}

bool Earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

bool UpToDate(const std::string& input, const std::vector<std::string>& outputs) {
  timespec in{};
  if (outputs.empty() || !ModifiedAt(input, in)) return false;
  for (const std::string& output : outputs) {
    timespec out{};
    if (!ModifiedAt(output, out) || Earlier(out, in)) return false;
  }
  return true;
}

}  // namespace pellmire::converter
