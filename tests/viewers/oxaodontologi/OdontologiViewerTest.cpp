// The odontological viewer as a registrar uses it: an object edited, saved, discarded and
// browsed; an accession with a person and a place added, changed and deleted through the package,
// checked in the database after each step; picks on the window's own session, a pick the server
// fails leaving the row as it was; types picked in order; a new and a deleted object; and the
// failure paths of a refused save, another user's lock and a second connect.
#include "SamlingerTestSupport.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "OXAV_FrameOXAOdontologiViewer.h"
#include "OXA_MetaDataModel.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kOdontologiApplication = 20;
// The table number the viewer is opened on. The photo test also writes it as tabell_id in the
// media links it makes, so both uses must agree or the "Foto" page would look for links under
// another table.
constexpr int kObjektTable = 2001;

// Each test gets two fresh objects in the database and opens the viewer on them with open().
// Dialogs are answered by answers and object picks by choose, so no test waits for a person. Two
// views of the database are compared throughout: seen() reads on the window's own session,
// stored() shows what is committed.
class OdontologiViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unique to this test, so the selects and deletes by museumsnummer touch no other rows. The
    // new-object test appends three more characters to it.
    marker = uniqueName(QStringLiteral("Odo")).left(60);
    // Two objects of the test's own, with a production event each.
    adminExec(QStringLiteral("insert into odonto.objekt (objekt_id, museumsnummer, betegnelse) "
                             "select nextval('odonto.objekt_seq'), '%1', 'Tang ' || n from generate_series(0, 1) n")
                  .arg(marker));
    // Ordered by id, and the ids come from a sequence in step with n, so keys.at(0) is "Tang 0"
    // and keys.at(1) is "Tang 1". The tests rely on that order.
    keys = stored(QStringLiteral("select string_agg(objekt_id::text, ',' order by objekt_id) from odonto.objekt "
                                 "where museumsnummer = '%1'")
                      .arg(marker))
               .split(u',');
    // Had the insert made no rows, splitting an empty text would still give one empty element, so
    // the check is for exactly two. A failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(keys.size(), 2);
    // The event is made in the inner select and its id h handed to both outer calls, so person 1
    // and place 1 land on the same production event, dated 1900 to 1910.
    for (const QString& k : keys)
      adminExec(QStringLiteral("select odontologi.ny_person_hendelse(h, 1, null), odontologi.nytt_sted_hendelse(h, 1) "
                               "from (select odontologi.ny_hendelse(%1, 1, '1900', '1910') h) x")
                    .arg(k));
    answers.install();
    answers.hook = [this](QDialog& dialog) { return answers.pressStandard(dialog); };
    // Stands in for the selection dialog. It notes which services and table the viewer asked with,
    // runs onPick while the pick is still open, and then answers: false, as a cancel, when choose
    // is empty, otherwise the first queued list of ids, which is used up.
    SetObjectSelectionDialog([this](IOXAObjectSelector& selector) {
      ++picks;
      // The raw pointer is kept for comparison with the host's services and is not owned here.
      pickSessions << selector.GetDBServices().get();
      pickedTables << selector.GetTable()->NAVN();
      if (onPick) onPick();
      if (choose.isEmpty()) return false;
      *selector.GetSelectedIDs() = choose.takeFirst();
      return true;
    });
  }
  void TearDown() override {
    // The window closes while the answers still stand.
    host.reset();
    demo.reset();
    // Both callbacks reach into this fixture, so they are taken away before it is destroyed.
    SetObjectSelectionDialog({});
    SetDialogResponder({});
    // Objects the tests made are removed along with the two from SetUp. For one that was deleted
    // or was never saved, the delete simply matches no row.
    for (const QString& k : keys + made)
      adminExec(
          QStringLiteral("call odontologi.slett_objekt(%1); delete from odonto.objekt where objekt_id = %1").arg(k));
  }
  // Opens the viewer on the given keys, the first of them showing. The demo with its session has
  // to exist before the host is built on it. The returned pointer belongs to the host and is dead
  // after host.reset(); the cast holds because the host was given this very frame class.
  TOXAOdontologiViewer* open(const QStringList& showKeys) {
    demo = std::make_unique<ViewerDemo>(collectionSession(QStringLiteral("OXA_ODONTOLOGI"), QStringLiteral("odonto")),
                                        kOdontologiApplication);
    host = showHost(TOxaObjectViewerFrame::FrameClass<TOXAOdontologiViewer>(QStringLiteral("TOXAOdontologiViewer")),
                    *demo, kObjektTable, showKeys, QSize(1000, 760));
    return static_cast<TOXAOdontologiViewer*>(host->viewer());
  }
  // What the window's own session sees (its uncommitted package writes included).
  QString seen(const QString& sql) {
    // Gives the first column of the first row, or an empty text when there is no row. Running on
    // the window's session is what lets a test see a package write that has not been committed.
    db::Query q(demo->session.get());
    q.setSql(sql);
    q.execute();
    return q.eof() ? QString() : q.fieldAsString(0);
  }
  // Builds a query that puts an object's accessions in one text: person from, person to, place and
  // year, with "-" for a null and ";" between events. 5/10/3/1977 becomes 5/7/-/1977 when the
  // second person is changed and the place cleared. The joins are inner, so a "-" also proves that
  // the role row is there with a null id. QString::arg leaves the doubled percent sign as it is,
  // and LIKE matches it just as it does a single one.
  QString accessions(const QString& key) {
    return QStringLiteral(
               "select string_agg(coalesce(pf.person_id::text, '-') || '/' || coalesce(pt.person_id::text, '-') || '/' || "
               "coalesce(s.sted_id::text, '-') || '/' || coalesce(h.fra, '-'), ';' order by h.hendelse_id) "
               "from odonto.objekt__hendelse oh join odonto.hendelse h on h.hendelse_id = oh.hendelses_id "
               "join odonto.hendelsestype ht on ht.hendelsestype_id = h.hendelsestype_id "
               "join odonto.hendelse__person__rolle pf on pf.hendelses_id = h.hendelse_id and pf.rolle = 'FRA' "
               "join odonto.hendelse__person__rolle pt on pt.hendelses_id = h.hendelse_id and pt.rolle = 'TIL' "
               "join odonto.hendelse__sted__rolle s on s.hendelses_id = h.hendelse_id "
               "where oh.objekt_id = %1 and ht.beskrivelse like 'AKSESJON%%'")
        .arg(key);
  }
  static void click(QWidget* form, const char* name) {
    auto* button = form->findChild<QToolButton*>(QLatin1String(name));
    // A fatal check leaves this helper, not the test that called it: with no such button nothing
    // is clicked, the failure is recorded and the test goes on.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void act(TOXAOdontologiViewer* viewer, QAction* action) {
    // Triggering a disabled QAction does nothing, so the action is first given time to become
    // enabled. Otherwise a step could be skipped without notice and the later checks would
    // mislead.
    ASSERT_TRUE(settlesEnabled(action)) << action->text().toStdString();
    action->trigger();
  }

  // The photographs the media-group frame lists, by unit id.
  static QList<qint64> listed(TfraMediaGruppeEnhet_Enkel* frame) {
    QList<qint64> ids;
    db::DataSet* ds = frame->Photographs();
    // A data set that is missing or not open gives the same empty list as an object without
    // photographs. The photo tests check ListingError() as well, to tell a failed listing from an
    // empty one.
    if (!ds || !ds->active()) return ids;
    for (int r = 0; r < ds->recordCount(); ++r)
      ids << ds->valueAt(r, ds->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).index()).toLongLong();
    return ids;
  }
  // The "Foto" page in front, and a click on the frame's tool-bar button of the action.
  static void showPhotoPage(TOXAOdontologiViewer* viewer) {
    // The page is found by its caption in whichever tab widget holds it, so the tests do not
    // depend on its position.
    for (auto* tabs : viewer->findChildren<QTabWidget*>())
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Foto")) tabs->setCurrentIndex(i);
    // isVisible() is true just when the ancestors are shown too, so this proves that the page
    // really came to the front.
    ASSERT_TRUE(viewer->MediaGrupper() != nullptr && viewer->MediaGrupper()->isVisible());
  }
  static void clickFrameAction(TfraMediaGruppeEnhet_Enkel* frame, QAction* action) {
    for (auto* bar : frame->findChildren<QToolBar*>()) {
      // A tool bar without the action gives null here and the search goes on to the next bar. The
      // real button is clicked rather than the action triggered, so a hidden or disabled button
      // fails the test as it would stop a user.
      if (QWidget* button = bar->widgetForAction(action)) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    // Reached when no tool bar held a button for the action, since a found button returns from the
    // loop.
    FAIL() << "no button for " << action->text().toStdString();
  }

  QString marker;
  // keys holds the two objects from SetUp in id order; made takes the key of an object a test
  // creates, so TearDown can remove it.
  QStringList keys, made;
  DialogAnswers answers;
  // One inner list for each pick, taken from the front. Three lists answer three picks, while one
  // list of three ids answers a single pick of several rows. With nothing queued a pick is
  // cancelled.
  QList<QStringList> choose;
  // Runs inside the pick, before its answer is given; the tests use it to end the connection at
  // that moment.
  std::function<void()> onPick;
  int picks = 0;
  QList<IOxaDBServices*> pickSessions;
  QStringList pickedTables;
  // Declared before the host, so that the host is destroyed first in the implicit order too.
  std::unique_ptr<ViewerDemo> demo;
  std::unique_ptr<ViewerHost> host;
};

