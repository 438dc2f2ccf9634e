#include "cli/terminal_safe.h"

#include <cstdint>
#include <cstdio>

namespace pellmire::cli {

namespace {

// The length of the printable character at `at`, or 0 when the byte there is not one.
std::size_t PrintableAt(std::string_view s, std::size_t at) {
  const auto b = static_cast<std::uint8_t>(s[at]);
  if (b >= 0x20 && b < 0x7F) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, code = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, code = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, code = b & 0x07u;
  } else {
    return 0;  // a control, DEL, a stray continuation byte or a byte no UTF-8 text holds
  }
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<std::uint8_t>(s[at + i]);
    if ((c & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (c & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not characters; the C1 controls
  // (U+0080 to U+009F, among them CSI) act on some terminals like their escape sequences.
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  if (code <= 0x9F) return 0;
  return length;
}

void AppendEscaped(std::string& out, std::uint8_t b) {
  switch (b) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(b));
  out += octal;
}

}  // namespace

std::string TerminalSafe(std::string_view name) {
  bool plain = true;
  for (std::size_t i = 0; i < name.size() && plain;) {
    const std::size_t n = PrintableAt(name, i);
    plain = n > 0;
    i += n;
  }
  if (plain) return std::string(name);

  // Runs of printable characters in single quotes, runs of the others in one $'...' each.
  std::string out;
  bool quoted = false, escaped = false;
  const auto close = [&] {
    if (quoted || escaped) out += '\'';
    quoted = escaped = false;
  };
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = PrintableAt(name, i);
    if (n == 0) {
      if (!escaped) {
        close();
        out += "$'";
        escaped = true;
      }
      AppendEscaped(out, static_cast<std::uint8_t>(name[i]));
      ++i;
      continue;
    }
    if (!quoted) {
      close();
      out += '\'';
      quoted = true;
    }
    if (name[i] == '\'') {
      out += "'\\''";  // a quote ends the quoting, is escaped, and the quoting starts again
    } else {
      out.append(name.substr(i, n));
    }
    i += n;
  }
  close();
  return out;
}

}  // namespace pellmire::cli
