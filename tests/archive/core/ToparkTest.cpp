// The archive package through its wrapper, as a registrar with the archive role, inside one
// transaction that is rolled back at the end: the routines are called with the names, binds and
// directions the client uses, and leave the rows they should.

#include "ArchiveTestSupport.h"
#include "DbTestSupport.h"
#include "MediaTestSupport.h"
#include "U_Topark.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QtCore/QDate>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Calls the routines of TTopark one after another on a demo session and reads the rows back on
// that same session, where changes not yet committed can be seen. The first test builds up one
// document with its logical documents, persons, cases and pages, changes each part and takes it
// away again, so later calls lean on ids that earlier ones returned. The others look at null
// parameters, at an error from the server in the middle of a transaction, and at which paths the
// server agrees to write to. Values are compared as text put together in SQL.
QString value(db::Session& s, const QString& sql) {
  db::Query q(&s);
  q.setSql(sql);
  q.execute();
  return q.eof() || q.fieldIsNull(0) ? QString() : q.fieldAsString(0);
}

class ToparkTest : public ::testing::Test {
 protected:
  ArchiveDemo demo;
  // Takes its session from demo, so demo must be declared first: members are built in that order
  // and destroyed in the reverse one.
  TTopark topark{demo.session.get()};
  int doc = ownBase() + 1;
  // Reads inside the test's own transaction. A query on another connection would not find these
  // rows.
  QString v(const QString& sql) { return value(*demo.session, sql); }
};

}  // namespace

