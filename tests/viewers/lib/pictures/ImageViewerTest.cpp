// The picture viewer on the demo database's pictures, used through its commands, keys and mouse
// inside a main window's MDI area: zoom, fit, pages, magnifier, pan window, copies, printing, and
// pictures that cannot be shown.
#include "F_ImageViewer.h"
#include "PictureWindowsTestSupport.h"
#include "widgets/PictureView.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImageReader>
#include <QtPrintSupport/QPrinterInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QScrollBar>

using namespace oxa;
using namespace oxa::test;
using widgets::PictureView;

namespace {
// Drives the picture viewer window through its actions, key presses and mouse events, and compares
// the result with known demo pictures. All tests but the last start with open, which shows a media
// file through the static VisMediafil and fetches the window from Instance; a later VisMediafil in
// the same test lands in that same window. State is read from the viewer's zoom and page texts and
// from the picture widget that Gear returns. Messages to the user gather in reported, and a file
// dialog is answered by the responder, which has to be set before the action that opens the
// dialog.
class ImageViewerTest : public PictureWindowsTest {
 protected:
  // The fixed size of 1000 by 720 gives the fit and scroll checks the same room in each test, and
  // the events are processed so the new layout is in place before anything is measured. The result
  // can be null, so callers assert on it before use.
  TfrmImageViewer* open(int card) {
    TfrmImageViewer::VisMediafil(demo.services, demoMediaFile(card));
    TfrmImageViewer* viewer = TfrmImageViewer::Instance();
    if (viewer && subOf(viewer)) subOf(viewer)->resize(1000, 720);
    QApplication::processEvents();
    return viewer;
  }
  // Types the keys into the viewer as the user would, the window active.
  void keys(TfrmImageViewer* viewer, QKeyCombination key) {
    // Qt matches a window-wide shortcut in an MDI area only for the active subwindow, so the
    // viewer is activated before it gets the focus and the key.
    area->setActiveSubWindow(subOf(viewer));
    viewer->Gear()->setFocus();
    QTest::keyClick(viewer->Gear(), key.key(), key.keyboardModifiers());
  }
};

}  // namespace

TEST_F(ImageViewerTest, JpegZoomsInAndOutFitsAndShowsFullSize) {
  TfrmImageViewer* viewer = open(1);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Bildefremviser"));
  PictureView* gear = viewer->Gear();
  EXPECT_EQ(gear->Format(), "jpeg");
  // The page field shows only for pictures of several pages.
  EXPECT_FALSE(field(viewer, "edSide")->isVisible());

  // Starting from 100 makes the steps exact. A step is a factor of 1.25 and not a fixed amount:
  // one step in from 100 gives 125, one step out gives 80, and two steps in from 80 pass 100 and
  // end at 125.
  act(viewer, "actFullStorrelse")->trigger();
  EXPECT_EQ(viewer->ZoomText(), QStringLiteral("100"));
  keys(viewer, Qt::CTRL | Qt::Key_Plus);
  EXPECT_EQ(viewer->ZoomText(), QStringLiteral("125"));
  keys(viewer, Qt::CTRL | Qt::Key_Minus);
  EXPECT_EQ(viewer->ZoomText(), QStringLiteral("100"));
  act(viewer, "actZoomUt")->trigger();
  EXPECT_EQ(viewer->ZoomText(), QStringLiteral("80"));
  act(viewer, "actZoomInn")->trigger();
  act(viewer, "actZoomInn")->trigger();
  EXPECT_EQ(viewer->ZoomText(), QStringLiteral("125"));

  // Fitted: the whole picture in the window, as large as it goes.
  act(viewer, "actTilpass")->trigger();
  const QRectF r = gear->PictureRect();
  const QSize vp = gear->viewport()->size();
  EXPECT_LE(r.width(), vp.width());
  EXPECT_LE(r.height(), vp.height());
  // One direction is enough, since the picture keeps its proportions and the other may leave a
  // margin. Up to 8 pixels of slack are accepted.
  EXPECT_TRUE(r.width() >= vp.width() - 8 || r.height() >= vp.height() - 8);
  EXPECT_EQ(viewer->ZoomText().toInt(), gear->ZoomLevel());
  // This picture is smaller than the window at full size, so fitting has to enlarge it.
  EXPECT_GT(gear->ZoomLevel(), 100);
  shot(QStringLiteral("image_viewer_jpeg.png"));
}

