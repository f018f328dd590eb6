// The two viewers of a physical document on the demo archive as a registrar uses them: a document
// and its details edited and saved together, discarded, stepped through, its pages listed and
// stepped through; a save the server refuses for one detail, another user's lock and a lost
// connection leave nothing half saved; a number without a document shows nothing.
#include "ArchiveTestSupport.h"
#include "SystemViewersTestSupport.h"
#include "TiffFixtures.h"

#include "F_FilerTilServer.h"
#include "F_MultipleFilerTilServer.h"
#include "F_ToparkStedvelger.h"
#include "OXA_ImageEnView.h"
#include "U_MappeTre.h"
#include "Fra_ImageEnSingleImage.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "OXA_SearchDialog.h"
#include "V_Arkiv_Dokument.h"
#include "V_Topark_Dokument.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "ui_V_FysiskDokument.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kArchiveApplication = 3;

// The progress window of "Alle sider", shown or not yet; null when there is none.
QProgressDialog* pageJobWindow() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QStringLiteral("ToparkSiderProgress")) return qobject_cast<QProgressDialog*>(w);
  return nullptr;
}

// A click as the window system delivers it: a window that a modal window blocks does not get it.
void clickInWindow(QWidget* w) {
  QWidget* top = w->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

struct Twin {
  const char* name;
  const char* packageFile;
  int tableID;
  TOxaObjectViewerFrameClass frameClass;
  bool tittel;
};

std::vector<Twin> twins() {
  return {{"Arkiv", "OXAARKIV", 501,
           TOxaObjectViewerFrame::FrameClass<TOXAV_Arkiv_Dokument>(QStringLiteral("TOXAV_Arkiv_Dokument")), true},
          {"Topark", "OXATOPARK", 551,
           TOxaObjectViewerFrame::FrameClass<TOXAV_Topark_Dokument>(QStringLiteral("TOXAV_Topark_Dokument")), false}};
}

class ArchiveDocumentViewerTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    twin = twins().at(size_t(GetParam()));
    base = ownBase();
    removeDocuments(base, base + 99);
    // Two documents of the test's own, the first with a logical document that has a sender, a
    // journal number and a case with a theme, a place, an archive type and a museum-number range.
    adminExec(
        QStringLiteral(
            "insert into dokarkiv.fysisk_dokument (doknr, id_mappe, id_oppbevaringssted, registrert) values (%1, 1, 1, '1'), (%2, 2, 2, '1');"
            "insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr, dato, id_dokumenttype, merknad, usikker, er_vedlegg, er_kopi, tittel) "
            "values (%1, %1, date '1905-02-03', 1, 'Opphavleg', '0', '0', '0', 'Brev %1'), (%2, %2, date '1906-01-01', 2, 'Andre', '0', '0', '0', null);"
            "insert into dokarkiv.avsender values (%1, 1); insert into dokarkiv.mottaker values (%1, 2);"
            "insert into dokarkiv.journalnr_for_dokument values (%1, 'J-%1');"
            "insert into dokarkiv.sak_i_dokument values (%1, %1, 1, 1);"
            "insert into dokarkiv.tema_for_sak_i_dokument values (%1, 'Fiske');"
            "insert into dokarkiv.sted_for_sak_i_dokument values (%1, 101);"
            "insert into dokarkiv.arkivtype_i_sak_i_dokument values (%1, 1, 2);"
            "insert into dokarkiv.gjenstand_i_sak_i_dokument values (%1, %1, 'SM.1', 'SM.9')")
            .arg(base)
            .arg(base + 1));
    questions.install();
  }
  void TearDown() override {
    hosts.clear();
    demos.clear();
    SetDialogResponder({});
    refusals.dropAll();
    removeDocuments(base, base + 99);
  }
  TfrmFysiskDokument* open(const QStringList& keys, QSize size = QSize(1100, 820)) {
    demos.push_back(std::make_unique<ViewerDemo>(userSession(QStringLiteral("registrator"),
                                                             QStringLiteral("OXA_BRUKER, OXA_ARKIV")),
                                                 kArchiveApplication));
    hosts.push_back(showHost(twin.frameClass, *demos.back(), twin.tableID, keys, size));
    auto* v = dynamic_cast<TfrmFysiskDokument*>(hosts.back()->viewer());
    EXPECT_NE(v, nullptr);
    opened = questions.asked;
    questions.asked.clear();
    return v;
  }
  db::Session* session() { return demos.back()->session.get(); }
  QString value(const QString& sql) { return stored(sql.arg(base)); }
  void save(TfrmFysiskDokument* v) {
    // A dialog closed offscreen leaves no window active; the user is back in the viewer's window.
    QWidget* window = v->window();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    v->Form()->memMerknad->setFocus();
    pressKey(Qt::Key_S, Qt::ControlModifier);
  }

  Twin twin;
  int base = 0;
  // What the viewer said while it opened.
  QStringList opened;
  Questions questions;
  ServerRefusals refusals;
  std::vector<std::unique_ptr<ViewerDemo>> demos;
  std::vector<std::unique_ptr<ViewerHost>> hosts;
};

TEST_P(ArchiveDocumentViewerTest, ADocumentAndItsDetailsAreSavedTogether) {
  TfrmFysiskDokument* v = open({QString::number(base), QString::number(base + 1)});
  auto* f = v->Form();
  EXPECT_TRUE(opened.isEmpty()) << opened.join(u'\n').toStdString();
  EXPECT_EQ(f->edtDoknr->text(), QString::number(base));
  EXPECT_EQ(f->edtMappe->text(), stored(QStringLiteral("select navn from dokarkiv.mappe where id = 1")));
  EXPECT_EQ(f->memMerknad->toPlainText(), QStringLiteral("Opphavleg"));
  EXPECT_EQ(f->edtTittel->isVisibleTo(v), twin.tittel);
  EXPECT_EQ(v->DataSetByName(QStringLiteral("dsetJournalNrForDokument"))->recordCount(), 1);
  EXPECT_EQ(f->grdTema->cellText(0, 0), QStringLiteral("Fiske"));

  // The storage place of the document, the remark, the enclosure flag and the case of the logical
  // document are changed: nothing reaches the database before "Lagre".
  pickByKeys(f->cboOppbevaringssted, f->cboOppbevaringssted->itemText(f->cboOppbevaringssted->findData(3)));
  typeOver(f->memMerknad, QStringLiteral("Endra i visaren"));
  f->chkErVedlegg->click();
  f->pgcDokument->setCurrentWidget(f->tabSaker);
  pickByKeys(f->cboSak, f->cboSak->itemText(f->cboSak->findData(2)));
  EXPECT_EQ(value(QStringLiteral("select id_oppbevaringssted from dokarkiv.fysisk_dokument where doknr = %1")),
            QStringLiteral("1"));
  EXPECT_EQ(value(QStringLiteral("select merknad from dokarkiv.logisk_dokument where id = %1")),
            QStringLiteral("Opphavleg"));

  questions.asked.clear();
  questions.expect({QStringLiteral("oppdatere (fysisk) dokument med doknr=%1").arg(base),
                    QStringLiteral("oppdatere logisk_dokument med id=%1").arg(base),
                    QStringLiteral("Oppdatere sak i dokument?")},
                   QMessageBox::Yes);
  save(v);
  EXPECT_EQ(value(QStringLiteral("select id_oppbevaringssted from dokarkiv.fysisk_dokument where doknr = %1")),
            QStringLiteral("3"));
  EXPECT_EQ(value(QStringLiteral("select merknad || ' ' || er_vedlegg from dokarkiv.logisk_dokument where id = %1")),
            QStringLiteral("Endra i visaren 1"));
  EXPECT_EQ(value(QStringLiteral(
                "select sak_id || ' ' || hendelse_id from dokarkiv.sak_i_dokument where sak_i_dokument_id = %1")),
            QStringLiteral("2 2"));
  // Each part asked its own question, and the journal numbers and the rest stayed as they were.
  EXPECT_EQ(questions.asked.size(), 3) << questions.asked.join(u'\n').toStdString();
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.journalnr_for_dokument where logisk_dokument_id = %1")),
            QStringLiteral("1"));
  EXPECT_FALSE(session()->inTransaction());

  // A new theme for the case, typed into its list and saved with the rest.
  f->navTema->button(widgets::DataNavigator::Insert)->click();
  db::DataSet* tema = v->DataSetByName(QStringLiteral("dsetTemaForSakIDokument"));
  ASSERT_EQ(tema->state(), db::DataSetState::Insert);
  tema->fieldByName(QStringLiteral("BESKRIVELSE")).setValue(QStringLiteral("Jordbruk"));
  questions.expect(QStringLiteral("Nytt tema for sak i dokument?"), QMessageBox::Yes);
  save(v);
  EXPECT_EQ(value(QStringLiteral(
                "select string_agg(beskrivelse, ',' order by beskrivelse) from dokarkiv.tema_for_sak_i_dokument "
                "where sak_i_dokument_id = %1")),
            QStringLiteral("Fiske,Jordbruk"));
  EXPECT_FALSE(session()->inTransaction());
}

