// A picture surface with a persistent backing image: what is drawn on it stays until it is
// cleared, and the widget repaints itself from it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QImage>
#include <QWidget>

namespace pellmire {

// Colours as the platform takes them: 0x00BBGGRR, red in the lowest byte.
using PlatformColor = std::uint32_t;

constexpr PlatformColor RgbColor(int r, int g, int b) {
  return static_cast<PlatformColor>(r & 0xFF) | static_cast<PlatformColor>(g & 0xFF) << 8 |
         static_cast<PlatformColor>(b & 0xFF) << 16;
}
// The same colour as a pixel of a QImage::Format_RGB32 scan line (0xFFRRGGBB).
constexpr std::uint32_t ToRgb32(PlatformColor c) {
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}
constexpr PlatformColor FromRgb32(std::uint32_t p) { return (p >> 16 & 0xFFu) | (p & 0xFF00u) | (p & 0xFFu) << 16; }

class PictureBox final : public QWidget {
  Q_OBJECT

 public:
  // The backing image stores at most this many pixels each way. A larger box keeps its Width and
  // Height but stores (and shows) only its top-left part, so that a damaged frame that claims
  // 32767 x 32767 pixels cannot demand gigabytes.
  static constexpr int kMaxStored = 4096;

  explicit PictureBox(PlatformColor backColor, QWidget* parent = nullptr);

  PlatformColor BackColor() const { return backColor_; }
  // Sets the colour that Cls fills with; like the toolkit's, it clears the box as well.
  void SetBackColor(PlatformColor color);
  // Fills the whole backing image with the back colour.
  void Cls();

  // The box's own size in pixels. Growing keeps what is drawn and fills the new part with the
  // back colour.
  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetSize(int w, int h);

  std::string ToolTipText() const { return toolTip().toStdString(); }
  void SetToolTipText(const std::string& text) { setToolTip(QString::fromStdString(text)); }

  // One pixel; positions outside the stored image are ignored (and read back as the back colour).
  void SetPixel(int x, int y, PlatformColor color);
  PlatformColor Pixel(int x, int y) const;

  // The persistent image, Format_RGB32, for drawing code that writes scan lines directly; call
  // update() afterwards so the box repaints.
  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }

  // Text added after the tooltip when it is shown; ToolTipText stays as set.
  void SetToolTipFacts(const std::string& facts) { toolTipFacts_ = facts; }
  // The tooltip's first line as shown: ToolTipText, then the facts after a blank.
  std::string ShownToolTip() const;
  // Lines shown under the first, made for the point the pointer is at ("" for none). While the
  // tooltip is up it follows the pointer.
  using ToolTipLines = std::function<std::string(QPoint at)>;
  void SetToolTipLines(ToolTipLines lines);
  // The whole tooltip shown with the pointer at `at`.
  std::string ToolTipAt(QPoint at) const;

 signals:
  void MouseDown(Qt::MouseButton button);
  // The pointer moved by `delta` while the left button is held.
  void Dragged(QPoint delta);
  // The wheel turned by `angle` eighths of a degree (120 a notch; positive away from the user).
  void Wheel(int angle, Qt::KeyboardModifiers modifiers);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  PlatformColor backColor_;
  QImage image_;
  std::string toolTipFacts_;
  ToolTipLines toolTipLines_;
  QPoint dragFrom_;
};

// Copies the w x h block at (xs, ys) of `src` to (x, y) of `dest`, replacing what was there (the
// toolkit's SRCCOPY, the one raster operation drawing uses). Whatever falls outside either stored
// image is clipped away.
void BitBlt(PictureBox& dest, int x, int y, int w, int h, const PictureBox& src, int xs, int ys);
// The same block enlarged `zoom` times each way, nearest neighbour: source pixel (i, j) of the
// block fills the zoom x zoom square at (x + zoom i, y + zoom j). Clipped like BitBlt.
void ZoomBlt(PictureBox& dest, int x, int y, int w, int h, const PictureBox& src, int xs, int ys, int zoom);

}  // namespace pellmire
