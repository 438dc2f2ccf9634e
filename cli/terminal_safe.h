// File names made safe to print on a terminal. A name is printed as it is unless it holds a byte
// a terminal would act on or not show: a newline could forge a line of its own, an escape
// sequence could move the cursor, recolour or retitle the terminal. Such a name is printed the
// way coreutils' shell-escape quoting prints it: in single quotes, each unprintable byte as
// $'\n', $'\033', ..., so that what is shown can also be pasted back into a shell.
#pragma once

#include <string>
#include <string_view>

namespace pellmire::cli {

// `name` itself when every byte is printable (ASCII 0x20 to 0x7E, or a well-formed UTF-8
// character outside the C1 controls), else its quoted form: "a\nb" -> 'a'$'\n''b'.
std::string TerminalSafe(std::string_view name);

}  // namespace pellmire::cli
