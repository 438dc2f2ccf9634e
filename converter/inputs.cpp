/*
 * Turns operands and file lists into one InputList and says where each input's output goes.
 * GatherInputs reads every list whole, then sends the operands through CollectInputs and the
 * listed paths through CollectListed, which keeps their folders in the output path. A list that
 * cannot be read ends the gathering, while a missing input only becomes a problem in the list.
 * FindCollisions then compares the output paths, which is of use only before anything is written.
 */
#include "converter/inputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <system_error>

#include "converter/failure_line.h"
#include "converter/folder_search.h"
#include "export/batch_file_name.h"
#include "export/sprite_export.h"

namespace pellmire::converter {

namespace fs = std::filesystem;

namespace {

// The whole of a list: false, with the reason in `why`, when it cannot be read.
bool ReadList(const std::string& list, std::string& text, std::string& why) {
  // Standard input is not ours to close, so the closes below ask for a descriptor above 0, which
  // also leaves out a failed open's -1.
  const int fd = list == "-" ? STDIN_FILENO : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0;
  try {
    char buffer[65536];
    for (ssize_t got = 0; ok && (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0) {
        // An interrupted read is tried again. Any other error ends the loop before another read,
        // so errno still holds the reason.
        ok = errno == EINTR;
        continue;
      }
      text.append(buffer, static_cast<std::size_t>(got));
    }
  } catch (...) {
    // The append can run out of memory; the descriptor is closed before GatherInputs catches that.
    if (fd > STDIN_FILENO) ::close(fd);
    throw;
  }
  // Taken before the close, which may change errno.
  if (!ok) why = std::strerror(errno);
  if (fd > STDIN_FILENO) ::close(fd);
  return ok;
}

// Whether a path has a "." or ".." component or a doubled slash, which lexically_normal would
// change; most output paths have none, and skip its cost.
bool MayNeedNormalForm(const std::string& path) {
  // May say yes too often: "out/.cache/x.png" matches "/." and is normalized for nothing, which
  // costs time but changes no result.
  return path.find("//") != std::string::npos || path.find("/.") != std::string::npos || path.starts_with("./") ||
         path.starts_with("../") || path == "." || path == "..";
}

}  // namespace

bool GatherInputs(const ConverterCommand& cmd, InputList& list, std::ostream& err) {
  std::string reading;  // the list being read, for the message when memory runs out
  try {
    std::vector<std::string> paths;
    for (const std::string& name : cmd.filesFrom) {
      reading = name;
      std::string text, why;
      if (!ReadList(name, text, why)) {
        err << FailureLine(name, why) << '\n';
        return false;
      }
      const auto more = SplitFileList(text, cmd.nulSeparated);
      paths.insert(paths.end(), more.begin(), more.end());
    }
    // From here on, lack of memory is reported for the inputs as a whole, not for the last list.
    reading.clear();
    CollectInputs(cmd.operands, list, cmd.threads);
    CollectListed(paths, list, cmd.threads);
  } catch (const std::bad_alloc&) {
    // A list without end (--files-from /dev/zero) fills the memory: a message, not an abort.
    err << (reading.empty() ? std::string("pellmire-export: the inputs: Not enough memory") : FailureLine(reading, "Not enough memory")) << '\n';
    return false;
  }
  return true;
}

void CollectInputs(const std::vector<std::string>& operands, InputList& list, std::int32_t threads) {
  for (const std::string& operand : operands) {
    std::error_code ec;
    // Follows links, so an operand that is a link to a folder is searched, though links to folders
    // inside it are not.
    const fs::file_status status = fs::status(operand, ec);
    if (fs::is_directory(status)) {
      SearchFolderTree(operand, threads, list);
    } else if (!fs::exists(status)) {
      list.problems.push_back({operand, ec ? ec.message() : "No such file or directory"});
    } else {
      list.files.push_back({operand, InputName(operand)});
    }
  }
}

// Works on the text alone and does not resolve links. "a/../b/x.spr" gives "b/x.spr", "/in/x.spr"
// gives "in/x.spr", "." gives an empty string for the folder itself, and "a/../../x.spr" gives
// nothing because it climbs out. Normalizing comes before the root is dropped, so "/../x.spr" is
// "x.spr" and does not count as climbing.
std::optional<std::string> KeptPath(const std::string& listed) {
  fs::path kept = fs::path(listed).lexically_normal();
  if (kept.is_absolute()) kept = kept.relative_path();
  const std::string text = kept.string();
  if (text == "." || text == "./") return std::string();
  // Only a whole ".." component is refused; a name such as "..x" passes.
  if (text == ".." || text.starts_with("../")) return std::nullopt;
  return text;
}

void CollectListed(const std::vector<std::string>& listed, InputList& list, std::int32_t threads) {
  for (const std::string& path : listed) {
    const std::optional<std::string> kept = KeptPath(path);
    if (!kept) {
      list.problems.push_back({path, "the path climbs out of its folder with .., so it has no place below --out-dir"});
      continue;
    }
    // A list of its own, so that only this path's files get new relative names.
    InputList found;
    CollectInputs({path}, found, threads);
    std::error_code ec;
    const bool folder = fs::is_directory(path, ec);
    for (InputFile& f : found.files) {
      // Listed folder "a/b" with "c/x.spr" found in it gives "a/b/c/x.spr". A listed file takes
      // its kept path in place of its bare input name.
      f.relative = folder ? (fs::path(*kept) / f.relative).lexically_normal().string() : *kept;
      list.files.push_back(std::move(f));
    }
    list.problems.insert(list.problems.end(), found.problems.begin(), found.problems.end());
  }
}

// Empty entries are skipped and the last needs no separator: "a.spr\r\n\nb.spr" gives a.spr and
// b.spr.
std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated) {
  std::vector<std::string> paths;
  const char separator = nulSeparated ? '\0' : '\n';
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string path = text.substr(start, end - start);
    // Lists with Windows line ends work too. In a NUL-separated list a final \r belongs to the
    // name and stays.
    if (!nulSeparated && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    start = end + 1;
  }
  return paths;
}

// The place below outDir comes from `relative`, not from the path the input is read by.
std::string OutputPathFor(const std::string& outDir, const InputFile& input, const ExportFormInfo& form) {
  return ExportPathFor(outDir, input.relative, form);
}

std::vector<std::string> FindCollisions(const std::vector<InputFile>& files, const std::string& outDir,
                                        const ExportFormInfo& form) {
  // Every file an input writes is named from its output path, so equal paths are the collisions.
  std::map<std::string, const InputFile*> seen;
  std::vector<std::string> lines;
  // The listed paths "/a/x.spr" and "a/x.spr" both keep "a/x.spr", so they meet here.
  for (const InputFile& f : files) {
    std::string out = OutputPathFor(outDir, f, form);
    if (MayNeedNormalForm(out)) out = fs::path(out).lexically_normal().string();
    // Frame 1's name stands for all the frames, and the message then shows a file that would
    // really be written.
    if (form.scope == FormScope::EveryFrame) out = BatchFileName(out, 1, form.extension);
    // emplace keeps the first entry, so three inputs with one output give two lines, both naming
    // the first.
    const auto [it, fresh] = seen.emplace(out, &f);
    if (!fresh) lines.push_back(cli::TerminalSafe(it->second->path) + " and " + cli::TerminalSafe(f.path) + " would both write " +
                    cli::TerminalSafe(out));
  }
  return lines;
}

}  // namespace pellmire::converter
