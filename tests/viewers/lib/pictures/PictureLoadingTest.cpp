// The loading of media files' pictures and the medium picture window, on the demo database as a
// registrar with the collection roles, inside a main window's MDI area; pictures that cannot be
// shown.
#include "D_ImageLoader.h"
#include "F_MediumBildeViser.h"
#include "PictureWindowsTestSupport.h"
#include "widgets/PictureView.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollBar>

using namespace oxa;
using namespace oxa::test;
using widgets::PictureView;

// ---- The loader -------------------------------------------------------------------------------------

TEST_F(PictureWindowsTest, DemoPicturesOfEachKindLoadAsWhatTheyAre) {
  // Each card is paired with the format its content should have; the names are in lower case
  // because QImageReader::imageFormat returns them that way.
  struct Case {
    int card;
    const char* format;
  };
  for (const Case c : {Case{1, "jpeg"}, Case{20, "tiff"}, Case{21, "png"}, Case{22, "jpeg"}}) {
    SCOPED_TRACE(c.card);
    const qint64 id = demoMediaFile(c.card);
    // Without a real id the checks below would run against a missing row and tell nothing about
    // the loader.
    ASSERT_GT(id, 0);
    EXPECT_TRUE(ErBlobKilde(demo.services, id));
    QBuffer stream;
    ASSERT_TRUE(HentMediafilTilStream(demo.services, id, &stream));
    // The database's own content length is the yardstick, so a stream cut short or padded on the
    // way fails here even if its header is still recognised.
    EXPECT_EQ(
        stream.data().size(),
        adminValue(
            QStringLiteral("select getcontentlength(bilde) from oxa_felles.media_fil where mediafil_id = %1").arg(id))
            .toInt());
    // The format is found from the bytes at the buffer's current position, with no file name to
    // help, so this also requires the loader to leave the buffer readable from the picture's
    // start.
    EXPECT_EQ(QImageReader::imageFormat(&stream), c.format);
    QImage image;
    ASSERT_TRUE(HentMediafilTilImage(demo.services, id, &image));
    // Both sides become one text, so width and height are compared in a single query; card 1, for
    // example, gives "640x427".
    EXPECT_EQ(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()),
              adminValue(QStringLiteral("select getwidth(bilde) || 'x' || getheight(bilde) from oxa_felles.media_fil "
                                        "where mediafil_id = %1")
                             .arg(id)));
  }
  // The large picture is the one measured: about 20 MB.
  EXPECT_GT(adminValue(QStringLiteral("select getcontentlength(bilde) from oxa_felles.media_fil where mediafil_id = %1")
                           .arg(demoMediaFile(22)))
                .toInt(),
            18'000'000);
}

TEST_F(PictureWindowsTest, NoContentDeliversNothingAndKeepsWhatWasThere) {
  // Three ways of having no content: a picture value of zero bytes, a null picture, and an id
  // taken to have no row. The cast on the last gives the braced list one element type, which the
  // loop needs.
  const qint64 empty = ownMediaFile(QStringLiteral("compat.ordimage_from(''::bytea)"));
  const qint64 none = ownMediaFile(QStringLiteral("null"));
  for (const qint64 id : {empty, none, qint64(2000000000)}) {
    SCOPED_TRACE(id);
    QBuffer stream;
    // Old content marks the buffer; a loader that cleared or opened it for writing before knowing
    // there was something to deliver would lose the text.
    stream.setData("tidlegare");
    EXPECT_FALSE(HentMediafilTilStream(demo.services, id, &stream));
    EXPECT_EQ(stream.data(), QByteArray("tidlegare"));
    // Only the size serves as the mark here, since the pixels of a newly made QImage are
    // uninitialised.
    QImage image(5, 5, QImage::Format_RGB32);
    EXPECT_FALSE(HentMediafilTilImage(demo.services, id, &image));
    EXPECT_EQ(image.size(), QSize(5, 5));
  }
}

TEST_F(PictureWindowsTest, ContentThatIsNoPictureIsDeliveredButNotDecoded) {
  const qint64 id = ownMediaFile(QStringLiteral("compat.ordimage_from('ikkje eit bilete'::bytea)"));
  QBuffer stream;
  // The stream variant does not look at what the bytes are, so all 16 arrive unchanged; only the
  // image variant below has to decode them.
  ASSERT_TRUE(HentMediafilTilStream(demo.services, id, &stream));
  EXPECT_EQ(stream.data(), QByteArray("ikkje eit bilete"));
  QImage image(5, 5, QImage::Format_RGB32);
  // Caught by hand because the message is checked too. FAIL leaves the test at once, so the size
  // check after the block is reached only when the exception came.
  try {
    HentMediafilTilImage(demo.services, id, &image);
    FAIL() << "decoded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Bildet har et format programmet ikke kan lese."));
  }
  EXPECT_EQ(image.size(), QSize(5, 5));
}