TEST_F(ImageViewerTest, TiffPagesStepForwardAndBack) {
  TfrmImageViewer* viewer = open(20);
  ASSERT_NE(viewer, nullptr);
  PictureView* gear = viewer->Gear();
  EXPECT_EQ(gear->Format(), "tiff");
  EXPECT_EQ(viewer->PageText(), QStringLiteral("1 av 3"));
  EXPECT_TRUE(field(viewer, "edSide")->isVisible());
  EXPECT_FALSE(act(viewer, "actForrigeSide")->isEnabled());
  keys(viewer, Qt::CTRL | Qt::Key_PageDown);
  EXPECT_EQ(viewer->PageText(), QStringLiteral("2 av 3"));
  // The colour shows that the picture itself changed and not just the page text: page 1 is red,
  // page 2 green and page 3 blue at this point.
  EXPECT_EQ(mainColour(gear->Picture(), QPoint(20, 20)), 'g');
  shot(QStringLiteral("image_viewer_tiff_page2.png"));
  act(viewer, "actNesteSide")->trigger();
  EXPECT_EQ(viewer->PageText(), QStringLiteral("3 av 3"));
  EXPECT_EQ(mainColour(gear->Picture(), QPoint(20, 20)), 'b');
  EXPECT_FALSE(act(viewer, "actNesteSide")->isEnabled());
  act(viewer, "actForrigeSide")->trigger();
  act(viewer, "actForrigeSide")->trigger();
  EXPECT_EQ(viewer->PageText(), QStringLiteral("1 av 3"));
  EXPECT_EQ(mainColour(gear->Picture(), QPoint(20, 20)), 'r');
  // A picture of one page after: no page commands.
  TfrmImageViewer::VisMediafil(demo.services, demoMediaFile(21));
  // The same window takes the new picture, so the page field and commands left from the three-page
  // one must be hidden again.
  EXPECT_EQ(TfrmImageViewer::Instance(), viewer);
  EXPECT_EQ(gear->Format(), "png");
  EXPECT_FALSE(field(viewer, "edSide")->isVisible());
  EXPECT_FALSE(act(viewer, "actNesteSide")->isVisible());
  EXPECT_EQ(area->subWindowList().size(), 1);
  shot(QStringLiteral("image_viewer_png.png"));
}

TEST_F(ImageViewerTest, MagnifierKindsAreExclusiveAndFollowTheMouse) {
  TfrmImageViewer* viewer = open(21);
  ASSERT_NE(viewer, nullptr);
  PictureView* gear = viewer->Gear();
  EXPECT_TRUE(act(viewer, "actNoMagnify")->isChecked());
  act(viewer, "actPopupMagnify")->trigger();
  EXPECT_TRUE(act(viewer, "actPopupMagnify")->isChecked());
  EXPECT_FALSE(act(viewer, "actNoMagnify")->isChecked());
  EXPECT_EQ(gear->property("MagnifyWindow").toInt(), PictureView::MagnifyPopup);
  // The centre is in the viewport's coordinates, as the mouse events need, and is certain to lie
  // on the picture.
  const QPoint inPicture = gear->PictureRect().center().toPoint();
  // The popup kind shows only while the button is held: visible after the press, gone after the
  // release.
  QTest::mousePress(gear->viewport(), Qt::LeftButton, {}, inPicture);
  EXPECT_TRUE(gear->Magnifier()->isVisible());
  shot(QStringLiteral("image_viewer_popup_magnifier.png"));
  QTest::mouseRelease(gear->viewport(), Qt::LeftButton, {}, inPicture);
  EXPECT_FALSE(gear->Magnifier()->isVisible());

  // The floating kind needs no button and is visible as soon as it is chosen.
  act(viewer, "actFloatingMag")->trigger();
  EXPECT_TRUE(gear->Magnifier()->isVisible());
  QTest::mouseMove(gear->viewport(), inPicture + QPoint(30, 10));
  // Centre is in picture coordinates, so the mouse point goes through ToPicture before the two are
  // compared, with less than one picture pixel of difference allowed. The wait gives the move time
  // to be handled.
  ASSERT_TRUE(waitUntil(
      [&] { return std::abs(gear->Magnifier()->Centre().x() - gear->ToPicture(inPicture + QPoint(30, 10)).x()) < 1; }));
  act(viewer, "actNoMagnify")->trigger();
  EXPECT_FALSE(gear->Magnifier()->isVisible());
  EXPECT_FALSE(act(viewer, "actFloatingMag")->isChecked());
}

