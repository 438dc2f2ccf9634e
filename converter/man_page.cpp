/*
 * Turns the converter's tables of command lines, options and forms into roff text and hands the
 * three pieces, with the version, to the shared template renderer, whose result and error pass
 * straight back to the caller.
 */
#include "converter/man_page.h"

#include <vector>

#include "cli/man_page.h"
#include "converter/options.h"
#include "converter/usage.h"

namespace pellmire::converter {

namespace {

std::string SynopsisText() {
  std::vector<std::string_view> lines;
  for (const SynopsisLine& s : Synopsis()) lines.push_back(s.line);
  return cli::SynopsisSection("pellmire-export", lines);
}

std::string OptionsText() {
  // `row` counts the rows of OptionRows(), which follow the order of Options(), so it can index
  // that table directly.
  return cli::OptionsSection(OptionRows(), [](std::size_t row) {
    return Options()[row].values == OptionValues::Forms ? std::string(" see\n.B FORMS\nbelow.") : std::string();
  });
}

std::string FormsSection() {
  std::string text;
  for (const ExportFormInfo& f : kExportForms) {
    text += ".TP\n";
    text += cli::Bold(f.name);
    // A form without a dialog label is listed by name alone; the others also show their enum value
    // as the number.
    if (f.dialogLabel != nullptr) {
      text += " or ";
      text += cli::Bold(std::to_string(static_cast<int>(f.form)));
    }
    text += '\n';
    text += cli::RoffText(f.help);
    text += '\n';
  }
  return text;
}

}  // namespace

std::optional<std::string> RenderManPage(std::string_view templateText, std::string_view version, std::string& error) {
  const cli::ManSections sections = {
      {"@SYNOPSIS@", SynopsisText()}, {"@OPTIONS@", OptionsText()}, {"@FORMS@", FormsSection()}};
  return cli::RenderManTemplate(templateText, version, sections, error);
}

}  // namespace pellmire::converter
