// The archive's two operations run from the search window of its document table as a user runs
// them: documents marked, the operation chosen in the grid's pop-up menu. The list window of the
// documents of the same case and the counts are checked against the database; the list it shows
// cannot be changed from the window, and refuses what it cannot do.
#include "ArchiveTestSupport.h"
#include "DbTestSupport.h"
#include "F_NyObjektRedigering.h"
#include "F_VelgFraDataset.h"
#include "L1basis.h"
#include "OXA_Application_Imp.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "db/Session.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "OXA_FieldLayout.h"
#include "OXA_GUIController.h"
#include "OXA_InterfacedMetaController.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Operations_Imp.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "OXA_SimpleQueryList.h"
#include "Oxa_Actions.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "QuerySystemTestSupport.h"
#include "U_Topark_Operasjoner.h"
#include "db/DataSet.h"
#include "ui_F_VelgFraDataset.h"
#include "widgets/DataGrid.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Runs menu operations against the demo database through a fixture that starts the modules, builds
// a meta controller on its own session and stands in for the user. A test opens a search window on
// given keys, marks rows with real mouse events, finds an action by its menu text and triggers it.
// Messages from the operation land in told, and the titles and rows of its pick dialog in asked
// and offered, to be held against expected texts and admin queries. These lists are not emptied
// between operations, so a test that triggers a second one clears told first. Two tests skip the
// window and call the count job and the list class directly.
widgets::DataGrid* gridOf(TfrmObjektRedigering* w) { return w->findChild<widgets::DataGrid*>(QStringLiteral("grid1")); }

// The program's application object as far as the operations need it: the meta controller.
class ArchiveApplication final : public TOxaApplicationServices {
 public:
  // The wrapper is handed the fixture's raw pointer while the fixture keeps ownership, so the
  // controller must outlive the use of this application object.
  explicit ArchiveApplication(TOXA_MetaController* controller) : m_controller(CreateInterfacedMetaController()) {
    m_controller->SetMetaController(controller);
  }
  std::shared_ptr<IOXAMetaControllerEx> GetMetaController() override { return m_controller; }

 private:
  std::shared_ptr<IOXAMetaControllerEx> m_controller;
};