TEST_F(OdontologiViewerTest, AnObjectIsEditedSavedDiscardedAndBrowsed) {
  TOXAOdontologiViewer* viewer = open(keys);
  auto* function = child<QLineEdit>(viewer, "edtBetegnelse");
  EXPECT_EQ(function->text(), QStringLiteral("Tang 0"));
  // The one event SetUp made; its person 1 and place 1 are shown by name, not by id.
  EXPECT_EQ(viewer->OracleDataSetProduksjon->recordCount(), 1);
  EXPECT_EQ(viewer->OracleDataSetProduksjon->fieldByName(QStringLiteral("PERSONNAVN")).asString(),
            QStringLiteral("Tannlege Hansen"));
  EXPECT_EQ(viewer->OracleDataSetProduksjon->fieldByName(QStringLiteral("LOKALITET")).asString(),
            QStringLiteral("Oslo"));

  typeOver(function, QStringLiteral("Tang endret"));
  // Lagre is awaited first, as the shortcut would have nothing to save through while the action is
  // still disabled.
  ASSERT_TRUE(settlesEnabled(viewer->ActionLagre()));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(stored(QStringLiteral("select betegnelse from odonto.objekt where objekt_id = %1").arg(keys.at(0))),
            QStringLiteral("Tang endret"));
  EXPECT_FALSE(demo->session->inTransaction());

  typeOver(function, QStringLiteral("Kastes"));
  act(viewer, viewer->ActionAngre());
  // Angre goes back to the text last saved, not to the one the test began with.
  EXPECT_EQ(function->text(), QStringLiteral("Tang endret"));
  EXPECT_FALSE(demo->session->inTransaction());

  function->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(viewer->GetCurrentKey(), keys.at(1));
  EXPECT_EQ(function->text(), QStringLiteral("Tang 1"));
  function->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(viewer->GetCurrentKey(), keys.at(0));
  // Coming back shows the saved text again, so neither the discarded typing nor the browsing
  // touched it.
  EXPECT_EQ(function->text(), QStringLiteral("Tang endret"));
}

