// The three ways to open a file - the Open dialog, the command line and a drop on the window -
// end in the same state with the same messages, for a good, a wrong-signature, a damaged and a
// missing file. And the command line itself.
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "viewer/command_line.h"
#include "viewer/palette_window.h"
#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

namespace {

enum class Route { Dialog, CommandLine, Drop };

// Everything a user could notice after an open, gathered as plain values. The defaulted ==
// compares each field, and QImage compares pixels, so two routes match only if caption, tooltip,
// panels, buttons, picture and messages all agree.
struct Outcome {
  std::string caption, tooltip, panel1, panel2;
  std::vector<bool> fileButtons;
  bool repBar = false;
  QImage display;
  std::vector<std::string> messages;
  bool operator==(const Outcome&) const = default;
};

// Reads the state into values that outlive the Viewer, since OpenBy destroys its Viewer on return.
// The image is therefore a deep copy, and each message is flattened to "title | text" to compare
// as one string.
Outcome Take(Viewer& v) {
  Outcome o{v.Caption(), v.window.Display().ToolTipText(), v.Panel(1), v.Panel(2), {},
            v.window.PlaybackToolbar().isEnabled(), v.window.Display().Image().copy(), {}};
  for (const int i : {FileButton::kOpen, FileButton::kSave, FileButton::kExport}) {
    o.fileButtons.push_back(v.window.FileToolbar().ButtonEnabled(i));
  }
  for (const Message& m : v.dialogs.Messages()) o.messages.push_back(m.Title + " | " + m.Text);
  return o;
}

// Plays a drop in the order Qt delivers it: the enter event first, then the drop itself. Both
// events only point at data, so it must live until the last sendEvent returns.
void Drop(MainWindow& window, const std::string& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // Inside a helper QVERIFY returns from Drop alone. The test is marked as failed, but OpenBy
  // still goes on to Take.
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  QVERIFY(drop.isAccepted());
  QCoreApplication::processEvents();  // the drop opens once it has returned
}

// Each route gets a new Viewer, so nothing left by an earlier open, such as a caption or a
// recorded message, can make two outcomes agree or differ.
Outcome OpenBy(Route route, const std::string& path) {
  Viewer v;
  switch (route) {
    case Route::Dialog: v.Open(path); break;
    case Route::CommandLine: v.window.OpenFile(path); break;
    case Route::Drop: Drop(v.window, path); break;
  }
  return Take(v);
}

}  // namespace

class OpenRoutesTest : public QObject {
  Q_OBJECT

 private slots:
  void sameAsTheDialog_data();
  void sameAsTheDialog();
  void notWhileBusy();
  void commandLine_data();
  void commandLine();

 private:
  SpriteFiles files_;
};

void OpenRoutesTest::sameAsTheDialog_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("good file") << "good";
  QTest::newRow("wrong signature") << "signature";
  QTest::newRow("damaged file") << "damaged";
  QTest::newRow("missing file") << "missing";
}

// Takes the dialog's outcome as the reference and holds the other two routes to it. The same path
// is used for all three, because the path can appear in the texts being compared.
void OpenRoutesTest::sameAsTheDialog() {
  QFETCH(QString, kind);
  std::string path;
  if (kind == "good") path = files_.Sprite("good.spr", NumberedFrames(3));
  if (kind == "signature") {
    // A valid two-frame file with only its first byte changed, so the signature is the one thing
    // that can be refused.
    Bytes bytes = tools::BuildSpr(NumberedFrames(2), tools::RampFilePalette());
    bytes[0] = 'X';
    path = files_.Write("signature.spr", bytes);
  }
  if (kind == "damaged") {
    Bytes bytes = tools::BuildSpr({}, tools::RampFilePalette());
    bytes.resize(1023);  // one byte short of the palette alone
    path = files_.Write("damaged.spr", bytes);
  }
  if (kind == "missing") path = files_.Path("missing.spr");

  const Outcome dialog = OpenBy(Route::Dialog, path);
  if (kind == "good") QCOMPARE(dialog.panel1, std::string("Total Frames :  3"));
  // Without this check, three routes that all failed silently would still compare as equal.
  if (kind != "good") QVERIFY(!dialog.messages.empty());
  QVERIFY(OpenBy(Route::CommandLine, path) == dialog);
  QVERIFY(OpenBy(Route::Drop, path) == dialog);
}

