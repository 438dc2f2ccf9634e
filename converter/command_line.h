// The converter's command line: what to do, and the usage text made from the table of forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codecs/png/png_frames.h"
#include "export/export_forms.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

enum class ConverterMode {
  Help,     // --help, -h
  Version,  // --version
  Info,     // --info [--json] INPUT...
  OneFile,  // --form FORM [--frame K] INPUT.spr OUTPUT
  Batch,    // --form FORM --out-dir DIR [--files-from FILE] INPUT...
};

struct ConverterCommand {
  ConverterMode mode = ConverterMode::Help;
  ExportForm form = ExportForm::Bitmap;
  std::int32_t frame = 1;
  std::string outDir;
  std::vector<std::string> operands;   // inputs, and OUTPUT last for OneFile
  std::vector<std::string> filesFrom;  // lists of inputs; "-" is standard input
  bool nulSeparated = false;           // -0: the lists are NUL-separated
  bool quiet = false;
  bool json = false;
  PngOptions png{};
  std::int32_t threads = 0;  // 0: the CPUs available
  std::uint64_t maxDecoded = kDefaultMaxDecoded;  // --max-decoded: the reader's budget of decoded bytes
};

// The arguments after the program name; empty, with `error` naming the problem in one line,
// when they are not a command.
std::optional<ConverterCommand> ParseCommand(const std::vector<std::string>& args, std::string& error);

// A form by name, or by the number 1 to 8 of the export dialog's entry.
std::optional<ExportForm> ParseFormName(const std::string& text);

// What --help prints.
std::string UsageText();

}  // namespace pellmire::converter
