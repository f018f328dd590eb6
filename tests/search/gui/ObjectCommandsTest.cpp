// The search window's commands on the objects of its result that reach the server: the table's
// operations on marked rows and on all rows, a report printed and previewed, and rows dragged
// from one window to another; on the demo's photo collection.
#include "QuerySystemTestSupport.h"
#include "DbTestSupport.h"
#include "F_BekreftDrastiskOperasjon.h"
#include "F_BekreftOperasjon.h"
#include "F_NyObjektRedigering.h"
#include "F_OXA_HTMLPrint.h"
#include "Fra_MetaTreeview.h"
#include "L1basis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "OXA_FieldLayout.h"
#include "OXA_GUIController.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_MetaData_Operations_Imp.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "OXA_Reports_Imp.h"
#include "OXA_Treeview_DXTreeList.h"
#include "OXA_Treeview_Imp.h"
#include "Oxa_Actions.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace oxa;
using oxa::test::waitUntil;

namespace {

// Looks the grid up by object name among the window's children. The helpers below read rows, marks
// and focus through it, so what a test compares is what the user would see, not the window's own
// record of its search.
widgets::DataGrid* gridOf(TfrmObjektRedigering* w) { return w->findChild<widgets::DataGrid*>(QStringLiteral("grid1")); }

// Fixture for the whole suite. A test opens a window with windowWithKeys, marks rows with markKeys
// and triggers a menu entry; answer() then plays the user in each dialog and logs it in asked. The
// outcome is read back from the grid with keysShown or from the database with checkedCards. The
// flags confirm, store and dontAskAgain steer the answers and must be set before the command is
// triggered.
class ObjectCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oxa::test::demoModel();  // starts the modules
    oxa::test::startQuerySystem(true);
    InitOXA_MetaData_Operations();
    InitOXA_Reports();
    // TearDown has no matching finalizer call by name for this module, so it may still be there
    // from an earlier test in the same process; the check keeps it from being started twice.
    if (!PackageMetaDataPakke()) InitOXA_Package_MetaData_Pakke();
    InitOxa_StandardBrowseImplementation();
    InitOXA_DOAMetaControllerLayouts();
    InitOxa_Actions();
    // The session has to exist before makeController, which hands the controller a bare pointer to
    // it.
    session = oxa::test::newSession();
    controller = makeController();
    fotokort = controller->GetMetaData()->FindTableByName(QStringLiteral("FOTOKORT"), QStringLiteral("FOTO"));
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so TearDown
    // has to cope with a setup that stopped at this point.
    ASSERT_NE(fotokort, nullptr);
    // The responder captures the fixture itself, so it must be taken away again in TearDown before
    // the fixture is destroyed.
    SetDialogResponder([this](QDialog& d) { answer(d); });
  }
  void TearDown() override {
    // The windows go first, while the controller and the session they were opened through are
    // still alive.
    for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
    SetDialogResponder({});
    // The model's operations hold sessions of their own: they go with the model, now.
    controller.reset();
    FinalizeOXA_MetaData();
    FinalizeOxa_StandardBrowseImplementation();
    FinalizeOXA_Reports();
    FinalizeOXA_MetaData_Operations();
  }

  // A meta controller on the photo collection, with its model read now.
  std::unique_ptr<TOXA_DOAMetaController> makeController() {
    auto c = std::make_unique<TOXA_DOAMetaController>();
    c->ApplicationID = 1;
    c->Session = session.get();
    c->GenericOperationsPackage = new TOxaOraclePackage(c.get());
    auto* gui = new TOXAStandardGUIController(c.get());
    gui->MetaController = c.get();
    // The hook leaves its viewer reference untouched, so no object viewer comes from it in these
    // tests.
    gui->OnCreateViewer = [](TOxaMetaData_Table*, TObjectViewerState, IOXAObjectViewer*&) {};
    c->GUIController = gui;
    // Activation comes last, when the application id, session, package and GUI controller are all
    // in place for the reading of the model.
    c->SetActive(true);
    return c;
  }

  // How the person at the keyboard answers: the operation's questions with OK, the commit
  // question and the long-run question as set, the print preview looked at.
  void answer(QDialog& d) {
    // The dialog's type decides the answer, and the text is logged before the result is set, so
    // asked holds the questions in the order they came. The prefixes tell the ordinary
    // confirmation from the drastic one; message boxes are logged with their bare text.
    if (auto* ask = qobject_cast<TfrmBekreftOperasjon*>(&d)) {
      asked << QStringLiteral("bekreft:") + ask->Memo1->toPlainText();
      // The tick does not depend on confirm, so a test can refuse an operation and still choose
      // not to be asked again.
      if (dontAskAgain) ask->findChild<QCheckBox*>(QStringLiteral("chkIkkeSporIgjen"))->setChecked(true);
      d.setResult(confirm ? QDialog::Accepted : QDialog::Rejected);
    } else if (auto* drastic = qobject_cast<TfrmBekreftDrastiskOperasjon*>(&d)) {
      asked << QStringLiteral("drastisk:") + drastic->Memo1->toPlainText();
      d.setResult(confirm ? QDialog::Accepted : QDialog::Rejected);
    } else if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      // Only the commit question, known by its object name, follows store. Other message boxes get
      // Yes if they have that button and OK if not, so the long-run question is agreed to and an
      // error box is closed, each leaving its text in asked.
      asked << box->text();
      if (box->objectName() == QLatin1String("OperationCommitQuestion"))
        d.setResult(store ? QMessageBox::Ok : QMessageBox::Cancel);
      else if (box->button(QMessageBox::Yes)) d.setResult(QMessageBox::Yes);
      else d.setResult(QMessageBox::Ok);
    } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&d)) {
      asked << QStringLiteral("preview");
      // The report text is taken from the viewer of the shared print form while the preview is up.
      // The tests search this HTML for card numbers; the picture saved below is only for a person
      // to look at.
      previewHTML = TfrmHTMLPrint::Instance()->HTMLViewer1->toHtml();
      preview->show();
      EXPECT_TRUE(oxa::test::waitForQueued());  // the pages laid out
      preview->grab().save(oxa::test::artifactDir() + QStringLiteral("/report-print-preview.png"));
      preview->hide();
      d.setResult(QDialog::Accepted);
    } else {
      // A dialog of another kind is accepted without leaving a trace in asked, so a comparison of
      // asked says nothing about it.
      d.setResult(QDialog::Accepted);
    }
  }

  // A window on the table showing exactly these keys, in key order.
  TfrmObjektRedigering* windowWithKeys(TOxaMetaData_Table* table, const QStringList& keys,
                                       TOXA_DOAMetaController* c = nullptr) {
    (c ? c : controller.get())->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(table, nullptr));
    // The window just opened is the last in the list, so a test can call this several times and
    // keep each window apart.
    TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
    // Layout and sorting are chosen before the search, because the tests compare the keys as
    // ordered lists and rely on rows coming in key order.
    w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
    w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->setCurrentIndex(1);  // by key
    // keysShown reads the keys from a grid column, so every field of the root node, the key among
    // them, is put in the layout before the search. The editor is then loaded from the same layout
    // so that the two agree.
    w->FieldLayout()->GetFields()->AddAllFieldsOfNode(w->FieldLayout()->GetRootNode());
    w->FieldLayoutEditor()->LoadFromLayout(w->FieldLayout());
    w->SearchByKeys(keys, false);
    // The search goes on after SearchByKeys has returned, so the rows can be read only when
    // IsSearching is false; the wait gives up after 20 seconds. EXPECT is used because
    // GoogleTest's ASSERT macros cannot stand in a function that returns a value.
    EXPECT_TRUE(waitUntil([&] { return !w->IsSearching(); }, 20000));
    EXPECT_NE(w->KeyField(), nullptr);
    return w;
  }
  // The keys the window shows, in the grid's order.
  static QStringList keysShown(TfrmObjektRedigering* w) {
    QStringList keys;
    widgets::DataGrid* grid = gridOf(w);
    // The column is found by the key field's name, so the helper works for any table and any
    // column order.
    const int column = grid->findColumnByField(w->KeyField()->fieldName());
    for (int record : grid->recordsInViewOrder(true)) keys << grid->cellValue(column, record).toString();
    return keys;
  }
  // Marks the rows of these keys, as a click with Ctrl would.
  static void markKeys(TfrmObjektRedigering* w, const QStringList& keys) {
    widgets::DataGrid* grid = gridOf(w);
    // Earlier marks are cleared first, so that exactly the given keys end up marked. A key the
    // window does not show is passed over without a failure.
    grid->clearSelection();
    // The place of a key in this list is used as its row number in the view's model, which holds
    // because keysShown lists the rows in view order. With 1001, 1002 and 1003 shown, the key 1002
    // is found at 1, and model row 1 is selected.
    const QStringList shown = keysShown(w);
    QAbstractItemModel* model = grid->view()->model();
    for (int row = 0; row < shown.size(); ++row)
      if (keys.contains(shown[row]))
        grid->view()->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The text must match exactly, including the two spaces before the parenthesis. ADD_FAILURE
  // records the miss but does not stop the test, so the caller still has to deal with the null.
  static QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
  }
  QStringList checkedCards(const QString& idList) {
    // A new session sees only what others have committed, so a change that was undone, or is still
    // waiting in an open transaction, does not show up as checked. The id list goes straight into
    // the SQL and must be numbers separated by commas.
    auto s = oxa::test::newSession();
    QStringList ids = oxa::test::firstColumn(
        *s, QStringLiteral("select fotokort_id from foto.fotokort where fotokort_id in (%1) and kontrollert = '1' "
                           "order by 1")
                .arg(idList));
    return ids;
  }

  // Declared before the controller, which points to it: members are destroyed in reverse order, so
  // the session outlives the controller even without TearDown's reset.
  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  TOxaMetaData_Table* fotokort = nullptr;
  // Grows through the whole test, so it is cleared before each step whose questions are compared
  // exactly.
  QStringList asked;
  // Answers the question asked before an operation, ordinary or drastic; the next flag answers the
  // commit question after it. Kept apart, they let a test agree to a run and then refuse to store
  // it.
  bool confirm = true;
  bool store = true;
  bool dontAskAgain = false;
  QString previewHTML;
};

