#include "viewer/palette_window.h"

#include <QCloseEvent>

#include "sprite/palette_colors.h"
#include "viewer/toolkit/sign_space_text.h"
#include "viewer/toolkit/twips.h"

namespace pellmire {

PaletteWindow::PaletteWindow(QWidget* parent)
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

bool PaletteWindow::Fill(const Bytes& palette) {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    // Entry i is blue, green, red and a fourth byte never read: the first three must be there.
    if (4 * i + 2 >= palette.size()) return false;
    const Rgb c = PaletteEntry(palette, static_cast<std::uint8_t>(i));
    boxes_[i]->SetBackColor(RgbColor(c.red, c.green, c.blue));
    boxes_[i]->SetToolTipText(SignSpaceText(std::int64_t{c.red}) + "," + SignSpaceText(std::int64_t{c.green}) + "," +
                              SignSpaceText(std::int64_t{c.blue}));
  }
  return true;
}

void PaletteWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace pellmire
