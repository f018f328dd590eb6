// A result started ahead of its data set's open: the open takes what the server already worked
// on; another statement, a cancel or a log-off lets it go.
#include "DataSetTestSupport.h"

#include "db/DbError.h"
#include "db/OpenAhead.h"

#include <functional>
#include <future>
#include <optional>

namespace {

using namespace oxa::db;
using namespace oxa::test;

class DataSetOpenAheadTest : public DataSetTableTest {
 protected:
  // Rows of the table after a second's wait on the server, once, each with the server's clock (in
  // microseconds) when the statement that made it began.
  QString slowSql() const {
    return QStringLiteral("select t.id, t.name, %2 as began from %1 t, (select pg_sleep(1)) w order by t.id")
        .arg(table, clock(QStringLiteral("statement_timestamp()")));
  }
  // The same rows once the test lets them go: the statement waits for a lock the test holds.
  QString lockedSql() const {
    return QStringLiteral("select t.id, t.name, %2 as began from %1 t,"
                          " (select pg_advisory_xact_lock_shared(hashtext('%1'))) w order by t.id")
        .arg(table, clock(QStringLiteral("statement_timestamp()")));
  }
  // The server's clock now. Which statement made a row shows in whether it began before or after
  // this, on the server itself, however slowly the test runs.
  qint64 serverNow() const {
    return adminValue(QStringLiteral("select ") + clock(QStringLiteral("clock_timestamp()"))).toLongLong();
  }
  // A session that holds the lock lockedSql waits for, until it is reset.
  std::unique_ptr<Session> lockHolder() const {
    auto holder = newSession();
    holder->executeRaw(QStringLiteral("select pg_advisory_lock(hashtext('%1'))").arg(table).toUtf8());
    return holder;
  }
  // How many statements wait for the holder's lock now.
  int waitingFor(Session& holder) const {
    return adminValue(QStringLiteral("select count(*) from pg_stat_activity where %1 = any(pg_blocking_pids(pid))")
                          .arg(holder.sessionId()))
        .toInt();
  }
  static QString clock(const QString& timestamp) {
    return QStringLiteral("(extract(epoch from %1) * 1000000)::bigint").arg(timestamp);
  }
  std::unique_ptr<DataSet> dataSet(const QString& sql) {
    auto ds = std::make_unique<DataSet>(session.get());
    ds->setSql(sql);
    ds->setStatementReadOnly(true);
    return ds;
  }
  // Half a minute's wait on the server, under a name of its own while it runs.
  QString sleeper() {
    marker = uniqueName(QStringLiteral("ahead"));
    return QStringLiteral("select pg_sleep(30) from (select set_config('application_name', '%1', false)) s")
        .arg(marker);
  }
  // Whether the server runs it now.
  bool sleeperRuns() {
    auto admin = newSession();
    return selectInt(*admin, QStringLiteral("select count(*) from pg_stat_activity where state = 'active' "
                                            "and application_name = '%1'")
                                 .arg(marker)) == 1;
  }
  QString marker;
};

TEST_F(DataSetOpenAheadTest, TheOpenTakesTheResultTheServerWorkedOnMeanwhile) {
  openDataSetAhead(session.get(), slowSql(), 25, true);
  ASSERT_TRUE(waitUntil([&] { return openAheadArrived(session.get()); }));
  const qint64 arrived = serverNow();
  auto ds = dataSet(slowSql());
  ds->open();
  // The second's wait was spent before the open, not again in it: the rows are those of the
  // statement that the server had answered before the open.
  EXPECT_LT(ds->fieldByName(QStringLiteral("began")).asInteger(), arrived);
  EXPECT_EQ(ds->recordCount(), 25);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 1"));
  // The rest comes on demand from the same result.
  ds->last();
  EXPECT_EQ(ds->recordCount(), 50);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 50);
}