TEST_F(ImageViewerTest, PanWindowOpensBesideTheMagnifierNotUnderIt) {
  TfrmImageViewer* viewer = open(22);
  ASSERT_NE(viewer, nullptr);
  PictureView* gear = viewer->Gear();
  // Full size leaves the picture wider than the window, which the scroll check at the end needs.
  act(viewer, "actFullStorrelse")->trigger();
  act(viewer, "actFloatingMag")->trigger();
  const QRect loupe = gear->Magnifier()->geometry();
  act(viewer, "actPan")->trigger();
  ASSERT_TRUE(gear->PanTool()->isVisible());
  // The pan window starts 2 pixels past the magnifier's right edge: with a magnifier at x 10 and
  // 200 wide, that is x 212.
  EXPECT_EQ(gear->PanTool()->x(), loupe.x() + loupe.width() + 2);
  EXPECT_FALSE(gear->PanTool()->geometry().intersects(loupe));
  shot(QStringLiteral("image_viewer_pan_magnifier.png"));

  // Where the magnifier is elsewhere the pan window stays where it was.
  gear->setProperty("PanWindow", false);
  // GUIWindow picks the tool that GUIYpos then moves, so it is set first. The pan window is hidden
  // meanwhile, and its position is noted before it is opened again.
  gear->setProperty("GUIWindow", PictureView::ToolMagnifier);
  gear->setProperty("GUIYpos", 400);
  const QPoint panAt = gear->PanTool()->pos();
  act(viewer, "actPan")->trigger();
  EXPECT_EQ(gear->PanTool()->pos(), panAt);
  // A click in the pan window moves the large picture there.
  const int before = gear->horizontalScrollBar()->value();
  // The click is 10 pixels from the right edge, so the large picture has to scroll far to the
  // right.
  QTest::mouseClick(gear->PanTool(), Qt::LeftButton, {},
                    QPoint(gear->PanTool()->width() - 10, gear->PanTool()->height() / 2));
  EXPECT_GT(gear->horizontalScrollBar()->value(), before + 500);

  // Closing hides both tool windows before the window goes.
  subOf(viewer)->close();
  ASSERT_TRUE(waitUntil([] { return TfrmImageViewer::Instance() == nullptr; }));
}

