// The search window's commands on its objects: copy and paste of table objects between windows
// through the clipboard, and the exports of its grid.
#include "BrowseWindowFixture.h"

#include "Oxa_Actions_Imp.h"
#include "Oxa_ClipBrd.h"
#include "OXA_Basis.h"
#include "ZipReader.h"
#include "db/DataSet.h"
#include "widgets/D_L1ExpressGridExport.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTreeView>

using namespace oxa;
using oxa::test::BrowseWindowTest;
using oxa::test::waitUntil;

namespace {

// A writable saved list of stored ids, held in memory: it starts with some objects, takes the
// ones it does not hold yet, and says which those were.
class MemoryList final : public IOxaDBList {
 public:
  MemoryList(int tableID, QStringList ids) : m_tableID(tableID), m_ids(std::move(ids)) {}
  QString GetComment() override { return {}; }
  int GetListID() override { return 9; }
  QString GetName() override { return QStringLiteral("Til utstilling"); }
  QString GetQueryText() override {
    // Built from the ids held at the moment, so a window that searches again sees what was added
    // or removed. With the ids 1 and 3 the condition ends in (1,3).
    return QStringLiteral("select ting_id from eks.ting where ting_id in (%1)").arg(m_ids.join(u','));
  }
  int GetTableID() override { return m_tableID; }
  quint8 GetListKind() override { return 1; }
  bool IsWritable() override { return true; }
  std::shared_ptr<IOxaTableObjectIterator> GetIterator() override { return nullptr; }
  QString GetObjectIDsSQLQuery() override { return GetQueryText(); }
  // Ignored, since the ids are the list's only content and the query text follows from them.
  void SetQueryText(const QString&) override {}
  void RemoveObjects(int, const QStringList& ids) override {
    for (const QString& id : ids) m_ids.removeAll(id);
  }
  // The call is recorded first, with all the ids asked for, and only then are the ones already
  // held passed over. A list holding 4 that is asked to take 4 and 1 records both but reports only
  // 1. The added list is appended to, not cleared, and may be null.
  void AddObjects(int tableID, const QStringList& ids, QStringList* added) override {
    calls << QStringLiteral("%1:%2").arg(tableID).arg(ids.join(u','));
    for (const QString& id : ids) {
      if (m_ids.contains(id)) continue;
      m_ids << id;
      if (added) *added << id;
    }
  }
  QStringList calls;

