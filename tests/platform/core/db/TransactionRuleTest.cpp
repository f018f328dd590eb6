// What the server sees of the program's sessions, read by a connection of its own: a session that
// only reads is idle between statements and holds no lock; a partial result holds one read-only
// transaction until it is fully read or closed; a change is the only thing that keeps a
// transaction of the session open.
#include "DataSetTestSupport.h"
#include "db/DbError.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <chrono>
#include <thread>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// The program's sessions as the server shows them to another connection.
struct ServerView {
  int idle = 0;
  int idleInTransaction = 0;
  int withTransactionId = 0;
  int locksBeyondReading = 0;  // locks other than AccessShareLock
  int locks = 0;
};

ServerView serverView(const QString& application) {
  auto observer = newSession();
  const QString app = application;
  ServerView v;
  v.idle = int(
      selectInt(*observer,
                QStringLiteral("select count(*) from pg_stat_activity where application_name = '%1' and state = 'idle'")
                    .arg(app)));
  v.idleInTransaction = int(selectInt(
      *observer,
      QStringLiteral(
          "select count(*) from pg_stat_activity where application_name = '%1' and state = 'idle in transaction'")
          .arg(app)));
  v.withTransactionId = int(selectInt(
      *observer,
      QStringLiteral("select count(*) from pg_stat_activity where application_name = '%1' and backend_xid is not null")
          .arg(app)));
  v.locks = int(
      selectInt(*observer, QStringLiteral("select count(*) from pg_locks l join pg_stat_activity a on a.pid = l.pid"
                                          " where a.application_name = '%1' and l.locktype <> 'virtualxid'")
                               .arg(app)));
  v.locksBeyondReading = int(
      selectInt(*observer, QStringLiteral("select count(*) from pg_locks l join pg_stat_activity a on a.pid = l.pid"
                                          " where a.application_name = '%1' and l.locktype not in ('virtualxid')"
                                          " and l.mode <> 'AccessShareLock'")
                               .arg(app)));
  return v;
}

class TransactionRuleTest : public DataSetTableTest {
 protected:
  void SetUp() override {
    DataSetTableTest::SetUp();
    app = uniqueName(QStringLiteral("oxa_rule"));
    session->setModuleName(app);
  }
  void TearDown() override {
    DataSet::setIdleResultTimeout(10 * 60 * 1000);
    DataSetTableTest::TearDown();
  }
  // A data set over the table that reads a few rows at a time.
  std::unique_ptr<DataSet> partial(int buffer = 10) {
    auto ds = std::make_unique<DataSet>(session.get());
    ds->setSql(QStringLiteral("select * from %1 order by id").arg(table));
    ds->setReadBuffer(buffer);
    return ds;
  }
  QString app;
};

TEST_F(TransactionRuleTest, ReadsLeaveTheSessionIdleWithoutLocks) {
  // Plain reads, a result read to its end, a sequence value, a read-only statement.
  EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 50);
  auto ds = partial(100);
  ds->open();
  EXPECT_TRUE(ds->allFetched());
  auto browsed = partial(10);
  browsed->open();
  browsed->last();
  EXPECT_EQ(browsed->recordCount(), 50);
  EXPECT_GE(selectInt(*session, QStringLiteral("select nextval('%1')").arg(sequence)), 1000);
  session->executeReadOnly(QStringLiteral("select * from %1 where id = 3").arg(table).toUtf8());

  EXPECT_FALSE(session->transactionBlockOpen());
  EXPECT_FALSE(session->inTransaction()) << "a sequence value alone is no change";
  const ServerView v = serverView(app);
  EXPECT_EQ(v.idleInTransaction, 0);
  EXPECT_GE(v.idle, 1);
  EXPECT_EQ(v.locks, 0);
}