TEST_F(ToparkTest, TheRoutinesOfThePackageLeaveTheirRows) {
  // A document with no scanning date and no storage place: null variants reach the package as NULL.
  topark.NewFysiskDokument(doc, 3, 1, 1, QStringLiteral("1"), QVariant(), 0, QVariant());
  // In SQL a null joined to text makes the whole result null, so each nullable column is turned
  // into the word null first. Two nulls and folder 1 give nullnull1.
  EXPECT_EQ(v(QStringLiteral(
                  "select coalesce(scanningsdato::text, 'null') || coalesce(id_oppbevaringssted::text, 'null') "
                  "|| id_mappe from fysisk_dokument where doknr = %1")
                  .arg(doc)),
            QStringLiteral("nullnull1"));
  // Folder, registration flag and date all get values other than those the document was made with,
  // so a bind that did not arrive would show as an old value.
  topark.UpdateFysiskDokument(doc, 4, 2, 1, QStringLiteral("0"), QDate(2020, 5, 17), 1, 2);
  EXPECT_EQ(v(QStringLiteral(
                  "select scanningsdato || '/' || id_mappe || '/' || registrert from fysisk_dokument where doknr = %1")
                  .arg(doc)),
            QStringLiteral("2020-05-17/2/0"));
  topark.MoveFysiskDokument(doc, 3);
  EXPECT_EQ(v(QStringLiteral("select id_mappe from fysisk_dokument where doknr = %1").arg(doc)), QStringLiteral("3"));
  topark.MarvekSettDokfilnavn(doc, QStringLiteral("dok_%1.tif").arg(doc));
  EXPECT_EQ(v(QStringLiteral("select dokfilnavn from fysisk_dokument where doknr = %1").arg(doc)),
            QStringLiteral("dok_%1.tif").arg(doc));
  // The new logical document has no remark, which tells it apart from those made with texts
  // further down.
  topark.NewEmptyLogiskDokument(doc);
  EXPECT_EQ(v(QStringLiteral("select count(*) from logisk_dokument where fysisk_dokument_nr = %1 and merknad is null")
                  .arg(doc)),
            QStringLiteral("1"));

  // Ids come back in the caller's variable, whether it passed one in or not.
  QVariant logisk;
  topark.NewLogiskDokument(logisk, QDate(1901, 2, 3), QStringLiteral("0"), QVariant(), QVariant(), doc, 1, QVariant(),
                           2, 2, QVariant(), QStringLiteral("Brev om ting"), QDate(2005, 1, 1), QVariant(),
                           QStringLiteral("0"), QVariant(), 4, QStringLiteral("K1"));
  ASSERT_TRUE(logisk.isValid());
  // Two different dates were passed, 1901 and 2005. Finding 1901 in dato shows that the two have
  // not changed places among the many binds.
  EXPECT_EQ(v(QStringLiteral(
                  "select merknad || '/' || dato || '/' || side_henvisning from logisk_dokument where id = %1")
                  .arg(logisk.toLongLong())),
            QStringLiteral("Brev om ting/1901-02-03/4"));
  // This time the variable goes in with an id. The routine must use that id and hand it back
  // unchanged, where an empty variable gets a new one.
  QVariant logiskA = ownBase() + 50;
  topark.NewLogiskDokumentA(logiskA, QVariant(), QVariant(), QVariant(), QVariant(), doc, QVariant(), QVariant(),
                            QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                            QVariant(), QVariant(), QVariant(), QStringLiteral("Tittel A"), QStringLiteral("1"));
  EXPECT_EQ(logiskA.toLongLong(), ownBase() + 50);
  topark.UpdateLogiskDokument(logisk, QVariant(), QStringLiteral("1"), QVariant(), QVariant(), doc, 2, QVariant(),
                              QVariant(), QVariant(), QVariant(), QStringLiteral("Endra"), QVariant(), QVariant(),
                              QVariant(), QVariant(), QVariant(), QVariant());
  // The flag er_vedlegg was 0 when the row was made, so Endra1 proves that both the text and the
  // flag were updated.
  EXPECT_EQ(
      v(QStringLiteral("select merknad || er_vedlegg from logisk_dokument where id = %1").arg(logisk.toLongLong())),
      QStringLiteral("Endra1"));
  topark.UpdateLogiskDokumentA(logiskA, QVariant(), QVariant(), QVariant(), QVariant(), doc, QVariant(), QVariant(),
                               QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                               QVariant(), QVariant(), QVariant(), QStringLiteral("Ny tittel"), QStringLiteral("0"));
  EXPECT_EQ(v(QStringLiteral("select tittel || er_kopi from logisk_dokument where id = %1").arg(logiskA.toLongLong())),
            QStringLiteral("Ny tittel0"));

  QVariant person;
  topark.NewJuridiskPerson(person, QStringLiteral("Gata 1"), QStringLiteral("0"), QStringLiteral("Per Test"),
                           QVariant());
  ASSERT_TRUE(person.isValid());
  // NewAvsender takes its arguments as variables it may write to. Copies are passed so that person
  // and logisk keep their ids for the calls that follow.
  QVariant p = person, l = logisk;
  topark.NewAvsender(p, l);
  EXPECT_EQ(p.toLongLong(), person.toLongLong());
  // Moves the link from the new person to person 1. From here on the row is known by 1, and that
  // is the key the removal must give.
  topark.UpdateAvsender(person, logisk, 1);
  EXPECT_EQ(v(QStringLiteral(
                  "select string_agg(juridisk_person_id::text, ',') from avsender where logisk_dokument = %1")
                  .arg(logisk.toLongLong())),
            QStringLiteral("1"));
  topark.RemoveAvsender(1, logisk);
  p = person;
  topark.NewMottaker(p, l);
  // The recipient goes to person 2 where the sender went to 1, so a mix-up of the two tables would
  // be seen.
  topark.UpdateMottaker(person, logisk, 2);
  EXPECT_EQ(v(QStringLiteral(
                  "select string_agg(juridisk_person_id::text, ',') from mottaker where logisk_dokument = %1")
                  .arg(logisk.toLongLong())),
            QStringLiteral("2"));
  topark.RemoveMottaker(2, logisk);
  // The full join keeps a row that is left in either table, so one count covers both removals.
  EXPECT_EQ(
      v(QStringLiteral(
            "select count(*) from avsender a full join mottaker m using (logisk_dokument) where logisk_dokument = %1")
            .arg(logisk.toLongLong())),
      QStringLiteral("0"));

  topark.NewJournalnrForDokument(logisk, QStringLiteral("J-1/1"));
  topark.UpdateJournalnrForDokument(logisk, QStringLiteral("J-1/1"), QStringLiteral("J-1/2"));
  EXPECT_EQ(v(QStringLiteral(
                  "select string_agg(journalnr, ',') from journalnr_for_dokument where logisk_dokument_id = %1")
                  .arg(logisk.toLongLong())),
            QStringLiteral("J-1/2"));
  // The row has to be removed by its new number, as J-1/1 no longer exists after the update.
  topark.RemoveJournalnrForDok(logisk, QStringLiteral("J-1/2"));

  QVariant sak;
  topark.NewSak(sak, 1);
  ASSERT_TRUE(sak.isValid());
  QVariant sid;
  topark.NewSakIDokument(sid, 1, logisk, sak);
  ASSERT_TRUE(sid.isValid());
  topark.UpdateSakIDokument(sid, 2, logisk, sak);
  EXPECT_EQ(
      v(QStringLiteral("select hendelse_id from sak_i_dokument where sak_i_dokument_id = %1").arg(sid.toLongLong())),
      QStringLiteral("2"));
  // A copy for the routines that want a variable they can write to, while sid stays as the id for
  // the updates and removals.
  QVariant sidIo = sid;
  topark.NewTemaForSakIDokument(QStringLiteral("Fiske"), sidIo);
  topark.UpdateTemaForSakIDokument(QStringLiteral("Fiske"), sid, QStringLiteral("Fangst"));
  QVariant sted = 101;
  topark.NewStedForSakIDokument(sted, sidIo);
  topark.UpdateStedForSakIDokument(101, sid, 102);
  topark.NewArkivtypeISakIDokument(1, sid, 3);
  topark.UpdateArkivtypeSakDokument(1, sid, 5);
  QVariant gjenstand;
  topark.NewGjenstandISakIDokument(gjenstand, QStringLiteral("SM.1"), QStringLiteral("SM.9"), sid);
  ASSERT_TRUE(gjenstand.isValid());
  topark.UpdateGjenstandSakDokument(gjenstand, QStringLiteral("SM.2"), QStringLiteral("SM.8"), sid);
  // Each inner select must find exactly one row. None would make the whole text null, and more
  // than one is an error in SQL. The expected text holds the updated values: the count has gone
  // from 3 to 5 and the place from 101 to 102.
  EXPECT_EQ(v(QStringLiteral(
                  "select (select beskrivelse from tema_for_sak_i_dokument where sak_i_dokument_id = %1) || '/' || "
                  "(select id_sted from sted_for_sak_i_dokument where sak_i_dokument_id = %1) || '/' || "
                  "(select antall from arkivtype_i_sak_i_dokument where sak_i_dokument_id = %1) || '/' || "
                  "(select museumsnr_fra || '-' || museumsnr_til from gjenstand_i_sak_i_dokument where id = %2)")
                  .arg(sid.toLongLong())
                  .arg(gjenstand.toLongLong())),
            QStringLiteral("Fangst/102/5/SM.2-SM.8"));
  // The removals use the keys as they are after the updates, Fangst and 102. The order of
  // arguments also differs: here the id comes first, while NewTemaForSakIDokument takes the text
  // first.
  topark.RemoveTemaForSakIDokument(sid, QStringLiteral("Fangst"));
  topark.RemoveStedForSakIDokument(102, sid);
  topark.RemoveArkivtypeSakDokument(1, sid);
  topark.RemoveGjenstandSakDokument(gjenstand);
  topark.RemoveSakIDokument(sid);
  EXPECT_EQ(
      v(QStringLiteral("select count(*) from sak_i_dokument where logisk_dokument_id = %1").arg(logisk.toLongLong())),
      QStringLiteral("0"));

  // Pages: three page files, two numbered 1 and one numbered 2; the count is of pages.
  const int table = documentTableId();
  // The ids come from the returning clause and are kept as text. The insert runs in the test's
  // transaction, so the routines below can see the files.
  QStringList files;
  for (int i = 0; i < 3; ++i)
    files << v(
        QStringLiteral(
            "insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id) values (%1, %2) returning mediafil_id")
            .arg(table)
            .arg(doc));
  topark.SetSidenummer(files[0], 1);
  topark.SetSidenummer(files[1], 1);
  topark.SetSidenummer(files[2], 2);
  const QVariant pages = topark.BeregnAntallSider(doc);
  // Three files with the numbers 1, 1 and 2 make two pages, so it is the distinct numbers that are
  // counted.
  EXPECT_EQ(pages.toInt(), 2);
  topark.RemoveDokumentSide(doc, files[2]);
  // Taking away the only file with number 2 leaves two files that share number 1, hence one page.
  EXPECT_EQ(topark.BeregnAntallSider(doc).toInt(), 1);
  topark.RemoveDokumentkopierForDok(doc);
  // Removing the copies clears the rows in the media table too, and not just the page numbers.
  EXPECT_EQ(v(QStringLiteral(
                  "select count(*) from oxa_felles.media_fil where mediakort_tabell_id = %1 and mediakort_id = %2")
                  .arg(table)
                  .arg(doc)),
            QStringLiteral("0"));
  topark.RemoveLogiskDokumentC(logiskA);
  // The empty logical document and logisk still belong to the document at this point, since only
  // logiskA was removed by name. The count of 0 below shows that they go along with the physical
  // document.
  topark.RemoveFysiskDokumentC(doc);
  EXPECT_EQ(v(QStringLiteral("select count(*) from logisk_dokument where fysisk_dokument_nr = %1").arg(doc)),
            QStringLiteral("0"));
  EXPECT_EQ(v(QStringLiteral("select count(*) from fysisk_dokument where doknr = %1").arg(doc)), QStringLiteral("0"));
}

