// Shared by the widget tests: SPR fixtures written to a temporary folder, and a main window whose
// dialogs answer from a script.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "codecs/gif/gif_encoder.h"
#include "sprite/frame_unpack.h"
#include "tools/spr_builder.h"
#include "viewer/main_window.h"
#include "tests/viewer/scripted_dialogs.h"

namespace pellmire::testing {

using tools::ArtFrame;

// A frame of one palette index throughout.
inline ArtFrame Solid(std::int16_t w, std::int16_t h, std::uint8_t index) {
  return {w, h, Bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), index), {}};
}

// `count` frames of 8 x 6 pixels; frame k (1-based) is all index 10 + k, so the display shows
// which frame is current.
inline std::vector<ArtFrame> NumberedFrames(int count) {
  std::vector<ArtFrame> frames;
  for (int k = 1; k <= count; ++k) frames.push_back(Solid(8, 6, static_cast<std::uint8_t>(10 + k)));
  return frames;
}

// The ramp palette in file form with entry 0 replaced.
inline Bytes FilePaletteWithEntry0(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Bytes p = tools::RampFilePalette();
  p[0] = r;
  p[1] = g;
  p[2] = b;
  return p;
}

class SpriteFiles {
 public:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Sprite(const std::string& name, const std::vector<ArtFrame>& frames,
                     const Bytes& filePalette = tools::RampFilePalette(), const tools::SprLayout& layout = {}) {
    return Write(name, tools::BuildSpr(frames, filePalette, layout));
  }
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

 private:
  QTemporaryDir dir_;
};

// The main window with scripted dialogs, clicked as a user would.
struct Viewer {
  ScriptedDialogs dialogs;
  GifEncoderState gif;
  MainWindow window{dialogs, gif};

  // Clicks Open and answers the dialog with `path` ("" cancels).
  void Open(const std::string& path) {
    if (path.empty()) {
      dialogs.Cancel();
    } else {
      dialogs.Answer(path);
    }
    window.FileToolbar().Click(FileButton::kOpen);
  }
  bool Click(const char* key) {
    Toolbar& bar = window.PlaybackToolbar();
    for (int i = 1; i <= bar.Count(); ++i) {
      if (bar.Key(i) == key) return bar.Click(i);
    }
    return false;
  }
  std::string Caption() const { return window.windowTitle().toStdString(); }
  std::string Panel(int index) { return window.FrameStatusBar().Text(index); }
  // The colour at the middle of the frame as shown on the display.
  PlatformColor ShownColorAt(int x, int y) { return window.Display().Pixel(x, y); }
};

// The display colour of palette index i of the ramp palette (entry i: red i, green 255 - i,
// blue 7i mod 256).
inline PlatformColor RampColor(int i) { return RgbColor(i, 255 - i, (i * 7) % 256); }

}  // namespace pellmire::testing
