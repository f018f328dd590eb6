/*
 * Drives a database session against a live PostgreSQL server and checks what statements,
 * transactions, settings, roles, passwords and threads leave behind. The tests share a fixture
 * that gives each one a fresh table, and they judge the outcome on the session itself or from a
 * second connection, which sees only what is committed. Statements meant to hang run on another
 * thread, and their error code comes back through a future, so the main thread can cancel them and
 * then read how they ended. A wait hook is shared by all sessions, so a test that sets it must
 * clear it before it returns.
 */
#include "DataSetTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <libpq-fe.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace oxa::db;
using oxa::test::adminExec;
using oxa::test::exec;
using oxa::test::newSession;
using oxa::test::selectInt;
using oxa::test::uniqueName;

namespace {

// A table of the test's own, dropped afterwards.
class SessionTest : public ::testing::Test {
 protected:
  // Tests break the two constraints on purpose: a repeated id gives a unique violation, a null
  // name a not-null violation. The other inserts must therefore use free ids and a name.
  void SetUp() override {
    table = uniqueName(QStringLiteral("t_session"));
    adminExec(QStringLiteral("create table %1 (id integer primary key, name varchar(40) not null)").arg(table));
  }
  // Dropping a table needs an exclusive lock, so a session with an open transaction on it would
  // block this. Sessions held in a test body's locals are destroyed before TearDown runs.
  void TearDown() override { adminExec(QStringLiteral("drop table if exists %1").arg(table)); }
  // A new schema whose table only_here, seen only on its path, holds the one value 7.
  static QString schemaWithItsOwnTable() {
    const QString schema = uniqueName(QStringLiteral("sch"));
    adminExec(
        QStringLiteral("create schema %1; create table %1.only_here (x integer); insert into %1.only_here values (7)")
            .arg(schema));
    // The caller has to drop the schema, with cascade because it holds a table; TearDown knows
    // only the fixture's own table.
    return schema;
  }
  // Put into the SQL as text, since PostgreSQL takes no bound parameter for a table name. It has
  // to stay a plain identifier that needs no quotes.
  QString table;
};

// Runs f on another thread and returns its DbError code, or 0 when it succeeded.
std::future<int> runAsync(std::function<void()> f) {
  // The async policy forces a real thread. A deferred call would run only inside get(), and a poll
  // of the future would never find it ready. The future's destructor waits for the call to end, so
  // whatever f captures by reference must be declared before the future and outlive it.
  return std::async(std::launch::async, [f] {
    try {
      f();
      return 0;
    } catch (const DbError& e) {
      // An error without a code becomes -1, because 0 is the answer for success and would hide the
      // failure.
      return e.code() != 0 ? e.code() : -1;
    }
  });
}

// Whether the call on another thread has come back, waiting for it as long as a test waits for
// anything: a call that should have been stopped, and was not, fails the test instead of hanging it.
bool returns(const std::future<int>& result) {
  // A zero wait only polls and leaves the value in the future, so the caller can still fetch it
  // with get(), which may be done only once.
  return oxa::test::waitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

// PostgreSQL fails the whole transaction after one error unless it goes back to a savepoint, so
// the session has to confine the damage itself. Rows 1 and 2 go in, two inserts fail, row 3 goes
// in, and another connection counts 3 after the commit.
TEST_F(SessionTest, FailedStatementRollsBackOnlyItself) {
  auto s = newSession();
  exec(*s, QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  exec(*s, QStringLiteral("insert into %1 values (2, 'b')").arg(table));
  try {
    exec(*s, QStringLiteral("insert into %1 values (1, 'duplicate')").arg(table));
    FAIL() << "duplicate key accepted";
  } catch (const DbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::UniqueViolation);
    EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
  }
  try {
    // Id 3 is free, so only the null can be at fault. The same id is inserted again below, which
    // also shows that nothing of the failed row stayed.
    exec(*s, QStringLiteral("insert into %1 values (3, null)").arg(table));
    FAIL() << "null accepted";
  } catch (const DbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::NotNullViolation);
  }
  exec(*s, QStringLiteral("insert into %1 values (3, 'c')").arg(table));
  s->commit();
  auto other = newSession();
  EXPECT_EQ(selectInt(*other, QStringLiteral("select count(*) from %1").arg(table)), 3);
}

TEST_F(SessionTest, FirstStatementOfTransactionMayFail) {
  auto s = newSession();
  // The division fails before anything is pending, so there is no earlier work to return to. The
  // session must still accept the insert that follows as an ordinary change, one that a rollback
  // can discard.
  EXPECT_THROW(exec(*s, QStringLiteral("select 1/0")), DbError);
  exec(*s, QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  s->rollback();
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 0);
}

TEST_F(SessionTest, TransactionStateFollowsWrites) {
  auto s = newSession();
  EXPECT_FALSE(s->inTransaction());
  exec(*s, QStringLiteral("select count(*) from %1").arg(table));
  EXPECT_FALSE(s->inTransaction()) << "a read opens no transaction of writes";
  exec(*s, QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  EXPECT_TRUE(s->inTransaction());
  s->commit();
  EXPECT_FALSE(s->inTransaction());
  exec(*s, QStringLiteral("delete from %1").arg(table));
  EXPECT_TRUE(s->inTransaction());
  exec(*s, QStringLiteral("rollback"));  // the statement form goes through the same bookkeeping
  EXPECT_FALSE(s->inTransaction());
  // The insert was committed and the delete was taken back by the rollback statement, so the one
  // row is there again.
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1);
}

TEST_F(SessionTest, ARowLockKeepsItsTransactionOnlyWhenItFoundRows) {
  adminExec(QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  auto s = newSession();
  auto o = newSession();
  struct Case {
    const char* sql;
    bool found;
  };
  // The table holds only id 1, so the three cases on id 1 lock a row and the one on id 2 finds
  // nothing. The forms vary in case, lock strength, wait clause and closing semicolon, and the
  // transaction must follow the rows found, not the wording.
  const Case cases[] = {
      {"select * from %1 where id = 1 for update nowait", true},
      {"SELECT name FROM %1 WHERE id = 1 FOR NO KEY UPDATE", true},
      {"select * from %1 where id = 1 for share skip locked;", true},
      {"select * from %1 where id = 2 for update nowait", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const Result r = s->executeChange(QString::fromLatin1(c.sql).arg(table).toUtf8());
    EXPECT_EQ(r.rowCount(), c.found ? 1 : 0);
    EXPECT_EQ(s->transactionBlockOpen(), c.found) << "a lock that found nothing leaves no transaction open";
    EXPECT_EQ(s->inTransaction(), c.found);
    if (c.found) {  // the row is locked for real: another session cannot have it meanwhile
      EXPECT_THROW(o->executeChange(
                       QStringLiteral("select * from %1 where id = 1 for update nowait").arg(table).toUtf8()),
                   DbError);
    }
    // Ends the lock of this case. Were it kept, the last case would find a transaction already
    // open and could not show that an empty lock leaves none.
    s->rollback();
    EXPECT_FALSE(s->transactionBlockOpen());
  }
}

TEST_F(SessionTest, AStatementAndTheReadAfterItRunTogether) {
  adminExec(QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  auto s = newSession();
  // Each of the two statements numbers its parameters from $1 and gets its own list of values: the
  // new name goes to the update, the id to the read.
  const QByteArray update = QStringLiteral("update %1 set name = $1 where id = 1").arg(table).toUtf8();
  const QByteArray read = QStringLiteral("select name from %1 where id = $1").arg(table).toUtf8();
  const QByteArray badRead = "select name from no_such_table_anywhere where id = $1";
  auto text = [](const char* v) {
    BoundValue b;
    b.type = DataType::Text;
    b.isNull = false;
    b.bytes = v;
    return std::vector<BoundValue>{b};
  };
  const std::vector<BoundValue> one = {[] {
    BoundValue b;
    b.type = DataType::Integer;
    b.isNull = false;
    b.bytes = "1";
    return b;
  }()};
  struct Case {
    bool changeFirst;  // a change of another row is pending already
    bool readFails;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "pending " << c.changeFirst << ", read fails " << c.readFails);
    if (c.changeFirst) exec(*s, QStringLiteral("insert into %1 values (2, 'b')").arg(table));
    Result got;
    // The update and the read go in one call, and the result of the read comes back through the
    // last argument. A failed read is not thrown: the call still returns the update's result, and
    // only an empty read result tells of the failure.
    const Result r = s->executeThenRead(update, text("new"), c.readFails ? badRead : read, one, &got);
    EXPECT_EQ(r.rowsProcessed(), 1);
    if (c.readFails) {
      EXPECT_FALSE(got) << "a failed read leaves nothing";
    } else {
      ASSERT_EQ(got.rowCount(), 1);
      EXPECT_STREQ(PQgetvalue(got.get(), 0, 0), "new") << "the read sees the change";
    }
    EXPECT_TRUE(s->transactionBlockOpen()) << "the change is pending";
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1 where name = 'new'").arg(table)), 1)
        << "the change stands whatever the read did";
    // With the earlier insert pending the table shows rows 1 and 2, so the count is 2; without it
    // only row 1 is there. A lost pending change would show here.
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), c.changeFirst ? 2 : 1);
    // Puts the name back to 'a' and removes row 2, so each case starts from the same table and can
    // insert id 2 again.
    s->rollback();
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1 where name = 'a'").arg(table)), 1);
  }

  // A statement that fails takes only itself back, and the read does not run.
  exec(*s, QStringLiteral("insert into %1 values (2, 'b')").arg(table));
  Result got;
  EXPECT_THROW(s->executeThenRead(QStringLiteral("update %1 set name = null where id = 1").arg(table).toUtf8(), {},
                                  read, one, &got),
               DbError);
  EXPECT_FALSE(got);
  // The count of 2 below proves that the insert survived the failed update. The commit also leaves
  // nothing pending, so the next failing update is the first change of its transaction.
  s->commit();
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 2);
  EXPECT_THROW(s->executeThenRead(QStringLiteral("update %1 set name = null where id = 1").arg(table).toUtf8(), {},
                                  read, one, &got),
               DbError);
  EXPECT_FALSE(s->transactionBlockOpen()) << "a failed first change leaves no transaction open";
}

