#include "export/sheet_files.h"

#include <algorithm>
#include <cctype>

#include "codecs/png/png_encoder.h"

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

WriteResult SaveSheet(const SprHeader& header, const FrameSource& frames, std::int32_t count, const PngOptions& options,
                      const std::string& path, const std::function<void(const std::string&)>& written,
                      std::int32_t threads, DurableBatch* batch, std::optional<FileIdentity> keep,
                      MemoryFiles* memory) {
  const std::int32_t scale = std::clamp(options.scale, 1, kMaxPngScale);
  const SheetLayout layout = LayOutSheet(frames, count, scale);
  std::string why;
  const auto image = SheetPngImage(header, frames, layout, options, why, threads);
  if (!image) return WriteResult::Failure(path, why);
  const auto png = EncodePng(*image, why, PngDeflate::Pieces, threads);
  if (!png) return WriteResult::Failure(path, why);

  const std::string name = BaseName(path);
  const std::string stem = EndsWithPng(path) ? name.substr(0, name.size() - 4) : name;
  const std::string json = SheetJson(layout, name, stem, scale);
  const std::string jsonPath = SheetJsonPath(path);
  // The sheet and its JSON are a pair: both are written out to their temporary files before
  // either takes its name, so a full disk leaves the old pair as it was, not a new sheet beside
  // the old frame list. A failed file's Commit gives its reason and removes it; the other is
  // removed as it goes out of scope.
  const auto sheet = OpenExportFile(path, memory, batch, 0, keep);
  sheet->Append(*png);
  sheet->Flush();
  if (!sheet->ok()) return sheet->Commit();
  const auto list = OpenExportFile(jsonPath, memory, batch, 0, keep);
  list->Append({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
  list->Flush();
  if (!list->ok()) return list->Commit();
  WriteResult result = sheet->Commit();
  if (!result.ok) return result;
  if (written) written(path);
  result = list->Commit();
  if (result.ok && written) written(jsonPath);
  return result;
}

}  // namespace pellmire
