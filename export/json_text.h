// JSON text for the files and lines the program writes for scripts (sprite sheets' frame lists,
// the converter's --info --json).
#pragma once

#include <string>
#include <string_view>

namespace pellmire {

// Appends `text` as a JSON string, quotes included: '"' and '\' escaped, control characters as
// \u00XX; other bytes (UTF-8 file names) as they are.
void AppendJsonString(std::string& out, std::string_view text);

inline std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

}  // namespace pellmire
