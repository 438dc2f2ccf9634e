#include "converter/inputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <system_error>

#include "export/batch_file_name.h"
#include "export/sprite_export.h"

namespace pellmire::converter {

namespace fs = std::filesystem;

namespace {

void SearchFolder(const std::string& folder, InputList& list) {
  std::vector<InputFile> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  if (ec) {
    list.problems.push_back({folder, ec.message()});
    return;
  }
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code kind;
    if (entry.is_directory(kind)) {
      // A folder that cannot be entered would end the whole search (the iterator gives up at
      // the first): it fails alone, by its own path, and the search goes on beside it.
      if (it.recursion_pending() && !entry.is_symlink(kind)) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
          list.problems.push_back({entry.path().string(), std::strerror(errno)});
          it.disable_recursion_pending();
        } else {
          ::close(fd);
        }
      }
      continue;
    }
    if (!HasSprEnding(entry.path().filename().string())) continue;
    std::string path = entry.path().string();
    found.push_back({path, entry.path().lexically_relative(folder).string()});
  }
  if (ec) list.problems.push_back({folder, ec.message()});
  std::sort(found.begin(), found.end(), [](const InputFile& a, const InputFile& b) { return a.relative < b.relative; });
  list.files.insert(list.files.end(), found.begin(), found.end());
}

// The whole of a list: false, with the reason in `why`, when it cannot be read.
bool ReadList(const std::string& list, std::string& text, std::string& why) {
  const int fd = list == "-" ? STDIN_FILENO : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0;
  try {
    char buffer[65536];
    for (ssize_t got = 0; ok && (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0) {
        ok = errno == EINTR;
        continue;
      }
      text.append(buffer, static_cast<std::size_t>(got));
    }
  } catch (...) {
    if (fd > STDIN_FILENO) ::close(fd);
    throw;
  }
  if (!ok) why = std::strerror(errno);
  if (fd > STDIN_FILENO) ::close(fd);
  return ok;
}

}  // namespace

bool GatherInputs(const ConverterCommand& cmd, InputList& list, std::ostream& err) {
  std::string reading;  // the list being read, for the message when memory runs out
  try {
    std::vector<std::string> paths = cmd.operands;
    for (const std::string& name : cmd.filesFrom) {
      reading = name;
      std::string text, why;
      if (!ReadList(name, text, why)) {
        err << "pellmire-export: " << name << ": " << why << '\n';
        return false;
      }
      const auto more = SplitFileList(text, cmd.nulSeparated);
      paths.insert(paths.end(), more.begin(), more.end());
    }
    reading.clear();
    CollectInputs(paths, list);
  } catch (const std::bad_alloc&) {
    // A list without end (--files-from /dev/zero) fills the memory: a message, not an abort.
    err << "pellmire-export: " << (reading.empty() ? std::string("the inputs") : reading) << ": Not enough memory\n";
    return false;
  }
  return true;
}

void CollectInputs(const std::vector<std::string>& operands, InputList& list) {
  for (const std::string& operand : operands) {
    std::error_code ec;
    const fs::file_status status = fs::status(operand, ec);
    if (fs::is_directory(status)) {
      SearchFolder(operand, list);
    } else if (!fs::exists(status)) {
      list.problems.push_back({operand, ec ? ec.message() : "No such file or directory"});
    } else {
      list.files.push_back({operand, InputName(operand)});
    }
  }
}

std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated) {
  std::vector<std::string> paths;
  const char separator = nulSeparated ? '\0' : '\n';
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string path = text.substr(start, end - start);
    if (!nulSeparated && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    start = end + 1;
  }
  return paths;
}

std::string OutputPathFor(const std::string& outDir, const InputFile& input, const ExportFormInfo& form) {
  return ExportPathFor(outDir, input.relative, form);
}

std::vector<std::string> FindCollisions(const std::vector<InputFile>& files, const std::string& outDir,
                                        const ExportFormInfo& form) {
  // Every file an input writes is named from its output path, so equal paths are the collisions.
  std::map<std::string, const InputFile*> seen;
  std::vector<std::string> lines;
  for (const InputFile& f : files) {
    std::string out = fs::path(OutputPathFor(outDir, f, form)).lexically_normal().string();
    if (form.scope == FormScope::EveryFrame) out = BatchFileName(out, 1, form.extension);
    const auto [it, fresh] = seen.emplace(out, &f);
    if (!fresh) lines.push_back(it->second->path + " and " + f.path + " would both write " + out);
  }
  return lines;
}

}  // namespace pellmire::converter