TEST_F(ImageViewerTest, CopySavedAsJpegOrTiffIsReadBack) {
  TfrmImageViewer* viewer = open(20);
  ASSERT_NE(viewer, nullptr);
  // The copy is made from page 2, so a copy of the first page by mistake would read back red
  // instead of green.
  act(viewer, "actNesteSide")->trigger();
  // The user types a name, picks the type in the dialog's list (or not) and presses Enter.
  struct Case {
    QString typed;
    int typeIndex;
    QString file;
    QByteArray format;
  };
  // The typed names have no extension; the chosen type has to add it. Index 0 leaves the list as
  // it opens, and 1 is one press of the Down key.
  const Case cases[] = {{QStringLiteral("kopi_av_side2"), 0, QStringLiteral("kopi_av_side2.jpg"), "jpeg"},
                        {QStringLiteral("tiff_kopi"), 1, QStringLiteral("tiff_kopi.tif"), "tiff"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    QString title;
    // The responder holds title and c by reference, so it is valid only within this pass. The next
    // pass, or the cancelled case below, replaces it before another dialog opens.
    SetDialogResponder([&](QDialog& dialog) {
      auto* fd = qobject_cast<QFileDialog*>(&dialog);
      ASSERT_NE(fd, nullptr);
      title = fd->windowTitle();
      fd->setDirectory(demo.dir.path());
      auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      ASSERT_EQ(types->count(), 2);
      types->setFocus();
      for (int i = 0; i < c.typeIndex; ++i) QTest::keyClick(types, Qt::Key_Down);
      auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setFocus();
      name->clear();
      QTest::keyClicks(name, c.typed);
      QTest::keyClick(name, Qt::Key_Return);
    });
    act(viewer, "actLagreKopi")->trigger();
    EXPECT_EQ(title, QStringLiteral("Lagre kopi"));
    ASSERT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
    QImageReader back(demo.dir.filePath(c.file));
    // The format is read from the bytes and not from the extension, so JPEG data under a .tif name
    // would be found out.
    back.setDecideFormatFromContent(true);
    EXPECT_EQ(back.format(), c.format);
    const QImage read = back.read();
    ASSERT_FALSE(read.isNull()) << back.errorString().toStdString();
    EXPECT_EQ(read.size(), QSize(800, 600));
    EXPECT_EQ(mainColour(read, QPoint(20, 20)), 'g');
  }
  // Cancelled: nothing written, nothing said.
  const int files = QDir(demo.dir.path()).entryList(QDir::Files).size();
  SetDialogResponder([](QDialog& dialog) { dialog.reject(); });
  act(viewer, "actLagreKopi")->trigger();
  EXPECT_EQ(QDir(demo.dir.path()).entryList(QDir::Files).size(), files);
  EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ImageViewerTest, ACopyThatCannotBeSavedIsReportedAndTheWindowGoesOn) {
  TfrmImageViewer* viewer = open(1);
  ASSERT_NE(viewer, nullptr);
  const QString path = demo.dir.filePath(QStringLiteral("finst_ikkje/kopi.jpg"));
  SetDialogResponder([&](QDialog& dialog) {
    auto* fd = qobject_cast<QFileDialog*>(&dialog);
    ASSERT_NE(fd, nullptr);
    fd->selectFile(path);
    // Accepting through the QDialog reference is needed because QFileDialog makes its own accept
    // protected.
    dialog.accept();
  });
  act(viewer, "actLagreKopi")->trigger();
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported.first().startsWith(QStringLiteral("Kan ikke lagre kopien"))) << reported.first().toStdString();
  EXPECT_FALSE(QFile::exists(path));
  act(viewer, "actFullStorrelse")->trigger();
  act(viewer, "actZoomInn")->trigger();
  EXPECT_EQ(viewer->ZoomText(), QStringLiteral("125"));
}

TEST_F(ImageViewerTest, PrintingWithoutAPrinterSaysSo) {
  // With a default printer the command would print a real page, so the test runs only where there
  // is none.
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
  TfrmImageViewer* viewer = open(1);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(act(viewer, "actUtskrift")->toolTip(),
            QStringLiteral("Skriver bildet direkte ut på skriver. Ingen print-setup dialog først."));
  act(viewer, "actUtskrift")->trigger();
  EXPECT_EQ(reported, QStringList{QStringLiteral("Ingen printer tilgjengelig")});
  EXPECT_TRUE(viewer->Gear()->HasPicture());
}