TEST_F(PictureWindowsTest, DatabaseErrorsPassExceptThroughTheSafeRead) {
  // A user without the collection roles may not read the media files.
  auto session = newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
  session->setRoles(QStringLiteral("OXA_BRUKER"));
  auto services = CreateDBServices(session.get(), false);
  // This card has a picture, as the demo session reads below, so the failures here come from the
  // missing roles and not from missing content.
  const qint64 id = demoMediaFile(1);
  QBuffer stream;
  EXPECT_THROW(HentMediafilTilStream(services, id, &stream), std::exception);
  // The safe variant turns the same error into false, which a caller cannot tell from a media file
  // without a picture.
  EXPECT_FALSE(HentMediafilTilStreamSafe(services, id, &stream));
  EXPECT_TRUE(stream.data().isEmpty());
  // The loader serves the next caller on its own session.
  EXPECT_TRUE(HentMediafilTilStreamSafe(demo.services, id, &stream));
  EXPECT_FALSE(stream.data().isEmpty());
  // A null argument is a programming error and raises an assertion, unlike missing content, which
  // is an ordinary false.
  EXPECT_THROW(HentMediafilTilStream(nullptr, id, &stream), EAssertionFailed);
  EXPECT_THROW(HentMediafilTilStream(demo.services, id, nullptr), EAssertionFailed);
}

// ---- The medium picture window ---------------------------------------------------------------------

