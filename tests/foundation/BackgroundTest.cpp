/*
 * Runs data set openings and database jobs in the background against a live server, and checks how
 * the user is offered a new logon when a connection is lost. A test starts the work, waits with
 * waitUntil for a callback or a window title, and only then checks the outcome. Jobs are followed
 * through their window, found among the application's top-level widgets. Where a message box is
 * expected, a DialogAnswerer is set up beforehand to answer it and record its text. Long pg_sleep
 * statements keep work running until the test stops it.
 */
#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "OXA_DOABackgroundThread.h"
#include "OXA_DOABasis.h"
#include "OXA_DatasetThread.h"
#include "db/DataSet.h"
#include "db/Session.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

using namespace oxa;
using oxa::db::DataSet;
using oxa::test::DialogAnswerer;
using oxa::test::waitUntil;

namespace {

// ---- Opening results on a worker --------------------------------------------------------------

class BackgroundOpenTest : public ::testing::Test {
 protected:
  // Declared before ds, which holds a plain pointer to it: members are destroyed in reverse order,
  // so the session outlives the data set.
  std::unique_ptr<db::Session> session = oxa::test::newSession();
  DataSet ds{session.get()};
};

TEST_F(BackgroundOpenTest, OpensAndCallsBack) {
  int calls = 0;
  // Starts as true, so the check below passes only if the callback really set it.
  bool failed = true;
  OpenDataSetInBackground(&ds, QStringLiteral("select g as n from generate_series(1, 100) g"),
                          [&](TOXADataSetThread& t) {
                            ++calls;
                            failed = t.Failed();
                            EXPECT_EQ(t.DataSet(), &ds);
                            EXPECT_EQ(t.ReturnValue(), 0);
                          });
  // The session is busy from the moment the opening is asked for, and free again once the callback
  // has returned.
  EXPECT_TRUE(IsSessionBusy(session.get()));
  ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
  EXPECT_FALSE(failed);
  EXPECT_FALSE(IsSessionBusy(session.get()));
  // The column is n in the SQL and is asked for as N; the lookup must find it all the same. The
  // first of the 100 rows holds 1.
  EXPECT_EQ(ds.fieldByName(QStringLiteral("N")).value().toInt(), 1);

  // An empty SQL opens the data set again with the SQL it has.
  OpenDataSetInBackground(&ds, QString(), [&](TOXADataSetThread&) { ++calls; });
  ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
  EXPECT_TRUE(ds.active());
  EXPECT_EQ(ds.sql(), QStringLiteral("select g as n from generate_series(1, 100) g"));
}

TEST_F(BackgroundOpenTest, OneOpeningPerSessionAndBusyUntilTheCallbackReturned) {
  // The limit is one opening per session, so a data set on another session may open while the
  // first one is still working.
  auto other = oxa::test::newSession();
  DataSet parallel(other.get());
  int done = 0;
  QString refusedInCallback;
  // The half second keeps the session occupied while the second opening is tried below.
  OpenDataSetInBackground(&ds, QStringLiteral("select pg_sleep(0.5) as x"), [&](TOXADataSetThread&) {
    ++done;
    try {
      // The session still counts as busy inside its own callback, so even reopening the same data
      // set is refused. The exception is caught here so that it does not leave the callback.
      OpenDataSetInBackground(&ds, QString(), {});
    } catch (const Exception& e) {
      refusedInCallback = e.message();
    }
  });
  DataSet second(session.get());
  try {
    OpenDataSetInBackground(&second, QStringLiteral("select 1"), {});
    FAIL() << "a second opening on a busy session started";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
  }
  OpenDataSetInBackground(&parallel, QStringLiteral("select 1 as y"), [&](TOXADataSetThread&) { ++done; });
  // One callback comes from ds and one from parallel; the two refused openings add none.
  ASSERT_TRUE(waitUntil([&] { return done == 2; }));
  EXPECT_EQ(refusedInCallback, QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
}

TEST_F(BackgroundOpenTest, StoppedSearchShowsTheCancelMessageAndFails) {
  // Must exist before the search is stopped, since the cancel message comes up in a dialog that
  // needs an answer.
  DialogAnswerer answerer(QStringLiteral("OK"));
  bool failed = false;
  QString message;
  int calls = 0;
  // A unique name, set before the opening, lets the wait below recognise this session's statement
  // among all others on the server.
  const QString app = oxa::test::uniqueName(QStringLiteral("stopped"));
  session->setModuleName(app);
  OpenDataSetInBackground(&ds, QStringLiteral("select pg_sleep(30) as x"), [&](TOXADataSetThread& t) {
    ++calls;
    failed = t.Failed();
    message = t.ErrorMessage();
  });
  // A stop reaches only a statement the server runs: its connections go by the session's name.
  ASSERT_TRUE(oxa::test::waitUntilSleeping(QStringLiteral("application_name = '%1'").arg(app)));
  session->breakExecution();
  ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
  EXPECT_TRUE(failed);
  EXPECT_FALSE(message.isEmpty());
  // The user sees one dialog, with the very text that the callback got from ErrorMessage.
  ASSERT_EQ(answerer.count(), 1);
  EXPECT_EQ(answerer.seen()[0].text, message);
}

// ---- Background jobs ------------------------------------------------------------------------------

TOxaDOADBBackgroundThreadWindow* jobWindow() {
  // Takes the first job window it meets, so there must be just one at a time; TearDown sees to
  // that by deleting the window after each test.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* win = qobject_cast<TOxaDOADBBackgroundThreadWindow*>(w)) return win;
  return nullptr;
}

class BackgroundJobTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a job in a long sleep is not left for the next test. The
  // job is asked to stop and given up to 10 seconds to end before its window is deleted.
  void TearDown() override {
    if (auto* w = jobWindow()) {
      w->RequestStop();
      waitUntil([w] { return !w->IsRunning(); }, 10000);
      delete w;
    }
  }
  std::shared_ptr<IOxaOracleDOADBServices> services = CreateDBServices(oxa::test::newSession().release(), true);
};

TEST_F(BackgroundJobTest, JobReportsThroughThePipeAndEnds) {
  services->ExecuteSQLInBackground("call oxa_background.eksempeljobb(3, 50)", "Eksempel", "Et lite eksempel");
  TOxaDOADBBackgroundThreadWindow* w = jobWindow();
  ASSERT_NE(w, nullptr);
  // Progress may already have arrived when the title is read, so a title with a percentage is
  // accepted as well.
  EXPECT_TRUE(w->windowTitle() == QStringLiteral("Aktiv - Eksempel") ||
              w->windowTitle().endsWith(QStringLiteral("% - Eksempel")));
  ASSERT_TRUE(waitUntil([w] { return w->windowTitle().startsWith(QStringLiteral("Ferdig - ")); }));
  // Log and bar are waited for separately, so that the test does not depend on the last pipe
  // messages being handled before the title changes.
  ASSERT_TRUE(waitUntil([w] { return w->LogBox() && w->LogBox()->blockCount() >= 3; }));
  EXPECT_TRUE(waitUntil([w] { return w->ProgressBar()->value() == 100; })) << w->ProgressBar()->value();
  EXPECT_FALSE(w->StatusLabel()->text().isEmpty());
  ASSERT_NE(w->DescriptionLabel(), nullptr);
  EXPECT_EQ(w->DescriptionLabel()->height(), 40) << "the description moves up for the log";
  EXPECT_FALSE(w->CancelButton()->isEnabled());
}

TEST_F(BackgroundJobTest, PipeMessagesMoveBarStatusAndLog) {
  services->ExecuteSQLInBackground("select pg_sleep(30)", "Lang", "");
  TOxaDOADBBackgroundThreadWindow* w = jobWindow();
  ASSERT_NE(w, nullptr);
  // A stop reaches the statement that runs; wait until the job's statement does.
  const QString probe = QStringLiteral(
      "select count(*) from pg_stat_activity where state = 'active' and query = 'select pg_sleep(30)'");
  // The server shows other sessions as they were when the asking transaction began: a fresh
  // transaction for every look.
  ASSERT_TRUE(waitUntil([&] {
    // The probe compares the whole statement text, so it finds the job's statement but not itself,
    // although it contains the same words.
    const bool running = services->SelectInteger(probe, 0) >= 1;
    services->Commit();
    return running;
  })) << services
             ->SelectString(QStringLiteral(
                 "select string_agg(state || ':' || left(query, 40), ' | ') from pg_stat_activity where datname = current_database()"))
             .toStdString();
  EXPECT_EQ(w->DescriptionLabel(), nullptr);
  // Kind 1 carries the percentage. The bar takes whole numbers and shows 37, while the title keeps
  // 37.5 in the system's number format, such as 37,5% with a decimal comma.
  w->HandlePipeMessage({1, 37.5});
  EXPECT_EQ(w->ProgressBar()->value(), 37);
  EXPECT_EQ(w->windowTitle(), QLocale::system().toString(37.5) + QStringLiteral("% - Lang"));
  // One message can carry several pairs of kind and value: here 0 sets the status and 2 writes to
  // the log.
  w->HandlePipeMessage({0, QStringLiteral("Steg 2 <b>ikke fet</b>"), 2, QStringLiteral("Første linje")});
  EXPECT_EQ(w->StatusLabel()->text(), QStringLiteral("Steg 2 <b>ikke fet</b>"));
  ASSERT_NE(w->LogBox(), nullptr);
  EXPECT_EQ(w->LogBox()->toPlainText(), QStringLiteral("Første linje"));
  w->HandlePipeMessage({7, QStringLiteral("ukjent")});
  EXPECT_EQ(w->StatusLabel()->text(), QStringLiteral("Steg 2 <b>ikke fet</b>")) << "unknown kinds are ignored";

  // Set up before close, which is refused with a dialog. That dialog is the one counted, and the
  // count must still be 1 after the stop.
  DialogAnswerer answerer(QStringLiteral("OK"));
  EXPECT_FALSE(w->close()) << "no closing while the job runs";
  EXPECT_EQ(answerer.count(), 1);
  w->RequestStop();
  ASSERT_TRUE(waitUntil([w] { return w->windowTitle().startsWith(QStringLiteral("Avbrutt - ")); }));
  EXPECT_EQ(answerer.count(), 1) << "a stopped job shows no error";
}

TEST_F(BackgroundJobTest, FailingJobShowsItsErrorOnce) {
  // Set up before the job starts, because the division fails at once and its error dialog can come
  // at any time after that.
  DialogAnswerer answerer(QStringLiteral("OK"));
  services->ExecuteSQLInBackground("select 1/0", "Feil", "");
  TOxaDOADBBackgroundThreadWindow* w = jobWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(waitUntil([w] { return w->windowTitle().startsWith(QStringLiteral("Feilet - ")); }));
  EXPECT_TRUE(w->Failed());
  EXPECT_TRUE(w->StatusLabel()->text().contains(QStringLiteral("tilbakestilt")));
  ASSERT_EQ(answerer.count(), 1);
  EXPECT_TRUE(answerer.seen()[0].text.contains(QStringLiteral("division by zero")));
  EXPECT_TRUE(w->close()) << "a failed job's window closes";
}

TEST_F(BackgroundJobTest, JobWhoseConnectionIsEndedSaysSoAndSavesNothing) {
  DialogAnswerer answerer(QStringLiteral("OK"));
  const QString table = oxa::test::uniqueName(QStringLiteral("t_job"));
  oxa::test::adminExec(QStringLiteral("create table %1 (id integer)").arg(table));
  // Drops the table when the test body is left, also when an assertion returns early.
  struct Drop {
    QString t;
    ~Drop() { oxa::test::adminExec(QStringLiteral("drop table if exists %1").arg(t)); }
  } drop{table};
  // The row can be inserted only after the 30 second sleep, which leaves time to end the
  // connection first. The unique table name makes the statement text unique, so jobPid finds this
  // job alone.
  const QString sql = QStringLiteral("insert into %1 select 1 from pg_sleep(30)").arg(table);
  services->ExecuteSQLInBackground(sql.toUtf8(), "Avbrutt av tjeneren", "");
  TOxaDOADBBackgroundThreadWindow* w = jobWindow();
  ASSERT_NE(w, nullptr);
  auto jobPid = [&] {
    // max gives null when no such statement is active, and coalesce turns that into 0, which the
    // wait below reads as not started yet.
    return int(services->SelectInteger(
        QStringLiteral("select coalesce(max(pid), 0) from pg_stat_activity where state = 'active' and query = '%1'")
            .arg(sql),
        0));
  };
  ASSERT_TRUE(waitUntil([&] { return jobPid() != 0; }));
  oxa::test::adminExec(QStringLiteral("select pg_terminate_backend(%1)").arg(jobPid()));
  ASSERT_TRUE(waitUntil([w] { return w->windowTitle().startsWith(QStringLiteral("Feilet - ")); }));
  ASSERT_EQ(answerer.count(), 1);
  EXPECT_TRUE(answerer.seen()[0].text.contains(QStringLiteral("Forbindelsen til databasen er brutt")))
      << answerer.seen()[0].text.toStdString();
  EXPECT_TRUE(w->close());
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select count(*) from %1").arg(table), -1), 0);
}

// ---- A connection the server ended ----------------------------------------------------------

TEST(LostConnectionTest, TheUserIsOfferedToLogOnAgainAndGoesOn) {
  std::shared_ptr<IOxaOracleDOADBServices> services = CreateDBServices(oxa::test::newSession().release(), true);
  // The same Session object is used throughout: a new logon gives it a new connection, and its id
  // is therefore read afresh before the second termination.
  db::Session* session = services->GetSession();
  // Set before the connection is lost, so that the test can see it restored; it is read back in
  // upper case.
  session->setCurrentSchema(QStringLiteral("public"));
  ASSERT_TRUE(oxa::test::terminateBackend(session->sessionId()));

  DialogAnswerer answerer(QStringLiteral("Yes"));
  // False although the user logs on again: the statement that met the broken connection has still
  // failed, and only the next one succeeds.
  EXPECT_FALSE(RunHandled([&] { services->SelectInteger(QStringLiteral("select 1"), 0); }));
  ASSERT_EQ(answerer.count(), 1);
  EXPECT_TRUE(answerer.seen()[0].text.contains(QStringLiteral("Forbindelsen til databasen er brutt")));
  EXPECT_TRUE(answerer.seen()[0].text.contains(QStringLiteral("Vil du logge på igjen?")));
  EXPECT_TRUE(session->isConnected());
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select 7"), 0), 7);
  EXPECT_EQ(session->currentSchema(), QStringLiteral("PUBLIC")) << "the schema came back with the logon";

  // Declined, the session stays without a connection and says so again next time.
  ASSERT_TRUE(oxa::test::terminateBackend(session->sessionId()));
  // The same answerer goes on counting: one dialog answered Yes, then one for each of the two
  // attempts answered No, makes 3.
  answerer.answerWith(QStringLiteral("No"));
  EXPECT_FALSE(RunHandled([&] { services->SelectInteger(QStringLiteral("select 1"), 0); }));
  EXPECT_FALSE(session->isConnected());
  EXPECT_FALSE(RunHandled([&] { services->SelectInteger(QStringLiteral("select 1"), 0); }));
  EXPECT_EQ(answerer.count(), 3);
}

}  // namespace
