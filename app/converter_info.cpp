#include "app/converter_info.h"

#include <ostream>

#include "sprite/frame_unpack.h"
#include "app/converter_open.h"

namespace pellmire::app {

int PrintSpriteInfo(const std::string& path, std::ostream& out, std::ostream& err) {
  SprHeader header;
  SprFrames frames;
  const InputOutcome outcome = OpenInput(path, header, frames, err);
  if (outcome == InputOutcome::Unreadable) return 1;

  out << "frames: " << header.Count << '\n';
  out << "palette: " << (header.Palette.empty() ? "no" : "yes") << '\n';
  for (std::int32_t k = 0; k < header.Count; ++k) {
    const SprFrame& f = frames[static_cast<std::size_t>(k)];
    out << "frame " << f.Number << ": " << f.Width << 'x' << f.Height << " packed " << f.PackedSize << " stride "
        << RowStride(f.Width) << '\n';
  }
  return outcome == InputOutcome::Sprite ? 0 : 1;  // a wrong signature opens as an empty sprite, but the file is not one
}

}  // namespace pellmire::app
