// A search whose result came whole with its first rows is read again on the session's own
// connection: the session is idle as soon as the rows are there. When the result has grown past
// its first rows since, the rest is read from the same moment of the database as the first rows,
// holding only a read-only transaction; when that cannot be had, the rows read stay and the user
// is told the result is incomplete.
#include "DataSetTestSupport.h"
#include "db/DbError.h"

#include <functional>
#include <utility>
#include <vector>

using namespace oxa::db;
using namespace oxa::test;

namespace {

class WholeResultTest : public DataSetTableTest {
 protected:
  void SetUp() override {
    DataSetTableTest::SetUp();
    app = uniqueName(QStringLiteral("oxa_whole"));
    session->setModuleName(app);
  }
  // The rows up to :n in key order, ten at a time.
  std::unique_ptr<DataSet> upTo(const QString& columns = QStringLiteral("id, name")) {
    auto ds = std::make_unique<DataSet>(session.get());
    ds->setSql(QStringLiteral("select %1 from %2 where id <= :n order by id").arg(columns, table));
    ds->setReadBuffer(10);
    return ds;
  }
  void openUpTo(DataSet& ds, int n) {
    ds.close();
    ds.setVariable(QStringLiteral("n"), n);
    ds.open();
  }
  qint64 sessionsIn(const char* state) {
    auto observer = newSession();
    return selectInt(*observer, QStringLiteral("select count(*) from pg_stat_activity where application_name = '%1'"
                                               " and state = '%2'")
                                    .arg(app, QString::fromLatin1(state)));
  }
  QString idsRead(DataSet& ds) {
    QStringList ids;
    for (ds.first(); !ds.eof(); ds.next()) ids << ds.fieldByName(QStringLiteral("id")).asString();
    return ids.join(u',');
  }
  QString app;
};

TEST_F(WholeResultTest, SmallResultAgainLeavesEverySessionIdle) {
  auto ds = upTo();
  openUpTo(*ds, 5);
  openUpTo(*ds, 7);
  EXPECT_TRUE(ds->allFetched());
  EXPECT_EQ(ds->recordCount(), 7);
  EXPECT_EQ(idsRead(*ds), QStringLiteral("1,2,3,4,5,6,7"));
  EXPECT_FALSE(session->transactionBlockOpen());
  EXPECT_EQ(sessionsIn("idle in transaction"), 0);
  EXPECT_GE(sessionsIn("idle"), 1);
  // A change after it works as ever and holds the only transaction.
  ds->setCommitOnPost(false);
  ds->edit();
  ds->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("changed"));
  ds->post();
  EXPECT_TRUE(session->inTransaction());
  session->commit();
  EXPECT_EQ(nameInDatabase(ds->fieldByName(QStringLiteral("id")).asInteger()), QStringLiteral("changed"));
}

// The end of a small result's read-only transaction is not waited for: whatever comes next on the
// session finds no transaction of its own open and works as ever.
TEST_F(WholeResultTest, WhateverFollowsASmallResultFindsTheSessionReady) {
  auto ds = upTo();
  openUpTo(*ds, 5);
  const QByteArray change = "update " + table.toUtf8() + " set name = 'changed' where id = 1";
  const std::vector<std::pair<const char*, std::function<void()>>> uses{
      {"asked for pending changes",
       [&] {
         EXPECT_FALSE(session->transactionBlockOpen());
         EXPECT_FALSE(session->inTransaction());
       }},
      {"commit", [&] { session->commit(); }},
      {"rollback", [&] { session->rollback(); }},
      {"several statements at once", [&] { session->executeRaw("select 1; select 2"); }},
      {"connection check", [&] { EXPECT_TRUE(session->checkConnection()); }},
      {"rows one by one",
       [&] {
         int rows = 0;
         session->readRowByRow("select generate_series(1, 3)", {}, [&](Result&& r) { rows += r.rowCount(); });
         EXPECT_EQ(rows, 3);
       }},
      {"search again",
       [&] {
         openUpTo(*ds, 3);
         EXPECT_EQ(idsRead(*ds), QStringLiteral("1,2,3"));
       }},
      {"change rolled back",
       [&] {
         session->execute(change);
         EXPECT_TRUE(session->inTransaction());
         EXPECT_EQ(sessionsIn("idle in transaction"), 1);
         session->rollback();
         EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));
       }},
      {"log off and on",
       [&] {
         session->logOff();
         session->logOn();
         session->setModuleName(app);
       }},
  };
  for (const auto& [name, use] : uses) {
    SCOPED_TRACE(name);
    openUpTo(*ds, 7);
    ASSERT_EQ(ds->recordCount(), 7);
    use();
    EXPECT_EQ(sessionsIn("idle in transaction"), 0);
  }
  openUpTo(*ds, 7);
  EXPECT_EQ(idsRead(*ds), QStringLiteral("1,2,3,4,5,6,7"));
}

