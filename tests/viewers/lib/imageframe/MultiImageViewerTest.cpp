// The multi-image window as a host reaches it through its connection, on the demo's thing
// "Drikkehorn" (five pictures in three formats over three media-group units) and on things with no
// pictures or without a stamp picture: the list with stamp pictures, pages and formats, the
// default picture shown, stepping with the frame's buttons, a key with a quote, and a new window
// after the user closed the old one.
#include "F_MultiImageViewer.h"
#include "Fra_ImageEnSingleImage.h"
#include "OXA_ImageEnView.h"
#include "OXA_MultiImageViewer.h"
#include "PictureWindowsTestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>

using namespace oxa;
using namespace oxa::test;

namespace {

const TOxaMultiImageTable kTing{12, QStringLiteral("Ting")};

QList<qint64> filesOfCard(int card) {
  QList<qint64> ids;
  for (const QString& id :
       adminValue(
           QStringLiteral("select string_agg(mediafil_id::text, ',' order by mediafil_id) from oxa_felles.media_fil "
                          "where mediakort_tabell_id = 1100 and mediakort_id = %1")
               .arg(card))
           .split(u','))
    ids << id.toLongLong();
  return ids;
}

class MultiImageViewerTest : public PictureWindowsTest {
 protected:
  std::shared_ptr<IOxaMultiImageViewerConnection> connect(bool pages, bool units) {
    std::shared_ptr<IOxaMultiImageViewerSettings> settings;
    LagMultiImageViewerSettings(pages, units, true, settings);
    std::shared_ptr<IOxaMultiImageViewerConnection> connection;
    LagMultiImageViewerConnection(demo.services, kTing, settings, connection);
    return connection;
  }
  TfrmMultiImageViewer* windowOf(const std::shared_ptr<IOxaMultiImageViewerConnection>& c) {
    return qobject_cast<TfrmMultiImageViewer*>(c->Window());
  }
  void click(TframeImageEnSingleImage* frame, const char* name) {
    auto* bar = frame->findChild<QToolBar*>(QStringLiteral("tbVerktoy"));
    QTest::mouseClick(bar->widgetForAction(act(frame, name)), Qt::LeftButton);
  }
};

}  // namespace

