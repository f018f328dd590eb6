// The picture view: pictures of several formats from memory and from files, pages of a TIFF,
// zoom, fit and full size, the magnifier and the pan window under the mouse, copies saved and read
// again, printing, and contents that cannot be shown.
#include "widgets/PictureView.h"

#include "DbTestSupport.h"
#include "Exception.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::widgets;
using oxa::test::waitUntil;

namespace {

// A picture of bars in known colours, as the given format.
QByteArray drawn(const char* format, QSize size = QSize(400, 300)) {
  // The image starts out uninitialised, so the two rectangles must cover it between them. The
  // second takes the width left over: at 321 wide, red gets 160 columns and blue 161, and no
  // column is left undrawn.
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, size.width() / 2, size.height(), QColor(200, 30, 30));
  p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), QColor(30, 30, 200));
  // The painter must let go of the image before it is encoded below.
  p.end();
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  // The tests ask only which colour is strongest, so the small colour shifts of a JPEG at quality
  // 95 do not disturb them.
  image.save(&b, format, 95);
  return bytes;
}

// The demo's TIFF of three pages (red, green and blue).
QByteArray demoTiff() {
  // The bytes travel as hexadecimal text because the query's answer is a string; fromHex turns
  // them back into the file's own bytes.
  return QByteArray::fromHex(
      test::adminValue(QStringLiteral("select encode(getcontent(bilde), 'hex') from oxa_felles.media_fil "
                                      "where mediakort_tabell_id = 105 and mediakort_id = 20"))
          .toLatin1());
}

// Which of red, green and blue is strongest at the point.
char mainColour(const QImage& image, QPoint at) {
  const QColor c = image.pixelColor(at);
  // The comparisons are strict, so a tie falls through: equal red and green above blue gives 'g',
  // and any grey, black or white gives 'b'.
  if (c.red() > c.green() && c.red() > c.blue()) return 'r';
  if (c.green() > c.blue()) return 'g';
  return 'b';
}

// Every test gets its own view, already on screen, and its own folder, which is removed with its
// files when the test ends.
class PictureViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = std::make_unique<PictureView>();
    view->resize(500, 400);
    view->show();
    // Tests measure the viewport, grab it and send it mouse events, so the window must be up
    // first. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  // The picture is for people to look at: nothing is compared with it, and a failed save does not
  // fail the test.
  void shot(const QString& name) { view->grab().save(test::artifactDir() + u'/' + name); }
  std::unique_ptr<PictureView> view;
  QTemporaryDir dir;
};

}  // namespace

