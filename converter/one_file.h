// `pellmire-export --form FORM [--frame K] INPUT.spr OUTPUT`: one sprite to the files of one
// export form, on the frames as read (never drawn), with a fresh GIF encoder state.
#pragma once

#include <iosfwd>

#include "converter/command.h"

namespace pellmire::converter {

// Writes cmd.Input() to the files of cmd.form named from cmd.Output() and prints each path
// written on `out` (the file itself, for OUTPUT -). Returns the exit code: 0 when every file was
// written, 1 when the input cannot be read or a file cannot be written (the reason on `err`), 2
// when the frame asked for does not exist.
int RunExport(const ConverterCommand& cmd, std::ostream& out, std::ostream& err);

}  // namespace pellmire::converter
