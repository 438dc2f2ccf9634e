// The inputs of a many-file run: files given, folders searched, and lists read; and where each
// one's files go.
#pragma once

#include <iosfwd>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converter/command.h"
#include "export/export_forms.h"
#include "export/sprite_export.h"

namespace pellmire::converter {

struct InputFile {
  std::string path;      // as found: what failure lines name
  std::string relative;  // R: its path in the folder it was found in, its name when given itself, or
                        // its kept path when read from a list (KeptPath)
};

// An input that could not be looked at (a missing file, an unreadable folder).
struct InputProblem {
  std::string path;
  std::string why;
};

struct InputList {
  std::vector<InputFile> files;
  std::vector<InputProblem> problems;
};

using pellmire::HasSprEnding;  // export/sprite_export.h

// Each operand is a file (taken whatever its name) or a folder, searched recursively for files
// whose name ends in .spr, in name order (on up to `threads` threads, folder_search.h).
// Symbolic links to files are followed, links to folders are not (a link loop cannot trap the
// search).
void CollectInputs(const std::vector<std::string>& operands, InputList& list, std::int32_t threads = 1);

// The command's operands, then the paths of every --files-from list, collected as above. False
// when a list cannot be read (memory that runs out while a list is read, --files-from /dev/zero,
// is one of the reasons), with the reason on `err`.
bool GatherInputs(const ConverterCommand& cmd, InputList& list, std::ostream& err);

// Where a path read from a --files-from list goes below the output folder: the path itself
// (a/walk.spr -> DIR/a/walk.gif, as rsync --files-from keeps it), made plain ("./a//b" is
// "a/b", "a/../b" is "b"), an absolute path at its place below / (/x/y.spr -> DIR/x/y.gif).
// Empty for a path that climbs out of its folder (../x.spr): it would name a file outside DIR.
std::optional<std::string> KeptPath(const std::string& listed);

// The listed paths collected as CollectInputs does, each file at its kept path (a listed
// folder's files at the folder's kept path and their path in it); a path that has no kept path
// is a problem of its own.
void CollectListed(const std::vector<std::string>& listed, InputList& list, std::int32_t threads = 1);

// Splits a --files-from list: one path a line (a carriage return before the newline is dropped,
// empty lines are skipped), or NUL-separated.
std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated);

// Where an input's files go: DIR/R with a .spr ending (any case) cut off, plus the form's
// extension (ExportPathFor). The numbered forms name their files from this path like the Export
// command's batch names (DIR/R-01.gif, ...).
std::string OutputPathFor(const std::string& outDir, const InputFile& input, const ExportFormInfo& form);

// The inputs that would write the same files, as "A and B would both write PATH" lines.
std::vector<std::string> FindCollisions(const std::vector<InputFile>& files, const std::string& outDir,
                                        const ExportFormInfo& form);

}  // namespace pellmire::converter
