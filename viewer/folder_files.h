// The SPR files of the open file's folder, in natural order, for browsing a folder file by file.
#pragma once

#include <string>
#include <vector>

namespace pellmire {

// Natural order of file names: runs of digits compare by their value ("f2" before "f10"), the
// rest without regard to ASCII case; names equal so ("f02", "f2"; "A", "a") are then ordered by
// their bytes, so that the order is total.
bool NaturalLess(const std::string& a, const std::string& b);

// The files of `file`'s folder whose names end in ".spr" (in any case; hidden files left out),
// and `file` itself whatever its name, as paths in that folder in natural order of their names.
// Empty when the folder cannot be read.
std::vector<std::string> SprFilesBeside(const std::string& file);

// The file `step` places after `file` (before it, for a negative step) among `files`, or "" when
// there is none.
std::string FileAfter(const std::vector<std::string>& files, const std::string& file, int step);

// Where `file` stands among `files` (its folder's, from SprFilesBeside), as the display's tooltip
// tells it: "walker.spr \u2014 3 of 41 in sprites/"; "" when it is not among them.
std::string PlaceInFolder(const std::vector<std::string>& files, const std::string& file);

}  // namespace pellmire
