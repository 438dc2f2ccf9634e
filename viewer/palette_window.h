// The palette window: the 256 palette colours as a 16 x 16 grid of small boxes, each with its
// red, green and blue values as a tooltip. The user cannot close it; the main window shows,
// hides and finally unloads it.
#pragma once

#include <array>

#include <QWidget>

#include "sprite/spr_records.h"
#include "viewer/toolkit/picture_box.h"

namespace pellmire {

inline constexpr const char* kPaletteCaption = "Paleta";
inline constexpr const char* kNoPaletteText = "This file has not a palette";
inline constexpr const char* kNoPaletteTitle = "Palettte not found";

// Every box starts in the main display's colour: red 32, green 89, blue 146.
inline constexpr PlatformColor kInitialBoxColor = RgbColor(32, 89, 146);

class PaletteWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit PaletteWindow(QWidget* parent = nullptr);

  // Box i stands in column i mod 16 and row i div 16, entry 0 top left.
  PictureBox& ColorBox(int i) { return *boxes_.at(static_cast<std::size_t>(i)); }
  const PictureBox& ColorBox(int i) const { return *boxes_.at(static_cast<std::size_t>(i)); }

  // Colours box i from palette entry i (blue, green, red, 0 in memory) with the tooltip
  // " R, G, B". Stops at the first entry whose blue, green and red bytes are not all there and
  // returns false: boxes coloured before it keep their new colour, the rest what they had.
  bool Fill(const Bytes& palette);

 protected:
  // The window has no close command: a close request (close box, Alt+F4) is ignored.
  void closeEvent(QCloseEvent* event) override;

 private:
  std::array<PictureBox*, 256> boxes_{};
};

}  // namespace pellmire
