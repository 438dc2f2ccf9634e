/*
 * Puts the --help text together from the synopsis, a paragraph on the inputs, the option table as
 * the cli code lays it out, and closing lines. The synopsis is kept once and also handed out
 * through PackSynopsis.
 */
#include "pack/pack_usage.h"

#include <array>

#include "cli/usage_text.h"
#include "pack/pack_options.h"

namespace pellmire::pack {

namespace {

constexpr std::array<std::string_view, 1> kSynopsis = {"[options] OUTPUT.spr INPUT [--frames LIST]..."};
constexpr std::size_t kHelpColumn = 21;

}  // namespace

std::span<const std::string_view> PackSynopsis() { return kSynopsis; }

std::string PackUsageText() {
  std::string text = cli::SynopsisLines("pellmire-pack", kSynopsis);
  text +=
      "Writes an SPR sprite of the frames of the INPUTs, in order. An INPUT is an indexed or RGB PNG\n"
      "or an 8-bit BMP (one frame), a GIF (each image a frame), a JSON atlas of a sprite sheet (each\n"
      "entry a frame), an SPR file (its frames), or a folder of PNG, GIF and BMP files (natural order).\n";
  text += cli::OptionLines(PackOptionRows(), kHelpColumn);
  // `--` is not a row of the option table, so its line is written by hand. Its padding is literal:
  // a change of kHelpColumn does not move it.
  text +=
      "  --                 end of options; OUTPUT - writes the sprite to standard output\n"
      "Prints the file written. Exit code 0 on success, 1 when an input cannot be read or the file\n"
      "cannot be written, 2 on bad arguments.\n";
  return text;
}

}  // namespace pellmire::pack