// What the session has pending is told as it changes, once the step that changed it is done, and
// asked between statements it costs the server nothing: windows follow the work as it is told
// instead of asking at intervals.
TEST_F(TransactionRuleTest, PendingWorkIsToldAsItChangesAndAskedWithoutAStatement) {
  auto editor = partial(100);
  editor->setCommitOnPost(false);
  editor->open();
  ASSERT_TRUE(waitForQueued());
  int told = 0;
  QObject::connect(session.get(), &Session::pendingWorkChanged, [&told] { ++told; });
  const QString change = QStringLiteral("update %1 set name = 'changed' where id = 7").arg(table);
  const auto lastStatement = [&] {
    return selectText(*other, QStringLiteral("select query_start::text from pg_stat_activity where pid = %1")
                                  .arg(session->sessionId()));
  };
  const struct {
    const char* name;
    std::function<void()> step;
    bool told, work;
  } steps[] = {
      {"a read", [&] { selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)); }, false, false},
      {"a sequence value", [&] { selectInt(*session, QStringLiteral("select nextval('%1')").arg(sequence)); }, false,
       false},
      {"an edit begun, its row locked", [&] { editor->edit(); }, true, true},
      {"a field typed into", [&] { editor->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("x")); },
       false, true},
      {"the edit posted", [&] { editor->post(); }, true, true},
      {"a read beside it", [&] { selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)); }, false,
       true},
      {"committed", [&] { session->commit(); }, true, false},
      {"a change", [&] { exec(*session, change); }, true, true},
      {"rolled back", [&] { session->rollback(); }, true, false},
      {"a savepoint of the caller's", [&] { session->savepoint(QStringLiteral("venter")); }, true, false},
      {"a change behind it", [&] { exec(*session, change); }, true, true},
      {"back to the savepoint", [&] { session->rollbackToSavepoint(QStringLiteral("venter")); }, true, false},
      {"rolled back after it", [&] { session->rollback(); }, true, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    told = 0;
    s.step();
    EXPECT_EQ(told, 0) << "told once the step is done, not in the middle of it";
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(told, s.told ? 1 : 0);
    EXPECT_EQ(session->inTransaction(), s.work);
    const QString asked = lastStatement();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(session->inTransaction(), s.work);
    EXPECT_EQ(lastStatement(), asked) << "asked again, the session answers without a statement";
    ASSERT_TRUE(waitForQueued());
  }
  EXPECT_EQ(selectText(*other, QStringLiteral("select name from %1 where id = 7").arg(table)),
            QStringLiteral("name 7"));
}

TEST_F(TransactionRuleTest, PartialResultHoldsOnlyItsReadOnlyTransactionUntilReadOrClosed) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<DataSet>&)> end;
  };
  const Case cases[] = {
      {"closed", [](std::unique_ptr<DataSet>& ds) { ds->close(); }},
      {"read to the end", [](std::unique_ptr<DataSet>& ds) { ds->last(); }},
      {"its window gone", [](std::unique_ptr<DataSet>& ds) { ds.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = partial(10);
    ds->open();
    ASSERT_FALSE(ds->allFetched());
    EXPECT_FALSE(session->transactionBlockOpen()) << "the session itself stays idle";
    ServerView v = serverView(app);
    EXPECT_EQ(v.idleInTransaction, 1) << "one read-only transaction for the cursor";
    EXPECT_EQ(v.withTransactionId, 0) << "it writes nothing";
    EXPECT_EQ(v.locksBeyondReading, 0) << "it holds nothing but read locks";
    c.end(ds);
    v = serverView(app);
    EXPECT_EQ(v.idleInTransaction, 0);
    EXPECT_EQ(v.locks, 0);
  }
}

TEST_F(TransactionRuleTest, PostedEditHoldsTheTransactionUntilCommitAndLeavesPartialResultsReadable) {
  auto result = partial(10);
  result->open();
  ASSERT_EQ(result->recordCount(), 10);

  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    auto editor = partial(100);  // read whole: no cursor of its own
    editor->setCommitOnPost(false);
    editor->open();
    editor->setRecNo(2);
    editor->edit();
    editor->fieldByName(QStringLiteral("name"))
        .setAsString(commit ? QStringLiteral("kept") : QStringLiteral("dropped"));
    editor->post();
    EXPECT_TRUE(session->inTransaction());
    ServerView v = serverView(app);
    EXPECT_EQ(v.idleInTransaction, 2) << "the change and the partial result";
    EXPECT_EQ(v.withTransactionId, 1) << "only the change writes";
    editor.reset();
    commit ? session->commit() : session->rollback();
    EXPECT_FALSE(session->transactionBlockOpen());
    v = serverView(app);
    EXPECT_EQ(v.idleInTransaction, 1) << "the partial result's read-only transaction is all that is left";
    EXPECT_EQ(v.withTransactionId, 0);
  }
  // The result read on after both; it never saw an uncommitted name.
  EXPECT_EQ(result->fetchMore(10), 10);
  result->last();
  EXPECT_EQ(result->recordCount(), 50);
  EXPECT_FALSE(result->incomplete());
  EXPECT_EQ(selectText(*other, QStringLiteral("select name from %1 where id = 3").arg(table)), QStringLiteral("kept"));
  EXPECT_EQ(serverView(app).idleInTransaction, 0);
}

