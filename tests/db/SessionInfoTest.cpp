// oxa_session_info: the alert names, the blocking alert raised by the database's watcher, the
// user who blocks, and the operations message to every client.
#include "ServerTestSupport.h"
#include "db/Notifications.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Keeps the alerts in order of arrival as name and text. The mutex lets a listener's callback add
// while the test thread polls.
struct Alerts {
  std::mutex mutex;
  std::vector<std::pair<QString, QString>> items;
  void add(const QString& name, const QVariantList& v) {
    std::lock_guard l(mutex);
    // value(0) yields an invalid variant for an empty list, so an alert without a payload is kept
    // with an empty text.
    items.emplace_back(name, v.value(0).toString());
  }
  // Returns a copy made under the lock. Callers can loop over it, and any can run its predicate,
  // without holding the mutex.
  std::vector<std::pair<QString, QString>> all() {
    std::lock_guard l(mutex);
    return items;
  }
  bool any(const std::function<bool(const QString&, const QString&)>& pred) {
    for (const auto& [n, m] : all())
      if (pred(n, m)) return true;
    return false;
  }
};

QString signalName(Session& s, const char* function) {
  // A function name cannot be a bind, so it is put into the SQL text; pass only literals of the
  // package's functions.
  return value(s, QStringLiteral("select oxa_session_info.%1() from dual").arg(QString::fromLatin1(function)))
      .toString();
}

}  // namespace

// The client listens for both names with one listener; they must be names LISTEN takes as they are.
TEST(SessionInfoTest, SignalNamesAreDistinctChannelNames) {
  auto s = registrator();
  const QString blocking = signalName(*s, "get_blocking_signal_name");
  const QString broadcast = signalName(*s, "get_broadcast_msg_signal_name");
  for (const QString& n : {blocking, broadcast}) {
    // Lower case matters: PostgreSQL folds an unquoted name to lower case, so a name with capitals
    // would come out as another channel.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]*$")).match(n).hasMatch()) << n.toStdString();
  }
  EXPECT_NE(blocking, broadcast);
  // the same in every session
  auto other = administrator();
  EXPECT_EQ(signalName(*other, "get_blocking_signal_name"), blocking);
}

TEST(SessionInfoTest, NobodyBlocksASessionThatDoesNotWait) {
  auto s = registrator();
  // The session's own id, which exists but does not wait, and two ids that belong to no session.
  // Each must give one row holding null, not an empty result.
  for (qint64 id : {qint64(s->sessionId()), qint64(-1), qint64(0)}) {
    auto q = run(
        *s,
        QStringLiteral("select oxa_session_info.username_of_blocking_session(%1) as blocking_user from dual").arg(id));
    ASSERT_EQ(q->rowCount(), 1);
    EXPECT_TRUE(q->fieldIsNull(0));
  }
}

// One session holds a row lock, another waits for it: the watcher of the database names the
// waiting session in the blocking alert, and the package names the user who blocks it.
TEST(SessionInfoTest, BlockingAlertNamesTheWaitingSession) {
  const QString table = uniqueName(QStringLiteral("t_laas"));
  // Both users get update rights, so that the row lock is all that can hold the second update
  // back.
  adminExec(
      QStringLiteral("create table public.%1 (id integer primary key, v text); insert into public.%1 values (1, 'a'); "
                     "grant select, update on public.%1 to registrator, administrator")
          .arg(table));

  // The watcher runs in a connection of its own, as the launcher runs it.
  std::thread watcher([] {
    auto w = newSession();
    try {
      w->executeRaw("call oxa_session_info.watch_blocking('0.1 s', '120 s', '0 s', '60 s')");
    } catch (const DbError& e) {
      // An exception that leaves a thread's function ends the whole process, so it is turned into
      // a test failure here.
      ADD_FAILURE() << e.message().toStdString();
    }
  });
  auto admin = newSession();
  ASSERT_TRUE(
      waitUntil([&] { return count(*admin, QStringLiteral("oxa_session_info.vakt where not stopp")) == 1; }, 10000));
  admin->commit();
  // A second watcher of the same database gives way at once.
  {
    // This call runs on the test's own thread: its return is the check, and a second watcher that
    // kept watching would hang the test here.
    auto second = newSession();
    second->executeRaw("call oxa_session_info.watch_blocking('0.1 s', '120 s')");
  }

  auto holder = administrator();
  auto waiter = registrator();
  const QString blocking = signalName(*waiter, "get_blocking_signal_name");
  Alerts got;
  NotificationListener listener(*waiter, NotificationListener::Kind::Alert, {blocking},
                                [&](const QString& n, const QVariantList& v) { got.add(n, v); });
  // Listening starts before there is a lock to wait for, so the first alert about the waiter
  // cannot be missed.
  listener.start();

  // Left uncommitted on purpose: the row stays locked until the rollback further down.
  run(*holder, QStringLiteral("update public.%1 set v = 'b' where id = 1").arg(table));
  // Read now, because from the next step the waiter's session is taken up by the blocked thread.
  const int waiterId = waiter->sessionId();
  std::atomic<bool> done{false};
  std::thread blocked([&] {
    try {
      run(*waiter, QStringLiteral("update public.%1 set v = 'c' where id = 1").arg(table));
    } catch (const DbError& e) {
      ADD_FAILURE() << e.message().toStdString();
    }
    done = true;
  });

  // For session 4711 the mark is #4711#, found in #12#4711#. The hash on both sides keeps session
  // 471 from matching.
  const QString mark = QStringLiteral("#%1#").arg(waiterId);
  EXPECT_TRUE(waitUntil(
      [&] { return got.any([&](const QString& n, const QString& m) { return n == blocking && m.contains(mark); }); },
      15000));
  for (const auto& [n, m] : got.all()) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^#(\\d+#)+$")).match(m).hasMatch()) << m.toStdString();
  }
  {
    // A third session asks, since the waiter's connection is tied up by its update. The name is
    // expected in upper case, although the logon used lower case.
    auto asker = registrator();
    EXPECT_EQ(value(*asker,
                    QStringLiteral("select oxa_session_info.username_of_blocking_session(%1) from dual").arg(waiterId))
                  .toString(),
              QStringLiteral("ADMINISTRATOR"));
  }
  // Shows that the alert and the user name were read while the update was still waiting.
  EXPECT_FALSE(done);

  // The rollback frees the row and lets the waiting update finish. The thread is joined before the
  // commit, so that two threads never use the waiter's session at once.
  holder->rollback();
  EXPECT_TRUE(waitUntil([&] { return done.load(); }, 10000));
  blocked.join();
  waiter->commit();
  listener.stop();

  // The watcher stops when asked.
  run(*admin, QStringLiteral("call oxa_session_info.stop_watch_blocking()"));
  // Committed before the join, because the watcher is another session and sees no uncommitted
  // change; the join lasts until its call returns.
  admin->commit();
  watcher.join();
  EXPECT_EQ(count(*admin, QStringLiteral("oxa_session_info.vakt")), 0);
  // The sessions are closed first, as a transaction still open on the table would make the drop
  // wait for its lock.
  admin.reset();
  holder.reset();
  waiter.reset();
  adminExec(QStringLiteral("drop table public.%1").arg(table));
}

