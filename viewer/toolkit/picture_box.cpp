/*
 * Keeps a drawn picture in a 32-bit image and paints the widget from it, so drawing calls change
 * the image and then ask for a repaint. The image follows the widget's size through SetSize but
 * stays between 1 and kMaxStored pixels each way, so the two sizes can differ, and drawing is
 * clipped to the image. Mouse input leaves as signals, and the tooltip is put together on demand
 * from the fixed text, the facts and the lines for the pointer's position. The two block copies at
 * the end work directly on the stored images of two boxes.
 */
#include "viewer/toolkit/picture_box.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace pellmire {

PictureBox::PictureBox(PlatformColor backColor, QWidget* parent)
    : QWidget(parent), backColor_(backColor), image_(1, 1, QImage::Format_RGB32) {
  // Qt no longer erases the background before painting, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A new QImage holds undefined pixels until it is filled.
  Cls();
}

void PictureBox::SetBackColor(PlatformColor color) {
  backColor_ = color;
  Cls();
}

void PictureBox::Cls() {
  image_.fill(ToRgb32(backColor_));
  update();
}

void PictureBox::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  resize(w, h);
  const int sw = std::clamp(w, 1, kMaxStored);
  const int sh = std::clamp(h, 1, kMaxStored);
  // The widget is already resized here. Going from 5000 to 6000 pixels wide leaves the stored
  // width at 4096, so the image can stay.
  if (sw == image_.width() && sh == image_.height()) return;
  QImage grown(sw, sh, QImage::Format_RGB32);
  grown.fill(ToRgb32(backColor_));
  const int cw = std::min(sw, image_.width());
  for (int y = 0; y < std::min(sh, image_.height()); ++y) {
    // Copies only the columns both images have, 4 bytes a pixel; when shrinking, the rest is lost.
    std::memcpy(grown.scanLine(y), image_.constScanLine(y), static_cast<std::size_t>(cw) * 4);
  }
  image_ = std::move(grown);
  update();
}

void PictureBox::SetPixel(int x, int y, PlatformColor color) {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
  reinterpret_cast<std::uint32_t*>(image_.scanLine(y))[x] = ToRgb32(color);
  update();
}

PlatformColor PictureBox::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return backColor_;
  return FromRgb32(reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y))[x]);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
  // Fills what the image does not reach with two strips that do not overlap. For a 5000 x 4500 box
  // with a 4096 x 4096 image, the right one is 904 x 4500 and the bottom one 4096 x 404.
  if (width() > image_.width() || height() > image_.height()) {
    const QColor back = QColor::fromRgb(ToRgb32(backColor_));
    painter.fillRect(image_.width(), 0, width() - image_.width(), height(), back);
    painter.fillRect(0, image_.height(), image_.width(), height() - image_.height(), back);
  }
}

std::string PictureBox::ShownToolTip() const {
  const std::string text = ToolTipText();
  if (toolTipFacts_.empty()) return text;
  return text.empty() ? toolTipFacts_ : text + " " + toolTipFacts_;
}

void PictureBox::SetToolTipLines(ToolTipLines lines) {
  toolTipLines_ = std::move(lines);
  // Without tracking, Qt sends move events only while a button is held, and the tooltip could not
  // follow the pointer.
  setMouseTracking(static_cast<bool>(toolTipLines_));
}

std::string PictureBox::ToolTipAt(QPoint at) const {
  std::string text = ShownToolTip();
  const std::string more = toolTipLines_ ? toolTipLines_(at) : std::string();
  if (more.empty()) return text;
  return text.empty() ? more : text + "\n" + more;
}