TEST_F(DataSetOpenAheadTest, AnotherStatementGetsItsOwnRows) {
  auto holder = lockHolder();
  openDataSetAhead(session.get(), lockedSql(), 25, true);
  ASSERT_TRUE(waitUntil([&] { return waitingFor(*holder) == 1; }));
  auto ds = dataSet(QStringLiteral("select * from %1 order by id desc").arg(table));
  ds->open();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 50"));
  // The one started ahead is gone: it no longer waits on the server, and the same statement now
  // runs anew.
  EXPECT_EQ(waitingFor(*holder), 0);
  holder.reset();
  const qint64 gone = serverNow();
  auto again = dataSet(lockedSql());
  again->open();
  EXPECT_GT(again->fieldByName(QStringLiteral("began")).asInteger(), gone);
  EXPECT_EQ(again->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 1"));
}

TEST_F(DataSetOpenAheadTest, TheOpenOfTheStatementReportsItsError) {
  const QString sql = QStringLiteral("select id / (id - 1) from %1").arg(table);
  openDataSetAhead(session.get(), sql, 25, true);
  auto ds = dataSet(sql);
  try {
    ds->open();
    ADD_FAILURE() << "the error was lost";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("division by zero"))) << e.message().toStdString();
  }
  EXPECT_FALSE(ds->active());
  // The session serves the next one.
  ds->setSql(QStringLiteral("select * from %1 order by id").arg(table));
  ds->open();
  EXPECT_EQ(ds->recordCount(), 25);
}

TEST_F(DataSetOpenAheadTest, ABackgroundOpenTakesTheResultWhenItsAnswerComes) {
  auto holder = lockHolder();
  openDataSetAhead(session.get(), lockedSql(), 25, true);
  ASSERT_TRUE(waitUntil([&] { return waitingFor(*holder) == 1; }));
  const qint64 waiting = serverNow();
  auto ds = dataSet(lockedSql());
  std::optional<BackgroundOpenResult> outcome;
  ds->openInBackground([&](DataSet&, const BackgroundOpenResult& r) { outcome = r; });
  EXPECT_TRUE(ds->isOpeningInBackground());
  holder.reset();  // its lock goes with it, and the server answers
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
  // The statement that waited before the open answered it; it was not sent again.
  EXPECT_FALSE(outcome->failed) << outcome->message.toStdString();
  EXPECT_LT(ds->fieldByName(QStringLiteral("began")).asInteger(), waiting);
  EXPECT_FALSE(ds->isOpeningInBackground());
  EXPECT_EQ(ds->recordCount(), 25);
  ds->last();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 50);
}

TEST_F(DataSetOpenAheadTest, SettingsChangedAfterTheStatementWentMakeTheOpenRunItAnew) {
  const QString sql =
      QStringLiteral("select current_setting('application_name') as app, t.id from %1 t order by t.id").arg(table);
  for (const bool inBackground : {false, true}) {
    SCOPED_TRACE(inBackground ? "in the background" : "at once");
    const QString name = uniqueName(QStringLiteral("module"));
    openDataSetAhead(session.get(), sql, 25, true);
    session->setModuleName(name);
    auto ds = dataSet(sql);
    if (inBackground) {
      std::optional<BackgroundOpenResult> outcome;
      ds->openInBackground([&](DataSet&, const BackgroundOpenResult& r) { outcome = r; });
      ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
      ASSERT_FALSE(outcome->failed) << outcome->message.toStdString();
    } else {
      ds->open();
    }
    EXPECT_EQ(ds->fieldByName(QStringLiteral("app")).asString(), name);
    EXPECT_EQ(ds->recordCount(), 25);
  }
}