// Stepping to the next document shows its lookups and flags at once, without emptying and
// disabling them on the way while its data sets are read.
TEST_P(ArchiveDocumentViewerTest, TheLookupsFollowTheDocumentsSteppedThrough) {
  TfrmFysiskDokument* v = open({QString::number(base), QString::number(base + 1)});
  auto* f = v->Form();
  const QList<QWidget*> controls{f->cboOppbevaringssted, f->cboDokumentType, f->chkErVedlegg};
  EnabledChanges changes;
  for (QWidget* c : controls) changes.watch(c);
  EXPECT_EQ(f->cboOppbevaringssted->currentData().toInt(), 1);
  EXPECT_EQ(f->cboDokumentType->currentData().toInt(), 1);
  f->memMerknad->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(f->edtDoknr->text(), QString::number(base + 1));
  EXPECT_EQ(f->cboOppbevaringssted->currentData().toInt(), 2);
  EXPECT_EQ(f->cboDokumentType->currentData().toInt(), 2);
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(f->cboOppbevaringssted->currentData().toInt(), 1);
  EXPECT_EQ(f->cboDokumentType->currentData().toInt(), 1);
  for (QWidget* c : controls) EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
  EXPECT_EQ(changes.seen, 0) << "disabled and enabled again on the way";
}

TEST_P(ArchiveDocumentViewerTest, DiscardedEditsLeaveNothingAndTheNextDocumentShows) {
  TfrmFysiskDokument* v = open({QString::number(base), QString::number(base + 1)});
  auto* f = v->Form();
  typeOver(f->memMerknad, QStringLiteral("Skal bort"));
  // A journal number is pending like the rest: "Angre" drops it too.
  f->navJournalnr->button(widgets::DataNavigator::Insert)->click();
  v->DataSetByName(QStringLiteral("dsetJournalNrForDokument"))
      ->fieldByName(QStringLiteral("JOURNALNR"))
      .setValue(QStringLiteral("J-ny"));
  f->actAngre->trigger();
  EXPECT_EQ(f->memMerknad->toPlainText(), QStringLiteral("Opphavleg"));
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.journalnr_for_dokument where logisk_dokument_id = %1")),
            QStringLiteral("1"));
  EXPECT_FALSE(session()->inTransaction());

  // Alt+Right with an unsaved journal number asks; "Nei" drops it and the next document shows.
  f->navJournalnr->button(widgets::DataNavigator::Insert)->click();
  v->DataSetByName(QStringLiteral("dsetJournalNrForDokument"))
      ->fieldByName(QStringLiteral("JOURNALNR"))
      .setValue(QStringLiteral("J-nei"));
  questions.asked.clear();
  questions.expect(QStringLiteral("Ønsker du å lagre endringene"), QMessageBox::No);
  f->memMerknad->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  ASSERT_EQ(questions.asked.size(), 1);
  EXPECT_EQ(questions.asked.at(0), QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?"));
  EXPECT_EQ(f->edtDoknr->text(), QString::number(base + 1));
  EXPECT_EQ(f->memMerknad->toPlainText(), QStringLiteral("Andre"));
  EXPECT_EQ(
      value(QStringLiteral(
          "select count(*) from dokarkiv.journalnr_for_dokument where journalnr like 'J-n%%' and logisk_dokument_id = %1")),
      QStringLiteral("0"));
  EXPECT_FALSE(session()->inTransaction());

  // Alt+Left back; a "Ja" at the question saves what was typed.
  typeOver(f->memMerknad, QStringLiteral("Lagra ved spørsmålet"));
  questions.expect(QStringLiteral("Ønsker du å lagre endringene"), QMessageBox::Yes)
      .expect(QStringLiteral("oppdatere logisk_dokument med id=%1").arg(base + 1), QMessageBox::Yes);
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(f->edtDoknr->text(), QString::number(base));
  EXPECT_EQ(stored(QStringLiteral("select merknad from dokarkiv.logisk_dokument where id = %1").arg(base + 1)),
            QStringLiteral("Lagra ved spørsmålet"));
}

TEST_P(ArchiveDocumentViewerTest, ARefusedDetailLeavesNothingSavedUntilItIsCorrected) {
  // The site's database refuses a remark of its own choosing (a rule the client cannot know).
  refusals.add(
      QStringLiteral("logisk_dokument"), QStringLiteral("update"),
      QStringLiteral("new.merknad = 'AVVIS' and new.fysisk_dokument_nr between %1 and %2").arg(base).arg(base + 99),
      QStringLiteral("Merknaden er avvist"));
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  pickByKeys(f->cboOppbevaringssted, f->cboOppbevaringssted->itemText(f->cboOppbevaringssted->findData(4)));
  typeOver(f->memMerknad, QStringLiteral("AVVIS"));
  questions.asked.clear();
  questions.expect({QStringLiteral("oppdatere (fysisk) dokument med doknr=%1").arg(base),
                    QStringLiteral("oppdatere logisk_dokument med id=%1").arg(base)},
                   QMessageBox::Yes);
  save(v);
  EXPECT_TRUE(questions.asked.join(u'\n').contains(QStringLiteral("Merknaden er avvist")))
      << questions.asked.join(u'\n').toStdString();
  // Neither the document nor its detail is stored; the typed text is still there to correct.
  EXPECT_EQ(value(QStringLiteral("select id_oppbevaringssted from dokarkiv.fysisk_dokument where doknr = %1")),
            QStringLiteral("1"));
  EXPECT_EQ(value(QStringLiteral("select merknad from dokarkiv.logisk_dokument where id = %1")),
            QStringLiteral("Opphavleg"));
  EXPECT_EQ(f->memMerknad->toPlainText(), QStringLiteral("AVVIS"));
  // Corrected and saved again: both together.
  typeOver(f->memMerknad, QStringLiteral("Godkjent"));
  questions.expect(QStringLiteral("oppdatere logisk_dokument med id=%1").arg(base), QMessageBox::Yes);
  save(v);
  EXPECT_EQ(value(QStringLiteral("select id_oppbevaringssted from dokarkiv.fysisk_dokument where doknr = %1")),
            QStringLiteral("4"));
  EXPECT_EQ(value(QStringLiteral("select merknad from dokarkiv.logisk_dokument where id = %1")),
            QStringLiteral("Godkjent"));
  EXPECT_FALSE(session()->inTransaction());
}