TEST_F(PictureWindowsTest, MediumWindowCentresASmallPictureAndScrollsALargeOne) {
  TfrmMediumBildeViser::VisMediumBilde(demo.services, demoMediaFile(1));
  TfrmMediumBildeViser* window = TfrmMediumBildeViser::Instance();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(subOf(window), nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Medium bilde"));
  PictureView* image = window->Image();
  EXPECT_EQ(image->Picture().size(), QSize(640, 427));
  // At 100 per cent one picture pixel is one viewport pixel, which is why 640 and 427 can be used
  // directly in the positions below.
  EXPECT_EQ(image->ZoomLevel(), 100);

  subOf(window)->resize(900, 700);
  // The new size reaches the viewport through the event loop. A width above 700 leaves room on
  // both sides of the 640 pixels.
  ASSERT_TRUE(waitUntil([&] { return image->viewport()->width() > 700; }));
  QRectF r = image->PictureRect();
  // Integer division drops the half pixel, and the view must round the same way: a viewport 885
  // wide gives (885 - 640) / 2 = 122, not 122.5.
  EXPECT_EQ(r.left(), (image->viewport()->width() - 640) / 2);
  EXPECT_EQ(r.top(), (image->viewport()->height() - 427) / 2);
  shot(QStringLiteral("medium_picture.png"));
  // Still in the middle when the window grows, and at its own size.
  subOf(window)->resize(1000, 760);
  ASSERT_TRUE(waitUntil([&] { return image->viewport()->width() > 800; }));
  // The rectangle is a copy taken before the resize, so it has to be fetched again.
  r = image->PictureRect();
  EXPECT_EQ(r.left(), (image->viewport()->width() - 640) / 2);
  EXPECT_EQ(r.width(), 640);

  // Smaller than the picture: from the top left corner, and it scrolls.
  subOf(window)->resize(400, 300);
  ASSERT_TRUE(waitUntil([&] { return image->viewport()->width() < 400; }));
  EXPECT_EQ(image->PictureRect().topLeft(), QPointF(0, 0));
  EXPECT_GT(image->horizontalScrollBar()->maximum(), 0);
  image->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  // QRectF's right edge is left plus width, without QRect's minus one. In a viewport 380 wide the
  // picture ends up at left -260, and -260 + 640 = 380.
  EXPECT_EQ(image->PictureRect().right(), image->viewport()->width());
}

TEST_F(PictureWindowsTest, MediumWindowIsReusedAndShowsEveryKind) {
  TfrmMediumBildeViser::VisMediumBilde(demo.services, demoMediaFile(1));
  TfrmMediumBildeViser* window = TfrmMediumBildeViser::Instance();
  ASSERT_NE(window, nullptr);
  // Minimised first, so that the next request must bring the window back and not merely change its
  // picture.
  subOf(window)->showMinimized();
  TfrmMediumBildeViser::VisMediumBilde(demo.services, demoMediaFile(21));
  EXPECT_EQ(TfrmMediumBildeViser::Instance(), window);
  EXPECT_FALSE(subOf(window)->isMinimized());
  EXPECT_EQ(area->subWindowList().size(), 1);
  EXPECT_EQ(window->Image()->Format(), "png");
  TfrmMediumBildeViser::VisMediumBilde(demo.services, demoMediaFile(20));
  EXPECT_EQ(window->Image()->Format(), "tiff");
  EXPECT_EQ(window->MediaFileID(), demoMediaFile(20));
  // Closed, it is gone; the next request makes a new one.
  subOf(window)->close();
  // The window goes away through the event loop, so the wait is needed; the old pointer must not
  // be used after this.
  ASSERT_TRUE(waitUntil([] { return TfrmMediumBildeViser::Instance() == nullptr; }));
  TfrmMediumBildeViser::VisMediumBilde(demo.services, demoMediaFile(2));
  ASSERT_NE(TfrmMediumBildeViser::Instance(), nullptr);
  EXPECT_EQ(TfrmMediumBildeViser::Instance()->Image()->Picture().size(), QSize(640, 427));
}

TEST_F(PictureWindowsTest, MediumWindowSaysWhyAPictureCannotBeShownAndStaysUsable) {
  // Ten bytes that are recognised as a picture but end too early, which gives the "skadet" message
  // instead of the one for an unknown format.
  const qint64 broken = ownMediaFile(QStringLiteral("compat.ordimage_from('\\xffd8ffe000104a464946'::bytea)"));
  const qint64 empty = ownMediaFile(QStringLiteral("null"));
  // A good picture comes first, so the failed load must also remove it; otherwise the old picture
  // would stand beside another file's error.
  TfrmMediumBildeViser::VisMediumBilde(demo.services, demoMediaFile(1));
  TfrmMediumBildeViser* window = TfrmMediumBildeViser::Instance();
  ASSERT_NE(window, nullptr);
  subOf(window)->resize(700, 500);

  // The loader throws on content it cannot decode; the window has to turn that into text in the
  // view.
  EXPECT_NO_THROW(TfrmMediumBildeViser::VisMediumBilde(demo.services, broken));
  EXPECT_FALSE(window->Image()->HasPicture());
  // Only the beginning is compared, with the id filled in; what follows it is left open.
  EXPECT_TRUE(window->Image()->ErrorText().startsWith(
      QStringLiteral("Mediefil %1: Bildet er skadet eller ufullstendig").arg(broken)))
      << window->Image()->ErrorText().toStdString();
  shot(QStringLiteral("medium_picture_error.png"));
  EXPECT_NO_THROW(TfrmMediumBildeViser::VisMediumBilde(demo.services, empty));
  EXPECT_EQ(window->Image()->ErrorText(), QStringLiteral("Mediefil %1 har ikke noe bilde.").arg(empty));
  // Both failures are told in the view alone.
  EXPECT_TRUE(reported.isEmpty());

  TfrmMediumBildeViser::VisMediumBilde(demo.services, demoMediaFile(3));
  EXPECT_TRUE(window->Image()->HasPicture());
  EXPECT_TRUE(window->Image()->ErrorText().isEmpty());
}

TEST_F(PictureWindowsTest, BackToTheRegistrationFormIsNotSupportedYet) {
  QStringList seen;
  // Installed before the key press, because a modal dialog would otherwise wait for a user.
  SetDialogResponder([&seen](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) seen << box->text();
    dialog.accept();
  });
  TfrmMediumBildeViser::VisMediumBilde(demo.services, demoMediaFile(1));
  TfrmMediumBildeViser* window = TfrmMediumBildeViser::Instance();
  ASSERT_NE(window, nullptr);
  // Key handling depends on the active window and the focus, so both are set up and waited for
  // before F5 is sent.
  area->setActiveSubWindow(subOf(window));
  window->Image()->setFocus();
  QApplication::setActiveWindow(main.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  QTest::keyClick(window->Image(), Qt::Key_F5);
  // Comparing the whole list also proves that the message came exactly once.
  ASSERT_EQ(seen, QStringList{QStringLiteral("Ikke støttet for ny type foto-applikasjon ennå.")});
  EXPECT_EQ(TfrmMediumBildeViser::Instance(), window);
}
