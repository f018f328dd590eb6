// What the server says beside an answer (RAISE NOTICE, RAISE WARNING) reaches the program's hook,
// from the session's own connection and from a reading connection, and never stops the statement.
#include "DbTestSupport.h"
#include "db/Notices.h"
#include "db/Query.h"
#include "db/Session.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

using namespace oxa::db;
using oxa::test::adminExec;
using oxa::test::newSession;
using oxa::test::uniqueName;

namespace {

struct Heard {
  std::mutex mutex;
  QStringList lines;
  void add(const QString& severity, const QString& message) {
    std::lock_guard l(mutex);
    lines << severity + QStringLiteral(": ") + message;
  }
  QStringList all() {
    std::lock_guard l(mutex);
    return lines;
  }
};

class NoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    routine = uniqueName(QStringLiteral("melder"));
    adminExec(QStringLiteral("create function %1(n integer) returns integer language plpgsql as $$ "
                             "begin raise notice 'Merknad %', n; raise warning 'Åtvaring' using detail = 'Meir'; "
                             "return n; end $$")
                  .arg(routine));
    session = newSession();
  }
  void TearDown() override {
    setNoticeHook({});
    session.reset();
    adminExec(QStringLiteral("drop function if exists %1(integer)").arg(routine));
  }
  QString call(int n) {
    Query q(session.get());
    q.setSql(QStringLiteral("select %1(%2) as n").arg(routine).arg(n));
    q.execute();
    return q.fieldAsString(0);
  }

  QString routine;
  std::unique_ptr<Session> session;
};

TEST_F(NoticesTest, NoticesAndWarningsOfARoutineReachTheHook) {
  Heard heard;
  setNoticeHook([&heard](const QString& severity, const QString& message) { heard.add(severity, message); });
  EXPECT_EQ(call(7), QStringLiteral("7"));
  EXPECT_EQ(heard.all(), (QStringList{QStringLiteral("NOTICE: Merknad 7"), QStringLiteral("WARNING: Åtvaring\nMeir")}));

  // A result read on demand is read on a reading connection of its own: its messages come too.
  Result first;
  const int cursor = session->openCursor(
      QStringLiteral("select %1(g) from generate_series(1, 3) g").arg(routine).toUtf8(), {}, 1, true, &first);
  if (cursor != 0) session->closeCursor(cursor);
  EXPECT_TRUE(heard.all().contains(QStringLiteral("NOTICE: Merknad 1"))) << heard.all().join(u'|').toStdString();
}

TEST_F(NoticesTest, AHookThatFailsOrNoHookLeavesTheStatementAlone) {
  setNoticeHook([](const QString&, const QString&) { throw std::runtime_error("feil i kroken"); });
  EXPECT_EQ(call(3), QStringLiteral("3"));
  setNoticeHook({});
  EXPECT_EQ(call(4), QStringLiteral("4"));
  // The session goes on as before.
  EXPECT_FALSE(session->transactionBlockOpen());
}

}  // namespace
