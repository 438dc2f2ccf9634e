// pellmire-pack(1) in roff, from docs/man/pellmire-pack.1.in, whose prose is written by hand and
// whose synopsis and options come from the tables the parser and --help read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellmire::pack {

// The template with its lines @SYNOPSIS@ and @OPTIONS@ replaced, and @VERSION@ by `version`.
// Empty, with `error` naming it, when a placeholder is missing.
std::optional<std::string> RenderPackManPage(std::string_view templateText, std::string_view version,
                                             std::string& error);

}  // namespace pellmire::pack