TEST_P(ArchiveDocumentViewerTest, AnotherUsersLockRefusesTheEditAndLeavesNothingPending) {
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  // Another user is editing the document: the row is locked in their open transaction.
  auto other = newSession();
  db::Query lock(other.get());
  lock.setSql(QStringLiteral("update dokarkiv.fysisk_dokument set kartnr = 'L' where doknr = %1").arg(base));
  lock.execute();
  questions.asked.clear();
  pickByKeys(f->cboOppbevaringssted, f->cboOppbevaringssted->itemText(f->cboOppbevaringssted->findData(3)));
  EXPECT_TRUE(saidIn(questions.asked, kLockedWords)) << questions.asked.join(u'\n').toStdString();
  EXPECT_EQ(v->DataSetByName(QStringLiteral("dsetFysiskDokument"))->state(), db::DataSetState::Browse);
  EXPECT_EQ(f->cboOppbevaringssted->currentData().toInt(), 1);
  other->rollback();
  // Once the lock is gone the same edit goes through.
  pickByKeys(f->cboOppbevaringssted, f->cboOppbevaringssted->itemText(f->cboOppbevaringssted->findData(3)));
  questions.expect(QStringLiteral("oppdatere (fysisk) dokument med doknr=%1").arg(base), QMessageBox::Yes);
  save(v);
  EXPECT_EQ(value(QStringLiteral("select id_oppbevaringssted from dokarkiv.fysisk_dokument where doknr = %1")),
            QStringLiteral("3"));
}

TEST_P(ArchiveDocumentViewerTest, ALostConnectionIsToldAndNothingIsSaved) {
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  typeOver(f->memMerknad, QStringLiteral("Tapt"));
  ASSERT_TRUE(terminateBackend(session()->sessionId()));
  questions.asked.clear();
  // Asked before anything reaches the server; then told the connection is gone, and offered to log
  // on again, which is declined.
  questions.expect(QStringLiteral("oppdatere logisk_dokument med id=%1").arg(base), QMessageBox::Yes)
      .expect(QStringLiteral("Vil du logge på igjen?"), QMessageBox::No);
  save(v);
  EXPECT_FALSE(questions.asked.isEmpty());
  EXPECT_EQ(value(QStringLiteral("select merknad from dokarkiv.logisk_dokument where id = %1")),
            QStringLiteral("Opphavleg"));
  // The viewer is still there and shows the next object it is asked for.
  EXPECT_TRUE(f->pgcDokument->isVisible());
}

TEST_P(ArchiveDocumentViewerTest, ANumberWithoutDocumentShowsNothingToAttachTo) {
  TfrmFysiskDokument* v = open({QString::number(base + 50)});
  EXPECT_FALSE(v->DocumentExists());
  EXPECT_FALSE(v->HasCurrentObject());
  QString id;
  v->GetCurrentObjectID(id);
  EXPECT_TRUE(id.isEmpty());
  EXPECT_TRUE(opened.join(u'\n').contains(QStringLiteral("finnes ikke"))) << opened.join(u'\n').toStdString();
  EXPECT_EQ(v->DataSetByName(QStringLiteral("dsetSideKopi"))->active(), false);
}

TEST_P(ArchiveDocumentViewerTest, ThePagesAreListedAndSteppedThroughWithAMissingThumbnailIncluded) {
  // Demo document 1003 has two pages, the second without thumbnail; 1030 a scan and a display copy.
  TfrmFysiskDokument* v = open({QStringLiteral("1003"), QStringLiteral("1030")});
  auto* f = v->Form();
  QStringList shown;
  QObject::connect(v, &TfrmFysiskDokument::sideVist, v, [&](const QString& id) { shown << id; });
  f->pgcDokument->setCurrentWidget(f->tabKopier);
  EXPECT_EQ(shown, QStringList{QStringLiteral("0")});
  EXPECT_EQ(v->PageCountText(), QStringLiteral("2"));
  db::DataSet* pages = v->DataSetByName(QStringLiteral("dsetSideKopi"));
  ASSERT_EQ(pages->recordCount(), 2);
  EXPECT_EQ(f->grdSideKopi->cellText(1, 0), QStringLiteral("1"));
  EXPECT_EQ(f->grdSideKopi->cellText(1, 1), QStringLiteral("2"));
  EXPECT_TRUE(v->NextPage());
  EXPECT_TRUE(v->NextPage());
  EXPECT_FALSE(v->NextPage());
  EXPECT_TRUE(v->PreviousPage());
  EXPECT_FALSE(v->PreviousPage());
  EXPECT_EQ(shown.size(), 4);
  EXPECT_EQ(shown.at(1), stored(QStringLiteral(
                             "select mediafil_id from dokarkiv.dokument_side where doknr = 1003 and sidenummer = 1")));
  EXPECT_EQ(shown.at(2), stored(QStringLiteral(
                             "select mediafil_id from dokarkiv.dokument_side where doknr = 1003 and sidenummer = 2")));
  EXPECT_EQ(v->VersionFilter(), 1);

  // The next document lists its page once per stored version.
  f->memMerknad->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(f->edtDoknr->text(), QStringLiteral("1030"));
  EXPECT_EQ(pages->recordCount(), 2);
  EXPECT_EQ(f->grdSideKopi->cellText(1, 0), QStringLiteral("1"));
  EXPECT_EQ(f->grdSideKopi->cellText(1, 1), QStringLiteral("1"));
  EXPECT_NE(f->grdSideKopi->cellText(2, 0), f->grdSideKopi->cellText(2, 1));
  EXPECT_FALSE(session()->inTransaction());
}

