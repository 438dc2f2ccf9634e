// `pellmire-export --form FORM [--frame K] INPUT.spr OUTPUT`: the export dialog's eight forms
// from the command line, on the frames as read (never drawn), with a fresh GIF encoder state.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_command.h"
#include "sprite/spr_reader.h"

namespace pellmire::app {

struct ExportArgs {
  ExportForm form = ExportForm::Bitmap;
  std::int32_t frame = 1;  // K, 1-based; single-frame forms only
  std::string input;
  std::string output;
  std::uint64_t maxDecoded = kDefaultMaxDecoded;  // --max-decoded: the reader's budget of decoded bytes
};

// bmp, gif89a, gif87a, all-bmp, all-gif89a, all-gif87a, anim-transparent, anim-opaque, or the
// numbers 1 to 8 of the dialog's entries in their order.
std::optional<ExportForm> ParseExportForm(std::string_view text);

// The arguments after the program name. Empty, with `error` saying why, when they are not a
// valid export command.
std::optional<ExportArgs> ParseExportArgs(const std::vector<std::string>& args, std::string& error);

// Writes the files and prints each path written on `out`. Returns the exit code: 0 when every
// file was written, 1 when the input cannot be read or a file cannot be written (the reason on
// `err`), 2 when the frame asked for does not exist.
int RunExport(const ExportArgs& args, std::ostream& out, std::ostream& err);

}  // namespace pellmire::app