// Each test gets a fresh fixture object, so the collected messages, the pick row and the
// controller never carry over from one test to the next.
class ToparkOperasjonerTest : public ::testing::Test {
 protected:
  // The order matters: modules and operations come up first, then the controller is fitted out and
  // activated, and only then can the table be looked up and the operations registered on it.
  void SetUp() override {
    demoModel();  // starts the modules
    startQuerySystem(true);
    InitOXA_MetaData_Operations();
    // Made only when there is none yet, since the package may already be there when this fixture
    // starts.
    if (!PackageMetaDataPakke()) InitOXA_Package_MetaData_Pakke();
    InitOxa_StandardBrowseImplementation();
    InitOXA_DOAMetaControllerLayouts();
    InitOxa_Actions();
    session = newSession();
    controller = std::make_unique<TOXA_DOAMetaController>();
    controller->ApplicationID = 3;
    controller->Session = session.get();
    controller->GenericOperationsPackage = new TOxaOraclePackage(controller.get());
    auto* gui = new TOXAStandardGUIController(controller.get());
    gui->MetaController = controller.get();
    // The handler leaves the viewer reference as it was passed in, so no object viewer is supplied
    // by it.
    gui->OnCreateViewer = [](TOxaMetaData_Table*, TObjectViewerState, IOXAObjectViewer*&) {};
    controller->GUIController = gui;
    // Activated after the session, the operations package and the GUI controller are set; the
    // metadata is asked for only after this.
    controller->SetActive(true);
    dokumenter = controller->GetMetaData()->FindTableByName(QStringLiteral("FYSISK_DOKUMENT"),
                                                            QStringLiteral("DOKARKIV"));
    // A failed assert leaves SetUp here; gtest then skips the test body and goes on to TearDown.
    ASSERT_NE(dokumenter, nullptr);
    // Kept so that TearDown can put it back; null when no application was set.
    previous = HasApplication() ? GetApplication() : nullptr;
    SetApplication(std::make_shared<ArchiveApplication>(controller.get()));
    SetMessagePresenter([this](TL1MessageKind, const QString&, const QString& text) { told << text; });
    // Dialogs opened by an operation are answered in code, so trigger() can return without anyone
    // at the screen.
    SetDialogResponder([this](QDialog& d) { answer(d); });
    // As a viewer of the archive does when it connects.
    RegisterToparkOperations(controller->GetMetaData()->GetOperationSystem().get(), dokumenter);
  }
  // Taken down against the order of use: windows first, while the controller and table metadata
  // they were opened on still exist, then the responders that capture this fixture, then the
  // application and the controller, and the finalizers last.
  void TearDown() override {
    for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
    SetDialogResponder({});
    SetMessagePresenter({});
    SetApplication(previous);
    controller.reset();
    FinalizeOXA_MetaData();
    FinalizeOxa_StandardBrowseImplementation();
    FinalizeOXA_MetaData_Operations();
  }
  // Handles two kinds of dialog: the pick list is recorded and answered by pickRow, and whatever
  // else comes up goes to the expected questions.
  void answer(QDialog& d) {
    if (auto* pick = qobject_cast<TfrmVelgFraDatasett*>(&d)) {
      asked << pick->windowTitle();
      widgets::DataGrid* g = pick->ui->gridRader;
      QStringList rows;
      // Rows are read in view order, so an index in offered is also the row number pickRow refers
      // to. Two cells become one text, as in "5301/Kjøp av båtnaust", or "5302/" when the second
      // is empty.
      for (int r : g->recordsInViewOrder(true)) rows << g->cellText(0, r) + QLatin1Char('/') + g->cellText(1, r);
      offered = rows;
      // A cancel needs no window: the result is set and the dialog is never shown.
      if (pickRow < 0) {
        d.setResult(QDialog::Rejected);
        return;
      }
      // The row's rectangle is needed for the clicks, so the dialog must be on screen and laid out
      // first.
      pick->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(pick));
      pick->grab().save(artifactDir() + QStringLiteral("/archive_velg_sak.png"));
      QTreeView* view = g->view();
      // The single click makes the row the pressed one. A Qt item view takes a double click on
      // another row than the last pressed as a plain press, which would choose nothing.
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                        view->visualRect(view->model()->index(pickRow, 0)).center());
      QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                         view->visualRect(view->model()->index(pickRow, 0)).center());
      return;
    }
    questions.answer(d);
  }
  // Opens a search window on the document table and returns it when the search for the keys has
  // ended. The new window is taken to be the last in OpenWindows().
  TfrmObjektRedigering* windowWithKeys(const QStringList& keys) {
    controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(dokumenter, nullptr));
    TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
    w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
    w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->setCurrentIndex(1);  // by key
    w->FieldLayout()->GetFields()->AddAllFieldsOfNode(w->FieldLayout()->GetRootNode());
    // The fields were added straight to the layout, so the editor is loaded from it again to show
    // the same set.
    w->FieldLayoutEditor()->LoadFromLayout(w->FieldLayout());
    w->resize(900, 600);
    w->show();
    w->SearchByKeys(keys, false);
    // The search runs on after the call returns; the rows can be read only when it has ended,
    // within 20 seconds.
    EXPECT_TRUE(waitUntil([&] { return !w->IsSearching(); }, 20000));
    // keysShown goes through the key field without a check of its own. This is an EXPECT because
    // gtest's ASSERT cannot be used in a method that returns a value.
    EXPECT_NE(w->KeyField(), nullptr) << told.join(u'\n').toStdString();
    return w;
  }
  // Gives the keys from the top row down, so a key's index in the list is its row in the view;
  // markKeys relies on this.
  static QStringList keysShown(TfrmObjektRedigering* w) {
    QStringList keys;
    widgets::DataGrid* grid = gridOf(w);
    const int column = grid->findColumnByField(w->KeyField()->fieldName());
    for (int record : grid->recordsInViewOrder(true)) keys << grid->cellValue(column, record).toString();
    return keys;
  }
  // Marks the rows as clicks with Ctrl do, the first given first.
  static void markKeys(TfrmObjektRedigering* w, const QStringList& keys) {
    widgets::DataGrid* grid = gridOf(w);
    // A click with Ctrl toggles a row, so the marking has to start from nothing; for the same
    // reason a key given twice would end up unmarked.
    grid->clearSelection();
    const QStringList shown = keysShown(w);
    QTreeView* view = grid->view();
    for (const QString& key : keys) {
      const int row = shown.indexOf(key);
      // A key not shown ends markKeys only; the calling test goes on with the rows marked so far.
      ASSERT_GE(row, 0) << key.toStdString();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        view->visualRect(view->model()->index(row, 0)).center());
    }
  }
  // Right-click on the rows, and the entry chosen from the pop-up menu.
  QAction* entry(TfrmObjektRedigering* w, const QString& text) {
    // The entry is matched on its whole text, including the two spaces before a parenthesis. When
    // there is none the failure is recorded and null returned, so callers assert before they
    // trigger.
    auto* menu = w->findChild<QMenu*>(QStringLiteral("popmOperationsOnRows"));
    EXPECT_NE(menu, nullptr);
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
  }
  // Distinct, since several logical documents may point to the same physical one. The query gives
  // no order, so a comparison has to sort both sides.
  QStringList documentsOfCase(int sak) {
    return adminValue(QStringLiteral(
                          "select string_agg(distinct l.fysisk_dokument_nr::text, ',') from dokarkiv.logisk_dokument l "
                          "join dokarkiv.sak_i_dokument s on s.logisk_dokument_id = l.id where s.sak_id = %1")
                          .arg(sak))
        .split(u',');
  }

  // Declared before the controller, which uses it: members are destroyed in reverse order, so the
  // session goes last of the two.
  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  std::shared_ptr<IOXAApplication> previous;
  TOxaMetaData_Table* dokumenter = nullptr;
  // Message texts, titles of pick dialogs, and the rows of the latest pick dialog; the first two
  // are appended to, the third is replaced.
  QStringList told, asked, offered;
  Questions questions;
  // Row of the pick dialog to double click, counted from 0; a negative value cancels the dialog.
  int pickRow = 0;
};

