// `pellmire-export --form FORM --out-dir DIR INPUT...`: many sprites, each to its own files, on
// several threads. One bad input never stops the others: each failure is one line
// "pellmire-export: PATH: reason" and the run ends with "N files converted, M failed".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "converter/inputs.h"
#include "codecs/png/png_frames.h"
#include "export/export_forms.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

struct BatchSettings {
  ExportForm form = ExportForm::Bitmap;
  std::int32_t frame = 1;
  std::string outDir;
  PngOptions png{};
  std::int32_t threads = 1;
  bool quiet = false;
  bool progress = false;  // draw the progress line (standard error is a terminal)
  std::uint64_t maxDecoded = kDefaultMaxDecoded;  // the reader's budget of decoded bytes, per input
};

// Converts the inputs and returns the exit code: 0 when all were converted, 1 when any failed
// or two of them would write the same file (then nothing is written).
int RunBatch(const InputList& inputs, const BatchSettings& settings, std::ostream& err);

}  // namespace pellmire::converter
