// What a writer reports: success, or the path it could not write and the system's reason.
#pragma once

#include <string>

#include "sprite/spr_reader.h"  // Warning

namespace pellmire {

struct WriteResult {
  bool ok = true;
  std::string path;    // the file the writer was asked to write
  std::string reason;  // empty on success; otherwise why, in the system's words where it has any

  static WriteResult Success(std::string path) { return {true, std::move(path), {}}; }
  static WriteResult Failure(std::string path, std::string reason) { return {false, std::move(path), std::move(reason)}; }
};

inline constexpr const char* kWriteErrorTitle = "Error de escritura";
inline constexpr const char* kWriteErrorText = "Ocurrió un error mientras se intentaba escribir el fichero";

// The warning the window shows for a failed write: the fixed text, then a line "<path>: <reason>".
Warning WriteErrorMessage(const WriteResult& failure);

}  // namespace pellmire