// An administrator's operations message reaches every listening client, text as written.
TEST(SessionInfoTest, BroadcastReachesAListener) {
  auto client = registrator();
  const QString broadcast = signalName(*client, "get_broadcast_msg_signal_name");
  Alerts got;
  NotificationListener listener(*client, NotificationListener::Kind::Alert, {broadcast},
                                [&](const QString& n, const QVariantList& v) { got.add(n, v); });
  listener.start();

  // Quotes, text that looks like SQL, a line break and letters outside ASCII: all must arrive
  // unchanged.
  const QStringList messages = {
      QStringLiteral("Databasen stoppar kl. 16.00 for vedlikehald."),
      QStringLiteral("Husk å lagre: 'Bryggen' og \"Voss\" er ferdige"),
      QStringLiteral("'); select pg_terminate_backend(pg_backend_pid()); --"),
      QStringLiteral("Linje 1\nLinje 2 – æøå ÆØÅ"),
  };
  auto admin = administrator();
  run(*admin, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  // These four stay pending in the open transaction while the other administrator sends and
  // commits.
  for (const QString& m : messages) {
    run(*admin, QStringLiteral("call oxa_session_info.send_broadcast_message(:m)"),
        {{QStringLiteral("m"), DataType::Text, m}});
  }
  // Messages reach the listener in the order their senders commit: one sent later by another
  // administrator and committed first comes first.
  auto later = administrator();
  run(*later, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  const QString first = QStringLiteral("Sendt seinare, lagra først");
  run(*later, QStringLiteral("call oxa_session_info.send_broadcast_message(:m)"),
      {{QStringLiteral("m"), DataType::Text, first}});
  later->commit();
  ASSERT_TRUE(waitUntil([&] { return !got.all().empty(); }, 10000));
  EXPECT_EQ(got.all().front().second, first) << "delivered before the sender committed";
  admin->commit();
  ASSERT_TRUE(waitUntil([&] { return got.all().size() >= size_t(messages.size()) + 1; }, 10000));
  // Four messages plus the one committed first make five. An exact count catches a duplicate and
  // keeps the indexes below in range.
  ASSERT_EQ(got.all().size(), size_t(messages.size()) + 1);
  // Index 0 holds the other administrator's message, so messages[0] is found at 1 and messages[3]
  // at 4.
  for (qsizetype i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(got.all()[size_t(i) + 1].first, broadcast);
    EXPECT_EQ(got.all()[size_t(i) + 1].second, messages[i]);
  }
  // The third message would have ended this connection had its text been run as SQL.
  EXPECT_TRUE(admin->checkConnection());
  listener.stop();
}

// Two different refusals: 42501 means the user lacks the right, even with his application roles
// on, while 22023 means an invalid value, here a blank message from a user who has the right.
TEST(SessionInfoTest, OnlyAdministratorsBroadcast) {
  auto s = registrator();
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  EXPECT_EQ(errorOf(*s, QStringLiteral("call oxa_session_info.send_broadcast_message('hei')")).sqlState(),
            QStringLiteral("42501"));
  auto admin = administrator();
  run(*admin, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  EXPECT_EQ(errorOf(*admin, QStringLiteral("call oxa_session_info.send_broadcast_message('  ')")).sqlState(),
            QStringLiteral("22023"));
}
