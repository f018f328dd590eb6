// The two case-log viewers on the demo database as an administrator uses them: a case edited,
// saved, discarded and browsed, new cases numbered by the server (also when two users make one
// at the same moment), the pick lists, and what another user's lock and a user without the right
// leave behind.
#include "SystemViewersTestSupport.h"

#include "OXAV_MuseumSystemSak.h"
#include "OXAV_SystemSak.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtGui/QClipboard>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGroupBox>

#include <unistd.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// What differs between the two viewers for the tests.
struct CaseLog {
  const char* name;
  // Schema-qualified name that goes into the fixture's SQL by QString::arg as it stands, so it has
  // to be valid SQL text.
  const char* table;
  int tableID;
  // Used in these tests just to name the picture, for example viewer_OXASystemSakPackage.png.
  const char* packageFile;
  TOxaObjectViewerFrameClass frameClass;
  // The memo a new case's focus goes to, and its field.
  std::function<QPlainTextEdit*(TOxaObjectViewerFrame*)> firstMemo;
  // Has to name the column behind firstMemo: the new-case test types into that memo and then reads
  // this column back from the table.
  const char* firstMemoField;
};

// The list is built anew on each call, and its order counts: the test parameter is an index into
// it. A third log also needs its index added to the Values at the instantiation. The call is made
// while test names are generated too, outside any fixture, so nothing here may depend on SetUp.
std::vector<CaseLog> caseLogs() {
  return {
      {"SystemSak", "oxa_system.systemsak", kSystemSakTable, "OXASystemSakPackage",
       TOxaObjectViewerFrame::FrameClass<TOXAV_SystemSak>(QStringLiteral("TOXAV_SystemSak")),
       [](TOxaObjectViewerFrame* v) { return child<QPlainTextEdit>(v, "memObjekter"); }, "objekter"},
      {"MuseumSystemSak", "museumsystem.systemsak", kMuseumSakTable, "OXAMuseumSystemSakPackage",
       TOxaObjectViewerFrame::FrameClass<TOXAV_MuseumSystemSak>(QStringLiteral("TOXAV_MuseumSystemSak")),
       [](TOxaObjectViewerFrame* v) { return child<QPlainTextEdit>(v, "memGjenstander"); }, "gjenstander"},
  };
}

