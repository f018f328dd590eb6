// The art history's person viewer on the demo database as a registrar uses it: a person edited,
// saved, discarded and browsed, a new person made by the package and kept only with "Lagre", the
// delete behind its question (also once the question is hidden for good), a refused new person
// that leaves the person shown, a lost connection whose new logon is declined, and the
// reference-table editor on a window session of its own. Another user's lock is among the cases
// every viewer package passes (ViewerLostConnectionTest).
#include "SystemViewersTestSupport.h"

#include "F_ReferanseTabellRedigering.h"
#include "OXAV_KunsthistoriePerson.h"
#include "OXA_MetaDataModel.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <optional>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kPersonTable = 3203;
constexpr int kArtHistoryApplication = 32;

std::unique_ptr<db::Session> artRegistrarSession() {
  return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST"));
}
// The same user without the OXA_KUNST role. Only the role differs from artRegistrarSession(), so a
// refusal in this session comes from the missing right.
std::unique_ptr<db::Session> readerSession() {
  return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER"));
}

// Gives each test three persons of its own, named by a unique marker and the numbers 0 to 2. A
// test opens the viewer with open(), works it through act(), typing and keys, and reads the
// database with storedPerson(), which does not see what the viewer's session has pending. Persons
// a test creates go into made, so that TearDown removes them as well.
class KunsthistoriePersonViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The remembered answers of this test's dialogs are its own.
    settingsHome.emplace("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
    marker = uniqueName(QStringLiteral("Person"));
    // One insert makes all three persons, none of them an organisation. Nationality 2 is the one
    // the first test expects to read "Norsk".
    adminExec(QStringLiteral("insert into oxa_hist_kunst.person (navn, periode, er_organisasjon, nasjonalitet_id) "
                             "select '%1 ' || n, 'Barokk', '0', 2 from generate_series(0, 2) n")
                  .arg(marker));
    keys = stored(
               QStringLiteral("select string_agg(person_id::text, ',' order by person_id) from oxa_hist_kunst.person "
                              "where navn like '%1 %%'")
                   .arg(marker))
               .split(u',');
    // An empty result would split into one empty entry, so the count is checked and not just
    // whether the list is empty.
    ASSERT_EQ(keys.size(), 3);
    answers.install();
  }
  void TearDown() override {
    SetDialogResponder({});
    // The editor is a top-level window and is not among the hosts, so it is looked up here. The
    // pointers are guarded because deleting one window could take another with it; the guarded
    // pointer is then null, and deleting null does nothing.
    QList<QPointer<QWidget>> editors;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmReferanseTabellRedigering*>(w)) editors << w;
    for (const QPointer<QWidget>& w : editors) delete w.data();
    // Hosts go before the demos they use, and both before the delete, since a transaction still
    // open in a viewer could hold locks on these persons.
    for (auto& h : hosts) h.reset();
    for (auto& d : demos) d.reset();
    // The name pattern finds the test's persons also after a rename, as the new names keep the
    // marker in front; the ids find those whose name no longer has it, or never had it.
    adminExec(QStringLiteral("delete from oxa_hist_kunst.person where navn like '%1%%' or person_id in (%2)")
                  .arg(marker, (keys + made).join(u',')));
  }
  // Takes the session from the test, which thereby chooses the roles the viewer works with. The
  // viewer returned belongs to the host and lives as long as that does.
  TOXAV_KunsthistoriePerson* open(std::unique_ptr<db::Session> session, const QStringList& showKeys) {
    demos.push_back(std::make_unique<ViewerDemo>(std::move(session), kArtHistoryApplication));
    demos.back()->services->SetCurrentSchema(QStringLiteral("OXA_HIST_KUNST"));
    hosts.push_back(showHost(TOxaObjectViewerFrame::FrameClass<TOXAV_KunsthistoriePerson>(
                                 QStringLiteral("TOXAV_KunsthistoriePerson")),
                             *demos.back(), kPersonTable, showKeys, QSize(600, 420)));
    return static_cast<TOXAV_KunsthistoriePerson*>(hosts.back()->viewer());
  }
  // The field may be any select expression. With count(*) a missing person reads as "0" instead of
  // giving no row.
  QString storedPerson(const QString& key, const QString& field) {
    return stored(QStringLiteral("select %1 from oxa_hist_kunst.person where person_id = %2").arg(field, key));
  }
  // A failed assertion leaves only this helper: the action is then not triggered, but the calling
  // test goes on after recording the failure.
  void act(TOXAV_KunsthistoriePerson* viewer, QAction* action) {
    ASSERT_TRUE(settlesEnabled(action)) << action->text().toStdString();
    action->trigger();
  }

  QTemporaryDir settingsDir;
  // Optional because the directory's path is put in during SetUp. Declared after settingsDir, so
  // it is destroyed while that directory still exists.
  std::optional<ScopedEnvironment> settingsHome;
  QString marker;
  QStringList keys;
  QStringList made;
  DialogAnswers answers;
  // Declared before hosts, so the hosts are destroyed first should the teardown not have emptied
  // them.
  std::vector<std::unique_ptr<ViewerDemo>> demos;
  std::vector<std::unique_ptr<ViewerHost>> hosts;
};

