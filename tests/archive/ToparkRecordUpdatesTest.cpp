// The archive's rows posted through data sets whose apply-record handler hands them to the package:
// the questions, the routines with the current and old values, and a post that fails after its
// routine has run leaving nothing behind, not even after a commit.

#include "ArchiveTestSupport.h"
#include "DbTestSupport.h"
#include "OXA_Basis.h"
#include "U_ToparkRecordUpdates.h"
#include "U_ToparkSporsmaal.h"
#include "U_Topark.h"
#include "db/DataSet.h"

#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Each test works in a block of a hundred numbers starting at base. SetUp puts one physical
// document, one logical document and one case in document there, all three numbered base, and the
// tests hang their rows on these or use numbers just above. Changes go in through data sets made
// by open() on the demo session; results are checked through committed(), which reads over the
// admin connection and so does not see work that is still uncommitted.
class ToparkRecordUpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = ownBase();
    // Clears the block before use, since the inserts below use base itself as the number in three
    // tables and a row left there could collide with them.
    removeDocuments(base, base + 99);
    // Two checks a site's database might make behind the package's back, for the failure cases:
    // an id the package hands out differently, and a text stored differently than it was given.
    // They are the test's own, on its own rows, and go with it.
    checks = QStringLiteral("test_avvik_%1").arg(base);
    // The names carry base, so fixtures with different bases do not clash: base 5000 gives
    // test_avvik_5000_id and test_avvik_5000_tekst. The functions must exist before the triggers
    // below can name them.
    adminExec(QStringLiteral(
                  "create function dokarkiv.%1_id() returns trigger language plpgsql as $f$ begin "
                  "if new.museumsnr_fra = 'AVVIK' then new.id := new.id + 1000000; end if; return new; end $f$; "
                  "create function dokarkiv.%1_tekst() returns trigger language plpgsql as $f$ begin "
                  "if new.beskrivelse = 'FORSVINN' then new.beskrivelse := 'Forsvunne'; end if; return new; end $f$")
                  .arg(checks));
    // The when clause ties the trigger to rows under this test's case, so other rows in the shared
    // table are stored untouched. The first arg fills both places of %1, the second fills %2.
    ddlOnBusyTable(QStringLiteral("create trigger %1 before insert on dokarkiv.gjenstand_i_sak_i_dokument for each row "
                                  "when (new.sak_i_dokument_id = %2) execute function dokarkiv.%1_id()")
                       .arg(checks)
                       .arg(base));
    ddlOnBusyTable(QStringLiteral("create trigger %1 before insert on dokarkiv.tema_for_sak_i_dokument for each row "
                                  "when (new.sak_i_dokument_id = %2) execute function dokarkiv.%1_tekst()")
                       .arg(checks)
                       .arg(base));
    // Parents before children: the logical document names the physical one, and the case names the
    // logical one.
    adminExec(QStringLiteral(
                  "insert into dokarkiv.fysisk_dokument (doknr, id_mappe) values (%1, 1); "
                  "insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr) values (%1, %1); "
                  "insert into dokarkiv.sak_i_dokument (sak_i_dokument_id, logisk_dokument_id, sak_id, hendelse_id) "
                  "values (%1, %1, 1, 1)")
                  .arg(base));
    questions.install();
  }
  void TearDown() override {
    // The data sets hold a pointer to the demo's session, so they go first. The session goes
    // before the clean-up because a transaction left open by a failed test could hold locks that
    // the deletes and the trigger drops would wait for.
    sets.clear();
    demo.reset();
    removeDocuments(base, base + 99);
    // Logical documents made by a test get their id from the package, which need not lie in the
    // block, so they are also found by the physical document they belong to.
    adminExec(
        QStringLiteral(
            "delete from dokarkiv.logisk_dokument where id between %1 and %2 or fysisk_dokument_nr between %1 and %2")
            .arg(base)
            .arg(base + 99));
    // Triggers go before their functions, as PostgreSQL refuses to drop a function that a trigger
    // still uses. The "if exists" lets this run even when SetUp stopped halfway.
    ddlOnBusyTable(QStringLiteral("drop trigger if exists %1 on dokarkiv.gjenstand_i_sak_i_dokument").arg(checks));
    ddlOnBusyTable(QStringLiteral("drop trigger if exists %1 on dokarkiv.tema_for_sak_i_dokument").arg(checks));
    adminExec(QStringLiteral("drop function if exists dokarkiv.%1_id(); drop function if exists dokarkiv.%1_tekst()")
                  .arg(checks));
  }

  // Fills each %1 in the statement with base and opens the data set with its handler in place. The
  // fixture keeps ownership; the vector holds pointers, so a returned reference stays good when a
  // test opens more data sets and the vector grows.
  db::DataSet& open(const QString& sql, TToparkApplyRecord operation) {
    auto ds = std::make_unique<db::DataSet>(demo->session.get());
    ds->setSql(sql.arg(base));
    ds->setApplyRecordHandler(ToparkApplyRecordHandler(&topark, operation));
    ds->open();
    sets.push_back(std::move(ds));
    return *sets.back();
  }
  // What another session sees: only what was committed.
  QString committed(const QString& sql) { return adminValue(sql.contains(QLatin1String("%1")) ? sql.arg(base) : sql); }
  void set(db::DataSet& ds, const char* field, const QVariant& v) {
    ds.fieldByName(QString::fromLatin1(field)).setValue(v);
  }

  // First number of the block: SetUp's rows have base itself, and the tests add to it for their
  // own.
  int base = 0;
  QString checks;  // the name of the test's own checks on the server
  std::unique_ptr<ArchiveDemo> demo = std::make_unique<ArchiveDemo>();
  // Must stay declared after demo, because members are built in order and this one takes the
  // session from it.
  TTopark topark{demo->session.get()};
  std::vector<std::unique_ptr<db::DataSet>> sets;
  Questions questions;
};

}  // namespace

