// The file dialogs' filter strings: label and pattern pairs, all joined by vertical bars
// ("Bitmap |*.bmp|Gif Transparent (GIF89a)|*.gif"), turned into Qt's name filters.
#pragma once

#include <string>
#include <vector>

#include <QStringList>

namespace pellmire {

struct FilterEntry {
  std::string label;    // kept exactly, trailing blanks included
  std::string pattern;  // one or more patterns separated by ';' ("*.bmp;*.dib")
};

// Splits the pairs in order. A label without its pattern at the end gets "*".
std::vector<FilterEntry> ParseFilter(const std::string& filter);

// One Qt name filter per entry, "label (patterns)": the label stands unchanged in front, and the
// blank before the parenthesis is added only when the label does not already end with one.
QStringList ToQtNameFilters(const std::vector<FilterEntry>& entries);

}  // namespace pellmire
