#include "viewer/palette_window.h"

#include <QCloseEvent>

#include "viewer/toolkit/sign_space_text.h"
#include "viewer/toolkit/twips.h"

namespace pellmire {

SprPal::SprPal(QWidget* parent)
    // A fixed tool window (small caption, kept out of the taskbar) without minimize, maximize or
    // close buttons.
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(kPaletteCaption);
  setFixedSize(Px(3405), Px(3420));
  for (int i = 0; i < 256; ++i) {
    auto* box = new PictureBox(kInitialBoxColor, this);
    box->SetSize(Px(195), Px(195));
    box->move(Px(30 + 210 * (i % 16)), Px(45 + 210 * (i / 16)));
    boxes_[static_cast<std::size_t>(i)] = box;
  }
}

bool SprPal::Fill(const Bytes& palette) {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const std::size_t at = 4 * i;  // entry i: blue, green, red, and a fourth byte never read
    if (at + 2 >= palette.size()) return false;
    const int b = palette[at];
    const int g = palette[at + 1];
    const int r = palette[at + 2];
    boxes_[i]->SetBackColor(RgbColor(r, g, b));
    boxes_[i]->SetToolTipText(SignSpaceText(std::int64_t{r}) + "," + SignSpaceText(std::int64_t{g}) + "," +
                              SignSpaceText(std::int64_t{b}));
  }
  return true;
}

void SprPal::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace pellmire
