// The SQL window against the demo users: queries for everyone, one statement per run, a
// read-only transaction for users without write access, changes that stay only when saved, and
// large results read as they are shown, with "Stopp" for a query that runs long.
#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXAF_FSQL.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_DoaSessionMonitor.h"
#include "QuerySystemTestSupport.h"
#include "ServerTestSupport.h"
#include "db/Session.h"

#include "db/DataSet.h"
#include "widgets/DataGrid.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace oxa;

namespace {

class SQLWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oxa::test::demoModel();  // starts the modules once for the whole program
    // A table and a function that writes into it, open to the demo users. The test cases run as
    // processes side by side, each making them: under a lock, or the catalogue refuses one of two
    // concurrent makers and that case's tests are skipped.
    oxa::test::adminExec(
        QStringLiteral("select pg_advisory_xact_lock(7301); "
                       "create table if not exists public.sql_vindu_prove (n integer); "
                       "create table if not exists public.sql_vindu_lagra (n integer); "
                       "grant select, insert, update, delete on public.sql_vindu_lagra to oxa_bruker; "
                       "grant select, insert, update, delete on public.sql_vindu_prove to oxa_bruker; "
                       "create or replace function public.sql_vindu_skriv() returns integer language sql as "
                       "'insert into public.sql_vindu_prove values (1) returning n'; "
                       "grant execute on function public.sql_vindu_skriv() to oxa_bruker; "
                       "truncate public.sql_vindu_prove"));
  }
  void SetUp() override {
    // The main window's tests, beside these on the same database, send a broadcast to every
    // session: here it is let pass, not shown in a box that nobody closes.
    SetSessionMonitorUi({[](const QString&, const QString&) { return false; }, [](const QString&, const QString&) {}});
    SetDialogResponder([this](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) messages << box->text();
      d.setResult(QDialog::Accepted);
    });
  }
  void TearDown() override {
    delete window;
    SetDialogResponder({});
  }
  void open(std::unique_ptr<db::Session> user) {
    user->executeRaw("call oxa_role_admin.enable_roles_for_meta_appl()");
    userSession = std::move(user);
    services = CreateDBServices(userSession.get(), false);
    window = new TOXAFormSQL(*services);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  // Types the text and presses F5; a query is waited for until it has ended.
  void run(const QString& sql) {
    window->Memo->setFocus();
    window->Memo->setPlainText(sql);
    QTest::keyClick(window->Memo, Qt::Key_F5);
    ASSERT_TRUE(oxa::test::waitUntil([&] { return window->ActionRun->isEnabled(); }, 60000));
  }
  int shownRows() const { return window->Grid->view()->model()->rowCount(); }
  QString cell(int record, int column = 0) const { return window->Grid->cellText(column, record); }
  // The process's resident memory now.
  static long residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024L;
    return -1;
  }
  void clickToolButton(QAction* action) {
    QWidget* button = window->findChild<QToolBar*>()->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Each test has a table of its own: the tests of this program may run side by side.
  static int probeRows(const char* table = "sql_vindu_prove") {
    auto s = oxa::test::newSession();
    return QString::fromUtf8(PQgetvalue(s->executeRaw(QByteArray("select count(*) from public.") + table).get(), 0, 0))
        .toInt();
  }
  std::unique_ptr<db::Session> userSession;
  std::shared_ptr<IOxaOracleDOADBServices> services;
  QPointer<TOXAFormSQL> window;
  QStringList messages;
};

TEST_F(SQLWindowTest, QueriesAreRecognisedByTheirFirstWord) {
  struct Case {
    const char* text;
    bool query;
  } cases[] = {{"select 1", true},
               {"  \n\tSeLeCt 1", true},
               {"with t as (select 1) select * from t", true},
               {"(select 1)", false},
               {"update x set n = 1", false},
               {"selected", false},
               {"insert into x values (1)", false},
               {"", false}};
  for (const Case& c : cases) EXPECT_EQ(TOXAFormSQL::IsQuery(QString::fromUtf8(c.text)), c.query) << c.text;
}

TEST_F(SQLWindowTest, AReaderRunsOneQueryAtATimeAndWritesNothing) {
  open(oxa::test::registrator());
  EXPECT_FALSE(window->HasWriteAccess());
  run(QStringLiteral(
      "with t as (select usr from oxa_metadata.v_sql_vindu_tilgang where kan_oppdatere = 0) select usr from t"));
  EXPECT_EQ(window->ErrorPanel->text(), QString());
  EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("Spørring utført"));
  ASSERT_EQ(shownRows(), 1);
  EXPECT_EQ(cell(0), QStringLiteral("REGISTRATOR"));
  EXPECT_EQ(window->Grid->columnCaption(0), QStringLiteral("USR"));

  // A second statement in the same run is refused, and nothing of it runs.
  run(QStringLiteral("select 1; insert into public.sql_vindu_prove values (2)"));
  EXPECT_FALSE(window->ErrorPanel->text().isEmpty());
  EXPECT_EQ(probeRows(), 0);
  // A function that writes is refused inside the query.
  run(QStringLiteral("select public.sql_vindu_skriv()"));
  EXPECT_TRUE(window->ErrorPanel->text().contains(QStringLiteral("read-only")))
      << window->ErrorPanel->text().toStdString();
  EXPECT_EQ(probeRows(), 0);
  run(QStringLiteral("with d as (delete from public.sql_vindu_prove returning 1) select count(*) from d"));
  EXPECT_FALSE(window->ErrorPanel->text().isEmpty());
  // A statement other than a query is not run at all.
  messages.clear();
  run(QStringLiteral("insert into public.sql_vindu_prove values (3)"));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Du har bare tilgang til å utføre spørringer mot databasen")});
  EXPECT_EQ(probeRows(), 0);
  EXPECT_FALSE(userSession->transactionBlockOpen() && window->Session()->inTransaction());
  // The window is usable afterwards.
  run(QStringLiteral("select 42 as svar"));
  EXPECT_EQ(cell(0), QStringLiteral("42"));
  EXPECT_FALSE(window->ActionCommit->isEnabled());
}

