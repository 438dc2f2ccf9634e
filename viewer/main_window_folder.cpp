// The main window's folder browsing (Page Down / Page Up) and the lines of the display's tooltip
// below its first: the open file's place in its folder and the pixel under the pointer.
#include <vector>

#include "sprite/frame_unpack.h"
#include "sprite/palette_colors.h"
#include "viewer/folder_files.h"
#include "viewer/main_window.h"

namespace pellmire {

void MainWindow::BrowseFolder(int step) {
  if (browsedFile_.empty() || !fileToolbar_->ButtonEnabled(FileButton::kOpen) || !fileToolbar_->isEnabled()) return;
  const std::string next = FileAfter(SprFilesBeside(browsedFile_), browsedFile_, step);
  if (next.empty()) return;
  // Moved on before the file is read: a damaged one keeps the sprite that is open, and the next
  // key goes on past it.
  browsedFile_ = next;
  OpenFile(next);
}

std::string MainWindow::ToolTipLinesAt(QPoint at) const {
  std::string lines = placeText_;
  const double k = CurrentFrame();
  if (!playbackToolbar_->isEnabled() || !(k >= 1) || k - 1 >= static_cast<double>(frames_.size())) return lines;
  const SprFrame& f = frames_[static_cast<std::size_t>(k) - 1];
  const auto length = static_cast<std::int64_t>(f.Pixels.size());
  const std::int64_t width = CoveringWidth(f.Width, f.Height, length);
  const std::optional<QPoint> p = FramePointAt(at, CurrentFrameCorner(), width, f.Height, view_);
  if (!p) return lines;
  // Rows are stored bottom-up; a pixel past the end of the stored ones has no index.
  const std::int64_t offset = (f.Height - 1 - p->y()) * width + p->x();
  if (offset < 0 || offset >= length) return lines;
  const std::uint8_t index = f.Pixels[static_cast<std::size_t>(offset)];
  const Rgb c = PaletteEntry(header_.Palette, index);
  if (!lines.empty()) lines.append("\n");
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about chains of operator+.
  lines.append("pixel ").append(std::to_string(p->x())).append(", ").append(std::to_string(p->y()));
  lines.append(": index ").append(std::to_string(index)).append(", colour ").append(std::to_string(c.red));
  lines.append(", ").append(std::to_string(c.green)).append(", ").append(std::to_string(c.blue));
  return lines;
}

}  // namespace pellmire
