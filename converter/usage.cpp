#include "converter/usage.h"

#include <algorithm>
#include <array>

#include "converter/options.h"

namespace pellmire::converter {

namespace {

constexpr std::array kSynopsis = {
    SynopsisLine{ConverterMode::OneFile, "--form FORM [--frame K] INPUT.spr OUTPUT"},
    SynopsisLine{ConverterMode::Batch, "--form FORM --out-dir DIR [options] INPUT..."},
    SynopsisLine{ConverterMode::Info, "--info FILE.spr"},
    SynopsisLine{ConverterMode::Info, "--info --json INPUT..."},
    SynopsisLine{ConverterMode::Thumbnail, "--thumbnail SIZE INPUT.spr OUTPUT.png"},
};

constexpr std::size_t kHelpColumn = 21;  // where an option's help starts
constexpr std::size_t kFormColumn = 23;  // where the list of forms starts

std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

// The help's lines after the first start at the help's column.
std::string Indented(std::string_view help) {
  std::string text;
  for (const char c : help) {
    text += c;
    if (c == '\n') text.append(kHelpColumn, ' ');
  }
  return text;
}

std::string FormLines() {
  std::string text;
  for (const ExportFormInfo& f : kExportForms) {
    const std::string number = f.dialogLabel != nullptr ? std::to_string(static_cast<int>(f.form)) : " ";
    text += std::string(kFormColumn, ' ') + number + " " + Padded(f.name, 18) + f.help + "\n";
  }
  return text;
}

}  // namespace

std::span<const SynopsisLine> Synopsis() { return kSynopsis; }

std::string UsageText() {
  std::string text;
  for (const SynopsisLine& s : kSynopsis) {
    text += (text.empty() ? "usage: " : "       ") + std::string("pellmire-export ") + std::string(s.line) + "\n";
  }
  text += "Converts SPR sprites. An INPUT is a sprite file, or a folder searched for files ending in .spr.\n";
  for (const Option& option : Options()) {
    text += "  " + Padded(OptionNames(option), kHelpColumn - 2) + Indented(option.help) + "\n";
    if (option.values == OptionValues::Forms) text += FormLines();
  }
  text +=
      "  --                 end of options; OUTPUT - writes the one file to standard output\n"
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
