// The result grid over real data sets of the demo database: columns and their kinds, sorting,
// marking, the footer count, grouping, best fit, fetching as it scrolls, and a screenshot.
#include "DbTestSupport.h"
#include "Exception.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/DataSetModel.h"
#include "widgets/L1ExpressGrid.h"
#include "widgets/PlainCellDelegate.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtCore/QSortFilterProxyModel>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>

#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::widgets;

namespace {

// Calls back at each event of one type that reaches a widget, before the widget has it.
class EventSpy : public QObject {
 public:
  EventSpy(QObject* watched, QEvent::Type type, std::function<void()> seen) : m_type(type), m_seen(std::move(seen)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == m_type) m_seen();
    return false;
  }

 private:
  QEvent::Type m_type;
  std::function<void()> m_seen;
};

const QString kPhotographers = QStringLiteral(
    "select fotograf_id, etternavn, fornavn, fodd_aar, dod_aar, stad, merknad from foto.fotograf order by fotograf_id");

class DataGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = test::newSession();
    ds = std::make_unique<db::DataSet>(session.get());
    ds->setSql(kPhotographers);
    ds->open();
    ds->fetchAll();
    grid = std::make_unique<DataGrid>();
    grid->setObjectName(QStringLiteral("grid1"));
    grid->resize(900, 500);
    CreateColumnsForDataset(grid.get(), ds.get(), false);
  }

  int column(const QString& field) const { return grid->findColumnByField(field); }
  QString text(const QString& field, int record) const { return grid->cellText(column(field), record); }
  QStringList columnTexts(const QString& field, const QList<int>& records) const {
    QStringList texts;
    for (int r : records) texts.append(text(field, r));
    return texts;
  }
  // Marks the view's row as with a Ctrl click.
  void markViewRow(int row) {
    const QModelIndex i = grid->viewModel()->index(row, 0);
    grid->view()->selectionModel()->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::DataSet> ds;
  std::unique_ptr<DataGrid> grid;
};

