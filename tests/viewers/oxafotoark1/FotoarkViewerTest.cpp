// The photo archive's photo-sheet viewer in the search-and-browse window, as a registrar has it:
// the sheet table opened through the meta controller as the explorer opens it, the test's own
// sheets searched, a row double-clicked into the viewer; the sheet with its objects, places and
// values edited, saved and discarded together, the next and previous sheet shown, a sheet made
// and deleted (F5, behind its question), objects picked, made and dropped, places picked, the
// report written to a file, and the failures (a lock held by another user, a save the server
// refuses; a lost connection is the viewers' shared case, ViewerLostConnectionTest). The database is
// read by another session after each step.
#include "PhotoArchiveViewerFixture.h"

#include "F_StedVelger.h"
#include "Fra_Fotoark1.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using namespace oxa;
using namespace oxa::test;

namespace {

const QString kSaveQuestion = QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på fotokortet?");
const QString kDeleteQuestion = QStringLiteral("Er du sikker på at du ønsker å slette dette fotokortet?");

class FotoarkViewerTest : public PhotoArchiveViewerTest<TOXAVFotoark1> {
 protected:
  FotoarkViewerTest() : PhotoArchiveViewerTest("FOTOARK", "OXA_FOTOARK") {}
  void SetUp() override {
    ViewersWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Fotoark"));
    adminExec(QStringLiteral("insert into oxa_fotoark.fotoark (tittel, filmnr) "
                             "select '%1 ' || n, 'F-' || n from generate_series(0, 2) n")
                  .arg(marker));
    keys = stored(QStringLiteral("select string_agg(fotoark_id::text, ',' order by fotoark_id) "
                                 "from oxa_fotoark.fotoark where tittel like '%1 %%'")
                      .arg(marker))
               .split(u',');
    // The test's own objects, one with an apostrophe in its number.
    adminExec(QStringLiteral("insert into oxa_fotoark.gjenstand (museumsnr, unr, gjenstand, samling_id) values "
                             "('%1-A', '1', 'Ljå', 1), ('%1-B', null, 'Rive', 2), ('O''%1-C', null, 'Kiste', 3)")
                  .arg(marker));
    objects = stored(QStringLiteral("select string_agg(gjenstand_id::text, ',' order by museumsnr) "
                                    "from oxa_fotoark.gjenstand where museumsnr like '%%%1%%'")
                         .arg(marker))
                  .split(u',');
    startRegistrar();
    SetFotoarkRapportfilAapner([this](const QString& fil) { opened << fil; });
  }
  void TearDown() override {
    SetFotoarkRapportfilAapner({});
    ViewersWindowTest::TearDown();
    adminExec(QStringLiteral("delete from oxa_fotoark.fotoark where tittel like '%1%%' or filmnr = '%1'").arg(marker));
    adminExec(QStringLiteral("delete from oxa_fotoark.gjenstand_paa_foto where gjenstand_id in "
                             "(select gjenstand_id from oxa_fotoark.gjenstand where museumsnr like '%%%1%%')")
                  .arg(marker));
    adminExec(QStringLiteral("delete from oxa_fotoark.gjenstand where museumsnr like '%%%1%%'").arg(marker));
  }
  QString storedSheet(const QString& key, const QString& column) {
    return stored(QStringLiteral("select %1 from oxa_fotoark.fotoark where fotoark_id = %2").arg(column, key));
  }
  // The sheet's rows of a link table, as "id,id,...".
  QString storedLinks(const QString& key, const QString& table, const QString& column) {
    return stored(
        QStringLiteral("select string_agg(%2::text, ',' order by %2) from oxa_fotoark.%1 where fotoark_id = %3")
            .arg(table, column, key));
  }