TEST_F(SessionTest, AChangeRightAfterARowLockFailsAloneAndCanCommitWithItsRead) {
  adminExec(QStringLiteral("insert into %1 values (1, 'a'), (2, 'b')").arg(table));
  auto s = newSession();
  auto other = newSession();
  const QByteArray lock = QStringLiteral("select * from %1 where id = 1 for update nowait").arg(table).toUtf8();
  const QByteArray update = QStringLiteral("update %1 set name = 'new' where id = 1").arg(table).toUtf8();
  const QByteArray read = QStringLiteral("select name from %1 where id = 1").arg(table).toUtf8();
  // Tries the same lock without waiting from a second session. When the lock is granted, that
  // session must roll back at once, or it would hold the row itself and block the session under
  // test.
  auto lockedElsewhere = [&] {
    try {
      other->executeChange(lock);
      other->rollback();
      return false;
    } catch (const DbError&) {
      return true;
    }
  };
  // Reads from the second connection, which sees only committed data, so the answer changes only
  // when the first session's update has been committed.
  auto nameSeenElsewhere = [&] {
    Query q(other.get());
    q.setSql(QStringLiteral("select name from %1 where id = 1").arg(table));
    q.execute();
    return q.fieldAsString(0);
  };

  // A change that fails right after the lock takes back only itself: the row stays locked.
  s->executeChange(lock);
  EXPECT_THROW(s->execute(QStringLiteral("update %1 set name = null where id = 1").arg(table).toUtf8()), DbError);
  EXPECT_TRUE(s->transactionBlockOpen());
  EXPECT_TRUE(lockedElsewhere()) << "the lock is still held";
  Result got;
  EXPECT_THROW(s->executeThenRead(QStringLiteral("update %1 set name = null where id = 1").arg(table).toUtf8(), {},
                                  read, {}, &got),
               DbError);
  EXPECT_TRUE(lockedElsewhere());

  // The change, its read and the commit in one go.
  bool committed = false;
  // The last argument asks for a commit in the same call and reports whether it took place. Here
  // only the row lock was pending besides the update, so the call commits, the row is free and the
  // other session sees the new name.
  Result r = s->executeThenRead(update, {}, read, {}, &got, &committed);
  EXPECT_EQ(r.rowsProcessed(), 1);
  EXPECT_TRUE(committed);
  ASSERT_EQ(got.rowCount(), 1);
  EXPECT_STREQ(PQgetvalue(got.get(), 0, 0), "new");
  EXPECT_FALSE(s->transactionBlockOpen());
  EXPECT_FALSE(lockedElsewhere());
  EXPECT_EQ(nameSeenElsewhere(), QStringLiteral("new"));

  // A failing read leaves the change standing, uncommitted and still locked.
  s->executeChange(lock);
  // Both got and committed still hold the answers of the call before, a row and true. The checks
  // below therefore also show that a call with a failed read resets them instead of leaving old
  // values.
  r = s->executeThenRead(QStringLiteral("update %1 set name = 'newer' where id = 1").arg(table).toUtf8(), {},
                         "select name from no_such_table_anywhere", {}, &got, &committed);
  EXPECT_EQ(r.rowsProcessed(), 1);
  EXPECT_FALSE(got);
  EXPECT_FALSE(committed);
  EXPECT_TRUE(s->transactionBlockOpen());
  EXPECT_TRUE(lockedElsewhere());
  EXPECT_EQ(nameSeenElsewhere(), QStringLiteral("new"));
  s->commit();
  EXPECT_EQ(nameSeenElsewhere(), QStringLiteral("newer"));

  // With other work pending, the commit is left to the caller.
  exec(*s, QStringLiteral("update %1 set name = 'c' where id = 2").arg(table));
  s->executeChange(lock);
  // The update of row 2 was pending before the lock, and committing here would commit that too.
  // The call reports false, and the rollback then takes back both changes: row 1 stays 'newer' and
  // row 2 stays 'b'.
  r = s->executeThenRead(update, {}, read, {}, &got, &committed);
  EXPECT_FALSE(committed);
  EXPECT_TRUE(s->transactionBlockOpen());
  s->rollback();
  EXPECT_EQ(nameSeenElsewhere(), QStringLiteral("newer"));
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1 where name = 'b'").arg(table)), 1);
}

