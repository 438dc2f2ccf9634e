// pellmire-pack's options in one table. The parser, the usage text and the man page all read it:
// an option is one row, with the function that applies its value to the command.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/gnu_arguments.h"
#include "pack/pack_command.h"

namespace pellmire::pack {

struct PackOption;

// The command line as read so far: the operands in order (OUTPUT first), the --frames given
// after each, and each option given.
struct PackDraft {
  PackCommand cmd;
  std::vector<std::string> operands;
  std::vector<std::optional<FrameList>> frames;  // one per operand
  std::vector<const PackOption*> given;

  int Count(std::string_view name) const;
  bool Has(std::string_view name) const { return Count(name) > 0; }
};

// Puts an option's value into the draft; the problem, in one line, when it is not a value the
// option takes.
using ApplyPackOption = std::optional<std::string> (*)(PackDraft& draft, const std::string& value);

struct PackOption {
  std::string_view name;   // "--frames"; "-q" for an option with a short name only
  char shortName;          // 'j' for -j; 0 for none
  std::string_view value;  // the value's name ("LIST"); empty: the option takes no value
  std::string_view help;   // what it does: lines of the usage text, joined by '\n'
  ApplyPackOption apply;   // nullptr: only its being given counts (--help, --version)
};

// Every option, in the order the usage text lists them.
std::span<const PackOption> PackOptions();

// The table as the command-line reader, the usage text and the man page read it.
std::span<const cli::OptionRow> PackOptionRows();

}  // namespace pellmire::pack
