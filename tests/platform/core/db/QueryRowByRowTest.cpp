/*
 * Checks reading a statement's rows through a callback as they arrive, rather than from a stored
 * result. Each test gets a session, an empty table and a server function that inserts into that
 * table, so that a plain select can be made to write. The reads end normally, in a server error,
 * in an exception from the callback or in a write found midway. The tests then look at the
 * session's transaction state or send it another statement, since a read cut short must not leave
 * the session unusable.
 */
#include "DataSetTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace oxa::db;
using oxa::test::adminExec;
using oxa::test::newSession;
using oxa::test::selectInt;
using oxa::test::uniqueName;

namespace {

// A table of the test's own and a routine that writes to it, dropped afterwards.
class QueryRowByRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = uniqueName(QStringLiteral("t_rows"));
    writer = table + QStringLiteral("_skriv");
    adminExec(QStringLiteral("create table %1 (id integer primary key, name varchar(40) not null)").arg(table));
    // The id is one above the highest in the table, so a first call on the empty table inserts id
    // 1. Being volatile, the function may write even when a select calls it.
    adminExec(QStringLiteral("create function %1() returns integer language plpgsql volatile as $$ begin "
                             "insert into %2 (id, name) values ((select coalesce(max(id), 0) + 1 from %2), 'skrive'); "
                             "return 0; end $$")
                  .arg(writer, table));
    session = newSession();
  }
  void TearDown() override {
    // The session goes first: a transaction still open in it would hold locks that the drops have
    // to wait for.
    session.reset();
    adminExec(QStringLiteral("drop function if exists %1()").arg(writer));
    adminExec(QStringLiteral("drop table if exists %1").arg(table));
  }
  // The first column of each row as onRow saw it.
  QStringList read(const QString& sql, const std::function<void()>& onRestart = {}) {
    QStringList seen;
    Query q(session.get());
    q.setSql(sql);
    q.executeRowByRow([&](Query& row) { seen << row.fieldAsString(0); }, onRestart);
    return seen;
  }
  QString table;
  QString writer;
  std::unique_ptr<Session> session;
};

