/*
 * Makes the names of numbered export files by cutting four characters off the chosen path and
 * adding a padded number and an extension.
 */
#include "export/batch_file_name.h"

#include <algorithm>
#include <cstdio>

#include "codecs/png/png_frames.h"

namespace pellmire {

namespace {

// UTF-8 bytes after a character's first have the top bits 10: in C3 A9, A9 & C0 is 80, but C3 & C0
// is C0.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string BatchFileName(const std::string& path, std::int32_t number, const std::string& extension,
                          std::int32_t digits) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // Step back over four UTF-8 characters, stopping at the folder part.
  std::size_t cut = path.size();
  for (int chars = 0; chars < 4 && cut > nameStart; ++chars) {
    do {
      --cut;
    } while (cut > nameStart && IsContinuationByte(path[cut]));
  }
  char text[24];
  // Ten digits hold the largest 32-bit number, so the clamped width always fits the buffer.
  std::snprintf(text, sizeof text, "%0*d", static_cast<int>(std::clamp(digits, 2, 10)), static_cast<int>(number));
  return path.substr(0, cut) + "-" + text + extension;
}

std::int32_t NumberDigits(ExportForm form, std::int32_t count) {
  return FormInfo(form).writer == FormWriter::Png ? FrameNumberDigits(count) : 2;
}

}  // namespace pellmire