TEST_F(ToparkTest, ANullParameterIsStoredAsNullAndAFunctionAnswersANumber) {
  // Only the number is given. The seven nulls must pass through the wrapper as nulls and not as
  // zeros or empty texts.
  topark.NewFysiskDokument(doc, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant());
  QVariant sak;
  topark.NewSak(sak, QVariant());
  EXPECT_EQ(
      v(QStringLiteral("select coalesce(id_hendelse::text, 'null') from sak where id = %1").arg(sak.toLongLong())),
      QStringLiteral("null"));
  // A function answers through function_result, a number the caller turns into an integer.
  const QVariant pages = topark.BeregnAntallSider(doc);
  bool ok = false;
  // A failed conversion gives 0 as well, so the flag is needed to tell a real zero from an answer
  // that is no number.
  EXPECT_EQ(pages.toInt(&ok), 0);
  EXPECT_TRUE(ok);
}

TEST_F(ToparkTest, AnUnknownKeyRaisesTheServersErrorAndLeavesTheTransaction) {
  topark.NewFysiskDokument(doc, QVariant(), 1, QVariant(), QVariant(), QVariant(), QVariant(), QVariant());
  try {
    // Neither the person nor the document with this number is expected to exist, so the package
    // raises its own error.
    topark.UpdateAvsender(999999, 999999, 1);
    FAIL() << "no error";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("Avsender finnes ikke"))) << e.message().toStdString();
  }
  // The document made before is still there for the caller to commit or roll back.
  EXPECT_TRUE(demo.session->inTransaction());
  // PostgreSQL refuses further statements in a transaction once one has failed, unless it is taken
  // back to a savepoint. That this query gets an answer shows the error stayed within the one
  // call.
  EXPECT_EQ(v(QStringLiteral("select count(*) from fysisk_dokument where doknr = %1").arg(doc)), QStringLiteral("1"));
  // Without a session nothing runs.
  TTopark unbound;
  // A wrapper made without a session must raise an exception of its own before it tries to reach a
  // server.
  EXPECT_THROW(unbound.RemoveFysiskDokumentC(doc), oxa::Exception);
}