TEST_P(ArchiveDocumentViewerTest, TheViewerShowsADemoDocumentWithEveryTextWhole) {
  TfrmFysiskDokument* v = open({QStringLiteral("1033")});
  auto* f = v->Form();
  EXPECT_GE(v->DataSetByName(QStringLiteral("dsetAvsender"))->recordCount(), 1);
  EXPECT_GE(v->DataSetByName(QStringLiteral("dsetJournalNrForDokument"))->recordCount(), 2);
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(cutTexts(hosts.back().get()), QStringList{});
  EXPECT_TRUE(hosts.back()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_%1_dokument.png").arg(QLatin1String(twin.packageFile)))));
  // The pages with the first one shown in the page frame.
  f->pgcDokument->setCurrentWidget(f->tabKopier);
  v->EnkeltBilde()->findChild<QAction*>(QStringLiteral("actNeste"))->trigger();
  EXPECT_GT(v->EnkeltBilde()->CurrentMediaFile(), 0);
  ASSERT_TRUE(waitForQueued());
  EXPECT_TRUE(hosts.back()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_%1.png").arg(QLatin1String(twin.packageFile)))));
  // The photographs of the document.
  f->pgcDokument->setCurrentWidget(f->tabMediagrupper);
  ASSERT_TRUE(waitForQueued());
  EXPECT_TRUE(hosts.back()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_%1_mediagrupper.png").arg(QLatin1String(twin.packageFile)))));
  f->pgcDokument->setCurrentWidget(f->tabSaker);
  ASSERT_TRUE(waitForQueued());
  EXPECT_TRUE(hosts.back()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_%1_saker.png").arg(QLatin1String(twin.packageFile)))));
}

// Under the result grid of a narrow search window the viewer gets less room than its form wants:
// the tabs' fields scroll into view instead of being cut off at the window's edge.
TEST_P(ArchiveDocumentViewerTest, InANarrowWindowEveryFieldScrollsIntoViewInsteadOfBeingCutOff) {
  // The header above the tabs (thumbnail, number, folder, storage place) needs some 560 pixels.
  const QSize narrow(600, 420);
  TfrmFysiskDokument* v = open({QString::number(base)}, narrow);
  auto* f = v->Form();
  EXPECT_LE(hosts.back()->width(), narrow.width()) << "the form forces the window wider";
  for (QWidget* tab : {f->tabDokument, f->tabSaker}) {
    f->pgcDokument->setCurrentWidget(tab);
    auto* area = tab->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr) << tab->objectName().toStdString();
    int fields = 0;
    for (QWidget* field : area->widget()->findChildren<QWidget*>()) {
      // The form's own controls, not the parts Qt builds inside them.
      const QString name = field->objectName();
      if (!field->isVisibleTo(area->widget()) || field->focusPolicy() == Qt::NoFocus || name.isEmpty() ||
          name.startsWith(u"qt_"))
        continue;
      ++fields;
      area->ensureWidgetVisible(field, 0, 0);
      const QRect shown(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
      EXPECT_TRUE(area->viewport()->rect().intersects(shown)) << field->objectName().toStdString();
      EXPECT_LE(shown.left(), area->viewport()->width()) << field->objectName().toStdString();
    }
    EXPECT_GT(fields, 3) << tab->objectName().toStdString();
    area->ensureVisible(0, 0);
    EXPECT_TRUE(hosts.back()->grab().save(
        QDir(artifactDir())
            .filePath(
                QStringLiteral("viewer_%1_narrow_%2.png").arg(QLatin1String(twin.packageFile), tab->objectName()))));
  }
}

INSTANTIATE_TEST_SUITE_P(Twins, ArchiveDocumentViewerTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(twins().at(size_t(info.param)).name);
                         });

}  // namespace

namespace {

// The person search binds what is typed: a name with a quote finds the person, and the person
// chosen becomes a new sender that is saved with the document.
TEST_P(ArchiveDocumentViewerTest, APersonFoundByATypedNameWithAQuoteBecomesASender) {
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  QStringList seen;
  questions.other = [&](QDialog& dialog) {
    seen << QString::fromLatin1(dialog.metaObject()->className());
    auto* text = dialog.findChild<QLineEdit*>();
    if (!text) return false;
    text->setText(QStringLiteral("o'neill"));
    // F5 searches; the one row found is the focused one, and OK picks it.
    for (QAction* a : dialog.actions())
      if (a->shortcut() == QKeySequence(Qt::Key_F5)) a->trigger();
    seen << QStringLiteral("picked");
    dialog.done(1);
    return true;
  };
  f->navAvsender->button(widgets::DataNavigator::Insert)->click();
  db::DataSet* avsender = v->DataSetByName(QStringLiteral("dsetAvsender"));
  EXPECT_EQ(avsender->state(), db::DataSetState::Insert) << seen.join(u'\n').toStdString();
  EXPECT_EQ(avsender->fieldByName(QStringLiteral("JURIDISK_PERSON_ID")).asInteger(), 8)
      << seen.join(u'\n').toStdString();
  questions.expect(QStringLiteral("Ny avsender?"), QMessageBox::Yes);
  save(v);
  EXPECT_EQ(value(QStringLiteral(
                "select string_agg(juridisk_person_id::text, ',' order by juridisk_person_id) from dokarkiv.avsender "
                "where logisk_dokument = %1")),
            QStringLiteral("1,8"));
}

// A name typed into a sender's name cell is looked up when the user leaves the cell: the search
// starts from what was typed, and the person chosen replaces the row's, saved with the document.
TEST_P(ArchiveDocumentViewerTest, LeavingTheSendersNameCellSearchesForTheTypedName) {
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  QStringList seen;
  QString started;
  questions.other = [&](QDialog& dialog) {
    seen << dialog.windowTitle();
    auto* text = dialog.findChild<QLineEdit*>();
    if (!text) return false;
    started = text->text();
    text->setText(QStringLiteral("o'neill"));
    for (QAction* a : dialog.actions())
      if (a->shortcut() == QKeySequence(Qt::Key_F5)) a->trigger();
    dialog.done(1);
    return true;
  };
  f->pgcDokument->setCurrentWidget(f->tabDokument);
  QAbstractItemView* grid = f->grdAvsender->view();
  const int name = f->grdAvsender->findColumnByField(QStringLiteral("NAVN"));
  ASSERT_GE(name, 0);
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, name));
  QTest::keyClick(grid, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr) << "the name cell takes a typed name";
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("o'n"));
  EXPECT_TRUE(seen.isEmpty()) << "nothing is searched while the user types";
  QTest::keyClick(editor, Qt::Key_Tab);
  ASSERT_TRUE(waitUntil([&] { return !started.isEmpty(); }, 5000)) << seen.join(u'\n').toStdString();
  EXPECT_EQ(started, QStringLiteral("o'n"));
  EXPECT_EQ(seen.value(0), QStringLiteral("Søk etter person"));
  db::DataSet* avsender = v->DataSetByName(QStringLiteral("dsetAvsender"));
  EXPECT_EQ(avsender->recordCount(), 1) << "the row's person is replaced, no row added";
  EXPECT_EQ(avsender->fieldByName(QStringLiteral("JURIDISK_PERSON_ID")).asInteger(), 8);
  questions.expect(QStringLiteral("Oppdatere avsender?"), QMessageBox::Yes);
  save(v);
  EXPECT_EQ(value(QStringLiteral(
                "select string_agg(juridisk_person_id::text, ',' order by juridisk_person_id) from dokarkiv.avsender "
                "where logisk_dokument = %1")),
            QStringLiteral("8"));
}

}  // namespace