TEST_F(TransactionRuleTest, SearchDuringPendingChangeSeesTheChange) {
  exec(*session, QStringLiteral("insert into %1 (id, name) values (51, 'pending')").arg(table));
  exec(*session, QStringLiteral("delete from %1 where id = 1").arg(table));
  auto ds = partial(10);
  ds->setStatementReadOnly(true);
  ds->open();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 2) << "the pending delete is seen";
  // Its commit leaves the result readable; the rest comes from the committed table.
  session->commit();
  ds->last();
  EXPECT_EQ(ds->recordCount(), 50);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("pending"));
  EXPECT_EQ(serverView(app).idleInTransaction, 0);
}

TEST_F(TransactionRuleTest, ReadOnlyStatementsCannotWrite) {
  // A routine that writes, once failing and once catching the refusal.
  const QString log = makeTable(QStringLiteral("t_rule_log"), QStringLiteral("create table %1 (id integer)"));
  const QString strict = log + QStringLiteral("_w");
  const QString lenient = log + QStringLiteral("_l");
  adminExec(QStringLiteral(
                "create function %1(i integer) returns boolean language plpgsql as $$"
                " begin insert into %2 values (i); return true; end $$;"
                "create function %3(i integer) returns boolean language plpgsql as $$"
                " begin begin insert into %2 values (i); exception when others then null; end; return true; end $$")
                .arg(strict, log, lenient));
  for (const bool pendingChange : {false, true}) {
    SCOPED_TRACE(pendingChange ? "with a pending change" : "without a change");
    if (pendingChange) exec(*session, QStringLiteral("update %1 set name = 'changed' where id = 50").arg(table));
    DataSet found(session.get());
    found.setStatementReadOnly(true);
    found.setSql(QStringLiteral("select id from %1 where %2(id) order by id").arg(table, lenient));
    found.open();
    EXPECT_EQ(found.recordCount(), 25);
    found.last();
    EXPECT_EQ(found.recordCount(), 50);

    DataSet refused(session.get());
    refused.setStatementReadOnly(true);
    refused.setSql(QStringLiteral("select id from %1 where %2(id)").arg(table, strict));
    EXPECT_THROW(refused.open(), DbError);
    EXPECT_FALSE(refused.active());
    EXPECT_THROW(session->executeReadOnly(QStringLiteral("select %1(7)").arg(strict).toUtf8()), DbError);
    EXPECT_EQ(session->inTransaction(), pendingChange);
    session->commit();
    EXPECT_EQ(selectInt(*other, QStringLiteral("select count(*) from %1").arg(log)), 0);
  }
  // Not read-only, the same routine is a change of the session's transaction.
  exec(*session, QStringLiteral("select %1(8)").arg(strict));
  EXPECT_TRUE(session->inTransaction());
  EXPECT_EQ(selectInt(*other, QStringLiteral("select count(*) from %1").arg(log)), 0);
  session->commit();
  EXPECT_EQ(selectInt(*other, QStringLiteral("select count(*) from %1").arg(log)), 1);
  adminExec(QStringLiteral("drop function %1; drop function %2").arg(strict, lenient));
}

TEST_F(TransactionRuleTest, UntouchedPartialResultLetsGoAndSaysItIsIncomplete) {
  DataSet::setIdleResultTimeout(300);
  auto ds = partial(10);
  QString told;
  QObject::connect(ds.get(), &DataSet::resultIncomplete, [&](const QString& m) { told = m; });
  ds->open();
  ASSERT_EQ(serverView(app).idleInTransaction, 1);
  ASSERT_TRUE(waitUntil([&] { return ds->incomplete(); }));
  EXPECT_TRUE(told.contains(QStringLiteral("ufullstendig"))) << told.toStdString();
  EXPECT_EQ(ds->recordCount(), 10);
  EXPECT_TRUE(ds->allFetched());
  EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 1);
  EXPECT_EQ(serverView(app).idleInTransaction, 0);
  // Searched again, it is whole.
  ds->close();
  ds->open();
  ds->last();
  EXPECT_EQ(ds->recordCount(), 50);
  EXPECT_FALSE(ds->incomplete());
}

