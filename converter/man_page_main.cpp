// pellmire-export-man TEMPLATE VERSION OUTPUT: renders the converter's man page at build time
// (converter/man_page.h); not installed.
#include "cli/man_page_tool.h"
#include "converter/man_page.h"

int main(int argc, char** argv) {
  return pellmire::cli::RunManPageTool("pellmire-export-man", argc, argv, pellmire::converter::RenderManPage);
}
