// What a writer reports: success, or the path it could not write and the reason in plain words.
#pragma once

#include <string>
#include <utility>

namespace pellmire {

struct WriteResult {
  bool ok = true;
  std::string path;    // the file the writer was asked to write
  std::string reason;  // empty on success; otherwise why, in the system's words where it has any

  static WriteResult Success(std::string path) { return {true, std::move(path), {}}; }
  static WriteResult Failure(std::string path, std::string reason) { return {false, std::move(path), std::move(reason)}; }
};

}  // namespace pellmire