// The server ends sessions idle in a transaction after two seconds.
class IdleTimeoutTest : public TransactionRuleTest {
 protected:
  void SetUp() override {
    TransactionRuleTest::SetUp();
    role = uniqueName(QStringLiteral("r_idle"));
    adminExec(QStringLiteral("create role %1 login password 'idle-test'; grant all on %2 to %1;"
                             "alter role %1 set idle_in_transaction_session_timeout = '2s'")
                  .arg(role, table));
    timed = newSessionAs(role, QStringLiteral("idle-test"));
    timed->setModuleName(app + QStringLiteral("_t"));
  }
  void TearDown() override {
    timed.reset();
    adminExec(QStringLiteral("revoke all on %1 from %2; drop role %2").arg(table, role));
    TransactionRuleTest::TearDown();
  }
  // How many connections of the role the server shows idle in a transaction: what its timeout ends.
  int idleInTransaction() const {
    return adminValue(QStringLiteral("select count(*) from pg_stat_activity where usename = '%1'"
                                     " and state = 'idle in transaction'")
                          .arg(role))
        .toInt();
  }
  QString role;
  std::unique_ptr<Session> timed;
};

TEST_F(IdleTimeoutTest, ReaderIsNeverEndedAndPartialResultKeepsItsRows) {
  const QString sql = QStringLiteral("select * from %1 order by id").arg(table);
  // Reading without keeping a partial result: nothing for the timeout to end.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(selectInt(*timed, QStringLiteral("select count(*) from %1").arg(table)), 50);
    DataSet whole(timed.get());
    whole.setSql(sql);
    whole.open();
    whole.last();
    EXPECT_EQ(idleInTransaction(), 0);
  }
  EXPECT_TRUE(timed->checkConnection());

  // A partial result whose transaction the server ends keeps its rows and says it is incomplete.
  DataSet ds(timed.get());
  ds.setSql(sql);
  ds.setReadBuffer(10);
  QString told;
  QObject::connect(&ds, &DataSet::resultIncomplete, [&](const QString& m) { told = m; });
  ds.open();
  // Its transaction stays open from here until the server ends it; how soon the server's timeout
  // comes after the open depends on the machine, so the test waits for the end alone.
  ASSERT_FALSE(ds.allFetched());
  ASSERT_TRUE(waitUntil([&] { return idleInTransaction() == 0; }));  // the server ended it
  EXPECT_EQ(ds.fetchMore(10), 0);
  EXPECT_TRUE(ds.incomplete());
  EXPECT_EQ(ds.recordCount(), 10);
  EXPECT_EQ(ds.fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 1"));
  EXPECT_TRUE(told.contains(QStringLiteral("ufullstendig"))) << told.toStdString();
  // The session goes on, and a new search is whole.
  EXPECT_TRUE(timed->checkConnection());
  ds.close();
  ds.open();
  ds.last();
  EXPECT_EQ(ds.recordCount(), 50);
}

}  // namespace

// The server ends the program's connections: at rest, during a search, during a fetch, with a
// change pending. Each time the error says so, nothing is reported saved that was not, and the
// session logs on again with its schema.
class LostConnectionTest : public TransactionRuleTest {
 protected:
  int readerPid() {
    auto observer = newSession();
    return int(selectInt(*observer, QStringLiteral("select pid from pg_stat_activity where application_name = '%1'"
                                                   " and pid <> %2 order by backend_start desc limit 1")
                                        .arg(app)
                                        .arg(session->sessionId())));
  }
  void expectLost(const std::function<void()>& statement, bool changeLost) {
    try {
      statement();
      ADD_FAILURE() << "a statement on an ended connection succeeded";
    } catch (const DbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::ConnectionLost);
      EXPECT_TRUE(e.message().contains(QStringLiteral("Forbindelsen til databasen er brutt")))
          << e.message().toStdString();
      EXPECT_EQ(e.message().contains(QStringLiteral("IKKE lagret")), changeLost) << e.message().toStdString();
    }
    EXPECT_TRUE(session->connectionLost());
  }
  // The first row's name changed and posted, not committed, on the schema the session logs on
  // again with.
  std::unique_ptr<DataSet> postedEdit() {
    session->setCurrentSchema(QStringLiteral("public"));
    auto ds = partial(100);
    ds->setCommitOnPost(false);
    ds->open();
    ds->edit();
    ds->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("never saved"));
    ds->post();
    return ds;
  }
  void expectBack() {
    EXPECT_EQ(Session::reconnectLostSessions(), 1);
    EXPECT_FALSE(session->connectionLost());
    EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 50);
    EXPECT_EQ(session->currentSchema(), QStringLiteral("PUBLIC"));
  }
};

