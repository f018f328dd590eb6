// Saved lists, catalogues and shortcuts in the explorer, on the demo database with its two users:
// the registrar (no administrator) and the administrator. The lists are read and written on each
// user's own list session; search windows work on the meta controller's session.
#include "BrowseWindowFixture.h"

#include "OXA_DBListOpenDialog.h"
#include "OXA_DBList_Imp.h"
#include "OXA_ExplorerDBFilters.h"
#include "OXA_Explorer_ImpDrop.h"
#include "OXA_ExplorerDB_Imp.h"
#include "OXA_MetaData_Operations_Imp.h"
#include "OXA_ObjectListClasses.h"
#include "Oxa_Actions_Imp.h"
#include "Oxa_ClipBrd.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtTest/QTest>

namespace oxa::test {
namespace {

// Wraps the query as a subselect named x, so it must be one select without a closing semicolon;
// "select 1 from ... where ..." will do, since rows are counted and not values. The number is read
// outside the sessions under test, so a change they have not committed is not in it.
int count(const QString& sql) {
  return adminValue(QStringLiteral("select count(*) from (") + sql + QStringLiteral(") x")).toInt();
}

// Holds two explorer trees over one meta controller, one for each user's list session. A node
// keeps what it read, so a change made through one tree is looked for in the other by building
// that tree anew. Rows that a test makes outside newCatalogue() and newList() must be put in
// madeLists or madeCatalogues by the test itself, or they stay in the shared database.
class ListsTest : public BrowseWindowTest {
 protected:
  // TearDown() takes these steps back in the reverse order: windows and trees go before the
  // clipboard part is finalised, and the base fixture, whose controller and main session they use,
  // goes last.
  void SetUp() override {
    InitOXA_MetaData_Operations();
    BrowseWindowTest::SetUp();
    InitOxa_ClipBrd();
    // The list sessions with the roles the users have in the program.
    registrar = newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
    // The two users share four roles and differ in the rest: OXA_BRUKER here, OXA_ADMIN and
    // DEVELOPER for the administrator. The commit after it leaves the session outside a
    // transaction, the state that the later checks on registrar->inTransaction() start from.
    registrar->setRoles(QStringLiteral("OXA_BRUKER, OXA_FOTO, OXA_KUNST, OXA_ARKIV, OXA_EKS"));
    registrar->commit();
    administrator = newSessionAs(QStringLiteral("administrator"), QStringLiteral("administrator"));
    administrator->setRoles(QStringLiteral("OXA_ADMIN, DEVELOPER, OXA_FOTO, OXA_KUNST, OXA_ARKIV, OXA_EKS"));
    administrator->commit();
    // Both trees use the same controller but read and write lists on their own session, so the
    // server judges each call by the user of that session. The fixture owns the root that is
    // returned.
    registrarRoot.reset(CreateExplorerRoot(controller.get(), registrar.get(), QStringLiteral("OXA")));
    administratorRoot.reset(CreateExplorerRoot(controller.get(), administrator.get(), QStringLiteral("OXA")));
  }
  void TearDown() override {
    // The windows go first, as a list window works on a list taken from a node of these trees, and
    // both trees must be gone before the sessions they read through.
    for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
    registrarRoot.reset();
    administratorRoot.reset();
    // The empty case is left out because "in ()" is a syntax error in PostgreSQL. Ids 7 and 9 give
    // "in (7,9)". An id whose row the test has deleted already matches nothing, so a test may
    // record an id and still delete the row itself.
    if (!madeLists.isEmpty())
      adminExec(QStringLiteral("delete from lister.lister__liste where liste_id in (%1)").arg(madeLists.join(u',')));
    // Catalogues go after the lists that the tests made in them. The same guard against an empty
    // id list is needed here.
    if (!madeCatalogues.isEmpty())
      adminExec(
          QStringLiteral("delete from lister.lister__katalog where katalog_id in (%1)").arg(madeCatalogues.join(u',')));
    FinalizeOxa_ClipBrd();
    BrowseWindowTest::TearDown();
  }

  // Finds the node by its class and not by its caption, and looks no deeper than the root's direct
  // children. Returns null when there is none.
  static TOxaDBSelectionRootDirectoryObject* selections(TOxaDirectoryObject* root) {
    for (int i = 0; i < root->SubDirectoryCount(); ++i)
      if (auto* s = dynamic_cast<TOxaDBSelectionRootDirectoryObject*>(root->SubDirectory(i))) return s;
    return nullptr;
  }
  // The searchable table's node somewhere below the directory, by the tables' categories.
  static TOxaDBSearchSystemDirectoryContentObject* searchableTable(TOxaDirectoryObject* d, int tableID) {
    // Looks through the directory's own content first and then goes down into each subdirectory,
    // depth first, so the first match on the way is returned. Null means that no node below has
    // the table.
    for (int i = 0; i < d->ContentCount(); ++i)
      if (auto* t = dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(d->Content(i));
          t && t->TableId() == tableID)
        return t;
    for (int i = 0; i < d->SubDirectoryCount(); ++i)
      if (auto* t = searchableTable(d->SubDirectory(i), tableID)) return t;
    return nullptr;
  }
  // Null both when the tree has no selections node and when that node does not find the id, so a
  // caller needs one check for the two.
  TOxaDBSelectionDirectoryObject* catalogueOf(TOxaDirectoryObject* root, int id) {
    TOxaDBSelectionRootDirectoryObject* s = selections(root);
    return s ? s->FindCatalogue(id) : nullptr;
  }
  // Drops the node on the catalogue with "Flytt"; false when that is not offered.
  static bool moveByDrop(TOxaDirectoryContentObject* node, TOxaDBSelectionDirectoryObject* target) {
    // Takes the way of a drop in the explorer: the target is asked what it offers for the nodes,
    // the move is looked up by name among the offers, and the target carries it out.
    // CanAcceptDrop() is not asked here. What is dropped are nodes, so DragObject stays unset,
    // unlike in the drops of table rows.
    TOxaDroppedObjects dropped;
    dropped.Nodes.push_back(node->GetInterface());
    TOxaDirectoryOperations offered;
    target->BuildDropOperations(offered, dropped, {});
    TOxaDirectoryOperation* move = offered.FindByName(OxaDirectoryOperationMove);
    if (!move) return false;
    target->DropObjects(nullptr, move, dropped);
    return true;
  }
  // A new catalogue in the registrar's own, removed after the test.
  TOxaDBSelectionDirectoryObject* newCatalogue() {
    // Catalogue 10 is the registrar's own and the parent of catalogue 11, which many tests work
    // in. Null when it is not in the tree.
    TOxaDBSelectionDirectoryObject* home = catalogueOf(registrarRoot.get(), 10);
    if (!home) return nullptr;
    home->EnsureSubDirectories();
    // The server gives an id and no node, so the node is looked up in the tree afterwards. The id
    // is recorded before that, so that TearDown() removes the row even when the lookup finds
    // nothing.
    const int id = home->CreateSubCatalogue();
    madeCatalogues << QString::number(id);
    return selections(registrarRoot.get())->FindCatalogue(id);
  }
  // A new list of the table in the catalogue, named for this test.
  TOxaDBSelectionObject* newList(TOxaDBSelectionDirectoryObject* catalogue, int tableID) {
    // The new list is a static one until a query is set on it. A null result is passed on to the
    // caller, which must check it.
    TOxaDBSelectionObject* list = catalogue->CreateNewList(tableID, nullptr);
    if (list) {
      // Recorded before the renaming, so that a list whose renaming throws is still removed after
      // the test.
      madeLists << QString::number(list->ListId());
      list->Rename(uniqueName(QStringLiteral("liste")));
    }
    return list;
  }
  // Reads on a fresh session, so it sees committed rows and nothing else: a step that added
  // members but forgot to commit would show here as a list without them. The ids come in the order
  // of objekt_id, which is the order the expected lists are written in.
  QStringList members(int listID) {
    auto s = newSession();
    db::Query q(s.get());
    q.setSql(QStringLiteral("select objekt_id from lister.lister__listedata where liste_id = %1 order by objekt_id")
                 .arg(listID));
    q.execute();
    QStringList ids;
    for (; !q.eof(); q.next()) ids << q.fieldAsString(0);
    return ids;
  }
  TfrmObjektRedigering* openList(const std::shared_ptr<IOxaDBList>& list) {
    // The number of open windows before and after tells whether exactly one new window came. If
    // none or several did, null is returned, and last() is not taken for the new one.
    const int before = int(TfrmObjektRedigering::OpenWindows().size());
    ShowListWindow(controller.get(), list);
    if (int(TfrmObjektRedigering::OpenWindows().size()) != before + 1) return nullptr;
    TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
    // The search runs on after the window is made, so its rows are waited for, up to 20 seconds. A
    // timeout is reported as a failure, but the window is still returned.
    EXPECT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
    return w;
  }
  // Called before the cut, paste and save actions are updated, so that the grid's view is the
  // application's focus widget at that moment. In Qt a widget in an inactive window gets the focus
  // only when its window becomes active, and that happens through the event loop; hence the wait
  // of up to 10 seconds.
  static void focusGrid(TfrmObjektRedigering* w) {
    w->window()->show();
    w->window()->activateWindow();
    w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view()->setFocus();
    EXPECT_TRUE(waitUntil(
        [&] {
          return QApplication::focusWidget() == w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
        },
        10000));
  }
  // Steps the data set through all its records and reads the key field at each, so the current
  // record is the last one afterwards; code that needs a certain record must set it again. Records
  // count from 0. The keys are sorted as text, so "10" comes before "2". KeyField() must not be
  // null, which the callers check first.
  static QStringList keysOf(TfrmObjektRedigering* w) {
    QStringList keys;
    for (int r = 0; r < w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(); ++r) {
      w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->setRecNo(r);
      keys << w->KeyField()->asString();
    }
    keys.sort();
    return keys;
  }

