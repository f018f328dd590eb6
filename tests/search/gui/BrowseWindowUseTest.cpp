// The search window as a user works in it: searches that fail and leave the form usable, the
// result grid's sorting, finding and sizing, and the search layouts it opens with.
#include "BrowseWindowFixture.h"

#include "OXA_Basis_Imp.h"
#include "OXA_ObjectListClasses.h"
#include "db/DataSet.h"

#include <QtCore/QTimer>
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <tuple>

#include <stdexcept>

using namespace oxa;
using oxa::test::BrowseWindowTest;
using oxa::test::waitForQueued;
using oxa::test::waitUntil;

namespace {

class BrowseWindowUseTest : public BrowseWindowTest {
 protected:
  template <class T>
  static T* part(TfrmObjektRedigering* w, const char* name) {
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static widgets::DataGrid* gridOf(TfrmObjektRedigering* w) { return part<widgets::DataGrid>(w, "grid1"); }
  static db::DataSet* resultOf(TfrmObjektRedigering* w) { return part<db::DataSet>(w, "OracleDataSet1"); }

  // A controller on the photo archive, a million cards.
  std::unique_ptr<TOXA_DOAMetaController> photoArchive() {
    auto c = std::make_unique<TOXA_DOAMetaController>();
    c->ApplicationID = 1;
    c->Session = session.get();
    c->GenericOperationsPackage = new TOxaOraclePackage(c.get());
    auto* controllerGui = new TOXAStandardGUIController(c.get());
    controllerGui->MetaController = c.get();
    controllerGui->OnCreateViewer = [](TOxaMetaData_Table*, TObjectViewerState, IOXAObjectViewer*&) {};
    c->GUIController = controllerGui;
    c->SetActive(true);
    return c;
  }
  // Searches with the form as it stands, by its menu command, and waits for the result.
  void search(TfrmObjektRedigering* w) {
    part<QAction>(w, "acExecuteSearch")->trigger();
    ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 30000));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  }
  // The window shown in front, as a user has it.
  static void show(TfrmObjektRedigering* w) {
    w->resize(1000, 600);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  }
  static void clickHeader(widgets::DataGrid* grid, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QHeaderView* header = grid->view()->header();
    grid->view()->scrollTo(grid->view()->model()->index(0, column));
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
  }
  static QRect cellRect(widgets::DataGrid* grid, int row, int column) {
    QTreeView* view = grid->view();
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    return view->visualRect(index);
  }
  static void clickCell(widgets::DataGrid* grid, int row, int column,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, modifiers, cellRect(grid, row, column).center());
  }
  // The values of the first rows shown, fetched as far as needed: one text per row, the
  // columns' values joined by "|".
  static QStringList firstRows(widgets::DataGrid* grid, const QList<int>& columns, int rows) {
    db::DataSet* ds = grid->dataSet();
    while (ds->recordCount() < rows && !ds->allFetched()) ds->fetchMore(rows);
    QStringList texts;
    for (int record : grid->recordsInViewOrder(false).mid(0, rows)) {
      QStringList values;
      for (int c : columns) values << grid->cellValue(c, record).toString();
      texts << values.join(u'|');
    }
    return texts;
  }
  QStringList serverRows(const QString& sql) {
    QStringList texts;
    auto s = oxa::test::newSession();
    db::DataSet rows(s.get());
    rows.setSql(sql);
    rows.open();
    rows.fetchAll();
    for (int r = 0; r < rows.recordCount(); ++r) {
      QStringList values;
      for (int f = 0; f < rows.fieldCount(); ++f) values << rows.valueAt(r, f).toString();
      texts << values.join(u'|');
    }
    return texts;
  }
};

// Where a search fails outside the database: before the statement is sent, or while the rows
// are taken in.
struct FailureCase {
  const char* name;
  bool beforeOpen;
};

