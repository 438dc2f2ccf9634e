// JSON text for the files and lines the program writes for scripts (sprite sheets' frame lists,
// the converter's --info --json).
#pragma once

#include <string>
#include <string_view>

namespace pellmire {

// Appends `text` as a JSON string, quotes included: '"' and '\' escaped, control characters as
// \u00XX; UTF-8 characters (file names) as they are, and each byte that belongs to no
// well-formed UTF-8 character as \ufffd, so the text stays valid JSON whatever the bytes.
void AppendJsonString(std::string& out, std::string_view text);

inline std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

}  // namespace pellmire
