// A stand-in for another SPR plugin of the same file name installed in the system's plugin folder:
// it claims the "spr" key and reads every such file as one red pixel, so a test that met it
// instead of the build's plugin fails at once.
#pragma once

#include <QImageIOHandler>
#include <QImageIOPlugin>

class DecoySprPlugin final : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "decoy.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
  QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};
