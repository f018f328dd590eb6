// The search window's commands on its objects: copy and paste of table objects between windows
// through the clipboard, and the exports of its grid.
#include "BrowseWindowFixture.h"

#include "Oxa_Actions_Imp.h"
#include "Oxa_ClipBrd.h"
#include "ZipReader.h"
#include "db/DataSet.h"
#include "widgets/D_L1ExpressGridExport.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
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
  // Built from the ids held at the moment of the call, so it follows AddObjects and RemoveObjects.
  // With the ids 4 and 3 it ends in "in (4,3)".
  QString GetQueryText() override {
    return QStringLiteral("select ting_id from eks.ting where ting_id in (%1)").arg(m_ids.join(u','));
  }
  int GetTableID() override { return m_tableID; }
  quint8 GetListKind() override { return 1; }
  bool IsWritable() override { return true; }
  std::shared_ptr<IOxaTableObjectIterator> GetIterator() override { return nullptr; }
  QString GetObjectIDsSQLQuery() override { return GetQueryText(); }
  void SetQueryText(const QString&) override {}
  void RemoveObjects(int, const QStringList& ids) override {
    for (const QString& id : ids) m_ids.removeAll(id);
  }
  // Appends to added only the ids that were new; added may be null. An id given twice counts once,
  // since m_ids grows inside the loop. A list of 4 and 3 that is given 1 and 3 reports just 1.
  void AddObjects(int tableID, const QStringList& ids, QStringList* added) override {
    // Logged before the filtering, so a test sees the whole request, with the ids the list already
    // holds.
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

// Adds to the base fixture the clipboard's setup and the helpers for commands: listWindow opens a
// saved list, selectRows marks rows, enabledIn asks whether an action is available, and execute
// runs it.
class BrowseWindowCommandsTest : public BrowseWindowTest {
 protected:
  void SetUp() override {
    BrowseWindowTest::SetUp();
    InitOxa_ClipBrd();
  }
  void TearDown() override {
    // The exporter is shared by all windows, and the chooser set in a test captures that test's
    // local variables by reference. It must be dropped before another test could call it.
    TfrmObjektRedigering::GridExporter()->SetFileChooser({});
    BrowseWindowTest::TearDown();
    // Comes after the base TearDown, so the clipboard support is still there while the base
    // fixture clears up.
    FinalizeOxa_ClipBrd();
  }
  TfrmObjektRedigering* listWindow(IOxaDBList* list) {
    controller->ShowList(list);
    // Relies on ShowList putting the new window last among the open ones.
    TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
    EXPECT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
    return w;
  }
  static void selectRows(TfrmObjektRedigering* w, const QList<int>& rows) {
    // The loop below only adds to the selection, so what was selected before has to be cleared
    // first.
    w->grid1->clearSelection();
    QAbstractItemModel* model = w->grid1->view()->model();
    for (int row : rows)
      w->grid1->view()->selectionModel()->select(model->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // What the edit action shows with the focus in the window's grid, through the update that
  // finds its target from the focus. Asking the grid's handler straight would not do: the handler
  // lets pending events run, and an idle-time update in between answers for the focused control.
  static bool enabledIn(TfrmObjektRedigering* w, TOxaAction& action) {
    QWidget* view = w->grid1->view();
    w->window()->show();
    w->window()->activateWindow();
    view->setFocus();
    if (!waitUntil([&] { return QApplication::focusWidget() == view; }, 10000)) {
      // Returning false is not enough: a caller that expects a disabled action would then pass
      // without the action having been asked.
      ADD_FAILURE() << "the grid got no focus";
      return false;
    }
    // Disabled first, so that a true result can come only from the update below and not from an
    // earlier window.
    action.setEnabled(false);
    action.Update();
    return action.isEnabled();
  }
  // Goes straight to the grid's handler, so unlike enabledIn it needs no focus.
  static void execute(TfrmObjektRedigering* w, TOxaAction& action) {
    TOxaAction::HandlerOf(w->grid1)->ExecuteAction(&action, w->grid1);
  }
};

TEST_F(BrowseWindowCommandsTest, TableObjectsAreCopiedFromOneWindowAndPastedIntoAListWindow) {
  TfrmObjektRedigering* source = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->KeyField(), nullptr);
  TOxaActionCopy copy;
  TOxaActionPaste paste;
  TOxaActionCut cut;
  TOxaActionSelectAll selectAll;
  EXPECT_TRUE(enabledIn(source, selectAll));
  selectRows(source, {0, 2});
  ASSERT_EQ(source->grid1->selectedRecords().size(), 2);
  EXPECT_TRUE(enabledIn(source, copy));
  EXPECT_FALSE(enabledIn(source, cut)) << "cutting is for list windows";
  execute(source, copy);

  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->hasFormat(OxaTableObjectsClipboardMimeType()));
  TOxaTableObjectsClipboardObject objects;
  // Read back from the raw bytes, so the check covers the stored format and not just objects in
  // memory.
  objects.FromBytes(data->data(OxaTableObjectsClipboardMimeType()));
  QStringList ids;
  objects.GetObjectIDs(ting->TABELL_ID(), ids);
  // The order of the ids on the clipboard is not fixed, so they are sorted before comparing.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"1", "3"}));
  EXPECT_EQ(objects.Lines().size(), 1) << "one line for the one table";
  // Two parts mean one line break between the rows and none after the last, which would give an
  // empty third part.
  EXPECT_EQ(data->text().split(QStringLiteral("\r\n")).size(), 2) << "and the two rows as text";
  EXPECT_FALSE(enabledIn(source, paste)) << "nothing is pasted into a table window";

  // Overlaps the clipboard on purpose: 3 is in both and only 1 is new, so the result must grow
  // from two records to three.
  MemoryList list(ting->TABELL_ID(), {"4", "3"});
  TfrmObjektRedigering* target = listWindow(&list);
  ASSERT_NE(target->KeyField(), nullptr);
  ASSERT_EQ(target->OracleDataSet1->recordCount(), 2);
  EXPECT_TRUE(enabledIn(target, paste));
  execute(target, paste);
  EXPECT_EQ(list.calls.size(), 1);
  // Either order of the ids will do. value(0) gives an empty string if nothing was called, where
  // an index would go out of range.
  EXPECT_TRUE(list.calls.value(0) == QStringLiteral("%1:1,3").arg(ting->TABELL_ID()) ||
              list.calls.value(0) == QStringLiteral("%1:3,1").arg(ting->TABELL_ID()))
      << list.calls.join(u'|').toStdString();
  // Only the object the list did not hold yet joins the result, with its columns read.
  ASSERT_EQ(target->OracleDataSet1->recordCount(), 3);
  QStringList keys, titles;
  const int title = target->OracleDataSet1->fieldNames().indexOf(QStringLiteral("TITTEL"));
  ASSERT_GE(title, 0);
  for (int r = 0; r < 3; ++r) {
    // KeyField() reads the current record, so the data set has to be moved to each row; textAt
    // takes the row as an argument.
    target->OracleDataSet1->setRecNo(r);
    keys << target->KeyField()->asString();
    titles << target->OracleDataSet1->textAt(r, title);
  }
  EXPECT_TRUE(keys.contains(QStringLiteral("1"))) << keys.join(u',').toStdString();
  // A row added with just its key and no columns read would show up here as an empty title.
  EXPECT_FALSE(titles.contains(QString())) << titles.join(u',').toStdString();

  // A list of other objects takes nothing from this clipboard.
  auto* eier = controller->GetMetaData()->FindTableByName(QStringLiteral("EIER"), QStringLiteral("EKS"));
  ASSERT_NE(eier, nullptr);
  // Belongs to another table than the copied objects, which are still on the clipboard.
  MemoryList owners(eier->TABELL_ID(), {});
  TfrmObjektRedigering* other = TfrmObjektRedigering::BrowseList(controller.get(), &owners);
  ASSERT_TRUE(waitUntil([&] { return searchDone(other); }, 20000));
  EXPECT_FALSE(enabledIn(other, paste));
}

TEST_F(BrowseWindowCommandsTest, ExportsHoldTheGridsRows) {
  TfrmObjektRedigering* w = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(w, nullptr);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString asked;
  // Answers in place of the user: it notes the suffix the export proposes and returns a path in
  // the temporary folder.
  TfrmObjektRedigering::GridExporter()->SetFileChooser([&](QFileDialog& d) {
    asked = d.defaultSuffix();
    return dir.filePath(QStringLiteral("resultat.") + d.defaultSuffix());
  });
  // In the order of the grid's rows, so titles[1] below is the title of the row that selectRows
  // marks.
  const QStringList titles = columnTexts(w, QStringLiteral("TITTEL"));
  ASSERT_EQ(titles.size(), 3);

  w->acSaveAllAsHTML->trigger();
  // asked is filled in while the export runs, so the file name can be put together only after the
  // trigger.
  QFile html(dir.filePath(QStringLiteral("resultat.") + asked));
  ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << asked.toStdString();
  const QString page = QString::fromUtf8(html.readAll());
  for (const QString& t : titles) EXPECT_TRUE(page.contains(t.toHtmlEscaped())) << t.toStdString();

  selectRows(w, {1});
  w->acSaveSelectedAsXLS->trigger();
  EXPECT_EQ(asked, QStringLiteral("xlsx"));
  // An xlsx file is a zip archive. The titles are looked for in the sheet's own XML, so the test
  // relies on the export writing texts there and not in a shared strings member.
  const QString sheet = QString::fromUtf8(
      test::readZipMember(dir.filePath(QStringLiteral("resultat.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml")));
  ASSERT_FALSE(sheet.isEmpty());
  EXPECT_TRUE(sheet.contains(titles[1].toHtmlEscaped()));
  EXPECT_FALSE(sheet.contains(titles[0].toHtmlEscaped()));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(BrowseWindowCommandsTest, GroupCommandsFollowTheGroupMode) {
  TfrmObjektRedigering* w = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->acExpandAllNodes->isEnabled());
  // Fitting the widths switches group mode on as a side effect, and that in turn enables the node
  // commands.
  w->acAdjustColumnsWidth->trigger();
  EXPECT_TRUE(w->btnGroupMode->isChecked()) << "fitting the widths loads every row";
  EXPECT_TRUE(w->acExpandAllNodes->isEnabled());
  // The next line checks without waiting, so leaving group mode must disable the commands at once.
  w->btnGroupMode->setChecked(false);
  EXPECT_FALSE(w->acCollapseAllNodes->isEnabled());
}

}  // namespace