TEST_F(ObjectCommandsTest, OperationOnTheMarkedRowAsksAndChangesExactlyThatRow) {
  // The cards start unchecked whatever earlier tests left, so after the run a checked card can
  // only be the work of this operation.
  oxa::test::adminExec(
      QStringLiteral("update foto.fotokort set kontrollert = '0' where fotokort_id in (1001, 1002, 1003)"));
  TfrmObjektRedigering* w = windowWithKeys(fotokort, {"1001", "1002", "1003"});
  ASSERT_EQ(keysShown(w), (QStringList{"1001", "1002", "1003"}));
  markKeys(w, {"1002"});
  auto* menu = w->findChild<QMenu*>(QStringLiteral("popmOperationsOnRows"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(gridOf(w)->view()->contextMenuPolicy(), Qt::CustomContextMenu) << "the menu is the grid's pop-up";
  QAction* marked = entry(menu, QStringLiteral("Merk som kontrollert  (Markerte rader)"));
  ASSERT_NE(marked, nullptr);
  ASSERT_NE(entry(menu, QStringLiteral("Merk som kontrollert  (Alle rader)")), nullptr);

  // Undone at the commit question: nothing is stored.
  store = false;
  // The first of two runs of the same action on the same mark. The second shows that a refused
  // commit leaves the window and its menu fit for another try.
  marked->trigger();
  EXPECT_EQ(checkedCards(QStringLiteral("1001, 1002, 1003")), QStringList{});
  // Stored.
  store = true;
  asked.clear();
  marked->trigger();
  // All three cards are read, not just the marked one, so a run that reached 1001 or 1003 as well
  // would fail here.
  EXPECT_EQ(checkedCards(QStringLiteral("1001, 1002, 1003")), QStringList{"1002"});
  // An operation that is not drastic runs from the menu without a question before; the commit
  // question after it says what was done.
  EXPECT_EQ(asked,
            (QStringList{QStringLiteral("Operasjonen \"Merk som kontrollert\" ble utført på 1 objekt (1 rad).\r\n"
                                        "\r\nEr du sikker på at du ønsker å lagre dette?")}));
  EXPECT_FALSE(w->IsSearching());
}

TEST_F(ObjectCommandsTest, OperationOnAllRowsAsksTheLongRunQuestionAndChangesEveryRowOfTheResult) {
  // Card 2005 is reset too but kept out of the result below; it must stay unchecked, which shows
  // that all rows means the rows of the result and not of the table.
  oxa::test::adminExec(
      QStringLiteral("update foto.fotokort set kontrollert = '0' where fotokort_id between 2001 and 2005"));
  TfrmObjektRedigering* w = windowWithKeys(fotokort, {"2001", "2002", "2003", "2004"});
  // Record 1 is the key 2002, and the same row is marked. The run must pay no heed to the mark,
  // take all four rows and still leave the focus on record 1.
  gridOf(w)->setFocusedRecord(1);
  markKeys(w, {"2002"});
  auto* menu = w->findChild<QMenu*>(QStringLiteral("popmOperationsOnRows"));
  ASSERT_NE(menu, nullptr);
  QAction* all = entry(menu, QStringLiteral("Merk som kontrollert  (Alle rader)"));
  ASSERT_NE(all, nullptr);
  all->trigger();
  EXPECT_EQ(checkedCards(QStringLiteral("2001, 2002, 2003, 2004, 2005")),
            (QStringList{"2001", "2002", "2003", "2004"}));
  // Stops the test before the two entries are indexed if there are fewer, and prints what was
  // asked instead.
  ASSERT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
  EXPECT_EQ(asked[0], QStringLiteral("Utføre operasjonen på alle radene i resultatsettet? (Det kan ta *LANG* tid, om "
                                     "det er mange rader)"));
  EXPECT_EQ(asked[1], QStringLiteral("Operasjonen \"Merk som kontrollert\" ble utført på 4 objekter (4 rader).\r\n"
                                     "\r\nEr du sikker på at du ønsker å lagre dette?"));
  EXPECT_EQ(keysShown(w).size(), 4) << "the result is still there";
  EXPECT_EQ(gridOf(w)->focusedRecord(), 1) << "the walk over every row leaves the user's row";
  EXPECT_EQ(w->GetCurrentID(), QStringLiteral("2002"));

  // A drastic operation asks the drastic question each time; refused, nothing goes.
  confirm = false;
  asked.clear();
  QAction* erase = entry(menu, QStringLiteral("Slett fotokortet  (Markerte rader)"));
  ASSERT_NE(erase, nullptr);
  erase->trigger();
  // The list holds the drastic question alone: after the refusal there is no commit question,
  // since no work was done that could be stored.
  EXPECT_EQ(asked, QStringList{QStringLiteral("drastisk:Slett fotokortet")});
  EXPECT_EQ(oxa::test::firstColumn(*session,
                                   QStringLiteral("select count(*) from foto.fotokort where fotokort_id = 2002")),
            QStringList{"1"});
}

// The metadata connection of a session, with the view of single-object procedures read from a
// table of the session's own, so that a test can give it rows the server's check would refuse.
class OwnOperationRows final : public IOxaMetaDataConnection {
 public:
  // Wraps a real connection, which must be on the session that created the replacement table if
  // that table is a temporary one.
  OwnOperationRows(std::shared_ptr<IOxaMetaDataConnection> real, QString table)
      : m_real(std::move(real)), m_table(std::move(table)) {}
  std::unique_ptr<IOxaMetaDataRows> OpenRows(const QString& sql) override {
    QString s = sql;
    // Each occurrence of the view's name is swapped in a copy of the statement; the match is
    // case-sensitive, so the name has to be spelled as the loader writes it. SQL that does not
    // mention the view passes through unchanged, and so do the other calls of the interface.
    return m_real->OpenRows(s.replace(QStringLiteral("OXA_METADATA.v_operasjon_imp_enkeltobjekt"), m_table));
  }
  void ExecuteSQL(const QString& sql) override { m_real->ExecuteSQL(sql); }
  qint64 SelectInteger(const QString& sql, qint64 d) override { return m_real->SelectInteger(sql, d); }
  QString SelectString(const QString& sql, const QString& d) override { return m_real->SelectString(sql, d); }
  db::Session* GetSession() override { return m_real->GetSession(); }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_real->GetDBServices(); }
  std::shared_ptr<IOXADatabaseConnection> GetDatabaseConnection() override { return m_real->GetDatabaseConnection(); }

 private:
  std::shared_ptr<IOxaMetaDataConnection> m_real;
  QString m_table;
};

// The name is tried at three points: when the operations are loaded, where the row is dropped and
// the rest kept; when a handler is constructed directly, which throws; and in IsProcedureName
// itself. The table named in the text tells whether the drop was ever carried out.
TEST_F(ObjectCommandsTest, ProcedureNameThatIsNotAPlainNameIsRefused) {
  const QString victim = oxa::test::uniqueName(QStringLiteral("offer"));
  oxa::test::adminExec(QStringLiteral("create table eks.%1 (id integer)").arg(victim));
  // A temporary table in PostgreSQL is visible only to the session that made it, so the copy of
  // the view, the added row and the loader's connection all use this one session.
  auto own = oxa::test::newSession();
  oxa::test::firstColumn(
      *own, QStringLiteral("create temp table operasjonar as select * from oxa_metadata.v_operasjon_imp_enkeltobjekt"));
  // Put into a call as it stands, this name would read as three statements: a complete call, a
  // drop of the table made above, and the start of another call for the handler's own arguments to
  // finish. The doubled quotes are SQL's way of writing one quote inside a text.
  oxa::test::firstColumn(
      *own,
      QStringLiteral(
          "insert into operasjonar (navn, tittel, er_drastisk, tabell_id, prosedyrenavn) values ('UTRYGG', 'Utrygg', "
          "'NO', 105, 'foto.merk_kontrollert(''1''); drop table eks.%1; call foto.merk_kontrollert')")
          .arg(victim));
  TOxaOperationSystem system;
  auto connection = std::make_shared<OwnOperationRows>(CreateMetaDataConnection(own.get()),
                                                       QStringLiteral("operasjonar"));
  system.LoadFromDatabase(connection, *controller->GetMetaData(), 1);
  auto operations = system.GetOperations();
  EXPECT_EQ(operations->FindByTableAndName(fotokort, QStringLiteral("UTRYGG")), nullptr) << "the row is left out";
  EXPECT_NE(operations->FindByTableAndName(fotokort, QStringLiteral("MERK_KONTROLLERT")), nullptr) << "the others stay";
  // The constructor itself refuses the name, so a handler made without going through the loader is
  // held to the same rule. The message gives both the operation's title and the rejected name.
  EXPECT_EQ(oxa::test::errorOf([&] {
              TOxaOperationHandler_OracleSingleObject handler(controller->GetMetaData()->GetDBServices(),
                                                              QStringLiteral("Utrygg"),
                                                              QStringLiteral("x; drop table y"));
            }),
            QStringLiteral("Ugyldig prosedyrenavn for operasjonen Utrygg: x; drop table y"));
  // A procedure with its schema in front is a plain name; a name in three parts is not.
  EXPECT_TRUE(TOxaOperationHandler_OracleSingleObject::IsProcedureName(QStringLiteral("foto.merk_kontrollert")));
  EXPECT_FALSE(TOxaOperationHandler_OracleSingleObject::IsProcedureName(QStringLiteral("a.b.c")));
  EXPECT_EQ(oxa::test::firstColumn(*session, QStringLiteral("select count(*) from pg_tables where schemaname = 'eks' "
                                                            "and tablename = '%1'")
                                                 .arg(victim)),
            QStringList{"1"})
      << "the table the name meant to drop is still there";
  own.reset();
  oxa::test::adminExec(QStringLiteral("drop table eks.%1").arg(victim));
}

// A run over the ids 7, 7, an empty id and 9 calls the procedure for 7 and for 9 and asks about 2
// objects on 4 rows; a failure at a later object takes back what the run did before it.
TEST_F(ObjectCommandsTest, ASingleObjectRunCallsEachIdOnceAndAFailureUndoesTheWholeRun) {
  // PostgreSQL folds unquoted names to lower case, so a lower-case name is the same in the SQL, in
  // the handler and in the catalogue.
  const QString table = oxa::test::uniqueName(QStringLiteral("enkelt")).toLower();
  // The first procedure only stores the id. The second stores the id with a b after it before it
  // checks for 9, so when it fails, 7b from the earlier call is already written and has to be
  // undone. The rights go to public because the procedures are called from sessions other than the
  // administrator's.
  oxa::test::adminExec(
      QStringLiteral(
          "create table eks.%1 (id text); grant select, insert on eks.%1 to public; "
          "create procedure eks.%1_kall(object_id text) language sql as $$ insert into eks.%1 values (object_id) $$; "
          "create procedure eks.%1_feil(object_id text) language plpgsql as $$ begin "
          "insert into eks.%1 values (object_id || 'b'); "
          "if object_id = '9' then raise exception 'Objekt 9 kan ikkje merkast'; end if; end $$; "
          "grant execute on procedure eks.%1_kall(text), eks.%1_feil(text) to public")
          .arg(table));
  // Each run wraps this same object in a new iterator, so both start from the beginning of the
  // same four ids. The test keeps the pointer and deletes it after the last run.
  auto* drag = new TOxaTableObjectsDragObject(nullptr, fotokort);
  *drag->GetObjectIDs() << QStringLiteral("7") << QStringLiteral("7") << QString() << QStringLiteral("9");
  const auto run = [&](const QString& procedure) {
    TOxaOperationHandler_OracleSingleObject handler(controller->GetMetaData()->GetDBServices(), QStringLiteral("Merk"),
                                                    QStringLiteral("eks.") + table + procedure);
    handler.Execute(
        std::make_shared<TOxaOperationArguments>(2, nullptr,
                                                 std::make_shared<TOxaTableObjectIterator_DragObjectWrapper>(drag)));
  };
  const QString stored = QStringLiteral("select id from eks.%1 order by id").arg(table);

  // Of the ids 7, 7, empty and 9, the second 7 and the empty one lead to no call, so two objects
  // are reported. The row count in the question still includes all four.
  run(QStringLiteral("_kall"));
  EXPECT_EQ(asked, QStringList{QStringLiteral("Operasjonen \"Merk\" ble utført på 2 objekter (4 rader).\r\n\r\n"
                                              "Er du sikker på at du ønsker å lagre dette?")});
  EXPECT_EQ(oxa::test::firstColumn(*session, stored), (QStringList{"7", "9"}));

  asked.clear();
  // The exception is caught and turned into its message, so the test can go on to look at what the
  // failed run left in the table.
  const QString error = oxa::test::errorOf([&] { run(QStringLiteral("_feil")); });
  EXPECT_TRUE(
      error.startsWith(QStringLiteral("Klarte ikke utføre operasjonen som kaller Oarcle prosedyren: eks.") + table))
      << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("Objekt 9 kan ikkje merkast"))) << error.toStdString();
  EXPECT_TRUE(asked.isEmpty()) << "nothing is asked about a run that failed";
  EXPECT_EQ(oxa::test::firstColumn(*session, stored), (QStringList{"7", "9"})) << "7b went with the failure at 9";
  delete drag;
  oxa::test::adminExec(
      QStringLiteral("drop procedure eks.%1_kall(text); drop procedure eks.%1_feil(text); drop table eks.%1")
          .arg(table));
}

