// Input files: read whole, known by their first bytes, and folders of frames listed in natural
// order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sprite/spr_records.h"

namespace pellmire::pack {

enum class InputKind { Png, Gif, Bmp, Spr, Atlas, Unknown };

// What the bytes are, by their signature; a JSON atlas is text that starts with '{' (after
// white space, or a byte-order mark).
InputKind SniffInput(std::span<const std::uint8_t> bytes);

// Reads the regular file at `path` whole into `out`: "" or why not ("cannot be opened: No such
// file or directory", "is not a regular file", a file larger than `limit`). Opened without
// waiting and checked by its descriptor, so a pipe or device put at the path cannot hang the
// reading.
std::string ReadInputFile(const std::string& path, std::uint64_t limit, Bytes& out);

// Whether `path` is a folder (following a symbolic link).
bool IsFolder(const std::string& path);

// The folder's own PNG, GIF and BMP files (names ending .png, .gif or .bmp in any case; hidden
// files and subfolders left out) as paths under it, in natural order: "" or why the folder
// cannot be read, or holds none.
std::string ListFolderImages(const std::string& folder, std::vector<std::string>& files);

}  // namespace pellmire::pack