 private:
  int m_tableID;
  QStringList m_ids;
};

class BrowseWindowCommandsTest : public BrowseWindowTest {
 protected:
  void SetUp() override {
    BrowseWindowTest::SetUp();
    InitOxa_ClipBrd();
  }
  void TearDown() override {
    // The exporter is shared by the windows, and a test's chooser refers to that test's local
    // variables. It has to be taken away before another test can export.
    TfrmObjektRedigering::GridExporter()->SetFileChooser({});
    BrowseWindowTest::TearDown();
    FinalizeOxa_ClipBrd();
  }
  TfrmObjektRedigering* listWindow(IOxaDBList* list) {
    controller->ShowList(list);
    // ShowList gives no window back, so the newest open one is taken.
    TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
    // EXPECT and not ASSERT: the latter returns without a value and cannot stand in a function
    // that returns one. After a timeout the window is still handed back.
    EXPECT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
    return w;
  }
  static widgets::DataGrid* gridOf(TfrmObjektRedigering* w) {
    return w->findChild<widgets::DataGrid*>(QStringLiteral("grid1"));
  }
  static void selectRows(TfrmObjektRedigering* w, const QList<int>& rows) {
    // Needed because the loop only adds to the selection. This way of marking goes through the
    // selection model and, unlike clickRows, needs neither focus nor mouse.
    gridOf(w)->clearSelection();
    QAbstractItemModel* model = gridOf(w)->view()->model();
    for (int row : rows)
      gridOf(w)->view()->selectionModel()->select(model->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The window in front with the focus in its grid, as after a click into it.
  static QTreeView* focusGrid(TfrmObjektRedigering* w) {
    QTreeView* view = gridOf(w)->view();
    w->window()->show();
    w->window()->activateWindow();
    // A widget gets the application's focus only when its window is active, and activation may
    // take a while, hence the order here and the wait that follows.
    view->setFocus();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == view; }, 10000)) << "the grid got no focus";
    return view;
  }
  // Clicks on rows shown, the first plainly and the rest with Ctrl, as a user marks them.
  static void clickRows(TfrmObjektRedigering* w, const QList<int>& rows) {
    QTreeView* view = focusGrid(w);
    bool first = true;
    for (int row : rows) {
      // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
      // view. The row must be scrolled into sight. Since a click with Ctrl toggles, a row listed
      // twice would end up unmarked.
      const QRect cell = view->visualRect(view->model()->index(row, 0));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier, cell.center());
      first = false;
    }
  }
  // What the edit action shows with the focus in the window's grid, through the update that
  // finds its target from the focus.
  static bool enabledIn(TfrmObjektRedigering* w, TOxaAction& action) {
    focusGrid(w);
    // An action starts out enabled. Switching it off first means that a true answer must come from
    // the update.
    action.setEnabled(false);
    action.Update();
    return action.isEnabled();
  }
  QStringList clipboardIDs() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Without table objects on the clipboard the answer is an empty list, so a copy that put only
    // text there fails the comparison plainly.
    if (!data || !data->hasFormat(OxaTableObjectsClipboardMimeType())) return {};
    TOxaTableObjectsClipboardObject objects;
    objects.FromBytes(data->data(OxaTableObjectsClipboardMimeType()));
    QStringList ids;
    objects.GetObjectIDs(ting->TABELL_ID(), ids);
    // Sorted as text, so the order in which rows were marked or copied does not matter. Text order
    // would put 10 before 2.
    ids.sort();
    return ids;
  }
  // The keys of a window's result, sorted.
  static QStringList resultKeys(TfrmObjektRedigering* w) {
    QStringList keys;
    // Reads the data set behind the window and not the grid, so the answer does not depend on what
    // is drawn. The window must have a key field.
    auto* ds = w->findChild<db::DataSet*>(QStringLiteral("OracleDataSet1"));
    const int key = ds->fieldNames().indexOf(w->KeyField()->fieldName());
    for (int r = 0; r < ds->recordCount(); ++r) keys << ds->textAt(r, key);
    keys.sort();
    return keys;
  }
};