// The parameter picks the log, and the tests start with three rows of their own in that log's
// table. Viewers are opened through open(), one session for each, and what they saved is checked
// with storedField(), which reads outside those sessions.
class SystemSakViewerTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    log = caseLogs().at(size_t(GetParam()));
    // Every description the fixture makes starts with this text, so the selects here and the
    // delete in TearDown find the test's own rows among the demo cases.
    marker = uniqueName(QStringLiteral("Testsak"));
    // generate_series(0, 2) gives three rows whose descriptions end in " 0", " 1" and " 2". The
    // other fields are left out, which is why a test can expect forslag to be empty.
    adminExec(
        QStringLiteral("insert into %1 (beskrivelse, status) select '%2 ' || n, 'Ny' from generate_series(0, 2) n")
            .arg(QLatin1String(log.table), marker));
    // Sorted by the number and not by its text, so 9 comes before 10 and keys.at(0) is the case
    // ending in " 0". QString::arg leaves the doubled percent sign alone, and LIKE matches two
    // wildcards as it does one.
    keys = stored(QStringLiteral(
                      "select string_agg(saksnr::text, ',' order by saksnr) from %1 where beskrivelse like '%2 %%'")
                      .arg(QLatin1String(log.table), marker))
               .split(u',');
    // Splitting an empty text gives a list with one empty element, so finding no rows shows up
    // here as a size of 1. A fatal failure in SetUp skips the test body, but TearDown still runs
    // and cleans the table.
    ASSERT_EQ(keys.size(), 3);
    answers.install();
  }
  // The order matters: the hosts go first because they were built on the demos, then the demos
  // with their sessions, and the delete comes last. A transaction still open in a viewer could
  // hold locks on the very rows, and the delete would wait for it.
  void TearDown() override {
    SetDialogResponder({});
    for (auto& h : hosts) h.reset();
    for (auto& d : demos) d.reset();
    // Two ways to find the rows: the marker catches the seeded cases even after their text was
    // changed, and the numbers in made catch new cases, whose description has no marker. An empty
    // "in ()" is a syntax error, so -1 fills the list when no case was made.
    adminExec(QStringLiteral("delete from %1 where beskrivelse like '%2%%' or saksnr in (%3)")
                  .arg(QLatin1String(log.table), marker, made.isEmpty() ? QStringLiteral("-1") : made.join(u',')));
  }
  // A viewer of the log in a host of its own, on a session of its own.
  TOxaBasicEditViewer* open(std::unique_ptr<db::Session> session, const QStringList& showKeys) {
    // The demo is stored before the host is made on it. Both vectors hold pointers, so a demo
    // stays at its address when a second open() makes the vector grow.
    demos.push_back(std::make_unique<ViewerDemo>(std::move(session), kSystemApplication));
    hosts.push_back(showHost(log.frameClass, *demos.back(), log.tableID, showKeys));
    return static_cast<TOxaBasicEditViewer*>(hosts.back()->viewer());
  }
  // Reads what is saved, not what a viewer has pending in its transaction. The field is pasted in
  // as it stands, so an expression works too: count(*) tells "0" from "1" where a plain column
  // could not tell a missing case from an empty field.
  QString storedField(const QString& key, const QString& field) {
    return stored(QStringLiteral("select %1 from %2 where saksnr = %3").arg(field, QLatin1String(log.table), key));
  }
  // Waits for the action to become enabled before triggering it. A failed ASSERT here leaves this
  // helper and not the calling test: the action is then not triggered and the test runs on.
  void act(TOxaBasicEditViewer* viewer, QAction* action) {
    ASSERT_TRUE(settlesEnabled(action)) << action->text().toStdString();
    action->trigger();
  }
  // Answers null when the form has no memo of that name.
  QPlainTextEdit* memo(TOxaObjectViewerFrame* viewer, const char* name) {
    return viewer->findChild<QPlainTextEdit*>(QLatin1String(name));
  }

  CaseLog log;
  QString marker;
  QStringList keys;
  // Numbers of the cases a test makes with Ny. They have to be put here as soon as they are known,
  // or TearDown leaves the rows in the table.
  QStringList made;
  DialogAnswers answers;
  // One entry for each open(), in the order of the calls, so demos.at(1) has the session of the
  // second viewer. Declared before hosts, so that the hosts are destroyed first even without
  // TearDown.
  std::vector<std::unique_ptr<ViewerDemo>> demos;
  std::vector<std::unique_ptr<ViewerHost>> hosts;
};

// One long session in which each step starts from what the one before it left: the text saved
// first, the empty forslag after Angre, the forslag saved at the question, and at the end the same
// case deleted.
TEST_P(SystemSakViewerTest, ACaseIsEditedSavedDiscardedAndBrowsed) {
  TOxaBasicEditViewer* viewer = open(administratorSession(), keys);
  QPlainTextEdit* description = memo(viewer, "memBeskrivelse");
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 0"));
  EXPECT_EQ(viewer->findChild<QLineEdit*>(QStringLiteral("edtSaksnr"))->text(), keys.at(0));

  // Saved with Ctrl+S: the database has it, the session nothing pending.
  typeOver(description, marker + QStringLiteral(" endret"));
  EXPECT_TRUE(settlesEnabled(viewer->ActionLagre()));
  // With a change pending the user has to save or discard before a new case can be made.
  EXPECT_FALSE(viewer->ActionNy()->isEnabled());
  // The typed text is in the form but not yet in the table, which shows that the next check sees
  // the effect of Ctrl+S and not of the typing.
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("beskrivelse")), marker + QStringLiteral(" 0"));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("beskrivelse")), marker + QStringLiteral(" endret"));
  EXPECT_FALSE(demos.back()->session->inTransaction());

  // A date typed into a date edit goes to the server as a date.
  auto* statusDate = viewer->findChild<QDateEdit*>(QStringLiteral("dteStatusdato"));
  ASSERT_NE(statusDate, nullptr);
  statusDate->setFocus();
  // Day and month differ, so a swap of the two on the way to the server would come back as
  // 2025-09-03 and fail the check below.
  statusDate->setDate(QDate(2025, 3, 9));
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("statusdato::date::text")), QStringLiteral("2025-03-09"));

  // Discarded with Angre: nothing reaches the database and the form shows the stored text.
  QPlainTextEdit* proposal = memo(viewer, "memForslag");
  typeOver(proposal, QStringLiteral("Kastes"));
  act(viewer, viewer->ActionAngre());
  EXPECT_TRUE(proposal->toPlainText().isEmpty());
  EXPECT_TRUE(storedField(keys.at(0), QStringLiteral("forslag")).isEmpty());
  EXPECT_FALSE(demos.back()->session->inTransaction());

  // Next and previous with Alt+Right and Alt+Left; a change is saved at the question.
  typeOver(proposal, QStringLiteral("Lagres ved spørsmålet"));
  answers.plan({QStringLiteral("&Lagre")});
  // The answer is planned before the key press because the question comes up while the key is
  // being handled. The move to the next case goes through only after that answer.
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(viewer->GetCurrentKey(), keys.at(1));
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 1"));
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("forslag")), QStringLiteral("Lagres ved spørsmålet"));
  // Nothing is changed on the second case, so going back must raise no question. The count of
  // dialogs at the end of the test would show one.
  description->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(viewer->GetCurrentKey(), keys.at(0));
  EXPECT_EQ(proposal->toPlainText(), QStringLiteral("Lagres ved spørsmålet"));

  // Slett asks once; the deletion waits for Lagre.
  answers.plan({QStringLiteral("&Slett")});
  act(viewer, viewer->ActionSlett());
  // Counted outside the viewer's session: the deletion has been confirmed, but the row stands
  // until the save.
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("count(*)")), QStringLiteral("1"));
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("count(*)")), QStringLiteral("0"));
  // The two are the question on leaving the changed case and the one before deleting. Ctrl+S,
  // Angre, Alt+Left and the final Lagre must ask nothing.
  EXPECT_EQ(answers.seen.size(), 2) << answers.seen.join(u'\n').toStdString();
}

