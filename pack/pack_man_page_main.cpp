// pellmire-pack-man TEMPLATE VERSION OUTPUT: renders pellmire-pack's man page at build time
// (pack/pack_man_page.h); not installed.
#include "cli/man_page_tool.h"
#include "pack/pack_man_page.h"

int main(int argc, char** argv) {
  return pellmire::cli::RunManPageTool("pellmire-pack-man", argc, argv, pellmire::pack::RenderPackManPage);
}
