/*
 * Splits a sheet that would exceed a side limit into several pages and writes one JSON index for
 * them all. LayOutSheetPages first plans a single sheet with LayOutSheet and keeps it if it fits;
 * otherwise it cuts the frames, in order, into runs that LayOutPage arranges. All pages share the
 * single sheet's cell size, and frame numbers run on across them, which SheetPagesJson relies on
 * for its names.
 */
#include "codecs/png/sheet_pages.h"

#include <algorithm>
#include <cmath>

#include "codecs/json_text.h"

namespace pellmire {

namespace {

std::string Size(std::int64_t w, std::int64_t h) {
  return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

// The page of frames first+1 to first+n: the squarest grid within maxColumns x maxRows.
SheetLayout LayOutPage(const FrameSource& frames, std::int32_t first, std::int32_t n, std::int32_t scale,
                       const SheetLayout& whole, std::int32_t maxColumns, std::int32_t maxRows) {
  SheetLayout page;
  page.cellWidth = whole.cellWidth;
  page.cellHeight = whole.cellHeight;
  // The caller has already returned for cells without width or height, so the divisor is positive.
  const double aspect = static_cast<double>(page.cellHeight) / page.cellWidth;
  std::int32_t columns = std::clamp(static_cast<std::int32_t>(std::ceil(std::sqrt(n * aspect))), 1, n);
  columns = std::min(columns, maxColumns);
  // Too many rows: use the fewest columns that keep to maxRows. With 10 x 40 cells and a limit of
  // 100, maxColumns is 10 and maxRows 2; 20 frames first get 9 columns and 3 rows, then 10 columns
  // and 2 rows. This cannot pass maxColumns, as n is at most maxColumns x maxRows.
  if ((n + columns - 1) / columns > maxRows) columns = (n + maxRows - 1) / maxRows;
  page.columns = columns;
  page.rows = (n + columns - 1) / columns;
  for (std::int32_t i = 0; i < n; ++i) {
    const FrameShape f = frames.Shape(first + i);
    // The number counts through the whole sprite, while x and y start again at 0 on each page.
    page.cells.push_back({first + i + 1, (i % columns) * page.cellWidth, (i / columns) * page.cellHeight,
                          std::max(f.width, 0) * scale, std::max(f.height, 0) * scale});
  }
  return page;
}

}  // namespace

std::vector<SheetLayout> LayOutSheetPages(const FrameSource& frames, std::int32_t count, std::int32_t scale,
                                          std::int32_t maxSide, std::string& why) {
  SheetLayout whole = LayOutSheet(frames, count, scale);
  const bool fits = whole.Width() <= maxSide && whole.Height() <= maxSide;
  // No frames or only empty ones: the one sheet, which says why it cannot be made.
  if (maxSide <= 0 || fits || whole.cellWidth <= 0 || whole.cellHeight <= 0) return {std::move(whole)};
  if (whole.cellWidth > maxSide || whole.cellHeight > maxSide) {
    why = "a frame's cell is " + std::to_string(whole.cellWidth) + " x " + std::to_string(whole.cellHeight) +
          " pixels, larger than a sheet of --max-sheet " + std::to_string(maxSide);
    return {};
  }
  // Both quotients are at least 1 because a cell larger than the limit was refused above, so the
  // loop below always advances.
  const std::int32_t maxColumns = maxSide / whole.cellWidth;
  const std::int32_t maxRows = maxSide / whole.cellHeight;
  // Tiny cells under a large limit can make this product exceed 32 bits.
  const std::int64_t perPage = std::int64_t{maxColumns} * maxRows;
  const auto n = static_cast<std::int32_t>(whole.cells.size());
  std::vector<SheetLayout> pages;
  for (std::int32_t first = 0; first < n;) {
    const auto take = static_cast<std::int32_t>(std::min<std::int64_t>(perPage, n - first));
    pages.push_back(LayOutPage(frames, first, take, scale, whole, maxColumns, maxRows));
    first += take;
  }
  return pages;
}

std::string SheetPagesJson(const std::vector<SheetLayout>& pages, const std::vector<std::string>& imageNames,
                           const std::string& stem, std::int32_t scale, const AnimationTiming& timing) {
  std::size_t frames = 0;
  for (const SheetLayout& page : pages) frames += page.cells.size();
  // Digits come from the total over all pages: two pages of 60 frames use 3 digits on both, so
  // names have one width throughout.
  const std::int32_t digits = FrameNumberDigits(static_cast<std::int32_t>(frames));
  std::string out = "{\"textures\": [";
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const SheetLayout& page = pages[p];
    out += p == 0 ? "\n {\"image\": " : ",\n {\"image\": ";
    // A page beyond the given names gets an empty image name.
    AppendJsonString(out, p < imageNames.size() ? imageNames[p] : std::string());
    out += ", \"format\": \"I8\", \"size\": " + Size(page.Width(), page.Height()) + ", \"scale\": \"" +
           std::to_string(scale) + "\", \"frames\": [";
    for (std::size_t i = 0; i < page.cells.size(); ++i) {
      out += i == 0 ? "\n  " : ",\n  ";
      out += SheetFrameJson(page.cells[i], stem, digits, timing);
    }
    out += "\n ]}";
  }
  out += "\n],\n\"meta\": {\"app\": \"pellmire-export\", \"pages\": " + std::to_string(pages.size()) +
         ", \"scale\": \"" + std::to_string(scale) + "\"}\n}\n";
  return out;
}

}  // namespace pellmire
