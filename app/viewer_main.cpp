// pellmire: the viewer. It starts by loading its main window; there is no start-up logic of its
// own and no settings.
#include <QApplication>

#include "viewer/dialogs.h"
#include "viewer/viewer_program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("pellmire");

  pellmire::QtDialogs dialogs;
  pellmire::ViewerProgram program(dialogs);
  dialogs.SetOwner(&program.window);
  program.window.show();
  return QApplication::exec();
}