// How a run on every row of a result goes: the calls on their own session while the progress
// shows, then the question whether to store what was done.
struct AllRowsRunCase {
  const char* name;
  int firstKey;  // the result holds this key and the three after it
  // Ok and Cancel differ only in the answer to the commit question. The other three arrange
  // something before the run: a row held by another session, a trigger that raises an error, or a
  // search waiting in the event queue.
  enum { Ok, Cancel, Stopp, ServerError, ResearchQueued } what;
  // Given as text and added to firstKey: for 4301 the offsets 0, 1 and 2 stand for the cards 4301,
  // 4302 and 4303.
  QStringList checkedAfter;  // offsets from firstKey of the cards marked checked afterwards
  QString question;          // the commit question asked; empty when none
};

// Each case has its own range of keys, a hundred apart, so cards checked in one case cannot
// disturb the next. Five cards are reset but only the first four are in the result; the fifth is
// the one that must stay unchecked, and the one the queued search looks for.
TEST_F(ObjectCommandsTest, AllRowsRunsAsAJobThatIsStoredUndoneStoppedOrRolledBack) {
  const QString done4 = QStringLiteral(
      "Operasjonen \"Merk som kontrollert\" ble utført på 4 objekter (4 rader).\r\n\r\nEr du sikker på at du ønsker å "
      "lagre dette?");
  const AllRowsRunCase cases[] = {
      {"stored on OK", 4101, AllRowsRunCase::Ok, {"0", "1", "2", "3"}, done4},
      {"undone on Cancel", 4201, AllRowsRunCase::Cancel, {}, done4},
      {"Stopp while the third waits: the third is finished, the fourth not begun",
       4301,
       AllRowsRunCase::Stopp,
       {"0", "1", "2"},
       QStringLiteral("Operasjonen \"Merk som kontrollert\" ble utført på 3 objekter (3 rader).\r\n\r\nEr du sikker på "
                      "at du ønsker å lagre dette?")},
      {"the server refuses the third: the first two go too", 4401, AllRowsRunCase::ServerError, {}, QString()},
      {"a search queued before the click runs only after the ids are taken",
       4501,
       AllRowsRunCase::ResearchQueued,
       {"0", "1", "2", "3"},
       done4},
  };
  for (const AllRowsRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList keys, inList;
    for (int i = 0; i < 5; ++i) inList << QString::number(c.firstKey + i);
    keys = inList.mid(0, 4);
    oxa::test::adminExec(
        QStringLiteral("update foto.fotokort set kontrollert = '0' where fotokort_id in (%1)").arg(inList.join(u',')));
    TfrmObjektRedigering* w = windowWithKeys(fotokort, keys);
    ASSERT_EQ(keysShown(w), keys);
    auto* menu = w->findChild<QMenu*>(QStringLiteral("popmOperationsOnRows"));
    ASSERT_NE(menu, nullptr);
    QAction* all = entry(menu, QStringLiteral("Merk som kontrollert  (Alle rader)"));
    ASSERT_NE(all, nullptr);
    const QString trigger = oxa::test::uniqueName(QStringLiteral("nekt")).toLower();
    // Plays the other user in the Stopp case: its open transaction holds the row lock. It must be
    // a session apart from the run's, since a transaction is never blocked by its own locks.
    auto other = oxa::test::newSession();
    db::Query lock(other.get());
    // The timer fires on this thread, so it can act only while the triggered command is itself
    // running an event loop. That is how the test presses a button in the middle of a call that
    // has not returned.
    QTimer user;
    bool pressed = false, stayedUp = false;
    QString labelAfterStopp;
    // The trigger raises an error only when the third card is set to checked, for 4401 the card
    // 4403. By then the calls for 4401 and 4402 have succeeded, so their absence afterwards shows
    // that the whole run is one transaction.
    if (c.what == AllRowsRunCase::ServerError)
      oxa::test::adminExec(
          QStringLiteral("create function eks.%1() returns trigger language plpgsql as $$ begin "
                         "if new.fotokort_id = %2 and new.kontrollert = '1' then "
                         "raise exception 'Fotokort %2 er sperret for kontroll'; end if; return new; end $$; "
                         "create trigger %1 before update on foto.fotokort for each row execute function eks.%1()")
              .arg(trigger)
              .arg(c.firstKey + 2));
    if (c.what == AllRowsRunCase::Stopp) {
      // Another user holds the third card, so the run waits there until the user has seen it
      // and pressed Stopp.
      lock.setSql(QStringLiteral("select * from foto.fotokort where fotokort_id = %1 for update").arg(c.firstKey + 2));
      // The row lock lasts until the other session's transaction ends, which is the rollback in
      // the timer below.
      lock.execute();
      QObject::connect(&user, &QTimer::timeout, [&] {
        QProgressDialog* progress = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->objectName() == QLatin1String("OperationProgress") && top->isVisible())
            progress = qobject_cast<QProgressDialog*>(top);
        if (pressed || !progress) return;
        // A visible progress window is not enough: the first or second call might still be going.
        // The server must report a call of the procedure waiting for a lock, which means the run
        // has reached the third card, so that exactly three are done after Stopp.
        if (oxa::test::adminValue(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                 "current_database() and wait_event_type = 'Lock' and query like "
                                                 "'call foto.merk_kontrollert%'"))
                .toInt() == 0)
          return;
        QPushButton* stopp = nullptr;
        for (auto* b : progress->findChildren<QPushButton*>())
          if (b->text() == QLatin1String("Stopp")) stopp = b;
        // Inside the lambda, a failed ASSERT returns from the lambda only, not from the test.
        ASSERT_NE(stopp, nullptr);
        QTest::mouseClick(stopp, Qt::LeftButton);
        pressed = true;
        // Visibility and label are read after the click but before the rollback, while the third
        // call is still blocked. Once the lock is gone the run can finish and take the progress
        // window with it.
        stayedUp = progress->isVisible();
        labelAfterStopp = progress->labelText();
        other->rollback();  // the other user lets the card go
        user.stop();
      });
      user.start(20);
    }
    // A queued call is run by the next event loop to turn, and here that happens inside the
    // triggered command. The search is for the fifth card, 4505, which is not in the result: had
    // it replaced the rows before the ids were taken, 4505 would have been checked instead of 4501
    // to 4504.
    if (c.what == AllRowsRunCase::ResearchQueued)
      QMetaObject::invokeMethod(
          w, [w, c] { w->SearchByKeys({QString::number(c.firstKey + 4)}, false); }, Qt::QueuedConnection);

    store = c.what != AllRowsRunCase::Cancel;
    asked.clear();
    // The trigger returns only when the run and its dialogs are over, so the results can be
    // checked right after it without a wait.
    all->trigger();

    QStringList expectChecked;
    for (const QString& offset : c.checkedAfter) expectChecked << QString::number(c.firstKey + offset.toInt());
    EXPECT_EQ(checkedCards(inList.join(u',')), expectChecked);
    // The first entry is the long-run question; the second is either the commit question or, when
    // the server refused, the text of the error box. Both are read by index below.
    ASSERT_GE(asked.size(), 2) << asked.join(u'|').toStdString();
    EXPECT_EQ(asked[0], QStringLiteral("Utføre operasjonen på alle radene i resultatsettet? (Det kan ta *LANG* tid, om "
                                       "det er mange rader)"));
    if (c.what == AllRowsRunCase::ServerError) {
      EXPECT_EQ(asked.size(), 2) << "no commit question after a failure";
      EXPECT_TRUE(asked[1].startsWith(QStringLiteral(
          "Klarte ikke utføre operasjonen som kaller Oarcle prosedyren: foto.merk_kontrollert fordi: \r\n\r\n")))
          << asked[1].toStdString();
      EXPECT_TRUE(asked[1].contains(QStringLiteral("Fotokort %1 er sperret for kontroll").arg(c.firstKey + 2)))
          << asked[1].toStdString();
      // The trigger sits on the shared card table and would refuse the third card for later runs
      // too, so it is removed before the window is used again.
      oxa::test::adminExec(QStringLiteral("drop trigger %1 on foto.fotokort; drop function eks.%1()").arg(trigger));
      // The window is still there to work with: the same operation on the first row goes through.
      store = true;
      asked.clear();
      markKeys(w, {keys[0]});
      entry(menu, QStringLiteral("Merk som kontrollert  (Markerte rader)"))->trigger();
      EXPECT_EQ(checkedCards(inList.join(u',')), QStringList{keys[0]});
    } else {
      EXPECT_EQ(asked.value(1), c.question);
      EXPECT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
    }
    if (c.what == AllRowsRunCase::Stopp) {
      EXPECT_TRUE(pressed) << "the progress showed while the run waited";
      EXPECT_TRUE(stayedUp) << "the progress stays up until the object being done is finished";
      EXPECT_EQ(labelAfterStopp, QStringLiteral("Stopper etter objektet som utføres nå ..."));
    }
    if (c.what == AllRowsRunCase::ResearchQueued) {
      // The queued search may still be under way when the command returns, so its single row is
      // awaited before the grid is read.
      ASSERT_TRUE(waitUntil([&] { return !w->IsSearching(); }, 20000));
      EXPECT_EQ(keysShown(w), QStringList{QString::number(c.firstKey + 4)}) << "the queued search did run, after";
    } else {
      EXPECT_EQ(keysShown(w), keys) << "the result is still there";
    }
    EXPECT_FALSE(w->IsSearching());
    delete w;
  }
}