namespace {

// The page frame on "Kopier" shows the page the list steps to: blank first, then each page by its
// own previous and next, and blank again for a document without pages.
TEST_P(ArchiveDocumentViewerTest, ThePageFrameShowsThePagesItStepsThrough) {
  TfrmFysiskDokument* v = open({QStringLiteral("1003"), QString::number(base)});
  auto* f = v->Form();
  TframeImageEnSingleImage* frame = v->EnkeltBilde();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), f->pnlEnkeltBilde);
  f->pgcDokument->setCurrentWidget(f->tabKopier);
  EXPECT_EQ(frame->CurrentMediaFile(), 0);
  // The frame's own buttons, shown in its tool bar at the window's size (not in its overflow menu).
  auto* bar = frame->findChild<QToolBar*>(QStringLiteral("tbVerktoy"));
  ASSERT_NE(bar, nullptr);
  QWidget* nesteKnapp = bar->widgetForAction(frame->findChild<QAction*>(QStringLiteral("actNeste")));
  QWidget* forrigeKnapp = bar->widgetForAction(frame->findChild<QAction*>(QStringLiteral("actForrige")));
  ASSERT_NE(nesteKnapp, nullptr);
  ASSERT_NE(forrigeKnapp, nullptr);
  ASSERT_TRUE(nesteKnapp->isVisible());
  ASSERT_TRUE(forrigeKnapp->isVisible());
  EXPECT_TRUE(bar->rect().contains(nesteKnapp->geometry()));
  const auto click = [](QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); };
  const auto page = [](int nr) {
    return stored(
               QStringLiteral("select mediafil_id from dokarkiv.dokument_side where doknr = 1003 and sidenummer = %1")
                   .arg(nr))
        .toLongLong();
  };
  click(nesteKnapp);
  EXPECT_EQ(frame->CurrentMediaFile(), page(1));
  click(nesteKnapp);
  EXPECT_EQ(frame->CurrentMediaFile(), page(2));
  // Past the last page the frame keeps the page it shows.
  click(nesteKnapp);
  EXPECT_EQ(frame->CurrentMediaFile(), page(2));
  click(forrigeKnapp);
  EXPECT_EQ(frame->CurrentMediaFile(), page(1));
  EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join(u'\n').toStdString();

  // A document without pages: the frame is blank and stays so.
  f->memMerknad->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  ASSERT_EQ(f->edtDoknr->text(), QString::number(base));
  f->pgcDokument->setCurrentWidget(f->tabKopier);
  EXPECT_EQ(frame->CurrentMediaFile(), 0);
  click(nesteKnapp);
  EXPECT_EQ(frame->CurrentMediaFile(), 0);
}

// The media groups of the document follow the document shown; a number without a document
// shows none.
TEST_P(ArchiveDocumentViewerTest, TheMediaGroupsFollowTheDocument) {
  TfrmFysiskDokument* v = open({QStringLiteral("1003"), QString::number(base), QString::number(base + 50)});
  auto* f = v->Form();
  TfraMediaGruppeEnhet_Enkel* groups = v->MediaGrupper();
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(groups->parentWidget(), f->pnlMediaGruppe);
  f->pgcDokument->setCurrentWidget(f->tabMediagrupper);
  EXPECT_EQ(groups->ShownKey(), QStringLiteral("1003"));
  EXPECT_TRUE(groups->ListingError().isEmpty()) << groups->ListingError().toStdString();
  const int linked = stored(QStringLiteral("select count(*) from oxa_felles.mediagruppe_eksterntobjekt "
                                           "where tabell_id = %1 and rad_id = 1003")
                                .arg(groups->LinkTableID()))
                         .toInt();
  groups->Photographs()->fetchAll();
  EXPECT_EQ(groups->Photographs()->recordCount(), linked);
  EXPECT_FALSE(groups->HasPendingChanges());
  f->memMerknad->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(groups->ShownKey(), QString::number(base));
  EXPECT_EQ(groups->Photographs()->recordCount(), 0);
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(groups->ShownKey().isEmpty());
  // Saving the document goes through the frame without anything of its own to save.
  questions.asked.clear();
  EXPECT_FALSE(session()->inTransaction());
}

// "Vis stedvelger" opens the picker for the municipality of the document's folder; the place
// added waits for "Lagre" with the rest of the document.
TEST_P(ArchiveDocumentViewerTest, ThePlacePickerAddsAPlaceToTheCaseThatIsSavedWithTheDocument) {
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  f->pgcDokument->setCurrentWidget(f->tabSaker);
  ASSERT_TRUE(f->btnVisStedvelger->isEnabled());
  const QString kommune = stored(QStringLiteral("select a.id_kommune from dokarkiv.mappe m join dokarkiv.admsted1 a "
                                                "on a.id_sted = m.id_admsted1 where m.id = 1"));
  QString title;
  bool limited = false;
  QVariant added;
  int listed = -1;
  questions.other = [&](QDialog& dialog) {
    title = dialog.windowTitle();
    auto* picker = qobject_cast<TfrmToparkStedVelger*>(&dialog);
    if (!picker) return false;
    dialog.resize(700, 420);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    limited = dialog.findChild<QCheckBox*>(QStringLiteral("chkBegrensTilKommune"))->isChecked();
    picker->Steder()->fetchAll();
    listed = picker->Steder()->recordCount();
    // A place other than the one the case has, from the end of the list, clicked and added.
    auto* grid = dialog.findChild<widgets::DataGrid*>(QStringLiteral("gridSteder"));
    QTreeView* view = grid->view();
    for (int row = view->model()->rowCount() - 1; row >= 0; --row) {
      view->scrollTo(view->model()->index(row, 0));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
      added = picker->Steder()->fieldByName(QStringLiteral("ID_STED")).value();
      if (added.toInt() != 101) break;
    }
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnLeggTil")), Qt::LeftButton);
    dialog.reject();
    return true;
  };
  // The place added in the picker is posted into the window's transaction at once.
  questions.expect(QStringLiteral("Nytt sted for sak i dokument?"), QMessageBox::Yes);
  QTest::mouseClick(f->btnVisStedvelger, Qt::LeftButton);
  EXPECT_EQ(title, QStringLiteral("Stedvelger"));
  EXPECT_TRUE(limited);
  EXPECT_EQ(listed, stored(QStringLiteral("select count(*) from dokarkiv.admsted1 where id_kommune = %1").arg(kommune))
                        .toInt());
  ASSERT_TRUE(added.isValid());
  const QString places = QStringLiteral(
      "select string_agg(id_sted::text, ',' order by id_sted) from dokarkiv.sted_for_sak_i_dokument "
      "where sak_i_dokument_id = %1");
  EXPECT_EQ(value(places), QStringLiteral("101")) << "nothing stored before Lagre";
  questions.other = {};
  save(v);
  const QStringList expected = QStringList{QStringLiteral("101"), added.toString()};
  QStringList sorted = expected;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  EXPECT_EQ(value(places), sorted.join(u',')) << questions.asked.join(u'\n').toStdString();
  EXPECT_FALSE(session()->inTransaction());
}