// One row goes through insert, edit and delete in the same data set, and after each step the admin
// connection must see the result, which shows that each post has committed by itself.
TEST_F(ToparkRecordUpdatesTest, PhysicalDocumentIsMadeChangedAndDeletedAfterItsQuestions) {
  const QString n = QString::number(base + 1);
  // Whole texts, with the number in the second and third: the handler has to put the row's own
  // DOKNR, base + 1, into the question.
  const QStringList asks{
      QStringLiteral("Er du sikker på at du ønsker å opprette et nytt (fysisk) dokument?"),
      QStringLiteral("Er du sikker på at du ønsker å oppdatere (fysisk) dokument med doknr=") + n,
      QStringLiteral("Er du sikker på at du ønsker å slette (fysisk) dokument med doknr=") + n +
          QStringLiteral(
              "?\n\n(Dette vil slette alle dets eventulle logiske dokumenter samt innskannede kopier av disse)")};
  questions.expect(asks, QMessageBox::Yes);
  // The range starts above base, so SetUp's document is left out and the data set begins empty.
  auto& ds = open(QStringLiteral("select * from fysisk_dokument where doknr between %1 + 1 and %1 + 9"),
                  ToparkApplyFysiskDokument);
  ds.insert();
  set(ds, "DOKNR", base + 1);
  set(ds, "ID_MAPPE", 2);
  set(ds, "ANTALLSIDER", 5);
  ds.post();
  // Two columns joined into one text, so a single query checks both: folder 2 and 5 pages give
  // 2/5.
  EXPECT_EQ(committed(QStringLiteral(
                "select id_mappe || '/' || antallsider from dokarkiv.fysisk_dokument where doknr = %1 + 1")),
            QStringLiteral("2/5"));
  // No search is needed here: after the post the data set still stands on the new row.
  ds.edit();
  set(ds, "ANTALLSIDER", 6);
  ds.post();
  EXPECT_EQ(committed(QStringLiteral("select antallsider from dokarkiv.fysisk_dokument where doknr = %1 + 1")),
            QStringLiteral("6"));
  ds.deleteRecord();
  EXPECT_EQ(committed(QStringLiteral("select count(*) from dokarkiv.fysisk_dokument where doknr = %1 + 1")),
            QStringLiteral("0"));
  // Compares the whole list, so a question too many, one missing or a changed order fails as well.
  EXPECT_EQ(questions.asked, asks);
}

