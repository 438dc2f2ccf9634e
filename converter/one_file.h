// `pellmire-export --form FORM [--frame K] INPUT.spr OUTPUT`: one sprite to the files of one
// export form, on the frames as read (never drawn), with a fresh GIF encoder state.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/png/png_frames.h"
#include "export/export_forms.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

struct ExportArgs {
  ExportForm form = ExportForm::Bitmap;
  std::int32_t frame = 1;  // K, 1-based; single-frame forms only
  std::string input;
  std::string output;  // "-": standard output
};

// How the files are written, beside what the arguments name.
struct ExportSettings {
  PngOptions png{};
  std::int32_t threads = 1;
  bool quiet = false;  // print no paths
  std::uint64_t maxDecoded = kDefaultMaxDecoded;  // the reader's budget of decoded bytes
};

// bmp, gif89a, gif87a, all-bmp, all-gif89a, all-gif87a, anim-transparent, anim-opaque, png,
// all-png, sheet-png, or the numbers 1 to 8 of the dialog's entries in their order.
std::optional<ExportForm> ParseExportForm(std::string_view text);

// The arguments after the program name, when they are the one-file form. Empty, with `error`
// saying why, otherwise.
std::optional<ExportArgs> ParseExportArgs(const std::vector<std::string>& args, std::string& error);

// Writes the files and prints each path written on `out` (the file itself, for OUTPUT -).
// Returns the exit code: 0 when every file was written, 1 when the input cannot be read or a
// file cannot be written (the reason on `err`), 2 when the frame asked for does not exist.
int RunExport(const ExportArgs& args, std::ostream& out, std::ostream& err);
int RunExport(const ExportArgs& args, const ExportSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace pellmire::converter
