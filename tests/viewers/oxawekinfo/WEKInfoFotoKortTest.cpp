// The photo archive's card viewer in the search-and-browse window, as a registrar has it: the card
// table opened through the meta controller as the explorer opens it, the test's own cards searched,
// a row double-clicked into the viewer; the card and its classification edited, saved and
// discarded together, the next and previous card shown, the previous card's classification pasted
// through the copy set-up, a card made and deleted, and the failures (a lock held by another user,
// a save the server refuses; a lost connection is the viewers' shared case, ViewerLostConnectionTest).
// The database is read by another session after each step.
#include "PhotoArchiveViewerFixture.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "Fra_WEKInfoFotoKort.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace oxa;
using namespace oxa::test;

namespace {

const QString kSaveQuestion = QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");

class WEKInfoFotoKortTest : public PhotoArchiveViewerTest<TframeWEKInfoFotoKort> {
 protected:
  WEKInfoFotoKortTest() : PhotoArchiveViewerTest("FOTO_KORT", "OXA_WEK") {}
  void SetUp() override {
    ViewersWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Fotokort"));
    // Three cards of the test's own, without classification: showing gives them one.
    adminExec(QStringLiteral("insert into oxa_wek.foto_kort (tittel, tilvekstnr) "
                             "select '%1 ' || n, 'T-' || n from generate_series(0, 2) n")
                  .arg(marker));
    keys = stored(QStringLiteral("select string_agg(foto_kort_id::text, ',' order by foto_kort_id) "
                                 "from oxa_wek.foto_kort where tittel like '%1 %%'")
                      .arg(marker))
               .split(u',');
    startRegistrar();
  }
  void TearDown() override {
    ViewersWindowTest::TearDown();
    adminExec(QStringLiteral("update oxa_wek.foto_kort set siste_klassifikasjon = null where tittel like '%1%%'")
                  .arg(marker));
    adminExec(QStringLiteral("delete from oxa_wek.foto_klassifikasjon where foto_kort_id in "
                             "(select foto_kort_id from oxa_wek.foto_kort where tittel like '%1%%')")
                  .arg(marker));
    adminExec(QStringLiteral("delete from oxa_wek.foto_kort where tittel like '%1%%'").arg(marker));
    adminExec(QStringLiteral("delete from oxa_wek.person where navn like '%%%1'").arg(marker));
  }
  QString storedCard(const QString& key, const QString& column) {
    return stored(QStringLiteral("select %1 from oxa_wek.foto_kort where foto_kort_id = %2").arg(column, key));
  }
  QString storedClass(const QString& key, const QString& column) {
    return stored(QStringLiteral("select k.%1 from oxa_wek.foto_klassifikasjon k join oxa_wek.foto_kort c "
                                 "on c.siste_klassifikasjon = k.klassifikasjons_id where c.foto_kort_id = %2")
                      .arg(column, key));
  }
  // The classification's rows of one detail table, as "id,id,...".
  QString storedDetail(const QString& key, const QString& table, const QString& column) {
    return stored(QStringLiteral("select string_agg(d.%2::text, ',' order by d.%2) from oxa_wek.%1 d "
                                 "join oxa_wek.foto_kort c on c.siste_klassifikasjon = d.klassifikasjons_id "
                                 "where c.foto_kort_id = %3")
                      .arg(table, column, key));
  }
};

TEST_F(WEKInfoFotoKortTest, ACardIsClassifiedOnceEditedSavedDiscardedAndBrowsed) {
  TframeWEKInfoFotoKort* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  // Shown, the card got its classification, committed on its own, and only one.
  EXPECT_FALSE(storedCard(keys.at(0), QStringLiteral("siste_klassifikasjon")).isEmpty());
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_wek.foto_klassifikasjon where foto_kort_id = %1")
                       .arg(keys.at(0))),
            QStringLiteral("1"));
  auto* tittel = child<QLineEdit>(viewer, "edtTittel");
  auto* motiv = child<QPlainTextEdit>(viewer, "memMotivbeskrivelse");
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" 0"));

  // The card and its classification are saved together with Ctrl+S.
  typeOver(tittel, marker + QStringLiteral(" lagret"));
  typeOver(motiv, QStringLiteral("Båter i sundet"));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("motivbeskrivelse")), QString()) << "nothing committed before Lagre";
  save();
  EXPECT_EQ(storedCard(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" lagret"));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("motivbeskrivelse")), QStringLiteral("Båter i sundet"));
  EXPECT_FALSE(viewer->ActionLagre()->isEnabled());

  // Edited again and left with Alt+Right: "Nei" discards both, and the next card shows.
  typeOver(tittel, QStringLiteral("Kastes"));
  typeOver(motiv, QStringLiteral("Kastes også"));
  answers.plan({QStringLiteral("&No")});
  step(Qt::Key_Right, keys.at(1));
  ASSERT_FALSE(answers.seen.isEmpty());
  EXPECT_TRUE(answers.seen.last().contains(kSaveQuestion)) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedCard(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" lagret"));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("motivbeskrivelse")), QStringLiteral("Båter i sundet"));
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" 1"));

  // Back with Alt+Left: the stored card, and no question (nothing pending).
  answers.seen.clear();
  step(Qt::Key_Left, keys.at(0));
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" lagret"));
  EXPECT_EQ(motiv->toPlainText(), QStringLiteral("Båter i sundet"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();

  // A theme picked in the tree waits for Lagre; the same theme again is told as a duplicate.
  auto* tree = child<QTreeWidget>(viewer, "trvTema");
  const QList<QTreeWidgetItem*> fiske = tree->findItems(QStringLiteral("Fiske"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(fiske.size(), 1);
  tree->setCurrentItem(fiske.first());
  child<QPushButton>(viewer, "btnLeggTilTema")->click();
  EXPECT_EQ(viewer->Temaer()->recordCount(), 1);
  EXPECT_EQ(storedDetail(keys.at(0), QStringLiteral("klassifikasjon_tema"), QStringLiteral("tema_id")), QString());
  child<QPushButton>(viewer, "btnLeggTilTema")->click();
  EXPECT_TRUE(answers.seen.join(u'\n').contains(QStringLiteral("Er registrert fra før.")))
      << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(viewer->Temaer()->recordCount(), 1);
  save();
  EXPECT_EQ(storedDetail(keys.at(0), QStringLiteral("klassifikasjon_tema"), QStringLiteral("tema_id")),
            QStringLiteral("11"));
}

TEST_F(WEKInfoFotoKortTest, ThePreviousCardsClassificationIsPastedThroughTheCopySetUp) {
  // The first card has persons, places, themes and genres; the second none.
  adminExec(
      QStringLiteral("insert into oxa_wek.foto_klassifikasjon (foto_kort_id, stedkommentar) values (%1, 'Ved kaia')")
          .arg(keys.at(0)));
  adminExec(
      QStringLiteral("update oxa_wek.foto_kort c set siste_klassifikasjon = k.klassifikasjons_id "
                     "from oxa_wek.foto_klassifikasjon k where k.foto_kort_id = c.foto_kort_id and c.foto_kort_id = %1")
          .arg(keys.at(0)));
  const QString klass = storedCard(keys.at(0), QStringLiteral("siste_klassifikasjon"));
  adminExec(QStringLiteral("insert into oxa_wek.klassifikasjon_person_rolle values (%1, 3, 1), (%1, 5, 2)").arg(klass));
  adminExec(QStringLiteral("insert into oxa_wek.klassifikasjon_sted values (%1, 2), (%1, 4)").arg(klass));
  adminExec(QStringLiteral("insert into oxa_wek.klassifikasjon_tema values (%1, 111)").arg(klass));
  adminExec(QStringLiteral("insert into oxa_wek.klassifikasjon_sjanger values (%1, 4)").arg(klass));

  TframeWEKInfoFotoKort* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  ASSERT_NE(viewer->Kopieringsoppsett(), nullptr);
  auto* oppsett = child<QComboBox>(viewer, "cboKopieringsoppsett");
  ASSERT_TRUE(oppsett->isVisible());
  const int personer = oppsett->findText(QStringLiteral("Personer, steder, temaer og sjangre"));
  ASSERT_GE(personer, 0);
  oppsett->setCurrentIndex(personer);
  EXPECT_EQ(viewer->Personer()->recordCount(), 2);

  // Leaving the first card reads its rows; on the second "Lim inn" writes them.
  step(Qt::Key_Right, keys.at(1));
  EXPECT_EQ(viewer->SistLesteKortID(), keys.at(0).toLongLong());
  ASSERT_TRUE(viewer->ActionKopier()->isEnabled());
  QTest::mouseClick(child<QToolButton>(viewer, "btnKopier"), Qt::LeftButton);
  EXPECT_EQ(viewer->Personer()->recordCount(), 2);
  EXPECT_EQ(viewer->Steder()->recordCount(), 2);
  EXPECT_EQ(child<QLineEdit>(viewer, "edtStedkommentar")->text(), QStringLiteral("Ved kaia"));
  EXPECT_EQ(storedDetail(keys.at(1), QStringLiteral("klassifikasjon_sted"), QStringLiteral("sted_id")), QString())
      << "nothing committed before Lagre";
  save();
  EXPECT_EQ(storedDetail(keys.at(1), QStringLiteral("klassifikasjon_person_rolle"), QStringLiteral("person_id")),
            QStringLiteral("3,5"));
  EXPECT_EQ(storedDetail(keys.at(1), QStringLiteral("klassifikasjon_sted"), QStringLiteral("sted_id")),
            QStringLiteral("2,4"));
  EXPECT_EQ(storedDetail(keys.at(1), QStringLiteral("klassifikasjon_tema"), QStringLiteral("tema_id")),
            QStringLiteral("111"));
  EXPECT_EQ(storedDetail(keys.at(1), QStringLiteral("klassifikasjon_sjanger"), QStringLiteral("sjanger_id")),
            QStringLiteral("4"));
  EXPECT_EQ(storedClass(keys.at(1), QStringLiteral("stedkommentar")), QStringLiteral("Ved kaia"));
  // The first card keeps its own.
  EXPECT_EQ(storedDetail(keys.at(0), QStringLiteral("klassifikasjon_sted"), QStringLiteral("sted_id")),
            QStringLiteral("2,4"));
  // Shown again, the card is not read: the first card's rows stay what "Lim inn" pastes.
  clickTool(viewer->ActionRefresh());
  EXPECT_EQ(shownKey(), keys.at(1));
  EXPECT_EQ(viewer->SistLesteKortID(), keys.at(0).toLongLong());
  // Left for the first card, the second is read.
  step(Qt::Key_Left, keys.at(0));
  EXPECT_EQ(viewer->SistLesteKortID(), keys.at(1).toLongLong());
}

TEST_F(WEKInfoFotoKortTest, ANewCardIsMadeClassifiedAndDeleted) {
  TframeWEKInfoFotoKort* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  // "Nye Kort" opens the batch insertion of new cards of the table; closed, nothing is made.
  const QString cards = stored(
      QStringLiteral("select count(*) from oxa_wek.foto_kort where opprettet_av = 'REGISTRATOR'"));
  answers.seen.clear();
  answers.plan({QStringLiteral("Avbryt")});
  clickTool(viewer->ActionNye());
  EXPECT_TRUE(answers.seen.join(u'\n').startsWith(QStringLiteral("Bildeinnlegging")))
      << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_wek.foto_kort where opprettet_av = 'REGISTRATOR'")), cards);
  EXPECT_EQ(shownKey(), keys.at(0));

  clickTool(viewer->ActionNytt());
  const QString ny = shownKey();
  ASSERT_FALSE(ny.isEmpty());
  ASSERT_NE(ny, keys.at(0));
  // Made and classified through the package, and committed.
  EXPECT_EQ(storedCard(ny, QStringLiteral("opprettet_av")), QStringLiteral("REGISTRATOR"));
  EXPECT_FALSE(storedCard(ny, QStringLiteral("siste_klassifikasjon")).isEmpty());
  adminExec(QStringLiteral("update oxa_wek.foto_kort set tittel = '%1 ny' where foto_kort_id = %2").arg(marker, ny));

  // Deleted after the question, at once.
  ASSERT_TRUE(viewer->ActionSlett()->isEnabled());
  answers.plan({QStringLiteral("&No")});
  clickTool(viewer->ActionSlett());
  EXPECT_EQ(storedCard(ny, QStringLiteral("count(*)")), QStringLiteral("1"));
  answers.plan({QStringLiteral("&Yes")});
  clickTool(viewer->ActionSlett());
  EXPECT_TRUE(
      answers.seen.join(u'\n').contains(QStringLiteral("Er du HELT sikker på at du ønsker å slette dette kortet?")));
  EXPECT_EQ(storedCard(ny, QStringLiteral("count(*)")), QStringLiteral("0"));
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_wek.foto_klassifikasjon where foto_kort_id = %1").arg(ny)),
            QStringLiteral("0"));
  EXPECT_EQ(shownKey(), QString());
}

TEST_F(WEKInfoFotoKortTest, ALockAndARefusedSaveLeaveNothingHalfSaved) {
  TframeWEKInfoFotoKort* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  auto* tittel = child<QLineEdit>(viewer, "edtTittel");

  // Another user holds the card's row: the edit is told and the field shows the stored value.
  auto other = newSession();
  db::Query lock(other.get());
  lock.setSql(QStringLiteral("update oxa_wek.foto_kort set filnavn = filnavn where foto_kort_id = %1").arg(keys.at(0)));
  lock.execute();
  answers.seen.clear();
  typeOver(tittel, QStringLiteral("Låst"));
  EXPECT_TRUE(saidIn(answers.seen, kLockedWords)) << "the lock is told: " << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" 0"));
  EXPECT_FALSE(viewer->ActionLagre()->isEnabled());
  other->rollback();
  other.reset();

  // The server refuses the save (more than the column holds): nothing of it is stored, the edit
  // stays for the user, and "Nei" to the question then discards it.
  typeOver(child<QLineEdit>(viewer, "edtTilvekstnr"), QString(60, u'x'));
  typeOver(child<QPlainTextEdit>(viewer, "memMotivbeskrivelse"), QStringLiteral("Med klassifikasjon"));
  answers.seen.clear();
  save();
  EXPECT_TRUE(saidIn(answers.seen, kTooLongWords)) << "the refusal is told: " << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedCard(keys.at(0), QStringLiteral("tilvekstnr")), QStringLiteral("T-0"));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("motivbeskrivelse")), QString());
  EXPECT_TRUE(viewer->ActionLagre()->isEnabled());
  answers.plan({QStringLiteral("&No")});
  step(Qt::Key_Right, keys.at(1));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("motivbeskrivelse")), QString());
  EXPECT_EQ(storedCard(keys.at(0), QStringLiteral("tilvekstnr")), QStringLiteral("T-0"));
}