TEST_P(SystemSakViewerTest, ANewCaseIsNumberedByTheServerAndDatedToday) {
  TOxaBasicEditViewer* viewer = open(administratorSession(), keys);
  // Taken before the new case is made. The test asks for a greater number and not for exactly this
  // plus one, as other users of the table may have taken numbers meanwhile.
  const int highest = stored(QStringLiteral("select max(saksnr) from %1").arg(QLatin1String(log.table))).toInt();
  // The shortcut needs the focus inside the viewer to reach its action.
  memo(viewer, "memBeskrivelse")->setFocus();
  pressKey(Qt::Key_N, Qt::ControlModifier);
  const QString key = viewer->GetCurrentKey();
  // Recorded before the first check, so the row is removed even when something below fails.
  made << key;
  EXPECT_GT(key.toInt(), highest);
  EXPECT_EQ(viewer->findChild<QLineEdit*>(QStringLiteral("edtSaksnr"))->text(), key);
  EXPECT_EQ(viewer->findChild<QDateEdit*>(QStringLiteral("dteInnmeldtdato"))->date(), QDate::currentDate());
  EXPECT_EQ(QApplication::focusWidget(), log.firstMemo(viewer));
  // The case has its number already but is not in the table: the number is fetched at Ny and the
  // row is written at Lagre.
  EXPECT_TRUE(storedField(key, QStringLiteral("count(*)")) == QStringLiteral("0")) << "the new case waits for Lagre";
  QTest::keyClicks(log.firstMemo(viewer), QStringLiteral("Søkebildet"));
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(storedField(key, QLatin1String(log.firstMemoField)), QStringLiteral("Søkebildet"));
  EXPECT_EQ(storedField(key, QStringLiteral("innmeldtdato::date")), QDate::currentDate().toString(Qt::ISODate));
}

// Both cases are begun before either is saved, so a number worked out from the saved rows, such as
// max + 1, would come out the same for both.
TEST_P(SystemSakViewerTest, TwoUsersMakingACaseAtTheSameMomentGetTwoNumbers) {
  TOxaBasicEditViewer* first = open(administratorSession(), keys);
  TOxaBasicEditViewer* second = open(administratorSession(), keys);
  act(first, first->ActionNy());
  act(second, second->ActionNy());
  // Both are still open in their transactions.
  ASSERT_TRUE(demos.at(0)->session->inTransaction());
  ASSERT_TRUE(demos.at(1)->session->inTransaction());
  made << first->GetCurrentKey() << second->GetCurrentKey();
  // Without this check one empty key beside a real one would satisfy the comparison below.
  EXPECT_FALSE(first->GetCurrentKey().isEmpty());
  EXPECT_NE(first->GetCurrentKey(), second->GetCurrentKey());
  // Saved in the opposite order to that in which they were made, so the saves do not depend on the
  // order of the numbers.
  act(second, second->ActionLagre());
  act(first, first->ActionLagre());
  EXPECT_EQ(stored(QStringLiteral("select count(*) from %1 where saksnr in (%2)")
                       .arg(QLatin1String(log.table), made.join(u','))),
            QStringLiteral("2"));
}

