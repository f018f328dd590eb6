#pragma once
// What the tests of photographs of the demo's things share: the demo model on a session of the
// test's own, and rows of the test's own, made before and removed after. The media-group frames'
// tests have three things and four photographs (the first with a negative and a scan of it, each
// with its recording and persons; the first thing shows three of them, the first its default, and
// the second shares one), the questions answered as each test plans them, and the user's clicks
// on a frame's tool bar and in its list of photographs.

#include "ViewerTestSupport.h"

#include "db/DataSet.h"
#include "widgets/DataGrid.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtTest/QTest>
#include <QtWidgets/QTreeView>

#include <functional>
#include <memory>
#include <vector>

namespace oxa::test {

// The ids of a test's own rows: a hundred from base on, the things first, then the photographs,
// their versions and their files.
struct PhotographIDs {
  int base = 0;
  QString thing(int i) const { return QString::number(base + i); }
  qint64 unit(int i) const { return base + 10 + i; }
  qint64 version(int i) const { return base + 20 + i; }
  qint64 file(int i) const { return base + 30 + i; }
};

// What tells one fixture's media-group rows from another's: the first of the hundred ids they take
// in this process, the titles of the things and of the photographs, the prefix of the photographs'
// film numbers (each followed by its number), and the colour of the fourth photograph's stamp
// picture.
struct MediaGroupRows {
  int firstID;
  const char* thingTitle;
  const char* photographTitle;
  const char* filmPrefix;
  QColor fourthColour;
};

// The media-group frames' rows: three things and four photographs, the first with a negative and a
// scan of it, each with its recording and persons; addRows makes a fixture's own after the first
// photograph's versions and before the links (the first thing shows three photographs, the first
// its default, and the second shares one).
void makeMediaGroupRows(const PhotographIDs& ids, const MediaGroupRows& rows, const std::function<void()>& addRows);
void dropMediaGroupRows(const PhotographIDs& ids);

// The demo model of the things on a session of the test's own, the photographs' roles read
// afresh, the questions answered as the test plans them and every message noted.
class PhotographsTest : public ::testing::Test, protected PhotographIDs {
 protected:
  // The test's rows take a hundred ids of its own from firstID on; what an earlier
  // run left there goes.
  void takeIDs(int firstID);
  // Once the test's rows are made.
  void startDemo();
  void TearDown() override;
  virtual void cleanUp() = 0;

  DialogAnswers answers;
  QStringList messages;
  std::unique_ptr<ViewerDemo> demo;
  std::vector<std::unique_ptr<ViewerHost>> hosts;
};

// The user clicks the action's button on the frame's tool bar.
void clickToolButton(QWidget* frame, QAction* action);
// The user clicks the photograph's row (its title cell) in the frame's list.
template <class Frame>
void clickPhotograph(Frame* frame, qint64 unitID) {
  widgets::DataGrid* grid = frame->PhotographGrid();
  const QList<int> rows = grid->recordsInViewOrder(true);
  const int titleColumn = grid->findColumnByField(QStringLiteral("TITTEL"));
  for (int view = 0; view < rows.size(); ++view) {
    if (grid->cellValue(grid->findColumnByField(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")), rows[view]).toLongLong() !=
        unitID)
      continue;
    const QModelIndex index = grid->viewModel()->index(view, titleColumn);
    grid->view()->scrollTo(index);
    const QRect cell = grid->view()->visualRect(index);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(frame->Photographs()->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asInteger(), unitID);
    return;
  }
  FAIL() << "photograph " << unitID << " is not listed";
}
// The photographs the frame lists, by id, in the list's order.
template <class Frame>
QList<qint64> listed(Frame* frame) {
  QList<qint64> ids;
  db::DataSet* ds = frame->Photographs();
  if (!ds->active()) return ids;
  for (int r = 0; r < ds->recordCount(); ++r)
    ids << ds->valueAt(r, ds->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).index()).toLongLong();
  return ids;
}

class MediaGroupTest : public PhotographsTest {
 protected:
  explicit MediaGroupTest(MediaGroupRows rows) : m_rows(rows) {}

  void SetUp() override;
  // Rows of the fixture's own, made after the first photograph's versions and before the links.
  virtual void addRows() {}
  void cleanUp() override;

  // The viewer made from its class for the table, in a host window shown and active, on its object
  // page, as a user has it in front of them.
  ViewerHost* openHost(const TOxaObjectViewerFrameClass& frameClass, int tableID, const QStringList& keys);

  static void click(QWidget* frame, QAction* action) { clickToolButton(frame, action); }

 private:
  MediaGroupRows m_rows;
};

}  // namespace oxa::test