// The person grid as a registrar works it: "+" under the grid searches with the typed text bound
// (an apostrophe and the user's own wildcard in it), the role is chosen in the row's "Rolle" list,
// a name typed into the name cell searches again when the cell is left and replaces the row's
// person, and the role of a saved row is changed; each waits for "Lagre".
TEST_F(WEKInfoFotoKortTest, APersonIsPickedGivenARoleSearchedFromTheNameCellAndSaved) {
  adminExec(QStringLiteral("insert into oxa_wek.person (navn, adresse) values ('O''Brien-Hagen %1', 'Odda'), "
                           "('Larsen-Vik %1', 'Voss')")
                .arg(marker));
  const QString obrien = stored(
      QStringLiteral("select person_id from oxa_wek.person where navn = 'O''Brien-Hagen %1'").arg(marker));
  const QString larsen = stored(
      QStringLiteral("select person_id from oxa_wek.person where navn = 'Larsen-Vik %1'").arg(marker));
  const QString fotograf = stored(
      QStringLiteral("select personrolle_id from oxa_wek.personrolle where navn = 'Fotograf'"));
  TframeWEKInfoFotoKort* viewer = openViewer(keys);
  ASSERT_NE(viewer, nullptr);
  // The card is shown at the double click, and once more when the click's row change is taken up.
  auto* rowChange = window->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
  ASSERT_TRUE(waitUntil([&] { return !(rowChange && rowChange->isActive()); }, 10000));
  QStringList searched;
  QString typed;
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() != QStringLiteral("Legg til person tilknyttet kortet")) return pressStandard(d);
    d.show();
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* search = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    EXPECT_NE(search, nullptr);
    if (!search) return true;
    searched << search->text();
    QTest::mouseClick(search, Qt::LeftButton);
    search->selectAll();
    QTest::keyClicks(search, typed);
    QTest::keyClick(search, Qt::Key_Return);
    if (d.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
  };
  auto* grid = child<widgets::DataGrid>(viewer, "grdPersoner");
  auto* nav = child<widgets::DataNavigator>(viewer, "navPersoner");
  const auto cellOf = [&](const QString& field) {
    const int col = grid->findColumnByField(field);
    return grid->viewModel()->index(0, col);
  };
  const auto backInTheWindow = [&] {
    return waitUntil([&] { return QApplication::activeWindow() == grid->window(); }, 5000);
  };
  const auto chooseRole = [&](const QString& role) {
    ASSERT_TRUE(backInTheWindow());
    grid->view()->setFocus();
    grid->view()->setCurrentIndex(cellOf(QStringLiteral("RolleNavn")));
    QTest::keyClick(grid->view(), Qt::Key_F2);
    auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr) << "the role is chosen from a list";
    QTest::keyClicks(list, role);
    QTest::keyClick(list, Qt::Key_Tab);
  };

  typed = QStringLiteral("o'bri%") + marker;
  QTest::mouseClick(nav->button(widgets::DataNavigator::Insert), Qt::LeftButton);
  EXPECT_EQ(searched, QStringList{QString()}) << answers.seen.join(u'\n').toStdString();
  ASSERT_EQ(viewer->Personer()->recordCount(), 1) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(cellOf(QStringLiteral("NAVN")).data().toString(), QStringLiteral("O'Brien-Hagen ") + marker);
  chooseRole(QStringLiteral("Fotograf"));
  EXPECT_EQ(cellOf(QStringLiteral("RolleNavn")).data().toString(), QStringLiteral("Fotograf"));
  EXPECT_EQ(storedDetail(keys.at(0), QStringLiteral("klassifikasjon_person_rolle"), QStringLiteral("person_id")),
            QString())
      << "the row waits for Lagre";
  save();
  EXPECT_EQ(storedDetail(keys.at(0), QStringLiteral("klassifikasjon_person_rolle"), QStringLiteral("person_id")),
            obrien);
  EXPECT_EQ(storedDetail(keys.at(0), QStringLiteral("klassifikasjon_person_rolle"), QStringLiteral("personrolle_id")),
            fotograf);

  // A name typed into the name cell is the search's text once the cell is left.
  searched.clear();
  typed = QStringLiteral("larsen");
  ASSERT_TRUE(backInTheWindow());
  grid->view()->setFocus();
  grid->view()->setCurrentIndex(cellOf(QStringLiteral("NAVN")));
  QTest::keyClick(grid->view(), Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr) << "the name cell takes a typed name";
  static_cast<QLineEdit*>(editor)->selectAll();
  QTest::keyClicks(editor, QStringLiteral("lars"));
  QTest::keyClick(editor, Qt::Key_Tab);
  ASSERT_TRUE(waitUntil([&] { return !searched.isEmpty(); }, 5000));
  EXPECT_EQ(searched, QStringList{QStringLiteral("lars")}) << "the search starts from the typed text";
  ASSERT_EQ(viewer->Personer()->recordCount(), 1) << "the row's person is replaced, no row added";
  EXPECT_EQ(cellOf(QStringLiteral("NAVN")).data().toString(), QStringLiteral("Larsen-Vik ") + marker);
  // And its role changed in the list.
  chooseRole(QStringLiteral("Avbildet"));
  save();
  EXPECT_EQ(storedDetail(keys.at(0), QStringLiteral("klassifikasjon_person_rolle"), QStringLiteral("person_id")),
            larsen);
  EXPECT_EQ(stored(QStringLiteral("select r.navn from oxa_wek.klassifikasjon_person_rolle k join oxa_wek.personrolle r "
                                  "using (personrolle_id) where k.person_id = %1")
                       .arg(larsen)),
            QStringLiteral("Avbildet"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

// A classification the package makes but does not name on the card is made and committed once;
// the card is shown without it, the user is told, and the viewer goes on.
TEST_F(WEKInfoFotoKortTest, ACardThePackageDoesNotClassifyIsToldOnceAndShown) {
  // The server drops the link of this test's first card only.
  const QString trigger = marker.toLower() + QStringLiteral("_uten");
  adminExec(QStringLiteral("create function oxa_wek.%1() returns trigger language plpgsql as $$ begin "
                           "new.siste_klassifikasjon := null; return new; end $$")
                .arg(trigger));
  ddlOnBusyTable(QStringLiteral("create trigger %1 before update on oxa_wek.foto_kort for each row "
                                "when (new.foto_kort_id = %2) execute function oxa_wek.%1()")
                     .arg(trigger, keys.at(0)));
  TframeWEKInfoFotoKort* viewer = openViewer(keys);
  ddlOnBusyTable(QStringLiteral("drop trigger %1 on oxa_wek.foto_kort").arg(trigger));
  adminExec(QStringLiteral("drop function oxa_wek.%1()").arg(trigger));
  ASSERT_NE(viewer, nullptr);
  const QString told = answers.seen.join(u'\n');
  EXPECT_TRUE(told.contains(QStringLiteral("satte ikke SISTE_KLASSIFIKASJON"))) << told.toStdString();
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_wek.foto_klassifikasjon where foto_kort_id = %1")
                       .arg(keys.at(0))),
            QStringLiteral("1"));
  // The card is in front once the user has been told.
  auto* tittel = child<QLineEdit>(viewer, "edtTittel");
  EXPECT_TRUE(waitUntil([&] { return tittel->isVisible(); }, 5000));
  EXPECT_EQ(tittel->text(), marker + QStringLiteral(" 0"));
  EXPECT_EQ(viewer->Klassifikasjon()->recordCount(), 0);
  EXPECT_FALSE(child<QPushButton>(viewer, "btnLeggTilTema")->isEnabled());
  // The next card, double-clicked in the rows, gets its own as usual.
  showRow(window, 1);
  EXPECT_TRUE(waitUntil([&] { return shownKey() == keys.at(1); }, 5000)) << answers.seen.join(u'\n').toStdString();
  EXPECT_FALSE(storedCard(keys.at(1), QStringLiteral("siste_klassifikasjon")).isEmpty());
}

