// QImageIOHandler for SPR files: every frame an Indexed8 image with the 256 palette colours and
// index 0 transparent, read one after another as an endless animation of 8 frames per second.
// The same source builds against Qt 6 and Qt 5.
#pragma once

#include <QImageIOHandler>
#include <QString>

#include <optional>

#include "imageformats/spr_image_source.h"

class QIODevice;

namespace pellmire::imageformats {

class SprHandler final : public QImageIOHandler {
 public:
  bool canRead() const override;
  bool read(QImage* image) override;

  bool supportsOption(ImageOption option) const override;
  QVariant option(ImageOption option) const override;

  int imageCount() const override;
  bool jumpToImage(int imageNumber) override;
  bool jumpToNextImage() override;
  int currentImageNumber() const override;
  int loopCount() const override;
  int nextImageDelay() const override;

  // Peeks at the signature without consuming it.
  static bool canRead(QIODevice* device);

  static constexpr int kFrameDelayMs = 125;  // the viewer's 8 frames per second

 private:
  // Reads the device once, on the first call that needs the frames; false when it cannot be
  // shown, the reason logged.
  bool Load() const;
  void Fail(const std::string& why) const;

  mutable bool loaded_ = false;
  mutable std::optional<LoadedSprite> sprite_;
  int current_ = 0;  // the frame the next read() returns, from 0
};

}  // namespace pellmire::imageformats