// The registrar may read but not write. The two ways into a change, typing in a field and Ny, are
// tried in turn, and after both the viewer must show the old case with no transaction open.
TEST_P(SystemSakViewerTest, AUserWithoutTheRightIsToldInWordsAndNothingIsLeftHalfSaved) {
  TOxaBasicEditViewer* viewer = open(registrarSession(), keys);
  QPlainTextEdit* description = memo(viewer, "memBeskrivelse");
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 0")) << "the registrar reads the cases";
  typeOver(description, QStringLiteral("X"));
  // Fatal, because first() on an empty list is not allowed.
  ASSERT_FALSE(answers.seen.isEmpty());
  EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("Du har ikke rett"))) << answers.seen.first().toStdString();
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 0"));
  EXPECT_FALSE(demos.back()->session->inTransaction());

  // Emptied so that the message checked next comes from Ny and not from the typing above.
  answers.seen.clear();
  act(viewer, viewer->ActionNy());
  ASSERT_FALSE(answers.seen.isEmpty());
  EXPECT_TRUE(answers.seen.join(u'\n').contains(QStringLiteral("Du har ikke rett")))
      << answers.seen.join(u'\n').toStdString();
  // The refused insert made no case: the viewer shows the case it showed before, as it was.
  EXPECT_EQ(viewer->GetCurrentKey(), keys.at(0));
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 0"));
  ASSERT_TRUE(waitForQueued());
  // Angre may or may not be enabled after the refused insert. When it is, it is used, and either
  // way the session must end outside a transaction.
  if (viewer->ActionAngre()->isEnabled()) act(viewer, viewer->ActionAngre());
  EXPECT_FALSE(demos.back()->session->inTransaction());
  // The viewer goes on: the next case shows.
  ASSERT_TRUE(hosts.back()->showRow(1));
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 1"));
}

// Two fields of one case are changed, one with a good value and one too long. If the good one
// reached the table although the save was refused, the case would be half saved.
TEST_P(SystemSakViewerTest, ASaveTheServerRefusesLeavesNothingHalfSavedAndTheViewerUsable) {
  TOxaBasicEditViewer* viewer = open(administratorSession(), keys);
  QPlainTextEdit* description = memo(viewer, "memBeskrivelse");
  typeOver(description, marker + QStringLiteral(" lagres ikke"));
  // More than the column holds, pasted into the first memo: the server refuses the row at Lagre.
  QPlainTextEdit* first = log.firstMemo(viewer);
  QApplication::clipboard()->setText(QString(2100, u'x'));
  first->setFocus();
  first->selectAll();
  QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
  // The memo must have taken the whole text. Had it cut the text to the column's length, the
  // server would have nothing to refuse and the test would prove nothing.
  ASSERT_EQ(first->toPlainText().size(), 2100);
  // The answer to the dialog that the failed save brings up, planned before the save starts.
  answers.plan({QStringLiteral("&Ignorer")});
  act(viewer, viewer->ActionLagre());
  const QString told = answers.seen.join(u'\n');
  EXPECT_TRUE(told.contains(QStringLiteral("Kan ikke lagre data."))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("Endringene er ikke lagret."))) << told.toStdString();
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("beskrivelse")), marker + QStringLiteral(" 0"))
      << "nothing half saved";
  // The viewer goes on: Angre brings back the stored case, and the next one shows.
  act(viewer, viewer->ActionAngre());
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 0"));
  EXPECT_FALSE(demos.back()->session->inTransaction());
  ASSERT_TRUE(hosts.back()->showRow(1));
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 1"));
  // A real change saved after the failure shows that the session can still write, not just that
  // the viewer can show the next case.
  typeOver(description, marker + QStringLiteral(" 1 lagret"));
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(storedField(keys.at(1), QStringLiteral("beskrivelse")), marker + QStringLiteral(" 1 lagret"));
}

