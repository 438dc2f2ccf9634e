// The viewer's command line: pellmire [--help] [--version] [FILE...]. Standard C++ only.
#pragma once

#include <string>
#include <vector>

namespace pellmire {

struct ViewerCommandLine {
  bool help = false;
  bool version = false;
  std::string unknownOption;  // the first option that is neither of the two, as given
  std::vector<std::string> files;
};

// `args` are the arguments after the program name. "--" ends the options; "-" alone is a file
// name like any other. Options are recognised after file names as well.
ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string ViewerUsage();

}  // namespace pellmire