TEST_F(KunsthistoriePersonViewerTest, APersonIsEditedSavedDiscardedAndBrowsed) {
  TOXAV_KunsthistoriePerson* viewer = open(artRegistrarSession(), keys);
  auto* name = child<QLineEdit>(viewer, "edtNavn");
  EXPECT_EQ(name->text(), marker + QStringLiteral(" 0"));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtPersonID")->text(), keys.at(0));
  EXPECT_EQ(child<QComboBox>(viewer, "cboNasjonalitet")->currentText(), QStringLiteral("Norsk"));
  // The captions and hints the connection gives.
  EXPECT_EQ(viewer->ActionAngre()->text(), QStringLiteral("Angre"));
  EXPECT_EQ(viewer->ActionLagre()->toolTip(), QStringLiteral("Lagre"));

  typeOver(name, marker + QStringLiteral(" endret"));
  auto* organisation = child<QCheckBox>(viewer, "chkOrganisasjon");
  // Clicks 6 pixels from the left edge at half height, on the indicator; the middle of a wide
  // check box may not react.
  QTest::mouseClick(organisation, Qt::LeftButton, {}, QPoint(6, organisation->height() / 2));
  EXPECT_TRUE(organisation->isChecked());
  EXPECT_TRUE(settlesEnabled(viewer->ActionNy(), false)) << "Ny waits while anything is pending";
  EXPECT_EQ(storedPerson(keys.at(0), QStringLiteral("navn")), marker + QStringLiteral(" 0"));
  name->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  // One expression checks both edits: the new name followed by "1" for the ticked organisation
  // box.
  EXPECT_EQ(storedPerson(keys.at(0), QStringLiteral("navn || ' ' || er_organisasjon")),
            marker + QStringLiteral(" endret 1"));
  EXPECT_TRUE(settlesEnabled(viewer->ActionNy()));

  // Angre: nothing stored, the form as the database has it.
  typeOver(child<QLineEdit>(viewer, "edtPeriode"), QStringLiteral("Kastes"));
  act(viewer, viewer->ActionAngre());
  EXPECT_EQ(child<QLineEdit>(viewer, "edtPeriode")->text(), QStringLiteral("Barokk"));
  EXPECT_EQ(storedPerson(keys.at(0), QStringLiteral("periode")), QStringLiteral("Barokk"));
  EXPECT_FALSE(demos.back()->session->inTransaction());

  name->setFocus();
  // Nothing is pending after "Angre", so moving to the next person asks nothing; the last check of
  // the test relies on this.
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(viewer->GetCurrentKey(), keys.at(1));
  EXPECT_EQ(name->text(), marker + QStringLiteral(" 1"));
  name->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(name->text(), marker + QStringLiteral(" endret"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

TEST_F(KunsthistoriePersonViewerTest, ANewPersonComesFromThePackageAndWaitsForLagre) {
  TOXAV_KunsthistoriePerson* viewer = open(artRegistrarSession(), keys);
  act(viewer, viewer->ActionNy());
  const QString key = viewer->GetCurrentKey();
  // Noted before the checks, so that the person is cleaned up even if one of them ends the test.
  made << key;
  ASSERT_FALSE(key.isEmpty());
  EXPECT_FALSE(keys.contains(key));
  // The viewer already shows the person's key, but the row exists only in its open transaction, so
  // a read from outside finds none.
  EXPECT_EQ(storedPerson(key, QStringLiteral("count(*)")), QStringLiteral("0")) << "nothing committed";
  EXPECT_EQ(child<QLineEdit>(viewer, "edtPeriode")->text(), QStringLiteral("ikke oppgitt"));
  typeOver(child<QLineEdit>(viewer, "edtNavn"), marker + QStringLiteral(" ny"));
  act(viewer, viewer->ActionLagre());
  // Only the name was typed here. The period "ikke oppgitt" and nationality 1 are the values the
  // new person came with.
  EXPECT_EQ(storedPerson(key, QStringLiteral("navn || '/' || periode || '/' || nasjonalitet_id")),
            marker + QStringLiteral(" ny/ikke oppgitt/1"));
}

TEST_F(KunsthistoriePersonViewerTest, ARefusedNewPersonLeavesThePersonShown) {
  TOXAV_KunsthistoriePerson* viewer = open(readerSession(), keys);
  // "Ny" is enabled for the reader too, as act() asserts, so the refusal comes when the action
  // runs and not from a greyed button.
  act(viewer, viewer->ActionNy());
  ASSERT_TRUE(saidIn(answers.seen, QStringLiteral("Du har ikke rett")))
      << "the refusal is told: " << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(viewer->GetCurrentKey(), keys.at(0));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtNavn")->text(), marker + QStringLiteral(" 0"));
  // The refused attempt must not leave a transaction open behind the person still shown.
  EXPECT_FALSE(demos.back()->session->inTransaction());
  // The viewer goes on.
  ASSERT_TRUE(hosts.back()->showRow(1));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtNavn")->text(), marker + QStringLiteral(" 1"));
}

TEST_F(KunsthistoriePersonViewerTest, DeletingAsksWaitsForLagreAndIsUndoneByAngre) {
  TOXAV_KunsthistoriePerson* viewer = open(artRegistrarSession(), keys);
  answers.plan({QStringLiteral("&Slett")});
  act(viewer, viewer->ActionSlett());
  EXPECT_EQ(answers.seen.size(), 1);
  EXPECT_TRUE(answers.seen.value(0).contains(QStringLiteral("Vil du slette objektet?")))
      << answers.seen.value(0).toStdString();
  // The delete is confirmed but not saved, so the row is still there for everyone else until
  // "Lagre".
  EXPECT_EQ(storedPerson(keys.at(0), QStringLiteral("count(*)")), QStringLiteral("1"));
  act(viewer, viewer->ActionAngre());
  EXPECT_EQ(child<QLineEdit>(viewer, "edtNavn")->text(), marker + QStringLiteral(" 0"));
  EXPECT_EQ(storedPerson(keys.at(0), QStringLiteral("count(*)")), QStringLiteral("1"));

  // Hidden for good: the next delete goes at once, and "Lagre" makes it so.
  answers.hook = [](QDialog& dialog) {
    if (auto* box = dialog.findChild<QCheckBox*>()) box->setChecked(true);
    return false;
  };
  answers.plan({QStringLiteral("&Slett")});
  act(viewer, viewer->ActionSlett());
  answers.hook = {};
  // Brings the person back so that it can be deleted once more. Undoing the delete must not undo
  // the choice to hide the question.
  act(viewer, viewer->ActionAngre());
  // The number of dialogs so far; the next delete must not add to it.
  const int asked = int(answers.seen.size());
  act(viewer, viewer->ActionSlett());
  EXPECT_EQ(answers.seen.size(), asked) << "no question once it is hidden";
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(storedPerson(keys.at(0), QStringLiteral("count(*)")), QStringLiteral("0"));
}

TEST_F(KunsthistoriePersonViewerTest, ALostConnectionIsToldAndNothingIsSaved) {
  TOXAV_KunsthistoriePerson* viewer = open(artRegistrarSession(), keys);
  typeOver(child<QLineEdit>(viewer, "edtNavn"), marker + QStringLiteral(" tapt"));
  ASSERT_TRUE(settlesEnabled(viewer->ActionLagre()));
  answers.seen.clear();
  // Ends the viewer's connection on the server while an edit is pending, so the first thing to
  // notice the loss is the save below.
  ASSERT_TRUE(terminateBackend(demos.back()->session->sessionId()));
  // Told with the offer to log on again, which the user declines.
  answers.plan({QStringLiteral("&No")});
  viewer->ActionLagre()->trigger();
  const QString told = answers.seen.join(u'\n');
  EXPECT_TRUE(told.contains(QStringLiteral("Forbindelsen til databasen er brutt"))) << told.toStdString();
  // Read over another connection than the one that was ended; the unsaved name must be gone.
  EXPECT_EQ(storedPerson(keys.at(0), QStringLiteral("navn")), marker + QStringLiteral(" 0"));
}

// The editor edits the table on a session of its own: what it saves is committed there, and the
// viewer's own session has nothing pending from it.
TEST_F(KunsthistoriePersonViewerTest, TheReferenceTableEditorWorksOnASessionOfItsOwn) {
  TOXAV_KunsthistoriePerson* viewer = open(artRegistrarSession(), keys);
  QTest::mouseClick(child<QPushButton>(viewer, "btnReferansetabellredigering"), Qt::LeftButton);
  TfrmReferanseTabellRedigering* editor = nullptr;
  // The editor opens as a window of its own and not as a child of the viewer, so it is searched
  // for among the application's top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<TfrmReferanseTabellRedigering*>(w)) editor = found;
  ASSERT_NE(editor, nullptr) << answers.seen.join(u'\n').toStdString();
  ASSERT_NE(editor->GetTable(), nullptr);
  // The editor must have opened on the same table the viewer shows.
  EXPECT_EQ(editor->GetTable()->TABELL_ID(), kPersonTable);
  EXPECT_FALSE(demos.back()->session->inTransaction());
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

// Shows person 2 of the demo data, whose name is fixed, and saves a picture of the window once no
// text is found cut.
TEST_F(KunsthistoriePersonViewerTest, TheViewerShowsADemoPersonWithEveryTextWhole) {
  TOXAV_KunsthistoriePerson* viewer = open(artRegistrarSession(), {QStringLiteral("2")});
  EXPECT_EQ(child<QLineEdit>(viewer, "edtNavn")->text(), QStringLiteral("Marguerite Dufour"));
  EXPECT_EQ(cutTexts(hosts.back().get()), QStringList{});
  EXPECT_TRUE(
      hosts.back()->grab().save(QDir(artifactDir()).filePath(QStringLiteral("viewer_OXAKunsthistoriePerson.png"))));
}

}  // namespace
