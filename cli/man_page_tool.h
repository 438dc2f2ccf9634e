// The build-time tool that renders a program's manual page: TOOL TEMPLATE VERSION OUTPUT.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellmire::cli {

// Renders a template; empty, with `error`, when it cannot.
using ManPageRenderer = std::function<std::optional<std::string>(std::string_view templateText,
                                                                 std::string_view version, std::string& error)>;

// The tool's main: reads the template, renders it and writes OUTPUT; 0, or 1 (a file) or 2 (the
// arguments) with a line on standard error.
int RunManPageTool(std::string_view tool, int argc, char** argv, const ManPageRenderer& render);

}  // namespace pellmire::cli