// One view takes all the formats in turn, so each load must also replace the format, page count
// and size left by the one before.
TEST_F(PictureViewTest, EachFormatIsReadByItsContentWithItsPages) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QByteArray format;
    int pages;
    QSize size;
  };
  // No two sizes are alike, so a size kept from the previous load cannot pass for the new one.
  const Case cases[] = {
      {"jpeg", drawn("JPEG"), "jpeg", 1, QSize(400, 300)},
      {"png", drawn("PNG", QSize(321, 123)), "png", 1, QSize(321, 123)},
      {"bmp", drawn("BMP", QSize(64, 48)), "bmp", 1, QSize(64, 48)},
      {"tiff of three pages", demoTiff(), "tiff", 3, QSize(800, 600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty bytes mean that the encoder or the database gave nothing; stopping here keeps that
    // from looking like a failure of the view.
    ASSERT_FALSE(c.bytes.isEmpty());
    view->LoadFromMemory(c.bytes);
    EXPECT_EQ(view->Format(), c.format);
    EXPECT_EQ(view->PageCount(), c.pages);
    // The property is read by name through Qt's meta-object system; an unknown name would give 0
    // here and fail.
    EXPECT_EQ(view->property("PageCount").toInt(), c.pages);
    EXPECT_EQ(view->Page(), 1);
    EXPECT_EQ(view->Picture().size(), c.size);
    EXPECT_TRUE(view->ErrorText().isEmpty());
  }
}

TEST_F(PictureViewTest, AFileNamedWronglyIsStillReadAsWhatItIs) {
  const QString path = dir.filePath(QStringLiteral("egentlig_png.jpg"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(drawn("PNG"));
  // Closing flushes the file, so the view finds the whole picture when it opens the path.
  f.close();
  // Writing this property performs the load, and the path remains readable as FileName.
  view->setProperty("LoadImage", path);
  EXPECT_EQ(view->Format(), "png");
  EXPECT_EQ(view->FileName(), path);
  EXPECT_EQ(view->Picture().size(), QSize(400, 300));
}

TEST_F(PictureViewTest, PagesOfATiffShowTheirOwnPicture) {
  view->LoadFromMemory(demoTiff());
  const QPoint middle(400, 300);
  EXPECT_EQ(mainColour(view->Picture(), QPoint(20, 20)), 'r');
  // Pages are set both through the property and through SetPage, and both must change the picture
  // as well as the number.
  view->setProperty("Page", 2);
  EXPECT_EQ(view->Page(), 2);
  EXPECT_EQ(mainColour(view->Picture(), QPoint(20, 20)), 'g');
  shot(QStringLiteral("picture_view_tiff_page2.png"));
  view->SetPage(3);
  EXPECT_EQ(mainColour(view->Picture(), QPoint(20, 20)), 'b');
  // Beyond the last page: the last; before the first: the first.
  view->SetPage(9);
  EXPECT_EQ(view->Page(), 3);
  view->SetPage(0);
  EXPECT_EQ(view->Page(), 1);
  EXPECT_EQ(mainColour(view->Picture(), middle), 'r');

  // The page set on an empty view is the one the next load shows.
  PictureView fresh;
  fresh.setProperty("Page", 2);
  fresh.LoadFromMemory(demoTiff());
  EXPECT_EQ(fresh.Page(), 2);
  EXPECT_EQ(mainColour(fresh.Picture(), QPoint(20, 20)), 'g');
}

TEST_F(PictureViewTest, ZoomStepsFitAndFullSize) {
  // At 2:1 the picture is wider in shape than the window, so the width decides the fit and the
  // height has room to spare.
  view->LoadFromMemory(drawn("JPEG", QSize(2000, 1000)));
  // Loaded fitted into the window.
  const QSize area = view->viewport()->size();
  EXPECT_LE(view->PictureRect().width(), area.width());
  EXPECT_LE(view->PictureRect().height(), area.height());
  // The picture must also fill the width, not merely stay inside it. The slack of 25 pixels is a
  // little more than one percent of zoom, which is 20 pixels on a width of 2000.
  EXPECT_GE(view->PictureRect().width(), area.width() - 25);
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);

  view->setProperty("FitMethod", PictureView::FullSize);
  EXPECT_EQ(view->ZoomLevel(), 100);
  EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
  view->ZoomIn();
  // Each step is a factor of 1.25: 100 goes up to 125 and down to 80, and a step in followed by a
  // step out ends where it began.
  EXPECT_EQ(view->ZoomLevel(), 125);
  view->ZoomOut();
  EXPECT_EQ(view->ZoomLevel(), 100);
  view->ZoomOut();
  EXPECT_EQ(view->ZoomLevel(), 80);
  view->ZoomIn();
  EXPECT_EQ(view->ZoomLevel(), 100);

  // Keys as a user types them in the view.
  view->setFocus();
  QTest::keyClick(view.get(), Qt::Key_Plus);
  EXPECT_EQ(view->property("ZoomLevel").toInt(), 125);
  QTest::keyClick(view.get(), Qt::Key_Minus);
  EXPECT_EQ(view->ZoomLevel(), 100);

  // Fitted, the picture follows the window's size.
  view->setProperty("FitMethod", PictureView::FitToWindow);
  // A window 500 wide can show at most 25 percent of a 2000 pixel width, and one 900 wide at most
  // 45, so the fitted level has to rise after the resize.
  const int fitted = view->ZoomLevel();
  view->resize(900, 700);
  ASSERT_TRUE(waitUntil([&] { return view->ZoomLevel() > fitted; }));
  // A zoom set by hand ends the fitting.
  view->SetZoomLevel(50);
  view->resize(500, 400);
  // Nothing is expected to change, so there is no condition to wait for; pending resize events are
  // handled before the level is checked.
  QApplication::processEvents();
  EXPECT_EQ(view->ZoomLevel(), 50);
}

TEST_F(PictureViewTest, SmallPictureIsCentredLargeOneScrolls) {
  view->setProperty("FitMethod", PictureView::FullSize);
  view->LoadFromMemory(drawn("PNG", QSize(100, 80)));
  const QRectF r = view->PictureRect();
  // Whole-number division matches a picture placed on whole pixels: a viewport 499 wide would give
  // (499 - 100) / 2 = 199.
  EXPECT_EQ(r.left(), (view->viewport()->width() - 100) / 2);
  EXPECT_EQ(r.top(), (view->viewport()->height() - 80) / 2);
  const QImage screen = view->viewport()->grab().toImage();
  // The colours meet at x = 50 in the picture, so 20 pixels to either side, at 30 and 70, is well
  // inside each half.
  EXPECT_EQ(mainColour(screen, r.center().toPoint() - QPoint(20, 0)), 'r');
  EXPECT_EQ(mainColour(screen, r.center().toPoint() + QPoint(20, 0)), 'b');

  view->LoadFromMemory(drawn("PNG", QSize(1600, 1200)));
  EXPECT_EQ(view->PictureRect().topLeft(), QPointF(0, 0));
  view->horizontalScrollBar()->setValue(300);
  // Scrolling right moves the picture left, so its edge is the negative of the bar's value.
  EXPECT_EQ(view->PictureRect().left(), -300);
}

TEST_F(PictureViewTest, DragWithoutMagnifierMovesThePicture) {
  view->setProperty("FitMethod", PictureView::FullSize);
  view->LoadFromMemory(drawn("JPEG", QSize(1600, 1200)));
  QWidget* vp = view->viewport();
  // The picture follows the mouse 100 left and 50 up, so the bars, which start at 0, must rise by
  // the same amounts.
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(300, 300));
  QTest::mouseMove(vp, QPoint(200, 250));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, 250));
  EXPECT_EQ(view->horizontalScrollBar()->value(), 100);
  EXPECT_EQ(view->verticalScrollBar()->value(), 50);
}