  // The sessions are declared before the trees that use them. Members are destroyed in reverse
  // order, so the trees would go first even if TearDown() had not reset them.
  std::unique_ptr<db::Session> registrar;
  std::unique_ptr<db::Session> administrator;
  std::unique_ptr<TOxaDirectoryObject> registrarRoot;
  std::unique_ptr<TOxaDirectoryObject> administratorRoot;
  // Ids as text, ready to be joined into the delete statements of TearDown().
  QStringList madeLists;
  QStringList madeCatalogues;
};

// The steps build on one list, so each expects what the one before left: three members after
// saving, five after the drop, six after the paste, five after the cut and three after the last
// removal. A failure early on therefore brings failures further down with it.
TEST_F(ListsTest, ASearchResultSavedAsAStaticListOpensAgainGrowsByDropAndPasteAndShrinksByRemoval) {
  // The registrar searches three things and saves them as a new list in "Arbeidslister".
  TfrmObjektRedigering* search = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(search, nullptr);
  search->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->selectAll();
  TOxaDBSelectionDirectoryObject* work = catalogueOf(registrarRoot.get(), 11);
  ASSERT_NE(work, nullptr);
  TOxaDBSelectionObject* saved = newList(work, ting->TABELL_ID());
  ASSERT_NE(saved, nullptr);
  // A new list has no query, which makes it static: its members are stored rows, and those are
  // what members() reads.
  EXPECT_EQ(saved->Kind(), lkStatic);
  search->AddSelectedToList(saved->GetDBList().get());
  EXPECT_EQ(members(saved->ListId()), (QStringList{"1", "2", "3"}));
  // The id is kept because the tree is replaced next: saved and work are nodes of the old tree and
  // must not be used after that. The list is found again by its id in the new one.
  const int listID = saved->ListId();

  // Tomorrow: a fresh explorer finds it and opens it in a list window.
  registrarRoot.reset(CreateExplorerRoot(controller.get(), registrar.get(), QStringLiteral("OXA")));
  TOxaDBSelectionObject* found = selections(registrarRoot.get())->FindListObject(listID);
  ASSERT_NE(found, nullptr);
  TfrmObjektRedigering* w = openList(ListOfNode(found));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->KeyField(), nullptr) << messages.join(u'\n').toStdString();
  EXPECT_EQ(keysOf(w), (QStringList{"1", "2", "3"}));
  // Its statement was known, and sent, before the window was made.
  EXPECT_EQ(TfrmObjektRedigering::StaticListOpeningSQL(controller.get(), ting, ListOfNode(found).get()), w->LastSQL());

  // Rows of a search window dropped on the list in the explorer join it.
  auto* drag = new TOxaTableObjectsDragObject(search->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1")),
                                              ting);
  *drag->GetObjectIDs() << QStringLiteral("4") << QStringLiteral("5");
  // The drag names table and ids itself, and the grid is given as its source. That is why ids 4
  // and 5 can be dropped although the search window shows 1, 2 and 3.
  EXPECT_TRUE(found->CanAcceptDrop(drag, {}));
  TOxaDroppedObjects dropped;
  dropped.DragObject = drag;
  TOxaDirectoryOperations offered;
  found->BuildDropOperations(offered, dropped, {});
  // DefaultIndex() is -1 when no operation is the default, so it is checked before it is used as
  // an index. Here adding to the list must be the default, the operation a plain drop carries out.
  ASSERT_GE(offered.DefaultIndex(), 0);
  EXPECT_EQ(offered.Items(offered.DefaultIndex())->Name, OxaExplorerMenuAddToList);
  found->DropObjects(nullptr, offered.Items(offered.DefaultIndex()), dropped);
  EXPECT_EQ(members(listID), (QStringList{"1", "2", "3", "4", "5"}));

  // Objects of another table are no drop for it.
  auto* eier = controller->GetMetaData()->FindTableByName(QStringLiteral("EIER"), QStringLiteral("EKS"));
  // A new drag frees the one before it, so the drop data above, which still points at the old
  // drag, is not used again from here on.
  auto* owners = new TOxaTableObjectsDragObject(search->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1")),
                                                eier);
  *owners->GetObjectIDs() << QStringLiteral("1");
  EXPECT_FALSE(found->CanAcceptDrop(owners, {}));

  // Pasted into the list window with the paste command (the rows pasted are shown as the search
  // form would find them: the form is emptied first).
  w->findChild<QAction*>(QStringLiteral("acClearSearchValues"))->trigger();
  // Builds the clipboard content without a copy command: the table's id and the ids of the
  // objects, turned to bytes under the program's own format. Key 6 is new to the list, so both the
  // list and the window must change.
  TOxaTableObjectsClipboardObject clip;
  clip.AddObjects(ting->TABELL_ID(), {QStringLiteral("6")});
  auto* data = new QMimeData;
  data->setData(OxaTableObjectsClipboardMimeType(), clip.ToBytes());
  // The clipboard takes over the mime data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  focusGrid(w);
  TOxaActionPaste paste;
  // Switched off first, so that the check below shows that Update() switched it on. It also
  // matters for the next step, as a disabled QAction does nothing when triggered.
  paste.setEnabled(false);
  paste.Update();
  ASSERT_TRUE(paste.isEnabled());
  paste.trigger();
  EXPECT_EQ(members(listID), (QStringList{"1", "2", "3", "4", "5", "6"}));
  EXPECT_TRUE(keysOf(w).contains(QStringLiteral("6")))
      << keysOf(w).join(u',').toStdString() << messages.join(u'\n').toStdString();

  // Cut: the marked rows leave the window and the list.
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->clearSelection();
  // One row is marked through the selection model, as a click would mark it. The data set is then
  // set to the record that the grid gives for that row, since keysOf() left it on the last record
  // and KeyField() reads the current one.
  QAbstractItemModel* model = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view()->model();
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))
      ->view()
      ->selectionModel()
      ->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))
      ->setRecNo(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->selectedRecords().value(0));
  // Read before the cut, because the row is gone afterwards and its key could no longer be asked
  // for.
  const QString cutKey = w->KeyField()->asString();
  focusGrid(w);
  TOxaActionCut cut;
  cut.setEnabled(false);
  cut.Update();
  ASSERT_TRUE(cut.isEnabled());
  cut.trigger();
  QStringList left = members(listID);
  EXPECT_EQ(left.size(), 5);
  EXPECT_FALSE(left.contains(cutKey));

  // Removing several at once through the list: all or nothing.
  std::shared_ptr<IOxaDBList> handle = found->GetDBList();
  // The valid key comes first and the bad one second, so a removal done key by key would already
  // have taken the first when the second fails. That both the members and the transaction state
  // are as before shows that the whole call was undone.
  EXPECT_THROW(handle->RemoveObjects(ting->TABELL_ID(), {left.value(0), QStringLiteral("ikkje-eit-tal")}), db::DbError);
  EXPECT_EQ(members(listID), left) << "nothing half removed";
  EXPECT_FALSE(registrar->inTransaction());
  handle->RemoveObjects(ting->TABELL_ID(), {left.value(0), left.value(1)});
  EXPECT_EQ(members(listID).size(), 3);
}

// A list window sends the statement the list's last window opened with before it reads the table's
// layouts. When the layout changed in between, the window shows the list as the new layout has it.
TEST_F(ListsTest, AStaticListOpenedAgainAfterItsLayoutChangedShowsItByTheNewLayout) {
  // The owners: no other test here opens them, nor reads their layout while it is changed.
  TOxaMetaData_Table* table = controller->GetMetaData()->FindTableByName(QStringLiteral("EIER"), QStringLiteral("EKS"));
  ASSERT_NE(table, nullptr);
  // The inner select takes the three lowest ids by number, and the outer one joins them in text
  // order, the order keysOf() sorts in. Ids 8, 9 and 10 would be chosen by number and compared as
  // "10,8,9".
  const QStringList keys = adminValue(
                               QStringLiteral("select string_agg(eier_id::text, ',' order by eier_id::text) from "
                                              "(select eier_id from eks.eier order by eier_id limit 3) e"))
                               .split(u',');
  ASSERT_EQ(keys.size(), 3);
  TOxaDBSelectionObject* saved = newList(catalogueOf(registrarRoot.get(), 11), table->TABELL_ID());
  ASSERT_NE(saved, nullptr);
  saved->GetDBList()->AddObjects(table->TABELL_ID(), keys, nullptr);
  // The sorting belongs to the table's default field layout and not to the list, so what is
  // changed below holds for every user of the table until it is put back.
  const int layoutID = table->DEFAULT_FELT_OPPSETT_ID();
  ASSERT_NE(layoutID, 0);
  const QString sortingBefore = adminValue(
      QStringLiteral("select coalesce(sortering, '') from oxa_metadata.skjema__felt_oppsett "
                     "where felt_oppsett_id = %1")
          .arg(layoutID));
  // Puts the sorting back whichever way the test ends, also when an ASSERT leaves it early. A null
  // was read as an empty text and nullif turns it into null again, and single quotes are doubled
  // so that the text stays one SQL literal.
  struct Restore {
    int id;
    QString sorting;
    ~Restore() {
      adminExec(QStringLiteral("update oxa_metadata.skjema__felt_oppsett set sortering = nullif('%2', '') "
                               "where felt_oppsett_id = %1")
                    .arg(id)
                    .arg(QString(sorting).replace(u'\'', QStringLiteral("''"))));
    }
  } restore{layoutID, sortingBefore};

  TfrmObjektRedigering* first = openList(ListOfNode(saved));
  ASSERT_NE(first, nullptr);
  // Kept as the statement of the old layout. The window is deleted afterwards, so the next opening
  // starts from what is remembered about the list and not from an open window.
  const QString firstSQL = first->LastSQL();
  delete first;

  // The layout is sorted by another field meanwhile.
  TOxaMetaData_Field* by = nullptr;
  // Picks a field that is sure to give another statement: not ignored, not the primary key, not
  // the sorting stored now, and not the one the first statement orders by. The stored sorting goes
  // by the display name, while the statement uses the column name, so both are compared.
  for (int i = 0; i < table->FieldCount() && !by; ++i) {
    TOxaMetaData_Field* f = table->GetField(i);
    if (!f->IsIgnored() && f != table->GetSinglePrimaryKeyField() && f->GetDisplayName() != sortingBefore &&
        !firstSQL.contains(QStringLiteral("ORDER BY EIER.") + f->NAVN(), Qt::CaseInsensitive))
      by = f;
  }
  ASSERT_NE(by, nullptr);
  adminExec(QStringLiteral("update oxa_metadata.skjema__felt_oppsett set sortering = '%2' where felt_oppsett_id = %1")
                .arg(layoutID)
                .arg(by->GetDisplayName()));

  // The first opening meets a remembered statement that no longer fits the layout; the second must
  // find the new one remembered. Both are held to the same result, without a message to the user.
  for (const char* opening : {"after the change", "once more"}) {
    SCOPED_TRACE(opening);
    TfrmObjektRedigering* w = openList(ListOfNode(saved));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_NE(w->LastSQL(), firstSQL);
    EXPECT_EQ(w->LastSQL(),
              TfrmObjektRedigering::StaticListOpeningSQL(controller.get(), table, ListOfNode(saved).get()));
    EXPECT_TRUE(w->LastSQL().contains(by->NAVN(), Qt::CaseInsensitive)) << w->LastSQL().toStdString();
    ASSERT_NE(w->KeyField(), nullptr);
    // The order of the rows has changed with the layout, but keysOf() sorts, so the same three
    // owners must come out.
    EXPECT_EQ(keysOf(w), keys);
    delete w;
  }
}

