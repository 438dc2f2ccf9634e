// pellmire-export(1) in roff, from a template whose prose is written by hand and whose synopsis,
// options and forms come from the tables the parser and --help read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellmire::converter {

// The template with its lines @SYNOPSIS@, @OPTIONS@ and @FORMS@ replaced by the tables in roff,
// and @VERSION@ by `version`. Empty, with `error` naming it, when a placeholder is missing.
std::optional<std::string> RenderManPage(std::string_view templateText, std::string_view version, std::string& error);

}  // namespace pellmire::converter