// A report service that records the objects it is given.
class RecordingReportService final : public IOxaReportService {
 public:
  void MakeReport(IOxaTableObjectIteratorProvider& objects, bool allRows) override {
    // Walks the iterator as a report would and notes the ids in one line, for example
    // markerte:6002 for the marked rows. The flag it passes on to the provider decides which rows
    // come out.
    QStringList ids;
    auto it = objects.GetIterator(allRows);
    for (it->First(); !it->Eof(); it->Next()) ids << it->CurrentObjectID();
    calls << QStringLiteral("%1:%2").arg(allRows ? "alle" : "markerte", ids.join(u','));
  }
  void EditTemplates() override { calls << QStringLiteral("maler"); }
  QStringList calls;
};

TEST_F(ObjectCommandsTest, ReportTemplateEntriesShowOnlyWithAReportService) {
  TfrmObjektRedigering* plain = windowWithKeys(fotokort, {"6001"});
  for (const char* name : {"acLageRapportAvMarkerte", "acLageRapportAvResultat", "acRedigerRapportmaler"}) {
    auto* a = plain->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_FALSE(a->isVisible()) << name;
  }
  auto service = std::make_shared<RecordingReportService>();
  // The reference is shared state outside the fixture, so it has to be emptied again before the
  // test ends. The window above was opened while it was empty and hides its entries; the next one
  // is opened with the service set and shows them.
  ReportServiceReference() = service;
  TfrmObjektRedigering* w = windowWithKeys(fotokort, {"6001", "6002", "6003"});
  markKeys(w, {"6002"});
  auto* marked = w->findChild<QAction*>(QStringLiteral("acLageRapportAvMarkerte"));
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(marked->isVisible());
  marked->trigger();
  // The mark on 6002 is still there, yet this entry must hand over all three rows of the result.
  w->findChild<QAction*>(QStringLiteral("acLageRapportAvResultat"))->trigger();
  w->findChild<QAction*>(QStringLiteral("acRedigerRapportmaler"))->trigger();
  ReportServiceReference().reset();
  EXPECT_EQ(service->calls, (QStringList{"markerte:6002", "alle:6001,6002,6003", "maler"}));
}

