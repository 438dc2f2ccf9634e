// What pellmire-pack --help prints, made from its table of options.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pellmire::pack {

// The command lines after the program's name; the usage text and the man page list them.
std::span<const std::string_view> PackSynopsis();

// What --help prints.
std::string PackUsageText();

}  // namespace pellmire::pack