TEST_F(ToparkOperasjonerTest, TheCountOfMarkedDocumentsAndTheirPagesMatchesTheDatabase) {
  TfrmObjektRedigering* w = windowWithKeys({"1000", "1001", "53000", "53012", "53050"});
  ASSERT_EQ(keysShown(w).size(), 5);
  markKeys(w, {"53012", "53050", "53000"});
  QAction* marked = entry(w, QStringLiteral("Tell fysiske dokumenter og sider  (Markerte rader)"));
  ASSERT_NE(marked, nullptr);
  marked->trigger();
  // Counts pairs of document and page number, not rows: the 12 pages of 53012 are stored in three
  // versions each but count as 12. With 50 pages in 53050 and none in 53000 the sum is 62.
  const QString pages = adminValue(QStringLiteral(
      "select count(distinct (doknr, sidenummer)) from dokarkiv.dokument_side where doknr in (53012, 53050, 53000)"));
  ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
  EXPECT_EQ(told.at(0), QStringLiteral("Antall unike fysiske dokumenter: 3\r\n\r\nAntall sider på disse: ") + pages);
  // The fixed number keeps the check above from passing on demo data that lacks the pages, where
  // both sides would agree on a lower count.
  EXPECT_EQ(pages, QStringLiteral("62"));

  // All rows of the result.
  told.clear();
  QAction* all = entry(w, QStringLiteral("Tell fysiske dokumenter og sider  (Alle rader)"));
  ASSERT_NE(all, nullptr);
  // Set up before the trigger, because the question is put and answered while trigger() runs.
  questions.expect(QStringLiteral("Utføre operasjonen på alle radene i resultatsettet?"), QMessageBox::Yes);
  all->trigger();
  const QString allPages = adminValue(QStringLiteral(
      "select count(distinct (doknr, sidenummer)) from dokarkiv.dokument_side where doknr in (1000, 1001, 53000, 53012, 53050)"));
  ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
  EXPECT_EQ(told.at(0), QStringLiteral("Antall unike fysiske dokumenter: 5\r\n\r\nAntall sider på disse: ") + allPages);
  // The window's session read the pages; it holds nothing open.
  auto* windowServices = dynamic_cast<IOxaOracleDOADBServices*>(w->GetDBServices().get());
  ASSERT_NE(windowServices, nullptr);
  EXPECT_FALSE(windowServices->GetSession()->inTransaction());
}

