// Errors met while the user works in the result grid reach the program's error routine instead of
// being thrown through Qt's event loop, nothing is reported as saved that was not, and the grid
// goes on working.
#include "ReportedErrorsFixture.h"
#include "widgets/DataGrid.h"
#include "widgets/L1ExpressGrid.h"

#include <QtCore/QItemSelectionModel>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

using namespace oxa;
using namespace oxa::test;
using namespace oxa::widgets;

namespace {

class DataGridErrorTest : public ReportedErrorsTableTest {
 protected:
  void SetUp() override {
    ReportedErrorsTableTest::SetUp();
    grid = std::make_unique<DataGrid>();
    grid->resize(700, 400);
    CreateColumnsForDataset(grid.get(), ds.get(), false);
    grid->show();
    QApplication::setActiveWindow(grid.get());
    grid->view()->setFocus();
    grid->view()->selectionModel()->setCurrentIndex(grid->viewModel()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
  }
  void TearDown() override {
    grid.reset();
    ReportedErrorsTableTest::TearDown();
  }

  int focusedViewRow() const { return grid->view()->currentIndex().row(); }

  std::unique_ptr<DataGrid> grid;
};

TEST_F(DataGridErrorTest, LeavingARowWhoseEditTheServerRefusesReportsItAndKeepsTheRow) {
  // An edit made beside the grid (an edit panel, say) that the server will refuse: the name may
  // not be empty.
  ds->edit();
  ds->fieldByName(QStringLiteral("name")).setValue(QVariant());
  ASSERT_EQ(ds->recNo(), 0);

  EXPECT_NO_THROW(QTest::keyClick(grid->view(), Qt::Key_Down));
  QApplication::processEvents();

  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported.first().contains(QStringLiteral("null"), Qt::CaseInsensitive)) << reported.first().toStdString();
  // The record stays where its edit waits, and the grid shows it focused.
  EXPECT_EQ(ds->recNo(), 0);
  EXPECT_EQ(ds->state(), db::DataSetState::Edit);
  EXPECT_EQ(focusedViewRow(), 0);
  EXPECT_EQ(grid->focusedRecord(), 0);
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));

  // Mended, the same key moves on and saves.
  ds->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("mended"));
  EXPECT_NO_THROW(QTest::keyClick(grid->view(), Qt::Key_Down));
  QApplication::processEvents();
  EXPECT_EQ(reported.size(), 1);
  EXPECT_EQ(ds->recNo(), 1);
  EXPECT_EQ(ds->state(), db::DataSetState::Browse);
  EXPECT_EQ(focusedViewRow(), 1);
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("mended"));
}

TEST_F(DataGridErrorTest, ARefusedCellWithNobodyListeningGoesToTheErrorRoutine) {
  grid->setEditable(true);
  const int column = grid->findColumnByField(QStringLiteral("NAME"));
  ASSERT_GE(column, 0);
  grid->view()->selectionModel()->setCurrentIndex(grid->viewModel()->index(0, column), QItemSelectionModel::NoUpdate);
  // F2 opens the cell's editor; emptied and left with Enter, the cell is posted.
  QTest::keyClick(grid->view(), Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_NO_THROW(QTest::keyClick(editor, Qt::Key_Return));
  QApplication::processEvents();

  ASSERT_EQ(reported.size(), 1);
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));
  // The grid answers the next key as before.
  ds->cancel();
  EXPECT_NO_THROW(QTest::keyClick(grid->view(), Qt::Key_Down));
  QApplication::processEvents();
  EXPECT_EQ(ds->recNo(), 1);
  EXPECT_EQ(reported.size(), 1);
}

}  // namespace