TEST_F(ListsTest, AStoredQueryListAndAnSQLListOpenWithTheirObjects) {
  TOxaDBSelectionRootDirectoryObject* s = selections(administratorRoot.get());
  // "Ting med eigar" is an SQL list of things, "Utstillingsemne" a list of several tables.
  TOxaDBSelectionObject* sqlList = s->FindListObject(32);
  // Lists and catalogues are numbered apart: this 32 is a list, while the 32 looked up further
  // down is a catalogue.
  ASSERT_NE(sqlList, nullptr);
  EXPECT_EQ(sqlList->Kind(), lkSQL);
  TfrmObjektRedigering* w = openList(ListOfNode(sqlList));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->KeyField(), nullptr) << messages.join(u'\n').toStdString();
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(),
            count(QStringLiteral("select ting_id from eks.ting where eier_id is not null")));

  // A stored query of things, written by the administrator.
  TOxaDBSelectionDirectoryObject* shared = s->FindCatalogue(32);
  ASSERT_NE(shared, nullptr);
  TOxaDBSelectionObject* query = newList(shared, ting->TABELL_ID());
  ASSERT_NE(query, nullptr);
  // One node for the table and no constraints, so the query must find every thing, and its result
  // can be compared with a plain count of the table.
  const QString xml =
      QStringLiteral(
          "<Query>\n   <Node ID=\"1\" TableID=\"%1\">\n   </Node>\n   <Constraints>\n   </Constraints>\n</Query>")
          .arg(ting->TABELL_ID());
  // Setting the text is what turns the new static list into a stored query: the kind follows from
  // the text. The text is then read on another connection, where it shows only if the setter has
  // committed it.
  query->GetDBList()->SetQueryText(xml);
  EXPECT_EQ(query->Kind(), lkQuery);
  EXPECT_EQ(adminValue(
                QStringLiteral("select sporring from lister.lister__liste where liste_id = %1").arg(query->ListId())),
            xml)
      << "committed by the setter";
  TfrmObjektRedigering* q = openList(ListOfNode(query));
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q->KeyField(), nullptr) << messages.join(u'\n').toStdString();
  EXPECT_EQ(q->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(),
            count(QStringLiteral("select ting_id from eks.ting")));

  // The same lists read by id give their objects through the iterator.
  auto stored = LoadDBList(administrator.get(), controller.get(), query->ListId());
  // This object is built from the row by its id and shares nothing with the node above, so its
  // kind and its objects come from what was stored.
  EXPECT_EQ(stored->GetListKind(), lkQuery);
  int n = 0;
  // Eof() is asked before the first step, so an empty result would give no round at all.
  for (auto it = stored->GetIterator(); !it->Eof(); it->Next()) ++n;
  EXPECT_EQ(n, count(QStringLiteral("select ting_id from eks.ting")));
}

TEST_F(ListsTest, AnSQLListRunsReadOnlyAndAsOneStatement) {
  TOxaDBSelectionDirectoryObject* shared = selections(administratorRoot.get())->FindCatalogue(32);
  ASSERT_NE(shared, nullptr);
  TOxaDBSelectionObject* list = newList(shared, ting->TABELL_ID());
  ASSERT_NE(list, nullptr);
  // The members of a demo list no other test touches.
  const QString members = QStringLiteral("select count(*) from lister.lister__listedata where liste_id = 10");
  const QString before = adminValue(members);
  // Three ways to write from a list's query: a second statement after the first, a delete inside a
  // with clause, and a plain select that calls a function which deletes. All three aim at the
  // members of list 10, so one count of them before and after covers every case.
  struct Case {
    const char* sql;
  } cases[] = {
      {"select ting_id from eks.ting; delete from lister.lister__listedata where liste_id = 10"},
      {"with x as (delete from lister.lister__listedata where liste_id = 10 returning objekt_id) select objekt_id from x"},
      {"select ting_id from eks.ting where public.%1() is not null"},
  };
  // A routine that writes, with the rights to do so: only the transaction's mode stops it.
  const QString writer = uniqueName(QStringLiteral("skriv")).toLower();
  // The name was put in lower case because PostgreSQL folds unquoted names that way. With
  // "security definer" the function runs with the rights of the one who created it, and everybody
  // may call it, so a lack of rights is not what makes the third case fail.
  adminExec(QStringLiteral("create function public.%1() returns integer language sql security definer as "
                           "$$ delete from lister.lister__listedata where liste_id = 10 returning 1 $$; "
                           "grant execute on function public.%1() to public")
                .arg(writer));
  for (const Case& c : cases) {
    // The marker %1 stands in the third statement alone; the replacement leaves the other two as
    // they are.
    list->SetQuery(QString::fromUtf8(c.sql).replace(QStringLiteral("%1"), writer));
    auto stored = LoadDBList(administrator.get(), controller.get(), list->ListId());
    // The refusal is expected when the query is run and not when it is stored or loaded, so those
    // two steps stand outside the check. The list's text is replaced in each round, and the same
    // list serves all the cases.
    EXPECT_THROW(stored->GetIterator(), db::DbError) << c.sql;
    EXPECT_EQ(adminValue(members), before) << c.sql;
  }
  adminExec(QStringLiteral("drop function public.%1()").arg(writer));
  // A semicolon at the end does not make it two statements, so this one must run. With ids below 4
  // it gives 1, 2 and 3, which also shows that the session is usable after the three refusals.
  list->SetQuery(QStringLiteral("select ting_id from eks.ting where ting_id < 4;"));
  auto stored = LoadDBList(administrator.get(), controller.get(), list->ListId());
  QStringList ids;
  for (auto it = stored->GetIterator(); !it->Eof(); it->Next()) ids << it->CurrentObjectID();
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"1", "2", "3"}));
}

TEST_F(ListsTest, ACatalogueIsMadeRenamedMovedAndDeleted) {
  TOxaDBSelectionDirectoryObject* home = catalogueOf(registrarRoot.get(), 10);
  ASSERT_NE(home, nullptr);
  home->EnsureSubDirectories();
  const int a = home->CreateSubCatalogue();
  const int b = home->CreateSubCatalogue();
  // Recorded although the test deletes both itself: if a check fails before that, TearDown()
  // removes them, and otherwise its delete matches nothing.
  madeCatalogues << QString::number(a) << QString::number(b);
  TOxaDBSelectionDirectoryObject* first = selections(registrarRoot.get())->FindCatalogue(a);
  TOxaDBSelectionDirectoryObject* second = selections(registrarRoot.get())->FindCatalogue(b);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Name(), QStringLiteral("Ny katalog"));

  const QString name = uniqueName(QStringLiteral("katalog"));
  ASSERT_TRUE(first->CanEdit());
  first->Rename(name);
  // The name is read on another connection, so the renaming must have been committed at once,
  // without a separate save.
  EXPECT_EQ(adminValue(QStringLiteral("select namn from lister.lister__katalog where katalog_id = %1").arg(a)), name);

  // Dragged onto the other: moved there (and a catalogue onto its own child offers a shortcut only).
  ASSERT_TRUE(moveByDrop(first, second));
  EXPECT_EQ(adminValue(QStringLiteral("select forelder_id from lister.lister__katalog where katalog_id = %1").arg(a)),
            QString::number(b));
  // The node must follow the row: the tree is not read again after the move, and the steps below
  // rely on first lying in second.
  EXPECT_EQ(first->Parent(), second);
  TOxaDroppedObjects upwards;
  upwards.Nodes.push_back(second->GetInterface());
  TOxaDirectoryOperations ownChild;
  first->BuildDropOperations(ownChild, upwards, {});
  // A move is left out because first lies in second by now: putting second into first would close
  // a ring that no longer hangs on the root.
  ASSERT_EQ(ownChild.Count(), 1);
  EXPECT_EQ(ownChild.Items(0)->Name, OxaDirectoryOperationShortcut);

  // Deleted, with what it holds.
  EXPECT_TRUE(second->Delete());
  // The delete was asked of second alone, and first went with it because it had been moved there.
  // Neither node may be used after this.
  EXPECT_EQ(count(QStringLiteral("select 1 from lister.lister__katalog where katalog_id in (%1, %2)").arg(a).arg(b)),
            0);

  // The root stays, and nothing is asked of the database.
  TOxaDBSelectionRootDirectoryObject* top = selections(registrarRoot.get());
  // For the root the answer is a plain false and not an exception. Its row is the catalogue with
  // id 0, which must still be there.
  EXPECT_FALSE(top->Delete());
  EXPECT_EQ(count(QStringLiteral("select 1 from lister.lister__katalog where katalog_id = 0")), 1);
}