TEST_F(OdontologiViewerTest, AnAccessionIsAddedChangedAndDeletedThroughThePackage) {
  TOXAOdontologiViewer* viewer = open(keys);
  child<QTabWidget>(viewer, "pgcHendelser")->setCurrentIndex(2);
  // Added: a new row, a person from, a person to and a place picked, a year typed, posted.
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navAksesjon")->button(widgets::DataNavigator::Insert),
                    Qt::LeftButton);
  ASSERT_EQ(viewer->OracleDataSetAksesjon->state(), db::DataSetState::Insert);
  // Used up in the order of the clicks below: 5 is the person from, 10 the person to and 3 the
  // place.
  choose = {{QStringLiteral("5")}, {QStringLiteral("10")}, {QStringLiteral("3")}};
  click(viewer, "btnAksesjonPersonFra");
  click(viewer, "btnAksesjonPersonTil");
  click(viewer, "btnAksesjonSted");
  viewer->OracleDataSetAksesjon->fieldByName(QStringLiteral("FRA")).setValue(QStringLiteral("1977"));
  EXPECT_EQ(pickedTables, (QStringList{QStringLiteral("ODONTO.PERSON"), QStringLiteral("ODONTO.PERSON"),
                                       QStringLiteral("ODONTO.STED")}));
  // Every pick read on the window's own services: nobody logged on for it.
  for (IOxaDBServices* s : pickSessions) EXPECT_EQ(s, host->services().get());
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navAksesjon")->button(widgets::DataNavigator::Post),
                    Qt::LeftButton);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  // The pair of checks separates posting from saving: after Post the window's session sees the
  // row, while another session sees nothing until Lagre commits.
  EXPECT_EQ(seen(accessions(keys.at(0))), QStringLiteral("5/10/3/1977")) << "written through the package";
  EXPECT_TRUE(stored(accessions(keys.at(0))).isEmpty()) << "not committed before Lagre";
  ASSERT_EQ(viewer->OracleDataSetAksesjon->recordCount(), 1) << "read again after the post";
  EXPECT_EQ(viewer->OracleDataSetAksesjon->fieldByName(QStringLiteral("PERSONNAVN_FRA")).asString(),
            QStringLiteral("Anna Dahl"));
  EXPECT_FALSE(viewer->OracleDataSetAksesjon->fieldByName(QStringLiteral("AKSESJONSTYPE")).asString().isEmpty())
      << "the accession types are open for the column";
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(stored(accessions(keys.at(0))), QStringLiteral("5/10/3/1977"));

  // Changed: another person to, the place cleared.
  choose = {{QStringLiteral("7")}};
  click(viewer, "btnAksesjonPersonTil");
  click(viewer, "btnAksesjonFjernSted");
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navAksesjon")->button(widgets::DataNavigator::Post),
                    Qt::LeftButton);
  // The person from and the year were not touched and must come through the change as they were.
  EXPECT_EQ(seen(accessions(keys.at(0))), QStringLiteral("5/7/-/1977"));
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(stored(accessions(keys.at(0))), QStringLiteral("5/7/-/1977"));

  // Deleted.
  child<widgets::DataNavigator>(viewer, "navAksesjon")->setConfirmDelete([] { return true; });
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navAksesjon")->button(widgets::DataNavigator::Delete),
                    Qt::LeftButton);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(seen(accessions(keys.at(0))).isEmpty());
  EXPECT_EQ(viewer->OracleDataSetAksesjon->recordCount(), 0);
  act(viewer, viewer->ActionLagre());
  EXPECT_TRUE(stored(accessions(keys.at(0))).isEmpty());
  // The object had two event links, one from SetUp and one for the accession. One left shows that
  // the delete took the accession alone.
  EXPECT_EQ(stored(QStringLiteral("select count(*) from odonto.objekt__hendelse where objekt_id = %1").arg(keys.at(0))),
            QStringLiteral("1"))
      << "the production event stays";
}