// Opens case 4 of the demo data instead of the fixture's three rows, whose short texts would not
// put the form to the test.
TEST_P(SystemSakViewerTest, TheViewerShowsADemoCaseWithEveryTextWhole) {
  TOxaBasicEditViewer* viewer = open(administratorSession(), {QStringLiteral("4")});
  EXPECT_TRUE(waitUntil([&] { return !memo(viewer, "memBeskrivelse")->toPlainText().isEmpty(); }));
  ASSERT_TRUE(waitForQueued());
  // An empty list means that no text in the window is cut off. The wait above comes first so that
  // queued work on the form is finished before it is measured.
  EXPECT_EQ(cutTexts(hosts.back().get()), QStringList{});
  EXPECT_TRUE(hosts.back()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_%1.png").arg(QLatin1String(log.packageFile)))));
}

INSTANTIATE_TEST_SUITE_P(CaseLogs, SystemSakViewerTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The name ends the test's name, as in
                           // CaseLogs/SystemSakViewerTest.TheViewerShowsADemoCaseWithEveryTextWhole/SystemSak.
                           // GoogleTest takes only letters, digits and underscores here, and no
                           // name twice.
                           return std::string(caseLogs().at(size_t(info.param)).name);
                         });

// The system's own case log: the pick lists read the viewer's table, and Status always offers
// "Bug" and "OK".
TEST(SystemSakPickListTest, EveryPickListReadsTheViewersOwnTable) {
  DialogAnswers answers;
  answers.install();
  // Every use below cuts this to 16 characters, so the status stored has at most 16 and the
  // category, with "Kat" in front, at most 19. The checks have to cut it the same way to find the
  // values.
  const QString status = uniqueName(QStringLiteral("Sjekk")).left(20);
  adminExec(
      QStringLiteral("insert into oxa_system.systemsak (status, kategori, ansvarlig) values ('%1', 'Kat%1', 'Ans')")
          .arg(status.left(16)));
  // The highest number with this status, in case more than one row has it.
  const QString key = stored(
      QStringLiteral("select max(saksnr) from oxa_system.systemsak where status = '%1'").arg(status.left(16)));
  ViewerDemo demo(administratorSession(), kSystemApplication);
  auto host = showHost(TOxaObjectViewerFrame::FrameClass<TOXAV_SystemSak>(QStringLiteral("TOXAV_SystemSak")), demo,
                       kSystemSakTable, {key});
  auto* viewer = static_cast<TOXAV_SystemSak*>(host->viewer());
  QStringList statuses, categories;
  for (int i = 0; i < child<QComboBox>(viewer, "cboStatus")->count(); ++i)
    statuses << child<QComboBox>(viewer, "cboStatus")->itemText(i);
  for (int i = 0; i < child<QComboBox>(viewer, "cboKategori")->count(); ++i)
    categories << child<QComboBox>(viewer, "cboKategori")->itemText(i);
  EXPECT_TRUE(statuses.contains(QStringLiteral("Bug")));
  EXPECT_TRUE(statuses.contains(QStringLiteral("OK")));
  // This value exists just in the row inserted above, so finding it proves that the list was read
  // from the table. "Bug" and "OK" could come from elsewhere.
  EXPECT_TRUE(statuses.contains(status.left(16))) << statuses.join(u',').toStdString();
  EXPECT_TRUE(categories.contains(QStringLiteral("Kat") + status.left(16)));
  EXPECT_EQ(child<QComboBox>(viewer, "cboStatus")->currentText(), status.left(16));
  // The labels keep the form's text where the model's name says no more than the field's.
  EXPECT_EQ(child<QGroupBox>(viewer, "grpKommentarBruker")->title(), QStringLiteral("Kommentar, Bruker"));
  EXPECT_EQ(child<QLabel>(viewer, "lblSaksnr")->text(), QStringLiteral("Saksnr.")) << "the model's display name";
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  SetDialogResponder({});
  // The viewer is closed before the row it shows is deleted.
  host.reset();
  adminExec(QStringLiteral("delete from oxa_system.systemsak where saksnr = %1").arg(key));
}

