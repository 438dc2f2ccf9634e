// pellmire-export-man TEMPLATE VERSION OUTPUT: renders the converter's man page at build time
// (converter/man_page.h); not installed.
#include <fstream>
#include <iostream>
#include <sstream>

#include "converter/man_page.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: pellmire-export-man TEMPLATE VERSION OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << "pellmire-export-man: " << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::string error;
  const auto page = pellmire::converter::RenderManPage(text.str(), argv[2], error);
  if (!page) {
    std::cerr << "pellmire-export-man: " << argv[1] << ": " << error << '\n';
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << *page;
  out.close();
  if (!out) {
    std::cerr << "pellmire-export-man: " << argv[3] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