// Pages of a PDF file: its page objects.
int pdfPages(const QString& fileName) {
  QFile file(fileName);
  // A file that cannot be opened gives -1, which no expected page count can equal, so a print that
  // made no file fails the comparison.
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pdf = file.readAll();
  // A PDF also has page tree nodes of the type Pages; the lookahead leaves those out, so only real
  // pages are counted. The bytes are read as Latin-1, where each byte is one character, so binary
  // streams in the file do no harm to the search.
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s])"));
  return int(QString::fromLatin1(pdf).count(page));
}

TEST_F(ObjectCommandsTest, ReportOnThreeMarkedRowsIsPreviewedAndPrinted) {
  TfrmObjektRedigering* w = windowWithKeys(fotokort, {"3001", "3002", "3003", "3004"});
  markKeys(w, {"3001", "3002", "3003"});
  auto* reports = w->findChild<QMenu*>(QStringLiteral("mnuRapporter"));
  ASSERT_NE(reports, nullptr);
  EXPECT_TRUE(reports->menuAction()->isVisible());
  QAction* card = entry(reports, QStringLiteral("Fotokort  [Fotokort, XHTML]  (markerte)"));
  ASSERT_NE(card, nullptr);
  ASSERT_NE(entry(reports, QStringLiteral("Fotokort  [Fotokort, XHTML]  (alle)")), nullptr);
  card->trigger();
  ASSERT_EQ(asked, QStringList{"preview"});
  // Four numbers are fetched for three marked cards; the fourth belongs to the unmarked card and
  // serves to show what the report must leave out.
  const QStringList numbers = oxa::test::firstColumn(
      *session, QStringLiteral("select registreringsnr from foto.fotokort where fotokort_id between 3001 and 3004 "
                               "order by fotokort_id"));
  ASSERT_EQ(numbers.size(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(previewHTML.contains(numbers[i])) << numbers[i].toStdString();
  EXPECT_FALSE(previewHTML.contains(numbers[3])) << "the unmarked row is not in the report";

  // Every row: the report walks the result, and the user's row and marks stay as they were.
  widgets::DataGrid* grid = gridOf(w);
  // Record 1 is card 3002. The report on all rows has to visit four records and then put the focus
  // back here, with the three marks unchanged.
  grid->setFocusedRecord(1);
  markKeys(w, {"3001", "3002", "3003"});
  const QList<int> markedBefore = grid->selectedRecords();
  asked.clear();
  entry(reports, QStringLiteral("Fotokort  [Fotokort, XHTML]  (alle)"))->trigger();
  ASSERT_EQ(asked, QStringList{"preview"});
  for (const QString& number : numbers) EXPECT_TRUE(previewHTML.contains(number)) << number.toStdString();
  EXPECT_EQ(grid->focusedRecord(), 1);
  EXPECT_EQ(w->GetCurrentID(), QStringLiteral("3002"));
  EXPECT_EQ(grid->selectedRecords(), markedBefore);
  asked.clear();
  // This run also puts the three-card report back in the shared viewer after the report on all
  // rows. The printing below takes its text from there and counts on three pages.
  card->trigger();
  ASSERT_EQ(asked, QStringList{"preview"});
  EXPECT_FALSE(previewHTML.contains(numbers[3])) << "the marks stayed: the unmarked row is still left out";

  // The same text printed to a file: one page per card.
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("rapport.pdf"));
  // The printer is the module's own and outlives the test, so the output file name is cleared
  // again at the end.
  QPrinter* printer = HTMLPrinter();
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(pdf);
  const QPageLayout::Orientation before = printer->pageLayout().orientation();
  auto args = CreateHTMLPrintArgs();
  EXPECT_EQ(args->GetFromPage(), 1);
  EXPECT_EQ(args->GetToPage(), 9999);
  args->SetHTML(TfrmHTMLPrint::Instance()->HTMLViewer1->toHtml());
  // The opposite of the printer's present orientation is asked for, so that the check after
  // printing can tell a restored setting from one that was never changed.
  args->SetOrientation(before == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
  args->SetTopMargin(0.5);
  HTMLPrint(args);
  EXPECT_EQ(pdfPages(pdf), 3);
  EXPECT_EQ(printer->pageLayout().orientation(), before) << "the printer's orientation comes back";
  // The same arguments are used again with only the range changed, from the default 1 to 9999 down
  // to page 2 alone. The file is written anew, so the count is 1 and not 3 plus 1.
  args->SetFromPage(2);
  args->SetToPage(2);
  HTMLPrint(args);
  EXPECT_EQ(pdfPages(pdf), 1) << "the page range is printed";
  printer->setOutputFileName(QString());
}

// The drop of a drag that left the source window: what the drag carries, moved over the target's
// grid and let go there.
bool dropOn(TfrmObjektRedigering* target, QMimeData* data) {
  // Item views take their drag events on the viewport, so the events are sent there and not to the
  // view. The data stays with the caller, who can drop it more than once.
  QWidget* viewport = gridOf(target)->view()->viewport();
  const QPointF at(10, 10);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  // In a real drag no drop follows an enter that was turned down, so the helper stops here as
  // well; false can therefore mean a refusal at either step.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  return drop.isAccepted();
}

TEST_F(ObjectCommandsTest, RowsDraggedToAnotherWindowAreSearchedThere) {
  TfrmObjektRedigering* source = windowWithKeys(fotokort, {"4001", "4002", "4003"});
  TfrmObjektRedigering* target = windowWithKeys(fotokort, {"4005"});
  markKeys(source, {"4001", "4003"});
  // The caller owns the data. The same object is first offered to the source window, which must
  // refuse it, and then to the target.
  std::unique_ptr<QMimeData> data(source->StartRowsDrag());
  EXPECT_FALSE(dropOn(source, data.get())) << "no drop on the window's own grid";
  ASSERT_TRUE(dropOn(target, data.get()));
  ASSERT_TRUE(waitUntil([&] { return !target->IsSearching(); }, 20000));
  EXPECT_EQ(keysShown(target), (QStringList{"4001", "4003"}));
  EXPECT_EQ(keysShown(source), (QStringList{"4001", "4002", "4003"})) << "a copy: the source keeps its rows";
}

// Nodes of a tree view dragged onto a search window: photographers of the photo collection's tree,
// marked with clicks and dragged with the mouse.
TEST_F(ObjectCommandsTest, TreeNodesDroppedOnATableWindowAreSearchedThereAndStaticNodesRefused) {
  // The tree views must be started before the next controller is made, because a controller reads
  // its model when activated. The fixture's own controller was activated earlier, so this test
  // works through a second one.
  InitOXA_Treeview_Imp();
  auto withTrees = makeController();  // a model with its trees
  TOxaMetaData_Table* photographers = withTrees->GetMetaData()->FindTableByID(101);
  ASSERT_NE(photographers, nullptr);
  TfrmObjektRedigering* target = windowWithKeys(photographers, {"1"}, withTrees.get());

  TfraMetaTreeview frame;
  frame.resize(400, 600);
  auto treeview = frame.CreateTreeview(withTrees->GetDBServices(), QStringLiteral("FOTO"));
  treeview->SetMultiSelect(true);
  treeview->SetRootNodeType(
      withTrees->GetMetaData()->GetTreeViewSystem()->FindNodeTypeByName(QStringLiteral("FOTO_ROT"), true));
  frame.show();
  // The clicks below need real positions, and those exist only when the tree is shown and laid
  // out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QCoreApplication::processEvents();
  auto root = treeview->GetRootNode();
  // The test uses the children numbered 1 and 2, so there must be at least three.
  ASSERT_GE(root->ChildCount(), 3);
  auto* dx = dynamic_cast<TOxaTreeview_DXTreeList*>(treeview.get());
  ASSERT_NE(dx, nullptr);
  QWidget* viewport = frame.dxTreeList1->viewport();
  const auto centerOf = [&](const std::shared_ptr<IOxaTreeNode>& node) {
    // The interface knows nothing of rows on the screen, so the node is turned into the list's own
    // index. The list is scrolled before the rectangle is read, because the rectangle is given in
    // viewport coordinates and changes with the scrolling.
    const QModelIndex index = dx->NativeNodeOf(node.get());
    frame.dxTreeList1->scrollTo(index);
    return frame.dxTreeList1->visualRect(index).center();
  };
  bool accepted = false;
  // The runner receives the drag's data in place of a real drag, which would wait for a physical
  // mouse, and drops it on the target at once. It is set for the whole class and refers to local
  // variables here, so it has to be removed before they go.
  TOxaTreeList::SetDragRunner([&](QWidget*, QMimeData* data) { accepted = dropOn(target, data); });
  const auto dragFrom = [&](const std::shared_ptr<IOxaTreeNode>& node) {
    accepted = false;
    const QPoint start = centerOf(node);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // A drag begins only when the pointer has moved far enough with the button down. With a start
    // distance of 10 the moves go 10, 20 and 30 pixels below the press, which leaves a margin. The
    // events are built by hand so that they say the left button is held.
    for (int step = 1; step <= 3; ++step) {
      const QPoint p = start + QPoint(0, step * QApplication::startDragDistance());
      QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, start);
  };

  // Two photographers: the window of their table searches exactly them.
  auto first = root->GetChild(1);
  auto second = root->GetChild(2);
  // The plain click leaves only the first photographer marked and the Ctrl click adds the second.
  // The drag then starts on a node that is already marked, and both travel with it.
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centerOf(first));
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centerOf(second));
  dragFrom(second);
  EXPECT_TRUE(accepted);
  ASSERT_TRUE(waitUntil([&] { return !target->IsSearching(); }, 20000));
  QStringList expected{first->GetID(), second->GetID()};
  // The window sorts by number, so the expected ids are sorted by value too; as text, 10 would
  // come before 9.
  std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  EXPECT_EQ(keysShown(target), expected);
  target->window()->grab().save(oxa::test::artifactDir() + QStringLiteral("/tree-nodes-dropped-on-search-window.png"));

  // A decade under a photographer stands for no object: the drag carries none and is refused.
  frame.dxTreeList1->expand(dx->NativeNodeOf(first.get()));
  // The children are filled in some time after the node is expanded, so the first decade can be
  // fetched only when the count is above zero.
  ASSERT_TRUE(waitUntil([&] { return first->ChildCount() > 0; }, 20000));
  auto decade = first->GetChild(0);
  ASSERT_EQ(decade->GetTable(), nullptr);
  // Marks the photographer and the decade together. The photographer does stand for an object, so
  // the refusal shows that one node without a table is enough to empty the whole drag.
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centerOf(first));
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centerOf(decade));
  dragFrom(decade);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(keysShown(target), expected) << "the window keeps its rows";

  TOxaTreeList::SetDragRunner(nullptr);
  // This window was opened through the second controller, which is destroyed when the test body
  // ends and before TearDown runs, so it cannot be left for TearDown to delete.
  for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
  FinalizeOXA_Treeview_Imp();
}

