/*
 * Keeps a picture in a 32-bit image and shows it as a widget. The drawing methods and BitBlt
 * change the image and ask for a repaint, and paintEvent later copies it to the screen. SetSize
 * keeps each side of the image between 1 and kMaxStored, so the widget can be larger than its
 * image; the rest is painted in the back colour.
 */
#include "viewer/picture_box.h"

#include <algorithm>
#include <cstring>

#include <QMouseEvent>
#include <QPainter>

namespace pellmire {

PictureBox::PictureBox(PlatformColor backColor, QWidget* parent)
    : QWidget(parent), backColor_(backColor), image_(1, 1, QImage::Format_RGB32) {
  // Qt then does not erase the widget before painting, so paintEvent has to cover all of it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Cls();
}

// A new back colour also wipes whatever was drawn.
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
  // At least 1 by 1 even for an empty widget, so that the image is never null.
  const int sw = std::clamp(w, 1, kMaxStored);
  const int sh = std::clamp(h, 1, kMaxStored);
  if (sw == image_.width() && sh == image_.height()) return;
  QImage grown(sw, sh, QImage::Format_RGB32);
  grown.fill(ToRgb32(backColor_));
  // The part common to both sizes keeps its pixels, 4 bytes each; the area gained has the back
  // colour.
  const int cw = std::min(sw, image_.width());
  for (int y = 0; y < std::min(sh, image_.height()); ++y) {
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

// Outside the image a read gives the back colour, where SetPixel ignores a write.
PlatformColor PictureBox::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return backColor_;
  return FromRgb32(reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y))[x]);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
  if (width() > image_.width() || height() > image_.height()) {
    const QColor back = QColor::fromRgb(ToRgb32(backColor_));
    painter.fillRect(image_.width(), 0, width() - image_.width(), height(), back);
    painter.fillRect(0, image_.height(), image_.width(), height() - image_.height(), back);
  }
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  emit MouseDown(event->button());
  QWidget::mousePressEvent(event);
}

void BitBlt(PictureBox& dest, int x, int y, int w, int h, const PictureBox& src, int xs, int ys) {
  const QImage& from = src.Image();
  QImage& to = dest.Image();
  // Clip the source rectangle to the source image, moving the destination along with it.
  if (xs < 0) { w += xs; x -= xs; xs = 0; }
  // With ys = -2, h = 10 and y = 0, this leaves h = 8, y = 2 and ys = 0.
  if (ys < 0) { h += ys; y -= ys; ys = 0; }
  w = std::min(w, from.width() - xs);
  h = std::min(h, from.height() - ys);
  // Then to the destination image.
  if (x < 0) { w += x; xs -= x; x = 0; }
  // With y = -3, h = 10 and ys = 1, this leaves h = 7, ys = 4 and y = 0.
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

}  // namespace pellmire