TEST_F(WEKInfoFotoKortTest, TheViewerShowsADemoCardWithItsPhotographs) {
  TframeWEKInfoFotoKort* viewer = openViewer({QStringLiteral("1"), QStringLiteral("2")});
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(child<QLineEdit>(viewer, "edtTittel")->text(), QStringLiteral("Sildefiske ved Florø 1"));
  EXPECT_GT(viewer->Personer()->recordCount(), 0);
  EXPECT_GT(viewer->Steder()->recordCount(), 0);
  ASSERT_NE(viewer->MediaGrupper(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return viewer->MediaGrupper()->Photographs()->recordCount() >= 2; }, 5000))
      << viewer->MediaGrupper()->ListingError().toStdString();
  QCoreApplication::processEvents();
  EXPECT_TRUE(viewer->grab().save(QDir(viewerArtifactsDir()).filePath(QStringLiteral("viewer_OXAWEKINFO.png"))));
  // The photographs' tab, with the media-group frame.
  auto* faner = child<QTabWidget>(viewer, "pgcHoved");
  QTest::mouseClick(faner->tabBar(), Qt::LeftButton, {}, faner->tabBar()->tabRect(1).center());
  ASSERT_EQ(faner->currentIndex(), 1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(
      viewer->grab().save(QDir(viewerArtifactsDir()).filePath(QStringLiteral("viewer_OXAWEKINFO_fotografier.png"))));
}

}  // namespace