// Like a click on the disabled Open button, a drop or a command-line open while the window is busy
// does nothing.
void OpenRoutesTest::notWhileBusy() {
  // The two files differ in frame count, 2 against 5, so the header read at the end tells which
  // one is open.
  Viewer v;
  const std::string first = files_.Sprite("first.spr", NumberedFrames(2));
  const std::string second = files_.Sprite("second.spr", NumberedFrames(5));
  v.Open(first);
  v.window.BeginBusy();
  v.window.OpenFile(second);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(second))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&v.window, &enter);
  // The refusal already shows at the enter event. No drop event follows, as none is delivered to a
  // window that did not accept the drag.
  QVERIFY(!enter.isAccepted());
  // The checks come after EndBusy, without running the event loop in between.
  v.window.EndBusy();
  QCOMPARE(v.window.Header().Count, 2);
  QCOMPARE(v.window.Display().ToolTipText(), first);
}

// Each row gives the arguments without a program name, then the expected flags, unknown option and
// file list. Flags and files are independent: "a.spr -h" sets help and still lists a.spr.
void OpenRoutesTest::commandLine_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<bool>("help");
  QTest::addColumn<bool>("version");
  QTest::addColumn<QString>("unknown");
  QTest::addColumn<QStringList>("files");
  QTest::newRow("nothing") << QStringList{} << false << false << "" << QStringList{};
  QTest::newRow("one file") << QStringList{"walk.spr"} << false << false << "" << QStringList{"walk.spr"};
  QTest::newRow("two files") << QStringList{"a.spr", "b.spr"} << false << false << "" << QStringList{"a.spr", "b.spr"};
  QTest::newRow("help") << QStringList{"--help"} << true << false << "" << QStringList{};
  QTest::newRow("-h after a file") << QStringList{"a.spr", "-h"} << true << false << "" << QStringList{"a.spr"};
  QTest::newRow("version") << QStringList{"--version"} << false << true << "" << QStringList{};
  // Two unknown options are given and the first is the one reported. Parsing does not stop there,
  // since a.spr, which follows --zoom, is still collected.
  QTest::newRow("unknown option") << QStringList{"--zoom", "a.spr", "-x"} << false << false << "--zoom"
                                  << QStringList{"a.spr"};
  // After "--" even --help is taken as a file name, so help stays false and the list is --help,
  // -x.
  QTest::newRow("-- ends the options") << QStringList{"--", "--help", "-x"} << false << false << ""
                                       << QStringList{"--help", "-x"};
  QTest::newRow("- is a name") << QStringList{"-"} << false << false << "" << QStringList{"-"};
}

// The parser works on std::string, so the arguments are converted on the way in and the files on
// the way out, which lets QCOMPARE print a readable difference.
void OpenRoutesTest::commandLine() {
  QFETCH(QStringList, args);
  QFETCH(bool, help);
  QFETCH(bool, version);
  QFETCH(QString, unknown);
  QFETCH(QStringList, files);
  std::vector<std::string> in;
  for (const QString& a : args) in.push_back(a.toStdString());
  const ViewerCommandLine line = ParseViewerCommandLine(in);
  QCOMPARE(line.help, help);
  QCOMPARE(line.version, version);
  QCOMPARE(QString::fromStdString(line.unknownOption), unknown);
  QStringList got;
  for (const std::string& f : line.files) got << QString::fromStdString(f);
  QCOMPARE(got, files);
}

QTEST_MAIN(OpenRoutesTest)
#include "open_routes_test.moc"
