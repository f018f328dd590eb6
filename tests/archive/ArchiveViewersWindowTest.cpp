// The archive's viewers in the search-and-browse window, as a registrar has them: the table opened
// through the meta controller as the explorer opens it, its rows searched, a row double-clicked
// into the viewer the table's connection names, edited and saved there, and the next row shown
// with Alt+Right, the database checked after each step.
#include "ArchiveTestSupport.h"
#include "ViewersWindowFixture.h"

#include "OXAV_FrameOXAToparkSak.h"
#include "OXA_MetaDataModel.h"
#include "V_Arkiv_Dokument.h"
#include "ui_OXAV_FrameOXAToparkSak.h"
#include "ui_V_FysiskDokument.h"
#include "OXA_MetaData_Operations_Imp.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>

using namespace oxa;
using namespace oxa::test;

namespace {

// Fixture that gives each test two documents and two cases, numbered base and base + 1, so that
// there is always a next row to browse to. The viewers aren't made in SetUp: the callback given to
// startUser makes them on request and leaves them in caseViewer or documentViewer, which stay null
// until then. Tests therefore check these pointers after showRow.
class ArchiveViewersWindowTest : public ViewersWindowTest {
 protected:
  void SetUp() override {
    ViewersWindowTest::SetUp();
    base = ownBase();
    // Clears the range before inserting, since rows left by an interrupted run would have the same
    // numbers as the new ones.
    removeDocuments(base, base + 99);
    adminExec(QStringLiteral("delete from dokarkiv.sak where id between %1 and %2").arg(base).arg(base + 99));
    // The logical document takes the same number as its physical document, so a test can look up
    // either by base. The differing remarks, 'Fyrste' and 'Andre', tell which row a viewer shows,
    // and the cases start with id_hendelse 1 and 2.
    adminExec(
        QStringLiteral(
            "insert into dokarkiv.fysisk_dokument (doknr, id_mappe, registrert) values (%1, 1, '1'), (%2, 2, '1');"
            "insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr, merknad, usikker, er_vedlegg, er_kopi) "
            "values (%1, %1, 'Fyrste', '0', '0', '0'), (%2, %2, 'Andre', '0', '0', '0');"
            "insert into dokarkiv.sak (id, id_hendelse) values (%1, 1), (%2, 2)")
            .arg(base)
            .arg(base + 1));
    // The operations of the model, as the program starts them before any model is read.
    InitOXA_MetaData_Operations();
    // The viewers the tables' connections name, made as their packages make them.
    startUser(userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_ARKIV")), 3,
              [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& viewer) {
                // Table 550 gets the case viewer; any other table that asks gets the document
                // viewer.
                if (table->TABELL_ID() == 550) {
                  caseViewer = TOxaObjectViewerFrame::CreateForTable<TOXAV_ToparkSak>(nullptr, user.get(),
                                                                                      table->TABELL_ID());
                  viewer = caseViewer;
                  return;
                }
                documentViewer = TOxaObjectViewerFrame::CreateForTable<TOXAV_Arkiv_Dokument>(nullptr, user.get(),
                                                                                             table->TABELL_ID());
                viewer = documentViewer;
              });
    questions.install();
  }
  void TearDown() override {
    // The model goes before the operations it was read with.
    for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
    user.reset();
    FinalizeOXA_MetaData_Operations();
    SetDialogResponder({});
    ViewersWindowTest::TearDown();
    // The rows go last, after the windows and the user session that worked on them.
    removeDocuments(base, base + 99);
    adminExec(QStringLiteral("delete from dokarkiv.sak where id between %1 and %2").arg(base).arg(base + 99));
  }
  // This overload hides the one in the base class, hence the qualified call, and fixes the window
  // size for the tests here.
  TfrmObjektRedigering* searchWindow(TOxaMetaData_Table* table, const QStringList& found) {
    return ViewersWindowTest::searchWindow(table, found, QSize(1200, 900));
  }

  int base = 0;
  Questions questions;
  // QPointer turns null by itself when the viewer is destroyed, so deleting the windows in
  // TearDown leaves no dangling pointer here.
  QPointer<TOXAV_ToparkSak> caseViewer;
  QPointer<TOXAV_Arkiv_Dokument> documentViewer;
};

TEST_F(ArchiveViewersWindowTest, ADocumentIsEditedSavedAndBrowsedInTheSearchWindow) {
  TOxaMetaData_Table* table = user->GetMetaData()->FindTableByID(501);
  ASSERT_NE(table, nullptr);
  // Both rows are searched for, because the Alt+Right step further down needs a second one.
  TfrmObjektRedigering* w = searchWindow(table, {QString::number(base), QString::number(base + 1)});
  ASSERT_NE(w, nullptr);
  showRow(w);
  ASSERT_NE(documentViewer, nullptr) << messages.join(u'\n').toStdString();
  auto* f = documentViewer->Form();
  // The viewer may fill its form after showRow returns, so the number is polled for up to five
  // seconds before the remark is compared.
  ASSERT_TRUE(waitUntil([&] { return f->edtDoknr->text() == QString::number(base); }, 5000))
      << f->edtDoknr->text().toStdString();
  EXPECT_EQ(f->memMerknad->toPlainText(), QStringLiteral("Fyrste"));

  typeOver(f->memMerknad, QStringLiteral("Endra i søkevindauget"));
  // The answer has to be registered before Ctrl+S, since the question comes up while the save is
  // running.
  questions.expect(QStringLiteral("oppdatere logisk_dokument med id=%1").arg(base), QMessageBox::Yes);
  pressKey(Qt::Key_S, Qt::ControlModifier);
  // Reads the row back from the database, because the form would show the typed text even if
  // nothing had been saved.
  EXPECT_EQ(stored(QStringLiteral("select merknad from dokarkiv.logisk_dokument where id = %1").arg(base)),
            QStringLiteral("Endra i søkevindauget"));

  // Puts the focus back inside the viewer, so that the key is pressed from there and the window
  // has to browse on its behalf.
  f->memMerknad->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return f->edtDoknr->text() == QString::number(base + 1); }, 5000))
      << f->edtDoknr->text().toStdString();
  EXPECT_EQ(f->memMerknad->toPlainText(), QStringLiteral("Andre"));
}

