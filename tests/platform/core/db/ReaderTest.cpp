// The reading connections of a session: one that no result has used for the reader idle time is
// closed without anything running on the session, one in use never is, and a cursor closed while
// a statement of the session is on its way is closed as soon as it has ended; a break of the
// session reaches a result being read on one. And the session's serial, by which registries know
// it, is never another session's.
#include "DbTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <set>

using namespace oxa::db;
using oxa::test::adminValue;
using oxa::test::newSession;
using oxa::test::uniqueName;
using oxa::test::waitUntil;

namespace {

// The reader idle time of the test, and the default again after it.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module = uniqueName(QStringLiteral("readers"));
    session = newSession();
    session->setModuleName(module);
  }
  void TearDown() override {
    Session::setWaitHook({});
    session.reset();
    Session::setReaderIdleTime(kDefaultIdle);
  }

  // The session's reading connections as the server lists them.
  QString readerPids() {
    return adminValue(QStringLiteral("select string_agg(pid::text, ',' order by pid) from pg_stat_activity "
                                     "where application_name = '%1' and pid <> %2")
                          .arg(module)
                          .arg(session->sessionId()));
  }
  static QString state(const QString& pid) {
    return adminValue(QStringLiteral("select state from pg_stat_activity where pid = %1").arg(pid));
  }
  static bool alive(const QString& pid) {
    return adminValue(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)) == u"1";
  }
  // A result of n rows whose first 10 come at once: it stays open on a reading connection.
  int openLarge(int n, Result* first) {
    return session->openCursor(QStringLiteral("select g from generate_series(1, %1) g").arg(n).toUtf8(), {}, 10, true,
                               first);
  }
  static int firstValue(const Result& r) { return r.rowCount() > 0 ? atoi(PQgetvalue(r.get(), 0, 0)) : -1; }

  static constexpr int kDefaultIdle = 30 * 1000;
  QString module;
  std::unique_ptr<Session> session;
};

TEST_F(ReaderTest, AReaderIdlePastTheIdleTimeIsClosedAndTheNextReadOpensAnother) {
  EXPECT_EQ(Session::readerIdleTime(), kDefaultIdle) << "a reading connection is kept half a minute by default";
  Session::setReaderIdleTime(300);
  Result first;
  const int cursor = openLarge(100, &first);
  ASSERT_GT(cursor, 0);
  const QString reader = readerPids();
  ASSERT_FALSE(reader.isEmpty());
  ASSERT_FALSE(reader.contains(u','));
  session->closeCursor(cursor);
  EXPECT_EQ(session->readerCount(), 1) << "kept for the next result a while";

  // Nothing runs on the session: the session's own thread lets the reader go.
  EXPECT_TRUE(waitUntil([&] { return !alive(reader); })) << "the idle reader stayed";
  EXPECT_EQ(session->readerCount(), 0);
  EXPECT_TRUE(alive(QString::number(session->sessionId()))) << "the session itself stays";

  const int again = openLarge(100, &first);
  ASSERT_GT(again, 0);
  EXPECT_EQ(firstValue(first), 1);
  bool exhausted = false;
  const Result rest = session->fetchCursor(again, 0, &exhausted);
  EXPECT_TRUE(exhausted);
  EXPECT_EQ(rest.rowCount(), 90);
  EXPECT_EQ(firstValue(rest), 11);
  EXPECT_NE(readerPids(), reader);
}

TEST_F(ReaderTest, AReaderInUseOutlivesTheIdleTimeAndItsResultReadsOn) {
  Session::setReaderIdleTime(300);
  Result first;
  const int open = openLarge(100, &first);
  const QString inUse = readerPids();
  Result other;
  const int closed = openLarge(50, &other);
  ASSERT_GT(open, 0);
  ASSERT_GT(closed, 0);
  const QStringList both = readerPids().split(u',');
  ASSERT_EQ(both.size(), 2);
  const QString idle = both[0] == inUse ? both[1] : both[0];
  session->closeCursor(closed);

  EXPECT_TRUE(waitUntil([&] { return !alive(idle); })) << "the idle reader stayed";
  EXPECT_TRUE(alive(inUse));
  EXPECT_EQ(state(inUse), QStringLiteral("idle in transaction")) << "its result is still open";
  bool exhausted = false;
  const Result rest = session->fetchCursor(open, 0, &exhausted);
  EXPECT_EQ(rest.rowCount(), 90);
  EXPECT_EQ(firstValue(rest), 11);
  EXPECT_TRUE(exhausted);
}