// A change waiting in the main session (the search windows') is no part of a report's move or
// delete, and neither is committed with it; a move or delete that finds no row saves nothing.
TEST_F(ListsTest, AReportIsMovedAndDeletedAloneAndAFailureLeavesNothing) {
  // Two connections matter here: the report is moved and deleted on the registrar's list session,
  // while a change of another row waits uncommitted on the main session. What has been committed
  // is seen from a third one, through adminValue() and count().
  TOxaDBSelectionDirectoryObject* first = newCatalogue();
  TOxaDBSelectionDirectoryObject* second = newCatalogue();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const int a = first->CatalogueId();
  const int b = second->CatalogueId();
  const QString name = uniqueName(QStringLiteral("rapport"));
  // The row is written before this test asks the catalogue for its content, so the node for it is
  // made when the content is read below.
  adminExec(QStringLiteral(
                "insert into lister.rapporter__rapport (folder_id, item_name, skjema_navn, tabell_navn, usr, modus) "
                "values (%1, '%2', 'EKS', 'TING', 'REGISTRATOR', 1)")
                .arg(a)
                .arg(name));
  const QString reportRow = QStringLiteral("select 1 from lister.rapporter__rapport where item_name = '%1'").arg(name);
  ASSERT_EQ(first->ContentCount(), 1);
  auto* report = dynamic_cast<TOxaDBReportObject*>(first->Content(0));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->Name(), name);
  EXPECT_EQ(report->TableId(), ting->TABELL_ID());

  // Without a reports implementation nothing opens or runs. (Each drag frees the one before.)
  auto* drag = new TOxaTableObjectsDragObject(nullptr, ting);
  *drag->GetObjectIDs() << QStringLiteral("1") << QStringLiteral("2");
  TOxaDroppedObjects rows;
  rows.DragObject = drag;
  // Gives the message of whatever the step throws, or an empty text when it throws nothing, so a
  // step that wrongly succeeds fails the comparison with the expected message.
  const auto failure = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  };
  const QString none = QStringLiteral("Rapporter er ikke tilgjengelig i denne versjonen");
  EXPECT_EQ(failure([&] { report->OpenReport(); }), none);
  EXPECT_EQ(failure([&] { report->DropObjects(nullptr, nullptr, rows); }), none);
  // With one, rows of its table run it on their ids; rows of another table are refused.
  struct Recorder : TOxaReportsImplementation {
    // Each call becomes one line of text with its arguments, and -1 stands for a missing table, so
    // that order, number and arguments of the calls are checked with one comparison.
    QStringList calls;
    void OpenReport(const QString& n, int folder, TOXA_MetaController*, TOxaMetaData_Table* t) override {
      calls << QStringLiteral("open %1 %2 %3").arg(n).arg(folder).arg(t ? t->TABELL_ID() : -1);
    }
    void RunReport(const QString& n, int folder, TOXA_MetaController*, const QString& input,
                   TOxaMetaData_Table* t) override {
      calls << QStringLiteral("run %1 %2 %3 %4").arg(n).arg(folder).arg(input).arg(t ? t->TABELL_ID() : -1);
    }
  };
  auto recorder = std::make_shared<Recorder>();
  // The implementation is one setting for the whole program, so it is taken away again once the
  // report has been run and opened. The test keeps its own shared pointer and can still read the
  // recorded calls after that.
  ReportsImplementation() = recorder;
  EXPECT_TRUE(report->CanAcceptDrop(drag, {}));
  TOxaDirectoryOperations printing;
  report->BuildDropOperations(printing, rows, {});
  ASSERT_EQ(printing.Count(), 2);
  EXPECT_EQ(printing.Items(0)->Caption, QStringLiteral("Skriv til skjerm"));
  EXPECT_EQ(printing.Items(1)->Caption, QStringLiteral("Skriv ..."));
  // Two ways to print and none of them the default, so a drop does not print by itself; the user
  // has to choose. The test chooses the first one.
  EXPECT_EQ(printing.DefaultIndex(), -1);
  report->DropObjects(nullptr, printing.Items(0), rows);
  report->ExecuteOperation(nullptr, report->GetOperations().FindByName(OxaDirectoryOperationOpen));
  ReportsImplementation().reset();
  // The dropped ids reach the report as one text, "1,2", together with the report's name, the
  // folder it lies in and the id of its table. Opening passes the same without the ids.
  EXPECT_EQ(recorder->calls, (QStringList{QStringLiteral("run %1 %2 1,2 %3").arg(name).arg(a).arg(ting->TABELL_ID()),
                                          QStringLiteral("open %1 %2 %3").arg(name).arg(a).arg(ting->TABELL_ID())}));
  auto* owners = new TOxaTableObjectsDragObject(nullptr,
                                                controller->GetMetaData()->FindTableByName(QStringLiteral("EIER"),
                                                                                           QStringLiteral("EKS")));
  *owners->GetObjectIDs() << QStringLiteral("1");
  EXPECT_FALSE(report->CanAcceptDrop(owners, {}));

  // Something waits in the main session.
  const QString pendingName = uniqueName(QStringLiteral("ventar"));
  // The update is left uncommitted on purpose. It renames the catalogue that the report is moved
  // to next, so a commit on the wrong session would show at once as the new name.
  session->execute(QStringLiteral("update lister.lister__katalog set namn = '%1' where katalog_id = %2")
                       .arg(pendingName)
                       .arg(b)
                       .toUtf8());
  ASSERT_TRUE(session->inTransaction());
  const QString savedName = QStringLiteral("select namn from lister.lister__katalog where katalog_id = %1").arg(b);
  ASSERT_NE(adminValue(savedName), pendingName);

  // Moved to the other catalogue by a drop: the move is saved, the waiting change is not.
  ASSERT_TRUE(moveByDrop(report, second));
  EXPECT_EQ(report->Parent(), second);
  EXPECT_EQ(report->FolderId(), b);
  EXPECT_EQ(count(reportRow + QStringLiteral(" and folder_id = %1").arg(b)), 1);
  // Had the move committed the main session, the waiting name would be visible here. The next two
  // checks hold the other side: the main transaction is still open, and the list session has
  // closed its own.
  EXPECT_NE(adminValue(savedName), pendingName);
  EXPECT_TRUE(session->inTransaction());
  EXPECT_FALSE(registrar->transactionBlockOpen());

  // A row gone under it: neither move nor delete reports success, and nothing is left open.
  adminExec(QStringLiteral("update lister.rapporter__rapport set item_id = -item_id where item_name = '%1'").arg(name));
  // Turning the sign of item_id has hidden the row from the node, which still looks for the old
  // id. The update then matches no row, which must count as a failure, and the node has to keep
  // the folder it had.
  EXPECT_THROW(report->SetFolderId(a), std::exception);
  EXPECT_EQ(report->FolderId(), b);
  EXPECT_THROW(report->Delete(), std::exception);
  EXPECT_FALSE(registrar->transactionBlockOpen());
  // Turning the sign a second time gives the old id back, for instance 5 to -5 and again to 5, so
  // the node finds its row and the delete below can succeed.
  adminExec(QStringLiteral("update lister.rapporter__rapport set item_id = -item_id where item_name = '%1'").arg(name));

  // Deleted: gone for good, the waiting change still only waiting.
  EXPECT_TRUE(report->Delete());
  EXPECT_EQ(count(reportRow), 0);
  EXPECT_NE(adminValue(savedName), pendingName);
  EXPECT_TRUE(session->inTransaction());
  // The waiting update holds a lock on the row of the second catalogue, and TearDown() deletes
  // that row on another connection before the sessions are closed. Without this rollback that
  // delete would wait for the lock.
  session->rollback();
}

// Rows dropped on a catalogue become a new list with them, or, when they cannot be added, no list.
TEST_F(ListsTest, RowsDroppedOnACatalogueMakeOneListOrNone) {
  TOxaDBSelectionDirectoryObject* target = newCatalogue();
  ASSERT_NE(target, nullptr);
  const QString listsThere =
      QStringLiteral("select liste_id from lister.lister__liste where katalog_id = %1").arg(target->CatalogueId());
  // Drops the given ids of the things on the catalogue and carries out the default operation,
  // which must be the one for a new list. Exceptions pass through to the caller, because the first
  // use expects one.
  const auto drop = [&](const QStringList& ids) {
    auto* drag = new TOxaTableObjectsDragObject(nullptr, ting);
    *drag->GetObjectIDs() << ids;
    TOxaDroppedObjects dropped;
    dropped.DragObject = drag;
    TOxaDirectoryOperations offered;
    target->BuildDropOperations(offered, dropped, {});
    EXPECT_GE(offered.DefaultIndex(), 0);
    if (offered.DefaultIndex() < 0) return;
    EXPECT_EQ(offered.Items(offered.DefaultIndex())->Caption, QStringLiteral("Ny liste"));
    // Deletes the drag also when DropObjects() throws, which it does in the first of the two
    // calls.
    struct Free {
      QObject* o;
      ~Free() { delete o; }
    } free{drag};
    target->DropObjects(nullptr, offered.Items(offered.DefaultIndex()), dropped);
  };

  // The first id is good and the second is not a number, so the failure comes after the list has
  // been started. The new list and its first member must go together with the failed one.
  EXPECT_THROW(drop({QStringLiteral("1"), QStringLiteral("ikkje-eit-tal")}), std::exception);
  EXPECT_EQ(count(listsThere), 0) << "no empty list is left";
  EXPECT_FALSE(registrar->transactionBlockOpen());

  drop({QStringLiteral("1"), QStringLiteral("2")});
  // Exactly one, which also makes the lookup of its id below unambiguous. The list was made by the
  // drop and not by newList(), so its id is recorded by hand.
  ASSERT_EQ(count(listsThere), 1);
  const int id = adminValue(listsThere).toInt();
  madeLists << QString::number(id);
  EXPECT_EQ(members(id), (QStringList{"1", "2"}));
  EXPECT_FALSE(registrar->transactionBlockOpen());
}

