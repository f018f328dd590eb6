// A result started ahead of its data set's open: the open takes what the server already worked
// on; another statement, a cancel or a log-off lets it go.
#include "DataSetTestSupport.h"

#include "db/DbError.h"
#include "db/OpenAhead.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <optional>

namespace {

using namespace oxa::db;
using namespace oxa::test;

class DataSetOpenAheadTest : public DataSetTableTest {
 protected:
  // Rows of the table after a second's wait on the server, once.
  QString slowSql() const {
    return QStringLiteral("select t.id, t.name from %1 t, (select pg_sleep(1)) w order by t.id").arg(table);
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
    return QStringLiteral("select pg_sleep(30) from (select set_config('application_name', '%1', false)) s").arg(marker);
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
  QThread::msleep(1300);
  auto ds = dataSet(slowSql());
  QElapsedTimer t;
  t.start();
  ds->open();
  // The second's wait was spent before the open, not again in it.
  EXPECT_LT(t.elapsed(), 700);
  EXPECT_EQ(ds->recordCount(), 25);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 1"));
  // The rest comes on demand from the same result.
  ds->last();
  EXPECT_EQ(ds->recordCount(), 50);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 50);
}

TEST_F(DataSetOpenAheadTest, AnotherStatementGetsItsOwnRows) {
  openDataSetAhead(session.get(), slowSql(), 25, true);
  auto ds = dataSet(QStringLiteral("select * from %1 order by id desc").arg(table));
  ds->open();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 50"));
  // The one started ahead is gone: the same statement now runs anew, with its wait.
  auto again = dataSet(slowSql());
  QElapsedTimer t;
  t.start();
  again->open();
  EXPECT_GE(t.elapsed(), 900);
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
  openDataSetAhead(session.get(), slowSql(), 25, true);
  auto ds = dataSet(slowSql());
  std::optional<BackgroundOpenResult> outcome;
  QElapsedTimer t;
  t.start();
  ds->openInBackground([&](DataSet&, const BackgroundOpenResult& r) { outcome = r; });
  EXPECT_TRUE(ds->isOpeningInBackground());
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 10000));
  // One second's wait on the server, not two.
  EXPECT_LT(t.elapsed(), 1800);
  EXPECT_FALSE(outcome->failed) << outcome->message.toStdString();
  EXPECT_FALSE(ds->isOpeningInBackground());
  EXPECT_EQ(ds->recordCount(), 25);
  ds->last();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 50);
}

TEST_F(DataSetOpenAheadTest, SettingsChangedAfterTheStatementWentMakeTheOpenRunItAnew) {
  const QString sql = QStringLiteral("select current_setting('application_name') as app, t.id from %1 t order by t.id")
                          .arg(table);
  for (const bool inBackground : {false, true}) {
    SCOPED_TRACE(inBackground ? "in the background" : "at once");
    const QString name = uniqueName(QStringLiteral("module"));
    openDataSetAhead(session.get(), sql, 25, true);
    session->setModuleName(name);
    auto ds = dataSet(sql);
    if (inBackground) {
      std::optional<BackgroundOpenResult> outcome;
      ds->openInBackground([&](DataSet&, const BackgroundOpenResult& r) { outcome = r; });
      ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 10000));
      ASSERT_FALSE(outcome->failed) << outcome->message.toStdString();
    } else {
      ds->open();
    }
    EXPECT_EQ(ds->fieldByName(QStringLiteral("app")).asString(), name);
    EXPECT_EQ(ds->recordCount(), 25);
  }
}

TEST_F(DataSetOpenAheadTest, CancellingOrLoggingOffStopsTheStatement) {
  openDataSetAhead(session.get(), sleeper(), 25, true);
  ASSERT_TRUE(waitUntil([&] { return sleeperRuns(); }, 10000));
  QElapsedTimer t;
  t.start();
  cancelOpenAhead(session.get());
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_FALSE(sleeperRuns());
  EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 50);

  openDataSetAhead(session.get(), sleeper(), 25, true);
  ASSERT_TRUE(waitUntil([&] { return sleeperRuns(); }, 10000));
  t.restart();
  session->logOff();
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_FALSE(sleeperRuns());
}

TEST_F(DataSetOpenAheadTest, StopEndsABackgroundOpenThatWaitsForIt) {
  const QString sql = sleeper();
  openDataSetAhead(session.get(), sql, 25, true);
  auto ds = dataSet(sql);
  std::optional<BackgroundOpenResult> outcome;
  ds->openInBackground([&](DataSet&, const BackgroundOpenResult& r) { outcome = r; });
  ASSERT_TRUE(waitUntil([&] { return sleeperRuns(); }, 10000));
  session->breakExecution();
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 10000));
  EXPECT_TRUE(outcome->failed);
  EXPECT_EQ(outcome->code, ErrorCode::Cancelled);
  EXPECT_FALSE(ds->active());
}

}  // namespace
