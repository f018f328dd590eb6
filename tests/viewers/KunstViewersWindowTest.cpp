// The art collection's work viewer and the art history's person viewer in the search-and-browse
// window, as a registrar has them: the table opened through the meta controller as the explorer
// opens it, its rows searched, a row double-clicked into the viewer, the object edited and saved
// there, and the next row shown with Alt+Right, the database checked after each step.
#include "ViewersWindowFixture.h"

#include "OXAV_KunsthistoriePerson.h"
#include "OXAV_Kunstsamling_Verk.h"
#include "OXA_MetaDataModel.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

using namespace oxa;
using namespace oxa::test;

namespace {

// Each test starts with two works of its own under a unique marker, and the search window is
// reached through openTable. SetUp makes the rows first, then asks for the two viewers by table
// number, and logs on last. The marker is the handle for everything made here: the works' titles,
// the persons' names and the deletes all go by it.
class KunstViewersWindowTest : public TableSearchWindowTest {
 protected:
  void SetUp() override {
    TableSearchWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Vindusverk"));
    // The first arg fills %1 and the second fills both places of %2, so the two rounds give titles
    // ending in " 0" and " 1" with regnr W0 and W1. The call returns the new key in id, and the
    // two updates in the same block use it to find the work just made.
    for (int i = 0; i < 2; ++i)
      adminExec(QStringLiteral(
                    "do $$ declare id numeric; begin call kunsthistorie.new_empty_arkivkort(id, null, 'kunstsamling'); "
                    "update kunstsamling.verk_klassifikasjon set tittel = '%1 %2' where verksident = id; "
                    "update kunstsamling.verk set regnr = 'W%2' where verksident = id; end $$")
                    .arg(marker)
                    .arg(i));
    // QString::arg leaves "%%" as it is, so the pattern ends in two wildcards, which match what
    // one would. The keys come back as one string ordered by number and split at the commas; the
    // test takes keys[0] to be the work titled 0, so the ids must grow in the order the works are
    // made.
    keys = stored(QStringLiteral("select string_agg(verksident::text, ',' order by verksident) from "
                                 "kunstsamling.verk_klassifikasjon where tittel like '%1 %%'")
                      .arg(marker))
               .split(u',');
    viewerOf(3001, workViewer);
    viewerOf(3203, personViewer);
    logOn(userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST")), -1);
  }
  void TearDown() override {
    TableSearchWindowTest::TearDown();
    // The work's pointer to its latest classification is emptied before the work is deleted, both
    // in one batch and for the keys SetUp read. The keys are numbers, so they can stand unquoted
    // in the list.
    adminExec(QStringLiteral("update kunstsamling.verk set siste_klassifikasjon = null where verksident in (%1);"
                             "delete from kunstsamling.verk where verksident in (%1)")
                  .arg(keys.join(u',')));
    // Persons go by the start of their name, so "marker p" is found without its key; after a test
    // that makes no person this deletes nothing.
    adminExec(QStringLiteral("delete from oxa_hist_kunst.person where navn like '%1%%'").arg(marker));
  }
  TfrmObjektRedigering* searchWindow(int tableID, const QStringList& found) {
    return openTable(tableID, found, QSize(1100, 860));
  }
  QString storedTitle(const QString& key) {
    return stored(QStringLiteral("select tittel from kunstsamling.verk_klassifikasjon where verksident = %1").arg(key));
  }

  QString marker;
  QStringList keys;
  // A QPointer becomes null when its viewer is destroyed, so the tests assert on it after showRow
  // and before they reach into the viewer's fields.
  QPointer<TOxavKunstsamlingVerk> workViewer;
  QPointer<TOXAV_KunsthistoriePerson> personViewer;
};

TEST_F(KunstViewersWindowTest, AWorkIsEditedSavedAndBrowsedInTheSearchWindow) {
  TfrmObjektRedigering* w = searchWindow(3001, keys);
  ASSERT_NE(w, nullptr);
  showRow(w);
  ASSERT_NE(workViewer, nullptr) << messages.join(u'\n').toStdString();
  auto* title = child<QPlainTextEdit>(workViewer, "memTittel");
  // The viewer may fill its fields after the row is shown, so the text is polled for up to five
  // seconds. Typing before the title has arrived could be overwritten by the load.
  ASSERT_TRUE(waitUntil([&] { return title->toPlainText() == marker + QStringLiteral(" 0"); }, 5000))
      << title->toPlainText().toStdString();

  typeOver(title, marker + QStringLiteral(" i vinduet"));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedTitle(keys.at(0)), marker + QStringLiteral(" i vinduet"));
  EXPECT_FALSE(userSession_->inTransaction()) << "the window's session holds nothing more";

  // F5 in the viewer is its "Oppfrisk", though the window searches with F5: another user's title
  // shows, and the search's rows stay.
  adminExec(QStringLiteral("update kunstsamling.verk_klassifikasjon set tittel = '%1 av andre' where verksident = %2")
                .arg(marker, keys.at(0)));
  title->setFocus();
  pressKey(Qt::Key_F5);
  EXPECT_TRUE(waitUntil([&] { return title->toPlainText() == marker + QStringLiteral(" av andre"); }, 5000))
      << title->toPlainText().toStdString();
  QString shown;
  // The key is handed back through the argument. It shows that F5 reread the same work instead of
  // leaving the viewer on another one.
  workViewer->GetCurrentObjectID(shown);
  EXPECT_EQ(shown, keys.at(0));

  title->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return title->toPlainText() == marker + QStringLiteral(" 1"); }, 5000))
      << title->toPlainText().toStdString();
  // Back on the first work the title must be the other user's " av andre", not the " i vinduet"
  // saved earlier here.
  title->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return title->toPlainText() == marker + QStringLiteral(" av andre"); }, 5000));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

TEST_F(KunstViewersWindowTest, APersonIsEditedAndSavedInTheSearchWindow) {
  adminExec(
      QStringLiteral("insert into oxa_hist_kunst.person (navn, periode, nasjonalitet_id) values ('%1 p', 'Barokk', 2)")
          .arg(marker));
  const QString key = stored(
      QStringLiteral("select person_id from oxa_hist_kunst.person where navn = '%1 p'").arg(marker));
  TfrmObjektRedigering* w = searchWindow(3203, {key});
  ASSERT_NE(w, nullptr);
  showRow(w);
  ASSERT_NE(personViewer, nullptr) << messages.join(u'\n').toStdString();
  ASSERT_TRUE(waitUntil([&] { return personViewer->GetCurrentKey() == key; }, 5000));
  auto* period = child<QLineEdit>(personViewer, "edtPeriode");
  typeOver(period, QStringLiteral("Rokokko"));
  // The save action has to be enabled before Ctrl+S is sent, since the shortcut of a disabled
  // action does nothing and the database check below would then fail for the wrong reason.
  ASSERT_TRUE(settlesEnabled(personViewer->ActionLagre()));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(stored(QStringLiteral("select periode from oxa_hist_kunst.person where person_id = %1").arg(key)),
            QStringLiteral("Rokokko"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

}  // namespace