TEST_F(ListsTest, AListSharedWithAGroupIsSeenByTheOtherUserAndWritableOnlyAsItsRightsSay) {
  // The administrator keeps a list in "Arkivarbeid" and shares it with "Alle tilsette" to read.
  TOxaDBSelectionDirectoryObject* archive = catalogueOf(administratorRoot.get(), 32);
  ASSERT_NE(archive, nullptr);
  TOxaDBSelectionObject* list = newList(archive, ting->TABELL_ID());
  ASSERT_NE(list, nullptr);
  const int id = list->ListId();
  list->SetGroupId(3);
  // What the registrar, as a member of group 3, may do in each mode: 1 hides the list, 2 and 4 let
  // it be read, and 3 and 5 let it be written as well.
  struct Case {
    int mode;
    bool seen;
    bool writable;
  } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {4, true, false}, {5, true, true}};
  for (const Case& c : cases) {
    list->SetMode(c.mode);
    // A new tree for each mode, because the nodes of the old one were read under the mode before.
    // The administrator's setter has committed by then, or the other session would not see the
    // change.
    registrarRoot.reset(CreateExplorerRoot(controller.get(), registrar.get(), QStringLiteral("OXA")));
    TOxaDBSelectionObject* seen = selections(registrarRoot.get())->FindListObject(id);
    EXPECT_EQ(seen != nullptr, c.seen) << "mode " << c.mode;
    if (!seen) continue;
    EXPECT_EQ(seen->IsWriteable(), c.writable) << "mode " << c.mode;
    EXPECT_EQ(seen->CanEdit(), c.writable);
    const QString name = uniqueName(QStringLiteral("omdøypt"));
    if (c.writable) {
      seen->Rename(name);
      EXPECT_EQ(adminValue(QStringLiteral("select namn from lister.lister__liste where liste_id = %1").arg(id)), name);
    } else {
      // The server refuses, whatever the client offers.
      try {
        // Called although CanEdit() has just said no, to reach the check on the server itself. The
        // refusal must leave the old name, and no transaction open.
        seen->Rename(name);
        ADD_FAILURE() << "a list the user may not write was renamed, mode " << c.mode;
      } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Du kan ikkje endre lista"))) << e.message().toStdString();
      }
      EXPECT_NE(adminValue(QStringLiteral("select namn from lister.lister__liste where liste_id = %1").arg(id)), name);
      EXPECT_FALSE(registrar->inTransaction());
      registrar->rollback();
      // Nor may its owner, group or mode be changed by another user.
      TOxaListsPackage calls(registrar.get());
      // Goes round the node and calls the list routine directly, so nothing on the client side can
      // stop it first. It asks for mode 5, which would let the group write.
      EXPECT_THROW(calls.Call(QStringLiteral("liste_modus"), {id, 5}), db::DbError);
      // After an error PostgreSQL refuses further statements in the same transaction until it is
      // rolled back, and the next round of the loop uses this session again.
      registrar->rollback();
    }
  }
  // Shortcuts to it follow the same rules: a catalogue of the registrar's own takes one.
  TOxaDBSelectionDirectoryObject* own = catalogueOf(registrarRoot.get(), 11);
  ASSERT_NE(own, nullptr);
  // The loop ended with mode 5, so the list is visible to the registrar here. The catalogue comes
  // from the tree of that last round, which is the current one.
  TOxaDBSelectionObject* shortcut = CreateListShortcut(own, id);
  ASSERT_NE(shortcut, nullptr);
  // A shortcut is a row of its own in the table of lists, with its own id, and has to be removed
  // like a list. ListOfNode() follows it to the list it points to, so the id it gives is the
  // original's.
  madeLists << QString::number(shortcut->ListId());
  EXPECT_EQ(shortcut->OverlayIndex(), 2);
  EXPECT_EQ(ListOfNode(shortcut)->GetListID(), id);
}

// The properties dialog of a list or catalogue, answered as a user answers it: what the user did
// is done in the dialog, then OK.
struct PropertiesAnswer {
  // Run after the dialog's first state has been noted in the fields below and before the Ok button
  // is clicked. It may be left empty, and then the dialog is confirmed untouched.
  std::function<void(QDialog&)> act;
  QStringList seenGroups;
  // A combo box without a choice has the index -1, so -2 is used for "no dialog seen yet". Without
  // that difference a dialog that did not come up would look like one that shows no group.
  int seenGroupIndex = -2;
  bool combosEnabled = false;
};

// The responder keeps a reference to the answer and stays in place until it is replaced, so a test
// may change act between two dialogs without calling this again. The answer must live for as long
// as dialogs can come.
void answerProperties(PropertiesAnswer& answer) {
  SetDialogResponder([&answer](QDialog& d) {
    d.show();
    auto* groups = d.findChild<QComboBox*>(QStringLiteral("Gruppe"));
    if (groups) {
      answer.seenGroupIndex = groups->currentIndex();
      answer.seenGroups << groups->currentText();
      answer.combosEnabled = groups->isEnabled();
    }
    if (answer.act) answer.act(d);
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Ok")) b->click();
  });
}

// Declared at the start of a test, it removes the responder however the test ends. Left in place,
// the responder would point to an answer that is gone when the next test opens a dialog.
struct ResponderReset {
  ~ResponderReset() { SetDialogResponder({}); }
};

// Finds the operation among those the node offers and runs it, so a node that does not offer
// properties fails here. An exception from saving comes out of this call, which one of the tests
// needs.
void properties(TOxaDirectoryContentObject* node) {
  TOxaDirectoryOperation* operation = node->GetOperations().FindByName(OxaDirectoryOperationProperties);
  ASSERT_NE(operation, nullptr);
  node->ExecuteOperation(nullptr, operation);
}

TEST_F(ListsTest, PropertiesOkWithoutAChangeWritesNothing) {
  ResponderReset reset;
  // The administrator's list and catalogue without a group, shared by mode 2: a group written by
  // mistake would give that group access.
  TOxaDBSelectionDirectoryObject* archive = catalogueOf(administratorRoot.get(), 32);
  ASSERT_NE(archive, nullptr);
  TOxaDBSelectionObject* list = newList(archive, ting->TABELL_ID());
  ASSERT_NE(list, nullptr);
  const int id = list->ListId();
  // With group null and mode 2, the rows are in a state that a careless save would change: a combo
  // box that falls back to its first entry would write that group.
  list->SetGroupId(0);
  list->SetMode(2);
  archive->EnsureSubDirectories();
  const int sub = archive->CreateSubCatalogue();
  madeCatalogues << QString::number(sub);
  TOxaDBSelectionDirectoryObject* catalogue = selections(administratorRoot.get())->FindCatalogue(sub);
  ASSERT_NE(catalogue, nullptr);
  catalogue->SetGroupId(0);
  catalogue->SetMode(2);
  // The coalesce is needed because in SQL one null makes the whole joined text null. Group, mode,
  // name and endra are compared as one text, so a change in any of them shows.
  const QString listRow = QStringLiteral(
                              "select coalesce(gruppe_id::text, 'null') || '/' || modus || '/' || namn || '/' || endra "
                              "from lister.lister__liste where liste_id = %1")
                              .arg(id);
  const QString catalogueRow = QStringLiteral(
                                   "select coalesce(gruppe_id::text, 'null') || '/' || modus || '/' || namn || '/' || "
                                   "coalesce(katalogtype, 'null') from lister.lister__katalog where katalog_id = %1")
                                   .arg(sub);
  const QString listBefore = adminValue(listRow);
  const QString catalogueBefore = adminValue(catalogueRow);
  ASSERT_TRUE(listBefore.startsWith(QStringLiteral("null/2/"))) << listBefore.toStdString();

  PropertiesAnswer answer;
  answerProperties(answer);
  properties(list);
  EXPECT_EQ(answer.seenGroupIndex, -1) << "no group is offered as the list's";
  EXPECT_TRUE(answer.combosEnabled) << "the owner may choose one";
  EXPECT_EQ(adminValue(listRow), listBefore);
  EXPECT_FALSE(administrator->inTransaction());
  // Set back so that the next check can be met only by the catalogue's dialog and not by what the
  // list's dialog left.
  answer.seenGroupIndex = -2;
  properties(catalogue);
  EXPECT_EQ(answer.seenGroupIndex, -1);
  EXPECT_EQ(adminValue(catalogueRow), catalogueBefore);

  // A group the owner picks is written, and only that.
  answer.act = [](QDialog& d) {
    auto* groups = d.findChild<QComboBox*>(QStringLiteral("Gruppe"));
    // Chosen by the group's id through the item data, not by its place in the box. The text of the
    // row then goes from "null/2/..." to "3/2/...": the group has changed and the mode has not.
    groups->setCurrentIndex(groups->findData(3));
  };
  properties(list);
  EXPECT_TRUE(adminValue(listRow).startsWith(QStringLiteral("3/2/"))) << adminValue(listRow).toStdString();
  EXPECT_EQ(list->GroupId(), 3);

  // Another user who may write the list (mode 3 for group 3) sees the owner's fields disabled, and
  // OK with a new name writes the name alone.
  list->SetMode(3);
  // The new tree is made after the mode has been set, so the registrar's node is read as a
  // writable list of somebody else.
  registrarRoot.reset(CreateExplorerRoot(controller.get(), registrar.get(), QStringLiteral("OXA")));
  TOxaDBSelectionObject* seen = selections(registrarRoot.get())->FindListObject(id);
  ASSERT_NE(seen, nullptr);
  const QString name = uniqueName(QStringLiteral("delt"));
  answer.act = [&](QDialog& d) {
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("Navn"));
    edit->selectAll();
    QTest::keyClicks(edit, name);
  };
  properties(seen);
  EXPECT_FALSE(answer.combosEnabled);
  // Group 3, mode 3 and the owner must stand as the administrator left them. Had the dialog sent
  // its disabled fields as well, the server would have had to refuse or change them.
  EXPECT_EQ(adminValue(QStringLiteral(
                           "select namn || '/' || gruppe_id || '/' || modus || '/' || usr from lister.lister__liste "
                           "where liste_id = %1")
                           .arg(id)),
            name + QStringLiteral("/3/3/ADMINISTRATOR"));
  EXPECT_EQ(seen->ListName(), name);
}

TEST_F(ListsTest, APropertiesChangeTheServerRefusesLeavesNothingSaved) {
  ResponderReset reset;
  TOxaDBSelectionDirectoryObject* own = catalogueOf(registrarRoot.get(), 11);
  ASSERT_NE(own, nullptr);
  TOxaDBSelectionObject* list = newList(own, ting->TABELL_ID());
  ASSERT_NE(list, nullptr);
  const int id = list->ListId();
  list->SetMode(1);
  const QString before = list->ListName();
  const QString row =
      QStringLiteral("select namn || '/' || modus || '/' || usr from lister.lister__liste where liste_id = %1").arg(id);

  // While the registrar has the dialog open, the administrator takes the list over and shares it
  // with the registrar's group to write: the new name would be taken, the new mode is not.
  PropertiesAnswer answer;
  // Runs while the dialog is open. The dialog was built when the registrar still owned the list,
  // so its mode field can be used, and the ownership changes between that moment and the Ok. The
  // new name alone would be allowed; the mode, 4, belongs to the owner.
  answer.act = [&](QDialog& d) {
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("Navn"));
    edit->selectAll();
    QTest::keyClicks(edit, uniqueName(QStringLiteral("nytt")));
    auto* modes = d.findChild<QComboBox*>(QStringLiteral("Modus"));
    modes->setCurrentIndex(modes->findData(4));
    adminExec(QStringLiteral(
                  "update lister.lister__liste set usr = 'ADMINISTRATOR', gruppe_id = 3, modus = 3 where liste_id = %1")
                  .arg(id));
  };
  answerProperties(answer);
  try {
    properties(list);
    ADD_FAILURE() << "the refused change was not reported";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("Berre eigaren kan endre"))) << e.message().toStdString();
  }
  // The 3 is the mode the administrator has just set, not the 4 chosen in the dialog, and the name
  // is the old one. Name and mode must therefore be saved in one transaction, so that the refused
  // mode takes the accepted name with it.
  EXPECT_EQ(adminValue(row), before + QStringLiteral("/3/ADMINISTRATOR")) << "the name was not saved either";
  EXPECT_FALSE(registrar->inTransaction());
  // The node too keeps what it had before the dialog. Its mode is still 1 although the row now
  // says 3, as the node has not been read again.
  EXPECT_EQ(list->ListName(), before);
  EXPECT_EQ(list->Mode(), 1);
}

