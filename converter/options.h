// The converter's options in one table. The parser, the usage text and the man page all read it:
// an option is one row, with the function that applies its value to the command.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/gnu_arguments.h"
#include "converter/command.h"

namespace pellmire::converter {

struct Option;

// The command line as read so far: the command being filled in, and each option given, in order.
struct CommandDraft {
  struct Given {
    const Option* option;
    std::string spelled;  // as written: "-j" or "--jobs"
  };
  ConverterCommand cmd;
  std::vector<Given> given;

  // How often the option of this name (see Option::name) was given.
  int Count(std::string_view name) const;
  bool Has(std::string_view name) const { return Count(name) > 0; }
};

// Puts an option's value into the draft. The problem, in one line, when it is not a value the
// option takes.
using ApplyOption = std::optional<std::string> (*)(CommandDraft& draft, const std::string& value);

// What the usage text and the man page list below an option's help.
enum class OptionValues { None, Forms };

struct Option {
  std::string_view name;   // "--form"; "-q" for an option with a short name only
  char shortName;          // 'j' for -j; 0 for none
  std::string_view value;  // the value's name ("FORM"); empty: the option takes no value
  std::string_view help;   // what it does: lines of the usage text, joined by '\n'
  ApplyOption apply;       // nullptr: only its being given counts (--help, --info, ...)
  OptionValues values = OptionValues::None;
  // It shapes the files an export writes (their bytes or which they are), rather than where they
  // go or how the run goes: the web module takes exactly these options.
  bool shapesFiles = false;

  bool TakesValue() const { return !value.empty(); }
  bool HasLongName() const { return name.starts_with("--"); }
};

// Every option, in the order the usage text lists them.
std::span<const Option> Options();

// The table as the command-line reader, the usage text and the man page read it: row i is
// Options()[i].
std::span<const cli::OptionRow> OptionRows();

// The names of an option and its value as the usage lists them: "-j, --jobs N", "--form FORM".
std::string OptionNames(const Option& option);

// Every form's name, "bmp, gif89a, ...", for the problems that list them.
std::string FormNameList();

// The form an output's name asks for without --form: its extension, when exactly one
// single-frame form writes it (.png is png, .bmp is bmp, .webp is webp; .gif is two).
struct FormFromName {
  std::optional<ExportForm> form;
  std::string extension;             // as written, with its dot; empty when the name has none
  std::vector<std::string> writing;  // the names of every form that writes that extension
};
FormFromName FormForOutputName(const std::string& output);

// A form by name, or by the number 1 to 8 of the export dialog's entry.
std::optional<ExportForm> ParseFormName(const std::string& text);

}  // namespace pellmire::converter
