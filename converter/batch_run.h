// `pellmire-export --form FORM --out-dir DIR INPUT...`: many sprites, each to its own files, on
// several threads. One bad input never stops the others: each failure is one line
// "pellmire-export: PATH: reason" and the run ends with "N files converted, M failed".
#pragma once

#include <iosfwd>

#include "converter/command.h"
#include "converter/inputs.h"

namespace pellmire::converter {

// Converts the inputs to cmd.form under cmd.outDir and returns the exit code: 0 when all were
// converted, 1 when any failed or two of them would write the same file (then nothing is written).
int RunBatch(const InputList& inputs, const ConverterCommand& cmd, std::ostream& err);

}  // namespace pellmire::converter