TEST_F(ListsTest, TheSearchableTablesAppearUnderDatakilderAndOpenASearchWindow) {
  ASSERT_GE(registrarRoot->SubDirectoryCount(), 3);
  EXPECT_EQ(registrarRoot->SubDirectory(0)->Name(), QStringLiteral("Datakilder"));
  EXPECT_EQ(registrarRoot->SubDirectory(1)->Name(), QStringLiteral("Utvalg"));
  EXPECT_EQ(registrarRoot->SubDirectory(2)->Name(), QStringLiteral("Verktøy"));
  // The tables of the model, by category, somewhere under "Datakilder".
  TOxaDBSearchSystemDirectoryContentObject* things = searchableTable(registrarRoot->SubDirectory(0), ting->TABELL_ID());
  ASSERT_NE(things, nullptr);
  EXPECT_EQ(things->Name(), ting->DISPLAY_NAVN());
  // The first of the values names the top directory that the table was found under.
  EXPECT_EQ(things->GetValues().value(0), QStringLiteral("Datakilder"));
  const int before = int(TfrmObjektRedigering::OpenWindows().size());
  OpenExplorerObject(things, false);
  // Opening from the explorer must give one new window and not reuse one. The checks and the drag
  // below take the last window as that new one.
  ASSERT_EQ(int(TfrmObjektRedigering::OpenWindows().size()), before + 1);
  EXPECT_EQ(TfrmObjektRedigering::OpenWindows().last()->GetTable(), ting);

  // A drag of its own objects offers to show them; it is the default of no one.
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
  auto* drag = new TOxaTableObjectsDragObject(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1")), ting);
  *drag->GetObjectIDs() << QStringLiteral("2");
  EXPECT_TRUE(things->CanAcceptDrop(drag, {}));
  TOxaDroppedObjects dropped;
  dropped.DragObject = drag;
  TOxaDirectoryOperations offered;
  things->BuildDropOperations(offered, dropped, {});
  ASSERT_GE(offered.Count(), 1);
  EXPECT_EQ(offered.Items(0)->Name, OxaExplorerMenuBrowseTableObjects);
  // The operation is offered, but -1 says that it is not the default, so a plain drop on the
  // table's node shows nothing by itself.
  EXPECT_EQ(offered.DefaultIndex(), -1);

  // The tools.
  TOxaDirectoryObject* tools = registrarRoot->SubDirectory(2);
  ASSERT_EQ(tools->ContentCount(), 3);
  EXPECT_EQ(tools->Content(2)->Name(), QStringLiteral("SQL-vindu"));
}

TEST_F(ListsTest, TheNavigatorTakesTheStandardShortcutsOnceAndTheSettingIsCommitted) {
  TOxaDBSelectionRootDirectoryObject* s = selections(registrarRoot.get());
  TOxaDBSelectionDirectoryObject* home = s->FindCatalogue(10);
  ASSERT_NE(home, nullptr);
  const int id = home->CreateSubCatalogue();
  madeCatalogues << QString::number(id);
  TOxaDBSelectionDirectoryObject* navigator = s->FindCatalogue(id);
  ASSERT_NE(navigator, nullptr);
  // The first run puts four shortcuts in the catalogue and notes the groups it has handled, "1,3",
  // in the user's register. The second run must find that nothing is left to add.
  navigator->SynchronizeNavigator(true);
  const QString shortcuts = QStringLiteral("select 1 from lister.lister__liste where katalog_id = %1").arg(id);
  EXPECT_EQ(count(shortcuts), 4);
  EXPECT_FALSE(registrar->inTransaction()) << "the setting is committed by the synchronisation";
  // The user's name is compared in lower case, so the way the register spells it does not matter.
  // The value is read on another connection, which confirms the commit checked just above.
  EXPECT_EQ(adminValue(
                QStringLiteral("select verdi from pk_register.register where navn = 'oxaexplorerdbnavigatorprevgroups' "
                               "and lower(brukar) = 'registrator'")),
            QStringLiteral("1,3"));
  navigator->SynchronizeNavigator(false);
  EXPECT_EQ(count(shortcuts), 4) << "nothing taken twice";
}

}  // namespace
}  // namespace oxa::test

namespace oxa::test {
namespace {

// Adds the explorer's filters to the lists fixture. They are set up after it and taken down before
// it.
class ListActionsTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    InitOXA_ExplorerDBFilters();
  }
  void TearDown() override {
    FinalizeOXA_ExplorerDBFilters();
    ListsTest::TearDown();
  }
};

TEST_F(ListActionsTest, TheSaveButtonsListTakesTheMarkedRowsOfAWindowOfItsTable) {
  TfrmObjektRedigering* search = thingsWithKeys({"7", "8", "9"});
  ASSERT_NE(search, nullptr);
  TOxaDBSelectionDirectoryObject* work = catalogueOf(registrarRoot.get(), 11);
  ASSERT_NE(work, nullptr);
  TOxaDBSelectionObject* list = newList(work, ting->TABELL_ID());
  ASSERT_NE(list, nullptr);
  search->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->clearSelection();
  QAbstractItemModel* model = search->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view()->model();
  // Rows 0 and 2 of the three are marked, which are the keys 7 and 9 in the order shown. The 8
  // between them must not get into the list, so the marking counts and not the range.
  for (int row : {0, 2})
    search->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))
        ->view()
        ->selectionModel()
        ->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  focusGrid(search);
  TOxaDirectoryContentObjectSaveInObjectAction into;
  into.SetTargetObject(list->GetInterface());
  // The two actions start from opposite states: this one is off and must be switched on by
  // Update(), while the one for the stored query starts on and must be switched off.
  into.setEnabled(false);
  into.Update();
  ASSERT_TRUE(into.isEnabled());
  into.trigger();
  EXPECT_EQ(members(list->ListId()), (QStringList{"7", "9"}));

  // A stored query takes the window's query, not its rows; the save button offers only static
  // lists of the window's table.
  TOxaDBSelectionObject* query = newList(work, ting->TABELL_ID());
  ASSERT_NE(query, nullptr);
  // A text that starts as a query is enough to change the list's kind, and that is what makes the
  // save action refuse it.
  query->SetQuery(QStringLiteral("<Query></Query>"));
  TOxaDirectoryContentObjectSaveInObjectAction intoQuery;
  intoQuery.SetTargetObject(query->GetInterface());
  intoQuery.setEnabled(true);
  focusGrid(search);
  intoQuery.Update();
  EXPECT_FALSE(intoQuery.isEnabled());
  // The same list is then saved into directly from the window. What is stored is the window's
  // query with the id of its table, and no members, although rows are marked in the window.
  search->SaveIntoList(query->GetDBList());
  const QString stored = adminValue(
      QStringLiteral("select sporring from lister.lister__liste where liste_id = %1").arg(query->ListId()));
  EXPECT_EQ(OxaListKindOfQuery(stored), lkQuery);
  EXPECT_TRUE(stored.contains(QStringLiteral("TableID=\"%1\"").arg(ting->TABELL_ID()))) << stored.toStdString();
  EXPECT_TRUE(members(query->ListId()).isEmpty());
}

TEST_F(ListActionsTest, TheSaveAsActionNarrowsItsDialogsListFilterToTheWindowsTable) {
  TfrmObjektRedigering* search = thingsWithKeys({"1"});
  ASSERT_NE(search, nullptr);
  TOxaDirectorySaveDialog dialog;
  TOxaDirectoryFilterSaveInListOfTableType filter;
  dialog.AddFilter(&filter);
  TOxaDirectoryContentObjectSaveAction saveAs;
  focusGrid(search);
  // Starts enabled, so the first check shows that Update() switches it off when there is no
  // dialog. With a dialog, the same call also passes the table of the focused window on to the
  // dialog's filter, which is what the last check reads.
  saveAs.setEnabled(true);
  saveAs.Update();
  EXPECT_FALSE(saveAs.isEnabled()) << "no dialog, no saving";
  saveAs.SetDialog(&dialog);
  saveAs.Update();
  EXPECT_TRUE(saveAs.isEnabled());
  EXPECT_EQ(filter.TableId(), ting->TABELL_ID());
}

TEST_F(ListActionsTest, TheSaveFilterShowsListsOfItsTableAndKindAndCatalogueShortcuts) {
  TOxaDBSelectionDirectoryObject* work = catalogueOf(registrarRoot.get(), 11);
  ASSERT_NE(work, nullptr);
  TOxaDBSelectionObject* staticList = newList(work, ting->TABELL_ID());
  TOxaDBSelectionObject* queryList = newList(work, ting->TABELL_ID());
  queryList->SetQuery(QStringLiteral("<Query></Query>"));
  // Table 105 is another table than the things, so this static list differs from the first one by
  // its table alone.
  TOxaDBSelectionObject* otherTable = newList(work, 105);
  TOxaDBSelectionObject* toCatalogue = CreateCatalogueShortcut(work, 10);
  TOxaDBSelectionObject* toForm = CreateSearchFormShortcut(work, ting->TABELL_ID());
  TOxaDBSelectionObject* toList = CreateListShortcut(work, staticList->ListId());
  // Shortcuts are not made through newList(), so their ids are recorded here for the clean-up.
  madeLists << QString::number(toCatalogue->ListId()) << QString::number(toForm->ListId())
            << QString::number(toList->ListId());
  TOxaDirectoryFilterSaveInListOfTableType filter;
  filter.SetTableId(ting->TABELL_ID());
  // With kind 0 the filter lets static lists through, with kind 2 stored queries. A shortcut to a
  // list counts as the list it points to, and a shortcut to a catalogue is shown with either kind.
  // A shortcut to a search form and the catalogue itself are not shown.
  struct Case {
    TOxaDirectoryContentObject* node;
    quint8 kind;
    bool shown;
  } cases[] = {{staticList, 0, true},  {queryList, 0, false}, {otherTable, 0, false}, {toCatalogue, 0, true},
               {toForm, 0, false},     {toList, 0, true},     {work, 0, false},       {queryList, 2, true},
               {staticList, 2, false}, {toCatalogue, 2, true}};
  for (const Case& c : cases) {
    filter.SetListKind(c.kind);
    // Starts as the opposite of what is expected, so a filter that leaves the flag alone fails.
    bool accept = !c.shown;
    filter.Filter(nullptr, c.node, accept);
    EXPECT_EQ(accept, c.shown) << c.node->Name().toStdString() << " kind " << int(c.kind);
  }
  EXPECT_EQ(filter.Caption, QStringLiteral("Søkeliste"));
}

