/*
 * Turns option tables and synopsis lines into roff and splices the result into a hand-written
 * template. Names, values and help come in as plain text and pass through RoffText, the one place
 * where escaping happens. RenderManTemplate inserts finished sections as they are, so what goes
 * into them must already be roff.
 */
#include "cli/man_page.h"

namespace pellmire::cli {

namespace {

// Peels brackets and dots off the word so that only its core changes font. "[FILE...]" gives "["
// in front, then "]" and "..." in turn, each put before what was peeled earlier, so `after` ends
// as "...]".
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

}  // namespace

std::string RoffText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  // Dashes and backslashes are escapes by now, so only these two can still start a request; \&
  // prints nothing but takes the first place on the line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string Bold(std::string_view text) { return "\\fB" + RoffText(text) + "\\fR"; }
std::string Italic(std::string_view text) { return "\\fI" + RoffText(text) + "\\fR"; }

std::string SynopsisSection(std::string_view program, std::span<const std::string_view> lines) {
  std::string text;
  for (const std::string_view synopsis : lines) {
    if (!text.empty()) text += ".br\n";
    text += ".B " + RoffText(program) + "\n";
    std::string line;
    std::string_view rest = synopsis;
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

std::string OptionsSection(std::span<const OptionRow> rows, const std::function<std::string(std::size_t row)>& after) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const OptionRow& option = rows[i];
    text += ".TP\n";
    if (option.shortName != 0 && option.HasLongName()) {
      text += Bold(std::string{'-', option.shortName});
      text += ", ";
    }
    text += Bold(option.name);
    if (option.TakesValue()) {
      text += ' ';
      text += Italic(option.value);
    }
    text += '\n';
    text += RoffText(option.help);
    // The extra text continues the help's own line unless it begins with a line break.
    if (after) text += after(i);
    text += "\n";
  }
  return text;
}

std::optional<std::string> RenderManTemplate(std::string_view templateText, std::string_view version,
                                             const ManSections& sections, std::string& error) {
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
        // Copied without adding a line break, so a section's text must bring its own; @VERSION@
        // inside it stays, since only ordinary lines reach that replacement.
        page += sections[i].second;
        found[i] = replaced = true;
      }
    }
    if (replaced) continue;
    for (std::size_t at; (at = line.find("@VERSION@")) != std::string::npos;) line.replace(at, 9, version);
    page += line + "\n";
  }
  // A page lacking a whole section is refused rather than returned; the error names the first
  // placeholder not found.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!found[i]) {
      error = "the template has no line " + std::string(sections[i].first);
      return std::nullopt;
    }
  }
  return page;
}

}  // namespace pellmire::cli
