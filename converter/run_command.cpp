/*
 * Carries out a parsed command: picks the action for its mode and returns the process's exit code.
 * Help and version text are printed here, while the other modes are handed to the function that
 * does the work. Modes that take many inputs first gather them into one InputList and stop with
 * code 1 if that fails.
 */
#include "converter/run_command.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "converter/batch_run.h"
#include "converter/command_line.h"
#include "converter/failure_line.h"
#include "converter/info.h"
#include "converter/inputs.h"
#include "converter/one_file.h"
#include "converter/standard_input.h"
#include "converter/thumbnail_command.h"
#include "converter/usage.h"

#ifndef PELLMIRE_VERSION
// Used when the build does not define the version, so that --version still prints a line.
#define PELLMIRE_VERSION "unknown"
#endif

namespace pellmire::converter {

namespace {

// The error_code overload does not throw: a path that is missing or cannot be examined counts as
// no folder and goes on to be opened as a file. A symbolic link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

int RunCommand(const ConverterCommand& cmd, std::ostream& out, std::ostream& err) {
  switch (cmd.mode) {
    case ConverterMode::Help:
      out << UsageText();
      return 0;
    case ConverterMode::Version:
      out << "pellmire-export " << PELLMIRE_VERSION << '\n';
      return 0;
    case ConverterMode::Info: {
      // The size test comes before cmd.Input(), so that is read only when there is exactly one
      // operand. A folder, a list or --json goes to the gathering below instead, even if it yields
      // a single file.
      if (!cmd.json && cmd.filesFrom.empty() && cmd.operands.size() == 1 && !IsFolder(cmd.Input())) {
        // One file: its facts alone, as they have always been printed.
        if (cmd.Input() != kStandardInputName) return PrintSpriteInfo(cmd.Input(), out, err, cmd.maxDecoded);
        std::string why;
        const std::optional<StandardInput> copy = CopyStandardInput(why);
        if (!copy) {
          err << FailureLine(kStandardInputName, why) << '\n';
          return 1;
        }
        // Reads from the copy's path but passes on the name the user gave, since the copy's path
        // would mean nothing to them.
        return PrintSpriteInfo(copy->path, out, err, cmd.maxDecoded, kStandardInputName);
      }
      InputList inputs;
      // GatherInputs has already put the reason on err when it returns false, so nothing is added
      // here.
      if (!GatherInputs(cmd, inputs, err)) return 1;
      return cmd.json ? PrintSpriteInfoJson(inputs, out, err, cmd.maxDecoded)
                      : PrintSpriteInfoMany(inputs, out, err, cmd.maxDecoded);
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
  // Reached only if the mode matches none of the cases above.
  return 2;
}

// A new mode that converts on worker threads has to be added here as well as to the switch in
// RunCommand.
bool UsesWorkers(ConverterMode mode) { return mode == ConverterMode::OneFile || mode == ConverterMode::Batch; }

}  // namespace pellmire::converter