TEST_F(ToparkRecordUpdatesTest, LogicalDocumentTakesTheIdThePackageGave) {
  // Only parts of the questions can be given here, because the id is not known until the package
  // has handed it out. The full texts are compared at the end.
  questions.expect({QStringLiteral("opprette et nytt logisk dokument?"),
                    QStringLiteral("oppdatere logisk_dokument med id="),
                    QStringLiteral("slette logisk_dokument med id=")},
                   QMessageBox::Yes);
  // SetUp's logical document has no MERKNAD, so the last condition leaves it out.
  auto& ds = open(QStringLiteral("select * from logisk_dokument where fysisk_dokument_nr = %1 and merknad is not null"),
                  ToparkApplyLogiskDokument);
  // ID is left unset; the value read after the post has to come from the package by way of the
  // handler.
  ds.insert();
  set(ds, "FYSISK_DOKUMENT_NR", base);
  set(ds, "MERKNAD", QStringLiteral("Nytt brev"));
  set(ds, "DATO", QDate(1899, 12, 24));
  ds.post();
  const QVariant id = ds.fieldByName(QStringLiteral("ID")).value();
  // Stops the test here when there is no id, since the id is pasted into the statements below and
  // a null would leave them unfinished.
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(committed(QStringLiteral("select merknad || '/' || dato from dokarkiv.logisk_dokument where id = ") +
                      id.toString()),
            QStringLiteral("Nytt brev/1899-12-24"));
  // The edit and the delete use the id the data set took over after the insert, so a wrong one
  // would show as an unchanged or a remaining row.
  ds.edit();
  set(ds, "MERKNAD", QStringLiteral("Endra brev"));
  ds.post();
  EXPECT_EQ(committed(QStringLiteral("select merknad from dokarkiv.logisk_dokument where id = ") + id.toString()),
            QStringLiteral("Endra brev"));
  ds.deleteRecord();
  EXPECT_EQ(committed(QStringLiteral("select count(*) from dokarkiv.logisk_dokument where id = ") + id.toString()),
            QStringLiteral("0"));
  // value() gives an empty text when the list is too short, so a question that was not asked shows
  // as a failed comparison and not as an index out of range.
  EXPECT_EQ(questions.asked.value(1),
            QStringLiteral("Er du sikker på at du ønsker å oppdatere logisk_dokument med id=") + id.toString());
  EXPECT_EQ(questions.asked.value(2),
            QStringLiteral("Er du sikker på at du ønsker å slette logisk_dokument med id=") + id.toString() +
                QStringLiteral("\n\n(Dette vil også slette eventuelle innskannede kopier av dette dokumentet)"));
}