TEST_F(ListActionsTest, TheDisplayFiltersShowTheObjectsOfTheirKind) {
  TOxaDBSelectionDirectoryObject* work = catalogueOf(registrarRoot.get(), 11);
  ASSERT_NE(work, nullptr);
  TOxaDBSelectionObject* list = newList(work, ting->TABELL_ID());
  // Table id 0 belongs to no table of the model, so this list must be missing from each filter
  // that asks for known tables.
  TOxaDBSelectionObject* unknownList = newList(work, 0);
  TOxaDBSelectionObject* toCatalogue = CreateCatalogueShortcut(work, 10);
  TOxaDBSelectionObject* toForm = CreateSearchFormShortcut(work, ting->TABELL_ID());
  TOxaDBSelectionObject* toList = CreateListShortcut(work, list->ListId());
  madeLists << QString::number(toCatalogue->ListId()) << QString::number(toForm->ListId())
            << QString::number(toList->ListId());
  TOxaDBSearchSystemDirectoryContentObject* things = searchableTable(registrarRoot->SubDirectory(0), ting->TABELL_ID());
  ASSERT_NE(things, nullptr);

  TOxaDirectoryFilterDisplayAllObjects all;
  TOxaDirectoryFilterDisplayKnownLists lists(controller.get());
  TOxaDirectoryFilterDisplayAllSearchObjects searches(controller.get());
  TOxaDirectoryFilterDisplayKnownObjects known(controller.get());
  EXPECT_EQ(all.Caption, QStringLiteral("All objekter"));
  EXPECT_EQ(lists.Caption, QStringLiteral("Kjente listetyper"));
  EXPECT_EQ(searches.Caption, QStringLiteral("Kjente søkeskjema"));
  EXPECT_EQ(known.Caption, QStringLiteral("Kjente objekter"));
  // The columns are the four filters in the order they are made above. A shortcut is judged by its
  // target: the one to a form is shown among the searches and the one to a list among the lists,
  // while the one to a catalogue is shown by all four.
  struct Case {
    const char* what;
    TOxaDirectoryContentObject* node;
    bool all, lists, searches, known;
  } cases[] = {{"list", list, true, true, false, true},
               {"list of no known table", unknownList, true, false, false, false},
               {"catalogue shortcut", toCatalogue, true, true, true, true},
               {"search-form shortcut", toForm, true, false, true, true},
               {"list shortcut", toList, true, true, false, true},
               {"searchable table", things, true, false, true, true},
               {"catalogue", work, true, false, false, false}};
  for (const Case& c : cases) {
    // Asks the filter twice, once with the flag false and once with it true. The two answers must
    // agree, which shows that the filter decides for each node and does not pass on the value it
    // was given.
    const auto shows = [&](TOxaDirectoryFilter& filter) {
      bool accept = false;
      filter.Filter(nullptr, c.node, accept);
      bool refuse = true;
      filter.Filter(nullptr, c.node, refuse);
      EXPECT_EQ(accept, refuse) << c.what << " in " << filter.Caption.toStdString();
      return accept;
    };
    EXPECT_EQ(shows(all), c.all) << c.what;
    EXPECT_EQ(shows(lists), c.lists) << c.what;
    EXPECT_EQ(shows(searches), c.searches) << c.what;
    EXPECT_EQ(shows(known), c.known) << c.what;
  }
}

TEST_F(ListActionsTest, ACatalogueTakesDraggedExplorerObjectsAsItsRightsAllow) {
  TOxaDBSelectionDirectoryObject* work = catalogueOf(registrarRoot.get(), 11);
  TOxaDBSelectionDirectoryObject* home = catalogueOf(registrarRoot.get(), 10);
  TOxaDBSelectionDirectoryObject* shared = catalogueOf(registrarRoot.get(), 30);  // "Felles": read only
  ASSERT_TRUE(work && home && shared);
  TOxaDBSelectionObject* list = newList(work, ting->TABELL_ID());
  auto* drag = new TOxaDirectoryObjectDragObject(nullptr, Qt::LeftButton);
  // This kind of drag carries explorer nodes, not table rows. The list lies in catalogue 11, which
  // lies in 10, so the move one level up is the one allowed.
  drag->Objects.Add(list->GetInterface());
  EXPECT_TRUE(home->CanAcceptDrop(drag, {}));
  EXPECT_FALSE(work->CanAcceptDrop(drag, {})) << "it lies there already";
  EXPECT_FALSE(shared->CanAcceptDrop(drag, {})) << "a catalogue the user may not write";
  auto* up = new TOxaDirectoryObjectDragObject(nullptr, Qt::LeftButton);
  up->Objects.Add(home->GetInterface());
  EXPECT_FALSE(work->CanAcceptDrop(up, {})) << "never into its own sub-catalogue";
}

// The save-as dialog as the registrar uses it: the marked rows of a search window, a name typed
// for a list that does not exist yet, and Enter or the "Lagre" button.
TEST_F(ListActionsTest, ANameTypedInTheSaveAsDialogMakesThatListOfTheMarkedRows) {
  TfrmObjektRedigering* search = thingsWithKeys({"4", "5", "6"});
  ASSERT_NE(search, nullptr);
  auto* grid = search->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"));
  ASSERT_NE(grid, nullptr);
  // keysOf() moves the current record, so the keys are read before the rows are marked. They serve
  // as the expected members at the end of the test.
  const QStringList keys = keysOf(search);
  ASSERT_EQ(keys, (QStringList{"4", "5", "6"}));
  grid->clearSelection();
  QAbstractItemModel* model = grid->view()->model();
  for (int row : {0, 2})
    grid->view()->selectionModel()->select(model->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);

  TOxaDirectoryController directories;
  // The dialog gets a tree of its own over the registrar's session, owned by its directory
  // controller. The catalogues are taken from that tree and not from registrarRoot, since the
  // dialog can show only nodes of its own tree.
  directories.SetRoot(CreateExplorerRoot(controller.get(), registrar.get(), QStringLiteral("OXA")));
  TOxaDBSelectionDirectoryObject* work = catalogueOf(directories.GetRoot(), 11);
  TOxaDBSelectionDirectoryObject* shared = catalogueOf(directories.GetRoot(), 30);  // "Felles": read only
  ASSERT_TRUE(work && shared);
  TOxaDirectorySaveDialog dialog;
  dialog.SetDirectoryController(&directories);
  TOxaDirectoryFilterSaveInListOfTableType filter;
  dialog.AddFilter(&filter);
  TOxaDirectoryContentObjectSaveAction saveAs;
  saveAs.SetDialog(&dialog);
  focusGrid(search);
  saveAs.Update();
  ASSERT_TRUE(saveAs.isEnabled());

  // Gives the ids of all lists of that name joined by commas: empty means none, and a comma means
  // more than one. The checks below use both.
  const auto listsNamed = [&](const QString& name) {
    return adminValue(
        QStringLiteral("select string_agg(liste_id::text, ',') from lister.lister__liste where namn = '%1'").arg(name));
  };
  // Types the name into the dialog shown in the catalogue and confirms it with the key or the button.
  const auto save = [&](TOxaDBSelectionDirectoryObject* catalogue, const QString& name, bool enter) {
    // Directory and focus are set anew on each use, because the dialog stays on the last directory
    // and takes the focus from the grid, whose window the action saves from.
    dialog.SetDirectory(catalogue);
    focusGrid(search);
    // Runs once the dialog is up.
    QTimer::singleShot(0, [&, name, enter] {
      // This is queued before the action is triggered and runs in the dialog's own event loop. The
      // trigger below does not return until the dialog is closed, so the typing could not be
      // written after it.
      QLineEdit* edit = dialog.Window()->NameEdit();
      // Nothing may be marked in the viewer, so that the typed name alone says where to save.
      dialog.Window()->ListViewer()->ClearSelection();
      edit->clear();
      edit->setFocus();
      QTest::keyClicks(edit, name);
      if (enter) QTest::keyClick(edit, Qt::Key_Return);
      else QTest::mouseClick(dialog.Window()->OkButton(), Qt::LeftButton);
    });
    saveAs.trigger();
  };

  // Where the user may not write, the server's refusal is shown and nothing is saved.
  const QString refused = uniqueName(QStringLiteral("felles"));
  save(shared, refused, true);
  // One message and no more: the refusal is told to the user once, and the action does not throw.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("Du kan ikkje endre katalogen"))) << messages[0].toStdString();
  EXPECT_TRUE(listsNamed(refused).isEmpty());
  EXPECT_EQ(search->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3)
      << "the window keeps its rows";

  // The same dialog, in a catalogue of the registrar's own: Enter makes the list of that name, of
  // the window's table, with the marked rows.
  messages.clear();
  const QString name = uniqueName(QStringLiteral("ny liste"));
  save(work, name, true);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  const QString made = listsNamed(name);
  ASSERT_FALSE(made.isEmpty());
  // A comma would mean two lists of this name, and the text could then not be read as one id
  // below.
  ASSERT_FALSE(made.contains(u','));
  madeLists << made;
  EXPECT_EQ(adminValue(QStringLiteral("select tabell_id from lister.lister__liste where liste_id = %1").arg(made)),
            QString::number(ting->TABELL_ID()));
  EXPECT_EQ(adminValue(QStringLiteral("select katalog_id from lister.lister__liste where liste_id = %1").arg(made)),
            QStringLiteral("11"));
  EXPECT_EQ(members(made.toInt()), (QStringList{"4", "6"}));

  // The name typed again, with the button: the list that has it now is the one saved into.
  grid->selectAll();
  // All three rows are marked now, while the list already holds 4 and 6. It must end with 4, 5 and
  // 6, each once, so saving a row again that is already a member does no harm.
  save(work, name, false);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(listsNamed(name), made) << "no second list of the same name";
  EXPECT_EQ(members(made.toInt()), keys);
}