bool PictureBox::event(QEvent* event) {
  // A box with neither facts nor lines leaves its plain tooltip to QWidget.
  if (event->type() == QEvent::ToolTip && (!toolTipFacts_.empty() || toolTipLines_)) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::string text = ToolTipAt(help->pos());
    if (text.empty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
    }
    return true;
  }
  return QWidget::event(event);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  dragFrom_ = event->position().toPoint();
  emit MouseDown(event->button());
  QWidget::mousePressEvent(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
  if (toolTipLines_ && QToolTip::isVisible()) {
    const QPoint at = event->position().toPoint();
    QToolTip::showText(mapToGlobal(at), QString::fromStdString(ToolTipAt(at)), this);
  }
  if (event->buttons() & Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    // The delta counts from the previous event, not from the press: a press at (10, 10) and moves
    // to (12, 10) and (15, 11) emit (2, 0) and (3, 1). Receivers add them up.
    if (at != dragFrom_) emit Dragged(at - dragFrom_);
    dragFrom_ = at;
  }
  QWidget::mouseMoveEvent(event);
}

void PictureBox::wheelEvent(QWheelEvent* event) {
  emit Wheel(event->angleDelta().y(), event->modifiers());
  // Accepting the event keeps it from going on to the parent widget.
  event->accept();
}

void BitBlt(PictureBox& dest, int x, int y, int w, int h, const PictureBox& src, int xs, int ys) {
  const QImage& from = src.Image();
  QImage& to = dest.Image();
  // Clip the source rectangle to the source image, moving the destination along with it.
  if (xs < 0) { w += xs; x -= xs; xs = 0; }
  if (ys < 0) { h += ys; y -= ys; ys = 0; }
  // May go negative when the block lies wholly outside; the test before the copy catches that, as
  // a negative width cast to size_t would be huge.
  w = std::min(w, from.width() - xs);
  h = std::min(h, from.height() - ys);
  // Then to the destination image.
  if (x < 0) { w += x; xs -= x; x = 0; }
  // Moving the source start by as much as the height shrinks leaves the block's lower edge in
  // place, so the source clipping above still holds.
  if (y < 0) { h += y; ys -= y; y = 0; }
  w = std::min(w, to.width() - x);
  h = std::min(h, to.height() - y);
  if (w <= 0 || h <= 0) return;
  for (int row = 0; row < h; ++row) {
    std::memcpy(reinterpret_cast<std::uint32_t*>(to.scanLine(y + row)) + x,
                reinterpret_cast<const std::uint32_t*>(from.constScanLine(ys + row)) + xs, static_cast<std::size_t>(w) * 4);
  }
  dest.update();
}

void ZoomBlt(PictureBox& dest, int x, int y, int w, int h, const PictureBox& src, int xs, int ys, int zoom) {
  const QImage& from = src.Image();
  QImage& to = dest.Image();
  zoom = std::max(zoom, 1);
  // The source block, clipped to the source image; then each destination pixel inside both the
  // enlarged block and the destination image takes its source pixel.
  if (xs < 0) { w += xs; x -= xs * zoom; xs = 0; }
  if (ys < 0) { h += ys; y -= ys * zoom; ys = 0; }
  w = std::min(w, from.width() - xs);
  h = std::min(h, from.height() - ys);
  if (w <= 0 || h <= 0) return;
  // Computed in 64 bits, since width times zoom can exceed an int.
  const std::int64_t right = std::min<std::int64_t>(to.width(), x + std::int64_t{w} * zoom);
  const std::int64_t bottom = std::min<std::int64_t>(to.height(), y + std::int64_t{h} * zoom);
  // The left cut does not move the source start, because it may fall inside an enlarged pixel.
  // With x = -5 and zoom 4, column 0 takes source pixel 5 / 4 = 1, which fills columns 0 to 2, and
  // pixel 2 starts at column 3.
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  for (std::int64_t dy = top; dy < bottom; ++dy) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(from.constScanLine(ys + static_cast<int>((dy - y) / zoom))) + xs;
    auto* out = reinterpret_cast<std::uint32_t*>(to.scanLine(static_cast<int>(dy)));
    for (std::int64_t dx = left; dx < right; ++dx) out[dx] = in[(dx - x) / zoom];
  }
  dest.update();
}

}  // namespace pellmire
