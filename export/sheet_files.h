// The sheet form's two files: the PNG sheet and its JSON index beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codecs/animation_timing.h"
#include "codecs/png/png_frames.h"
#include "export/export_file.h"
#include "safefile/file_identity.h"
#include "safefile/write_result.h"
#include "sprite/frame_source.h"
#include "sprite/spr_records.h"

namespace pellmire {

class DurableBatch;

// The JSON file beside a sheet: the sheet's path with a ".png" ending (any case) replaced by
// ".json", or ".json" added.
std::string SheetJsonPath(const std::string& sheetPath);

// A page's file when the sheet is split (--max-sheet): the sheet's path less a ".png" ending (any
// case), "-", the page number with the digits FrameNumberDigits gives for the page count, and
// ".png": walk.png, page 2 of 3 -> walk-02.png.
std::string SheetPagePath(const std::string& sheetPath, std::int32_t page, std::int32_t pages);

// How the sheet is made beside its frames.
struct SheetOptions {
  PngOptions png{};
  AnimationTiming timing{};  // the frames' "duration" in the JSON
  std::int32_t maxSide = 0;  // split into pages of at most this many pixels a side; 0: one sheet
};

// The files the sheet form writes for these frames: the sheet (or its pages) and the JSON.
// Empty, with `why`, when the frames cannot be laid out.
std::vector<std::string> SheetFiles(const FrameSource& frames, std::int32_t count, const SheetOptions& options,
                                    const std::string& path, std::string& why);

// Writes the sheet (or its pages) and then its JSON; `written` hears of each file once complete.
// A sheet is made and compressed on up to `threads` threads, its bytes the same for any count.
// None of the files is written when any leads to `keep` (the input). With `memory`, they are all
// made there instead.
WriteResult SaveSheet(const SprHeader& header, const FrameSource& frames, std::int32_t count, const SheetOptions& options,
                      const std::string& path, const std::function<void(const std::string&)>& written,
                      std::int32_t threads, DurableBatch* batch, std::optional<FileIdentity> keep = std::nullopt,
                      MemoryFiles* memory = nullptr);

}  // namespace pellmire