TEST_F(OdontologiViewerTest, APickTheServerFailsIsToldAndTheRowStaysAsItWas) {
  TOXAOdontologiViewer* viewer = open(keys);
  db::DataSet* production = viewer->OracleDataSetProduksjon;
  ASSERT_EQ(production->recordCount(), 1);
  // The server ends the window's connection while the user picks: the name cannot be read.
  choose = {{QStringLiteral("2")}};
  onPick = [this] { ASSERT_TRUE(terminateBackend(demo->session->sessionId())); };
  // Told with the offer to log on again, which the user declines.
  answers.plan({QStringLiteral("&No")});
  click(viewer, "btnProduksjonPerson");
  ASSERT_TRUE(saidIn(answers.seen, kConnectionLostWords))
      << "the failure is told: " << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(production->state(), db::DataSetState::Browse) << "the edit the pick began is gone";
  // Person 1 and the name belonging to it must both be back. The new id beside the old name would
  // be a half-made change.
  EXPECT_EQ(production->fieldByName(QStringLiteral("PERSON_ID")).asString(), QStringLiteral("1"));
  EXPECT_EQ(production->fieldByName(QStringLiteral("PERSONNAVN")).asString(), QStringLiteral("Tannlege Hansen"));
}

TEST_F(OdontologiViewerTest, APickIntoARowBeingEditedFailsAndTakesBackOnlyWhatItSet) {
  TOXAOdontologiViewer* viewer = open(keys);
  db::DataSet* production = viewer->OracleDataSetProduksjon;
  // Here the row is already in edit with a typed year when the pick starts. In the test above the
  // pick began the edit itself, and so its failure ended it.
  production->edit();
  production->fieldByName(QStringLiteral("FRA")).setValue(QStringLiteral("1888"));
  // A cancelled pick is the user's cancel: the row's pending edit goes.
  choose = {};
  click(viewer, "btnProduksjonSted");
  EXPECT_EQ(production->state(), db::DataSetState::Browse);
  EXPECT_EQ(production->fieldByName(QStringLiteral("FRA")).asString(), QStringLiteral("1900"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  // A pick the server fails while the row is being edited: the typed year stays, the place too.
  production->edit();
  production->fieldByName(QStringLiteral("FRA")).setValue(QStringLiteral("1888"));
  choose = {{QStringLiteral("4")}};
  onPick = [this] { ASSERT_TRUE(terminateBackend(demo->session->sessionId())); };
  answers.plan({QStringLiteral("&No")});
  click(viewer, "btnProduksjonSted");
  ASSERT_TRUE(saidIn(answers.seen, kConnectionLostWords)) << answers.seen.join(u'\n').toStdString();
  // The typed year survives this time, while the place id and its name both stay at the old place
  // 1 although 4 was chosen.
  EXPECT_EQ(production->fieldByName(QStringLiteral("FRA")).asString(), QStringLiteral("1888"));
  EXPECT_EQ(production->fieldByName(QStringLiteral("STED_ID")).asString(), QStringLiteral("1"));
  EXPECT_EQ(production->fieldByName(QStringLiteral("LOKALITET")).asString(), QStringLiteral("Oslo"));
}

TEST_F(OdontologiViewerTest, ProductionEventsAndTypesAreWrittenThroughThePackage) {
  TOXAOdontologiViewer* viewer = open(keys);
  // A production event without person or place.
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navProduksjon")->button(widgets::DataNavigator::Insert),
                    Qt::LeftButton);
  viewer->OracleDataSetProduksjon->fieldByName(QStringLiteral("FRA")).setValue(QStringLiteral("1920"));
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navProduksjon")->button(widgets::DataNavigator::Post),
                    Qt::LeftButton);
  EXPECT_EQ(viewer->OracleDataSetProduksjon->recordCount(), 2);
  // Counts the person-role rows with a null person. One is expected: an event posted without a
  // person still gets its role row, with the id left empty.
  EXPECT_EQ(seen(
                QStringLiteral(
                    "select count(*) from odonto.objekt__hendelse oh join odonto.hendelse h on "
                    "h.hendelse_id = oh.hendelses_id join odonto.hendelse__person__rolle p on "
                    "p.hendelses_id = h.hendelse_id and p.person_id is null where oh.objekt_id = %1 and h.fra = '1920'")
                    .arg(keys.at(0))),
            QStringLiteral("1"));
  // Three types, in the order picked.
  choose = {{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}};
  click(viewer, "btnVelgTyper");
  EXPECT_EQ(seen(QStringLiteral(
                     "select string_agg(type_id::text, ',' order by objekt__type_id) from odonto.objekt__type "
                     "where objekt_id = %1")
                     .arg(keys.at(0))),
            QStringLiteral("3,1,2"));
  EXPECT_EQ(viewer->OracleDataSetTyper->recordCount(), 3);
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(stored(QStringLiteral("select count(*) from odonto.objekt__type where objekt_id = %1").arg(keys.at(0))),
            QStringLiteral("3"));
  // Angre after a type was added takes it away again.
  choose = {{QStringLiteral("4")}};
  click(viewer, "btnVelgTyper");
  act(viewer, viewer->ActionAngre());
  // The three types saved above remain and the fourth is gone, in the window as well as in the
  // database.
  EXPECT_EQ(viewer->OracleDataSetTyper->recordCount(), 3);
  EXPECT_EQ(stored(QStringLiteral("select count(*) from odonto.objekt__type where objekt_id = %1").arg(keys.at(0))),
            QStringLiteral("3"));
  EXPECT_FALSE(demo->session->inTransaction());
}

