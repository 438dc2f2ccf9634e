// pellmire-screenshot: starts the viewer's main window as the program does, opens a sample
// through the file dialog's seam, steps to a frame, shows the palette window and writes both
// windows side by side to a PNG. With a zoom (and a pan, in display pixels, as a drag would move
// the frame) it shows the main window alone. scripts/screenshot.sh runs it under Xvfb.
//
//   pellmire-screenshot SAMPLE.spr OUT.png [FRAME [ZOOM [PANX PANY]]]
#include <cstdio>
#include <string>
#include <utility>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>

#include "viewer/app_texts.h"
#include "viewer/toolkit/dialogs.h"
#include "viewer/palette_window.h"
#include "viewer/viewer_program.h"

namespace {

// The file dialog answers with the sample; messages go to standard error instead of a box.
class SampleDialogs final : public pellmire::Dialogs {
 public:
  explicit SampleDialogs(std::string sample) : Dialogs(pellmire::kAppTitle), sample_(std::move(sample)) {}
  pellmire::FileDialogAnswer ShowFile(pellmire::FileDialogMode, const pellmire::FileDialogRequest&) override {
    return {sample_, 1};
  }

 protected:
  void ShowMessage(const pellmire::Message& m) override {
    std::fprintf(stderr, "%s: %s\n", m.Title.c_str(), m.Text.c_str());
  }
  bool ShowQuestion(const pellmire::Message&) override { return false; }

 private:
  std::string sample_;
};

// Lets the windows map and paint, without sleeping on a guess.
void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A window's picture with a thin outline and a soft shadow, its caption above it (Xvfb has no
// window manager to draw title bars).
void DrawWindow(QPainter& p, const QPixmap& window, const QString& caption, QPoint at) {
  p.setPen(QColor(40, 44, 52));
  p.drawText(QRect(at.x(), at.y() - 20, window.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, caption);
  for (int s = 6; s >= 1; --s) {
    p.fillRect(QRect(at + QPoint(s, s), window.size()), QColor(0, 0, 0, 10 + 6 * (6 - s)));
  }
  p.drawPixmap(at, window);
  p.setPen(QColor(90, 90, 90));
  p.drawRect(QRect(at - QPoint(1, 1), window.size() + QSize(1, 1)));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: pellmire-screenshot SAMPLE.spr OUT.png [FRAME [ZOOM [PANX PANY]]]\n");
    return 2;
  }
  const std::string sample = argv[1];
  const QString out = QString::fromLocal8Bit(argv[2]);
  const int frame = argc > 3 ? std::stoi(argv[3]) : 1;
  const int zoom = argc > 4 ? std::stoi(argv[4]) : 0;
  const QPoint pan(argc > 6 ? std::stoi(argv[5]) : 0, argc > 6 ? std::stoi(argv[6]) : 0);

  SampleDialogs dialogs(sample);
  pellmire::ViewerProgram program(dialogs);
  pellmire::MainWindow& window = program.window;
  const auto panel = [&window](int index) { return window.FrameStatusBar().Text(index); };
  window.show();
  Settle(300);

  window.FileToolbar().Click(pellmire::FileButton::kOpen);
  for (int k = 1; k < frame; ++k) window.PlaybackToolbar().Click(pellmire::PlaybackButton::kNext);
  window.PlaybackToolbar().Click(pellmire::PlaybackButton::kLoop);
  if (zoom > 0) {
    window.SetZoom(zoom);
    window.Pan(pan);
    Settle(300);
    QPixmap shot(18 * 2 + window.width(), 38 + 18 + window.height());
    shot.fill(QColor(214, 218, 224));
    QPainter painter(&shot);
    painter.setFont(window.font());
    DrawWindow(painter, window.grab(), window.windowTitle(), QPoint(18, 38));
    painter.end();
    if (!shot.save(out)) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    std::printf("%s: frame %s, zoom %d, pan %d, %d\n", argv[2], panel(pellmire::StatusPanel::kCurrentFrame).c_str(),
                window.View().zoom, window.View().pan.x(), window.View().pan.y());
    return 0;
  }
  window.ViewPaletteItem().trigger();  // "View Palette" only relabels the item...
  window.ViewPaletteItem().trigger();  // ...the second click shows the window
  Settle(300);

  const QPixmap main = window.grab();
  const QPixmap palette = window.LoadedPaletteWindow()->grab();
  const int margin = 18;
  const int top = margin + 20;
  const int gap = 14;
  QPixmap shot(margin * 2 + main.width() + gap + palette.width(), top + margin + main.height());
  shot.fill(QColor(214, 218, 224));
  QPainter painter(&shot);
  painter.setFont(window.font());
  DrawWindow(painter, main, window.windowTitle(), QPoint(margin, top));
  DrawWindow(painter, palette, window.LoadedPaletteWindow()->windowTitle(), QPoint(margin + main.width() + gap, top));
  painter.end();
  if (!shot.save(out)) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %s, frame %s of %s\n", argv[2], window.windowTitle().toLocal8Bit().constData(),
              panel(pellmire::StatusPanel::kCurrentFrame).c_str(), panel(pellmire::StatusPanel::kFrameCount).c_str());
  return 0;
}
