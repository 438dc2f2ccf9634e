#include "codecs/json_text.h"

#include <cstdio>

namespace pellmire {

namespace {

bool Continuation(std::string_view text, std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
  if (at >= text.size()) return false;
  const auto u = static_cast<unsigned char>(text[at]);
  return u >= low && u <= high;
}

// The length of the well-formed UTF-8 character at `at` (no overlong forms, surrogates or code
// points past U+10FFFF), or 0 when the byte there starts none.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto u = static_cast<unsigned char>(text[at]);
  if (u >= 0xC2 && u <= 0xDF) return Continuation(text, at + 1) ? 2 : 0;
  if (u >= 0xE0 && u <= 0xEF) {
    const unsigned char low = u == 0xE0 ? 0xA0 : 0x80, high = u == 0xED ? 0x9F : 0xBF;
    return Continuation(text, at + 1, low, high) && Continuation(text, at + 2) ? 3 : 0;
  }
  if (u >= 0xF0 && u <= 0xF4) {
    const unsigned char low = u == 0xF0 ? 0x90 : 0x80, high = u == 0xF4 ? 0x8F : 0xBF;
    return Continuation(text, at + 1, low, high) && Continuation(text, at + 2) && Continuation(text, at + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else if (u < 0x80) {
      out += c;
    } else if (const std::size_t n = Utf8Length(text, i); n > 0) {
      out.append(text.substr(i, n));
      i += n - 1;
    } else {
      out += "\\ufffd";  // JSON text is UTF-8: a byte of no character (a file name's) cannot stand
    }
  }
  out += '"';
}

}  // namespace pellmire