TEST_F(PictureViewTest, PopupMagnifierShowsWhileTheButtonIsDown) {
  view->LoadFromMemory(drawn("JPEG", QSize(400, 300)));
  view->setProperty("MagnifyWindow", PictureView::MagnifyPopup);
  PictureMagnifier* loupe = view->Magnifier();
  EXPECT_FALSE(loupe->isVisible());
  QWidget* vp = view->viewport();
  const QRectF r = view->PictureRect();
  // The point is worked out from where the picture really lies, so it hits the middle of the red
  // half whatever the fitted scale.
  const QPoint onRed = (r.topLeft() + QPointF(r.width() / 4, r.height() / 2)).toPoint();
  QTest::mousePress(vp, Qt::LeftButton, {}, onRed);
  ASSERT_TRUE(loupe->isVisible());
  // The magnifier's geometry is in the same coordinates as the press; the 2 pixels allow for the
  // rounding of a rectangle's centre.
  EXPECT_LE((loupe->geometry().center() - onRed).manhattanLength(), 2);
  // Centre is in the picture's own pixels, not the screen's: a quarter of 400 is 100, with 2 for
  // rounding the mouse point.
  EXPECT_NEAR(loupe->Centre().x(), 100, 2);
  // It shows the picture under it, larger: red all over at the red half's middle.
  const QImage inLoupe = loupe->grab().toImage();
  EXPECT_EQ(mainColour(inLoupe, QPoint(inLoupe.width() / 2, inLoupe.height() / 2)), 'r');
  shot(QStringLiteral("picture_view_popup_magnifier.png"));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, onRed);
  EXPECT_FALSE(loupe->isVisible());
  // A press does not move the picture when the magnifier is on.
  EXPECT_EQ(view->PictureRect(), r);
}

TEST_F(PictureViewTest, FloatingMagnifierFollowsTheMouseAndStays) {
  view->LoadFromMemory(drawn("JPEG", QSize(400, 300)));
  view->setProperty("MagnifyWindow", PictureView::MagnifyFloating);
  PictureMagnifier* loupe = view->Magnifier();
  ASSERT_TRUE(loupe->isVisible());
  // Kept to show that this magnifier stays where it is while its contents follow the mouse, unlike
  // the popup, which opens at the press.
  const QRect placed = loupe->geometry();
  const QRectF r = view->PictureRect();
  const QPoint onBlue = (r.topLeft() + QPointF(r.width() * 3 / 4, r.height() / 2)).toPoint();
  QTest::mouseMove(view->viewport(), onBlue);
  // Three quarters of 400 is 300, so 250 is passed only once the magnifier has taken the new point
  // well inside the blue half.
  ASSERT_TRUE(waitUntil([&] { return loupe->Centre().x() > 250; }));
  EXPECT_EQ(loupe->geometry(), placed);
  const QImage inLoupe = loupe->grab().toImage();
  EXPECT_EQ(mainColour(inLoupe, QPoint(inLoupe.width() / 2, inLoupe.height() / 2)), 'b');
  view->setProperty("MagnifyWindow", PictureView::MagnifyNone);
  EXPECT_FALSE(loupe->isVisible());
}

