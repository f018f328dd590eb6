// A scan sent to the archive as the files-to-server windows send it: the questions on the GUI
// thread, then the split and the upload as a job on a session of its own, one transaction per
// document. A failure at any point leaves nothing of the document: no rows, no file on the server,
// no split pages on this machine, and the user is told why.

#include "ArchiveTestSupport.h"
#include "DbTestSupport.h"
#include "L1basis.h"
#include "MediaTestSupport.h"
#include "OXA_Basis.h"
#include "TiffFixtures.h"
#include "U_ToparkSporsmaal.h"
#include "U_ToparkUpload.h"
#include "U_Topark.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace oxa;
using namespace oxa::test;

namespace {

// Sends generated scans through ToparkSendFilTilServer, runs the job it returns to its end, then
// reads the database, the server's files and the local disk to see what is left. Answers are
// queued in advance, because the questions are put during that call and not while the job runs.
// The fixture's run() hooks into the job after a page, to note its private folder and to let a
// test interfere at a chosen page. Results are read through an admin query that does not see what
// the window's session has yet to commit. Messages meant for the user are collected in a list
// instead of being shown.
class ToparkUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = ownBase();
    // The numbers are cleared before the test as well as after it, since rows left by a run that
    // broke off would turn a new document into an existing one and change which question is asked.
    removeDocuments(base, base + 99);
    tableId = documentTableId();
    questions.install();
    // The presenter holds a pointer to this fixture, so TearDown replaces it with an empty one
    // before the fixture goes.
    SetMessagePresenter([this](TL1MessageKind, const QString&, const QString& text) { told << text; });
  }
  void TearDown() override {
    SetMessagePresenter({});
    // The window's session must end before the documents are removed. The first test leaves it in
    // a transaction that has changed document base + 50, and a delete from another connection
    // would wait for that row's lock.
    demo.reset();
    removeDocuments(base, base + 99);
    refusals.dropAll();
  }
  QString scan(int dokNr, int pages) {
    // The document number reaches the upload only through the file name, so the file must be
    // called by the number and nothing else.
    const QString path = dir.filePath(QStringLiteral("%1.tif").arg(dokNr));
    writeScan(path, mixedPages(pages, 120, 170));
    return path;
  }
  // Runs the job to its end, noting its private folder while it works.
  void run(TToparkOpplastingJob& job) {
    job.EtterSide = [this, &job](int sideNr, IOxaDBServices& services) {
      {
        // The hook works while the test thread waits in run(), so the two strings of evidence are
        // written under a lock. The tests read them without it, but only after run() has seen the
        // job stop.
        std::lock_guard lock(seenMutex);
        tempSeen = job.MidlertidigMappe();
        tempPermissions = QFileInfo(tempSeen).permissions();
      }
      // Called after the lock is released, so a test's own hook may take its time or cancel the
      // job without holding it.
      if (afterPage) afterPage(sideNr, services);
    };
    job.start();
    // A failed ASSERT here returns from run() only, not from the test. That is why the tests check
    // the job's result themselves afterwards.
    ASSERT_TRUE(waitUntil([&] { return !job.isRunning(); }, 120000));
  }
  // Shows committed rows only: a document moved to folder 2 in the window's open transaction still
  // reads as folder 1 here.
  QString committed(const QString& sql) { return adminValue(sql); }
  int documents(int dokNr) {
    return committed(QStringLiteral("select count(*) from dokarkiv.fysisk_dokument where doknr = %1").arg(dokNr))
        .toInt();
  }
  // A media file belongs to a pair of table id and card id, so the document number alone would not
  // be enough to pick out its files.
  int pageFiles(int dokNr) {
    return committed(
               QStringLiteral(
                   "select count(*) from oxa_felles.media_fil where mediakort_tabell_id = %1 and mediakort_id = %2")
                   .arg(tableId)
                   .arg(dokNr))
        .toInt();
  }
  // One string shows count, order, gaps and duplicates together. If a four-page document were
  // given two new pages without losing the old ones, it would read 1,1,2,2,3,4 and not 1,2.
  QString pageNumbers(int dokNr) {
    return committed(
        QStringLiteral(
            "select string_agg(sidenummer::text, ',' order by sidenummer) from dokarkiv.dokument_side where doknr = %1")
            .arg(dokNr));
  }

  int base = 0;
  ServerRefusals refusals;
  int tableId = 0;
  QTemporaryDir dir;
  Questions questions;
  QStringList told;
  // Held by pointer so that TearDown can end the session at a moment of its own choosing, ahead of
  // the cleaning up.
  std::unique_ptr<ArchiveDemo> demo = std::make_unique<ArchiveDemo>();
  std::mutex seenMutex;
  QString tempSeen;
  QFile::Permissions tempPermissions;
  // Left empty by tests that do not interfere. It must be set before run(), because the job's
  // thread reads it after a page.
  std::function<void(int, IOxaDBServices&)> afterPage;
};

}  // namespace

