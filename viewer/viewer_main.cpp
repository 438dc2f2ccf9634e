// pellmire: the viewer. It starts its main window and, given a file, opens it as the Open command
// would; there are no settings.
//
//   pellmire [--help] [--version] [FILE.spr]
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "safefile/temp_files.h"
#include "viewer/app_texts.h"
#include "viewer/command_line.h"
#include "viewer/toolkit/dialogs.h"
#include "viewer/viewer_program.h"

int main(int argc, char** argv) {
  // --help and --version need no display, so they are answered before Qt starts.
  const pellmire::ViewerCommandLine asked = pellmire::ParseViewerCommandLine({argv + 1, argv + argc});
  if (asked.help) {
    std::fputs(pellmire::ViewerUsage().c_str(), stdout);
    return 0;
  }
  if (asked.version) {
    std::printf("pellmire %s\n", PELLMIRE_VERSION);
    return 0;
  }

  // SIGINT, SIGTERM, SIGHUP remove temporary files; SIGXFSZ and SIGPIPE are write errors.
  pellmire::InstallTempFileCleanup(pellmire::BrokenPipe::IsWriteError);
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName("pellmire");
  const pellmire::ViewerCommandLine line = pellmire::ParseViewerCommandLine({argv + 1, argv + argc});
  if (!line.unknownOption.empty()) {
    std::fprintf(stderr, "pellmire: unrecognized option '%s' (try 'pellmire --help')\n", line.unknownOption.c_str());
    return 2;
  }

  pellmire::QtDialogs dialogs(pellmire::kAppTitle);
  pellmire::ViewerProgram program(dialogs);
  dialogs.SetOwner(&program.window);
  program.window.show();
  if (!line.files.empty()) {
    // Once the window is up, so that a damaged or missing file's message stands in front of it.
    const std::string file = line.files.front();
    QTimer::singleShot(0, &program.window, [&program, file] { program.window.OpenFile(file); });
  }
  return QApplication::exec();
}