// "Ny Person" in the person search makes the person, puts it into the new sender row and closes
// the search; the sender is saved with the document. Cancelling the new person keeps the search.
TEST_P(ArchiveDocumentViewerTest, ANewPersonFromThePersonSearchBecomesASender) {
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  const QString navn = QStringLiteral("Ny avsendar %1").arg(base);
  adminExec(QStringLiteral("delete from dokarkiv.juridisk_person where navn = '%1'").arg(navn));
  int searches = 0;
  int personDialogs = 0;
  bool cancelFirst = true;
  questions.other = [&](QDialog& dialog) {
    if (dialog.windowTitle() == QStringLiteral("Ny person")) {
      ++personDialogs;
      auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edtNavn"));
      EXPECT_EQ(edit->text(), navn);
      if (cancelFirst) {
        cancelFirst = false;
        dialog.reject();
        return true;
      }
      dialog.accept();
      return true;
    }
    auto* text = dialog.findChild<QLineEdit*>();
    QPushButton* ny = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Ny Person")) ny = b;
    if (!text || !ny) return false;
    ++searches;
    text->setText(navn);
    EXPECT_TRUE(ny->isEnabled());
    // Cancelled: the search stays; the second time the person is made.
    ny->click();
    EXPECT_EQ(dialog.result(), 0);
    ny->click();
    return true;
  };
  f->navAvsender->button(widgets::DataNavigator::Insert)->click();
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(personDialogs, 2);
  const QString id = stored(QStringLiteral("select id from dokarkiv.juridisk_person where navn = '%1'").arg(navn));
  ASSERT_FALSE(id.isEmpty()) << questions.asked.join(u'\n').toStdString();
  db::DataSet* avsender = v->DataSetByName(QStringLiteral("dsetAvsender"));
  EXPECT_EQ(avsender->state(), db::DataSetState::Insert);
  EXPECT_EQ(avsender->fieldByName(QStringLiteral("JURIDISK_PERSON_ID")).asString(), id);
  EXPECT_EQ(avsender->fieldByName(QStringLiteral("NAVN")).asString(), navn);
  questions.other = {};
  questions.expect(QStringLiteral("Ny avsender?"), QMessageBox::Yes);
  save(v);
  EXPECT_EQ(value(QStringLiteral(
                "select string_agg(juridisk_person_id::text, ',' order by juridisk_person_id) from dokarkiv.avsender "
                "where logisk_dokument = %1")),
            QStringLiteral("1,") + id);
  adminExec(
      QStringLiteral(
          "delete from dokarkiv.avsender where juridisk_person_id = %1; delete from dokarkiv.juridisk_person where id = %1")
          .arg(id));
}

// "Alle sider" saves the pages of the document in the chosen versions as one TIFF file; a file
// dialog cancelled writes nothing.
TEST_P(ArchiveDocumentViewerTest, AllPagesAreSavedAsOneTiffFile) {
  TfrmFysiskDokument* v = open({QStringLiteral("1003")});
  auto* f = v->Form();
  f->pgcDokument->setCurrentWidget(f->tabKopier);
  ASSERT_TRUE(f->actLagreAlleSider->isEnabled());
  ASSERT_TRUE(f->actSkrivUtAlleSider->isEnabled());
  // Saving and printing are both "Alle sider"; the buttons' pictures tell them apart.
  EXPECT_EQ(f->btnLagreAlleSider->text(), f->btnSkrivUtAlleSider->text());
  const QImage saveIcon = f->btnLagreAlleSider->icon().pixmap(16).toImage(),
               printIcon = f->btnSkrivUtAlleSider->icon().pixmap(16).toImage();
  EXPECT_FALSE(saveIcon.isNull());
  EXPECT_FALSE(printIcon.isNull());
  EXPECT_NE(saveIcon, printIcon);
  EXPECT_EQ(f->btnSkrivUtAlleSider->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("sider"));
  QStringList filters;
  bool cancel = true;
  questions.other = [&](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files) return false;
    filters = files->nameFilters();
    if (cancel) {
      dialog.reject();
      return true;
    }
    files->selectFile(file);
    static_cast<QDialog*>(files)->accept();
    return true;
  };
  QTest::mouseClick(f->btnLagreAlleSider, Qt::LeftButton);
  EXPECT_EQ(filters, QStringList{QStringLiteral("TIFF Bitmap (TIF) (*.tif)")});
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  cancel = false;
  QTest::mouseClick(f->btnLagreAlleSider, Qt::LeftButton);
  // The save runs behind its progress window; the file is there when the window has gone.
  QFile written(file + QStringLiteral(".tif"));
  EXPECT_TRUE(waitUntil([&] { return !pageJobWindow() && written.exists(); }, 60000))
      << QDir(dir.path()).entryList().join(u',').toStdString() << " " << questions.asked.join(u'\n').toStdString();
  ASSERT_TRUE(written.open(QIODevice::ReadOnly))
      << QDir(dir.path()).entryList().join(u',').toStdString() << " " << questions.asked.join(u'\n').toStdString();
  const QByteArray head = written.read(4);
  EXPECT_TRUE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4));
  // Every page of the document is in the file, one TIFF page each.
  const int pages = stored(QStringLiteral(
                               "select count(distinct sidenummer) from dokarkiv.dokument_side where doknr = 1003"))
                        .toInt();
  ASSERT_GT(pages, 1) << "a document of several pages";
  EXPECT_EQ(infoOf(written.fileName()).pages, pages);
  for (int page = 0; page < pages; ++page) EXPECT_GT(infoOf(written.fileName(), page).width, 0u) << "page " << page + 1;
}

// "Avbryt" while "Alle sider" saves: the progress window stays up, blocking the program's other
// windows, until the save has stopped; then no file is there, nothing is said, and the viewer takes
// the user's clicks again: the next save writes the whole document. The pages are held back by a
// lock on the picture table while the user presses "Avbryt".
TEST_P(ArchiveDocumentViewerTest, AvbrytWhileAllPagesAreSavedLeavesNoFile) {
  TfrmFysiskDokument* v = open({QStringLiteral("1003")});
  auto* f = v->Form();
  f->pgcDokument->setCurrentWidget(f->tabKopier);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("sider.tif"));
  questions.other = [&](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files) return false;
    files->selectFile(file);
    static_cast<QDialog*>(files)->accept();
    return true;
  };
  auto locker = newSession();
  locker->executeRaw("begin; lock table oxa_felles.media_fil in access exclusive mode");
  QTest::mouseClick(f->btnLagreAlleSider, Qt::LeftButton);
  ASSERT_TRUE(waitUntilLockWaiting(QStringLiteral("query like '%dokument_sider%' or query like '%media_fil%'")));
  QProgressDialog* progress = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    progress = pageJobWindow();
    return progress && progress->isVisible();
  })) << questions.asked.join(u'\n').toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), progress);
  // The viewer's own button does not start a second save meanwhile.
  clickInWindow(f->btnLagreAlleSider);
  QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(progress->labelText(), QStringLiteral("Avbryter etter siden som behandles nå ..."));
  progress->grab().save(QDir(artifactDir()).filePath(QStringLiteral("alle_sider_avbryter_%1.png").arg(GetParam())));
  locker->executeRaw("commit");
  ASSERT_TRUE(waitUntil([&] { return !pageJobWindow(); }, 60000));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u',').toStdString();
  EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join(u'\n').toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  clickInWindow(f->btnLagreAlleSider);
  EXPECT_TRUE(waitUntil([&] { return !pageJobWindow() && QFileInfo::exists(file); }, 60000))
      << questions.asked.join(u'\n').toStdString();
  EXPECT_EQ(infoOf(file).pages,
            stored(QStringLiteral("select count(distinct sidenummer) from dokarkiv.dokument_side where doknr = 1003"))
                .toInt());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sider.tif")});
}

