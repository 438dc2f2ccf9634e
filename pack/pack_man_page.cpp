/*
 * Fills the man page template: the synopsis and options sections are built from the same tables
 * that --help uses, then handed over by placeholder name together with the version.
 */
#include "pack/pack_man_page.h"

#include "cli/man_page.h"
#include "pack/pack_options.h"
#include "pack/pack_usage.h"

namespace pellmire::pack {

std::optional<std::string> RenderPackManPage(std::string_view templateText, std::string_view version,
                                             std::string& error) {
  const cli::ManSections sections = {{"@SYNOPSIS@", cli::SynopsisSection("pellmire-pack", PackSynopsis())},
                                     {"@OPTIONS@", cli::OptionsSection(PackOptionRows())}};
  return cli::RenderManTemplate(templateText, version, sections, error);
}

}  // namespace pellmire::pack