class SearchFailureTest : public BrowseWindowUseTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SearchFailureTest, ASearchThatFailsOutsideTheDatabaseLeavesTheFormUsableAndShowsTheError) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  db::DataSet* result = resultOf(w);
  const QString failure = QStringLiteral("Kolonnene kunne ikke lages");
  auto fail = [failure](db::DataSet&) { throw std::runtime_error(failure.toStdString()); };
  if (GetParam().beforeOpen) result->hooks().beforeOpen = fail;
  else result->hooks().afterOpen = fail;
  rowOfField(w, QStringLiteral("TITTEL"))->setText(QStringLiteral("S%"));
  part<QAction>(w, "acExecuteSearch")->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.first().contains(failure)) << messages.first().toStdString();
  EXPECT_TRUE(part<QWidget>(w, "dxInspector1")->isEnabled());
  EXPECT_TRUE(part<QWidget>(w, "btnExecuteSearch")->isEnabled());
  EXPECT_TRUE(gridOf(w)->isEnabled());
  EXPECT_TRUE(part<QWidget>(w, "PageControl1")->isEnabled());
  EXPECT_FALSE(part<QAction>(w, "acTerminateQuery")->isEnabled());
  EXPECT_EQ(w->KeyField(), nullptr);

  // The next search, the fault gone, works.
  result->hooks().beforeOpen = nullptr;
  result->hooks().afterOpen = nullptr;
  messages.clear();
  part<QAction>(w, "acExecuteSearch")->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(gridOf(w)->footerCount(), 5);
}

INSTANTIATE_TEST_SUITE_P(Where, SearchFailureTest,
                         ::testing::Values(FailureCase{"BeforeTheStatement", true},
                                           FailureCase{"TakingInTheRows", false}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// The group rows of the search form: how many, and how many of them are open.
std::pair<int, int> searchFormGroups(TfrmObjektRedigering* w) {
  auto* form = w->findChild<QTreeWidget*>(QStringLiteral("dxInspector1"));
  int groups = 0, open = 0;
  std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
    if (item->childCount() > 0) {
      ++groups;
      if (item->isExpanded()) ++open;
    }
    for (int i = 0; i < item->childCount(); ++i) visit(item->child(i));
  };
  for (int i = 0; form && i < form->topLevelItemCount(); ++i) visit(form->topLevelItem(i));
  return {groups, open};
}

TEST_F(BrowseWindowUseTest, TheFullSearchTreeShowsItsGroupsClosedAndAStoredSearchLayoutOpen) {
  // The things open on their stored default layout, every group open.
  controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(ting, nullptr));
  TfrmObjektRedigering* things = TfrmObjektRedigering::OpenWindows().last();
  auto* layouts = part<QComboBox>(things, "cboSearchLayout");
  ASSERT_EQ(layouts->currentText(), QStringLiteral("Ting og eigar"));
  auto [groups, open] = searchFormGroups(things);
  EXPECT_GT(groups, 0);
  EXPECT_EQ(open, groups) << "a stored layout shows all its groups";
  // The full tree, with every related table, shows its groups closed.
  layouts->setCurrentIndex(layouts->findText(QStringLiteral("..Fullt søketre..")));
  std::tie(groups, open) = searchFormGroups(things);
  EXPECT_GT(groups, 0);
  EXPECT_EQ(open, 0);
  // And a stored one chosen again opens them.
  layouts->setCurrentIndex(layouts->findText(QStringLiteral("Ting og eigar")));
  std::tie(groups, open) = searchFormGroups(things);
  EXPECT_EQ(open, groups);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(BrowseWindowUseTest, AHeaderClickOnAPartOfAMillionRowsOrdersTheWholeResult) {
  auto photos = photoArchive();
  TOxaMetaData_Table* cards = photos->GetMetaData()->FindTableByName(QStringLiteral("FOTOKORT"),
                                                                     QStringLiteral("FOTO"));
  ASSERT_NE(cards, nullptr);
  photos->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(cards, nullptr));
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
  part<QComboBox>(w, "cboSearchLayout")->setCurrentIndex(0);
  show(w);
  search(w);
  widgets::DataGrid* grid = gridOf(w);
  db::DataSet* result = resultOf(w);
  ASSERT_NE(w->KeyField(), nullptr);
  ASSERT_FALSE(result->allFetched()) << "a part of the million is fetched";
  EXPECT_TRUE(grid->footerText().startsWith(QStringLiteral(" Antall: minst "))) << grid->footerText().toStdString();
  const int id = grid->findColumnByField(w->KeyField()->fieldName());
  const int title = grid->findColumnByField(QStringLiteral("TITTEL"));
  ASSERT_GE(id, 0);
  ASSERT_GE(title, 0);

  // Twice on the id: the highest ids of all, not of the rows fetched.
  clickHeader(grid, id);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w) && result->active(); }, 60000));
  clickHeader(grid, id);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w) && result->active(); }, 60000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(grid->sortKeys(), (QList<widgets::DataGrid::SortKey>{{id, Qt::DescendingOrder}}));
  EXPECT_EQ(grid->view()->header()->sortIndicatorSection(), id);
  EXPECT_EQ(firstRows(grid, {id}, 60),
            serverRows(QStringLiteral("select fotokort_id from foto.fotokort order by fotokort_id desc limit 60")));
  EXPECT_FALSE(result->allFetched()) << "the server ordered it; the rows are still fetched as needed";
  EXPECT_TRUE(grid->footerText().contains(QStringLiteral("minst")));
  ASSERT_NE(w->KeyField(), nullptr) << "the objects can still be shown";

  // The title, then with Shift the id twice: by title, and within a title the highest id first.
  clickHeader(grid, title);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w) && result->active(); }, 60000));
  for (int i = 0; i < 2; ++i) {
    clickHeader(grid, id, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return searchDone(w) && result->active(); }, 60000));
  }
  EXPECT_EQ(grid->sortKeys(),
            (QList<widgets::DataGrid::SortKey>{{title, Qt::AscendingOrder}, {id, Qt::DescendingOrder}}));
  EXPECT_EQ(firstRows(grid, {title, id}, 60),
            serverRows(QStringLiteral(
                "select tittel, fotokort_id from foto.fotokort order by tittel, fotokort_id desc limit 60")));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  grid->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("browse_window_sorted_million.png")));

  // A new search is in its own order again.
  search(w);
  EXPECT_TRUE(grid->sortKeys().isEmpty());
  EXPECT_EQ(grid->view()->header()->sortIndicatorSection(), -1);
}

