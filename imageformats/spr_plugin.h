// The plugin object Qt finds in plugins/imageformats: format key "spr".
#pragma once

#include <QImageIOPlugin>

namespace pellmire::imageformats {

class SprPlugin final : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "spr.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
  QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

}  // namespace pellmire::imageformats
