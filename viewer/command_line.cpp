/*
 * Sorts the arguments in one pass into flags, file names and the first unknown option. It prints
 * and rejects nothing itself, so acting on the result is left to the caller.
 */
#include "viewer/command_line.h"

namespace pellmire {

ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args) {
  ViewerCommandLine line;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      // The marker itself is not stored, and as options are now off, a second "--" counts as a
      // file name.
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      line.help = true;
    } else if (options && arg == "--version") {
      line.version = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (line.unknownOption.empty()) line.unknownOption = arg;
    } else {
      line.files.push_back(arg);
    }
  }
  return line;
}

std::string ViewerUsage() {
  return "Usage: pellmire [FILE.spr]\n"
         "Shows the frames of an SPR sprite file; with FILE, opens it at start.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "\n"
         "Of several files, the first is opened. Qt's own options (-platform, -style, ...) work too.\n";
}

}  // namespace pellmire