TEST_F(ImageViewerTest, APictureThatCannotBeShownSaysWhyAndTheNextOneShows) {
  // The data begins like a GIF but has no picture after the signature, so it is the decoding that
  // fails.
  const qint64 broken = ownMediaFile(QStringLiteral("compat.ordimage_from('GIF89a ikkje meir'::bytea)"));
  // A good picture is shown first, to see that the failure clears it instead of leaving it beside
  // the error.
  TfrmImageViewer* viewer = open(1);
  ASSERT_NE(viewer, nullptr);
  // The caller gets the exception, and the window also keeps the error text and turns off the
  // commands that need a picture.
  try {
    TfrmImageViewer::VisMediafil(demo.services, broken);
    FAIL() << "shown";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Bildet er skadet eller ufullstendig")))
        << e.message().toStdString();
  }
  EXPECT_EQ(TfrmImageViewer::Instance(), viewer);
  EXPECT_FALSE(viewer->Gear()->HasPicture());
  EXPECT_TRUE(viewer->Gear()->ErrorText().startsWith(QStringLiteral("Bildet er skadet")));
  EXPECT_TRUE(viewer->ZoomText().isEmpty());
  EXPECT_FALSE(act(viewer, "actLagreKopi")->isEnabled());
  EXPECT_FALSE(act(viewer, "actZoomInn")->isEnabled());
  shot(QStringLiteral("image_viewer_error.png"));
  TfrmImageViewer::VisMediafil(demo.services, demoMediaFile(21));
  EXPECT_TRUE(viewer->Gear()->HasPicture());
  EXPECT_TRUE(act(viewer, "actLagreKopi")->isEnabled());
}

TEST_F(ImageViewerTest, PreviousAndNextPhotoFollowTheWindowsList) {
  TfrmImageViewer* viewer = open(1);
  ASSERT_NE(viewer, nullptr);
  // No list: both off.
  EXPECT_FALSE(act(viewer, "actForrigeFoto")->isEnabled());
  EXPECT_FALSE(act(viewer, "actNesteFoto")->isEnabled());
  // The last argument is the place in the list of the picture now shown. At 0 there is nothing
  // before it; the steps then go to 1 (TIFF) and 2 (PNG), where the next command goes off, and
  // back to 1.
  viewer->SetMediaFiles(demo.services, {demoMediaFile(1), demoMediaFile(20), demoMediaFile(21)}, 0);
  EXPECT_FALSE(act(viewer, "actForrigeFoto")->isEnabled());
  ASSERT_TRUE(act(viewer, "actNesteFoto")->isEnabled());
  keys(viewer, Qt::ALT | Qt::Key_Right);
  EXPECT_EQ(viewer->Gear()->Format(), "tiff");
  EXPECT_EQ(viewer->PageText(), QStringLiteral("1 av 3"));
  act(viewer, "actNesteFoto")->trigger();
  EXPECT_EQ(viewer->Gear()->Format(), "png");
  EXPECT_FALSE(act(viewer, "actNesteFoto")->isEnabled());
  EXPECT_TRUE(act(viewer, "actForrigeFoto")->isEnabled());
  keys(viewer, Qt::ALT | Qt::Key_Left);
  EXPECT_EQ(viewer->Gear()->Format(), "tiff");
  EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ImageViewerTest, OneWindowMadeHiddenOpensInTheMdiAreaAndIsRestored) {
  // With false the window is made but not shown, and it becomes the one instance that VisMediafil
  // must use instead of making a second.
  TfrmImageViewer* made = TfrmImageViewer::GetInstance(false);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->isVisible());
  TfrmImageViewer::VisMediafil(demo.services, demoMediaFile(1));
  EXPECT_EQ(TfrmImageViewer::Instance(), made);
  ASSERT_NE(subOf(made), nullptr);
  EXPECT_TRUE(made->isVisible());
  // Showing a picture in a minimised window has to restore it, or the user would see nothing
  // happen.
  subOf(made)->showMinimized();
  TfrmImageViewer::VisMediafil(demo.services, demoMediaFile(21));
  EXPECT_EQ(TfrmImageViewer::GetInstance(true), made);
  EXPECT_FALSE(subOf(made)->isMinimized());
  EXPECT_EQ(area->subWindowList().size(), 1);
  EXPECT_EQ(made->Gear()->Format(), "png");
}
