// A folder searched for sprites on several threads: each thread takes the next folder to read,
// and the folders found in it go back for any thread to take. A run over an unchanged folder
// (--update) is mostly this search, so it is spread like the conversions are.
#pragma once

#include <cstdint>
#include <string>

#include "converter/inputs.h"

namespace pellmire::converter {

// Appends the files below `folder` whose names end in .spr (any case), sorted by their path in
// it, to `list`. Links to files are followed, links to folders are not (a link loop cannot trap
// the search); a folder that cannot be read is one problem, by its own path, and the search goes
// on beside it. The result is the same for any `threads`.
void SearchFolderTree(const std::string& folder, std::int32_t threads, InputList& list);

}  // namespace pellmire::converter