  QWidget* objectsGrid() { return child<oxa::widgets::DataGrid>(shownViewer, "grdGjenstander")->view()->viewport(); }
  void showTab(const char* pages, const char* tab) {
    auto* faner = child<QTabWidget>(shownViewer, pages);
    QWidget* side = child<QWidget>(shownViewer, tab);
    const int index = faner->indexOf(side);
    ASSERT_GE(index, 0) << tab;
    QTest::mouseClick(faner->tabBar(), Qt::LeftButton, {}, faner->tabBar()->tabRect(index).center());
    ASSERT_EQ(faner->currentIndex(), index);
  }
  // A value added on the "Diverse" page with the navigator's insert and post buttons; the sheet
  // itself is not saved.
  void postValue(TOXAVFotoark1* viewer, int type, const QString& text) {
    showTab("pgcKlassifikasjon", "tabDiverse");
    auto* verdier = child<oxa::widgets::DataNavigator>(viewer, "navVerdier");
    QTest::mouseClick(verdier->button(oxa::widgets::DataNavigator::Insert), Qt::LeftButton);
    ASSERT_EQ(viewer->Verdier()->state(), db::DataSetState::Insert);
    viewer->Verdier()->fieldByName(QStringLiteral("VERDITYPE_ID")).setValue(type);
    viewer->Verdier()->fieldByName(QStringLiteral("VERDI")).setValue(text);
    QTest::mouseClick(verdier->button(oxa::widgets::DataNavigator::Post), Qt::LeftButton);
    ASSERT_EQ(viewer->Verdier()->state(), db::DataSetState::Browse);
  }

  QStringList objects;
  QStringList opened;
};

TEST_F(FotoarkViewerTest, ASheetIsEditedSavedDiscardedAndBrowsed) {
  TOXAVFotoark1* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  auto* tittel = child<QLineEdit>(viewer, "edtTittel");
  auto* motiv = child<QPlainTextEdit>(viewer, "memMotivbeskrivelse");
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" 0"));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtFotoarkID")->text(), keys.at(0));
  EXPECT_FALSE(viewer->ActionLagre()->isEnabled());

  // The sheet's fields, a user picked as proof-reader and a typed value are saved together.
  typeOver(tittel, marker + QStringLiteral(" lagret"));
  typeOver(motiv, QStringLiteral("Båter i sundet"));
  typeOver(child<QLineEdit>(viewer, "edtRute"), QStringLiteral("R7"));
  auto* korrAv = child<QComboBox>(viewer, "cboKorr1Av");
  korrAv->setFocus();
  QTest::keyClicks(korrAv, QStringLiteral("Ola"));
  EXPECT_EQ(korrAv->currentText(), QStringLiteral("Ola Korrekturleser"));
  // "Er utført" clicked on a sheet without a date gives it today's.
  auto* utfoert = child<QCheckBox>(viewer, "chkRegistrert");
  QTest::mouseClick(utfoert, Qt::LeftButton, {}, QPoint(8, utfoert->height() / 2));
  EXPECT_TRUE(utfoert->isChecked());
  EXPECT_EQ(child<QDateEdit>(viewer, "dteRegistrertDato")->date(), QDate::currentDate());
  ASSERT_NO_FATAL_FAILURE(postValue(viewer, 2, QStringLiteral("6x6 cm")));
  EXPECT_EQ(viewer->Verdier()->fieldByName(QStringLiteral("Verditypenavn")).asString(), QStringLiteral("Format"));
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" 0")) << "nothing before Lagre";
  EXPECT_EQ(
      stored(QStringLiteral("select count(*) from oxa_fotoark.fotokort_verdi where fotokort_id = %1").arg(keys.at(0))),
      QStringLiteral("0"));
  EXPECT_TRUE(viewer->ActionLagre()->isEnabled());
  save();
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" lagret"));
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("motivbeskrivelse")), QStringLiteral("Båter i sundet"));
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("rute")), QStringLiteral("R7"));
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("korr1_av")), QStringLiteral("3"));
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("registrert")), QStringLiteral("1"));
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("registrert_dato")), QDate::currentDate().toString(Qt::ISODate));
  EXPECT_EQ(stored(
                QStringLiteral("select string_agg(verditype_id || ':' || verdi, ',') from oxa_fotoark.fotokort_verdi "
                               "where fotokort_id = %1")
                    .arg(keys.at(0))),
            QStringLiteral("2:6x6 cm"));
  EXPECT_FALSE(viewer->ActionLagre()->isEnabled());

  // Edited again and left with Alt+Right: "Nei" discards the field and the removed value, and the
  // next sheet shows.
  typeOver(tittel, QStringLiteral("Kastes"));
  QTest::mouseClick(
      child<oxa::widgets::DataNavigator>(viewer, "navVerdier")->button(oxa::widgets::DataNavigator::Delete),
      Qt::LeftButton);
  answers.plan({QStringLiteral("&No")});
  step(Qt::Key_Right, keys.at(1));
  ASSERT_FALSE(answers.seen.isEmpty());
  EXPECT_TRUE(answers.seen.last().contains(kSaveQuestion)) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" lagret"));
  EXPECT_EQ(
      stored(QStringLiteral("select count(*) from oxa_fotoark.fotokort_verdi where fotokort_id = %1").arg(keys.at(0))),
      QStringLiteral("1"));
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" 1"));

  // Back with Alt+Left: the stored sheet, and no question (nothing pending).
  answers.seen.clear();
  step(Qt::Key_Left, keys.at(0));
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" lagret"));
  EXPECT_EQ(motiv->toPlainText(), QStringLiteral("Båter i sundet"));
  EXPECT_EQ(korrAv->currentText(), QStringLiteral("Ola Korrekturleser"));
  EXPECT_EQ(viewer->Verdier()->recordCount(), 1);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

