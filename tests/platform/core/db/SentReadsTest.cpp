// Reads sent together on the session's own connection: each is taken in turn with its own rows or
// error, the session refuses other statements until the last is taken or they are let go, and
// afterwards it is idle, with no transaction and no lock left.
#include "DataSetTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <libpq-fe.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <functional>

#include <gtest/gtest.h>

using namespace oxa::db;
using oxa::test::newSession;
using oxa::test::selectInt;

namespace {

QString firstValue(const Result& r) { return QString::fromUtf8(PQgetvalue(r.get(), 0, 0)); }

class SentReadsTest : public ::testing::Test {
 protected:
  void SetUp() override { session = newSession(); }
  // What the server says of the session's own connection.
  QString state() {
    auto observer = newSession();
    Query q(observer.get());
    q.setSql(QStringLiteral("select state from pg_stat_activity where pid = %1").arg(session->sessionId()));
    q.execute();
    return q.eof() ? QString() : q.fieldAsString(0);
  }
  qint64 locksHeld() {
    auto observer = newSession();
    return selectInt(*observer, QStringLiteral("select count(*) from pg_locks where pid = %1 and locktype <> "
                                               "'virtualxid'")
                                    .arg(session->sessionId()));
  }
  QString plainRead() {
    Query q(session.get());
    q.setSql(QStringLiteral("select 'etter'::text"));
    q.execute();
    return q.fieldAsString(0);
  }
  std::unique_ptr<Session> session;
};

TEST_F(SentReadsTest, EachReadIsTakenInTurnWithItsRowsOrItsError) {
  struct Read {
    const char* sql;
    const char* value;  // null: the read fails
    const char* state;
  };
  const Read reads[] = {{"select 1::text", "1", nullptr},
                        {"select 1/0", nullptr, "22012"},
                        {"select 'ingen'::text where false", "", nullptr},
                        {"select string_agg(g::text, ',') from generate_series(1, 3) g", "1,2,3", nullptr}};
  std::vector<QByteArray> sqls;
  for (const Read& r : reads) sqls.emplace_back(r.sql);
  ASSERT_TRUE(session->sendReads(sqls));
  for (const Read& r : reads) {
    SCOPED_TRACE(r.sql);
    EXPECT_TRUE(session->nextReadSentIs(r.sql));
    if (r.value) {
      const Result rows = session->takeReadSent();
      EXPECT_EQ(rows.rowCount() == 0 ? QString() : firstValue(rows), QString::fromLatin1(r.value));
    } else {
      try {
        session->takeReadSent();
        ADD_FAILURE() << "the read's error was not raised";
      } catch (const DbError& e) {
        EXPECT_EQ(e.sqlState(), QString::fromLatin1(r.state));
      }
    }
  }
  EXPECT_FALSE(session->nextReadSentIs("select 1::text"));
  EXPECT_EQ(plainRead(), QStringLiteral("etter"));
  EXPECT_FALSE(session->transactionBlockOpen());
  EXPECT_EQ(state(), QStringLiteral("idle"));
  EXPECT_EQ(locksHeld(), 0);
}

TEST_F(SentReadsTest, WhileReadsAreSentNothingElseRunsAndLettingThemGoLeavesTheSessionIdle) {
  // The second read holds a lock while it runs; the third keeps the server busy a while.
  ASSERT_TRUE(
      session->sendReads({"select 1::text", "select count(*)::text from pg_class", "select pg_sleep(0.2)::text"}));
  EXPECT_EQ(firstValue(session->takeReadSent()), QStringLiteral("1"));
  try {
    plainRead();
    ADD_FAILURE() << "a statement ran while reads were sent";
  } catch (const DbError& e) {
    EXPECT_EQ(e.sqlState(), QStringLiteral("55000"));
  }
  EXPECT_FALSE(session->sendReads({"select 2"})) << "no second batch while one is out";
  EXPECT_TRUE(session->nextReadSentIs("select count(*)::text from pg_class"));
  session->dropReadsSent();
  EXPECT_FALSE(session->nextReadSentIs("select count(*)::text from pg_class"));
  EXPECT_EQ(plainRead(), QStringLiteral("etter"));
  EXPECT_EQ(state(), QStringLiteral("idle"));
  EXPECT_EQ(locksHeld(), 0);

  // Sent and never taken: the log-off lets them go too.
  ASSERT_TRUE(session->sendReads({"select 3::text", "select 4::text"}));
  session->logOff();
  EXPECT_FALSE(session->isConnected());
  session->logOn();
  EXPECT_EQ(plainRead(), QStringLiteral("etter"));
}

TEST_F(SentReadsTest, ReadsAreSentRightAfterAReadOnTheSessionsOwnConnection) {
  // A whole result read on the session's own connection leaves the end of its transaction on its
  // way; the reads sent next go behind it.
  // (A result that came whole with its first rows is read there the next time; one with a
  // trailing semicolon through a cursor in a transaction of its own.)
  Result first;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(session->openCursor("select 'før'::text;", {}, 25, true, &first), 0);
  EXPECT_EQ(firstValue(first), QStringLiteral("før"));
  ASSERT_TRUE(session->sendReads({"select 1::text", "select 2::text"}));
  EXPECT_EQ(firstValue(session->takeReadSent()), QStringLiteral("1"));
  EXPECT_EQ(firstValue(session->takeReadSent()), QStringLiteral("2"));
  EXPECT_EQ(plainRead(), QStringLiteral("etter"));
  EXPECT_EQ(state(), QStringLiteral("idle"));
}

TEST_F(SentReadsTest, AnswersTakenInMeanwhileLetTheServerGoOnToTheNextRead) {
  // Two answers far larger than the connection holds: the server waits with the second until the
  // program reads, and the last read does not start before.
  const int size = 4'000'000;
  ASSERT_TRUE(session->sendReads(
      {"select 'først'::text", "select repeat('x', 4000000)", "select repeat('y', 4000000)", "select 'siste'::text"}));
  EXPECT_EQ(firstValue(session->takeReadSent()), QStringLiteral("først"));
  auto observer = newSession();
  const auto serverIs = [&](const char* condition) {
    Query q(observer.get());
    q.setSql(QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and %2")
                 .arg(session->sessionId())
                 .arg(QLatin1String(condition)));
    q.execute();
    return q.fieldAsInteger(0) == 1;
  };
  const auto within10s = [](const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > 10'000) return false;
      QThread::msleep(10);
    }
    return true;
  };
  EXPECT_TRUE(within10s([&] { return serverIs("wait_event = 'ClientWrite'"); }))
      << "the server did not wait for room to write";
  EXPECT_TRUE(within10s([&] {
    session->receiveReadsSent();
    return serverIs("state = 'idle'");
  })) << "the server did not finish the reads while the program took their answers in";
  EXPECT_EQ(firstValue(session->takeReadSent()).size(), size);
  EXPECT_EQ(firstValue(session->takeReadSent()), QString(size, QLatin1Char('y')));
  EXPECT_EQ(firstValue(session->takeReadSent()), QStringLiteral("siste"));
  session->receiveReadsSent();  // nothing sent: nothing to take in
  EXPECT_EQ(plainRead(), QStringLiteral("etter"));
  EXPECT_EQ(state(), QStringLiteral("idle"));
}

TEST_F(SentReadsTest, NothingIsSentWhileAChangeIsPending) {
  Query change(session.get());
  change.setSql(QStringLiteral("create temporary table sendt_les (x integer)"));
  change.setMayWrite(true);
  change.execute();
  ASSERT_TRUE(session->transactionBlockOpen());
  EXPECT_FALSE(session->sendReads({"select 1::text"}));
  EXPECT_FALSE(session->nextReadSentIs("select 1::text"));
  EXPECT_EQ(plainRead(), QStringLiteral("etter")) << "the session goes on in its transaction";
  session->rollback();
  ASSERT_TRUE(session->sendReads({"select 1::text"}));
  EXPECT_EQ(firstValue(session->takeReadSent()), QStringLiteral("1"));
}

}  // namespace
