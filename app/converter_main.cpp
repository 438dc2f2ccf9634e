// pellmire-export: the command-line converter.
#include <iostream>
#include <string>
#include <vector>

#include "app/converter_info.h"

namespace {

constexpr const char* kUsage =
    "usage: pellmire-export --info FILE.spr\n"
    "  --info   print the frame count, whether the file has a palette, and each frame's size\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--info") return pellmire::app::PrintSpriteInfo(args[1], std::cout, std::cerr);
  std::cerr << kUsage;
  return 2;
}
