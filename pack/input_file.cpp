/*
 * Reads a regular file whole, tells its kind from its first bytes, and lists a folder's image
 * files in natural order. The kind depends on content alone, while a folder's files are chosen by
 * extension. Failures come back as text and success as an empty string. SystemReason takes its
 * words from errno, so it has to run before another call changes that.
 */
#include "pack/input_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pack/natural_order.h"
#include "sprite/byte_size.h"

namespace pellmire::pack {

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  // The size is tested first, so short or empty input just does not match. char may be signed, so
  // it is converted before being compared with a byte.
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

bool EndsWithImageExtension(const std::string& name) {
  // At least one character must stand before the extension: "a.PNG" passes, ".png" does not.
  if (name.size() < 5) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return end == ".png" || end == ".gif" || end == ".bmp";
}

std::string SystemReason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

InputKind SniffInput(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return InputKind::Png;
  if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return InputKind::Gif;
  if (StartsWith(bytes, "BM")) return InputKind::Bmp;
  if (StartsWith(bytes, "SP\x01\x02")) return InputKind::Spr;
  std::size_t i = StartsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) ++i;
  // The bound is tested again because the input may be empty or nothing but white space, which is
  // Unknown.
  if (i < bytes.size() && bytes[i] == '{') return InputKind::Atlas;
  return InputKind::Unknown;
}

std::string ReadInputFile(const std::string& path, std::uint64_t limit, Bytes& out) {
  // O_NONBLOCK serves the open only; fcntl takes it off before the reads, once the file is known
  // to be regular and within the limit.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemReason("cannot be opened");
  std::string why;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = SystemReason("cannot be read");
  } else if (S_ISDIR(st.st_mode)) {
    why = "is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    why = "the file is " + FormatByteSize(static_cast<std::uint64_t>(st.st_size)) + ", more than the limit of " +
          FormatByteSize(limit);
  } else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    why = SystemReason("cannot be read");
  }
  if (why.empty()) {
    // Caught here so that the descriptor is still closed when memory runs out.
    try {
      out.resize(static_cast<std::size_t>(st.st_size));
      std::size_t got = 0;
      // One read may give fewer bytes than asked, so they are added up. No more than the size
      // already checked is asked for, so a file that grows meanwhile cannot pass the limit.
      while (got < out.size()) {
        const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          why = SystemReason("cannot be read");
          break;
        }
        if (r == 0) break;  // shorter than it was a moment ago: what is there is the file
        got += static_cast<std::size_t>(r);
      }
      out.resize(got);
    } catch (const std::bad_alloc&) {
      why = "there is not enough memory to read it";
    }
  }
  ::close(fd);
  return why;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  // A path that stat cannot examine counts as no folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ListFolderImages(const std::string& folder, std::vector<std::string>& files) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return SystemReason("the folder cannot be read");
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.starts_with('.') || !EndsWithImageExtension(name)) continue;
    struct stat st {};
    if (::stat((prefix + name).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) continue;  // a folder named x.png
    names.push_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    // SystemReason reads errno, which closedir may have changed.
    errno = error;
    return SystemReason("the folder cannot be read");
  }
  if (names.empty()) return "the folder holds no PNG, GIF or BMP files";
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  // files is added to, not replaced, and only after the checks have passed, so a returned reason
  // leaves it as it was.
  for (const std::string& name : names) files.push_back(prefix + name);
  return {};
}

}  // namespace pellmire::pack
