// pellmire: the viewer. It starts by loading its main window; there is no start-up logic of its
// own, no command line and no settings.
#include <QApplication>

#include "export/export_command.h"
#include "export/gif_encoder.h"
#include "export/temp_files.h"
#include "viewer/dialogs.h"
#include "viewer/main_window.h"

int main(int argc, char** argv) {
  // SIGINT, SIGTERM, SIGHUP remove temporary files; SIGXFSZ and SIGPIPE are write errors.
  pellmire::InstallTempFileCleanup(pellmire::BrokenPipe::IsWriteError);
  QApplication app(argc, argv);
  QApplication::setApplicationName("pellmire");

  pellmire::QtDialogs dialogs;
  pellmire::GifEncoderState gif;  // the GIF encoder's module state, one set for the whole run
  pellmire::Spr window(dialogs);
  dialogs.SetOwner(&window);
  window.SetExportCommand([&gif](pellmire::ExportHost& host) { pellmire::RunExportCommand(host, gif); });
  window.show();
  return QApplication::exec();
}
