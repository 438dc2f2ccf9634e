/*
 * Sends a parsed command to the code for its mode and returns that code's exit status. Modes that
 * take many inputs gather them into a list first and end with 1 if that fails. Help and version
 * are answered here directly.
 */
#include "converter/run_command.h"

#include <ostream>

#include "converter/batch_run.h"
#include "converter/command_line.h"
#include "converter/info.h"
#include "converter/inputs.h"
#include "converter/one_file.h"
#include "converter/thumbnail_command.h"
#include "converter/usage.h"

#ifndef PELLMIRE_VERSION
#define PELLMIRE_VERSION "unknown"
#endif

namespace pellmire::converter {

int RunCommand(const ConverterCommand& cmd, std::ostream& out, std::ostream& err) {
  switch (cmd.mode) {
    case ConverterMode::Help:
      out << UsageText();
      return 0;
    case ConverterMode::Version:
      out << "pellmire-export " << PELLMIRE_VERSION << '\n';
      return 0;
    case ConverterMode::Info: {
      if (!cmd.json) return PrintSpriteInfo(cmd.Input(), out, err, cmd.maxDecoded);
      InputList inputs;
      if (!GatherInputs(cmd, inputs, err)) return 1;
      return PrintSpriteInfoJson(inputs, out, err, cmd.maxDecoded);
    }
    case ConverterMode::OneFile: {
      const int code = RunExport(cmd, out, err);
      if (code == 2) err << kTryHelp << '\n';  // the frame asked for is not there: the line's fault
      return code;
    }
    case ConverterMode::Batch: {
      InputList inputs;
      if (!GatherInputs(cmd, inputs, err)) return 1;
      return RunBatch(inputs, cmd, err);
    }
    case ConverterMode::Thumbnail:
      return RunThumbnail(cmd, out, err);
  }
  // The switch has no default, so a compiler that checks enum switches can point out a new mode
  // without a case; such a value ends here.
  return 2;
}

// Thumbnail gives false although it encodes a PNG, as it handles a single frame.
bool UsesWorkers(ConverterMode mode) { return mode == ConverterMode::OneFile || mode == ConverterMode::Batch; }

}  // namespace pellmire::converter