TEST_F(SessionTest, LogOffCommitsAndRollbackDiscards) {
  {
    auto s = newSession();
    exec(*s, QStringLiteral("insert into %1 values (1, 'kept')").arg(table));
    s->logOff();
    EXPECT_FALSE(s->isConnected());
  }
  {
    auto s = newSession();
    exec(*s, QStringLiteral("insert into %1 values (2, 'dropped')").arg(table));
    s->rollback();
  }
  {
    auto s = newSession();
    exec(*s, QStringLiteral("insert into %1 values (3, 'kept by destruction')").arg(table));
  }
  auto s = newSession();
  // The ids are summed so that the total tells which rows were kept: 1 from the log off and 3 from
  // the destruction make 4. Had the rolled-back row 2 been kept, the sum would be 6.
  EXPECT_EQ(selectInt(*s, QStringLiteral("select sum(id) from %1").arg(table)), 4);
}

TEST_F(SessionTest, SavepointsWork) {
  auto s = newSession();
  exec(*s, QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  s->savepoint(QStringLiteral("før_b"));
  exec(*s, QStringLiteral("insert into %1 values (2, 'b')").arg(table));
  // Takes back row 2 only. Row 1 was written before the savepoint and row 3 comes after the return
  // to it, so the committed ids add up to 4. The name has a letter outside ASCII, which must reach
  // the server the same way both times.
  s->rollbackToSavepoint(QStringLiteral("før_b"));
  exec(*s, QStringLiteral("insert into %1 values (3, 'c')").arg(table));
  s->commit();
  EXPECT_EQ(selectInt(*s, QStringLiteral("select sum(id) from %1").arg(table)), 4);
  EXPECT_THROW(s->rollbackToSavepoint(QStringLiteral("unknown")), DbError);
}

TEST_F(SessionTest, CancelFromAnotherThreadFailsWithCode1013) {
  auto s = newSession();
  exec(*s, QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  auto result = runAsync([&] { exec(*s, QStringLiteral("select pg_sleep(30)")); });
  // The cancel may be sent only once the server reports the statement as sleeping. A cancel that
  // arrives before the statement has started has nothing to stop, and the sleep would then run its
  // full time.
  ASSERT_TRUE(oxa::test::waitUntilSleeping(QStringLiteral("pid = %1").arg(s->sessionId())));
  s->breakExecution();
  ASSERT_TRUE(returns(result));
  // Stopped, not waited for: half a minute's sleep that ended would have answered without error.
  EXPECT_EQ(result.get(), ErrorCode::Cancelled);
  // The cancelled statement took nothing else with it.
  s->commit();
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1);
}

TEST_F(SessionTest, RowLockWaitCanBeCancelled) {
  adminExec(QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  auto holder = newSession();
  auto waiter = newSession();
  exec(*holder, QStringLiteral("update %1 set name = 'held' where id = 1").arg(table));

  // Without waiting, the lock is reported at once.
  try {
    exec(*waiter, QStringLiteral("select * from %1 where id = 1 for update nowait").arg(table));
    FAIL() << "lock not reported";
  } catch (const DbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::LockNotAvailable);
  }

  auto result = runAsync(
      [&] { exec(*waiter, QStringLiteral("update %1 set name = 'waited' where id = 1").arg(table)); });
  // Waits until the server itself shows the session waiting for a lock, so that the cancel below
  // meets the wait and not a statement still on its way.
  ASSERT_TRUE(oxa::test::waitUntilLockWaiting(QStringLiteral("pid = %1").arg(waiter->sessionId())));
  // The server holds the statement, so the call has not come back.
  EXPECT_NE(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  waiter->breakExecution();
  ASSERT_TRUE(returns(result));
  EXPECT_EQ(result.get(), ErrorCode::Cancelled);
  // The holder commits only after the waiter has come back, so the waiter cannot have ended by
  // getting the lock. The name 'held' then shows that the cancelled update wrote nothing.
  holder->commit();
  EXPECT_EQ(selectInt(*waiter, QStringLiteral("select count(*) from %1 where name = 'held'").arg(table)), 1);
}

TEST_F(SessionTest, KilledConnectionIsReportedNotCrashed) {
  auto s = newSession();
  exec(*s, QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  EXPECT_TRUE(s->checkConnection());
  // Ends the server's process for this session while an insert is pending. The client side is not
  // told by this, so checkConnection has to find out.
  ASSERT_TRUE(oxa::test::terminateBackend(s->sessionId()));
  EXPECT_FALSE(s->checkConnection());
  try {
    exec(*s, QStringLiteral("select 1"));
    FAIL() << "statement on a dead connection succeeded";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.code() == ErrorCode::ConnectionLost || e.code() == ErrorCode::NotConnected) << e.code();
    EXPECT_FALSE(e.message().isEmpty());
  }
  // Destroying a session normally commits its pending change. On a dead connection that cannot
  // work, and an exception leaving a destructor would normally end the program, so the failure has
  // to stay inside.
  EXPECT_NO_THROW(s.reset());
}

TEST_F(SessionTest, SettingsOutliveRollbackAndReachClones) {
  const QString schema = schemaWithItsOwnTable();
  auto s = newSession();
  int afterLogOn = 0;
  // Registered after this session has logged on, so it does not run for it. The count of 1 further
  // down comes from the clone's logon alone.
  s->setAfterLogOn([&](Session*) { ++afterLogOn; });
  s->setModuleName(QStringLiteral("oxa test"));
  exec(*s, QStringLiteral("insert into %1 values (1, 'a')").arg(table));
  // The schema is set while an insert is pending. PostgreSQL takes back a plain SET made in a
  // transaction when that transaction is rolled back, so the setting must be kept or put back by
  // the session for only_here to be found afterwards.
  s->setCurrentSchema(schema.toUpper());
  EXPECT_EQ(s->currentSchema(), schema.toUpper());
  s->rollback();
  EXPECT_EQ(selectInt(*s, QStringLiteral("select x from only_here")), 7);

  auto clone = s->clone();
  EXPECT_TRUE(clone->isConnected());
  EXPECT_NE(clone->sessionId(), s->sessionId());
  EXPECT_EQ(clone->logonDatabase(), s->logonDatabase());
  EXPECT_EQ(clone->currentSchema(), schema.toUpper());
  EXPECT_EQ(selectInt(*clone, QStringLiteral("select x from only_here")), 7);
  EXPECT_EQ(afterLogOn, 1) << "the copied after-logon callback runs for the clone";

  // The module name is looked up by the clone's process id from a third session, so it is the
  // server's view of the clone and not a value the clone remembers.
  auto admin = newSession();
  Query q(admin.get());
  q.setSql(QStringLiteral("select application_name from pg_stat_activity where pid = :pid"));
  q.declareVariable(QStringLiteral("pid"), DataType::Integer);
  q.setVariable(QStringLiteral("pid"), clone->sessionId());
  q.execute();
  EXPECT_EQ(q.fieldAsString(0), QStringLiteral("oxa test"));
  clone.reset();
  s.reset();  // its open transaction still holds a lock on the table
  adminExec(QStringLiteral("drop schema %1 cascade").arg(schema));
}

// What a logon leaves the connection with, on a new logon and on a connection made again after
// the server ended the old one: read-only outside a transaction, standard literals, no JIT
// compiling, the module name, and the schema the session had. A result read on demand, on a
// connection of its own, plans without JIT too.
TEST_F(SessionTest, ALogonAndAReconnectGiveTheConnectionTheSessionsSettings) {
  const QString schema = schemaWithItsOwnTable();
  auto s = newSession();
  s->setModuleName(QStringLiteral("oxa innlogging"));
  // The name was set on the first connection. Logging off and on gives a new one, so finding the
  // name there shows that the session carries it over.
  s->logOff();
  s->logOn();
  const QByteArray sql = "select current_setting('default_transaction_read_only') || ' ' || "
                         "current_setting('standard_conforming_strings') || ' ' || current_setting('jit') || ' ' || "
                         "current_setting('application_name')";
  const auto settings = [&] {
    Query q(s.get());
    q.setSql(QString::fromLatin1(sql));
    q.execute();
    return q.fieldAsString(0);
  };
  const auto readerSettings = [&] {
    Result first;
    // Its transaction is the read-only one.
    QByteArray inTransaction = sql;
    inTransaction.replace("default_transaction_read_only", "transaction_read_only");
    // The series repeats the settings in three equal rows, so the result has more than one row to
    // fetch. A cursor number other than 0 means that a separate connection is used, and it must be
    // closed again.
    const int cursor = s->openCursor(inTransaction + " from generate_series(1, 3)", {}, 1, true, &first);
    EXPECT_NE(cursor, 0) << "read on a connection of its own";
    if (cursor != 0) s->closeCursor(cursor);
    return first.rowCount() > 0 ? QString::fromUtf8(PQgetvalue(first.get(), 0, 0)) : QString();
  };
  EXPECT_EQ(settings(), QStringLiteral("on on off oxa innlogging"));
  EXPECT_EQ(readerSettings(), QStringLiteral("on on off oxa innlogging"));
  EXPECT_THROW(exec(*s, QStringLiteral("select x from only_here")), DbError)
      << "a new logon starts from the database's path";

  // Set in lower case here but reported in upper case below, as a name without quotes is folded.
  // The schema is set after the new logon because that logon starts on the database's own path.
  s->setCurrentSchema(schema);
  ASSERT_TRUE(oxa::test::terminateBackend(s->sessionId()));
  EXPECT_FALSE(s->checkConnection());
  s->reconnect();
  EXPECT_EQ(settings(), QStringLiteral("on on off oxa innlogging"));
  EXPECT_EQ(readerSettings(), QStringLiteral("on on off oxa innlogging"));
  EXPECT_EQ(s->currentSchema(), schema.toUpper());
  EXPECT_EQ(selectInt(*s, QStringLiteral("select x from only_here")), 7);
  s.reset();
  adminExec(QStringLiteral("drop schema %1 cascade").arg(schema));
}

TEST_F(SessionTest, AnUnknownSchemaIsRefusedAndChangesNothing) {
  auto s = newSession();
  // Gives the session a known schema to fall back on; it is reported as PUBLIC after each refusal.
  s->setCurrentSchema(QStringLiteral("public"));
  for (bool inTransaction : {false, true}) {
    if (inTransaction) exec(*s, QStringLiteral("insert into %1 values (1, 'a')").arg(table));
    try {
      // PostgreSQL accepts a search path naming a schema that does not exist, so the refusal needs
      // a check of its own. The second round does it with an insert pending, which must survive
      // the error.
      s->setCurrentSchema(uniqueName(QStringLiteral("no_such")));
      ADD_FAILURE() << "an unknown schema was taken";
    } catch (const DbError& e) {
      EXPECT_EQ(e.sqlState(), QStringLiteral("3F000"));
    }
    EXPECT_EQ(s->currentSchema(), QStringLiteral("PUBLIC"));
    EXPECT_EQ(s->inTransaction(), inTransaction);
  }
  // The change before it is still there to commit.
  s->commit();
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1);
}

TEST_F(SessionTest, LogonByServiceAndPasswordChecked) {
  const QString role = uniqueName(QStringLiteral("user"));
  adminExec(QStringLiteral("create role %1 login password 'rett passord'").arg(role));
  QTemporaryDir dir;
  const QString serviceFile = dir.filePath(QStringLiteral("pg_service.conf"));
  QFile f(serviceFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("[testdb]\nhost=%1\nport=%2\ndbname=%3\n")
              .arg(qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"), oxa::test::databaseName())
              .toUtf8());
  f.close();
  // libpq finds the service file through this variable, which holds for the whole process. It is
  // removed at the end so that later logons do not read a file in a directory that is gone.
  qputenv("PGSERVICEFILE", serviceFile.toUtf8());

  Session s;
  s.setLogonUsername(role);
  s.setLogonPassword(QStringLiteral("Zq9-galt"));
  // This is the name of the service section, not of a database. Host, port and database name all
  // come from the file, while user and password are the typed ones.
  s.setLogonDatabase(QStringLiteral("testdb"));
  try {
    s.logOn();
    FAIL() << "wrong password accepted";
  } catch (const DbError& e) {
    EXPECT_FALSE(e.message().contains(QStringLiteral("Zq9-galt"))) << "the password must not be shown";
  }
  EXPECT_FALSE(s.isConnected());
  s.setLogonPassword(QStringLiteral("rett passord"));
  // The same session object logs on after the refusal, so a failed logon must leave it able to try
  // again with only the password changed.
  s.logOn();
  EXPECT_TRUE(s.isConnected());
  EXPECT_GT(s.sessionId(), 0);
  s.logOff();
  qunsetenv("PGSERVICEFILE");
  adminExec(QStringLiteral("drop role %1").arg(role));
}

// The program writes quotes into literals by doubling them, as the standard says; a server set to
// read backslashes as escapes (a setting of a database or a role) would let a backslash end such a
// literal. Every session reads literals the standard way whatever the server's setting.
TEST_F(SessionTest, LiteralsAreStandardWhateverTheServerSays) {
  const QString role = uniqueName(QStringLiteral("user"));
  adminExec(QStringLiteral("create role %1 login password 'pw'; alter role %1 set standard_conforming_strings = off; "
                           "alter role %1 set escape_string_warning = off")
                .arg(role));
  auto s = oxa::test::newSessionAs(role, QStringLiteral("pw"));
  Query q(s.get());
  // The server receives 'a\' || 'b''c'. Read the standard way, the first literal is a and a
  // backslash, and the result is a\b'c. With backslash escapes the quote after the backslash would
  // belong to the literal, and the statement would mean something else.
  q.setSql(QStringLiteral("select 'a\\' || 'b''c' as v"));
  q.execute();
  EXPECT_EQ(q.fieldAsString(0), QStringLiteral("a\\b'c"));
  s->logOff();
  s.reset();
  adminExec(QStringLiteral("drop role %1").arg(role));
}

// A connection string typed as the database cannot override the typed user and password, and its
// password is never shown or kept.
TEST_F(SessionTest, TypedUserAndPasswordWinOverAConnectionString) {
  const QString role = uniqueName(QStringLiteral("user"));
  adminExec(QStringLiteral("create role %1 login password 'rett passord'").arg(role));
  Session s;
  s.setLogonUsername(role);
  s.setLogonPassword(QStringLiteral("rett passord"));
  // The string names its own password last, where it would win if it were simply read after the
  // typed one. The logon succeeds only because the typed password is used.
  s.setLogonDatabase(oxa::test::connectionString() + QStringLiteral(" password=annet"));
  s.logOn();
  EXPECT_EQ(selectInt(s, QStringLiteral("select count(*) where session_user = '%1'").arg(role)), 1)
      << "the typed user, not the string's";
  // Changing the password checks the typed old one; the string's password or a password file
  // cannot stand in for it.
  EXPECT_THROW(s.changePassword(QString(), QStringLiteral("nytt")), DbError);
  EXPECT_THROW(s.changePassword(QStringLiteral("galt"), QStringLiteral("nytt")), DbError);
  s.changePassword(QStringLiteral("rett passord"), QStringLiteral("nytt passord"));
  EXPECT_EQ(s.logonPassword(), QStringLiteral("nytt passord"));
  s.logOff();
  adminExec(QStringLiteral("drop role %1").arg(role));

  // Covers the forms a connection string can take. Blanks around the equals sign and a quoted
  // value with an escaped quote go as a whole; in a URI the user stays, and the next parameter
  // takes over the question mark. A plain database name comes back unchanged.
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"host=db port=5432 password=hemmelig dbname=oxa", "host=db port=5432 dbname=oxa"},
      {"host=db password = 'h em\\'lig' dbname=oxa", "host=db dbname=oxa"},
      {"postgresql://anne:hemmelig@db/oxa", "postgresql://anne@db/oxa"},
      {"postgresql://db/oxa?password=hemmelig&sslmode=require", "postgresql://db/oxa?sslmode=require"},
      {"oxa_demo", "oxa_demo"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Session::withoutPassword(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

// The change runs apart from the session's own work: a pending change is neither committed nor
// lost by it, and the session logs on again with the new password.
TEST_F(SessionTest, APasswordChangeLeavesTheSessionsTransactionAlone) {
  const QString role = uniqueName(QStringLiteral("user"));
  adminExec(QStringLiteral("create role %1 login password 'gamalt-1'").arg(role));
  adminExec(QStringLiteral("grant all on %1 to %2").arg(table, role));
  auto s = oxa::test::newSessionAs(role, QStringLiteral("gamalt-1"));
  s->execute(QStringLiteral("insert into %1 values (1, 'venter')").arg(table).toUtf8());
  ASSERT_TRUE(s->inTransaction());
  s->changePassword(QStringLiteral("gamalt-1"), QStringLiteral("nytt-2"));
  EXPECT_TRUE(s->inTransaction());
  // The rollback comes after the password change on purpose: the row must vanish while the new
  // password stands, which the logon below proves.
  s->rollback();
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 0);
  s->logOff();
  s->logOn();
  EXPECT_TRUE(s->isConnected()) << "the session's next logon uses the new password";
  s->logOff();
  // Removes the grant on the fixture's table, which still exists here. PostgreSQL refuses to drop
  // a role that still has privileges on an object.
  adminExec(QStringLiteral("drop owned by %1").arg(role));
  adminExec(QStringLiteral("drop role %1").arg(role));
}

TEST_F(SessionTest, EnabledRolesGrantAccessAndOutliveRollback) {
  const QString user = uniqueName(QStringLiteral("u"));
  const QString roleA = uniqueName(QStringLiteral("role_a"));
  const QString roleB = uniqueName(QStringLiteral("role_b"));
  // With noinherit, being a member of the roles gives no access until they are enabled. Reading
  // and inserting are granted to different roles, so both must be in force at once for the checks
  // below.
  adminExec(QStringLiteral("create role %1 login noinherit password 'pw'; create role %2; create role %3; "
                           "grant %2, %3 to %1; grant select on %4 to %2; grant insert on %4 to %3; "
                           "insert into %4 values (1, 'secret')")
                .arg(user, roleA, roleB, table));
  {
    auto s = oxa::test::newSessionAs(user, QStringLiteral("pw"));
    EXPECT_THROW(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), DbError)
        << "no role enabled, no access";
    s->setRoles(roleA.toUpper() + QStringLiteral(", ") + roleB.toUpper());
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1);
    exec(*s, QStringLiteral("insert into %1 values (2, 'b')").arg(table));
    s->rollback();
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1)
        << "the roles stay enabled after a rollback";
    EXPECT_EQ(s->enabledRoles(), (QStringList{roleA.toUpper(), roleB.toUpper()}));
    auto clone = s->clone();
    EXPECT_EQ(selectInt(*clone, QStringLiteral("select count(*) from %1").arg(table)), 1);
    EXPECT_THROW(s->setRoles(QStringLiteral("NOT_GRANTED_ANYWHERE")), DbError);
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1)
        << "a refused role set leaves the enabled roles as they were";

    // A new logon starts without them, like a new database session.
    s->logOff();
    s->logOn();
    EXPECT_TRUE(s->enabledRoles().isEmpty());
    EXPECT_THROW(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), DbError);

    // Roles a server routine enabled inside a transaction stay enabled when it is rolled back.
    exec(*s, QStringLiteral("select compat.set_roles('%1')").arg(roleA));
    s->rollback();
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1);
    EXPECT_EQ(s->enabledRoles(), QStringList{roleA.toUpper()});

    // So do several, whose role set the rolled-back transaction made: it is made again.
    s->logOff();
    s->logOn();
    exec(*s, QStringLiteral("select compat.set_roles('%1, %2')").arg(roleA, roleB));
    EXPECT_TRUE(s->transactionBlockOpen()) << "making a role set is a change";
    s->rollback();
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1);
    EXPECT_EQ(s->enabledRoles(), (QStringList{roleA.toUpper(), roleB.toUpper()}));
    // Making the role set again after the rollback is itself a write, but it must not stay behind
    // as an open transaction.
    EXPECT_FALSE(s->transactionBlockOpen());
  }
  adminExec(QStringLiteral("drop owned by %1, %2, %3 cascade; drop role %1; drop role %2; drop role %3")
                .arg(user, roleA, roleB));
}