TEST_F(OdontologiViewerTest, ANewObjectIsNumberedAndADeletedOneGoesWithItsEvents) {
  TOXAOdontologiViewer* viewer = open(keys);
  child<QLineEdit>(viewer, "edtBetegnelse")->setFocus();
  pressKey(Qt::Key_N, Qt::ControlModifier);
  const QString key = viewer->GetCurrentKey();
  // Noted before the checks that follow, so TearDown removes the object even if one of them fails.
  made << key;
  // The key is drawn already when the object is made, though no row is stored until Lagre.
  EXPECT_GT(key.toLongLong(), keys.at(1).toLongLong());
  EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(viewer, "edtMuseumsnummer"));
  EXPECT_EQ(stored(QStringLiteral("select count(*) from odonto.objekt where objekt_id = %1").arg(key)),
            QStringLiteral("0"));
  // Typed into whatever holds the focus, which was just checked to be the museum number field: a
  // new object is ready for typing without a click.
  QTest::keyClicks(QApplication::focusWidget(), marker + QStringLiteral("-ny"));
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(stored(QStringLiteral("select museumsnummer from odonto.objekt where objekt_id = %1").arg(key)),
            marker + QStringLiteral("-ny"));

  // Rows count from zero, so this is keys.at(1).
  ASSERT_TRUE(host->showRow(1));
  answers.plan({QStringLiteral("&Slett")});
  act(viewer, viewer->ActionSlett());
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(stored(QStringLiteral("select count(*) from odonto.objekt where objekt_id = %1").arg(keys.at(1))),
            QStringLiteral("0"));
  // The event link SetUp made for this object must go with it.
  EXPECT_EQ(stored(QStringLiteral("select count(*) from odonto.objekt__hendelse where objekt_id = %1").arg(keys.at(1))),
            QStringLiteral("0"));
}