TEST_F(ToparkRecordUpdatesTest, SendersAndReceiversAreFoundByTheirOldPerson) {
  // The two tables have the same columns, so one course of steps serves both. The questions serve
  // twice: as what to expect and as the exact log afterwards.
  struct Case {
    const char* table;
    TToparkApplyRecord op;
    QStringList questions;
  };
  const Case cases[] = {
      {"avsender",
       ToparkApplyAvsender,
       {QStringLiteral("Ny avsender?"), QStringLiteral("Oppdatere avsender?"),
        QStringLiteral("Er du sikker på at du ønsker å slette denne avsenderen?")}},
      {"mottaker",
       ToparkApplyMottaker,
       {QStringLiteral("Ny mottaker?"), QStringLiteral("Oppdatere mottaker?"),
        QStringLiteral("Er du sikker på at du ønsker å slette denne mottakeren?")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // The log goes on across rounds; without clearing it, the second table's list would hold six
    // questions instead of three.
    questions.asked.clear();
    questions.expect(c.questions, QMessageBox::Yes);
    const QString table = QString::fromLatin1(c.table);
    // The %1 is still open in the joined text and gets its value in open().
    auto& ds = open(QStringLiteral("select * from ") + table + QStringLiteral(" where logisk_dokument = %1"), c.op);
    ds.insert();
    set(ds, "LOGISK_DOKUMENT", base);
    set(ds, "JURIDISK_PERSON_ID", 1);
    ds.post();
    // Lists the persons of the document in one text, so an update that added a row instead of
    // changing the old one would show as two numbers and not as 4 alone.
    const QString persons = QStringLiteral("select string_agg(juridisk_person_id::text, ',') from dokarkiv.") + table +
                            QStringLiteral(" where logisk_dokument = %1");
    EXPECT_EQ(committed(persons), QStringLiteral("1"));
    // Only the person changes: the package finds the row by the old one.
    ds.edit();
    set(ds, "JURIDISK_PERSON_ID", 4);
    ds.post();
    EXPECT_EQ(committed(persons), QStringLiteral("4"));
    ds.deleteRecord();
    // string_agg over no rows is null, which arrives here as an empty text.
    EXPECT_EQ(committed(persons), QString());
    EXPECT_EQ(questions.asked, c.questions);
  }
}

// The case is made first and deleted last; in between, a theme, a place, an archive type and a
// range are each inserted, edited and deleted under SetUp's case, not under the new one. The data
// sets stay open side by side on the same session.
TEST_F(ToparkRecordUpdatesTest, CaseInDocumentWithItsThemesPlacesTypesAndRanges) {
  // In the order of the steps below, which is why the question about removing the case stands
  // last, after those of the four other tables.
  const QStringList asks{QStringLiteral("Ny sak i dokument?"),
                         QStringLiteral("Oppdatere sak i dokument?"),
                         QStringLiteral("Nytt tema for sak i dokument?"),
                         QStringLiteral("Oppdatere tema for sak i dokument?"),
                         QStringLiteral("Er du sikker på at du ønsker å fjerne dette temaet fra denne saken?"),
                         QStringLiteral("Nytt sted for sak i dokument?"),
                         QStringLiteral("Oppdatere sted for sak i dokument?"),
                         QStringLiteral("Er du sikker på at du ønsker å fjerne dette stedet fra denne saken?"),
                         QStringLiteral("Ny arkivtype i sak dokument?"),
                         QStringLiteral("Oppdatere arkivtype vedrørende sak i dokument?"),
                         QStringLiteral("Er du sikker på at du ønsker å fjerne denne arkivtypen fra denne saken?"),
                         QStringLiteral("Ny gjenstand i sak dokument?"),
                         QStringLiteral("Er du sikker på at du ønsker å oppdatere denne gjenstanden (i sak)?"),
                         QStringLiteral("Er du sikker på at du ønsker å fjerne denne gjenstanden fra denne saken?"),
                         QStringLiteral("Er du sikker på at du ønsker å fjerne denne saken fra dette dokumentet?")};
  questions.expect(asks, QMessageBox::Yes);
  // SetUp's case has the number base and is left out, so the data set holds only the case made
  // here.
  auto& sak = open(QStringLiteral(
                       "select * from sak_i_dokument where logisk_dokument_id = %1 and sak_i_dokument_id <> %1"),
                   ToparkApplySakIDokument);
  sak.insert();
  set(sak, "LOGISK_DOKUMENT_ID", base);
  set(sak, "SAK_ID", 2);
  set(sak, "HENDELSE_ID", 2);
  sak.post();
  const QVariant sid = sak.fieldByName(QStringLiteral("SAK_I_DOKUMENT_ID")).value();
  // The id comes from the package and is used in the queries below, so the test cannot go on
  // without it.
  ASSERT_FALSE(sid.isNull());
  sak.edit();
  set(sak, "HENDELSE_ID", 3);
  sak.post();
  EXPECT_EQ(committed(QStringLiteral("select hendelse_id from dokarkiv.sak_i_dokument where sak_i_dokument_id = ") +
                      sid.toString()),
            QStringLiteral("3"));

  // A theme with a quote in it is found again by its text.
  auto& tema = open(QStringLiteral("select * from tema_for_sak_i_dokument where sak_i_dokument_id = %1"),
                    ToparkApplyTemaForSakIDokument);
  tema.insert();
  set(tema, "SAK_I_DOKUMENT_ID", base);
  set(tema, "BESKRIVELSE", QStringLiteral("Kari's gard"));
  tema.post();
  // The text is both what changes and what the row is found by, so the handler has to search for
  // Kari's gard while it stores Karis gard.
  tema.edit();
  set(tema, "BESKRIVELSE", QStringLiteral("Karis gard"));
  tema.post();
  EXPECT_EQ(
      committed(QStringLiteral(
          "select string_agg(beskrivelse, ',') from dokarkiv.tema_for_sak_i_dokument where sak_i_dokument_id = %1")),
      QStringLiteral("Karis gard"));
  tema.deleteRecord();

  auto& sted = open(QStringLiteral("select * from sted_for_sak_i_dokument where sak_i_dokument_id = %1"),
                    ToparkApplyStedForSakIDokument);
  sted.insert();
  set(sted, "SAK_I_DOKUMENT_ID", base);
  set(sted, "ID_STED", 101);
  sted.post();
  // As with the theme, the changed column is part of the row's key: the place is looked up as 101
  // and becomes 103.
  sted.edit();
  set(sted, "ID_STED", 103);
  sted.post();
  EXPECT_EQ(
      committed(QStringLiteral(
          "select string_agg(id_sted::text, ',') from dokarkiv.sted_for_sak_i_dokument where sak_i_dokument_id = %1")),
      QStringLiteral("103"));
  sted.deleteRecord();

  auto& type = open(QStringLiteral("select * from arkivtype_i_sak_i_dokument where sak_i_dokument_id = %1"),
                    ToparkApplyArkivtypeISakIDokument);
  type.insert();
  set(type, "SAK_I_DOKUMENT_ID", base);
  set(type, "ARKIVTYPE_ID", 2);
  set(type, "ANTALL", 3);
  type.post();
  // Here the key stays and only the count changes, from 3 to 7, so the check reads type and count
  // together.
  type.edit();
  set(type, "ANTALL", 7);
  type.post();
  EXPECT_EQ(
      committed(QStringLiteral(
          "select arkivtype_id || '/' || antall from dokarkiv.arkivtype_i_sak_i_dokument where sak_i_dokument_id = %1")),
      QStringLiteral("2/7"));
  type.deleteRecord();

  auto& range = open(QStringLiteral("select * from gjenstand_i_sak_i_dokument where sak_i_dokument_id = %1"),
                     ToparkApplyGjenstandISakIDokument);
  // Unlike the case above, the range brings its own ID, base + 10, and the package has to answer
  // with that same number.
  range.insert();
  set(range, "ID", base + 10);
  set(range, "SAK_I_DOKUMENT_ID", base);
  set(range, "MUSEUMSNR_FRA", QStringLiteral("SM.10"));
  set(range, "MUSEUMSNR_TIL", QStringLiteral("SM.20"));
  range.post();
  range.edit();
  set(range, "MUSEUMSNR_TIL", QStringLiteral("SM.30"));
  range.post();
  // The id is in the text too, which shows that the edit kept the row and moved only the end of
  // the range: with base 5000 it reads 5010:SM.10-SM.30.
  EXPECT_EQ(
      committed(QStringLiteral(
          "select id || ':' || museumsnr_fra || '-' || museumsnr_til from dokarkiv.gjenstand_i_sak_i_dokument where sak_i_dokument_id = %1")),
      QStringLiteral("%1:SM.10-SM.30").arg(base + 10));
  range.deleteRecord();
  sak.deleteRecord();
  EXPECT_EQ(committed(QStringLiteral(
                "select count(*) from dokarkiv.tema_for_sak_i_dokument t, dokarkiv.sted_for_sak_i_dokument s, "
                "dokarkiv.arkivtype_i_sak_i_dokument a, dokarkiv.gjenstand_i_sak_i_dokument g "
                "where %1 in (t.sak_i_dokument_id, s.sak_i_dokument_id, a.sak_i_dokument_id, g.sak_i_dokument_id)")),
            QStringLiteral("0"));
  EXPECT_EQ(committed(QStringLiteral("select count(*) from dokarkiv.sak_i_dokument where sak_i_dokument_id = ") +
                      sid.toString()),
            QStringLiteral("0"));
  EXPECT_EQ(questions.asked, asks);
}

TEST_F(ToparkRecordUpdatesTest, JournalNumbersAreAskedAboutOnlyWhenRemoved) {
  // No question is announced yet: the insert and the first edit have to go through without one.
  auto& ds = open(QStringLiteral("select * from journalnr_for_dokument where logisk_dokument_id = %1"),
                  ToparkApplyJournalnrForDokument);
  ds.insert();
  set(ds, "LOGISK_DOKUMENT_ID", base);
  set(ds, "JOURNALNR", QStringLiteral("J-12/1"));
  ds.post();
  ds.edit();
  set(ds, "JOURNALNR", QStringLiteral("J-12/2"));
  ds.post();
  // On failure the message lists the questions that were asked after all.
  EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(
      committed(QStringLiteral(
          "select string_agg(journalnr, ',') from dokarkiv.journalnr_for_dokument where logisk_dokument_id = %1")),
      QStringLiteral("J-12/2"));
  // A journal number does not move to another document by an edit.
  ds.edit();
  set(ds, "LOGISK_DOKUMENT_ID", base + 1);
  // The handler compares the document before and after the edit and raises an assertion, where a
  // refused question would give EAbort.
  EXPECT_THROW(ds.post(), EAssertionFailed);
  // Drops the refused change, so the delete below works on the stored row with its own document
  // number.
  ds.cancel();
  questions.expect(QStringLiteral("fjerne dette journalnummeret"), QMessageBox::Yes);
  ds.deleteRecord();
  // One entry for the whole test, so neither the inserts and edits nor the refused move asked
  // anything.
  EXPECT_EQ(questions.asked, QStringList{QStringLiteral(
                                 "Er du sikker på at du ønsker å fjerne dette journalnummeret fra dette dokumentet?")});
  EXPECT_EQ(committed(
                QStringLiteral("select count(*) from dokarkiv.journalnr_for_dokument where logisk_dokument_id = %1")),
            QStringLiteral("0"));
}

TEST_F(ToparkRecordUpdatesTest, NoOrCancelAbandonsThePostAndKeepsTheRow) {
  auto& ds = open(QStringLiteral("select * from avsender where logisk_dokument = %1"), ToparkApplyAvsender);
  // Both answers must end the same way: EAbort from the post, the row still in the data set for
  // the user to go on with, and no transaction left open.
  for (int answer : {int(QMessageBox::No), int(QMessageBox::Cancel)}) {
    questions.expect(QStringLiteral("Ny avsender?"), QMessageBox::StandardButton(answer));
    // After the first refusal the row is still being inserted, so the second round fills in and
    // posts that same row again.
    if (ds.state() != db::DataSetState::Insert) ds.insert();
    set(ds, "LOGISK_DOKUMENT", base);
    set(ds, "JURIDISK_PERSON_ID", 2);
    EXPECT_THROW(ds.post(), EAbort);
    EXPECT_EQ(ds.state(), db::DataSetState::Insert);
    EXPECT_FALSE(demo->session->inTransaction());
  }
  ds.cancel();
  EXPECT_EQ(committed(QStringLiteral("select count(*) from dokarkiv.avsender where logisk_dokument = %1")),
            QStringLiteral("0"));
  // Locks and refreshes are the data set's own: nothing is asked and nothing applied.
  QString rowId;
  // Starts as true, so the check shows that the handler itself sets it to false.
  bool applied = true;
  for (char action : {'L', 'R', 'C'}) {
    // Called directly and not through a post, since these actions are not record changes. The
    // physical document's handler can be given the sender data set because it returns before using
    // any of its fields.
    ToparkApplyFysiskDokument(&topark, ds, action, rowId, applied);
    EXPECT_FALSE(applied);
  }
  // One question for each answer in the loop above; the three direct calls added none.
  EXPECT_EQ(questions.asked.size(), 2);
}

TEST_F(ToparkRecordUpdatesTest, AFailedInsertLeavesNothingEvenAfterACommit) {
  // The package answers another id than the row's: the post fails, and the range it inserted goes
  // with it, also when the session commits afterwards; trying again makes one range, not two.
  auto& range = open(QStringLiteral("select * from gjenstand_i_sak_i_dokument where sak_i_dokument_id = %1"),
                     ToparkApplyGjenstandISakIDokument);
  // Asked again when the corrected row is posted again.
  questions.expect({QStringLiteral("Ny gjenstand i sak dokument?"), QStringLiteral("Ny gjenstand i sak dokument?"),
                    QStringLiteral("oppdatere (fysisk) dokument"), QStringLiteral("Nytt tema for sak i dokument?")},
                   QMessageBox::Yes);
  range.insert();
  set(range, "ID", base + 20);
  set(range, "SAK_I_DOKUMENT_ID", base);
  set(range, "MUSEUMSNR_FRA", QStringLiteral("AVVIK"));
  // The trigger adds 1000000 to the id: with base 5000 the row asks for 5020 and is stored as
  // 1005020. The assertion therefore comes after the insert has run, and the handler's work has to
  // be undone.
  EXPECT_THROW(range.post(), EAssertionFailed);
  EXPECT_EQ(range.state(), db::DataSetState::Insert);
  // A commit would make lasting whatever the failed post had left in the session, so the zero
  // below shows that nothing was left.
  demo->session->commit();
  EXPECT_EQ(committed(QStringLiteral(
                "select count(*) from dokarkiv.gjenstand_i_sak_i_dokument where sak_i_dokument_id = %1")),
            QStringLiteral("0"));
  set(range, "MUSEUMSNR_FRA", QStringLiteral("SM.1"));
  // The trigger acts only on AVVIK, so with SM.1 the same pending row keeps its id and goes
  // through.
  range.post();
  // Lists the ids, so a range left over from the first try would stand beside base + 20.
  EXPECT_EQ(
      committed(QStringLiteral(
          "select string_agg(id::text, ',') from dokarkiv.gjenstand_i_sak_i_dokument where sak_i_dokument_id = %1")),
      QString::number(base + 20));

  // The theme cannot be found again after the routine stored it: the same, inside a transaction
  // that holds other work of the user's, which stays.
  auto& doc = open(QStringLiteral("select * from fysisk_dokument where doknr = %1"), ToparkApplyFysiskDokument);
  // The post now leaves its transaction open, and the page count becomes the earlier work that the
  // failing theme must not take with it.
  doc.setCommitOnPost(false);
  doc.edit();
  set(doc, "ANTALLSIDER", 12);
  doc.post();
  auto& tema = open(QStringLiteral("select * from tema_for_sak_i_dokument where sak_i_dokument_id = %1"),
                    ToparkApplyTemaForSakIDokument);
  // Must also be off here, so that the theme is posted inside the transaction the document opened.
  tema.setCommitOnPost(false);
  tema.insert();
  set(tema, "SAK_I_DOKUMENT_ID", base);
  set(tema, "BESKRIVELSE", QStringLiteral("FORSVINN"));
  // A catch block instead of EXPECT_THROW, because the words of the error are checked too. The
  // trigger stores Forsvunne, so a lookup by FORSVINN finds no row.
  try {
    tema.post();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Unable to get rowid for table: TEMA_FOR_SAK_I_DOKUMENT."));
  }
  // Commits what is left of the transaction. The two checks after it belong together: the theme is
  // gone and the 12 pages are there, so only the failed post was undone and not the whole
  // transaction.
  demo->session->commit();
  EXPECT_EQ(committed(
                QStringLiteral("select count(*) from dokarkiv.tema_for_sak_i_dokument where sak_i_dokument_id = %1")),
            QStringLiteral("0"));
  EXPECT_EQ(committed(QStringLiteral("select antallsider from dokarkiv.fysisk_dokument where doknr = %1")),
            QStringLiteral("12"));
}

// The row id of a row by its key: names that are names find it; anything that would change the
// statement is refused before it reaches the server.
TEST_F(ToparkRecordUpdatesTest, ARowIdIsLookedUpOnlyByPlainNames) {
  db::Session* s = demo->session.get();
  // With a key of one column, the row id is that value as text. This first call shows that the
  // lookup works, so the refusals below are not just a lookup that fails on everything.
  EXPECT_EQ(ToparkRowIdFor(s, QStringLiteral("FYSISK_DOKUMENT"), {QStringLiteral("DOKNR")}, {base}),
            QString::number(base));
  struct Case {
    const char* table;
    const char* column;
  };
  // The first two spoil the table name, with a condition that comments out the rest and with a
  // second statement. The third puts a condition in place of a column, and the last leaves the
  // column empty.
  for (const Case& c : {Case{"FYSISK_DOKUMENT where 1 = 1 --", "DOKNR"},
                        Case{"FYSISK_DOKUMENT; drop table dokarkiv.fysisk_dokument", "DOKNR"},
                        Case{"FYSISK_DOKUMENT", "DOKNR = DOKNR or true or DOKNR"}, Case{"FYSISK_DOKUMENT", ""}}) {
    SCOPED_TRACE(std::string(c.table) + " / " + c.column);
    EXPECT_THROW(ToparkRowIdFor(s, QString::fromLatin1(c.table), {QString::fromLatin1(c.column)}, {base}), Exception);
  }
  // Finding SetUp's document shows that the table is still there and the drop in the second case
  // did not run.
  EXPECT_EQ(committed(QStringLiteral("select count(*) from dokarkiv.fysisk_dokument where doknr = %1")),
            QStringLiteral("1"));
  // Neither the successful lookup nor the refused ones may leave a transaction behind.
  EXPECT_FALSE(s->inTransaction());
}

// A new row posted through the archive's handler is read back by the ROWID the handler looked up,
// in data sets made as the document viewer makes its own (a ROWID column, names joined in): the
// data set knows the row by its key as text and shows what the server joins to it. A row the
// lookup cannot find again stops the post with the lookup's words, and the user may go on.
TEST_F(ToparkRecordUpdatesTest, ANewRowIsReadBackByTheRowIdTheLookupFound) {
  const QString b = QString::number(base);
  // One kind of new row: the statement to open, the handler, the values to type in and what the
  // data set must show after the post. The value at each index belongs to the field at the same
  // index.
  struct Case {
    const char* sql;
    TToparkApplyRecord op;
    QVariantList values;  // of the fields below
    QStringList fields;
    QString rowId;
    QString joined;  // a column the statement joins in, and what the server holds for it
    QString joinedValue;
  };
  // The expected names are read from the server while the list is built, so the test does not
  // depend on what the demo data calls its folders, persons and places.
  const Case cases[] = {
      {"select fysisk_dokument.doknr::text as rowid, fysisk_dokument.*, mappe.navn mappe_navn "
       "from fysisk_dokument left join mappe on fysisk_dokument.id_mappe = mappe.id "
       "where doknr between %1 + 1 and %1 + 9",
       ToparkApplyFysiskDokument,
       {base + 3, 2},
       {QStringLiteral("DOKNR"), QStringLiteral("ID_MAPPE")},
       QString::number(base + 3),
       QStringLiteral("MAPPE_NAVN"),
       committed(QStringLiteral("select navn from dokarkiv.mappe where id = 2"))},
      {"select avsender.logisk_dokument::text || ',' || avsender.juridisk_person_id::text as rowid, "
       "avsender.*, juridisk_person.navn from avsender left join juridisk_person "
       "on avsender.juridisk_person_id = juridisk_person.id where logisk_dokument = %1",
       ToparkApplyAvsender,
       {base, 1},
       {QStringLiteral("LOGISK_DOKUMENT"), QStringLiteral("JURIDISK_PERSON_ID")},
       b + QStringLiteral(",1"),
       QStringLiteral("NAVN"),
       committed(QStringLiteral("select navn from dokarkiv.juridisk_person where id = 1"))},
      // The key in the table's order, whatever order the lookup names its columns in.
      {"select sted_for_sak_i_dokument.sak_i_dokument_id::text || ',' || sted_for_sak_i_dokument.id_sted::text "
       "as rowid, sted_for_sak_i_dokument.*, gnavn from sted_for_sak_i_dokument "
       "left join admsted1 on admsted1.id_sted = sted_for_sak_i_dokument.id_sted where sak_i_dokument_id = %1",
       ToparkApplyStedForSakIDokument,
       {base, 101},
       {QStringLiteral("SAK_I_DOKUMENT_ID"), QStringLiteral("ID_STED")},
       b + QStringLiteral(",101"),
       QStringLiteral("GNAVN"),
       committed(QStringLiteral("select gnavn from dokarkiv.admsted1 where id_sted = 101"))},
  };
  // Each new row is confirmed, the theme at both of its posts.
  const QStringList asks{QStringLiteral("Er du sikker på at du ønsker å opprette et nytt (fysisk) dokument?"),
                         QStringLiteral("Ny avsender?"), QStringLiteral("Nytt sted for sak i dokument?"),
                         QStringLiteral("Nytt tema for sak i dokument?"),
                         QStringLiteral("Nytt tema for sak i dokument?")};
  // Five questions for four data sets: the theme is asked about once for the post that fails and
  // once for the one that succeeds.
  questions.expect(asks, QMessageBox::Yes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // An empty expected name would also match a joined column that was not read back at all, so
    // the test insists on a real one first.
    ASSERT_FALSE(c.joinedValue.isEmpty());
    auto& ds = open(QString::fromLatin1(c.sql), c.op);
    ds.insert();
    for (qsizetype i = 0; i < c.fields.size(); ++i) ds.fieldByName(c.fields[i]).setValue(c.values[i]);
    ds.post();
    EXPECT_EQ(ds.state(), db::DataSetState::Browse);
    // With base 5000 the three cases give 5003, then 5000,1 and then 5000,101: the key columns in
    // order with a comma between them.
    EXPECT_EQ(ds.rowId(), c.rowId);
    // The test did not set this column, so its value can only have come from reading the row again
    // with its join.
    EXPECT_EQ(ds.fieldByName(c.joined).asString(), c.joinedValue);
    EXPECT_FALSE(demo->session->inTransaction());
  }

  // A theme the server stores under another text than the one given is not found again.
  auto& tema = open(QStringLiteral("select sak_i_dokument_id::text || ',' || beskrivelse as rowid, sak_i_dokument_id, "
                                   "beskrivelse from tema_for_sak_i_dokument where sak_i_dokument_id = %1"),
                    ToparkApplyTemaForSakIDokument);
  tema.insert();
  set(tema, "SAK_I_DOKUMENT_ID", base);
  set(tema, "BESKRIVELSE", QStringLiteral("FORSVINN"));
  try {
    // The failure is noted without leaving the test, so the checks after the catch block still
    // run.
    tema.post();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Unable to get rowid for table: TEMA_FOR_SAK_I_DOKUMENT."));
  }
  EXPECT_EQ(tema.state(), db::DataSetState::Insert);
  // Commit on post is left as it was here, so the failed post closes its own transaction, unlike
  // the test above where one was already open.
  EXPECT_FALSE(demo->session->inTransaction());
  // The user writes another theme, with a quote in it, and posts again.
  set(tema, "BESKRIVELSE", QStringLiteral("Kari's gard"));
  // Posts the row that was refused a moment ago, with only the text changed; there is no new
  // insert.
  tema.post();
  // The quote stands in the row id as typed, neither doubled nor removed, so the id matches what
  // the statement's own ROWID column gives.
  EXPECT_EQ(tema.rowId(), b + QStringLiteral(",Kari's gard"));
  EXPECT_EQ(tema.fieldByName(QStringLiteral("BESKRIVELSE")).asString(), QStringLiteral("Kari's gard"));
  // A theme left over from the refused post would show as a second text in the list.
  EXPECT_EQ(committed(QStringLiteral("select string_agg(beskrivelse, '|') from dokarkiv.tema_for_sak_i_dokument "
                                     "where sak_i_dokument_id = %1")),
            QStringLiteral("Kari's gard"));
  EXPECT_EQ(questions.asked, asks);
}