TEST_F(LostConnectionTest, EndedWhileIdle) {
  session->setCurrentSchema(QStringLiteral("public"));
  ASSERT_TRUE(oxa::test::terminateBackend(session->sessionId()));
  expectLost([&] { exec(*session, QStringLiteral("select 1")); }, false);
  expectBack();
}

TEST_F(LostConnectionTest, EndedWithAPostedEditSavesNothing) {
  auto ds = postedEdit();
  ASSERT_TRUE(oxa::test::terminateBackend(session->sessionId()));
  expectLost([&] { session->commit(); }, true);
  EXPECT_EQ(selectText(*other, QStringLiteral("select name from %1 where id = 1").arg(table)),
            QStringLiteral("name 1"));
  expectBack();
  // The data set goes on: searched again, it shows what the database holds.
  ds->close();
  ds->open();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 1"));
}

// A window asks whether it holds pending work when the session tells it changed. Asked after the
// server ended the connection with an edit posted, the check tells the loss (the server said so
// before it went); libpq then shows no transaction
// on the connection, and the save that follows must still say that nothing was saved.
TEST_F(LostConnectionTest, ACommitAfterACheckMetTheEndStillTellsTheLoss) {
  auto ds = postedEdit();
  ASSERT_TRUE(session->inTransaction());
  ASSERT_TRUE(oxa::test::terminateBackend(session->sessionId()));
  expectLost([&] { session->inTransaction(); }, true);
  expectLost([&] { session->commit(); }, true);
  EXPECT_EQ(selectText(*other, QStringLiteral("select name from %1 where id = 1").arg(table)),
            QStringLiteral("name 1"));
  expectBack();
}

TEST_F(LostConnectionTest, EndedDuringASearch) {
  DataSet ds(session.get());
  // Its first row takes half a minute: the search still runs when the server ends it.
  ds.setSql(QStringLiteral("select id, pg_sleep(case when id = 1 then 30 else 0 end) from %1").arg(table));
  BackgroundOpenResult outcome;
  bool done = false;
  ds.openInBackground([&](DataSet&, const BackgroundOpenResult& r) {
    outcome = r;
    done = true;
  });
  ASSERT_TRUE(oxa::test::waitUntilSleeping(
      QStringLiteral("application_name = '%1' and pid <> %2").arg(app).arg(session->sessionId())));
  ASSERT_TRUE(oxa::test::terminateBackend(readerPid()));
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_TRUE(outcome.failed);
  EXPECT_TRUE(outcome.databaseError);
  EXPECT_FALSE(outcome.message.isEmpty());
  EXPECT_FALSE(ds.active());
  // The session itself was not touched; the search runs again.
  ds.setSql(QStringLiteral("select id from %1").arg(table));
  ds.open();
  EXPECT_EQ(ds.recordCount(), 25);
}

TEST_F(LostConnectionTest, EndedDuringAFetchKeepsTheRowsRead) {
  auto ds = partial(10);
  QString told;
  QObject::connect(ds.get(), &DataSet::resultIncomplete, [&](const QString& m) { told = m; });
  ds->open();
  ds->fetchMore(10);
  ASSERT_TRUE(oxa::test::terminateBackend(readerPid()));
  EXPECT_EQ(ds->fetchMore(10), 0);
  EXPECT_TRUE(ds->incomplete());
  EXPECT_EQ(ds->recordCount(), 20);
  EXPECT_FALSE(told.isEmpty());
  EXPECT_FALSE(session->connectionLost());
  ds->close();
  ds->open();
  ds->last();
  EXPECT_EQ(ds->recordCount(), 50);
}