TEST_F(BrowseWindowUseTest, TypingTheStartOfAValueInAColumnFindsTheRow) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  show(w);
  search(w);
  widgets::DataGrid* grid = gridOf(w);
  const int title = grid->findColumnByField(QStringLiteral("TITTEL"));
  ASSERT_GE(title, 0);
  clickHeader(grid, title);  // by title, so that the first "S" is the first title with S
  clickCell(grid, 0, title);
  ASSERT_EQ(QApplication::focusWidget(), grid->view());
  QTest::keyClicks(grid->view(), QStringLiteral("sv"));
  const int found = grid->focusedRecord();
  ASSERT_GE(found, 0);
  EXPECT_EQ(grid->cellText(title, found), QStringLiteral("Sverd"));
  EXPECT_EQ(resultOf(w)->recNo(), found) << "the row found is the current object";
  EXPECT_EQ(grid->selectedRecords(), QList<int>{found});
  // After a pause a new text is typed: the first title beginning with "sø". The pause is what is
  // tried here: only keys further apart than the keyboard input interval start a new text, and
  // nothing on the screen tells that the interval has passed, so the test pauses as a user does.
  QTest::qWait(QApplication::keyboardInputInterval() + 100);
  QTest::keyClicks(grid->view(), QStringLiteral("sø"));
  EXPECT_EQ(grid->cellText(title, grid->focusedRecord()), QStringLiteral("Sølvskei"));
  // A text no row begins with leaves the focus where it was.
  QTest::keyClicks(grid->view(), QStringLiteral("xq"));
  EXPECT_EQ(grid->cellText(title, grid->focusedRecord()), QStringLiteral("Sølvskei"));
}