// A value posted in the sheet's list waits in the window's transaction when the server ends the
// connection: leaving the sheet still asks to save, and the save tells that the value was lost. The step used to go on
// without a word, as if there had been nothing to save.
TEST_F(FotoarkViewerTest, LeavingASheetAfterTheServerEndedTheSessionStillAsksAndTheSaveTells) {
  TOXAVFotoark1* viewer = openViewer(keys);
  ASSERT_NO_FATAL_FAILURE(postValue(viewer, 2, QStringLiteral("Tapt")));
  ASSERT_TRUE(settlesEnabled(viewer->ActionLagre()));
  auto* doa = dynamic_cast<IOxaOracleDOADBServices*>(viewer->GetDBServices().get());
  ASSERT_NE(doa, nullptr);
  ASSERT_TRUE(terminateBackend(doa->GetSession()->sessionId()));
  answers.seen.clear();
  // "Ja" to the save question; the lost connection is told with the offer to log on again, declined.
  answers.plan({QStringLiteral("&Yes"), QStringLiteral("&No")});
  focusTitle();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  waitUntil([&] { return answers.seen.size() >= 2 || shownKey() != keys.at(0); }, 5000);
  const QString told = answers.seen.join(u'\n');
  EXPECT_TRUE(told.contains(QStringLiteral("Ønsker du å lagre endringene")))
      << told.toStdString() << "\nshown " << shownKey().toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("Forbindelsen til databasen er brutt"))) << told.toStdString();
  EXPECT_EQ(
      stored(QStringLiteral("select count(*) from oxa_fotoark.fotokort_verdi where fotokort_id = %1").arg(keys.at(0))),
      QStringLiteral("0"));
}

