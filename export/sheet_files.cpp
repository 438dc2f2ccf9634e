#include "export/sheet_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "codecs/png/png_encoder.h"
#include "codecs/png/sheet_pages.h"

namespace pellmire {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return end == ".png" && path.size() > 4 && path[path.size() - 5] != '/';
}

}  // namespace

std::string SheetJsonPath(const std::string& sheetPath) {
  if (EndsWithPng(sheetPath)) return sheetPath.substr(0, sheetPath.size() - 4) + ".json";
  return sheetPath + ".json";
}

std::string SheetPagePath(const std::string& sheetPath, std::int32_t page, std::int32_t pages) {
  const std::string stem = EndsWithPng(sheetPath) ? sheetPath.substr(0, sheetPath.size() - 4) : sheetPath;
  char number[24];
  std::snprintf(number, sizeof number, "-%0*d.png", static_cast<int>(FrameNumberDigits(pages)), static_cast<int>(page));
  return stem + number;
}

namespace {

// The sheet's files for `pages` pages: the sheet (or its pages), then the JSON.
std::vector<std::string> FilesOfPages(const std::string& path, std::size_t pages) {
  std::vector<std::string> files;
  const auto n = static_cast<std::int32_t>(pages);
  for (std::int32_t p = 1; p <= n; ++p) files.push_back(n == 1 ? path : SheetPagePath(path, p, n));
  files.push_back(SheetJsonPath(path));
  return files;
}

}  // namespace

std::vector<std::string> SheetFiles(const FrameSource& frames, std::int32_t count, const SheetOptions& options,
                                    const std::string& path, std::string& why) {
  const std::int32_t scale = std::clamp(options.png.scale, 1, kMaxPngScale);
  const std::vector<SheetLayout> pages = LayOutSheetPages(frames, count, scale, options.maxSide, why);
  if (pages.empty()) return {};
  return FilesOfPages(path, pages.size());
}

WriteResult SaveSheet(const SprHeader& header, const FrameSource& frames, std::int32_t count, const SheetOptions& options,
                      const std::string& path, const std::function<void(const std::string&)>& written,
                      std::int32_t threads, DurableBatch* batch, std::optional<FileIdentity> keep,
                      MemoryFiles* memory) {
  const std::int32_t scale = std::clamp(options.png.scale, 1, kMaxPngScale);
  std::string why;
  const std::vector<SheetLayout> pages = LayOutSheetPages(frames, count, scale, options.maxSide, why);
  if (pages.empty()) return WriteResult::Failure(path, why);
  const std::vector<std::string> files = FilesOfPages(path, pages.size());
  const std::string& jsonPath = files.back();

  // The sheet (or its pages) and the JSON are one set: every file is written out to its
  // temporary file before any takes its name, so a full disk leaves the old set as it was, not
  // a new sheet beside the old frame list. A failed file's Commit gives its reason and removes
  // it; the others are removed as they go out of scope. One page is in memory at a time.
  std::vector<std::unique_ptr<ExportFile>> sheets;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto image = SheetPngImage(header, frames, pages[p], options.png, why, threads);
    if (!image) return WriteResult::Failure(files[p], why);
    const auto png = EncodePng(*image, why, PngDeflate::Pieces, threads);
    if (!png) return WriteResult::Failure(files[p], why);
    auto& sheet = sheets.emplace_back(OpenExportFile(files[p], memory, batch, 0, keep));
    sheet->Append(*png);
    sheet->Flush();
    if (!sheet->ok()) return sheet->Commit();
  }

  const std::string name = BaseName(path);
  const std::string stem = EndsWithPng(path) ? name.substr(0, name.size() - 4) : name;
  std::string json;
  if (pages.size() == 1) {
    json = SheetJson(pages.front(), name, stem, scale, options.timing);
  } else {
    std::vector<std::string> names;
    for (std::size_t p = 0; p < pages.size(); ++p) names.push_back(BaseName(files[p]));
    json = SheetPagesJson(pages, names, stem, scale, options.timing);
  }
  const auto list = OpenExportFile(jsonPath, memory, batch, 0, keep);
  list->Append({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
  list->Flush();
  if (!list->ok()) return list->Commit();
  for (std::size_t p = 0; p < sheets.size(); ++p) {
    WriteResult result = sheets[p]->Commit();
    if (!result.ok) return result;
    if (written) written(files[p]);
  }
  WriteResult result = list->Commit();
  if (result.ok && written) written(jsonPath);
  return result;
}

}  // namespace pellmire