TEST_F(PictureViewTest, ToolWindowsAreAddressedByGuiWindow) {
  view->LoadFromMemory(drawn("JPEG"));
  // The GUI properties act on the tool named last by GUIWindow, so the order of these lines
  // matters: 200 goes to the pan window, 30 and 40 to the magnifier.
  view->setProperty("GUIWindow", PictureView::ToolPan);
  view->setProperty("GUIXpos", 200);
  view->setProperty("GUIWindow", PictureView::ToolMagnifier);
  view->setProperty("GUIXpos", 30);
  view->setProperty("GUIYpos", 40);
  EXPECT_EQ(view->PanTool()->x(), 200);
  EXPECT_EQ(view->Magnifier()->pos(), QPoint(30, 40));
  EXPECT_EQ(view->property("GUIWidth").toInt(), view->Magnifier()->width());
  view->setProperty("GUIWindow", PictureView::ToolPan);
  // Back at the pan window, its own 200 is read and not the 30 given to the magnifier since.
  EXPECT_EQ(view->property("GUIXpos").toInt(), 200);
  EXPECT_EQ(view->property("GUIHeight").toInt(), view->PanTool()->height());
}

TEST_F(PictureViewTest, PanWindowFramesWhatIsShownAndMovesTheView) {
  view->setProperty("FitMethod", PictureView::FullSize);
  view->LoadFromMemory(drawn("JPEG", QSize(2000, 1500)));
  view->setProperty("PanWindow", true);
  PicturePanWindow* pan = view->PanTool();
  ASSERT_TRUE(pan->isVisible());
  const QRect before = pan->VisibleFrame();
  // A quarter of the width of the picture is shown: the frame is about a quarter of the pan's.
  EXPECT_LT(before.width(), pan->width() / 3);
  // A click at the pan window's lower right brings that corner of the picture into view.
  QTest::mouseClick(pan, Qt::LeftButton, {}, QPoint(pan->width() - 8, pan->height() - 30));
  // The bars can reach roughly 1500 and 1100, the picture's size less the window's, so the view
  // must have moved far towards the corner.
  EXPECT_GT(view->horizontalScrollBar()->value(), 1000);
  EXPECT_GT(view->verticalScrollBar()->value(), 500);
  // The frame must follow the scrolling, whichever way the view was moved.
  EXPECT_GT(pan->VisibleFrame().left(), before.left());
  shot(QStringLiteral("picture_view_pan.png"));
  view->setProperty("PanWindow", false);
  EXPECT_FALSE(view->property("PanWindow").toBool());
}

TEST_F(PictureViewTest, CopiesAreSavedAsJpegOrTiffAndReadBack) {
  view->LoadFromMemory(demoTiff());
  // The second page is shown so that a copy of the first, which is red, would be noticed.
  view->SetPage(2);
  struct Case {
    QString name;
    QByteArray format;
  };
  const Case cases[] = {{QStringLiteral("kopi.jpg"), "jpeg"},
                        {QStringLiteral("kopi.tif"), "tiff"},
                        {QStringLiteral("kopi.TIFF"), "tiff"},
                        {QStringLiteral("kopi"), "jpeg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString path = dir.filePath(c.name);
    // With 0 the file name decides: .tif and .TIFF give a TIFF, .jpg or no ending a JPEG. It is
    // set before SaveImage, because writing that property makes the copy at once.
    view->setProperty("SaveFormat", 0);
    view->setProperty("SaveImage", path);
    QImageReader back(path);
    // The reader would otherwise let the file's ending guide it, and the ending is the very thing
    // being tested against the content.
    back.setDecideFormatFromContent(true);
    // The format is asked for before reading, since a reader that has read all its images reports
    // none.
    EXPECT_EQ(back.format(), c.format);
    const QImage read = back.read();
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(800, 600));
    EXPECT_EQ(mainColour(read, QPoint(20, 20)), 'g');
  }
  // A PNG's transparent border becomes opaque in a JPEG copy, and the copy is still read.
  view->LoadFromMemory(drawn("PNG"));
  EXPECT_NO_THROW(view->SaveImage(dir.filePath(QStringLiteral("fra_png.jpg"))));
  EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("fra_png.jpg"))).isNull());
}

