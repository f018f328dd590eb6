// The single-image frame in a host's container, on the demo's pictures, used through its buttons,
// boxes, keys and mouse: the first picture fitted and later ones at the user's zoom, the zoom
// steps and box, the filters by name with the delayed filter, previous and next through the
// host's browser, the mouse tools, the magnifier, a saved copy, and pictures that cannot be shown.
#include "DbTestSupport.h"
#include "ErrorRoutine.h"
#include "Fra_ImageEnSingleImage.h"
#include "L1basis.h"
#include "MediaTestSupport.h"
#include "OXA_ImageEnView.h"
#include "OxaImageEnExt.h"
#include "PictureWindowsTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QImageReader>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace oxa;
using namespace oxa::test;

namespace {

// The demo's five pictures of the thing "Drikkehorn", in their order.
QList<qint64> drikkehornFiles() {
  QList<qint64> ids;
  for (const QString& id : adminValue(QStringLiteral("select string_agg(mediafil_id::text, ',' order by mediafil_id) "
                                                     "from oxa_felles.media_fil where mediakort_tabell_id = 1100 "
                                                     "and mediakort_id between 1 and 3"))
                               .split(u','))
    ids << id.toLongLong();
  return ids;
}

// A host's list of media files that the frame steps through.
class ListBrowser : public IOXAObjectViewerBrowser {
 public:
  ListBrowser(std::shared_ptr<IOxaDBServices> services, QList<qint64> ids)
      : services(std::move(services)), ids(std::move(ids)) {}
  bool NextObject(bool) override { return move(+1); }
  bool PreviousObject(bool) override { return move(-1); }
  void BrowseObjects(const QStringList&) override {}
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return services; }
  bool move(int d) {
    if (index + d < 0 || index + d >= ids.size()) return false;
    index += d;
    // How deep showings run inside each other: a step begun while a picture loads is one too many.
    ++depth;
    deepest = std::max(deepest, depth);
    struct Out {
      int& depth;
      ~Out() { --depth; }
    } out{depth};
    frame->ViewObject(QString::number(ids.at(index)), {});
    return true;
  }
  int depth = 0;
  int deepest = 0;
  std::shared_ptr<IOxaDBServices> services;
  QList<qint64> ids;
  int index = 0;
  TframeImageEnSingleImage* frame = nullptr;
};

class ImageEnSingleImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    container = new QWidget(host.get());
    container->setObjectName(QStringLiteral("pnlEnkeltBilde"));
    container->setLayout(new QVBoxLayout);
    layout->addWidget(container);
    frame = new TframeImageEnSingleImage(container);
    container->layout()->addWidget(frame);
    browser = std::make_shared<ListBrowser>(demo.services, drikkehornFiles());
    browser->frame = frame;
    frame->Init(demo.services, browser);
    host->resize(1100, 720);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    // Keys go to the active window, as the user's do.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    SetErrorRoutine([this](const std::exception& e) { reported << QString::fromUtf8(e.what()); });
  }
  void TearDown() override {
    SetErrorRoutine({});
    SetDialogResponder({});
    host.reset();
  }
  QAction* action(const char* name) { return act(frame, name); }
  // Clicks the tool bar's button of the action, as the user does.
  void click(const char* name) {
    auto* bar = frame->findChild<QToolBar*>(QStringLiteral("tbVerktoy"));
    QWidget* button = bar->widgetForAction(action(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QString zoomText() { return frame->ZoomBox()->currentText(); }
  void typeZoom(const QString& text) {
    QLineEdit* edit = frame->ZoomBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  MediaDemo demo;
  std::unique_ptr<QWidget> host;
  QWidget* container = nullptr;
  TframeImageEnSingleImage* frame = nullptr;
  std::shared_ptr<ListBrowser> browser;
  QStringList reported;
};

}  // namespace

TEST_F(ImageEnSingleImageTest, FirstPictureFitsLaterOnesKeepTheZoomAndStepsFollowTheirFormulas) {
  const QList<qint64> ids = drikkehornFiles();
  ASSERT_EQ(ids.size(), 5);
  frame->ViewObject(QString::number(ids[0]), {});
  TImageEnView* view = frame->Viewer();
  ASSERT_TRUE(view->HasPicture());
  EXPECT_EQ(frame->FilterBox()->currentText(), QStringLiteral("FastLinear"));
  EXPECT_EQ(frame->FilterBox()->count(), 10);
  // Fitted: the largest whole percent at which the picture fits the view.
  const QSize area = view->maximumViewportSize();
  const int fit = int(std::floor(
      std::min(double(area.width()) / view->Picture().width(), double(area.height()) / view->Picture().height()) *
      100.0));
  EXPECT_EQ(view->ZoomLevel(), fit);
  EXPECT_EQ(zoomText(), QString::number(fit));

  // The zoom box: the leading digits, "%" or not; a text without digits changes nothing.
  struct Typed {
    QString text;
    int zoom;
  };
  const Typed typed[] = {{"150%", 150}, {"  75", 75}, {"abc", 75}, {"400%", 400}, {"25%", 25}};
  for (const Typed& t : typed) {
    typeZoom(t.text);
    EXPECT_EQ(view->ZoomLevel(), t.zoom) << t.text.toStdString();
  }
  click("actZoomInn");
  click("actZoomInn");
  EXPECT_EQ(view->ZoomLevel(), 45);
  EXPECT_EQ(zoomText(), QStringLiteral("45"));
  for (int i = 0; i < 5; ++i) click("actZoomUt");
  EXPECT_EQ(view->ZoomLevel(), 2);
  click("actZoomUt");
  EXPECT_EQ(view->ZoomLevel(), 2);
  typeZoom(QStringLiteral("60"));

  // The next picture keeps the user's zoom.
  frame->ViewObject(QString::number(ids[2]), {});
  EXPECT_TRUE(view->HasPicture());
  EXPECT_EQ(view->Format(), "tiff");
  EXPECT_EQ(view->ZoomLevel(), 60);
  click("actTilpass");
  EXPECT_EQ(view->ZoomLevel(), fit);

  // "0" clears and loads nothing.
  frame->ViewObject(QStringLiteral("0"), {});
  EXPECT_FALSE(view->HasPicture());
  EXPECT_EQ(frame->CurrentMediaFile(), 0);
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(ImageEnSingleImageTest, FiltersByNameTheDelayedFilterAndTheScreenshot) {
  const QList<qint64> ids = drikkehornFiles();
  frame->ViewObject(QString::number(ids[0]), {});
  TImageEnView* view = frame->Viewer();
  QComboBox* box = frame->FilterBox();
  EXPECT_TRUE(action("actForsinkelse")->isChecked());
  for (int code = 0; code < 10; ++code) {
    box->setFocus();
    // The user picks the filter from the list: the box's activation.
    box->setCurrentIndex(code);
    Q_EMIT box->textActivated(box->currentText());
    EXPECT_EQ(int(view->Filter()), code) << box->currentText().toStdString();
  }
  box->setCurrentText(QStringLiteral("Lanczos3"));
  Q_EMIT box->textActivated(QStringLiteral("Lanczos3"));
  typeZoom(QStringLiteral("70"));
  // Delayed: drawn plainly first, then with the filter once the user pauses.
  view->viewport()->repaint();
  ASSERT_TRUE(waitUntil([&] {
    QApplication::processEvents();
    return view->FilterApplied() && view->LastPaintFilter() == TResampleFilter::Lanczos3;
  }));
  // Not delayed: the filter at once.
  click("actForsinkelse");
  EXPECT_FALSE(view->DelayedZoomFilter());
  typeZoom(QStringLiteral("80"));
  view->viewport()->repaint();
  EXPECT_EQ(view->LastPaintFilter(), TResampleFilter::Lanczos3);
  // What shows is the filter's work on the visible part.
  const QImage shown = view->viewport()->grab().toImage();
  const QRect target = view->VisibleTarget();
  const QImage want = ResampleImage(view->Picture(), view->VisibleSource(), target.size(), TResampleFilter::Lanczos3);
  EXPECT_EQ(differingPixels(shown.copy(target).convertToFormat(QImage::Format_RGB32),
                            want.convertToFormat(QImage::Format_RGB32)),
            0);
  click("actTilpass");
  QApplication::processEvents();
  host->grab().save(artifactDir() + QStringLiteral("/viewer_single_image.png"));
}

TEST_F(ImageEnSingleImageTest, PreviousAndNextStepThroughTheHostsListAndStopAtItsEnds) {
  const QList<qint64> ids = drikkehornFiles();
  frame->ViewObject(QString::number(ids[0]), {});
  click("actForrige");  // at the start: a beep, nothing else
  EXPECT_EQ(frame->CurrentMediaFile(), ids[0]);
  frame->Viewer()->setFocus();
  for (int i = 1; i < ids.size(); ++i) {
    QTest::keyClick(frame->Viewer(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(frame->CurrentMediaFile(), ids[i]);
  }
  click("actNeste");  // at the end
  EXPECT_EQ(frame->CurrentMediaFile(), ids.last());
  click("actForrige");
  EXPECT_EQ(frame->CurrentMediaFile(), ids[ids.size() - 2]);
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

// "Neste" pressed twice in a row, the second press arriving while the first picture loads: the
// second waits for the first to be shown, and each picture shown is the one its step names.
TEST_F(ImageEnSingleImageTest, ASecondNesteDuringALoadWaitsForTheFirst) {
  const QList<qint64> ids = drikkehornFiles();
  ASSERT_GE(ids.size(), 3);
  frame->ViewObject(QString::number(ids[0]), {});
  // Both clicks wait in the queue, as fast clicks do while the program is busy.
  for (int i = 0; i < 2; ++i) QMetaObject::invokeMethod(action("actNeste"), &QAction::trigger, Qt::QueuedConnection);
  ASSERT_TRUE(waitUntil([&] { return browser->index == 2 && browser->depth == 0; }, 10000)) << browser->index;
  EXPECT_EQ(browser->deepest, 1) << "a load began inside another";
  EXPECT_EQ(frame->CurrentMediaFile(), ids[2]);
  EXPECT_TRUE(frame->Viewer()->HasPicture());
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(ImageEnSingleImageTest, MouseToolsScrollAndZoom) {
  frame->ViewObject(QString::number(drikkehornFiles()[0]), {});
  TImageEnView* view = frame->Viewer();
  EXPECT_TRUE(action("actFlytt")->isChecked());
  typeZoom(QStringLiteral("300"));
  const int before = view->horizontalScrollBar()->value();
  QWidget* vp = view->viewport();
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(vp, QPoint(200, 200));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_EQ(view->horizontalScrollBar()->value(), before + 100);

  click("actZoomVerktoy");
  EXPECT_FALSE(action("actFlytt")->isChecked());
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_EQ(view->ZoomLevel(), 310);
  QTest::mouseClick(vp, Qt::RightButton, {}, QPoint(200, 200));
  EXPECT_EQ(view->ZoomLevel(), 300);
  // A marked rectangle fills the window.
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(vp, QPoint(200, 150));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, 150));
  const double f = std::min(vp->width() / (100.0 / 3.0), vp->height() / (50.0 / 3.0));
  EXPECT_NEAR(view->ZoomLevel(), f * 100, 2);
}

TEST_F(ImageEnSingleImageTest, TheMagnifierShowsThePartUnderTheMouseAtItsFormula) {
  frame->ViewObject(QString::number(drikkehornFiles()[0]), {});
  TImageEnView* view = frame->Viewer();
  click("actLupe");
  TOxaImageEnExt* ext = frame->ImageEnExt();
  ASSERT_EQ(ext->Magnifier(), TOxaImageEnExt::mtPopup);
  EXPECT_TRUE(ext->Window()->isVisible());
  EXPECT_FALSE(ext->PannerVisible());
  ext->SetZoom(200);
  const QPoint at = view->PictureRect().center().toPoint();
  const int zoomBefore = view->ZoomLevel();
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
  // The view does not scroll under the magnifier.
  EXPECT_EQ(view->ZoomLevel(), zoomBefore);
  const QRect want = TOxaImageEnExt::SourceRect(view->Picture().size(), view->ToPicture(at).toPoint(),
                                                ext->MagnifierView()->size(), 200, view->ZoomLevel());
  EXPECT_FALSE(want.isEmpty());
  EXPECT_EQ(ext->SourceRectangle(), want);
  EXPECT_EQ(ext->MagnifierView()->Picture().size(), want.size());
  EXPECT_EQ(ext->MagnifierView()->Zoom(), 200 * view->ZoomLevel() / 100);
  EXPECT_EQ(ext->Window()->windowTitle(), QStringLiteral("Zoom 200% "));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
  EXPECT_FALSE(ext->Dragging());
  // Closing the window turns the magnifier off, and the button with it.
  ext->Window()->close();
  EXPECT_EQ(ext->Magnifier(), TOxaImageEnExt::mtNone);
  EXPECT_FALSE(action("actLupe")->isChecked());
}

// With the magnifier on, a press marks the part it shows only while the button is down: once the
// button is up the view is as it was before, the magnifier still showing the part. When the frame
// goes blank, the magnifier does too, and a press on the blank frame draws nothing.
TEST_F(ImageEnSingleImageTest, TheMagnifierLeavesNoMarkAndGoesBlankWithTheFrame) {
  frame->ViewObject(QString::number(drikkehornFiles()[0]), {});
  TImageEnView* view = frame->Viewer();
  click("actLupe");
  TOxaImageEnExt* ext = frame->ImageEnExt();
  ASSERT_EQ(ext->Magnifier(), TOxaImageEnExt::mtPopup);
  ext->SetZoom(200);
  QWidget* viewport = view->viewport();
  // The view as drawn once the delayed filter has had its turn.
  auto shown = [&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->FilterApplied(); }));
    return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  auto differing = [](const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
  };
  const QImage before = shown();
  const QPoint at = view->PictureRect().center().toPoint();
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  const QImage pressed = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // While the button is down the part is marked, inverted, around the point.
  EXPECT_GT(differing(before, pressed), 100);
  EXPECT_NE(pressed.pixel(at), before.pixel(at));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  const QImage released = shown();
  EXPECT_EQ(differing(before, released), 0);
  EXPECT_FALSE(ext->MagnifierView()->Picture().isNull());
  ASSERT_TRUE(released.save(QDir(artifactDir()).filePath(QStringLiteral("imageframe_after_magnifier_press.png"))));

  // The frame goes blank (no media file): the magnifier shows nothing of the picture before.
  frame->ViewObject(QStringLiteral("0"), {});
  ASSERT_FALSE(view->HasPicture());
  EXPECT_TRUE(ext->MagnifierView()->Picture().isNull());
  EXPECT_TRUE(ext->SourceRectangle().isEmpty());
  const QImage magnifier = ext->MagnifierView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb background = ext->MagnifierView()->palette().color(QPalette::Dark).rgb();
  int other = 0;
  for (int y = 0; y < magnifier.height(); ++y)
    for (int x = 0; x < magnifier.width(); ++x)
      if (magnifier.pixel(x, y) != background) ++other;
  EXPECT_EQ(other, 0);
  const QImage blank = shown();
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  EXPECT_EQ(differing(blank, viewport->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  EXPECT_EQ(differing(blank, shown()), 0);
  EXPECT_TRUE(ext->MagnifierView()->Picture().isNull());
  // A picture again: the magnifier shows its part at the next press.
  frame->ViewObject(QString::number(drikkehornFiles()[1]), {});
  QTest::mousePress(viewport, Qt::LeftButton, {}, view->PictureRect().center().toPoint());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, view->PictureRect().center().toPoint());
  EXPECT_FALSE(ext->MagnifierView()->Picture().isNull());
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(ImageEnSingleImageTest, SavesACopyUnderTheNameGiven) {
  frame->ViewObject(QString::number(drikkehornFiles()[1]), {});
  const QString target = demo.dir.filePath(QStringLiteral("kopi.tif"));
  QString proposed;
  SetDialogResponder([&](QDialog& d) {
    auto* files = dynamic_cast<QFileDialog*>(&d);
    ASSERT_NE(files, nullptr);
    proposed = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    files->selectFile(target);
    static_cast<QDialog*>(files)->accept();
  });
  click("actLagreKopi");
  EXPECT_EQ(proposed, QStringLiteral("uten tittel"));
  QImageReader reader(target);
  EXPECT_EQ(reader.format(), "tiff");
  EXPECT_EQ(reader.size(), frame->Viewer()->Picture().size());
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(ImageEnSingleImageTest, PicturesThatCannotBeShown) {
  // Unreadable content: raised to the host, the view cleared, the frame still usable.
  const qint64 broken = ownMediaFile(QStringLiteral("compat.ordimage_from('GIF89a ikkje meir'::bytea)"));
  frame->ViewObject(QString::number(drikkehornFiles()[0]), {});
  EXPECT_THROW(frame->ViewObject(QString::number(broken), {}), std::exception);
  EXPECT_FALSE(frame->Viewer()->HasPicture());
  // A media file without a picture, and one that does not exist: cleared, no error.
  const qint64 empty = ownMediaFile(QStringLiteral("null"));
  EXPECT_NO_THROW(frame->ViewObject(QString::number(empty), {}));
  EXPECT_FALSE(frame->Viewer()->HasPicture());
  EXPECT_NO_THROW(frame->ViewObject(QStringLiteral("999999999"), {}));
  EXPECT_FALSE(frame->Viewer()->HasPicture());
  // Nothing to save: said, nothing written.
  click("actLagreKopi");
  ASSERT_EQ(reported.size(), 1);
  EXPECT_EQ(reported[0], QStringLiteral("Det er ikke noe bilde å lagre."));
  frame->ViewObject(QString::number(drikkehornFiles()[0]), {});
  EXPECT_TRUE(frame->Viewer()->HasPicture());
}

TEST_F(ImageEnSingleImageTest, ShowsAnImageColumnsRowAndAFile) {
  const qint64 id = drikkehornFiles()[3];
  frame->ShowImageColumnRow(QStringLiteral("OXA_FELLES.MEDIA_FIL"), QStringLiteral("MEDIAFIL_ID"),
                            QStringLiteral("ICON_REPRESENTATION"), id);
  EXPECT_EQ(frame->Viewer()->Picture().width(), 120);
  EXPECT_THROW(frame->ShowImageColumnRow(QStringLiteral("OXA_FELLES.MEDIA_FIL; drop table x"),
                                         QStringLiteral("MEDIAFIL_ID"), QStringLiteral("BILDE"), id),
               std::exception);
  const QString file = demo.jpegFile(QStringLiteral("fil.jpg"), 30000);
  frame->ShowFile(file);
  EXPECT_EQ(frame->Viewer()->Format(), "jpeg");
  EXPECT_THROW(frame->ShowFile(demo.dir.filePath(QStringLiteral("finst.ikkje"))), std::exception);
  EXPECT_FALSE(frame->Viewer()->HasPicture());
}

TEST_F(ImageEnSingleImageTest, PrintPreviewShowsThePictureOnOnePage) {
  frame->ViewObject(QString::number(drikkehornFiles()[0]), {});
  int pages = -1;
  SetDialogResponder([&](QDialog& d) {
    auto* preview = d.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    d.show();
    preview->updatePreview();
    pages = preview->pageCount();
    d.reject();
  });
  click("actSkrivUt");
  EXPECT_EQ(pages, 1);
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}
