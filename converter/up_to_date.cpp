#include "converter/up_to_date.h"

#include <sys/stat.h>

namespace pellmire::converter {

namespace {

bool Look(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

bool Earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

bool UpToDate(const std::string& input, const std::vector<std::string>& outputs) {
  struct stat in {};
  if (outputs.empty() || !Look(input, in)) return false;
  for (const std::string& output : outputs) {
    struct stat out {};
    if (!Look(output, out) || Earlier(out.st_mtim, in.st_mtim)) return false;
    // An output that is the input is as new as itself: the conversion goes on to refuse it.
    if (out.st_dev == in.st_dev && out.st_ino == in.st_ino) return false;
  }
  return true;
}

}  // namespace pellmire::converter