TEST_F(ReaderTest, AnIdleTimeOfNoneLetsTheReaderGoWithItsResult) {
  Session::setReaderIdleTime(0);
  Result first;
  const int cursor = openLarge(100, &first);
  const QString reader = readerPids();
  ASSERT_EQ(session->readerCount(), 1);
  session->closeCursor(cursor);
  EXPECT_EQ(session->readerCount(), 0);
  EXPECT_TRUE(waitUntil([&] { return !alive(reader); }));
}

// The program's wait hook may close a data set while a statement of the same session waits on the
// main thread (a question answered meanwhile). Its cursor goes once the statement has ended: its
// reading connection does not stay in its transaction until the log-off.
TEST_F(ReaderTest, ACursorClosedWhileItsSessionWaitsInAStatementIsClosedWhenTheStatementEnds) {
  Result first;
  const int cursor = openLarge(1000, &first);
  ASSERT_GT(cursor, 0);
  const QString reader = readerPids();
  ASSERT_EQ(state(reader), QStringLiteral("idle in transaction"));
  bool closed = false;
  bool openMeanwhile = false;
  Session::setWaitHook([&] {
    if (closed) return;
    closed = true;
    session->closeCursor(cursor);
    openMeanwhile = session->resultsOpen();
  });
  session->execute("select pg_sleep(0.5)");
  Session::setWaitHook({});
  ASSERT_TRUE(closed) << "the wait hook never ran";
  EXPECT_TRUE(openMeanwhile) << "a cursor whose close waits still counts as open";
  EXPECT_TRUE(waitUntil([&] { return !session->resultsOpen(); }));
  EXPECT_TRUE(waitUntil([&] { return state(reader) == u"idle"; })) << state(reader).toStdString();
  bool exhausted = false;
  EXPECT_THROW(session->fetchCursor(cursor, 10, &exhausted), DbError) << "the cursor is gone";
}

// A close from another thread while the session runs a statement waits for that statement and
// then closes.
TEST_F(ReaderTest, ACursorClosedWhileAnotherThreadsStatementRunsIsClosedOnceItEnds) {
  Result first;
  const int cursor = openLarge(1000, &first);
  const QString reader = readerPids();
  auto sleeping = std::async(std::launch::async, [&] { session->execute("select pg_sleep(1)"); });
  ASSERT_TRUE(oxa::test::waitUntilSleeping(QStringLiteral("pid = %1").arg(session->sessionId())));
  session->closeCursor(cursor);
  // The server tells the session idle before it answers the statement's end.
  EXPECT_EQ(state(QString::number(session->sessionId())), QStringLiteral("idle")) << "the close did not wait";
  sleeping.get();
  EXPECT_FALSE(session->resultsOpen());
  EXPECT_TRUE(waitUntil([&] { return state(reader) == u"idle"; })) << state(reader).toStdString();
}

// A result being read on a reading connection for another thread is stopped by the session's
// break, as a statement on its own connection is, and the session reads on afterwards.
TEST_F(ReaderTest, ABreakStopsAResultReadOnAReadingConnectionForAnotherThread) {
  auto reading = std::async(std::launch::async, [&] {
    Result first;
    try {
      session->openCursor("select case when g = 1 then pg_sleep(30) end, g from generate_series(1, 20) g", {}, 10, true,
                          &first);
      return 0;
    } catch (const DbError& e) {
      return e.code();
    }
  });
  ASSERT_TRUE(oxa::test::waitUntilSleeping(
      QStringLiteral("application_name = '%1' and pid <> %2").arg(module).arg(session->sessionId())));
  session->breakExecution();
  // Half a minute's sleep that ended would have answered without error.
  ASSERT_TRUE(waitUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(reading.get(), ErrorCode::Cancelled);
  EXPECT_FALSE(session->resultsOpen());
  Result again;
  const int cursor = openLarge(100, &again);
  EXPECT_EQ(firstValue(again), 1);
  session->closeCursor(cursor);
}

TEST(SessionSerialTest, ASessionMadeWhereAnotherWasHasASerialOfItsOwn) {
  alignas(Session) unsigned char place[sizeof(Session)];
  std::set<quint64> serials;
  for (int i = 0; i < 3; ++i) {
    auto* s = new (place) Session;
    EXPECT_EQ(static_cast<void*>(s), static_cast<void*>(place));
    EXPECT_NE(s->serial(), 0u);
    serials.insert(s->serial());
    s->~Session();
  }
  EXPECT_EQ(serials.size(), 3u);
  Session a, b;
  EXPECT_NE(a.serial(), b.serial());
}

}  // namespace
