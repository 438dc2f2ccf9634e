/*
 * Builds the help text and the thumbnail mode's usage hint from tables, so a new form reaches the
 * help through its own table row. UsageText joins the synopsis, the option rows and fixed closing
 * lines, and a callback adds the list of forms at the option that takes one. The text is returned,
 * not printed.
 */
#include "converter/usage.h"

#include <array>
#include <vector>

#include "cli/usage_text.h"
#include "converter/options.h"

namespace pellmire::converter {

namespace {

// Row order is print order. ThumbnailUsage stops at the first Thumbnail row, so a second one would
// show in the help but not in the hint.
constexpr std::array kSynopsis = {
    SynopsisLine{ConverterMode::OneFile, "--form FORM [--frame K] INPUT.spr OUTPUT"},
    SynopsisLine{ConverterMode::OneFile, "[--frame K] INPUT.spr OUTPUT.png|.bmp|.webp"},
    SynopsisLine{ConverterMode::Batch, "--form FORM --out-dir DIR [options] INPUT..."},
    SynopsisLine{ConverterMode::Info, "--info INPUT..."},
    SynopsisLine{ConverterMode::Info, "--info --json INPUT..."},
    SynopsisLine{ConverterMode::Thumbnail, "--thumbnail SIZE INPUT.spr OUTPUT.png"},
};

constexpr std::size_t kHelpColumn = 21;  // where an option's help starts
constexpr std::size_t kFormColumn = 23;  // where the list of forms starts

std::string FormLines() {
  std::string text;
  for (const ExportFormInfo& f : kExportForms) {
    // A form without a dialog label gets a blank for its number, which keeps the names aligned as
    // long as the numbers have one digit.
    const std::string number = f.dialogLabel != nullptr ? std::to_string(static_cast<int>(f.form)) : " ";
    text += std::string(kFormColumn, ' ') + number + " " + cli::Padded(f.name, 18) + f.help + "\n";
  }
  return text;
}

}  // namespace

std::span<const SynopsisLine> Synopsis() { return kSynopsis; }

std::string UsageText() {
  std::vector<std::string_view> lines;
  for (const SynopsisLine& s : kSynopsis) lines.push_back(s.line);
  std::string text = cli::SynopsisLines("pellmire-export", lines);
  text += "Converts SPR sprites. An INPUT is a sprite file, or a folder searched for files ending in .spr.\n";
  // The callback's row number indexes Options(), so OptionRows() must keep the same order.
  text += cli::OptionLines(OptionRows(), kHelpColumn, [](std::size_t row) {
    return Options()[row].values == OptionValues::Forms ? FormLines() : std::string();
  });
  // These lines are indented by hand to 21 characters; a change to kHelpColumn must be repeated
  // here.
  text +=
      "  --                 end of options; OUTPUT - writes the one file to standard output\n"
      "                     and INPUT - reads the one sprite from standard input\n"
      "Prints each file written (one-file form) or a closing count (many inputs). Exit code 0 on\n"
      "success, 1 when an input cannot be read or a file cannot be written, 2 on bad arguments.\n";
  return text;
}

std::string ThumbnailUsage() {
  for (const SynopsisLine& s : kSynopsis) {
    if (s.mode == ConverterMode::Thumbnail) return "usage: pellmire-export " + std::string(s.line);
  }
  return {};
}

}  // namespace pellmire::converter