TEST_F(FotoarkViewerTest, ObjectsArePickedMadeAndDroppedAndPlacesPickedAllSavedWithTheSheet) {
  TOXAVFotoark1* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  showTab("pgcKlassifikasjon", "tabGjenstander");

  // "Ny Gjenstand": the search binds the typed text (an apostrophe and the user's own wildcard in
  // it); the object chosen is linked, pending.
  QStringList searched;
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() != QStringLiteral("Legge til gjenstand tilknyttet fotografiet/fotoarket"))
      return pressStandard(d);
    searched << d.windowTitle();
    d.show();
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* search = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    EXPECT_NE(search, nullptr);
    if (!search) return true;
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("o'%") + marker.right(8));
    QTest::keyClick(search, Qt::Key_Return);
    if (d.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
  };
  QTest::mouseClick(child<QPushButton>(viewer, "btnNyGjenstand"), Qt::LeftButton);
  EXPECT_EQ(searched.size(), 1);
  ASSERT_EQ(viewer->Gjenstander()->recordCount(), 1) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(viewer->Gjenstander()->fieldByName(QStringLiteral("GJENSTAND")).asString(), QStringLiteral("Kiste"));
  EXPECT_EQ(storedLinks(keys.at(0), QStringLiteral("gjenstand_paa_foto"), QStringLiteral("gjenstand_id")), QString());

  // The search's own "Ny Gjenstand" makes an object from the new-object dialog and links it.
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() == QStringLiteral("Legge til gjenstand tilknyttet fotografiet/fotoarket")) {
      d.show();
      auto* search = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
      QTest::keyClicks(search, marker + QStringLiteral("-NY"));
      for (auto* b : d.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Ny Gjenstand")) QTest::mouseClick(b, Qt::LeftButton);
      return true;
    }
    if (d.windowTitle() == QStringLiteral("frmNyGjenstand_Enkel")) {
      d.show();
      EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtMuseumsnr"))->text(), marker + QStringLiteral("-NY"));
      QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtUNr")), QStringLiteral("2"));
      QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtGjenstand")), QStringLiteral("Spinnerokk"));
      QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
      return true;
    }
    return pressStandard(d);
  };
  QTest::mouseClick(child<QPushButton>(viewer, "btnNyGjenstand"), Qt::LeftButton);
  ASSERT_EQ(viewer->Gjenstander()->recordCount(), 2) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_fotoark.gjenstand where museumsnr = '%1-NY'").arg(marker)),
            QStringLiteral("0"))
      << "the new object waits for Lagre too";

  // Two objects dragged from a search window of the object table, with the question.
  answers.hook = [this](QDialog& d) { return pressStandard(d); };
  TOxaMetaData_Table* gjenstand = user->GetMetaData()->FindTableByName(QStringLiteral("GJENSTAND"),
                                                                       QStringLiteral("OXA_FOTOARK"));
  TOxaMetaData_Table* sted = user->GetMetaData()->FindTableByName(QStringLiteral("STED"),
                                                                  QStringLiteral("OXA_FOTOARK"));
  ASSERT_NE(gjenstand, nullptr);
  ASSERT_NE(sted, nullptr);
  EXPECT_FALSE(dropOn(objectsGrid(), *rowsDrag(sted, {QStringLiteral("1")}))) << "places are not objects";
  answers.plan({QStringLiteral("&Yes")});
  EXPECT_TRUE(dropOn(objectsGrid(), *rowsDrag(gjenstand, {objects.at(0), objects.at(1)})));
  EXPECT_TRUE(waitUntil([&] { return viewer->Gjenstander()->recordCount() == 4; }, 5000))
      << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(
      answers.seen.join(u'\n').contains(QStringLiteral("Er du sikker på at du ønsker å legge til de 2 gjenstandene?")));
  // The same object again is told, and nothing of that drop stays.
  answers.plan({QStringLiteral("&Yes")});
  answers.seen.clear();
  EXPECT_TRUE(dropOn(objectsGrid(), *rowsDrag(gjenstand, {objects.at(0)})));
  EXPECT_TRUE(
      waitUntil([&] { return answers.seen.join(u'\n').contains(QStringLiteral("Er registrert fra før.")); }, 5000))
      << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(viewer->Gjenstander()->recordCount(), 4);

  // "Vis Stedvelger": the place picker finds Voss and adds it with a double click; it stays open.
  showTab("pgcKlassifikasjon", "tabSteder");
  answers.hook = [&](QDialog& dialog) {
    auto* d = dynamic_cast<TfrmStedVelger*>(&dialog);
    if (!d) return pressStandard(dialog);
    d->show();
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d));
    QLineEdit* kommune = d->Edits().at(2);
    kommune->setFocus();
    kommune->selectAll();
    QTest::keyClick(kommune, Qt::Key_Delete);
    QTest::keyClicks(kommune, QStringLiteral("voss"));
    QTest::keyClick(kommune, Qt::Key_F5);
    QTableWidget* g = d->Grid();
    EXPECT_EQ(g->rowCount(), 1);
    if (g->rowCount() == 1) {
      const QPoint at = g->visualItemRect(g->item(0, 1)).center();
      QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    }
    EXPECT_TRUE(d->isVisible());
    d->reject();
    return true;
  };
  QTest::mouseClick(child<QPushButton>(viewer, "btnVisStedvelger"), Qt::LeftButton);
  answers.hook = [this](QDialog& d) { return pressStandard(d); };
  ASSERT_EQ(viewer->Steder()->recordCount(), 1);
  EXPECT_EQ(viewer->Steder()->fieldByName(QStringLiteral("KOMMUNE")).asString(), QStringLiteral("Voss"));
  EXPECT_EQ(storedLinks(keys.at(0), QStringLiteral("fotoark_sted"), QStringLiteral("sted_id")), QString());

  save();
  EXPECT_EQ(storedLinks(keys.at(0), QStringLiteral("fotoark_sted"), QStringLiteral("sted_id")), QStringLiteral("2"));
  const QString ny = stored(QStringLiteral("select gjenstand_id from oxa_fotoark.gjenstand where museumsnr = '%1-NY' "
                                           "and unr = '2' and gjenstand = 'Spinnerokk'")
                                .arg(marker));
  ASSERT_FALSE(ny.isEmpty());
  QStringList linked = {objects.at(0), objects.at(1), objects.at(2), ny};
  std::sort(linked.begin(), linked.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  EXPECT_EQ(storedLinks(keys.at(0), QStringLiteral("gjenstand_paa_foto"), QStringLiteral("gjenstand_id")),
            linked.join(u','));

  // A link removed and declined with "Nei": it stays.
  showTab("pgcKlassifikasjon", "tabGjenstander");
  QTest::mouseClick(
      child<oxa::widgets::DataNavigator>(viewer, "navGjenstander")->button(oxa::widgets::DataNavigator::Delete),
      Qt::LeftButton);
  EXPECT_EQ(viewer->Gjenstander()->recordCount(), 3);
  answers.plan({QStringLiteral("&No")});
  step(Qt::Key_Right, keys.at(1));
  EXPECT_EQ(storedLinks(keys.at(0), QStringLiteral("gjenstand_paa_foto"), QStringLiteral("gjenstand_id")),
            linked.join(u','));
}