TEST_F(PictureViewTest, ACopyThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  view->LoadFromMemory(drawn("JPEG"));
  // The folder in the path is never created, so the file cannot be opened for writing.
  const QString path = dir.filePath(QStringLiteral("finst_ikkje/kopi.jpg"));
  try {
    view->SaveImage(path);
    // FAIL leaves the test function, so a save that raises nothing ends the test here.
    FAIL() << "saved";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Kan ikke lagre kopien"))) << e.message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(view->LastSaved().isEmpty());
  // An empty view has nothing to save.
  view->Clear();
  // The folder exists this time, so the empty view alone is the reason for the exception.
  EXPECT_THROW(view->SaveImage(dir.filePath(QStringLiteral("tom.jpg"))), Exception);
}

TEST_F(PictureViewTest, PrintsThePictureOnOnePage) {
  view->LoadFromMemory(drawn("JPEG"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString path = dir.filePath(QStringLiteral("utskrift.pdf"));
  printer.setOutputFileName(path);
  // The file is read straight afterwards, so the document must be complete when this returns.
  view->PrintImage(printer);
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // The character after the word matters: a PDF's page tree is marked "/Type /Pages" and must not
  // be counted as a page.
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
  EXPECT_TRUE(bytes.contains("/Subtype /Image"));
}

TEST_F(PictureViewTest, ContentThatIsNoPictureSaysWhyAndTheViewStaysUsable) {
  QByteArray truncated = drawn("JPEG", QSize(800, 600));
  // The first 300 bytes still mark the data as a JPEG but lack most of the picture, so the reason
  // must be damage and not an unknown format.
  truncated.truncate(300);
  struct Case {
    const char* name;
    QByteArray bytes;
    QString reason;
  };
  const Case cases[] = {
      {"text", QByteArray("dette er ikkje eit bilete"),
       QStringLiteral("Bildet har et format programmet ikke kan lese.")},
      {"empty", QByteArray(), QStringLiteral("Bildet har ikke noe innhold.")},
      {"truncated jpeg", truncated, QStringLiteral("Bildet er skadet eller ufullstendig")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good picture goes in before each bad one, so the checks below show that a failed load also
    // removes what was there.
    view->LoadFromMemory(drawn("PNG"));
    try {
      view->LoadFromMemory(c.bytes);
      FAIL() << "loaded";
    } catch (const Exception& e) {
      // Only the beginning is compared, which leaves room for details after the reason.
      EXPECT_TRUE(e.message().startsWith(c.reason)) << e.message().toStdString();
    }
    EXPECT_FALSE(view->HasPicture());
    EXPECT_TRUE(view->ErrorText().startsWith(c.reason));
    EXPECT_EQ(view->PageCount(), 0);
  }
  // The reason is written in the view, and a good picture shows again after.
  const QImage empty = [] {
    PictureView blank;
    blank.resize(500, 400);
    return blank.viewport()->grab().toImage();
  }();
  const QImage withReason = view->viewport()->grab().toImage();
  EXPECT_GT(test::differingPixels(withReason.convertToFormat(QImage::Format_RGB32),
                                  empty.convertToFormat(QImage::Format_RGB32)),
            100);
  shot(QStringLiteral("picture_view_error.png"));
  // Zooming with no picture must do no harm, and the next load must still succeed.
  view->ZoomIn();
  view->LoadFromMemory(drawn("JPEG"));
  EXPECT_TRUE(view->HasPicture());
  // A missing file is reported both ways too, by the exception and by ErrorText, even though a
  // good picture was loaded just before.
  EXPECT_THROW(view->LoadImage(dir.filePath(QStringLiteral("finst_ikkje.jpg"))), Exception);
  EXPECT_TRUE(view->ErrorText().startsWith(QStringLiteral("Kan ikke åpne fila")));
}