TEST_F(BrowseWindowCommandsTest, CtrlCInTheResultCopiesTheMarkedObjectsAndCtrlVAddsThemToAList) {
  TfrmObjektRedigering* source = thingsWithKeys({"1", "2", "3", "5"});
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->KeyField(), nullptr);
  // Emptied so that what is found later can only come from this copy.
  QGuiApplication::clipboard()->clear();
  // Rows count from zero in the order shown: 0, 2 and 3 are the things 1, 3 and 5. Leaving thing 2
  // unmarked shows that the copy takes the marked rows and not the whole range.
  clickRows(source, {0, 2, 3});
  ASSERT_EQ(gridOf(source)->selectedRecords().size(), 3);
  QTest::keyClick(gridOf(source)->view(), Qt::Key_C, Qt::ControlModifier);

  EXPECT_EQ(clipboardIDs(), (QStringList{"1", "3", "5"})) << "the objects, not only the focused cell's text";
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // Three parts also mean no line break after the last row, which would add an empty fourth part.
  EXPECT_EQ(data->text().split(QStringLiteral("\r\n")).size(), 3) << "and the three rows as text";
  TOxaActionPaste paste;
  EXPECT_FALSE(enabledIn(source, paste)) << "nothing is pasted into a table window";

  // Holds one object that is not on the clipboard, so the result must show old and new together.
  MemoryList list(ting->TABELL_ID(), {"4"});
  TfrmObjektRedigering* target = listWindow(&list);
  ASSERT_NE(target->KeyField(), nullptr);
  ASSERT_EQ(resultKeys(target), QStringList{"4"});
  // The list's own search form: the stored layout's preset title would hide objects of other
  // titles from the result (the list takes them all the same).
  target->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
  // Puts the focus in the target's grid, so that the key press below lands there.
  clickRows(target, {0});
  QTest::keyClick(gridOf(target)->view(), Qt::Key_V, Qt::ControlModifier);
  // The three objects arrive in one call, not one call each.
  ASSERT_EQ(list.calls.size(), 1) << messages.join(u'\n').toStdString();
  EXPECT_EQ(list.calls.first(), QStringLiteral("%1:1,3,5").arg(ting->TABELL_ID()));
  // Read straight after the key press without waiting, so the paste has to bring the new rows in
  // before it returns.
  EXPECT_EQ(resultKeys(target), (QStringList{"1", "3", "4", "5"})) << "the three objects join the list's result";
  // Their columns are read, not left empty.
  auto* ds = target->findChild<db::DataSet*>(QStringLiteral("OracleDataSet1"));
  const int title = ds->fieldNames().indexOf(QStringLiteral("TITTEL"));
  ASSERT_GE(title, 0);
  for (int r = 0; r < ds->recordCount(); ++r) EXPECT_FALSE(ds->textAt(r, title).isEmpty()) << r;
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

  // A list of other objects takes nothing from this clipboard.
  auto* eier = controller->GetMetaData()->FindTableByName(QStringLiteral("EIER"), QStringLiteral("EKS"));
  ASSERT_NE(eier, nullptr);
  MemoryList owners(eier->TABELL_ID(), {});
  TfrmObjektRedigering* other = TfrmObjektRedigering::BrowseList(controller.get(), &owners);
  ASSERT_TRUE(waitUntil([&] { return searchDone(other); }, 20000));
  EXPECT_FALSE(enabledIn(other, paste));
  // The key is pressed although the action is disabled, so the shortcut cannot get round the check
  // on the table.
  QTest::keyClick(gridOf(other)->view(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(owners.calls.isEmpty());
}

// Pixels of the row's first cell that stand out from its background: the text as it is seen.
int textPixels(TfrmObjektRedigering* w, int row) {
  QTreeView* view = w->findChild<widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  const QImage image = view->viewport()->grab().toImage();
  // Three pixels are cut off on each side to keep borders and grid lines out of the count.
  const QRect cell = view->visualRect(view->model()->index(row, 0)).adjusted(3, 3, -3, -3);
  // The corner of the reduced cell serves as the background, which takes for granted that no text
  // reaches it. Because it is read from the same picture, the count works for marked and unmarked
  // rows alike.
  const QColor background = image.pixelColor(cell.left(), cell.top());
  int seen = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The differences of the three colour channels are added up, so faint shading is left out.
      // Against a white background, a grey of 235 gives 60 and is passed over, while one of 200
      // gives 165 and counts.
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          90)
        ++seen;
    }
  return seen;
}

