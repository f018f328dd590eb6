// The search window's result row of the object its viewer shows, as a registrar meets it with the
// art collection's works: the window opened through the meta controller as the explorer opens
// "Datakilder/Kunstsamlingen/Kunstverk", a row far down the result opened in the viewer, its title
// typed over and saved with Ctrl+S, or another user's change read with F5 in the viewer. The row
// then shows what the server holds, where it was, and no other row is read again. After a search
// the viewer's tab shows the first row's object.
#include "ViewersWindowFixture.h"

#include "OXAV_Kunstsamling_Verk.h"

#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kWorks = 60;
constexpr int kWorkTable = 3001;

class SearchWindowResultRowTest : public TableSearchWindowTest {
 protected:
  void SetUp() override {
    TableSearchWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Radverk"));
    adminExec(QStringLiteral("do $$ declare id numeric; begin for i in 0..%1 loop "
                             "id := null; call kunsthistorie.new_empty_arkivkort(id, null, 'kunstsamling'); "
                             "update kunstsamling.verk_klassifikasjon set tittel = '%2 ' || i where verksident = id; "
                             "end loop; end $$")
                  .arg(kWorks - 1)
                  .arg(marker));
    keys = stored(QStringLiteral("select string_agg(verksident::text, ',' order by verksident) from "
                                 "kunstsamling.verk_klassifikasjon where tittel like '%1 %%'")
                      .arg(marker))
               .split(u',', Qt::SkipEmptyParts);
    ASSERT_EQ(keys.size(), kWorks);
    viewerOf(kWorkTable, workViewer);
    logOn(userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST")), -1);
  }
  void TearDown() override {
    TableSearchWindowTest::TearDown();
    if (keys.isEmpty()) return;
    adminExec(QStringLiteral("update kunstsamling.verk set siste_klassifikasjon = null where verksident in (%1);"
                             "delete from kunstsamling.verk where verksident in (%1)")
                  .arg(keys.join(u',')));
  }

  // The works' window, its rows in the order of their keys.
  TfrmObjektRedigering* worksWindow() {
    TfrmObjektRedigering* w = openTable(kWorkTable, keys, QSize(1100, 600));
    if (w) grid = w->findChild<widgets::DataGrid*>(QStringLiteral("grid1"));
    return w;
  }
  // The user goes down the rows with the arrow keys to the row, and double-clicks it into the viewer.
  void openRow(int row) {
    QTreeView* view = grid->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    // The rows past those read come as the view reaches them: at the last one read the user waits
    // a moment and presses again.
    for (int presses = 0; currentRow() < row && presses < 3 * row; ++presses) {
      const int before = currentRow();
      QTest::keyClick(view, Qt::Key_Down);
      waitUntil([&] { return currentRow() > before; }, 1000);
    }
    ASSERT_EQ(currentRow(), row);
    showRowAt(row);
    ASSERT_NE(workViewer, nullptr) << messages.join(u'\n').toStdString();
    QString shown;
    ASSERT_TRUE(waitUntil(
        [&] {
          workViewer->GetCurrentObjectID(shown);
          return shown == keys.at(row);
        },
        5000))
        << shown.toStdString();
  }
  void showRowAt(int row) {
    QTreeView* view = grid->view();
    const QPoint cell = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
  }
  // The user clicks the viewer's tab.
  void showViewerPage(TfrmObjektRedigering* w) {
    auto* pages = w->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(pages->currentIndex(), 1);
  }
  QString shownKey() const {
    QString shown;
    if (workViewer) workViewer->GetCurrentObjectID(shown);
    return shown;
  }
  // The title the grid shows in the row, read from what the view shows.
  QString titleInRow(int row) const {
    const int column = grid->findColumnByField(QStringLiteral("TITTEL"));
    EXPECT_GE(column, 0);
    return grid->view()->model()->index(row, column).data().toString();
  }
  int currentRow() const { return grid->view()->currentIndex().row(); }
  int scrolledTo() const { return grid->view()->verticalScrollBar()->value(); }
  QPlainTextEdit* titleEdit() { return child<QPlainTextEdit>(workViewer, "memTittel"); }
  QString storedTitle(int row) {
    return stored(
        QStringLiteral("select tittel from kunstsamling.verk_klassifikasjon where verksident = %1").arg(keys.at(row)));
  }
  QString title(int row) const { return marker + QStringLiteral(" %1").arg(row); }
  void screenshot(TfrmObjektRedigering* w, const QString& name) {
    ASSERT_TRUE(w->grab().save(viewerArtifactsDir() + QStringLiteral("/") + name));
  }

  QString marker;
  QStringList keys;
  QPointer<TOxavKunstsamlingVerk> workViewer;
  widgets::DataGrid* grid = nullptr;
};

TEST_F(SearchWindowResultRowTest, ASavedTitleShowsInItsRowWhereTheRowWas) {
  TfrmObjektRedigering* w = worksWindow();
  ASSERT_NE(w, nullptr);
  const int row = 45;
  openRow(row);
  ASSERT_TRUE(waitUntil([&] { return titleEdit()->toPlainText() == title(row); }, 5000));
  // The next row changes in the database meanwhile: only the saved row is read again.
  adminExec(QStringLiteral("update kunstsamling.verk_klassifikasjon set tittel = '%1 av andre' where verksident = %2")
                .arg(marker, keys.at(row + 1)));
  const int scrolled = scrolledTo();
  const QList<int> marked = grid->selectedRecords();
  ASSERT_GT(scrolled, 0) << "the row is below the first screenful";
  ASSERT_EQ(currentRow(), row);

  typeOver(titleEdit(), marker + QStringLiteral(" lagret"));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedTitle(row), marker + QStringLiteral(" lagret"));
  EXPECT_FALSE(userSession_->inTransaction());

