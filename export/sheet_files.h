// The sheet form's two files: the PNG sheet and its JSON index beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// Writes the sheet and then its JSON; `written` hears of each file once complete. The sheet is
// made and compressed on up to `threads` threads, its bytes the same for any count. Neither file
// is written when either leads to `keep` (the input). With `memory`, both are made there instead.
WriteResult SaveSheet(const SprHeader& header, const FrameSource& frames, std::int32_t count, const PngOptions& options,
                      const std::string& path, const std::function<void(const std::string&)>& written,
                      std::int32_t threads, DurableBatch* batch, std::optional<FileIdentity> keep = std::nullopt,
                      MemoryFiles* memory = nullptr);

}  // namespace pellmire
