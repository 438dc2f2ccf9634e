/*
 * Tells Qt whether a format name or a device's first bytes mean SPR, and makes the handler for it.
 */
#include "imageformats/spr_plugin.h"

#include <QIODevice>

#include "imageformats/spr_handler.h"

namespace pellmire::imageformats {

QImageIOPlugin::Capabilities SprPlugin::capabilities(QIODevice* device, const QByteArray& format) const {
  if (format == "spr") return CanRead;
  // Without a format name the content decides, which takes an open, readable device to peek into.
  if (!format.isEmpty() || !device || !device->isOpen()) return {};
  return device->isReadable() && SprHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* SprPlugin::create(QIODevice* device, const QByteArray& format) const {
  auto* handler = new SprHandler;
  handler->setDevice(device);
  handler->setFormat(format);
  return handler;
}

}  // namespace pellmire::imageformats
