// "-" as the input of the one-file form and of --info: standard input read as a sprite. The
// reader checks a file before it decodes and reads its frames from it again as they are
// written, which a pipe cannot give, so the bytes are first copied into an anonymous file in
// memory (memfd) that lives as long as the process.
#pragma once

#include <optional>
#include <string>

#include "safefile/file_identity.h"

namespace pellmire::converter {

// The name failure lines give standard input, as cat and the shell tools do.
inline constexpr const char* kStandardInputName = "-";

struct StandardInput {
  std::string path;                     // where the reader opens the copy
  std::optional<FileIdentity> identity;  // the file on standard input, when it is one: never an output
};

// Copies standard input; empty, with the reason in `why`, when it cannot be read or is larger
// than a sprite file can be.
std::optional<StandardInput> CopyStandardInput(std::string& why);

}  // namespace pellmire::converter