  showResult(w);
  EXPECT_TRUE(waitUntil([&] { return titleInRow(row) == marker + QStringLiteral(" lagret"); }, 5000))
      << titleInRow(row).toStdString();
  EXPECT_EQ(currentRow(), row);
  EXPECT_EQ(scrolledTo(), scrolled);
  EXPECT_EQ(grid->selectedRecords(), marked);
  EXPECT_EQ(titleInRow(row + 1), title(row + 1));
  EXPECT_EQ(titleInRow(row - 1), title(row - 1));
  // Reading the row left nothing behind on the user's session.
  EXPECT_FALSE(userSession_->inTransaction());
  EXPECT_FALSE(userSession_->transactionBlockOpen());
  screenshot(w, QStringLiteral("SearchWindowResultRow_saved.png"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

TEST_F(SearchWindowResultRowTest, OppfriskInTheViewerShowsWhatAnotherUserSavedInTheRow) {
  struct Case {
    const char* what;
    int row;
    QString otherUser;  // %1 the marker, %2 the row's key
    bool found;         // the window's statement still finds the row
  };
  const QList<Case> cases = {
      {"another user's title", 3,
       QStringLiteral("update kunstsamling.verk_klassifikasjon set tittel = '%1 av andre' where verksident = %2"),
       true},
      {"the work deleted by another user", 5,
       QStringLiteral("update kunstsamling.verk set siste_klassifikasjon = null where verksident = %2;"
                      "delete from kunstsamling.verk where verksident = %2"),
       false},
  };
  TfrmObjektRedigering* w = worksWindow();
  ASSERT_NE(w, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    showResult(w);
    openRow(c.row);
    const int rowsBefore = grid->view()->model()->rowCount();
    adminExec(QString(c.otherUser).replace(QStringLiteral("%1"), marker).replace(QStringLiteral("%2"), keys.at(c.row)));
    titleEdit()->setFocus();
    pressKey(Qt::Key_F5);
    if (c.found) {
      EXPECT_TRUE(waitUntil([&] { return titleEdit()->toPlainText() == marker + QStringLiteral(" av andre"); }, 5000))
          << titleEdit()->toPlainText().toStdString();
    } else {
      QString shown;
      EXPECT_TRUE(waitUntil(
          [&] {
            workViewer->GetCurrentObjectID(shown);
            return shown.isEmpty();
          },
          5000))
          << shown.toStdString();
    }
    ASSERT_TRUE(waitForQueued());

    showResult(w);
    const QString expected = c.found ? marker + QStringLiteral(" av andre") : title(c.row);
    EXPECT_TRUE(waitUntil([&] { return titleInRow(c.row) == expected; }, 5000)) << titleInRow(c.row).toStdString();
    EXPECT_EQ(currentRow(), c.row);
    // No row left the result (more may have been read meanwhile).
    EXPECT_GE(grid->view()->model()->rowCount(), rowsBefore);
    EXPECT_EQ(titleInRow(c.row + 1), title(c.row + 1));
    EXPECT_FALSE(userSession_->transactionBlockOpen());
    screenshot(w, QStringLiteral("SearchWindowResultRow_refreshed_%1.png").arg(c.row));
  }
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

// The rows of a search come with none clicked: the viewer's tab shows the first row's object, after
// the window's first search and after the next.
TEST_F(SearchWindowResultRowTest, TheViewersTabShowsTheFirstRowAfterASearch) {
  TfrmObjektRedigering* w = worksWindow();
  ASSERT_NE(w, nullptr);
  showViewerPage(w);
  ASSERT_NE(workViewer, nullptr);
  EXPECT_TRUE(waitUntil([&] { return shownKey() == keys.at(0); }, 5000)) << shownKey().toStdString();
  EXPECT_TRUE(waitUntil([&] { return titleEdit()->toPlainText() == title(0); }, 5000))
      << titleEdit()->toPlainText().toStdString();
  screenshot(w, QStringLiteral("SearchWindowResultRow_viewer_after_search.png"));

  // Another search, its first row another work: the tab follows it.
  showResult(w);
  w->SearchByKeys(keys.mid(10), false);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w) && w->KeyField(); }, 20000));
  showViewerPage(w);
  EXPECT_TRUE(waitUntil([&] { return shownKey() == keys.at(10); }, 5000)) << shownKey().toStdString();
  EXPECT_TRUE(waitUntil([&] { return titleEdit()->toPlainText() == title(10); }, 5000))
      << titleEdit()->toPlainText().toStdString();
  EXPECT_FALSE(userSession_->transactionBlockOpen());
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

}  // namespace