TEST_F(OdontologiViewerTest, ARefusedSaveALockAndALostConnectionLeaveNothingHalfSaved) {
  TOXAOdontologiViewer* viewer = open(keys);
  auto* function = child<QLineEdit>(viewer, "edtBetegnelse");
  // Another user's lock: told, the field as stored.
  auto other = collectionSession(QStringLiteral("OXA_ODONTOLOGI"), QStringLiteral("odonto"));
  db::Query lock(other.get());
  // The update is executed and not committed, so the other session keeps the row locked. The lock
  // covers the whole row, so it stops an edit of betegnelse although vekt is the column updated.
  lock.setSql(QStringLiteral("update odonto.objekt set vekt = '1 g' where objekt_id = %1").arg(keys.at(0)));
  lock.execute();
  typeOver(function, QStringLiteral("X"));
  ASSERT_TRUE(saidIn(answers.seen, kLockedWords)) << "the lock is told: " << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(function->text(), QStringLiteral("Tang 0"));
  // Gives the row lock back; the viewer's next edit of the same object would meet it again
  // otherwise.
  other->rollback();

  // A value longer than the column: refused at Lagre, nothing saved, the viewer goes on.
  answers.seen.clear();
  typeOver(function, QString(120, u'x'));
  answers.plan({QStringLiteral("&Ignorer")});
  act(viewer, viewer->ActionLagre());
  EXPECT_TRUE(answers.seen.join(u'\n').contains(QStringLiteral("Kan ikke lagre data.")))
      << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(stored(QStringLiteral("select betegnelse from odonto.objekt where objekt_id = %1").arg(keys.at(0))),
            QStringLiteral("Tang 0"));
  act(viewer, viewer->ActionAngre());
  EXPECT_EQ(function->text(), QStringLiteral("Tang 0"));

  // The connection lost before Lagre: told, nothing saved.
  typeOver(function, QStringLiteral("Tapt"));
  answers.seen.clear();
  ASSERT_TRUE(terminateBackend(demo->session->sessionId()));
  // Told with the offer to log on again, which the user declines.
  answers.plan({QStringLiteral("&No")});
  // The shared tool bar stops offering "Lagre" once the session cannot answer whether anything is
  // pending; the save the viewer's pictures ask for (SaveChanges) still runs and says why it failed.
  viewer->SaveChanges();
  EXPECT_TRUE(answers.seen.join(u'\n').contains(QStringLiteral("Forbindelsen til databasen er brutt")))
      << answers.seen.join(u'\n').toStdString();
  // This read does not go through the window's session, so it still works after that session's
  // backend was ended.
  EXPECT_EQ(stored(QStringLiteral("select betegnelse from odonto.objekt where objekt_id = %1").arg(keys.at(0))),
            QStringLiteral("Tang 0"));
}