// The files-to-server windows are offered to the archive's editors by both viewers, and work on
// the archive's document table, whichever of the archive's tables the viewer shows.
TEST_P(ArchiveDocumentViewerTest, TheFilesToServerWindowsWorkOnTheArchivesDocumentTable) {
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  EXPECT_TRUE(f->actFilerTilServer->isVisible());
  EXPECT_TRUE(f->actMangeTilServer->isVisible());
  ASSERT_TRUE(f->actFilerTilServer->isEnabled());
  f->actFilerTilServer->trigger();
  TfrmFilerTilServer* window = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* candidate = qobject_cast<TfrmFilerTilServer*>(w); candidate && candidate->isVisible()) window = candidate;
  ASSERT_NE(window, nullptr) << questions.asked.join(u'\n').toStdString();
  EXPECT_EQ(window->Arkiv().tabellId, documentTableId());
  EXPECT_EQ(window->Arkiv().skjema, QStringLiteral("DOKARKIV"));
  window->parentWidget() && window->parentWidget()->inherits("QMdiSubWindow") ? window->parentWidget()->close()
                                                                              : window->close();
  // The window for many files is modal: it opens on the same table and is closed.
  int manyTable = 0;
  QTimer::singleShot(0, [&] {
    if (auto* many = qobject_cast<TfrmMultipleFilerTilServer*>(QApplication::activeModalWidget())) {
      manyTable = many->Arkiv().tabellId;
      many->reject();
    }
  });
  f->actMangeTilServer->trigger();
  EXPECT_EQ(manyTable, documentTableId());
}

// Opened with a document-viewer argument (as the folder tree opens a page): plain, on "Kopier",
// or on "Kopier" with one page copy shown; another view type is refused.
TEST_P(ArchiveDocumentViewerTest, TheViewerArgumentOpensTheDocumentOnAPage) {
  TfrmFysiskDokument* v = open({QStringLiteral("1030")});
  auto* f = v->Form();
  const QString page2 = stored(
      QStringLiteral("select min(mediafil_id) from dokarkiv.dokument_side where doknr = 1031 and sidenummer = 2"));
  ASSERT_FALSE(page2.isEmpty());
  auto argument = [](quint8 type, int id) {
    auto a = CreateObjectViewerArgument();
    a->SetExtraArgument(CreateToparkDocumentViewerArgument(type, id));
    return a;
  };
  v->ViewObject(QStringLiteral("1031"), argument(0, 0));
  EXPECT_EQ(f->pgcDokument->currentWidget(), f->tabDokument);
  v->ViewObject(QStringLiteral("1031"), argument(1, 0));
  EXPECT_EQ(f->pgcDokument->currentWidget(), f->tabKopier);
  EXPECT_EQ(v->ShownPage(), QStringLiteral("0"));
  f->pgcDokument->setCurrentWidget(f->tabDokument);
  v->ViewObject(QStringLiteral("1031"), argument(2, page2.toInt()));
  EXPECT_EQ(f->pgcDokument->currentWidget(), f->tabKopier);
  EXPECT_EQ(v->ShownPage(), page2);
  EXPECT_EQ(v->EnkeltBilde()->CurrentMediaFile(), page2.toLongLong());
  db::DataSet* pages = v->DataSetByName(QStringLiteral("dsetSideKopi"));
  EXPECT_EQ(pages->fieldByName(QStringLiteral("MEDIAFIL_ID")).asString(), page2);
  EXPECT_EQ(pages->fieldByName(QStringLiteral("SIDENR")).asInteger(), 2);
  try {
    v->ViewObject(QStringLiteral("1031"), argument(7, 0));
    ADD_FAILURE() << "an unknown view type is refused";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Ukjent ViewType"))) << e.what();
  }
  // The document is still shown, and the viewer goes on.
  EXPECT_EQ(v->CurrentDoknr(), 1031);
  v->ViewObject(QStringLiteral("1030"), nullptr);
  EXPECT_EQ(v->CurrentDoknr(), 1030);
}

// A page's default copy is its display version, in the page list as in the save of all pages:
// demo document 53012 keeps each page as a scan, a display copy (marked) and a black-and-white copy.
TEST_P(ArchiveDocumentViewerTest, ThePagesDefaultCopyIsItsDisplayVersion) {
  TfrmFysiskDokument* v = open({QStringLiteral("53012")});
  db::DataSet* pages = v->DataSetByName(QStringLiteral("dsetSideKopi"));
  pages->fetchAll();
  const QString shown = stored(
      QStringLiteral("select string_agg(mediafil_id::text, ',' order by sidenummer) from dokarkiv.dokument_side "
                     "where doknr = 53012 and fremvisning = '1'"));
  QStringList defaults;
  for (pages->first(); !pages->eof(); pages->next())
    if (pages->fieldByName(QStringLiteral("ER_DEFAULT")).value().toBool())
      defaults << pages->fieldByName(QStringLiteral("MEDIAFIL_ID")).asString();
  EXPECT_EQ(defaults.join(u','), shown);
  EXPECT_EQ(stored(QStringLiteral("select string_agg(bildeid::text, ',' order by sidenr) from "
                                  "dokarkiv.dokument_sider(%1, 53012, 1)")
                       .arg(documentTableId())),
            shown);
}

// The second viewer starts a new logical document in its date.
TEST_P(ArchiveDocumentViewerTest, TheSecondViewerStartsANewLogicalDocumentInItsDate) {
  TfrmFysiskDokument* v = open({QString::number(base)});
  auto* f = v->Form();
  QWidget* window = v->window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  f->navLogisk->button(widgets::DataNavigator::Insert)->click();
  EXPECT_EQ(f->dteDato->hasFocus(), !twin.tittel)
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
  f->actAngre->trigger();
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.logisk_dokument where fysisk_dokument_nr = %1")),
            QStringLiteral("1"));
}

}  // namespace