TEST_F(QueryRowByRowTest, RowsComeInOrderWithTheirColumnsAndBinds) {
  Query q(session.get());
  q.setSql(QStringLiteral("select g id, 'rad ' || g name, :extra ekstra from generate_series(1, 4) g"));
  q.declareVariable(QStringLiteral("extra"), DataType::Text);
  q.setVariable(QStringLiteral("extra"), QStringLiteral("x"));
  QStringList seen;
  q.executeRowByRow([&](Query& row) {
    seen << row.fieldAsString(0) + u'|' + row.fieldAsString(QStringLiteral("name")) + u'|' + row.fieldAsString(2);
  });
  EXPECT_EQ(seen, QStringList({QStringLiteral("1|rad 1|x"), QStringLiteral("2|rad 2|x"), QStringLiteral("3|rad 3|x"),
                               QStringLiteral("4|rad 4|x")}));
  // afterwards the columns are there, the rows are not
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(q.fieldCount(), 3);
  // An unquoted name, which the server reports in lower case, is given in upper case.
  EXPECT_EQ(q.fieldName(2), QStringLiteral("EKSTRA"));
  EXPECT_EQ(q.rowsProcessed(), 4);
  EXPECT_FALSE(session->transactionBlockOpen());
  // no rows: the columns all the same
  Query none(session.get());
  // The callback never runs here, so the column can only be known from the result's description.
  none.setSql(QStringLiteral("select 1 node_id where false"));
  int calls = 0;
  none.executeRowByRow([&](Query&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(none.fieldIndex(QStringLiteral("NODE_ID")), 0);
}

TEST_F(QueryRowByRowTest, AnErrorAfterTheFirstRowsComesAfterThemAndTheSessionGoesOn) {
  QStringList seen;
  Query q(session.get());
  // With g = 1 this is 12 / 2 = 6 and with g = 2 it is 12 / 1 = 12; g = 3 divides by zero.
  q.setSql(QStringLiteral("select 12 / (3 - g) from generate_series(1, 5) g"));
  EXPECT_THROW(q.executeRowByRow([&](Query& row) { seen << row.fieldAsString(0); }), DbError);
  // the rows before the failing one were handed over as they came
  EXPECT_EQ(seen, QStringList({QStringLiteral("6"), QStringLiteral("12")}));
  EXPECT_FALSE(session->transactionBlockOpen());
  EXPECT_EQ(selectInt(*session, QStringLiteral("select 7")), 7);
}

TEST_F(QueryRowByRowTest, AnErrorOfTheReaderStopsTheStatement) {
  // Fifty million rows: were they not stopped, the session would read them all before it is free.
  int calls = 0;
  Query q(session.get());
  q.setSql(QStringLiteral("select generate_series(1, 50000000)"));
  EXPECT_THROW(q.executeRowByRow([&](Query&) {
    // The third row throws. The exception reaches the caller with its own type, not turned into a
    // DbError, and no fourth row is handed over.
    if (++calls == 3) throw std::runtime_error("nok");
  }),
               std::runtime_error);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(session->transactionBlockOpen());
  EXPECT_EQ(selectInt(*session, QStringLiteral("select 8")), 8);
}

TEST_F(QueryRowByRowTest, TheSessionIsBusyWhileTheRowsCome) {
  bool refused = false;
  Query q(session.get());
  q.setSql(QStringLiteral("select 1"));
  q.executeRowByRow([&](Query&) {
    try {
      // The refusal is caught inside the callback; let out, it would end the outer read as well.
      selectInt(*session, QStringLiteral("select 2"));
    } catch (const DbError&) {
      refused = true;
    }
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(selectInt(*session, QStringLiteral("select 3")), 3);
}

TEST_F(QueryRowByRowTest, InsideATransactionTheReadSeesThePendingChange) {
  Query ins(session.get());
  ins.setSql(QStringLiteral("insert into %1 (id, name) values (1, 'ventar')").arg(table));
  ins.execute();
  ASSERT_TRUE(session->inTransaction());
  // The insert is uncommitted, so the row is visible only because the read runs in the same
  // transaction.
  EXPECT_EQ(read(QStringLiteral("select name from %1").arg(table)), QStringList({QStringLiteral("ventar")}));
  EXPECT_TRUE(session->inTransaction());
  session->rollback();
  EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 0);
}

// A read that turns out to write runs again as the first change of a transaction.
TEST_F(QueryRowByRowTest, AReadThatWritesRunsAgainAsAChange) {
  struct Case {
    const char* name;
    int writeAt;  // the row whose value calls the writing routine
    bool withRestart;
    QStringList seen;  // nothing: the read fails
    int restarts;
  };
  const QStringList all = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
  // With writeAt 1 no row has been handed over yet, so the rerun goes unnoticed: 1, 2, 3. With
  // writeAt 3 the reader already has 1 and 2, so it is told once and then gets everything: 1, 2,
  // 1, 2, 3. Without a restart callback it could not know about the repeated rows, and the read
  // fails instead.
  const Case cases[] = {
      {"writes before any row", 1, false, all, 0},
      {"writes after rows, told to start over", 3, true, QStringList{QStringLiteral("1"), QStringLiteral("2")} + all,
       1},
      {"writes after rows, nobody to tell", 3, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString sql = QStringLiteral("select g, case when g = %1 then %2() end from generate_series(1, 3) g")
                            .arg(c.writeAt)
                            .arg(writer);
    int restarts = 0;
    QStringList seen;
    Query q(session.get());
    q.setSql(sql);
    const auto run = [&] {
      // The restart only counts and does not clear the list, so that the rows of both runs show in
      // it.
      q.executeRowByRow([&](Query& row) { seen << row.fieldAsString(0); },
                        c.withRestart ? std::function<void()>([&] { ++restarts; }) : std::function<void()>());
    };
    if (c.seen.isEmpty()) {
      EXPECT_THROW(run(), DbError);
      EXPECT_FALSE(session->transactionBlockOpen());
    } else {
      run();
      EXPECT_EQ(seen, c.seen);
      EXPECT_EQ(restarts, c.restarts);
      // the routine's row is pending work of the session
      EXPECT_TRUE(session->inTransaction());
      // One row even where the read started twice: the first attempt left nothing behind.
      EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 1);
      session->rollback();
    }
    EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 0);
  }
}

}  // namespace