// Records what it is asked to do.
class RecordingHandler final : public TOxaOperationBase {
 public:
  // Each run becomes one line with the kind, the dropped objects and the objects dropped on. Both
  // iterators are walked to the end, so an id too many or too few on either side shows in the
  // text.
  void Execute(std::shared_ptr<IOxaOperationArguments> arguments) override {
    QStringList sources, targets;
    auto source = arguments->GetSourceObjects();
    for (source->First(); !source->Eof(); source->Next()) sources << source->CurrentObjectID();
    auto target = arguments->GetTargetObjects();
    for (target->First(); !target->Eof(); target->Next()) targets << target->CurrentObjectID();
    runs << QStringLiteral("%1 %2 -> %3").arg(arguments->GetKind()).arg(sources.join(u',')).arg(targets.join(u','));
  }
  QStringList runs;
};

TEST_F(ObjectCommandsTest, ObjectsOfAnotherTableDroppedOnRowsRunTheOperationThatTakesThem) {
  auto handler = std::make_shared<RecordingHandler>();
  // The handler is registered in the fixture's model before any window is opened, and both windows
  // use that same model. With the recorder in place, the test sees what would be done without
  // changing a card.
  ASSERT_TRUE(controller->GetMetaData()->GetOperationSystem()->RegisterOperationHandler(
      QStringLiteral("foto"), QStringLiteral("FOTO.FOTOKORT"), QStringLiteral("set_fotograf"), handler));
  TOxaMetaData_Table* photographers = controller->GetMetaData()->FindTableByID(101);
  ASSERT_NE(photographers, nullptr);
  TfrmObjektRedigering* source = windowWithKeys(photographers, {"1", "2"});
  TfrmObjektRedigering* target = windowWithKeys(fotokort, {"5001", "5002"});
  markKeys(source, {"2"});
  markKeys(target, {"5002"});
  std::unique_ptr<QMimeData> data(source->StartRowsDrag());

  // Refused, with the choice not to be asked again ticked: nothing runs this time ...
  confirm = false;
  dontAskAgain = true;
  // The drop counts as accepted although the user then says no: acceptance means that the window
  // took the objects for an operation, not that the operation was run.
  ASSERT_TRUE(dropOn(target, data.get()));
  EXPECT_EQ(asked, QStringList{QStringLiteral("bekreft:Set fotograf")});
  EXPECT_TRUE(handler->runs.isEmpty());
  // ... and the next drop runs without a question, on the dropped objects and the marked row.
  asked.clear();
  ASSERT_TRUE(dropOn(target, data.get()));
  EXPECT_TRUE(asked.isEmpty());
  // Read as kind 0, photographer 2 dropped, card 5002 as target. The target comes from the mark in
  // the window, and 5001 is left alone.
  EXPECT_EQ(handler->runs, QStringList{QStringLiteral("0 2 -> 5002")});
  EXPECT_EQ(keysShown(target), (QStringList{"5001", "5002"})) << "no search: the operation took the drop";
}

