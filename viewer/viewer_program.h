// The viewer as the program runs it: the GIF encoder's state, one for the whole run, and the main
// window, through which every export shares that state.
#pragma once

#include "codecs/gif/gif_encoder.h"
#include "viewer/main_window.h"

namespace pellmire {

struct ViewerProgram {
  explicit ViewerProgram(Dialogs& dialogs) : window(dialogs, gif) {}

  GifEncoderState gif;
  MainWindow window;
};

}  // namespace pellmire
