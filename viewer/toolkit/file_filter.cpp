/*
 * Cuts a bar-separated filter string into label and pattern pairs and writes them as Qt name
 * filters: "Bitmap |*.bmp;*.dib" becomes "Bitmap (*.bmp *.dib)".
 */
#include "viewer/toolkit/file_filter.h"

namespace pellmire {

std::vector<FilterEntry> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  // The test is <= so that a closing bar still yields an empty last part: "A|" gives label "A"
  // with pattern "", not "*".
  while (start <= filter.size()) {
    const auto bar = filter.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FilterEntry> entries;
  // Splitting "" leaves one empty part, which would otherwise become a nameless entry.
  if (filter.empty()) return entries;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    entries.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : "*"});
  }
  return entries;
}

QStringList ToQtNameFilters(const std::vector<FilterEntry>& entries) {
  QStringList out;
  for (const FilterEntry& e : entries) {
    QString patterns = QString::fromStdString(e.pattern);
    patterns.replace(';', ' ');  // Qt separates the patterns of one filter by blanks
    QString label = QString::fromStdString(e.label);
    if (!label.isEmpty() && !label.endsWith(' ')) label += ' ';
    out << label + '(' + patterns + ')';
  }
  return out;
}

}  // namespace pellmire