TEST(SystemSakWithoutSchema, ATableWithoutSchemaInTheModelOpensAndSaysSoAtNyAndThePickLists) {
  // A model of the case log whose table has no schema: the session's current schema decides.
  const int tableID = 60000 + testNumber();
  const QString forget =
      QStringLiteral(
          "delete from oxa_metadata.skjema__tabell where tabell_id = %1 or (upper(navn) = 'SYSTEMSAK' and skjema is null)")
          .arg(tableID);
  // Run before the insert as well as at the end: it also takes away a schema-less SYSTEMSAK that
  // an interrupted run left in the model.
  adminExec(forget);
  // Copies the real case log's model row with the schema set to null, links it to the application
  // and copies its fields. Field ids are the table id times 100 plus a running number: table 60007
  // would get 6000701, 6000702 and so on.
  adminExec(
      QStringLiteral(
          "insert into oxa_metadata.skjema__tabell (tabell_id, navn, display_navn, tabell_type, "
          "primaer_nokkel_felt, kategori_id, skjema, sorteringsnr) select %1, 'SYSTEMSAK', display_navn, "
          "tabell_type, primaer_nokkel_felt, kategori_id, null, 99 from oxa_metadata.skjema__tabell "
          "where tabell_id = %2; "
          "insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) values (%3, %1); "
          "insert into oxa_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, data_type, "
          "data_lengde, sorteringsnr) select %1 * 100 + row_number() over (order by felt_id), %1, navn, "
          "display_navn, data_type, data_lengde, sorteringsnr from oxa_metadata.skjema__felt where tabell_id = %2")
          .arg(tableID)
          .arg(kSystemSakTable)
          .arg(kSystemApplication));
  const QString marker = uniqueName(QStringLiteral("Uskjema"));
  adminExec(QStringLiteral("insert into oxa_system.systemsak (beskrivelse) values ('%1')").arg(marker));
  const QString key = adminValue(
      QStringLiteral("select saksnr from oxa_system.systemsak where beskrivelse = '%1'").arg(marker));
  DialogAnswers answers;
  answers.install();
  {
    auto session = administratorSession();
    // An unqualified SYSTEMSAK is found through this schema, which is why the case itself can be
    // read while the model gives no schema.
    session->setCurrentSchema(QStringLiteral("oxa_system"));
    ViewerDemo demo(std::move(session), kSystemApplication);
    auto host = showHost(TOxaObjectViewerFrame::FrameClass<TOXAV_SystemSak>(QStringLiteral("TOXAV_SystemSak")), demo,
                         tableID, {key});
    auto* viewer = static_cast<TOXAV_SystemSak*>(host->viewer());
    // The case is shown; the pick lists could not name the table with its schema, and said so.
    EXPECT_EQ(child<QPlainTextEdit>(viewer, "memBeskrivelse")->toPlainText(), marker);
    EXPECT_EQ(viewer->findChild<QLineEdit*>(QStringLiteral("edtSaksnr"))->text(), key);
    // One message for the whole opening, not one for each pick list.
    EXPECT_EQ(answers.seen.size(), 1) << answers.seen.join(u'\n').toStdString();
    EXPECT_TRUE(answers.seen.join(u'\n').contains(
        QStringLiteral("Problem under init: #13#10#13#10Mangler skjema-prefiks på tabellen: SYSTEMSAK")))
        << answers.seen.join(u'\n').toStdString();
    EXPECT_EQ(child<QComboBox>(viewer, "cboKategori")->count(), 0);

    // "Ny" says the same and makes no case.
    answers.seen.clear();
    ASSERT_TRUE(settlesEnabled(viewer->ActionNy()));
    viewer->ActionNy()->trigger();
    EXPECT_EQ(answers.seen.size(), 1) << answers.seen.join(u'\n').toStdString();
    EXPECT_TRUE(answers.seen.join(u'\n').contains(QStringLiteral("Mangler skjema-prefiks på tabellen: SYSTEMSAK")))
        << answers.seen.join(u'\n').toStdString();
    // Other cases of this binary make and drop cases in the same table meanwhile, so the table's
    // count cannot tell: the viewer still stands on the case, and its session wrote nothing.
    EXPECT_EQ(viewer->findChild<QLineEdit*>(QStringLiteral("edtSaksnr"))->text(), key);
    EXPECT_EQ(viewer->GetCurrentKey(), key);
    EXPECT_EQ(child<QPlainTextEdit>(viewer, "memBeskrivelse")->toPlainText(), marker);
    EXPECT_FALSE(demo.session->inTransaction());
    // The responder is taken away while the viewer still exists. The host, the demo and the
    // session then end with this block, before the case and the model rows they used are deleted.
    SetDialogResponder({});
  }
  adminExec(QStringLiteral("delete from oxa_system.systemsak where saksnr = %1").arg(key));
  adminExec(forget);
}

}  // namespace
