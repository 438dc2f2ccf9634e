// Page Down / Page Up through the SPR files of the open file's folder, in natural order, a damaged
// one passed over once its message is shown; the Open dialog starts in that folder; the display's
// tooltip tells the file's place and the pixel under the pointer.
#include <filesystem>

#include <QTest>

#include "viewer/messages.h"
#include "viewer_fixture.h"

using namespace pellmire;
using namespace pellmire::testing;

namespace {

Bytes CutOff(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// The folder's file names in their natural order: f2, f5 (damaged: cut off inside its frame), f10.
struct Folder {
  SpriteFiles files;
  std::string f2 = files.Sprite("f2.spr", {Solid(4, 2, 12)});
  std::string f5 = files.Write("f5.spr", CutOff(tools::BuildSpr({Solid(4, 2, 15)}, tools::RampFilePalette()), 12));
  std::string f10 = files.Sprite("f10.spr", {Solid(4, 2, 20), Solid(3, 1, 21)});
  std::string notes = files.Write("notes.txt", Bytes{1, 2, 3});
};

constexpr int kMidX = 142;  // inside a 4 x 2 frame on the display
constexpr int kMidY = 116;

}  // namespace

class FolderBrowseTest : public QObject {
  Q_OBJECT

 private slots:
  void pageKeysWalkTheFolder();
  void openDialogStartsInTheOpenFilesFolder();
  void tooltipTellsThePlaceAndThePixel();
};

void FolderBrowseTest::pageKeysWalkTheFolder() {
  Folder folder;
  Viewer v;
  v.window.show();
  QTest::keyClick(&v.window, Qt::Key_PageDown);  // nothing open: nowhere to go from
  QVERIFY(v.dialogs.Messages().empty());
  v.Open(folder.f2);
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(12));

  QTest::keyClick(&v.window, Qt::Key_PageDown);  // f5: damaged, its reason shown, f2 stays
  QCOMPARE(v.dialogs.Messages().size(), std::size_t{1});
  QCOMPARE(v.dialogs.Messages()[0].Title, std::string(kOpenErrorTitle));
  QVERIFY(v.dialogs.Messages()[0].Text.find('\n') != std::string::npos);  // with the reader's reason
  QCOMPARE(v.window.Display().ToolTipText(), folder.f2);
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(12));

  QTest::keyClick(&v.window, Qt::Key_PageDown);  // past it: f10
  QCOMPARE(v.window.Display().ToolTipText(), folder.f10);
  QCOMPARE(v.window.FrameCount(), 2.0);
  QCOMPARE(v.Panel(2), std::string("Current Frame : 1"));  // opened as Open opens
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(20));
  QTest::keyClick(&v.window, Qt::Key_PageDown);  // the last: stays
  QCOMPARE(v.window.Display().ToolTipText(), folder.f10);
  QCOMPARE(v.dialogs.Messages().size(), std::size_t{1});

  QTest::keyClick(&v.window, Qt::Key_PageUp);  // back through f5 (its message again) to f2
  QCOMPARE(v.dialogs.Messages().size(), std::size_t{2});
  QTest::keyClick(&v.window, Qt::Key_PageUp);
  QCOMPARE(v.window.Display().ToolTipText(), folder.f2);
  QCOMPARE(v.ShownColorAt(kMidX, kMidY), RampColor(12));

  v.window.BeginBusy();  // while a file is written, Open is disabled, and so are the page keys
  QTest::keyClick(&v.window, Qt::Key_PageDown);
  QCOMPARE(v.dialogs.Messages().size(), std::size_t{2});
  v.window.EndBusy();
}

void FolderBrowseTest::openDialogStartsInTheOpenFilesFolder() {
  Folder folder;
  Viewer v;
  v.Open("");  // nothing open yet: the dialog's own folder
  QCOMPARE(v.dialogs.FileShows().back().request.startFolder, std::string());
  v.Open(folder.f10);
  v.Open("");
  QCOMPARE(v.dialogs.FileShows().back().request.startFolder, folder.files.Path(""));
  QCOMPARE(v.dialogs.FileShows().back().request.Title, std::string("Open Spr ...."));
}

void FolderBrowseTest::tooltipTellsThePlaceAndThePixel() {
  Folder folder;
  Viewer v;
  v.window.show();
  QCOMPARE(v.window.ToolTipLinesAt({kMidX, kMidY}), std::string());
  v.Open(folder.f10);
  const std::string place =
      "f10.spr \u2014 3 of 3 in " + std::filesystem::path(folder.f10).parent_path().filename().string() + "/";
  QCOMPARE(v.window.PlaceText(), place);
  // The frame's top-left pixel at x = 142 - 2, y = floor(116.7 - 1); index 20 is red 20, green 235, blue 140.
  QCOMPARE(v.window.ToolTipLinesAt({140, 115}), place + "\npixel 0, 0: index 20, colour 20, 235, 140");
  QCOMPARE(v.window.ToolTipLinesAt({139, 115}), place);  // off the frame
  QCOMPARE(v.window.Display().ToolTipAt({140, 115}),
           folder.f10 + " (4 \u00d7 2, zoom 1\u00d7)\n" + place + "\npixel 0, 0: index 20, colour 20, 235, 140");
  v.window.SetZoom(2);  // 8 x 4 at x = 138, y = 114: display pixel (141, 117) is frame pixel (1, 1)
  QVERIFY(v.window.ToolTipLinesAt({141, 117}).ends_with("pixel 1, 1: index 20, colour 20, 235, 140"));
  // The padding columns of the stored rows are drawn, and told: index 0.
  QTest::keyClick(&v.window, Qt::Key_Right);  // 3 x 1, its row padded to 4
  QVERIFY(v.window.ToolTipLinesAt({144, 115}).ends_with("pixel 3, 0: index 0, colour 0, 255, 0"));
}

QTEST_MAIN(FolderBrowseTest)
#include "folder_browse_test.moc"