TEST_F(ToparkTest, ServerWritesFilesOnlyWhereTheMediaServerSaid) {
  // The archive's page upload writes through the media server; a path it did not issue is refused.
  db::Query q(demo.session.get());
  q.setSql(QStringLiteral("call media_server.write_to_file(:blob, :filename)"));
  q.declareVariable(QStringLiteral("blob"), db::DataType::Blob);
  q.declareVariable(QStringLiteral("filename"), db::DataType::Text);
  // The length 4 is stated because the last byte is a zero, which would otherwise be lost.
  q.setVariable(QStringLiteral("blob"), QByteArray("II*\0", 4));
  // The first path lies outside the media folder. The second starts inside it and climbs out of
  // the database's own part: mappe/db/501/../../x.tmp comes down to mappe/x.tmp, so comparing the
  // beginning of the path would not be enough to catch it.
  for (
      const QString& path :
      {QStringLiteral("/tmp/topark/000000/bw/bw_1_1.tif"),
       adminValue(QStringLiteral(
           "select mappe || '/' || current_database() || '/501/../../x.tmp' from oxa_felles.media_format where format_id = 1"))}) {
    q.setVariable(QStringLiteral("filename"), path);
    EXPECT_THROW(q.execute(), db::DbError) << path.toStdString();
    // The error alone does not prove that nothing was written first, so the server's disk is
    // looked at too.
    EXPECT_FALSE(serverFileExists(path));
  }
}