namespace {

// A new logical document with everything registered on it (a sender found by the person search,
// two journal numbers, a case with a theme and a place from the place picker) is saved with one
// "Lagre": a save the server refuses for the theme stores none of it, and the window keeps it all
// to correct; the corrected save stores it all together.
TEST_P(ArchiveDocumentViewerTest, ANewLogicalDocumentWithItsDetailsIsSavedTogetherOrNotAtAll) {
  // The site's database refuses a theme of its own choosing (a rule the client cannot know).
  refusals.add(QStringLiteral("tema_for_sak_i_dokument"), QStringLiteral("insert or update"),
               QStringLiteral("new.beskrivelse = 'AVVIS'"), QStringLiteral("Temaet er avvist"));
  const int doknr = base + 1;
  TfrmFysiskDokument* v = open({QString::number(doknr)});
  auto* f = v->Form();
  const QString logiske =
      QStringLiteral("select count(*) from dokarkiv.logisk_dokument where fysisk_dokument_nr = %1").arg(doknr);
  ASSERT_EQ(stored(logiske), QStringLiteral("1"));

  // The logical document: a date and a type.
  f->navLogisk->button(widgets::DataNavigator::Insert)->click();
  db::DataSet* logisk = v->DataSetByName(QStringLiteral("dsetLogiskDokument"));
  ASSERT_EQ(logisk->state(), db::DataSetState::Insert);
  logisk->fieldByName(QStringLiteral("DATO")).setValue(QDateTime(QDate(1907, 5, 6), QTime(0, 0)));
  pickByKeys(f->cboDokumentType, f->cboDokumentType->itemText(f->cboDokumentType->findData(2)));
  typeOver(f->memMerknad, QStringLiteral("Ny med alt"));

  // A sender found by a typed name in the person search.
  questions.other = [&](QDialog& dialog) {
    auto* picker = qobject_cast<TfrmToparkStedVelger*>(&dialog);
    if (picker) {
      // The first place of the document's municipality other than the one of the test's case.
      picker->Steder()->fetchAll();
      QTreeView* view = dialog.findChild<widgets::DataGrid*>(QStringLiteral("gridSteder"))->view();
      dialog.resize(700, 420);
      dialog.show();
      for (int row = 0; row < view->model()->rowCount(); ++row) {
        view->scrollTo(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
        if (picker->Steder()->fieldByName(QStringLiteral("ID_STED")).asInteger() != 101) break;
      }
      QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnLeggTil")), Qt::LeftButton);
      dialog.reject();
      return true;
    }
    auto* text = dialog.findChild<QLineEdit*>();
    if (!text) return false;
    text->setText(QStringLiteral("o'neill"));
    for (QAction* a : dialog.actions())
      if (a->shortcut() == QKeySequence(Qt::Key_F5)) a->trigger();
    dialog.done(1);
    return true;
  };
  f->navAvsender->button(widgets::DataNavigator::Insert)->click();
  ASSERT_EQ(
      v->DataSetByName(QStringLiteral("dsetAvsender"))->fieldByName(QStringLiteral("JURIDISK_PERSON_ID")).asInteger(),
      8)
      << questions.asked.join(u'\n').toStdString();

  // Two journal numbers; the first one posted needs its logical document made first.
  questions.expect(QStringLiteral("opprette et nytt logisk dokument?"), QMessageBox::Yes);
  db::DataSet* journal = v->DataSetByName(QStringLiteral("dsetJournalNrForDokument"));
  for (const QString& nr : {QStringLiteral("J-%1-a"), QStringLiteral("J-%1-b")}) {
    f->navJournalnr->button(widgets::DataNavigator::Insert)->click();
    ASSERT_EQ(journal->state(), db::DataSetState::Insert) << questions.asked.join(u'\n').toStdString();
    journal->fieldByName(QStringLiteral("JOURNALNR")).setValue(nr.arg(doknr));
    // Posted into the window's transaction, as the list's own post button does, before the next.
    f->navJournalnr->button(widgets::DataNavigator::Post)->click();
  }
  EXPECT_EQ(journal->recordCount(), 2) << "both numbers are listed: " << questions.asked.join(u'\n').toStdString();

  // A case with a theme and a place.
  f->pgcDokument->setCurrentWidget(f->tabSaker);
  f->navSak->button(widgets::DataNavigator::Insert)->click();
  db::DataSet* sak = v->DataSetByName(QStringLiteral("dsetSakIDokument"));
  ASSERT_EQ(sak->state(), db::DataSetState::Insert) << questions.asked.join(u'\n').toStdString();
  pickByKeys(f->cboSak, f->cboSak->itemText(f->cboSak->findData(2)));
  f->navTema->button(widgets::DataNavigator::Insert)->click();
  db::DataSet* tema = v->DataSetByName(QStringLiteral("dsetTemaForSakIDokument"));
  ASSERT_EQ(tema->state(), db::DataSetState::Insert) << questions.asked.join(u'\n').toStdString();
  tema->fieldByName(QStringLiteral("BESKRIVELSE")).setValue(QStringLiteral("AVVIS"));
  // The place is posted at once, the new case it belongs to made before it.
  questions.expect({QStringLiteral("Ny sak i dokument?"), QStringLiteral("Nytt sted for sak i dokument?")},
                   QMessageBox::Yes);
  QTest::mouseClick(f->btnVisStedvelger, Qt::LeftButton);
  db::DataSet* sted = v->DataSetByName(QStringLiteral("dsetStedForSakIDokument"));
  ASSERT_EQ(sted->recordCount(), 1) << questions.asked.join(u'\n').toStdString();
  const QString place = sted->fieldByName(QStringLiteral("ID_STED")).asString();
  // Nothing is stored before "Lagre".
  EXPECT_EQ(stored(logiske), QStringLiteral("1"));

  // The refused theme: the error is shown and nothing of the new document is stored.
  questions.other = {};
  questions.asked.clear();
  questions.expect({QStringLiteral("Ny avsender?"), QStringLiteral("Nytt tema for sak i dokument?")}, QMessageBox::Yes);
  save(v);
  EXPECT_TRUE(questions.asked.join(u'\n').contains(QStringLiteral("Temaet er avvist")))
      << questions.asked.join(u'\n').toStdString();
  EXPECT_EQ(stored(logiske), QStringLiteral("1"));
  EXPECT_EQ(stored(QStringLiteral("select count(*) from dokarkiv.journalnr_for_dokument where journalnr like 'J-%1-%%'")
                       .arg(doknr)),
            QStringLiteral("0"));
  EXPECT_EQ(tema->state(), db::DataSetState::Insert);
  EXPECT_EQ(tema->fieldByName(QStringLiteral("BESKRIVELSE")).asString(), QStringLiteral("AVVIS"));

  // Corrected and saved: everything together.
  tema->fieldByName(QStringLiteral("BESKRIVELSE")).setValue(QStringLiteral("Skogbruk"));
  questions.asked.clear();
  questions.expect(QStringLiteral("Nytt tema for sak i dokument?"), QMessageBox::Yes);
  save(v);
  EXPECT_FALSE(session()->inTransaction()) << questions.asked.join(u'\n').toStdString();
  EXPECT_EQ(stored(logiske), QStringLiteral("2"));
  const QString id = stored(
      QStringLiteral("select id from dokarkiv.logisk_dokument where fysisk_dokument_nr = %1 and merknad = 'Ny med alt'")
          .arg(doknr));
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(stored(QStringLiteral("select dato || ' ' || id_dokumenttype from dokarkiv.logisk_dokument where id = %1")
                       .arg(id)),
            QStringLiteral("1907-05-06 2"));
  EXPECT_EQ(
      stored(QStringLiteral(
                 "select string_agg(juridisk_person_id::text, ',') from dokarkiv.avsender where logisk_dokument = %1")
                 .arg(id)),
      QStringLiteral("8"));
  EXPECT_EQ(stored(QStringLiteral(
                       "select string_agg(journalnr, ',' order by journalnr) from dokarkiv.journalnr_for_dokument "
                       "where logisk_dokument_id = %1")
                       .arg(id)),
            QStringLiteral("J-%1-a,J-%1-b").arg(doknr))
      << stored(
             QStringLiteral(
                 "select string_agg(journalnr || ':' || logisk_dokument_id, ',') from dokarkiv.journalnr_for_dokument "
                 "where journalnr like 'J-%1-%%'")
                 .arg(doknr))
             .toStdString()
      << " id " << id.toStdString();
  const QString sakId = stored(
      QStringLiteral(
          "select sak_i_dokument_id from dokarkiv.sak_i_dokument where logisk_dokument_id = %1 and sak_id = 2")
          .arg(id));
  ASSERT_FALSE(sakId.isEmpty());
  EXPECT_EQ(
      stored(
          QStringLiteral(
              "select string_agg(beskrivelse, ',') from dokarkiv.tema_for_sak_i_dokument where sak_i_dokument_id = %1")
              .arg(sakId)),
      QStringLiteral("Skogbruk"));
  EXPECT_EQ(
      stored(
          QStringLiteral(
              "select string_agg(id_sted::text, ',') from dokarkiv.sted_for_sak_i_dokument where sak_i_dokument_id = %1")
              .arg(sakId)),
      place);
}

}  // namespace