TEST_F(DataGridTest, ColumnsFollowTheFieldsWithTheKindOfTheirType) {
  ASSERT_EQ(grid->columnCount(), 7);
  EXPECT_EQ(grid->columnFieldName(1), QStringLiteral("ETTERNAVN"));
  EXPECT_EQ(grid->columnCaption(1), QStringLiteral("ETTERNAVN"));
  EXPECT_EQ(grid->viewModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ETTERNAVN"));
  EXPECT_EQ(grid->viewModel()->rowCount(), 20);
  EXPECT_EQ(text(QStringLiteral("ETTERNAVN"), 0), QStringLiteral("Hansen"));

  db::DataSet types(session.get());
  types.setSql(
      QStringLiteral("select 1::integer as i, 'x'::varchar(10) as t, 1.5::numeric as n, date '2001-02-03' as d,"
                     " true as b, 'x'::bytea as y"));
  types.open();
  types.addLookupField(QStringLiteral("L"), QStringLiteral("I"), ds.get(), QStringLiteral("FOTOGRAF_ID"),
                       QStringLiteral("ETTERNAVN"));
  const struct {
    const char* field;
    GridColumnKind kind;
  } cases[] = {
      {"I", GridColumnKind::Mask},   {"T", GridColumnKind::Mask},  {"N", GridColumnKind::Mask},
      {"D", GridColumnKind::Date},   {"B", GridColumnKind::Check}, {"Y", GridColumnKind::Blob},
      {"L", GridColumnKind::Lookup},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gridColumnKindName(ColumnClassForField(types.fieldByName(QString::fromLatin1(c.field)))),
              gridColumnKindName(c.kind))
        << c.field;

  // Hidden fields get columns only when asked for, and stay hidden in the view.
  types.fieldByName(QStringLiteral("T")).setVisible(false);
  DataGrid other;
  CreateColumnsForDataset(&other, &types, false);
  EXPECT_EQ(other.findColumnByField(QStringLiteral("T")), -1);
  CreateColumnsForDataset(&other, &types, true);
  const int hidden = other.findColumnByField(QStringLiteral("T"));
  ASSERT_GE(hidden, 0);
  EXPECT_FALSE(other.columnVisible(hidden));
  EXPECT_TRUE(other.view()->isColumnHidden(hidden));
  // A check column shows a check box and no text; the lookup column its looked-up text.
  const int check = other.findColumnByField(QStringLiteral("B"));
  EXPECT_EQ(other.viewModel()->data(other.viewModel()->index(0, check), Qt::CheckStateRole).toInt(), int(Qt::Checked));
  EXPECT_TRUE(other.viewModel()->data(other.viewModel()->index(0, check)).toString().isEmpty());
  EXPECT_EQ(other.cellText(other.findColumnByField(QStringLiteral("L")), 0), QStringLiteral("Hansen"));
}

TEST_F(DataGridTest, CaptionsAndWidthsReachTheView) {
  const int c = column(QStringLiteral("STAD"));
  grid->beginUpdate();
  grid->setColumnCaption(c, QStringLiteral("Stad"));
  grid->setColumnWidth(c, 137);
  grid->endUpdate();
  EXPECT_EQ(grid->viewModel()->headerData(c, Qt::Horizontal).toString(), QStringLiteral("Stad"));
  EXPECT_EQ(grid->view()->columnWidth(c), 137);
  EXPECT_EQ(grid->columnWidth(c), 137);
  // A column without a width of its own has the view's default.
  const int added = grid->addColumn(GridColumnKind::Mask);
  EXPECT_EQ(grid->view()->columnWidth(added), grid->view()->header()->defaultSectionSize());
  EXPECT_TRUE(grid->viewModel()->data(grid->viewModel()->index(0, added)).toString().isEmpty());
}

// Widths chosen for a narrower font than ours: a title that would be cut widens its column to the
// width the header asks for it; a column wide enough stays as it is.
TEST_F(DataGridTest, AColumnNarrowerThanItsTitleIsWidenedToShowIt) {
  const struct {
    const char* field;
    const char* caption;
    int width;
    bool widened;
  } cases[] = {{"STAD", "Verksident", 30, true}, {"ETTERNAVN", "Id", 90, false}};
  const QFontMetrics titles(grid->view()->header()->font());
  for (const auto& c : cases) {
    const int col = column(QString::fromLatin1(c.field));
    grid->setColumnCaption(col, QString::fromUtf8(c.caption));
    grid->setColumnWidth(col, c.width);
    grid->widenColumnToTitle(col);
    const int title = grid->view()->header()->sectionSizeHint(col);
    EXPECT_EQ(grid->columnWidth(col), c.widened ? title : c.width) << c.caption;
    EXPECT_EQ(grid->view()->columnWidth(col), grid->columnWidth(col)) << c.caption;
    EXPECT_GT(grid->view()->columnWidth(col), titles.horizontalAdvance(QString::fromUtf8(c.caption))) << c.caption;
  }
}

TEST_F(DataGridTest, SortingOrdersByValueNotByText) {
  struct Case {
    const char* field;
    Qt::SortOrder order;
    QStringList firstTexts;
  };
  const Case cases[] = {
      // Numbers sort as numbers: 2 before 10.
      {"FOTOGRAF_ID", Qt::AscendingOrder, {"1", "2", "3", "4"}},
      {"FOTOGRAF_ID", Qt::DescendingOrder, {"20", "19", "18", "17"}},
      {"ETTERNAVN", Qt::AscendingOrder, {"Aase", "Brekke", "Christophersen", "Fjeld"}},
      {"FODD_AAR", Qt::AscendingOrder, {"1851", "1855", "1859", "1862"}},
  };
  for (const Case& c : cases) {
    const QString field = QString::fromLatin1(c.field);
    grid->sortByColumn(column(field), c.order);
    EXPECT_EQ(grid->sortColumn(), column(field));
    const QList<int> rows = grid->recordsInViewOrder(false);
    ASSERT_EQ(rows.size(), 20) << c.field;
    EXPECT_EQ(columnTexts(field, rows.mid(0, 4)), c.firstTexts) << c.field << " " << int(c.order);
  }
  // The names are in the language's order throughout (Æ, Ø, Å after Z).
  grid->sortByColumn(column(QStringLiteral("ETTERNAVN")), Qt::AscendingOrder);
  const QStringList names = columnTexts(QStringLiteral("ETTERNAVN"), grid->recordsInViewOrder(false));
  for (int i = 1; i < names.size(); ++i)
    EXPECT_LE(names[i - 1].localeAwareCompare(names[i]), 0) << names[i - 1].toStdString();
  // Without a sort column the data set's order returns.
  grid->sortByColumn(-1);
  EXPECT_EQ(grid->recordsInViewOrder(false).mid(0, 3), (QList<int>{0, 1, 2}));
}

// Dates show in the form the form fields show them (dd.MM.yyyy), whatever the locale, and a time
// of day only where there is one; they still sort by date, not by their text.
TEST_F(DataGridTest, DatesShowAsTheFormFieldsShowThemAndSortByDate) {
  db::DataSet dates(session.get());
  dates.setSql(QStringLiteral(
      "select * from (values (1, date '1890-01-01', timestamp '1901-12-17 14:05:09'),"
      " (2, date '1901-12-17', timestamp '2001-03-15 00:00:00'), (3, date '1890-02-01', null)) v(id, d, t)"
      " order by id"));
  dates.open();
  dates.fetchAll();
  DataGrid shown;
  shown.resize(600, 300);
  CreateColumnsForDataset(&shown, &dates, false);
  auto cellOfView = [&](const char* field, int viewRow) {
    const QAbstractItemModel* m = shown.viewModel();
    return m->data(m->index(viewRow, shown.findColumnByField(QString::fromLatin1(field))), Qt::DisplayRole).toString();
  };
  struct Case {
    int row;
    QString date, time;
  };
  const Case cases[] = {
      {0, QStringLiteral("01.01.1890"), QStringLiteral("17.12.1901 14:05:09")},
      {1, QStringLiteral("17.12.1901"), QStringLiteral("15.03.2001")},
      {2, QStringLiteral("01.02.1890"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(cellOfView("D", c.row), c.date);
    EXPECT_EQ(cellOfView("T", c.row), c.time);
  }
  shown.sortByColumn(shown.findColumnByField(QStringLiteral("D")), Qt::AscendingOrder);
  EXPECT_EQ((QStringList{cellOfView("D", 0), cellOfView("D", 1), cellOfView("D", 2)}),
            (QStringList{QStringLiteral("01.01.1890"), QStringLiteral("01.02.1890"), QStringLiteral("17.12.1901")}));
}

// A cell opened with F2 holds its text, so that what the user types goes after it; a change lost
// with the session is then named by the row's whole first text.
TEST_F(DataGridTest, ACellOpensWithItsTextAndALostChangeIsNamedByIt) {
  const QString table = test::uniqueName(QStringLiteral("t_grid_edit"));
  test::adminExec(QStringLiteral("create table %1 (teknikk_id integer primary key, teknikk varchar(60));"
                                 "insert into %1 values (1, 'Glasnegativ'), (2, 'Bladfilm'), (3, 'Rullfilm')")
                      .arg(table));
  auto s = test::newSession();
  db::DataSet techniques(s.get());
  techniques.setSql(QStringLiteral("select * from %1 order by teknikk_id").arg(table));
  techniques.setCommitOnPost(false);
  techniques.open();
  QStringList told;
  QObject::connect(&techniques, &db::DataSet::changesLost, [&](const QString& m) { told << m; });
  DataGrid edited;
  CreateColumnsForDataset(&edited, &techniques, false);
  edited.setEditable(true);
  edited.resize(600, 300);
  edited.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edited));
  QTreeView* view = edited.view();
  view->setCurrentIndex(view->model()->index(1, edited.findColumnByField(QStringLiteral("TEKNIKK"))));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F2);
  QLineEdit* cell = nullptr;
  for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) cell = e;
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(), QStringLiteral("Bladfilm"));
  QTest::keyClick(cell, Qt::Key_End);
  QTest::keyClicks(cell, QStringLiteral(" K"));
  QTest::keyClick(cell, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(edited.cellText(edited.findColumnByField(QStringLiteral("TEKNIKK")), 1), QStringLiteral("Bladfilm K"));

  ASSERT_TRUE(test::terminateBackend(s->sessionId()));
  EXPECT_THROW(
      {
        db::Query q(s.get());
        q.setSql(QStringLiteral("select 1"));
        q.execute();
      },
      db::DbError);
  db::Session::reconnectLostSessions();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].startsWith(QStringLiteral("Endringene i posten 2 (Bladfilm K) ble ikke lagret")))
      << told[0].toStdString();
  test::adminExec(QStringLiteral("drop table %1").arg(table));
}