TEST_F(ArchiveViewersWindowTest, ACaseIsEditedAndSavedInTheSearchWindow) {
  TOxaMetaData_Table* table = user->GetMetaData()->FindTableByID(550);
  ASSERT_NE(table, nullptr);
  TfrmObjektRedigering* w = searchWindow(table, {QString::number(base), QString::number(base + 1)});
  ASSERT_NE(w, nullptr);
  showRow(w);
  ASSERT_NE(caseViewer, nullptr) << messages.join(u'\n').toStdString();
  ASSERT_TRUE(waitUntil([&] { return caseViewer->GetCurrentKey() == QString::number(base); }, 5000));
  QComboBox* hendelse = caseViewer->ui->cboHendelse;
  // Looks the entry up by its stored id rather than its text; findData gives -1 when it is absent.
  // The case was inserted with id_hendelse 1, so picking 4 is a real change to save.
  const int index = hendelse->findData(4);
  ASSERT_GE(index, 0);
  pickByKeys(hendelse, index);
  ASSERT_EQ(hendelse->currentIndex(), index);
  // The save action is given time to become enabled before the key is pressed. Unlike the document
  // test, this one registers no answer to a question.
  ASSERT_TRUE(settlesEnabled(caseViewer->ActionLagre())) << "Lagre follows the pick";
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(stored(QStringLiteral("select id_hendelse from dokarkiv.sak where id = %1").arg(base)),
            QStringLiteral("4"));
  hendelse->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  // The key of the current case is compared here, so arriving at base + 1 proves the move even
  // though the form's fields aren't read.
  EXPECT_TRUE(waitUntil([&] { return caseViewer->GetCurrentKey() == QString::number(base + 1); }, 5000));
}

// The archive's two operations on its documents are in the pop-up menu of the rows once the
// archive's viewer has connected, and the count runs on the rows marked.
TEST_F(ArchiveViewersWindowTest, TheArchiveOperationsAreInThePopupMenuOfTheDocuments) {
  TOxaMetaData_Table* table = user->GetMetaData()->FindTableByID(501);
  ASSERT_NE(table, nullptr);
  // This first window, with one row, is only there to get the document viewer made and connected.
  // The menu is examined in a second window, opened afterwards.
  TfrmObjektRedigering* first = searchWindow(table, {QString::number(base)});
  ASSERT_NE(first, nullptr);
  showRow(first);
  ASSERT_NE(documentViewer, nullptr) << messages.join(u'\n').toStdString();
  ASSERT_TRUE(waitUntil([&] { return documentViewer->Form()->edtDoknr->text() == QString::number(base); }, 5000));

  TfrmObjektRedigering* w = searchWindow(table, {QString::number(base), QString::number(base + 1)});
  ASSERT_NE(w, nullptr);
  auto* menu = w->findChild<QMenu*>(QStringLiteral("popmOperationsOnRows"));
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  QAction* tell = nullptr;
  for (QAction* a : menu->actions()) {
    entries << a->text();
    // The whole text must match, including the two spaces before the parenthesis.
    if (a->text() == QStringLiteral("Tell fysiske dokumenter og sider  (Markerte rader)")) tell = a;
  }
  EXPECT_TRUE(entries.contains(QStringLiteral("Vis dokumenter for samme sak"))) << entries.join(u'|').toStdString();
  ASSERT_NE(tell, nullptr) << entries.join(u'|').toStdString();

  // Both rows marked, the count chosen: two documents without pages.
  QTreeView* view = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  // A plain click marks row 0 and Ctrl+click adds row 1. Without Ctrl the second click would
  // replace the first mark, and the count would run on one row.
  for (int row = 0; row < 2; ++row)
    QTest::mouseClick(view->viewport(), Qt::LeftButton, row ? Qt::ControlModifier : Qt::KeyboardModifiers{},
                      view->visualRect(view->model()->index(row, 0)).center());
  // Both logs are emptied, so that only text produced by the count itself can satisfy the check
  // below.
  messages.clear();
  questions.asked.clear();
  tell->trigger();
  // The result is accepted whether it was shown as a message or asked as a question, so the two
  // logs are searched as one text.
  const QString told = (messages + questions.asked).join(u'\n');
  // The 2 stands for the documents base and base + 1, one for each marked row.
  EXPECT_TRUE(told.contains(QStringLiteral("Antall unike fysiske dokumenter: 2"))) << told.toStdString();
}

}  // namespace