TEST_F(BrowseWindowUseTest, ADragStartedOnMarkedRowsCarriesTheirObjectsAndScrollsTheRowsItRestsAtTheEdgeOf) {
  TfrmObjektRedigering* source = thingsWithKeys({"1", "2", "3", "5"});
  ASSERT_NE(source, nullptr);
  show(source);
  widgets::DataGrid* grid = gridOf(source);
  const int id = grid->findColumnByField(source->KeyField()->fieldName());
  ASSERT_GE(id, 0);
  QTreeView* view = grid->view();
  clickCell(grid, 0, id);
  clickCell(grid, 2, id, Qt::ControlModifier);
  clickCell(grid, 3, id, Qt::ControlModifier);
  ASSERT_EQ(grid->selectedRecords().size(), 3);
  QStringList marked;
  for (int record : grid->selectedRecords()) marked << grid->cellText(id, record);
  marked.sort();

  // Pressed on a marked row and moved: the drag starts and carries the marked rows' objects.
  TOxaDragControlObject::ClearCurrent();
  const QPoint start = cellRect(grid, 2, id).center();
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  EXPECT_EQ(grid->selectedRecords().size(), 3) << "the press keeps the marks";
  QTest::mouseMove(view->viewport(), start + QPoint(0, QApplication::startDragDistance() + 5));
  auto* drag = view->viewport()->findChild<QDrag*>();
  ASSERT_NE(drag, nullptr) << "no drag started";
  QMimeData carriedData;
  for (const QString& format : drag->mimeData()->formats()) carriedData.setData(format, drag->mimeData()->data(format));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  auto* objects = dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current());
  ASSERT_NE(objects, nullptr);
  QStringList carried = *objects->GetObjectIDs();
  carried.sort();
  EXPECT_EQ(carried, marked);

  // The drag over the rows of a window with more rows than it shows: resting at the bottom
  // edge scrolls them, moving away stops it, and so does leaving.
  TfrmObjektRedigering* target = openThings();
  ASSERT_NE(target, nullptr);
  target->resize(800, 260);
  show(target);
  search(target);
  QTreeView* rows = gridOf(target)->view();
  ASSERT_GT(rows->verticalScrollBar()->maximum(), 0) << "more rows than the window shows";
  const QPoint edge(rows->viewport()->width() / 2, rows->viewport()->height() - 2);
  QDragEnterEvent enter(edge, Qt::CopyAction, &carriedData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted()) << "the things take things";
  QDragMoveEvent rest(edge, Qt::CopyAction, &carriedData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows->viewport(), &rest);
  EXPECT_TRUE(waitUntil([&] { return rows->verticalScrollBar()->value() > 1; }));
  // The rows move a step at each tick of the grid's drag-scroll timer: while it stands, none comes.
  auto* steps = gridOf(target)->findChild<QTimer*>(QStringLiteral("dragScrollTimer"));
  ASSERT_NE(steps, nullptr);
  QDragMoveEvent away(rows->viewport()->rect().center(), Qt::CopyAction, &carriedData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows->viewport(), &away);
  int stopped = rows->verticalScrollBar()->value();
  EXPECT_FALSE(steps->isActive()) << "away from the edge the rows stay";
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(rows->verticalScrollBar()->value(), stopped);
  QApplication::sendEvent(rows->viewport(), &rest);
  EXPECT_TRUE(waitUntil([&] { return rows->verticalScrollBar()->value() > stopped; }));
  QDragLeaveEvent leave;
  QApplication::sendEvent(rows->viewport(), &leave);
  stopped = rows->verticalScrollBar()->value();
  EXPECT_FALSE(steps->isActive()) << "leaving stops the scrolling";
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(rows->verticalScrollBar()->value(), stopped);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