TEST_F(FotoarkViewerTest, ANewSheetIsMadeAndF5DeletesItBehindItsQuestion) {
  TOXAVFotoark1* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  // "Nye Fotokort" opens the batch insertion of new sheets of the table; closed, the viewer stays on
  // its sheet. (The other cases of this binary make sheets side by side, so the table's count
  // cannot tell that nothing was made here.)
  answers.seen.clear();
  answers.plan({QStringLiteral("Avbryt")});
  clickTool(viewer->ActionNye());
  EXPECT_TRUE(answers.seen.join(u'\n').startsWith(QStringLiteral("Bildeinnlegging")))
      << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(shownKey(), keys.at(0));

  clickTool(viewer->ActionNytt());
  const QString ny = shownKey();
  ASSERT_FALSE(ny.isEmpty()) << answers.seen.join(u'\n').toStdString();
  ASSERT_NE(ny, keys.at(0));
  // Made through the media server, the registering user set, committed; today's date waits.
  EXPECT_EQ(storedSheet(ny, QStringLiteral("registrert_av")), QStringLiteral("1"));
  EXPECT_EQ(storedSheet(ny, QStringLiteral("registrert_dato")), QString());
  EXPECT_EQ(child<QDateEdit>(viewer, "dteRegistrertDato")->date(), QDate::currentDate());
  EXPECT_EQ(child<QComboBox>(viewer, "cboRegistrertAv")->currentText(), QStringLiteral("Registrator"));
  EXPECT_TRUE(viewer->ActionLagre()->isEnabled());
  typeOver(child<QLineEdit>(viewer, "edtTittel"), marker + QStringLiteral(" ny"));
  save();
  EXPECT_EQ(storedSheet(ny, QStringLiteral("registrert_dato")), QDate::currentDate().toString(Qt::ISODate));
  EXPECT_EQ(storedSheet(ny, QStringLiteral("tittel")), marker + QStringLiteral(" ny"));

  // F5 deletes, never refreshes: "Nei" keeps the sheet, "Ja" deletes it at once.
  focusTitle();
  answers.seen.clear();
  answers.plan({QStringLiteral("&No")});
  pressKey(Qt::Key_F5);
  EXPECT_TRUE(answers.seen.join(u'\n').contains(kDeleteQuestion)) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedSheet(ny, QStringLiteral("count(*)")), QStringLiteral("1"));
  EXPECT_EQ(shownKey(), ny);
  answers.plan({QStringLiteral("&Yes")});
  pressKey(Qt::Key_F5);
  EXPECT_EQ(storedSheet(ny, QStringLiteral("count(*)")), QStringLiteral("0"));
  EXPECT_EQ(shownKey(), QString());
  EXPECT_FALSE(viewer->ActionSlett()->isEnabled());
}