TEST_F(SQLWindowTest, AWriterSavesOnlyWhatIsSaved) {
  oxa::test::adminExec(QStringLiteral("truncate public.sql_vindu_lagra"));
  open(oxa::test::administrator());
  EXPECT_TRUE(window->HasWriteAccess());
  run(QStringLiteral("insert into public.sql_vindu_lagra values (7)"));
  EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("1 rader endret")) << window->ErrorPanel->text().toStdString();
  EXPECT_TRUE(window->ActionCommit->isEnabled());
  EXPECT_EQ(probeRows("sql_vindu_lagra"), 0) << "nothing is committed by running";
  window->ActionCommit->trigger();
  EXPECT_EQ(probeRows("sql_vindu_lagra"), 1);
  EXPECT_FALSE(window->ActionCommit->isEnabled());
  // Still one statement per run.
  run(QStringLiteral("insert into public.sql_vindu_lagra values (8); insert into public.sql_vindu_lagra values (9)"));
  EXPECT_FALSE(window->ErrorPanel->text().isEmpty());
  // Closing without saving leaves the database as it was.
  run(QStringLiteral("delete from public.sql_vindu_lagra"));
  EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("1 rader endret"));
  window->close();
  ASSERT_TRUE(oxa::test::waitUntil([&] { return window.isNull(); }));
  EXPECT_EQ(probeRows("sql_vindu_lagra"), 1);
}

TEST_F(SQLWindowTest, AHugeResultShowsItsFirstRowsAtOnceAndHoldsOnlyWhatIsShown) {
  open(oxa::test::registrator());
  // The grid and its fonts are made by a first query, not counted below.
  run(QStringLiteral("select 1 as n"));
  ASSERT_EQ(cell(0), QStringLiteral("1"));
  const long before = residentBytes();
  ASSERT_GT(before, 0);

  run(QStringLiteral("select g from generate_series(1,2000000) g"));
  EXPECT_EQ(window->ErrorPanel->text(), QString());
  EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("Spørring utført"));
  ASSERT_GT(shownRows(), 0);
  EXPECT_EQ(cell(0), QStringLiteral("1"));
  EXPECT_EQ(window->Grid->columnCaption(0), QStringLiteral("G"));
  EXPECT_FALSE(window->Data->allFetched());
  EXPECT_LT(window->Data->recordCount(), 100000);
  // Paging down reads more rows as they come into view.
  const int first = window->Data->recordCount();
  window->Grid->view()->setFocus();
  for (int i = 0; i < 5; ++i) QTest::keyClick(window->Grid->view(), Qt::Key_PageDown);
  QTest::keyClick(window->Grid->view(), Qt::Key_End);
  EXPECT_TRUE(oxa::test::waitUntil([&] { return window->Data->recordCount() > first; }));
  const long after = residentBytes();
  EXPECT_LT(after - before, 50L * 1024 * 1024) << "before " << before << ", after " << after;
  // Reading holds no transaction of the session.
  EXPECT_FALSE(window->Session()->inTransaction());
  EXPECT_FALSE(window->Session()->transactionBlockOpen());
  EXPECT_FALSE(window->ActionCommit->isEnabled());
  // The next run lets go of the rest of the result.
  run(QStringLiteral("select 42 as svar"));
  EXPECT_EQ(cell(0), QStringLiteral("42"));
  EXPECT_EQ(shownRows(), 1);
}

TEST_F(SQLWindowTest, StoppLeavesALongQueryAndTheWindowUsable) {
  open(oxa::test::registrator());
  EXPECT_FALSE(window->ActionStop->isEnabled());
  window->Memo->setFocus();
  window->Memo->setPlainText(QStringLiteral("select pg_sleep(120) as lang"));
  QTest::keyClick(window->Memo, Qt::Key_F5);
  // The window answers while the query runs; only "Stopp" may run now.
  const QString sleeping = QStringLiteral("datname = current_database() and pid <> pg_backend_pid()");
  ASSERT_TRUE(oxa::test::waitUntilSleeping(sleeping));
  EXPECT_TRUE(window->ActionStop->isEnabled());
  EXPECT_FALSE(window->ActionRun->isEnabled());
  clickToolButton(window->ActionStop);
  ASSERT_TRUE(oxa::test::waitUntil([&] { return window->ActionRun->isEnabled(); }, 30000));
  EXPECT_FALSE(window->ActionStop->isEnabled());
  EXPECT_FALSE(window->ErrorPanel->text().isEmpty());
  EXPECT_NE(window->OutcomePanel->text(), QStringLiteral("Spørring utført"));
  EXPECT_FALSE(window->Session()->transactionBlockOpen());
  EXPECT_EQ(oxa::test::adminValue(
                QStringLiteral("select count(*) from pg_stat_activity where wait_event = 'PgSleep' and ") + sleeping)
                .toInt(),
            0);
  // The window is usable afterwards.
  run(QStringLiteral("select 42 as svar"));
  EXPECT_EQ(window->ErrorPanel->text(), QString());
  EXPECT_EQ(cell(0), QStringLiteral("42"));
}

}  // namespace
