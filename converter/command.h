// What one run of pellmire-export does: the mode its command line asks for and everything the
// modes read, in one struct that every mode takes as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/animation_timing.h"
#include "codecs/png/png_frames.h"
#include "export/export_forms.h"
#include "export/sprite_export.h"
#include "sprite/spr_reader.h"

namespace pellmire::converter {

enum class ConverterMode {
  Help,       // --help, -h
  Version,    // --version
  Info,       // --info [--json] INPUT...
  OneFile,    // --form FORM [--frame K] INPUT.spr OUTPUT
  Batch,      // --form FORM --out-dir DIR [--files-from FILE] INPUT...
  Thumbnail,  // --thumbnail SIZE INPUT.spr OUTPUT.png
};

struct ConverterCommand {
  ConverterMode mode = ConverterMode::Help;

  // What to read and write.
  ExportForm form = ExportForm::Bitmap;
  std::int32_t frame = 1;  // K, from 1: the single-frame forms' frame
  std::string outDir;
  std::vector<std::string> operands;   // the inputs; OneFile and Thumbnail: INPUT, then OUTPUT
  std::vector<std::string> filesFrom;  // lists of inputs; "-" is standard input
  bool nulSeparated = false;           // -0: the lists are NUL-separated
  bool json = false;                   // --info: one JSON object a line
  std::int32_t thumbnailSize = 0;      // --thumbnail: fits SIZE x SIZE

  // How.
  PngOptions png{};
  bool compact = false;      // --compact: the GIF forms written small
  AnimationTiming timing{};  // --delay, --fps, --loop
  std::int32_t maxSheet = 0;  // --max-sheet: sheet-png's pages at most this many pixels a side; 0: one sheet
  bool update = false;        // --update: skip the inputs whose files are all there and not older
  std::int32_t threads = 0;  // -j; 0 until the program puts the CPUs available there
  bool quiet = false;        // -q: print only errors
  std::uint64_t maxDecoded = kDefaultMaxDecoded;  // --max-decoded: the reader's budget of decoded bytes
  bool progress = false;  // draw the many-input progress line: set by the program when standard error is a terminal

  const std::string& Input() const { return operands[0]; }   // OneFile, Thumbnail
  const std::string& Output() const { return operands[1]; }  // OneFile, Thumbnail
};

// What the command asks of each sprite's files: the converter's and the web module's export read
// the options through this one mapping.
inline SpriteExportRequest ExportRequestOf(const ConverterCommand& cmd) {
  SpriteExportRequest request;
  request.form = cmd.form;
  request.frame = cmd.frame;
  request.png = cmd.png;
  request.compact = cmd.compact;
  request.timing = cmd.timing;
  request.maxSheet = cmd.maxSheet;
  request.maxDecoded = cmd.maxDecoded;
  return request;
}

}  // namespace pellmire::converter