TEST_F(OdontologiViewerTest, ASecondConnectAndAKeyZeroAreRefusedWithAMessage) {
  TOXAOdontologiViewer* viewer = open(keys);
  QString told;
  try {
    // Connecting to the browser the viewer already has is expected to throw. If it does not, told
    // stays empty and the check below fails.
    viewer->SetBrowser(viewer->GetBrowser());
  } catch (const std::exception& e) {
    told = QString::fromUtf8(e.what());
  }
  EXPECT_TRUE(told.contains(QStringLiteral("allerede koblet"))) << told.toStdString();
  EXPECT_EQ(child<QLineEdit>(viewer, "edtBetegnelse")->text(), QStringLiteral("Tang 0")) << "the viewer goes on";
  told.clear();
  // Stands outside the try: showing key 0 must not throw. The refusal is expected later, when the
  // object's id is asked for.
  viewer->ViewObject(QStringLiteral("0"), nullptr);
  try {
    QString id;
    viewer->GetCurrentObjectID(id);
  } catch (const std::exception& e) {
    told = QString::fromUtf8(e.what());
  }
  EXPECT_TRUE(told.contains(QStringLiteral("nøkkelen 0"))) << told.toStdString();
}

// The "Foto" page lists the object's photographs; a link removed there waits for the viewer's
// save: Ctrl+S commits it, "Forkast" when leaving the object drops it.
TEST_F(OdontologiViewerTest, ThePhotoPageListsThePhotographsAndAnUnlinkWaitsForTheSave) {
  // The card numbers are negative and built from the object id to keep the two rows apart: object
  // 7 would give -70 and -71. The titles carry the marker, which is how the units are found again
  // below.
  adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id, tittel) "
                           "select %1, -objekt_id * 10 - n, '%2 ' || n from odonto.objekt, generate_series(0, 1) n "
                           "where objekt_id = %3")
                .arg(kObjektTable)
                .arg(marker, keys.at(0)));
  const QStringList units = stored(QStringLiteral("select string_agg(mediagruppe_enhet_id::text, ',' order by 1) from "
                                                  "oxa_felles.mediagruppe_enhet where tittel like '%1 %%'")
                                       .arg(marker))
                                .split(u',');
  ASSERT_EQ(units.size(), 2);
  // The first arg call fills %1 and %2 with the unit ids, the next two fill the table and the
  // object, which both rows share. The first unit is marked as the default.
  adminExec(
      QStringLiteral("insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, "
                     "relasjon_id, er_default) values (%1, %3, %4, 1, '1'), (%2, %3, %4, 1, '0')")
          .arg(units.at(0), units.at(1))
          .arg(kObjektTable)
          .arg(keys.at(0)));
  // Counts the object's links; read through stored(), it gives the committed number and not what
  // the page shows.
  const QString links = QStringLiteral(
                            "select count(*) from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 "
                            "and rad_id = %2")
                            .arg(kObjektTable)
                            .arg(keys.at(0));
  TOXAOdontologiViewer* viewer = open(keys);
  showPhotoPage(viewer);
  TfraMediaGruppeEnhet_Enkel* frame = viewer->MediaGrupper();
  EXPECT_EQ(frame->ListingError(), QString());
  EXPECT_EQ(listed(frame), (QList<qint64>{units.at(0).toLongLong(), units.at(1).toLongLong()}));

  answers.plan({QStringLiteral("&Yes")});
  clickFrameAction(frame, frame->ActionFjernKobling());
  // The page has one photograph left while the database still counts two links: the removal is
  // made but waits for the save.
  EXPECT_EQ(listed(frame).size(), 1);
  EXPECT_EQ(stored(links), QStringLiteral("2")) << "not committed yet";
  // The focus is moved to the viewer's own field, so the save is asked for from outside the photo
  // frame and must still commit the frame's change.
  child<QLineEdit>(viewer, "edtBetegnelse")->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(stored(links), QStringLiteral("1"));
  EXPECT_FALSE(demo->session->inTransaction());

  answers.plan({QStringLiteral("&Yes")});
  clickFrameAction(frame, frame->ActionFjernKobling());
  EXPECT_EQ(listed(frame), QList<qint64>{});
  // Answers the question that comes up on leaving the object, so it is planned before the key is
  // pressed.
  answers.plan({QStringLiteral("&Forkast")});
  child<QLineEdit>(viewer, "edtBetegnelse")->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(viewer->GetCurrentKey(), keys.at(1));
  // The question, under its title, as the answers note it.
  EXPECT_EQ(answers.seen.last(), QStringLiteral("Objekt er endret: Objektet er endret. Vil du lagre endringer?"))
      << answers.seen.join(u'\n').toStdString();
  EXPECT_FALSE(demo->session->inTransaction());
  EXPECT_EQ(stored(links), QStringLiteral("1")) << "the declined unlink is not committed";
  // This is the second object, for which no links were made; the empty list here says nothing
  // about the dropped removal. Going back with Alt+Left shows that the first object still has its
  // photograph.
  EXPECT_EQ(listed(frame), QList<qint64>{});
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(listed(frame).size(), 1);
  // TearDown knows nothing of the media rows, so they go here, links first and then the units they
  // point to.
  adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where mediagruppe_enhet_id in (%1); "
                           "delete from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id in (%1)")
                .arg(units.join(u',')));
}

