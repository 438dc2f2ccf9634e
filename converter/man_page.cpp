#include "converter/man_page.h"

#include <cctype>
#include <vector>

#include "converter/options.h"
#include "converter/usage.h"

namespace pellmire::converter {

namespace {

std::string Bold(std::string_view text) { return "\\fB" + RoffText(text) + "\\fR"; }
std::string Italic(std::string_view text) { return "\\fI" + RoffText(text) + "\\fR"; }

// One word of a synopsis: options bold, what stands for a value italic, brackets and "..." roman.
std::string SynopsisWord(std::string_view word) {
  std::string before, after;
  while (word.starts_with("[")) {
    before += '[';
    word.remove_prefix(1);
  }
  while (word.ends_with("]") || word.ends_with("...")) {
    const std::size_t n = word.ends_with("]") ? 1 : 3;
    after.insert(0, word.substr(word.size() - n));
    word.remove_suffix(n);
  }
  return before + (word.starts_with("-") ? Bold(word) : Italic(word)) + RoffText(after);
}

std::string SynopsisSection() {
  std::string text;
  for (const SynopsisLine& s : Synopsis()) {
    if (!text.empty()) text += ".br\n";
    text += ".B pellmire\\-export\n";
    std::string line;
    std::string_view rest = s.line;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      if (!line.empty()) line += ' ';
      line += SynopsisWord(rest.substr(0, space));
      rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    text += line + "\n";
  }
  return text;
}

std::string OptionsSection() {
  std::string text;
  for (const Option& option : Options()) {
    text += ".TP\n";
    if (option.shortName != 0 && option.HasLongName()) text += Bold(std::string("-") + option.shortName) + ", ";
    text += Bold(option.name);
    if (option.TakesValue()) text += " " + Italic(option.value);
    text += "\n" + RoffText(option.help);
    if (option.values == OptionValues::Forms) text += " see\n.B FORMS\nbelow.";
    text += "\n";
  }
  return text;
}

std::string FormsSection() {
  std::string text;
  for (const ExportFormInfo& f : kExportForms) {
    text += ".TP\n" + Bold(f.name);
    if (f.dialogLabel != nullptr) text += " or " + Bold(std::to_string(static_cast<int>(f.form)));
    text += "\n" + RoffText(f.help) + "\n";
  }
  return text;
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      out += ' ';  // the help's line breaks are for the terminal; roff fills the lines itself
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::optional<std::string> RenderManPage(std::string_view templateText, std::string_view version, std::string& error) {
  const std::vector<std::pair<std::string_view, std::string>> sections = {
      {"@SYNOPSIS@", SynopsisSection()}, {"@OPTIONS@", OptionsSection()}, {"@FORMS@", FormsSection()}};
  std::vector<bool> found(sections.size(), false);
  std::string page;
  std::string_view rest = templateText;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    bool replaced = false;
    for (std::size_t i = 0; i < sections.size(); ++i) {
      if (line == sections[i].first) {
        page += sections[i].second;
        found[i] = replaced = true;
      }
    }
    if (replaced) continue;
    for (std::size_t at; (at = line.find("@VERSION@")) != std::string::npos;) line.replace(at, 9, version);
    page += line + "\n";
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!found[i]) {
      error = "the template has no line " + std::string(sections[i].first);
      return std::nullopt;
    }
  }
  return page;
}

}  // namespace pellmire::converter