// Marked rows dragged with the mouse from one list window onto another: with Shift held the rows
// look cut while the target would move them, and leave the source when dropped; a plain drag
// copies, and the rows look as marked rows always do.
TEST_F(BrowseWindowCommandsTest, RowsDraggedBetweenListsLookCutWhileMovedAndLeaveTheSourceList) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers keys;
    bool moves;
  };
  for (const Case& c : {Case{"Shift", Qt::ShiftModifier, true}, Case{"plain", Qt::NoModifier, false}}) {
    SCOPED_TRACE(c.name);
    // New lists and windows for each case, so that the move made in the first pass cannot colour
    // the second.
    MemoryList from(ting->TABELL_ID(), {"1", "2", "3"});
    MemoryList to(ting->TABELL_ID(), {"4"});
    TfrmObjektRedigering* source = listWindow(&from);
    TfrmObjektRedigering* target = listWindow(&to);
    source->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
    target->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
    ASSERT_EQ(resultKeys(source), (QStringList{"1", "2", "3"}));
    clickRows(source, {0, 2});
    QStringList marked;
    // Asks the grid for its marked ids, which must be the very ids the target list is later asked
    // to take.
    OxaExpressGrid_AddIDsOfSelectedRecords(gridOf(source), source->KeyField()->fieldName(), &marked);
    marked.sort();
    const int before = textPixels(source, 0);
    // Guards the later check for few pixels, which would also pass if the row had never shown any
    // text.
    ASSERT_GT(before, 20) << "a marked row shows its text";

    // No key or button is really held down during the test, so the state the window would read
    // from the input devices is supplied here and has to agree with the modifiers on the events
    // below.
    SetAsyncInputStateSource([&] { return AsyncInputState{c.keys, Qt::LeftButton}; });
    int whileOver = -1;
    // Takes the place of the system's drag loop, which would wait for a real mouse. It sends the
    // target the enter, move and drop events in the order Qt delivers them and returns the
    // resulting action, or the ignore action if the drop was refused.
    TfrmObjektRedigering::SetDragRunner([&](QWidget*, QMimeData* data) {
      QWidget* viewport = gridOf(target)->view()->viewport();
      const QPoint at(10, 10);
      QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, c.keys);
      QApplication::sendEvent(viewport, &enter);
      QDragMoveEvent move(at + QPoint(4, 4), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, c.keys);
      QApplication::sendEvent(viewport, &move);
      // Measured between the move and the drop, while the target has answered but nothing has been
      // transferred yet.
      whileOver = textPixels(source, 0);
      // The picture is kept for people to look at; no check reads it.
      source->window()->grab().save(oxa::test::artifactDir() +
                                    QStringLiteral("/rows-dragged-%1.png").arg(QLatin1String(c.name)));
      QDropEvent drop(QPointF(at + QPoint(4, 4)), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, c.keys);
      QApplication::sendEvent(viewport, &drop);
      return drop.isAccepted() ? (c.moves ? Qt::MoveAction : Qt::CopyAction) : Qt::IgnoreAction;
    });
    QTreeView* view = gridOf(source)->view();
    // Row 2 is one of the two marked rows, so the drag begins on the selection.
    const QPoint start = view->visualRect(view->model()->index(2, 0)).center();
    oxa::test::dragMarkedRowsWithTheMouse(view, start);
    // Both hooks are removed before the checks, since they refer to local variables of this pass
    // and would otherwise outlive them.
    TfrmObjektRedigering::SetDragRunner(nullptr);
    SetAsyncInputStateSource(nullptr);

    // A single call with both ids, whether the rows are moved or copied; the cases differ only in
    // what happens to the source.
    EXPECT_EQ(to.calls, QStringList{QStringLiteral("%1:%2").arg(ting->TABELL_ID()).arg(marked.join(u','))});
    EXPECT_EQ(resultKeys(target), (QStringList{"1", "3", "4"}));
    if (c.moves) {
      EXPECT_LT(whileOver, 5) << "the rows look cut while the target would move them";
      EXPECT_EQ(resultKeys(source), QStringList{"2"}) << "moved: they left the source list";
    } else {
      EXPECT_GT(whileOver, 20) << "a copy: the rows look marked";
      EXPECT_EQ(resultKeys(source), (QStringList{"1", "2", "3"}));
      EXPECT_EQ(textPixels(source, 0), before) << "the rows look as before once the drag ends";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // The windows go while the lists they show still exist; the lists are locals and end with this
    // pass.
    delete source;
    delete target;
  }
}