TEST_F(FotoarkViewerTest, ALockAndARefusedSaveLeaveNothingHalfSaved) {
  TOXAVFotoark1* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  auto* tittel = child<QLineEdit>(viewer, "edtTittel");

  // Another user holds the sheet's row: the edit is told and the field shows the stored value.
  auto other = newSession();
  db::Query lock(other.get());
  lock.setSql(QStringLiteral("update oxa_fotoark.fotoark set filnavn = filnavn where fotoark_id = %1").arg(keys.at(0)));
  lock.execute();
  answers.seen.clear();
  typeOver(tittel, QStringLiteral("Låst"));
  EXPECT_TRUE(saidIn(answers.seen, kLockedWords)) << "the lock is told: " << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" 0"));
  EXPECT_FALSE(viewer->ActionLagre()->isEnabled());
  other->rollback();
  other.reset();

  // The server refuses the save (more than the column holds): nothing of it is stored, the edit
  // stays for the user, and "Nei" to the question then discards it, the place linked with it too.
  typeOver(child<QLineEdit>(viewer, "edtFilmnr"), QString(60, u'x'));
  typeOver(child<QPlainTextEdit>(viewer, "memMotivbeskrivelse"), QStringLiteral("Med sted"));
  viewer->LeggTilSted(3);
  answers.seen.clear();
  save();
  EXPECT_TRUE(saidIn(answers.seen, kTooLongWords)) << "the refusal is told: " << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("filmnr")), QStringLiteral("F-0"));
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("motivbeskrivelse")), QString());
  EXPECT_EQ(storedLinks(keys.at(0), QStringLiteral("fotoark_sted"), QStringLiteral("sted_id")), QString());
  EXPECT_TRUE(viewer->ActionLagre()->isEnabled());
  answers.plan({QStringLiteral("&No")});
  step(Qt::Key_Right, keys.at(1));
  EXPECT_EQ(storedSheet(keys.at(0), QStringLiteral("filmnr")), QStringLiteral("F-0"));
  EXPECT_EQ(storedLinks(keys.at(0), QStringLiteral("fotoark_sted"), QStringLiteral("sted_id")), QString());
  EXPECT_FALSE(viewer->ActionLagre()->isEnabled());
}

TEST_F(FotoarkViewerTest, TheReportIsWrittenToAFileReadBackAndPreviewed) {
  adminExec(
      QStringLiteral("insert into oxa_fotoark.gjenstand_paa_foto values (%1, %2)").arg(keys.at(0), objects.at(0)));
  adminExec(QStringLiteral("insert into oxa_fotoark.fotoark_sted values (%1, 9)").arg(keys.at(0)));
  adminExec(
      QStringLiteral("update oxa_fotoark.fotoark set motivbeskrivelse = 'Kirke <og> kirkegård' where fotoark_id = %1")
          .arg(keys.at(0)));
  TOXAVFotoark1* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fil = dir.filePath(QStringLiteral("fotokort"));
  QStringList asked;
  answers.hook = [&](QDialog& d) {
    auto* dialog = qobject_cast<QFileDialog*>(&d);
    if (!dialog) {
      // The preview: seen, and closed.
      asked << d.metaObject()->className();
      d.reject();
      return true;
    }
    asked << dialog->windowTitle();
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("html"));
    // The name typed, and Enter, as the user saves.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(name, nullptr);
    if (!name) return true;
    dialog->show();
    name->setText(fil);
    QTest::keyClick(name, Qt::Key_Return);
    return true;
  };
  clickTool(viewer->ActionRapportTilFil());
  ASSERT_EQ(asked, QStringList{QStringLiteral("Rapport til fil")});
  // The name got its extension, the file was written and then opened.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened.first().endsWith(QStringLiteral("fotokort.html"))) << opened.first().toStdString();
  QFile html(opened.first());
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(html.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("<h1>") + marker + QStringLiteral(" 0</h1>"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Kirke &lt;og&gt; kirkegård"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Gjenstander på foto")));
  EXPECT_TRUE(text.contains(marker + QStringLiteral("-A")));
  EXPECT_TRUE(text.contains(QStringLiteral("Lom")));
  EXPECT_EQ(text, viewer->RapportHtml());

  asked.clear();
  clickTool(viewer->ActionForhaandsvisning());
  EXPECT_EQ(asked.size(), 1) << "the preview is shown";
}

