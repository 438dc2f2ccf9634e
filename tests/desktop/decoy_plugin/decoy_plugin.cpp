/*
 * Claims data by the "spr" key or, when no format is given, by its first four bytes, then hands
 * out a handler whose read() succeeds with one red pixel without looking at the data.
 */
#include "decoy_plugin.h"

#include <QImage>
#include <QIODevice>

namespace {

class DecoyHandler final : public QImageIOHandler {
 public:
  bool canRead() const override { return device() != nullptr && device()->peek(4) == QByteArray("SP\x01\x02", 4); }
  bool read(QImage* image) override {
    *image = QImage(1, 1, QImage::Format_RGB32);
    image->fill(Qt::red);
    return true;
  }
};

}  // namespace

QImageIOPlugin::Capabilities DecoySprPlugin::capabilities(QIODevice* device, const QByteArray& format) const {
  if (format == "spr") return CanRead;
  if (!format.isEmpty() || device == nullptr || !device->isOpen()) return {};
  // peek leaves the device position alone, so whichever handler reads next still starts at the
  // signature.
  return device->peek(4) == QByteArray("SP\x01\x02", 4) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* DecoySprPlugin::create(QIODevice* device, const QByteArray& format) const {
  auto* handler = new DecoyHandler;
  handler->setDevice(device);
  handler->setFormat(format);
  return handler;
}