TEST_F(MultiImageViewerTest, ListsTheObjectsPicturesWithPagesAndFormatsAndShowsItsDefault) {
  auto connection = connect(true, false);
  connection->ShowObject(QStringLiteral("4"));
  TfrmMultiImageViewer* window = windowOf(connection);
  ASSERT_NE(window, nullptr);
  main->resize(1400, 860);
  subOf(window)->resize(1360, 820);
  QApplication::processEvents();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Ting: 4"));
  // The default unit (card 2) is page 1, then card 1, then card 3; files in their order within.
  const QList<qint64> want = filesOfCard(2) + filesOfCard(1) + filesOfCard(3);
  EXPECT_EQ(window->ListedMediaFiles(), want);
  QTableWidget* list = window->List();
  ASSERT_EQ(list->rowCount(), 5);
  const QStringList pages{"1", "1", "2", "2", "3"};
  const QStringList formats{"TIFF 24BITRGB", "JFIF 24BITRGB", "JFIF 24BITRGB", "PNGF 24BITRGB", "PNGF 8BITGRAY"};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(list->item(r, 1)->text(), pages[r]);
    EXPECT_EQ(list->item(r, 2)->text(), formats[r]);
    // Every row has its stamp picture.
    EXPECT_FALSE(list->item(r, 0)->data(Qt::DecorationRole).value<QPixmap>().isNull()) << r;
  }
  EXPECT_FALSE(list->isColumnHidden(1));
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Frimerke"));
  // The object's default picture: the first file of the default unit, shown.
  TframeImageEnSingleImage* frame = window->Frame();
  EXPECT_EQ(frame->CurrentMediaFile(), want[0]);
  EXPECT_EQ(frame->Viewer()->Format(), "tiff");
  EXPECT_EQ(list->currentRow(), 0);
  // The details of the current row.
  EXPECT_GE(window->Details()->rowCount(), 5);

  // A double click on a row shows it.
  const QRect cell = list->visualItemRect(list->item(3, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(frame->CurrentMediaFile(), want[3]);
  EXPECT_EQ(frame->Viewer()->Format(), "png");
  shot(QStringLiteral("viewer_multi_image.png"));

  // The frame's next and previous step through the list and stop at its ends.
  click(frame, "actNeste");
  EXPECT_EQ(frame->CurrentMediaFile(), want[4]);
  click(frame, "actNeste");
  EXPECT_EQ(frame->CurrentMediaFile(), want[4]);
  EXPECT_EQ(list->currentRow(), 4);
  for (int i = 0; i < 6; ++i) click(frame, "actForrige");
  EXPECT_EQ(frame->CurrentMediaFile(), want[0]);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(MultiImageViewerTest, ByUnitsListsEachUnitsDisplayFileWithoutPages) {
  auto connection = connect(false, true);
  connection->ShowObject(QStringLiteral("4"));
  TfrmMultiImageViewer* window = windowOf(connection);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ListedMediaFiles(), (QList<qint64>{filesOfCard(2)[0], filesOfCard(1)[0], filesOfCard(3)[0]}));
  EXPECT_TRUE(window->List()->isColumnHidden(1));
}

TEST_F(MultiImageViewerTest, ObjectsWithoutPicturesOrADefaultOutsideTheListAndKeysWithQuotes) {
  auto connection = connect(true, false);
  connection->ShowObject(QStringLiteral("5"));
  TfrmMultiImageViewer* window = windowOf(connection);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->List()->rowCount(), 0);
  EXPECT_FALSE(window->Frame()->Viewer()->HasPicture());
  // No current row: said, nothing shown.
  EXPECT_THROW(window->ShowCurrent(), std::exception);

  // Thing 6's only picture has no stamp picture: left out, and its default with it.
  connection->ShowObject(QStringLiteral("6"));
  EXPECT_EQ(windowOf(connection), window);
  EXPECT_EQ(window->List()->rowCount(), 0);
  EXPECT_FALSE(window->Frame()->Viewer()->HasPicture());

  // A key is a value, never a part of the statement.
  EXPECT_NO_THROW(connection->ShowObject(QStringLiteral("4' or '1'='1")));
  EXPECT_EQ(window->List()->rowCount(), 0);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Ting: 4' or '1'='1"));
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_felles.media_fil where mediakort_tabell_id = 1100")),
            QStringLiteral("6"));
}

TEST_F(MultiImageViewerTest, ClosingTheWindowMakesTheConnectionMakeANewOne) {
  auto connection = connect(true, false);
  connection->ShowObject(QStringLiteral("4"));
  QPointer<TfrmMultiImageViewer> first = windowOf(connection);
  ASSERT_TRUE(first);
  subOf(first)->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_EQ(connection->Window(), nullptr);
  connection->ShowObject(QStringLiteral("4"));
  ASSERT_NE(windowOf(connection), nullptr);
  EXPECT_EQ(windowOf(connection)->List()->rowCount(), 5);
}

TEST_F(MultiImageViewerTest, WithoutSettingsEveryFileWithoutPagesAndTheBrowserCannotBrowseOthers) {
  std::shared_ptr<IOxaMultiImageViewerConnection> connection;
  LagMultiImageViewerConnection(demo.services, kTing, nullptr, connection);
  connection->ShowObject(QStringLiteral("4"));
  TfrmMultiImageViewer* window = windowOf(connection);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->List()->rowCount(), 5);
  EXPECT_TRUE(window->List()->isColumnHidden(1));
  // The frame's browser is the window: the services are the window's, browsing others is not offered.
  EXPECT_EQ(window->Frame()->GetBrowser()->GetDBServices(), demo.services);
  EXPECT_THROW(window->Frame()->GetBrowser()->BrowseObjects({QStringLiteral("1")}), std::exception);
}