TEST_F(FotoarkViewerTest, ThePhotoUploadsCustomDataIsAPlaceAndASubject) {
  TOXAVFotoark1* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  auto* provider = dynamic_cast<IOxaPhotoUploadingCustomDataProvider*>(viewer->FotoPakke());
  ASSERT_NE(provider, nullptr);
  answers.hook = [&](QDialog& dialog) {
    if (auto* picker = dynamic_cast<TfrmStedVelger*>(&dialog)) {
      picker->show();
      picker->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(picker));
      QLineEdit* kommune = picker->Edits().at(2);
      kommune->setFocus();
      kommune->selectAll();
      QTest::keyClick(kommune, Qt::Key_Delete);
      QTest::keyClicks(kommune, QStringLiteral("Lom"));
      QTest::keyClick(kommune, Qt::Key_F5);
      QTableWidget* g = picker->Grid();
      EXPECT_EQ(g->rowCount(), 1);
      if (g->rowCount() == 1) {
        const QPoint at = g->visualItemRect(g->item(0, 1)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
      }
      picker->reject();
      return true;
    }
    if (dialog.objectName() != QStringLiteral("TfrmFotoArk1_PhotoUploaderCustomData")) return pressStandard(dialog);
    dialog.show();
    auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("memMotivbeskrivelse"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Før"));
    typeOver(memo, QStringLiteral("Kirkebakken"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnVisStedvelger")), Qt::LeftButton);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("edtSted"))->text(),
              QStringLiteral("Nasjon: Norge Fylke: Innlandet  Kommune: Lom  Prestegjeld: Lom  Område: Ottadalen  "
                             "Gårdsnavn: Røysheim  GNr: 29  BNr: 5  Lokalitet: Bøverdalen  "));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    return true;
  };
  std::shared_ptr<IOxaPhotoUploadingCustomData> result;
  ASSERT_TRUE(provider->EditCustomData(LagFotoarkCustomData(0, QStringLiteral("Før")), result));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetStedID(), 9);
  EXPECT_EQ(result->GetMotivbeskrivelse(), QStringLiteral("Kirkebakken"));
}

TEST_F(FotoarkViewerTest, TheViewerShowsADemoSheetWithItsPhotographs) {
  TOXAVFotoark1* viewer = openViewer({QStringLiteral("4"), QStringLiteral("7")});
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(child<QLineEdit>(viewer, "edtTittel")->text(), QStringLiteral("Bryllup på Voss 4"));
  EXPECT_EQ(child<QComboBox>(viewer, "cboKorr1Av")->currentText(), QStringLiteral("Ola Korrekturleser"));
  EXPECT_TRUE(child<QCheckBox>(viewer, "chkRegistrert")->isChecked());
  EXPECT_TRUE(viewer->ViserDateringsintervall());
  EXPECT_TRUE(child<QDateEdit>(viewer, "dteDateringFra")->isVisible());
  EXPECT_GT(viewer->Gjenstander()->recordCount(), 0);
  EXPECT_GT(viewer->Steder()->recordCount(), 0);
  EXPECT_GT(viewer->Verdier()->recordCount(), 0);
  ASSERT_NE(viewer->MediaGrupper(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return viewer->MediaGrupper()->Photographs()->recordCount() >= 1; }, 5000))
      << viewer->MediaGrupper()->ListingError().toStdString();
  QCoreApplication::processEvents();
  EXPECT_TRUE(viewer->grab().save(QDir(viewerArtifactsDir()).filePath(QStringLiteral("viewer_OXAFotoark1.png"))));
  showTab("pgcKlassifikasjon", "tabSteder");
  EXPECT_TRUE(
      viewer->grab().save(QDir(viewerArtifactsDir()).filePath(QStringLiteral("viewer_OXAFotoark1_steder.png"))));
  showTab("pgcHoved", "tabFotografier");
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      viewer->grab().save(QDir(viewerArtifactsDir()).filePath(QStringLiteral("viewer_OXAFotoark1_fotografier.png"))));
  // The seventh sheet names no photograph: it comes from the sheet's original source.
  step(Qt::Key_Right, QStringLiteral("7"));
  EXPECT_EQ(storedSheet(QStringLiteral("7"), QStringLiteral("mediagruppe_enhets_id")), QString());
  EXPECT_TRUE(waitUntil([&] { return viewer->MediaGrupper()->Photographs()->recordCount() >= 1; }, 5000));
}

}  // namespace
