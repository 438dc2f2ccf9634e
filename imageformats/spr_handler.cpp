/*
 * Serves an SPR file to Qt one frame at a time. The first call that needs frames pulls the device
 * into memory and decodes it into sprite_; from then on reading, jumping and the queries work from
 * sprite_ and current_ alone. Const queries may be that first call, so Load is const and its state
 * mutable. Code that dereferences sprite_ must first see that it holds a value, mostly through
 * Load.
 */
#include "imageformats/spr_handler.h"

#include <algorithm>

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QLoggingCategory>
#include <QSize>
#include <QVariant>
#include <QVector>

#include "sprite/palette_colors.h"

namespace pellmire::imageformats {

namespace {

Q_LOGGING_CATEGORY(lcSpr, "pellmire.imageformats.spr")

constexpr qint64 kChunk = 1 << 16;

// The device from its current position to its end, at most kMaxFileBytes + 1 bytes (one more
// than the budget, so that an oversized file is seen to be one), sequential devices included.
QByteArray ReadDevice(QIODevice* device) {
  QByteArray bytes;
  const auto limit = static_cast<qint64>(kMaxFileBytes) + 1;
  while (bytes.size() < limit) {
    // A 150000-byte device that fills each request gives pieces of 65536, 65536 and 18928 bytes.
    // An empty piece means the end or a read error alike; what has arrived goes to LoadSprite to
    // judge.
    const QByteArray piece = device->read(std::min<qint64>(kChunk, limit - bytes.size()));
    if (piece.isEmpty()) break;
    bytes.append(piece);
  }
  return bytes;
}

// The palette's 256 colours, index 0 transparent. A loaded sprite always has its whole palette;
// without one, every colour is opaque black.
QVector<QRgb> ColourTable(const Bytes& palette) {
  QVector<QRgb> table(256, qRgba(0, 0, 0, 255));
  const std::optional<RgbTable> rgb = PaletteRgbTable(palette);
  if (!rgb) return table;
  for (int i = 0; i < 256; ++i) {
    const auto at = static_cast<std::size_t>(3 * i);
    table[i] = qRgba((*rgb)[at], (*rgb)[at + 1], (*rgb)[at + 2], i == 0 ? 0 : 255);
  }
  return table;
}

}  // namespace

bool SprHandler::canRead(QIODevice* device) {
  if (!device) return false;
  const QByteArray head = device->peek(4);
  return HasSprSignature({reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size())});
}

bool SprHandler::canRead() const {
  if (loaded_) {
    // Loading has consumed the device, so its signature can no longer be peeked at; what counts is
    // whether a frame is left at current_.
    if (!sprite_ || current_ >= sprite_->header.Count) return false;
  } else if (!canRead(device())) {
    return false;
  }
  setFormat("spr");
  return true;
}

void SprHandler::Fail(const std::string& why) const { qCWarning(lcSpr, "SPR file not read: %s", why.c_str()); }

bool SprHandler::Load() const {
  if (loaded_) return sprite_.has_value();
  // Set before the attempt, so a failure is remembered too and no later call reads on from a
  // half-consumed device.
  loaded_ = true;
  if (!device()) return false;
  const QByteArray bytes = ReadDevice(device());
  std::string why;
  sprite_ = LoadSprite({reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())}, why);
  if (!sprite_) Fail(why);
  return sprite_.has_value();
}

bool SprHandler::read(QImage* image) {
  if (!image || !Load() || current_ >= sprite_->header.Count) return false;
  const SprFrame& frame = sprite_->frames[static_cast<std::size_t>(current_)];
  std::string why;
  // A frame's height can claim rows it has no pixels for, so the size is checked before QImage
  // allocates it.
  if (!FrameFitsBudget(frame, why)) {
    Fail(why);
    return false;
  }
  const ImageSize size = FrameImageSize(frame);
  QImage out(size.width, size.height, QImage::Format_Indexed8);
  if (out.isNull()) {
    Fail("No memory for a " + std::to_string(size.width) + " x " + std::to_string(size.height) + " image.");
    return false;
  }
  out.setColorTable(ColourTable(sprite_->header.Palette));
  // Each row is fetched through scanLine because QImage pads its lines to 4 bytes: a 5-wide frame
  // puts 5 indexes in an 8-byte line.
  for (int y = 0; y < size.height; ++y) FrameImageRow(frame, y, out.scanLine(y));
  *image = std::move(out);
  // After the last frame current_ equals Count, so canRead() and read() return false until a jump.
  ++current_;
  return true;
}

bool SprHandler::supportsOption(ImageOption option) const { return option == Size || option == Animation; }

QVariant SprHandler::option(ImageOption option) const {
  if (option == Size) {
    if (!Load() || current_ >= sprite_->header.Count) return {};
    const ImageSize size = FrameImageSize(sprite_->frames[static_cast<std::size_t>(current_)]);
    return QSize(size.width, size.height);
  }
  if (option == Animation) return Load() && sprite_->header.Count > 1;
  return {};
}

int SprHandler::imageCount() const { return Load() ? sprite_->header.Count : 0; }

bool SprHandler::jumpToImage(int imageNumber) {
  if (!Load() || imageNumber < 0 || imageNumber >= sprite_->header.Count) return false;
  current_ = imageNumber;
  return true;
}

bool SprHandler::jumpToNextImage() { return jumpToImage(current_ + 1); }

int SprHandler::currentImageNumber() const { return current_; }

int SprHandler::loopCount() const { return Load() && sprite_->header.Count > 1 ? -1 : 0; }

int SprHandler::nextImageDelay() const { return kFrameDelayMs; }

}  // namespace pellmire::imageformats