// Read again, a small result is a read the session's connection has prepared: the server parses
// it once and executes it by name at every opening, as it does for a plain client's statements.
TEST_F(WholeResultTest, SmallResultReadAgainIsExecutedByName) {
  auto ds = upTo();
  for (int n = 1; n <= 6; ++n) {
    openUpTo(*ds, n);
    ASSERT_EQ(ds->recordCount(), n);
    ASSERT_TRUE(ds->allFetched());
  }
  EXPECT_EQ(idsRead(*ds), QStringLiteral("1,2,3,4,5,6"));
  const QString mine =
      QStringLiteral("from pg_prepared_statements where statement like '%%from %1 where id <= $1%'").arg(table);
  EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) ") + mine), 1);
  EXPECT_GE(selectInt(*session, QStringLiteral("select coalesce(sum(generic_plans + custom_plans), 0) ") + mine), 4);
  EXPECT_FALSE(session->transactionBlockOpen());
  EXPECT_EQ(sessionsIn("idle in transaction"), 0);
}

// Statements that the prepared read cannot take as they stand read whole again all the same,
// with their rows in order and no transaction left open.
TEST_F(WholeResultTest, SmallResultsOfEveryFormReadAgain) {
  struct Case {
    const char* what;
    QString sql;
  };
  const Case cases[] = {
      {"a semicolon at the end", QStringLiteral("select id, name from %1 where id <= :n order by id;").arg(table)},
      {"a comment at the end",
       QStringLiteral("select id, name from %1 where id <= :n order by id -- first").arg(table)},
      {"a sequence's value per row",
       QStringLiteral("select id, name, nextval('%1') as num from %2 where id <= :n order by id").arg(sequence, table)},
      {"columns of the same name",
       QStringLiteral("select id, name, id as id from %1 where id <= :n order by id").arg(table)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataSet ds(session.get());
    ds.setSql(c.sql);
    ds.setReadBuffer(10);
    for (int n = 3; n <= 5; ++n) {
      openUpTo(ds, n);
      ASSERT_EQ(ds.recordCount(), n);
      EXPECT_TRUE(ds.allFetched());
      QStringList expected;
      for (int i = 1; i <= n; ++i) expected << QString::number(i);
      EXPECT_EQ(idsRead(ds), expected.join(u','));
      EXPECT_EQ(ds.fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name %1").arg(n));
      EXPECT_FALSE(session->transactionBlockOpen());
      EXPECT_EQ(sessionsIn("idle in transaction"), 0);
    }
  }
  // Each row of the three openings took one number, none more.
  EXPECT_EQ(selectInt(*session, QStringLiteral("select last_value from %1").arg(sequence)), 1000 + 3 + 4 + 5 - 1);
}

TEST_F(WholeResultTest, ResultGrownPastItsFirstRowsReadsOnFromTheSameMoment) {
  auto ds = upTo();
  openUpTo(*ds, 5);
  openUpTo(*ds, 40);
  ASSERT_EQ(ds->recordCount(), 10);
  ASSERT_FALSE(ds->allFetched());
  EXPECT_FALSE(session->transactionBlockOpen()) << "the session itself is idle again";
  EXPECT_EQ(sessionsIn("idle in transaction"), 1) << "one read-only transaction for the rest";
  // Changes made by another user after the search are not mixed into its rows.
  exec(*other, QStringLiteral("delete from %1 where id = 30").arg(table));
  exec(*other, QStringLiteral("update %1 set name = 'later' where id = 20").arg(table));
  other->commit();
  ds->last();
  EXPECT_TRUE(ds->allFetched());
  EXPECT_FALSE(ds->incomplete());
  ASSERT_EQ(ds->recordCount(), 40);
  QStringList expected;
  for (int i = 1; i <= 40; ++i) expected << QString::number(i);
  EXPECT_EQ(idsRead(*ds), expected.join(u','));
  ds->first();
  ds->moveBy(19);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 20"));
  EXPECT_EQ(sessionsIn("idle in transaction"), 0);
  // Searched again, it shows what the database now holds.
  openUpTo(*ds, 40);
  ds->last();
  EXPECT_EQ(ds->recordCount(), 39);
}

TEST_F(WholeResultTest, RestThatCannotBeReadKeepsTheFirstRowsAndSaysSo) {
  // A value the session's own connection has and a reading connection has not: there the rows
  // after the fifth cannot be read.
  auto ds = upTo(QStringLiteral("id, case when current_setting('oxa_test.conn', true) = 'own' or id <= 5"
                                " then name else (1 / (id - id))::text end as name"));
  openUpTo(*ds, 3);
  exec(*session, QStringLiteral("select set_config('oxa_test.conn', 'own', false)"));
  QString told;
  QObject::connect(ds.get(), &DataSet::resultIncomplete, [&](const QString& m) { told = m; });
  openUpTo(*ds, 40);
  ASSERT_EQ(ds->recordCount(), 10);
  EXPECT_EQ(ds->fetchMore(10), 0);
  EXPECT_TRUE(ds->incomplete());
  EXPECT_FALSE(told.isEmpty());
  EXPECT_EQ(ds->recordCount(), 10);
  EXPECT_EQ(idsRead(*ds), QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
  EXPECT_FALSE(session->transactionBlockOpen());
  EXPECT_EQ(sessionsIn("idle in transaction"), 0);
  EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 50);
}

}  // namespace
