// The viewer's message boxes for what the reader and the writers report: the fixed Spanish texts,
// then the reason where there is one.
#pragma once

#include <optional>
#include <string>

#include "safefile/write_result.h"
#include "sprite/spr_reader.h"

namespace pellmire {

struct Warning {
  std::string title;
  std::string text;
};

inline constexpr const char* kOpenErrorTitle = "Error de apertura";
inline constexpr const char* kOpenErrorText = "Ocurrió un error mientras se intentaba abrir el fichero";
inline constexpr const char* kWriteErrorTitle = "Error de escritura";
inline constexpr const char* kWriteErrorText = "Ocurrió un error mientras se intentaba escribir el fichero";

// The warning an open shows: for a wrong signature the fixed text alone, for a damaged file the
// fixed text and the reason on a line of its own; none when it opened or there was no path.
std::optional<Warning> OpenErrorMessage(const OpenResult& result);

// The warning for a failed write: the fixed text, then a line "<path>: <reason>".
Warning WriteErrorMessage(const WriteResult& failure);

}  // namespace pellmire