// Calls the job itself, so spellings can be tried that the grid's key column would not give.
TEST_F(ToparkOperasjonerTest, ACountTakesEachDocumentOnceByNumberAndRefusesWhatIsNoNumber) {
  auto services = std::make_shared<TOxaOperationArguments>(okOperationOnRows, nullptr, nullptr);
  ArchiveDemo demo;
  TOperationJob_TellFysiskeDokumenterOgSider job(demo.services, services);
  job.CountDocument(QStringLiteral("53012"));
  job.CountDocument(QStringLiteral("053012"));
  job.CountDocument(QStringLiteral(" 53012 "));
  // All three spellings come to the number 53012, so the document and its 12 pages are counted
  // once.
  EXPECT_EQ(job.Antall(), 1);
  EXPECT_EQ(job.Sider(), 12);
  // The text begins with a valid number, but the whole of it must be one; zero is a number and is
  // refused all the same.
  EXPECT_THROW(job.CountDocument(QStringLiteral("53012; drop table x")), Exception);
  EXPECT_THROW(job.CountDocument(QStringLiteral("0")), Exception);
  // A refused value leaves the totals as they were.
  EXPECT_EQ(job.Antall(), 1);
  EXPECT_EQ(job.ResultText(), QStringLiteral("Antall unike fysiske dokumenter: 1\r\n\r\nAntall sider på disse: 12"));
}