// A window sends its statement before it sets its table's schema, with the schema's path: the open
// takes that result once the session has the very path, and never one sent with a path the session
// did not get.
TEST_F(DataSetOpenAheadTest, AResultSentForTheSchemaSetNextIsTakenOnlyWhenTheSchemaIsSet) {
  const QString schema = uniqueName(QStringLiteral("sch"));
  adminExec(
      QStringLiteral("create schema %1; create table %1.only_here (x integer); insert into %1.only_here values (7)")
          .arg(schema));
  // Seen only on the schema's path: a result read on another path would fail.
  const QString inSchema =
      QStringLiteral("select x, %1 as began from only_here").arg(clock(QStringLiteral("statement_timestamp()")));
  // Readable on any path; it tells the path it was read with.
  const QString anywhere = QStringLiteral("select current_setting('search_path') as path, %2 as began from %1 t")
                               .arg(table, clock(QStringLiteral("statement_timestamp()")));
  const struct {
    const char* name;
    QString schema;  // sent with, and then set
    QString sql;
    bool taken;
  } cases[] = {{"the schema set", schema, inSchema, true},
               {"the schema refused", QStringLiteral("no_such_schema_here"), anywhere, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString pathBefore = selectText(*session, QStringLiteral("select current_setting('search_path')"));
    openDataSetAhead(session.get(), c.sql, 25, true, c.schema);
    ASSERT_TRUE(waitUntil([&] { return openAheadArrived(session.get()); }));
    const qint64 arrived = serverNow();
    if (c.taken) {
      session->setCurrentSchema(c.schema);
    } else {
      EXPECT_THROW(session->setCurrentSchema(c.schema), DbError);
      EXPECT_FALSE(openAheadPending(session.get(), c.sql.toUtf8(), 25, true));
    }
    auto ds = dataSet(c.sql);
    ds->open();
    if (c.taken) {
      EXPECT_LT(ds->fieldByName(QStringLiteral("began")).asInteger(), arrived) << "read again";
      EXPECT_EQ(ds->fieldByName(QStringLiteral("x")).asInteger(), 7);
    } else {
      // Read anew, on the path the session kept.
      EXPECT_GT(ds->fieldByName(QStringLiteral("began")).asInteger(), arrived);
      EXPECT_EQ(ds->fieldByName(QStringLiteral("path")).asString(), pathBefore);
    }
    ds->close();
    // The session's next result on a reading connection is read on the session's path.
    auto next = dataSet(anywhere);
    next->open();
    EXPECT_EQ(next->recordCount(), 25);
    EXPECT_EQ(next->fieldByName(QStringLiteral("path")).asString(),
              selectText(*session, QStringLiteral("select current_setting('search_path')")));
    EXPECT_EQ(next->fieldByName(QStringLiteral("path")).asString().contains(schema), c.taken);
    next->close();
    session->setCurrentSchema(QString());
  }
  adminExec(QStringLiteral("drop schema %1 cascade").arg(schema));
}

// The statement waits for a lock the test holds all along: a cancel or log-off that waited for its
// end instead of stopping it would never come back, and the server would still show it waiting.
TEST_F(DataSetOpenAheadTest, CancellingOrLoggingOffStopsTheStatement) {
  const struct {
    const char* name;
    std::function<void(Session*)> stop;
    bool servesOn;  // the session answers the next statement
  } cases[] = {{"cancel", [](Session* s) { cancelOpenAhead(s); }, true},
               {"log-off", [](Session* s) { s->logOff(); }, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto holder = lockHolder();
    openDataSetAhead(session.get(), lockedSql(), 25, true);
    ASSERT_TRUE(waitUntil([&] { return waitingFor(*holder) == 1; }));
    // Should the call wait for the statement after all, the lock goes after a while, so that the
    // test fails instead of hanging.
    std::promise<void> stopped;
    auto rescued = std::async(std::launch::async, [done = stopped.get_future(), pid = holder->sessionId()] {
      if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready) return false;
      terminateBackend(pid);
      return true;
    });
    c.stop(session.get());
    stopped.set_value();
    EXPECT_FALSE(rescued.get()) << "the call waited for the statement's end";
    EXPECT_EQ(waitingFor(*holder), 0) << "the statement still waits on the server";
    if (c.servesOn) {
      EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 50);
    }
  }
}

TEST_F(DataSetOpenAheadTest, StopEndsABackgroundOpenThatWaitsForIt) {
  const QString sql = sleeper();
  openDataSetAhead(session.get(), sql, 25, true);
  auto ds = dataSet(sql);
  std::optional<BackgroundOpenResult> outcome;
  ds->openInBackground([&](DataSet&, const BackgroundOpenResult& r) { outcome = r; });
  ASSERT_TRUE(waitUntil([&] { return sleeperRuns(); }));
  session->breakExecution();
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
  EXPECT_TRUE(outcome->failed);
  EXPECT_EQ(outcome->code, ErrorCode::Cancelled);
  EXPECT_FALSE(ds->active());
}

}  // namespace
