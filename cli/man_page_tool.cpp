/*
 * Carries one template through reading, rendering and writing, and stops with a message at the
 * first step that fails.
 */
#include "cli/man_page_tool.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace pellmire::cli {

int RunManPageTool(std::string_view tool, int argc, char** argv, const ManPageRenderer& render) {
  if (argc != 4) {
    std::cerr << "usage: " << tool << " TEMPLATE VERSION OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << tool << ": " << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::string error;
  const auto page = render(text.str(), argv[2], error);
  if (!page) {
    std::cerr << tool << ": " << argv[1] << ": " << error << '\n';
    return 1;
  }
  // Opened only once rendering has succeeded, so a bad template leaves an earlier output
  // untouched.
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << *page;
  // Closing flushes what is still buffered, so the test below also sees a write that fails only
  // then.
  out.close();
  if (!out) {
    std::cerr << tool << ": " << argv[3] << ": cannot be written\n";
    return 1;
  }
  return 0;
}

}  // namespace pellmire::cli
