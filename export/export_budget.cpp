/*
 * Works out how many pixels an export would make and words the refusal when they exceed a budget.
 * One pixel counts as one byte. PNG frames are added up, while a sheet counts only its largest
 * page; other writers count as 0.
 */
#include "export/export_budget.h"

#include <algorithm>

#include "codecs/png/png_frames.h"
#include "codecs/png/sheet_pages.h"
#include "sprite/byte_size.h"

namespace pellmire {

namespace {

// A frame's PNG image: its true size (an empty frame is one pixel), enlarged `scale` times.
std::uint64_t ScaledCells(const FrameShape& shape, std::int32_t scale) {
  // Widened to 64 bits before multiplying, so large sizes do not overflow 32 bits. A 3 x 2 frame
  // at scale 4 gives 12 * 8 = 96.
  const auto w = static_cast<std::uint64_t>(std::max(shape.width, 1));
  const auto h = static_cast<std::uint64_t>(std::max(shape.height, 1));
  const auto s = static_cast<std::uint64_t>(scale);
  return w * s * h * s;
}

}  // namespace

std::uint64_t MadeBytes(const ExportJob& job, const FrameSource& frames) {
  const std::int32_t scale = std::clamp(job.png.scale, 1, kMaxPngScale);
  // Bounded by the frames there are, so the loop below never asks for a shape past the end.
  const std::int32_t present = std::min(std::max(job.count, 0), frames.Size());
  switch (FormInfo(job.form).writer) {
    case FormWriter::Png: {
      if (FormInfo(job.form).scope == FormScope::OneFrame) {
        if (job.currentFrame < 1 || job.currentFrame > frames.Size()) return 0;
        return ScaledCells(frames.Shape(job.currentFrame - 1), scale);
      }
      std::uint64_t cells = 0;
      for (std::int32_t i = 0; i < present; ++i) cells += ScaledCells(frames.Shape(i), scale);
      return cells;
    }
    case FormWriter::PngSheet: {
      // Pages are made one at a time: the largest is what is held.
      std::string why;
      std::uint64_t largest = 0;
      // When no page comes back the result is 0, and the reason in `why` is dropped.
      for (const SheetLayout& page : LayOutSheetPages(frames, job.count, scale, job.maxSheet, why)) {
        // A negative side becomes 0 before the cast, which would otherwise turn it into a huge
        // unsigned number.
        largest = std::max(largest, static_cast<std::uint64_t>(std::max<std::int64_t>(page.Width(), 0)) *
                                        static_cast<std::uint64_t>(std::max<std::int64_t>(page.Height(), 0)));
      }
      return largest;
    }
    default:
      return 0;
  }
}

std::string MadeBytesProblem(const ExportJob& job, const FrameSource& frames, std::uint64_t budget) {
  const std::uint64_t made = MadeBytes(job, frames);
  // Exactly the budget still fits.
  if (made <= budget) return {};
  return "The frames would take " + FormatByteSize(made) + " of memory; the limit is " + FormatByteSize(budget) + ".";
}

}  // namespace pellmire