TEST_F(SessionTest, WaitHookRunsWhileTheMainThreadWaitsAndRefusesReentry) {
  auto s = newSession();
  int calls = 0;
  bool refused = false;
  // The second call stops the statement: half a minute's sleep comes back early only if the hook
  // ran during it, however slowly the test runs.
  Session::setWaitHook([&] {
    // The first call tries a statement on the busy session and catches the refusal inside the
    // hook, so it does not pass through the wait. The second cancels the sleep; later calls do
    // nothing.
    if (++calls == 1) {
      try {
        exec(*s, QStringLiteral("select 1"));
      } catch (const DbError&) {
        refused = true;
      }
    } else if (calls == 2) {
      s->breakExecution();
    }
  });
  int code = 0;
  try {
    exec(*s, QStringLiteral("select pg_sleep(30)"));
  } catch (const DbError& e) {
    code = e.code();
  }
  // The hook belongs to no single session and refers to this test's locals, so it must be cleared
  // before they go out of scope.
  Session::setWaitHook({});
  EXPECT_GE(calls, 2);
  EXPECT_EQ(code, ErrorCode::Cancelled) << "the statement was not stopped from within the wait";
  EXPECT_TRUE(refused) << "a statement from inside the wait must not enter the busy session";
  EXPECT_EQ(selectInt(*s, QStringLiteral("select 2")), 2);
}