TEST_F(DataGridTest, MarkedRowsComeInTheOrderTheyWereMarked) {
  grid->sortByColumn(column(QStringLiteral("FOTOGRAF_ID")), Qt::DescendingOrder);
  markViewRow(5);  // id 15
  markViewRow(2);  // id 18
  markViewRow(9);  // id 11
  EXPECT_EQ(columnTexts(QStringLiteral("FOTOGRAF_ID"), grid->selectedRecords()), (QStringList{"15", "18", "11"}));
  QStringList ids;
  EXPECT_EQ(L1ExpressGrid_AddIDsOfSelectedRecords(grid.get(), QStringLiteral("FOTOGRAF_ID"), &ids), 3);
  EXPECT_EQ(ids, (QStringList{"15", "18", "11"}));
  // The data set stays on the last marked row, which has the focus; the marks stay.
  EXPECT_EQ(ds->fieldByName(QStringLiteral("FOTOGRAF_ID")).asString(), QStringLiteral("11"));
  EXPECT_EQ(grid->focusedRecord(), ds->recNo());
  EXPECT_EQ(grid->selectedRecords().size(), 3);
  // An unmarked row drops out; a missing field is the data set's error.
  grid->view()->selectionModel()->select(grid->viewModel()->index(2, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  EXPECT_EQ(columnTexts(QStringLiteral("FOTOGRAF_ID"), grid->selectedRecords()), (QStringList{"15", "11"}));
  EXPECT_THROW(L1ExpressGrid_AddIDsOfSelectedRecords(grid.get(), QStringLiteral("NO_SUCH"), &ids), db::DbError);
}

TEST_F(DataGridTest, WithNothingMarkedOnlyASingleSelectGridGivesTheFocusedRow) {
  struct Case {
    bool multiSelect;
    QStringList expected;
  };
  for (const Case& c : {Case{true, {}}, Case{false, {"4"}}}) {
    grid->setMultiSelect(c.multiSelect);
    grid->setFocusedRecord(3);
    EXPECT_EQ(ds->recNo(), 3);  // the focused row is the data set's current record
    grid->clearSelection();
    QStringList ids;
    EXPECT_EQ(L1ExpressGrid_AddIDsOfSelectedRecords(grid.get(), QStringLiteral("FOTOGRAF_ID"), &ids), 0);
    EXPECT_EQ(ids, c.expected) << c.multiSelect;
  }
  DataGrid unbound;
  unbound.setObjectName(QStringLiteral("grid2"));
  QStringList ids;
  try {
    L1ExpressGrid_AddIDsOfSelectedRecords(&unbound, QStringLiteral("X"), &ids);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Grid 'grid2' must have Datasource<>nil before calling the "
                                          "L1ExpressGrid_AddIDsOfSelectedRecords routine."));
  }
}