TEST_F(ListActionsTest, AListGivenTheItemOfAnotherCatalogueMovesThereUnlessLoading) {
  IOxaDBListInternalPtr list = CreateDBList(registrar.get(), controller.get());
  list->CreateNew(10, ting->TABELL_ID());
  madeLists << QString::number(list->GetListID());
  const QString where =
      QStringLiteral("select katalog_id from lister.lister__liste where liste_id = %1").arg(list->GetListID());
  ASSERT_EQ(adminValue(where).toInt(), 10);
  // The catalogues as the open dialog shows them: the registrar's own and the administrator's.
  TOxaDBListOpenDialog dialog;
  dialog.SetSession(registrar.get());
  dialog.SetMetaController(controller.get());
  // Shows the directory in the dialog and looks for the catalogue's item by the id kept in the
  // item's data. The items belong to the dialog's view. Null when the catalogue is not shown
  // there.
  auto catalogueItem = [&](int directoryID, int catalogueID) -> QTreeWidgetItem* {
    dialog.SetDirId(directoryID);
    for (int i = 0; i < dialog.ListView()->topLevelItemCount(); ++i)
      if (dialog.ListView()->topLevelItem(i)->data(0, OxaCatalogueItemRole).toInt() == catalogueID)
        return dialog.ListView()->topLevelItem(i);
    return nullptr;
  };
  QTreeWidgetItem* work = catalogueItem(10, 11);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(ListOfItem(dialog.ListView()->topLevelItem(dialog.ListView()->topLevelItemCount() - 1))->GetParentNode(),
            nullptr)
      << "the dialog's lists have no catalogue item";

  struct Case {
    const char* what;
    bool loading;
    int expectedRow;
  };
  // The order matters: the loading case must leave the row in catalogue 10, and the second case
  // then moves that same row to 11. Both set the parent node, so the loading flag decides only
  // about the writing.
  for (const Case& c : {Case{"while loading nothing is written", true, 10}, Case{"moved and committed", false, 11}}) {
    // Starts each round without a parent, so that giving the item is a change also in the second
    // round, where the list already had it from the first.
    list->SetParentNode(nullptr);
    list->SetLoading(c.loading);
    list->SetParentNode(work);
    list->SetLoading(false);
    EXPECT_EQ(list->GetParentNode(), work) << c.what;
    EXPECT_EQ(adminValue(where).toInt(), c.expectedRow) << c.what;
    EXPECT_FALSE(registrar->inTransaction()) << c.what;
  }
  EXPECT_EQ(list->GetDirectoryId(), 11);

  // A shared catalogue the registrar may read but not write to: refused, and the list stays where it was.
  dialog.SetDirId(0);
  QTreeWidgetItem* foreign = nullptr;
  for (int i = 0; i < dialog.ListView()->topLevelItemCount(); ++i)
    if (dialog.ListView()->topLevelItem(i)->data(0, OxaCatalogueItemRole).toInt() == 30)
      foreign = dialog.ListView()->topLevelItem(i);
  ASSERT_NE(foreign, nullptr);
  // The item is the one of catalogue 30, which the registrar may only read. After the refusal the
  // parent node, the directory id and the row must all still name catalogue 11.
  EXPECT_THROW(list->SetParentNode(foreign), std::exception);
  registrar->rollback();
  EXPECT_EQ(list->GetParentNode(), work);
  EXPECT_EQ(list->GetDirectoryId(), 11);
  EXPECT_EQ(adminValue(where).toInt(), 11);
  // The dialog was made after the list and is therefore destroyed before it. Letting go of the
  // item here keeps the list from pointing into a view that no longer exists.
  list->SetParentNode(nullptr);
}

TEST_F(ListActionsTest, AListPickedByNameIsShownInItsCatalogueAsItIsNow) {
  // A catalogue of the registrar's own with one list; another comes while the dialog is open.
  const QString name = uniqueName(QStringLiteral("Katalog"));
  // Written on the administrator's connection for the user REGISTRATOR, catalogue and list in one
  // go; the list finds its catalogue by the unique name.
  adminExec(QStringLiteral("insert into lister.lister__katalog (namn, forelder_id, usr, gruppe_id, modus) "
                           "values ('%1', 10, 'REGISTRATOR', 1, 1); "
                           "insert into lister.lister__liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id) "
                           "select katalog_id, 'Fyrste', 'REGISTRATOR', 1, 1, 105 from lister.lister__katalog "
                           "where namn = '%1'")
                .arg(name));
  const int catalogue =
      adminValue(QStringLiteral("select katalog_id from lister.lister__katalog where namn = '%1'").arg(name)).toInt();
  TOxaDBListOpenDialog dialog;
  dialog.SetSession(registrar.get());
  dialog.SetMetaController(controller.get());
  dialog.SetDirId(catalogue);
  const auto names = [&] {
    QStringList shown;
    for (int i = 0; i < dialog.ListView()->topLevelItemCount(); ++i)
      shown << dialog.ListView()->topLevelItem(i)->text(0);
    return shown;
  };
  EXPECT_EQ(names(), QStringList{QStringLiteral("Fyrste")});
  // Runs when Execute() shows the dialog. The view was filled before that and knows one list; the
  // second is added behind its back before the first is picked by name.
  SetDialogResponder([&](QDialog&) {
    adminExec(QStringLiteral("insert into lister.lister__liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id) "
                             "values (%1, 'Andre', 'REGISTRATOR', 1, 1, 105)")
                  .arg(catalogue));
    dialog.NameEdit()->setFocus();
    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Fyrste"));
    QTest::mouseClick(dialog.OpenButton(), Qt::LeftButton);
  });
  IOxaDBListInternalPtr chosen = dialog.Execute();
  SetDialogResponder({});
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetName(), QStringLiteral("Fyrste"));
  EXPECT_EQ(dialog.GetDirId(), catalogue);
  EXPECT_EQ(dialog.LookIn()->currentText(), name);
  QStringList shown = names();
  // Sorted, because the check is about which lists are shown and not about their order. "Andre"
  // can be here only if the dialog has read the catalogue again.
  shown.sort();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Andre"), QStringLiteral("Fyrste")})) << "the catalogue as it is now";
  adminExec(QStringLiteral("delete from lister.lister__katalog where katalog_id = %1").arg(catalogue));
}

TEST_F(ListActionsTest, TheListOpenDialogPicksAListByClickOrByName) {
  TOxaDBListOpenDialog dialog;
  dialog.SetTitle(QStringLiteral("Åpne liste"));
  dialog.SetSession(registrar.get());
  dialog.SetMetaController(controller.get());
  ASSERT_TRUE(dialog.GetActive());
  // Catalogue 11 lies two levels below the top, and the box must list the whole way to it,
  // starting from the top.
  dialog.SetDirId(11);
  QStringList path;
  for (int i = 0; i < dialog.LookIn()->count(); ++i) path << dialog.LookIn()->itemText(i);
  EXPECT_EQ(path, (QStringList{"Lister", "Registrator", "Arbeidslister"}));
  // Typed: the name of a list in view.
  QString typed = QStringLiteral("Ukontrollerte kort frå Vossevangen");
  // Answers two kinds of dialogs: the message boxes, whose text is noted, and the open dialog
  // itself. A message box comes up while the click on the open button is still being handled, so
  // this function is then entered a second time from within. The typed text is read by reference,
  // so the second run uses the new name.
  SetDialogResponder([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      messages << box->text();
      d.setResult(QMessageBox::Ok);
      return;
    }
    dialog.NameEdit()->setText(typed);
    dialog.OpenButton()->click();
  });
  IOxaDBListInternalPtr chosen = dialog.Execute();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetListID(), 11);
  EXPECT_EQ(chosen->GetListKind(), lkSQL);
  typed = QStringLiteral("Inga slik liste");
  // An unknown name must give a message and no list, rather than the list picked the time before.
  EXPECT_EQ(dialog.Execute(), nullptr);
  EXPECT_TRUE(messages.contains(QStringLiteral("Ukjend liste")));
  // Narrowed to the things, the lists of photo cards go; up goes to the user's catalogue.
  auto tablesShown = [&] {
    // Collects the table ids of the lists in view. Items for catalogues have no list and are
    // skipped.
    QSet<int> tables;
    for (int i = 0; i < dialog.ListView()->topLevelItemCount(); ++i)
      if (auto list = ListOfItem(dialog.ListView()->topLevelItem(i))) tables << list->GetTableID();
    return tables;
  };
  EXPECT_TRUE(tablesShown().contains(105));
  const int things = dialog.TypeBox()->findData(ting->TABELL_ID());
  ASSERT_GE(things, 0);
  dialog.TypeBox()->setCurrentIndex(things);
  EXPECT_FALSE(tablesShown().contains(105));
  // Checks each list that is left, so a list of some third table would be noticed as well, not
  // just the photo cards of table 105.
  for (int table : tablesShown()) EXPECT_EQ(table, ting->TABELL_ID());
  // The model's known tables, bound as a list: the things' lists stay, with the lists of no table.
  const int known = dialog.TypeBox()->findText(QStringLiteral("Kjende listetypar"));
  ASSERT_GE(known, 0);
  // The message about the unknown list is still in the collection, so the count is compared before
  // and after and not with zero.
  const qsizetype messagesBefore = messages.size();
  dialog.TypeBox()->setCurrentIndex(known);
  EXPECT_TRUE(tablesShown().contains(ting->TABELL_ID()));
  EXPECT_EQ(messages.size(), messagesBefore) << messages.join(u'\n').toStdString();
  dialog.UpButton()->click();
  EXPECT_EQ(dialog.LookIn()->currentText(), QStringLiteral("Registrator"));
  // From "Registrator" the first click reaches the top, "Lists" root included in the path above,
  // and the second must stay there without harm.
  dialog.UpButton()->click();
  dialog.UpButton()->click();
  EXPECT_EQ(dialog.LookIn()->currentText(), QStringLiteral("Lister"));
  QDir().mkpath(artifactDir());
  // Shown so that it is laid out as the user sees it before the picture is taken, and hidden again
  // as nothing runs it here.
  dialog.Form()->show();
  dialog.Form()->grab().save(artifactDir() + QStringLiteral("/list-open-dialog.png"));
  dialog.Form()->hide();
}

}  // namespace
}  // namespace oxa::test