TEST_F(BrowseWindowCommandsTest, TheEditMenusCopyAndCutWithTheFocusInTheGridTakeTheObjects) {
  // The main window's edit menu, with the search window as its child.
  QMainWindow host;
  auto* mdi = new QMdiArea(&host);
  host.setCentralWidget(mdi);
  QMenu* edit = host.menuBar()->addMenu(QStringLiteral("&Rediger"));
  // The actions belong to the host window, which deletes them when the test ends.
  auto* copy = new TOxaActionCopy(&host);
  auto* cut = new TOxaActionCut(&host);
  auto* selectAll = new TOxaActionSelectAll(&host);
  edit->addAction(copy);
  edit->addAction(cut);
  edit->addAction(selectAll);
  host.resize(900, 600);
  host.show();

  TfrmObjektRedigering* w = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(w, nullptr);
  // Placed inside the host, so that the focus in the grid lies within the main window whose menu
  // is tested.
  mdi->addSubWindow(w)->show();
  QGuiApplication::clipboard()->clear();
  clickRows(w, {1});
  // Waits for the action to change by itself; unlike enabledIn, nothing here calls its update.
  ASSERT_TRUE(waitUntil([&] { return copy->isEnabled(); })) << "copy follows the marked rows";
  EXPECT_FALSE(cut->isEnabled()) << "cutting is for list windows";
  copy->trigger();
  EXPECT_EQ(clipboardIDs(), QStringList{"2"});
  selectAll->trigger();
  EXPECT_EQ(gridOf(w)->selectedRecords().size(), 3);
  // The second copy replaces the first, so the clipboard goes from thing 2 alone to all three.
  copy->trigger();
  EXPECT_EQ(clipboardIDs(), (QStringList{"1", "2", "3"}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(BrowseWindowCommandsTest, ExportsHoldTheGridsRows) {
  TfrmObjektRedigering* w = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(w, nullptr);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString asked;
  // Answers in place of the file dialog and notes the suffix it proposes, from which the test
  // knows the name of the file written.
  TfrmObjektRedigering::GridExporter()->SetFileChooser([&](QFileDialog& d) {
    asked = d.defaultSuffix();
    return dir.filePath(QStringLiteral("resultat.") + d.defaultSuffix());
  });
  // In row order, so index 1 is the title of the row marked further down.
  const QStringList titles = columnTexts(w, QStringLiteral("TITTEL"));
  ASSERT_EQ(titles.size(), 3);

  w->findChild<QAction*>(QStringLiteral("acSaveAllAsHTML"))->trigger();
  QFile html(dir.filePath(QStringLiteral("resultat.") + asked));
  ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << asked.toStdString();
  const QString page = QString::fromUtf8(html.readAll());
  // Compared in escaped form, as a title with a reserved character is not found in the page as it
  // stands.
  for (const QString& t : titles) EXPECT_TRUE(page.contains(t.toHtmlEscaped())) << t.toStdString();

  // Only the middle row is marked: its title must be in the sheet and the first row's must not.
  selectRows(w, {1});
  w->findChild<QAction*>(QStringLiteral("acSaveSelectedAsXLS"))->trigger();
  EXPECT_EQ(asked, QStringLiteral("xlsx"));
  // An xlsx file is a zip archive. The titles are looked for in the sheet's own part, so the
  // export has to write the text there and not in a separate table of shared strings.
  const QString sheet = QString::fromUtf8(
      test::readZipMember(dir.filePath(QStringLiteral("resultat.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml")));
  // An empty sheet would satisfy the check below that the first title is absent, so the test stops
  // here instead.
  ASSERT_FALSE(sheet.isEmpty());
  EXPECT_TRUE(sheet.contains(titles[1].toHtmlEscaped()));
  EXPECT_FALSE(sheet.contains(titles[0].toHtmlEscaped()));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(BrowseWindowCommandsTest, GroupCommandsFollowTheGroupMode) {
  TfrmObjektRedigering* w = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acExpandAllNodes"))->isEnabled());
  // Run with group mode off, this command has to switch the mode on, and the expand command
  // becomes available with it.
  w->findChild<QAction*>(QStringLiteral("acAdjustColumnsWidth"))->trigger();
  EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("btnGroupMode"))->isChecked())
      << "fitting the widths loads every row";
  EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("acExpandAllNodes"))->isEnabled());
  // Turning the mode off has to disable the group commands again; this time the collapse command
  // is the one looked at.
  w->findChild<QToolButton*>(QStringLiteral("btnGroupMode"))->setChecked(false);
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acCollapseAllNodes"))->isEnabled());
}

}  // namespace