TEST_F(DataGridTest, FooterCountsTheValuesOfItsField) {
  const struct {
    const char* field;
    QString text;
  } cases[] = {
      {"FOTOGRAF_ID", QStringLiteral(" Antall: 20")},
      {"STAD", QStringLiteral(" Antall: 19")},  // one photographer without a place
      {"", QString()},
  };
  for (const auto& c : cases) {
    grid->setFooterCountField(QString::fromLatin1(c.field));
    EXPECT_EQ(grid->footerText(), c.text) << c.field;
    EXPECT_EQ(grid->footer()->text(), c.text) << c.field;
  }
}

TEST_F(DataGridTest, GroupingMakesAGroupRowPerValue) {
  grid->setFooterCountField(QStringLiteral("FOTOGRAF_ID"));
  SetGroupMode(grid.get(), true);
  EXPECT_TRUE(grid->groupPanelVisible());
  EXPECT_TRUE(grid->loadAllRecords());
  const int stad = column(QStringLiteral("STAD"));
  grid->groupByColumn(stad);
  QAbstractItemModel* m = grid->viewModel();
  // 18 places and the photographer without one.
  EXPECT_EQ(m->rowCount(), 19);
  int bergenRow = -1;
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->data(m->index(r, 0)).toString() == QStringLiteral("STAD : Bergen (2)")) bergenRow = r;
  ASSERT_GE(bergenRow, 0);
  const QModelIndex bergen = m->index(bergenRow, 0);
  ASSERT_EQ(m->rowCount(bergen), 2);
  EXPECT_EQ(columnTexts(QStringLiteral("ETTERNAVN"), grid->recordsInViewOrder(false)).size(), 20);
  // Sorting works inside the groups.
  grid->sortByColumn(column(QStringLiteral("ETTERNAVN")), Qt::DescendingOrder);
  const QModelIndex bergenSorted = m->index(bergenRow, 0);
  EXPECT_EQ(m->data(m->index(0, 1, bergenSorted)).toString(), QStringLiteral("Hanssen"));
  EXPECT_EQ(m->data(m->index(1, 1, bergenSorted)).toString(), QStringLiteral("Hansen"));
  // Group rows are never marked records.
  grid->selectAll();
  EXPECT_EQ(grid->selectedRecords().size(), 20);
  // Two levels: place, then year of birth.
  grid->groupByColumn(column(QStringLiteral("FODD_AAR")));
  EXPECT_EQ(grid->groupColumns(), (QList<int>{stad, column(QStringLiteral("FODD_AAR"))}));
  EXPECT_EQ(grid->recordsInViewOrder(false).size(), 20);
  EXPECT_EQ(grid->footerText(), QStringLiteral(" Antall: 20"));
  // Group mode off removes every grouping and hides the panel.
  SetGroupMode(grid.get(), false);
  EXPECT_TRUE(grid->groupColumns().isEmpty());
  EXPECT_FALSE(grid->groupPanelVisible());
  EXPECT_EQ(m->rowCount(), 20);
  EXPECT_FALSE(m->hasChildren(m->index(0, 0)));
}