TEST_F(OdontologiViewerTest, TheViewerShowsADemoObjectWithEveryTextWhole) {
  // Objects of the demo data rather than the test's own. They are looked at and not changed.
  TOXAOdontologiViewer* viewer = open({QStringLiteral("1"), QStringLiteral("2")});
  EXPECT_FALSE(child<QLineEdit>(viewer, "edtBetegnelse")->text().isEmpty());
  EXPECT_GE(viewer->OracleDataSetAksesjon->recordCount(), 1);
  EXPECT_EQ(cutTexts(host.get()), QStringList{});
  child<QTabWidget>(viewer, "pgcHendelser")->setCurrentIndex(2);
  // Lets queued work finish, so that the picture shows the page just chosen and not the one
  // before.
  ASSERT_TRUE(waitForQueued());
  EXPECT_TRUE(host->grab().save(QDir(artifactDir()).filePath(QStringLiteral("viewer_OXAOdontologi.png"))));
  // The "Foto" page with the demo object's photograph in the media-group frame.
  showPhotoPage(viewer);
  EXPECT_EQ(viewer->MediaGrupper()->ListingError(), QString());
  EXPECT_FALSE(listed(viewer->MediaGrupper()).isEmpty());
  // Checked again because the first look was taken before the photo page was in front.
  EXPECT_EQ(cutTexts(host.get()), QStringList{});
  ASSERT_TRUE(waitForQueued());
  EXPECT_TRUE(host->grab().save(QDir(artifactDir()).filePath(QStringLiteral("viewer_OXAOdontologi_foto.png"))));
}

}  // namespace