TEST_F(ToparkUploadTest, ANewDocumentGetsItsPagesAndCommitsNothingElse) {
  // The window's session holds a change of its own, which the upload must not commit.
  adminExec(QStringLiteral("insert into dokarkiv.fysisk_dokument (doknr, id_mappe) values (%1, 1)").arg(base + 50));
  TTopark topark(demo->session.get());
  // Leaves the window's session in an open transaction, with folder 2 seen by that session alone.
  // The last two checks of the test depend on it.
  topark.MoveFysiskDokument(base + 50, 2);

  const int dokNr = base + 1;
  questions.expect(QStringLiteral("er helt \"nytt\""), QMessageBox::Yes);
  auto job = ToparkSendFilTilServer(demo->services, tableId, scan(dokNr, 10), 3);
  ASSERT_EQ(questions.asked.size(), 1);
  EXPECT_EQ(questions.asked[0],
            QStringLiteral(
                "Dette dokumentet (doknr: %1 er helt \"nytt\" (finnes ikke i databasen). Er du sikker på at du "
                "ønsker å opprette \"tomt\" dokument for dette dokumentet?")
                .arg(dokNr));
  run(*job);
  ASSERT_EQ(job->result(), TOxaJob::Result::Done) << job->errorText().toStdString();
  // For a finished job the report says nothing, so the list of messages stays empty.
  ToparkMeldResultat(*job);
  EXPECT_TRUE(told.isEmpty());

  EXPECT_EQ(committed(QStringLiteral("select id_mappe from dokarkiv.fysisk_dokument where doknr = %1").arg(dokNr)),
            QStringLiteral("3"));
  // Creating the physical document also creates one logical document to go with it.
  EXPECT_EQ(committed(QStringLiteral("select count(*) from dokarkiv.logisk_dokument where fysisk_dokument_nr = %1")
                          .arg(dokNr)),
            QStringLiteral("1"));
  EXPECT_EQ(pageFiles(dokNr), 10);
  EXPECT_EQ(pageNumbers(dokNr), QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
  // Every page keeps the scan's name; black-and-white pages skip the extra processing.
  EXPECT_EQ(
      committed(
          QStringLiteral(
              "select string_agg(distinct orig_filnamn, ',') from oxa_felles.media_fil where mediakort_tabell_id = %1 and mediakort_id = %2")
              .arg(tableId)
              .arg(dokNr)),
      QStringLiteral("%1.tif").arg(dokNr));
  // The last arg call fills %3 and %4 in one pass, so a percent sign inside the first text cannot
  // be taken for the second marker. A page with any other process string gives null, which
  // string_agg skips, and the list would then come out too short.
  const QString kinds =
      QStringLiteral(
          "select string_agg(case when f.prosess_string = '%3' then 'bw' when f.prosess_string = '%4' then 'gr' end, ',' order by s.sidenummer) "
          "from oxa_felles.media_fil f join dokarkiv.dokument_side s using (mediafil_id) where f.mediakort_tabell_id = %1 and f.mediakort_id = %2")
          .arg(tableId)
          .arg(dokNr)
          .arg(TToparkProsess::StandardSortHvitt(), TToparkProsess::StandardAnnen());
  // The generated kinds repeat every four pages, one black-and-white page followed by three
  // others, so bw stands at pages 1, 5 and 9.
  EXPECT_EQ(committed(kinds), QStringLiteral("bw,gr,gr,gr,bw,gr,gr,gr,bw,gr"));
  // The size is read from the stored image itself. Page 2 has a size unlike the 120 x 170 the scan
  // was asked for, which ties the picture to its page number.
  EXPECT_EQ(
      committed(
          QStringLiteral(
              "select getwidth(f.bilde) || 'x' || getheight(f.bilde) from oxa_felles.media_fil f join dokarkiv.dokument_side s using (mediafil_id) "
              "where s.doknr = %1 and s.sidenummer = 2")
              .arg(dokNr)),
      QStringLiteral("121x169"));
  // Nothing is left behind: neither the split pages here nor the uploaded files on the server.
  EXPECT_FALSE(tempSeen.isEmpty());
  // The check for an empty path has to come first: an empty path does not exist either, and would
  // pass here without proving anything.
  EXPECT_FALSE(QFileInfo::exists(tempSeen));
  // While it was there, it was the job's alone.
  EXPECT_EQ(tempPermissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                               QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
  EXPECT_TRUE(tempPermissions & QFile::ExeOwner);
  // The job keeps the server paths after the files are gone, which is what lets the test look for
  // each of them.
  EXPECT_EQ(job->TjenerStier().size(), 10);
  for (const QString& path : job->TjenerStier()) EXPECT_FALSE(serverFileExists(path)) << path.toStdString();
  // The window's own change is still its own.
  EXPECT_EQ(committed(QStringLiteral("select id_mappe from dokarkiv.fysisk_dokument where doknr = %1").arg(base + 50)),
            QStringLiteral("1"));
  // Had the job committed on the window's session, this transaction would be over.
  EXPECT_TRUE(demo->session->inTransaction());
}

TEST_F(ToparkUploadTest, ADocumentInTheSameFolderHasItsPagesReplaced) {
  const int dokNr = base + 2;
  // Both answers are queued at once and used up in order, one by each of the first two sends.
  questions.expect(QStringLiteral("er helt \"nytt\""), QMessageBox::Yes)
      .expect(QStringLiteral("finnes allerede i denne mappen"), QMessageBox::Yes);
  auto first = ToparkSendFilTilServer(demo->services, tableId, scan(dokNr, 4), 5);
  run(*first);
  ASSERT_EQ(first->result(), TOxaJob::Result::Done) << first->errorText().toStdString();
  ASSERT_EQ(pageFiles(dokNr), 4);

  // Two pages replace four, so an old page 3 or 4 left behind would show in the checks below.
  auto second = ToparkSendFilTilServer(demo->services, tableId, scan(dokNr, 2), 5);
  // value(1) gives an empty string when no second question was asked, where an index out of range
  // would bring the test down.
  EXPECT_EQ(questions.asked.value(1),
            QStringLiteral("Dette dokumentet (doknr: %1 finnes allerede i denne mappen. Er du sikker på at du ønsker å "
                           "erstatte eksisterende dokumentkopier (innscannende versjoner) med denne nye?")
                .arg(dokNr));
  run(*second);
  ASSERT_EQ(second->result(), TOxaJob::Result::Done) << second->errorText().toStdString();
  EXPECT_EQ(pageNumbers(dokNr), QStringLiteral("1,2"));
  EXPECT_EQ(pageFiles(dokNr), 2);

  // Replacing the pages of an existing document asks nothing.
  auto third = ToparkSendFilTilServer(demo->services, tableId, scan(dokNr, 3), -1);
  // Folder -1 is accepted here because the document exists. For an unknown number the same -1 is
  // refused, as RefusalsChangeNothing shows.
  EXPECT_EQ(questions.asked.size(), 2);
  run(*third);
  ASSERT_EQ(third->result(), TOxaJob::Result::Done) << third->errorText().toStdString();
  EXPECT_EQ(pageNumbers(dokNr), QStringLiteral("1,2,3"));
  // Three uploads later there is still one logical document: replacing pages does not add another.
  EXPECT_EQ(committed(QStringLiteral("select count(*) from dokarkiv.logisk_dokument where fysisk_dokument_nr = %1")
                          .arg(dokNr)),
            QStringLiteral("1"));
}

TEST_F(ToparkUploadTest, RefusalsChangeNothing) {
  adminExec(QStringLiteral("insert into dokarkiv.fysisk_dokument (doknr, id_mappe) values (%1, 1)").arg(base + 3));
  struct Case {
    int dokNr;
    int mappe;
    const char* question;  // null: refused unasked
    QMessageBox::StandardButton answer;
    QString message;  // empty: the silent abort
  };
  const Case cases[] = {
      {base + 3, 2, nullptr, QMessageBox::NoButton,
       QStringLiteral("Dette dokumentet (doknr: %1 er allerede lagt inn i en annen mappe. Operasjon avbrutt.")
           .arg(base + 3)},
      {base + 3, 1, "finnes allerede i denne mappen", QMessageBox::No, {}},
      {base + 4, 1, "er helt \"nytt\"", QMessageBox::No, {}},
      {base + 4, 1, "er helt \"nytt\"", QMessageBox::Cancel, {}},
      {base + 4, -1, nullptr, QMessageBox::NoButton, QStringLiteral("Fant ikke mappe for doknr: %1").arg(base + 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dokNr * 10 + c.mappe);
    if (c.question) questions.expect(QString::fromUtf8(c.question), c.answer);
    try {
      // The returned job is dropped, as the call is expected to throw before there is one.
      ToparkSendFilTilServer(demo->services, tableId, scan(c.dokNr, 2), c.mappe);
      ADD_FAILURE() << "no refusal";
    } catch (const EAbort&) {
      // No and Cancel end in EAbort, which has no message for the user. It is caught ahead of
      // Exception so that the two sorts of refusal are told apart.
      EXPECT_TRUE(c.message.isEmpty());
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  EXPECT_EQ(documents(base + 4), 0);
  // The first case asked for folder 2, so a folder still at 1 shows that the refusal came before
  // any move.
  EXPECT_EQ(committed(QStringLiteral("select id_mappe from dokarkiv.fysisk_dokument where doknr = %1").arg(base + 3)),
            QStringLiteral("1"));
  EXPECT_EQ(pageFiles(base + 3), 0);
  // A name that is no document number is refused before anything is asked.
  questions.asked.clear();
  const QString bad = dir.filePath(QStringLiteral("12a.tif"));
  writeScan(bad, mixedPages(1));
  // The file is a proper one-page scan, so its name is the only ground for refusing it.
  EXPECT_THROW(ToparkSendFilTilServer(demo->services, tableId, bad, 1), Exception);
  EXPECT_TRUE(questions.asked.isEmpty());
}

TEST_F(ToparkUploadTest, AConnectionEndedAfterPageSixLeavesNothing) {
  const int dokNr = base + 5;
  questions.expect(QStringLiteral("er helt \"nytt\""), QMessageBox::Yes);
  auto job = ToparkSendFilTilServer(demo->services, tableId, scan(dokNr, 10), 4);
  // Written on the job's thread and read here, hence atomic.
  std::atomic<bool> ended{false};
  afterPage = [&](int sideNr, IOxaDBServices& services) {
    if (sideNr != 6) return;
    // The services handed to the hook are the job's, so this is the job's own server process and
    // not the window's.
    const int pid = dynamic_cast<IOxaOracleDBServices&>(services).GetSessionID();
    ended = terminateBackend(pid);
  };
  run(*job);
  // Without this, a job that failed for some other reason could pass for one that lost its
  // connection.
  ASSERT_TRUE(ended);
  ASSERT_EQ(job->result(), TOxaJob::Result::Failed);
  EXPECT_TRUE(job->errorText().startsWith(QStringLiteral("Innlegging avbrutt pga. (intern) feil: \n\n")))
      << job->errorText().toStdString();
  EXPECT_EQ(documents(dokNr), 0);
  EXPECT_EQ(pageFiles(dokNr), 0);
  EXPECT_EQ(committed(QStringLiteral("select count(*) from dokarkiv.dokument_side where doknr = %1").arg(dokNr)),
            QStringLiteral("0"));
  // One path was noted for each of pages 1 to 6, and page 7 never got so far. The six files must
  // be gone although the session that sent them was ended.
  EXPECT_EQ(job->TjenerStier().size(), 6);
  for (const QString& path : job->TjenerStier()) EXPECT_FALSE(serverFileExists(path)) << path.toStdString();
  EXPECT_FALSE(tempSeen.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(tempSeen));
  // The user hears it, in the job's words.
  ToparkMeldResultat(*job);
  EXPECT_EQ(told, QStringList{job->errorText()});
  // The window's own session is untouched and goes on working.
  EXPECT_EQ(TTopark(demo->session.get()).BeregnAntallSider(1001).toInt(), 3);
}

TEST_F(ToparkUploadTest, AHalfMadeDocumentIsTakenBackAndTheUserTold) {
  // A site's check refuses the document's first logical document: the physical document made just
  // before goes again.
  const int dokNr = base + 99;
  // The condition names this one document number, so inserts for other documents go through.
  refusals.add(QStringLiteral("logisk_dokument"), QStringLiteral("insert"),
               QStringLiteral("new.fysisk_dokument_nr = %1").arg(dokNr),
               QStringLiteral("Ingen logiske dokument for dette dokumentet"));
  questions.expect(QStringLiteral("er helt \"nytt\""), QMessageBox::Yes);
  auto job = ToparkSendFilTilServer(demo->services, tableId, scan(dokNr, 2), 1);
  run(*job);
  ASSERT_EQ(job->result(), TOxaJob::Result::Failed);
  EXPECT_TRUE(job->errorText().startsWith(QStringLiteral("Dokumentet (doknr: %1) kunne ikke opprettes").arg(dokNr)))
      << job->errorText().toStdString();
  EXPECT_TRUE(job->errorText().contains(QStringLiteral("Ingen logiske dokument")));
  EXPECT_EQ(documents(dokNr), 0);
  // The failure came before the first page was sent, so no server path was ever noted.
  EXPECT_TRUE(job->TjenerStier().isEmpty());
  ToparkMeldResultat(*job);
  EXPECT_EQ(told.size(), 1);
}

TEST_F(ToparkUploadTest, AStoppedUploadIsUndoneAndIsNoFailure) {
  const int dokNr = base + 6;
  questions.expect(QStringLiteral("er helt \"nytt\""), QMessageBox::Yes);
  auto job = ToparkSendFilTilServer(demo->services, tableId, scan(dokNr, 8), 2);
  // A plain pointer is enough for the hook, since the test owns the job until after run() has
  // returned.
  TToparkOpplastingJob* running = job.get();
  afterPage = [running](int sideNr, IOxaDBServices&) {
    // The stop is asked for from inside the job, after page 3 of 8. run() still waits for the job
    // to wind up by itself.
    if (sideNr == 3) running->cancel();
  };
  run(*job);
  EXPECT_EQ(job->result(), TOxaJob::Result::Stopped) << job->errorText().toStdString();
  EXPECT_EQ(documents(dokNr), 0);
  EXPECT_EQ(pageFiles(dokNr), 0);
  EXPECT_FALSE(QFileInfo::exists(tempSeen));
  // Stopped is a result apart from Failed, and the report keeps silent about it: the user asked
  // for the stop.
  ToparkMeldResultat(*job);
  EXPECT_TRUE(told.isEmpty());
}