TEST_F(ToparkOperasjonerTest, TheDocumentsOfTheCaseOpenAsAListThatCannotChange) {
  TfrmObjektRedigering* w = windowWithKeys({"53000", "53012", "53050"});
  // One case only: the list opens at once.
  markKeys(w, {"53050"});
  QAction* same = entry(w, QStringLiteral("Vis dokumenter for samme sak"));
  ASSERT_NE(same, nullptr);
  same->trigger();
  EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
  EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
  // The search window and the new list window.
  ASSERT_EQ(TfrmObjektRedigering::OpenWindows().size(), 2);
  TfrmObjektRedigering* list = TfrmObjektRedigering::OpenWindows().last();
  // The text in parentheses belongs to the case; for a case without one the title ends after the
  // number.
  EXPECT_EQ(list->windowTitle(), QStringLiteral("Dokumenter vedrørende sak 5301  (Kjøp av båtnaust)"));
  // Both conditions are needed: keysShown reads the key field, which must be in place as well as
  // the search ended.
  ASSERT_TRUE(waitUntil([&] { return !list->IsSearching() && list->KeyField(); }, 20000))
      << told.join(u'\n').toStdString();
  QStringList shown = keysShown(list);
  // Neither side promises an order, so both are sorted as text before they are compared.
  shown.sort();
  QStringList want = documentsOfCase(5301);
  want.sort();
  EXPECT_EQ(shown, want);
  list->grab().save(artifactDir() + QStringLiteral("/archive_dokumenter_for_sak.png"));

  // The list takes nothing in or out: cut and paste are off, and a row deleted leaves the result
  // only, with no error.
  list->show();
  gridOf(list)->view()->setFocus();
  markKeys(list, {"53050"});
  // With a row marked there is something to cut, so the unchanged row count shows that the key
  // took nothing out.
  QTest::keyClick(gridOf(list)->view(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(keysShown(list).size(), want.size());
  EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
  EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
}

TEST_F(ToparkOperasjonerTest, ADocumentInTwoCasesAsksWhichAndSeveralMarkedUseTheFirst) {
  TfrmObjektRedigering* w = windowWithKeys({"1000", "53012", "53050"});
  // Clicked against the key order, so the message naming 53012 shows that the first document is
  // the one marked first, not the topmost row.
  markKeys(w, {"53012", "1000"});
  QAction* same = entry(w, QStringLiteral("Vis dokumenter for samme sak"));
  ASSERT_NE(same, nullptr);
  // The second case (5302, no event) picked with a double click.
  pickRow = 1;
  same->trigger();
  ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
  EXPECT_EQ(told.at(0), QStringLiteral("Flere dokumenter er merket. Sakene til det første (doknr 53012) brukes."));
  EXPECT_EQ(asked, QStringList{QStringLiteral("Velg sak")});
  // The dialog lists both cases of 53012, and row 1 is case 5302, whose empty second cell leaves
  // the text ending in the slash.
  EXPECT_EQ(offered, (QStringList{QStringLiteral("5301/Kjøp av båtnaust"), QStringLiteral("5302/")}));
  ASSERT_EQ(TfrmObjektRedigering::OpenWindows().size(), 2);
  TfrmObjektRedigering* list = TfrmObjektRedigering::OpenWindows().last();
  EXPECT_EQ(list->windowTitle(), QStringLiteral("Dokumenter vedrørende sak 5302"));
  ASSERT_TRUE(waitUntil([&] { return !list->IsSearching() && list->KeyField(); }, 20000));
  EXPECT_EQ(keysShown(list), QStringList{QStringLiteral("53012")});

  // The choice cancelled: no list, and the user hears so.
  told.clear();
  pickRow = -1;
  // Marking anew drops the earlier selection, so only one document is marked and the message about
  // several does not come before the one on the cancelled choice.
  markKeys(w, {"53012"});
  same->trigger();
  EXPECT_EQ(told, QStringList{QStringLiteral("Valg av sak avbrutt")});
  // Still the search window and the list from the first choice.
  EXPECT_EQ(TfrmObjektRedigering::OpenWindows().size(), 2);
}

TEST_F(ToparkOperasjonerTest, ADocumentWithoutCasesSaysSo) {
  // A physical document with no logical document under it, and so with no way to a case. The
  // conflict clause lets the test start even when the row is already there.
  adminExec(
      QStringLiteral("insert into dokarkiv.fysisk_dokument (doknr, id_mappe) values (%1, 1) on conflict do nothing")
          .arg(ownBase() + 7));
  TfrmObjektRedigering* w = windowWithKeys({QString::number(ownBase() + 7)});
  markKeys(w, {QString::number(ownBase() + 7)});
  QAction* same = entry(w, QStringLiteral("Vis dokumenter for samme sak"));
  ASSERT_NE(same, nullptr);
  same->trigger();
  EXPECT_EQ(told, QStringList{QStringLiteral("Merkelig situasjon. Fant ikke saker for dette dokumentet.")});
  // Only the search window is open; no empty list was opened.
  EXPECT_EQ(TfrmObjektRedigering::OpenWindows().size(), 1);
  removeDocuments(ownBase() + 7, ownBase() + 7);
}

TEST_F(ToparkOperasjonerTest, TheSimpleQueryListCarriesItsSqlAndRefusesChanges) {
  TOxaSimpleQueryDBList list(501, QStringLiteral("select 1"), QStringLiteral("Liste"));
  EXPECT_EQ(list.GetListKind(), 1);
  EXPECT_EQ(list.GetListID(), -1);
  EXPECT_FALSE(list.IsWritable());
  EXPECT_EQ(list.GetComment(), QString());
  // Not being writable concerns the objects of the list; its SQL text can still be replaced.
  list.SetQueryText(QStringLiteral("select 2"));
  EXPECT_EQ(list.GetQueryText(), QStringLiteral("select 2"));
  EXPECT_EQ(list.GetListKind(), 1);
  // Returns the message of the program's own exception, or an empty text when nothing is thrown,
  // which then fails the contains check. An exception of another type passes through and fails the
  // test.
  auto messageOf = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_TRUE(messageOf([&] { list.AddObjects(501, {"1"}, nullptr); }).contains(QStringLiteral("Ikke ment å kalles")));
  EXPECT_TRUE(messageOf([&] { list.RemoveObjects(501, {"1"}); }).contains(QStringLiteral("Ikke ment å kalles")));
  EXPECT_TRUE(messageOf([&] { list.GetIterator(); }).contains(QStringLiteral("Ikkje implementert")));
  EXPECT_TRUE(messageOf([&] { list.GetObjectIDsSQLQuery(); }).contains(QStringLiteral("Ikkje implementert")));
  // The refused calls have left the query text alone.
  EXPECT_EQ(list.GetQueryText(), QStringLiteral("select 2"));
  // The whole text is compared, so a change in table order, spacing or joins shows here. The joins
  // run from the physical document over the logical one to the case link, and the case number is
  // written last.
  EXPECT_EQ(ToparkSakListeSQL(dokumenter, 5301),
            QStringLiteral(
                "SELECT FYSISK_DOKUMENT.DOKNR FROM DOKARKIV.SAK_I_DOKUMENT, DOKARKIV.LOGISK_DOKUMENT, "
                "DOKARKIV.FYSISK_DOKUMENT WHERE FYSISK_DOKUMENT.DOKNR=LOGISK_DOKUMENT.FYSISK_DOKUMENT_NR AND "
                "LOGISK_DOKUMENT.ID=SAK_I_DOKUMENT.LOGISK_DOKUMENT_ID AND SAK_I_DOKUMENT.SAK_ID =5301"));
}

}  // namespace