TEST_F(ObjectCommandsTest, TextKeyWithAQuoteTravelsIntact) {
  const QString table = oxa::test::uniqueName(QStringLiteral("kode")).toLower();
  // Gives an id from 90000 to 98999, so that test processes running side by side seldom meet.
  // Process 12345 gets 93345, and its two fields, made by multiplying by ten and adding 1 and 2,
  // get 933451 and 933452.
  const int tableID = 90000 + int(QCoreApplication::applicationPid() % 9000);
  // Makes a table with a text key and describes it in the metadata, so that the search window can
  // open it like any other. The last insert ties it to application 1, the ApplicationID that
  // makeController sets. With SQL's doubled quotes undone, the first two keys are O'Brien and A'
  // or '1'='1.
  oxa::test::adminExec(QStringLiteral("create table eks.%1 (kode varchar(40) primary key, namn varchar(60));"
                                      "insert into eks.%1 values ('O''Brien', 'Irsk'), ('A'' or ''1''=''1', 'Lur'), "
                                      "('Vanleg', 'Norsk');"
                                      "insert into oxa_metadata.skjema__tabell (tabell_id, navn, display_navn, "
                                      "tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, "
                                      "sorteringsnr, primaer_soeke_felt, bruk_init_oppsett) values "
                                      "(%2, 'EKS.%3', 'Kodar', 1, 'KODE', 0, 1, 'EKS', 99, 'NAMN', 0);"
                                      "insert into oxa_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, "
                                      "default_bredde, data_type, data_lengde, er_obligatorisk, inkluder_i_kopiering, "
                                      "bokstav_type, popup_type, sorteringsnr, er_kontekst_felt) values "
                                      "(%2 * 10 + 1, %2, 'KODE', 'Kode', 80, 'VARCHAR2', 40, '1', '0', 0, 0, 1, '0'),"
                                      "(%2 * 10 + 2, %2, 'NAMN', 'Namn', 80, 'VARCHAR2', 60, '0', '0', 0, 0, 2, '0');"
                                      "insert into oxa_metadata.skjema__tabell_for_appl values (1, %2)")
                           .arg(table)
                           .arg(tableID)
                           .arg(table.toUpper()));
  // The fixture's controller read its model before these rows were inserted and does not know the
  // table, so a new one is made.
  auto other = makeController();
  TOxaMetaData_Table* codes = other->GetMetaData()->FindTableByID(tableID);
  ASSERT_NE(codes, nullptr);
  // Read as part of a condition, the second key would be true for every row and the window would
  // show three. As a plain value it matches only its own row, which together with O'Brien makes
  // two.
  TfrmObjektRedigering* source = windowWithKeys(codes, {QStringLiteral("O'Brien"), QStringLiteral("A' or '1'='1")},
                                                other.get());
  EXPECT_EQ(keysShown(source).size(), 2) << "the keys are values, not SQL";
  TfrmObjektRedigering* target = windowWithKeys(codes, {QStringLiteral("Vanleg")}, other.get());
  markKeys(source, {QStringLiteral("O'Brien")});
  std::unique_ptr<QMimeData> data(source->StartRowsDrag());
  ASSERT_TRUE(dropOn(target, data.get()));
  ASSERT_TRUE(waitUntil([&] { return !target->IsSearching(); }, 20000));
  EXPECT_EQ(keysShown(target), QStringList{QStringLiteral("O'Brien")});
  // The windows belong to the local controller and show the table about to be dropped, so they go
  // before either of them.
  for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
  // The metadata is deleted in the opposite order of the inserts, the rows that refer to the
  // table's id before the table's own row.
  oxa::test::adminExec(QStringLiteral("delete from oxa_metadata.skjema__tabell_for_appl where tabell_id = %1;"
                                      "delete from oxa_metadata.skjema__felt where tabell_id = %1;"
                                      "delete from oxa_metadata.skjema__tabell where tabell_id = %1;"
                                      "drop table eks.%2")
                           .arg(tableID)
                           .arg(table));
}

}  // namespace