TEST_F(DataGridTest, ColumnsDroppedOnTheGroupPanelGroupAndAClickUngroups) {
  SetGroupMode(grid.get(), true);
  grid->show();
  QApplication::processEvents();
  DataGridGroupPanel* panel = grid->groupPanel();
  EXPECT_EQ(panel->hintText(), QStringLiteral("Dra en eller flere kolonneoverskrifter hit for å gruppere"));
  // A header dragged onto the panel carries its column.
  QMimeData mime;
  mime.setData(QStringLiteral("application/x-oxa-grid-column"), QByteArray::number(column(QStringLiteral("STAD"))));
  // Delivered straight to the panel: outside a running drag the application does not route drops.
  QObject* target = panel;
  QDropEvent drop(QPointF(10, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  target->event(&drop);
  EXPECT_EQ(grid->groupColumns(), (QList<int>{column(QStringLiteral("STAD"))}));
  EXPECT_EQ(grid->viewModel()->rowCount(), 19);
  // Something else dropped there does nothing.
  QMimeData other;
  other.setText(QStringLiteral("2"));
  QDropEvent stray(QPointF(10, 5), Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
  target->event(&stray);
  EXPECT_EQ(grid->groupColumns().size(), 1);
  // A click on the grouped column's caption removes it from the grouping.
  const QPoint onCaption(10, panel->height() / 2);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(onCaption), panel->mapToGlobal(QPointF(onCaption)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &release);
  EXPECT_TRUE(grid->groupColumns().isEmpty());
  EXPECT_EQ(grid->viewModel()->rowCount(), 20);
}

TEST_F(DataGridTest, BestFitMakesEveryTextFit) {
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnWidth(c, 12);
  grid->show();
  BestFitAllColumns(grid.get());
  const QFontMetrics fm = grid->view()->fontMetrics();
  for (int c = 0; c < grid->columnCount(); ++c) {
    int widest = grid->view()->header()->sectionSizeHint(c);
    for (int r = 0; r < ds->recordCount(); ++r) widest = std::max(widest, fm.horizontalAdvance(grid->cellText(c, r)));
    EXPECT_GE(grid->columnWidth(c), widest) << grid->columnFieldName(c).toStdString();
    EXPECT_EQ(grid->view()->columnWidth(c), grid->columnWidth(c));
  }
  EXPECT_LT(grid->columnWidth(column(QStringLiteral("FODD_AAR"))),
            grid->columnWidth(column(QStringLiteral("ETTERNAVN"))) + 40);
}

// A window that shows a result reads the rows that fill its grid, and no buffer beyond them
// until the user scrolls there.
TEST(DataGridLarge, TheFirstRowsReadAreThoseThatFillTheView) {
  auto session = test::newSession();
  struct Case {
    int readBuffer;
    bool fillsView;
  };
  for (const Case& c : {Case{25, true}, Case{3, false}}) {
    SCOPED_TRACE(c.readBuffer);
    db::DataSet ds(session.get());
    ds.setReadBuffer(c.readBuffer);
    ds.setSql(QStringLiteral("select fotokort_id, tittel from foto.fotokort order by fotokort_id"));
    DataGrid grid;
    grid.resize(600, 250);  // room for fewer than 25 rows
    grid.show();
    ds.open();
    // The first rows are painted as soon as they are there; the rows that fill the rest of the
    // view come after them.
    int firstPainted = -1;
    EventSpy paints(grid.view()->viewport(), QEvent::Paint, [&] {
      if (firstPainted < 0 && grid.viewModel()->rowCount() > 0) firstPainted = grid.viewModel()->rowCount();
    });
    CreateColumnsForDataset(&grid, &ds, false);
    const auto lastRowBottom = [&] {
      const int rows = grid.viewModel()->rowCount();
      return rows > 0 ? grid.view()->visualRect(grid.viewModel()->index(rows - 1, 0)).bottom() : -1;
    };
    EXPECT_TRUE(test::waitUntil([&] { return lastRowBottom() >= grid.view()->viewport()->height() - 1; }))
        << "the rows do not fill the view";
    QApplication::processEvents();
    EXPECT_EQ(firstPainted, c.readBuffer);
    const int shown = grid.viewModel()->rowCount();
    if (c.fillsView) {
      EXPECT_EQ(shown, c.readBuffer) << "a buffer was read that nobody looks at";
    } else {
      EXPECT_GT(shown, c.readBuffer) << "the view was left with rows missing";
    }
    grid.setDataSet(nullptr);
  }
}

TEST(DataGridLarge, RowsAreFetchedAsTheViewScrollsAndCounted) {
  auto session = test::newSession();
  db::DataSet ds(session.get());
  ds.setSql(QStringLiteral("select fotokort_id, tittel from foto.fotokort order by fotokort_id"));
  ds.open();
  DataGrid grid;
  grid.resize(600, 400);
  CreateColumnsForDataset(&grid, &ds, false);
  grid.setFooterCountField(QStringLiteral("FOTOKORT_ID"));
  grid.show();
  // The rows that fill the view, read once the first are shown.
  ASSERT_TRUE(test::waitUntil([&] { return grid.view()->verticalScrollBar()->maximum() > 0; }));
  const int first = grid.viewModel()->rowCount();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 1000);
  EXPECT_FALSE(ds.allFetched());
  EXPECT_EQ(grid.footerCount(), first);
  grid.view()->scrollToBottom();
  EXPECT_TRUE(test::waitUntil([&] { return grid.viewModel()->rowCount() > first; }));
  EXPECT_EQ(grid.footerCount(), grid.viewModel()->rowCount());
  // Rows remain on the server: the count says it is not final.
  ASSERT_FALSE(ds.allFetched());
  EXPECT_EQ(grid.footerText(), QStringLiteral(" Antall: minst ") + QString::number(grid.footerCount()));
  // Marking every fetched row at once gives them all, in the order shown, a few marked one by one
  // before them first.
  while (grid.viewModel()->rowCount() < 2000 && grid.viewModel()->canFetchMore(QModelIndex()))
    grid.viewModel()->fetchMore(QModelIndex());
  grid.view()->selectionModel()->select(grid.viewModel()->index(7, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  grid.view()->selectionModel()->select(grid.viewModel()->index(3, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  grid.selectAll();
  const int rows = grid.viewModel()->rowCount();  // the view may have fetched more meanwhile
  const QList<int> marked = grid.selectedRecords();
  ASSERT_EQ(marked.size(), rows);
  EXPECT_EQ(marked.mid(0, 4), (QList<int>{7, 3, 0, 1}));
  EXPECT_EQ(marked.last(), rows - 1);
  grid.clearSelection();
  EXPECT_TRUE(grid.selectedRecords().isEmpty());
}

// A click on a column header, as the user gives it.
void clickHeader(DataGrid& grid, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QHeaderView* header = grid.view()->header();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
}

TEST_F(DataGridTest, HeaderClicksSortByOneColumnAndWithShiftBySeveral) {
  grid->show();
  const int place = column(QStringLiteral("STAD"));
  const int id = column(QStringLiteral("FOTOGRAF_ID"));
  clickHeader(*grid, place);
  EXPECT_EQ(grid->sortKeys(), (QList<DataGrid::SortKey>{{place, Qt::AscendingOrder}}));
  clickHeader(*grid, place);
  EXPECT_EQ(grid->sortKeys(), (QList<DataGrid::SortKey>{{place, Qt::DescendingOrder}}));
  clickHeader(*grid, id, Qt::ShiftModifier);
  clickHeader(*grid, id, Qt::ShiftModifier);
  ASSERT_EQ(grid->sortKeys(), (QList<DataGrid::SortKey>{{place, Qt::DescendingOrder}, {id, Qt::DescendingOrder}}));
  EXPECT_EQ(grid->view()->header()->sortIndicatorSection(), place);
  // Places from the last down; within one place the highest id first.
  const QList<int> rows = grid->recordsInViewOrder(false);
  ASSERT_EQ(rows.size(), 20);
  int ties = 0;
  for (int i = 1; i < rows.size(); ++i) {
    const QString before = text(QStringLiteral("STAD"), rows[i - 1]), after = text(QStringLiteral("STAD"), rows[i]);
    // Where rows without a place go is the view's business; the places are in order.
    if (!before.isEmpty() && !after.isEmpty()) {
      EXPECT_GE(before.localeAwareCompare(after), 0) << before.toStdString() << " / " << after.toStdString();
    }
    if (before == after) {
      ++ties;
      EXPECT_GT(grid->cellValue(id, rows[i - 1]).toInt(), grid->cellValue(id, rows[i]).toInt()) << before.toStdString();
    }
  }
  EXPECT_GT(ties, 0) << "some photographers share a place";
  // A plain click starts over with one column.
  clickHeader(*grid, id);
  EXPECT_EQ(grid->sortKeys(), (QList<DataGrid::SortKey>{{id, Qt::AscendingOrder}}));
  EXPECT_EQ(columnTexts(QStringLiteral("FOTOGRAF_ID"), grid->recordsInViewOrder(false).mid(0, 3)),
            (QStringList{"1", "2", "3"}));
}

TEST_F(DataGridTest, AHeaderClickOnAPartOfTheRowsFetchesTheRestBeforeItSorts) {
  db::DataSet cards(session.get());
  cards.setReadBuffer(25);
  cards.setSql(
      QStringLiteral("select fotokort_id, tittel from foto.fotokort where fotokort_id <= 3000 order by tittel"));
  cards.open();
  DataGrid partial;
  partial.resize(600, 300);
  CreateColumnsForDataset(&partial, &cards, false);
  partial.setFooterCountField(QStringLiteral("FOTOKORT_ID"));
  partial.show();
  QApplication::processEvents();
  ASSERT_FALSE(cards.allFetched());
  EXPECT_TRUE(partial.footerText().startsWith(QStringLiteral(" Antall: minst "))) << partial.footerText().toStdString();
  clickHeader(partial, 0);
  clickHeader(partial, 0);
  EXPECT_TRUE(cards.allFetched()) << "without a server to order them, every row is fetched first";
  EXPECT_EQ(partial.cellText(0, partial.recordsInViewOrder(false).value(0)), QStringLiteral("3000"));
  EXPECT_EQ(partial.footerText(), QStringLiteral(" Antall: 3000")) << "the count is final now";
}

// A view's cells as its delegate draws them, and as the style's own delegate draws them, with the
// row height and a column's width each asks for.
struct CellPictures {
  QImage ours, style;
  int ourRow = 0, styleRow = 0, ourColumn = 0, styleColumn = 0;
  // Pixels far apart in colour, and the style's inked (dark) pixels. Text set a fraction of a pixel
  // off differs at each glyph's edge already.
  int differing = 0, inked = 0;
};

CellPictures drawnBothWays(QAbstractItemView* view, int column, const QString& name) {
  CellPictures p;
  QApplication::processEvents();
  p.ours = view->viewport()->grab().toImage();
  p.ourRow = view->sizeHintForRow(0);
  p.ourColumn = view->sizeHintForColumn(column);
  QAbstractItemDelegate* delegate = view->itemDelegate();
  QStyledItemDelegate styled;
  view->setItemDelegate(&styled);
  QApplication::processEvents();
  p.style = view->viewport()->grab().toImage();
  p.styleRow = view->sizeHintForRow(0);
  p.styleColumn = view->sizeHintForColumn(column);
  view->setItemDelegate(delegate);
  if (p.ours.size() != p.style.size()) return p;
  for (int y = 0; y < p.ours.height(); ++y)
    for (int x = 0; x < p.ours.width(); ++x) {
      const QColor a = p.ours.pixelColor(x, y), b = p.style.pixelColor(x, y);
      if (qGray(b.rgb()) < 128) ++p.inked;
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 96)
        ++p.differing;
    }
  const QString dir = test::artifactDir();
  p.ours.save(QDir(dir).filePath(name + QStringLiteral(".png")));
  p.style.save(QDir(dir).filePath(name + QStringLiteral("-style.png")));
  return p;
}

void expectAlike(const CellPictures& p) {
  ASSERT_EQ(p.ours.size(), p.style.size());
  EXPECT_EQ(p.ourRow, p.styleRow);
  EXPECT_NEAR(p.ourColumn, p.styleColumn, 1);
  ASSERT_GT(p.inked, 500);
  EXPECT_LT(p.differing, p.inked / 50) << p.differing << " of " << p.inked;
}

// The grid and the viewers' tables draw their plain text cells themselves: they must look as the
// style draws them, aligned, elided when too wide, and in the selection's colours on a marked row.
TEST_F(DataGridTest, CellsLookAsTheStyleDrawsThem) {
  BestFitAllColumns(grid.get());
  grid->setColumnWidth(column(QStringLiteral("ETTERNAVN")), 34);  // elided
  grid->setColumnWidth(column(QStringLiteral("MERKNAD")), 60);
  grid->setFocusedRecord(2);
  markViewRow(3);
  grid->show();
  grid->view()->setFocus();
  const CellPictures tree = drawnBothWays(grid->view(), column(QStringLiteral("STAD")),
                                          QStringLiteral("data-grid-cells"));
  expectAlike(tree);

  QTableView table;
  DataSetModel model(ds.get());
  table.setModel(&model);
  table.setWordWrap(false);
  table.setItemDelegate(new PlainCellDelegate(&table));
  table.resize(700, 300);
  table.setColumnWidth(model.columnOfField(QStringLiteral("ETTERNAVN")), 34);
  table.selectRow(1);
  table.show();
  table.setFocus();
  const CellPictures cells = drawnBothWays(&table, model.columnOfField(QStringLiteral("STAD")),
                                           QStringLiteral("table-cells"));
  expectAlike(cells);
}

// A viewer's table draws its grid from its cells: the lines are those the view strokes itself,
// under rows fewer than the view is high, over a marked row, beside a hidden column.
TEST_F(DataGridTest, ATablesGridDrawnByItsCellsIsTheViewsOwn) {
  DataSetModel model(ds.get());
  QTableView ours, theirs;
  for (QTableView* t : {&ours, &theirs}) {
    t->setModel(&model);
    ShowRowsOnOneLine(t);
    t->resize(640, 320);
    t->show();
  }
  auto* plain = dynamic_cast<PlainCellDelegate*>(theirs.itemDelegate());
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(plain->drawsGridLines());
  EXPECT_EQ(ours.gridStyle(), Qt::NoPen);
  plain->setDrawsGridLines(false);
  theirs.setGridStyle(Qt::SolidLine);
  const auto differing = [&] {
    QApplication::processEvents();
    return test::differingPixels(ours.viewport()->grab().toImage(), theirs.viewport()->grab().toImage());
  };
  ASSERT_GT(model.rowCount(), 2);
  EXPECT_EQ(differing(), 0) << "rows filling the view";
  // Room under the rows, where the view's column lines end.
  for (QTableView* t : {&ours, &theirs})
    t->resize(640, t->horizontalHeader()->height() + t->verticalHeader()->length() + 120);
  EXPECT_EQ(differing(), 0) << "room under the rows";
  for (QTableView* t : {&ours, &theirs}) t->selectRow(1);
  EXPECT_EQ(differing(), 0) << "a marked row";
  for (QTableView* t : {&ours, &theirs}) t->setColumnHidden(1, true);
  EXPECT_EQ(differing(), 0) << "a hidden column";
  for (QTableView* t : {&ours, &theirs}) t->horizontalHeader()->setStretchLastSection(false);
  EXPECT_EQ(differing(), 0) << "columns narrower than the view";
  EXPECT_TRUE(ours.viewport()->grab().save(QDir(test::artifactDir()).filePath(QStringLiteral("table-grid.png"))));
}

TEST_F(DataGridTest, Screenshot) {
  grid->setFooterCountField(QStringLiteral("FOTOGRAF_ID"));
  const char* captions[] = {"Id", "Etternavn", "Fornavn", "Fødd", "Død", "Stad", "Merknad"};
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnCaption(c, QString::fromUtf8(captions[c]));
  SetGroupMode(grid.get(), true);
  BestFitAllColumns(grid.get());
  grid->sortByColumn(1, Qt::AscendingOrder);
  grid->setFocusedRecord(4);
  grid->show();
  QApplication::processEvents();
  const QImage flat = grid->grab().toImage();
  const QString dir = test::artifactDir();
  EXPECT_TRUE(flat.save(QDir(dir).filePath(QStringLiteral("data-grid.png"))));
  grid->groupByColumn(5);
  QApplication::processEvents();
  EXPECT_TRUE(grid->grab().toImage().save(QDir(dir).filePath(QStringLiteral("data-grid-grouped.png"))));
  // Every id shows whole in the grouped rows: the fitted Id column makes room for the indentation.
  QTreeView* view = grid->view();
  const QFontMetrics metrics(view->font());
  const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  QAbstractItemModel* model = grid->viewModel();
  int ids = 0;
  for (int g = 0; g < model->rowCount(); ++g) {
    const QModelIndex group = model->index(g, 0);
    for (int r = 0; r < model->rowCount(group); ++r) {
      const QModelIndex cell = model->index(r, 0, group);
      const QString id = cell.data().toString();
      ASSERT_FALSE(id.isEmpty());
      EXPECT_GE(view->visualRect(cell).width(), metrics.horizontalAdvance(id) + margin) << id.toStdString();
      ++ids;
    }
  }
  EXPECT_EQ(ids, grid->dataSet()->recordCount());
  EXPECT_FALSE(flat.isNull());
}

}  // namespace