// The wait hook is the main thread's: a statement waiting on another thread never calls it, and
// the main thread may set it while that statement waits.
TEST_F(SessionTest, AStatementOfAnotherThreadWaitsWithoutTheMainThreadsHook) {
  auto s = newSession();
  const std::thread::id mainThread = std::this_thread::get_id();
  // Atomic because a wrong call would come from the other thread while this one reads the count.
  std::atomic<int> callsElsewhere{0};
  auto result = runAsync([&] { exec(*s, QStringLiteral("select pg_sleep(30)")); });
  ASSERT_TRUE(oxa::test::waitUntilSleeping(QStringLiteral("pid = %1").arg(s->sessionId())));
  Session::setWaitHook([&] {
    if (std::this_thread::get_id() != mainThread) ++callsElsewhere;
  });
  s->breakExecution();
  ASSERT_TRUE(returns(result));
  // Cleared only when the statement has come back, so the hook was in place during the rest of the
  // wait and the cancel.
  Session::setWaitHook({});
  EXPECT_EQ(result.get(), ErrorCode::Cancelled);
  EXPECT_EQ(callsElsewhere, 0);
  EXPECT_EQ(selectInt(*s, QStringLiteral("select 2")), 2);
}

TEST_F(SessionTest, UseFromTwoThreadsIsSerialised) {
  auto s = newSession();
  s->setThreadSafe(true);
  auto worker = [&](int base) {
    // One worker writes ids 0 to 49, the other 1000 to 1049. They never collide, so an error can
    // only come from the two threads disturbing each other on the one connection.
    for (int i = 0; i < 50; ++i) exec(*s, QStringLiteral("insert into %1 values (%2, 'x')").arg(table).arg(base + i));
  };
  auto a = runAsync([&] { worker(0); });
  auto b = runAsync([&] { worker(1000); });
  EXPECT_EQ(a.get(), 0);
  EXPECT_EQ(b.get(), 0);
  // Both workers wrote in the session's one transaction, so a single commit after both have ended
  // keeps all 100 rows.
  s->commit();
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 100);
}

}  // namespace
