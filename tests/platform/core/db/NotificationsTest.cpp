#include "DbTestSupport.h"
#include "db/Notifications.h"
#include "db/Query.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace oxa::db;
using oxa::test::newSession;
using oxa::test::uniqueName;

namespace {

struct Received {
  std::mutex mutex;
  std::vector<std::pair<QString, QVariantList>> items;
  bool onMainThread = true;
  void add(const QString& name, const QVariantList& v) {
    std::lock_guard l(mutex);
    items.emplace_back(name, v);
    onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
  }
  size_t size() {
    std::lock_guard l(mutex);
    return items.size();
  }
};

void run(Session& s, const QString& sql, const QVariant& value = {}) {
  Query q(&s);
  q.setSql(sql);
  if (value.isValid()) {
    q.declareVariable(QStringLiteral("v"), DataType::Text);
    q.setVariable(QStringLiteral("v"), value);
  }
  q.execute();
}

TEST(NotificationsTest, AlertArrivesOnlyAfterTheSenderCommits) {
  auto sender = newSession();
  const QString alert = uniqueName(QStringLiteral("Alert"));
  Received got;
  NotificationListener listener(*sender, NotificationListener::Kind::Alert, {alert},
                                [&](const QString& n, const QVariantList& v) { got.add(n, v); });
  listener.start();
  const QString payload = QStringLiteral("#12#34# æøå 'quoted'");
  sender->savepoint(QStringLiteral("before_alert"));  // the alert is sent inside a transaction
  run(*sender, QStringLiteral("select pg_notify('%1', :v)").arg(alert), payload);
  // An alert committed after it arrives: had the first gone out uncommitted, it would be there
  // before this one.
  oxa::test::adminExec(QStringLiteral("select pg_notify('%1', 'etter')").arg(alert));
  ASSERT_TRUE(oxa::test::waitUntil([&] { return got.size() >= 1; }));
  EXPECT_EQ(got.size(), 1u) << "an uncommitted alert must not arrive";
  EXPECT_EQ(got.items[0].second, QVariantList{QStringLiteral("etter")});
  sender->commit();
  ASSERT_TRUE(oxa::test::waitUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got.items[1].first, alert);
  EXPECT_EQ(got.items[1].second, QVariantList{payload});
  EXPECT_FALSE(got.onMainThread) << "delivered on the listener's thread as asked";
  listener.stop();
  EXPECT_FALSE(listener.isRunning());
}

TEST(NotificationsTest, PipeMessageArrivesAtOnceOnTheMainThread) {
  auto sender = newSession();
  const QString pipe = uniqueName(QStringLiteral("pipe"));
  Received got;
  NotificationListener listener(
      *sender, NotificationListener::Kind::Pipe, {pipe},
      [&](const QString& n, const QVariantList& v) { got.add(n, v); }, NotificationListener::Delivery::MainThread);
  listener.start();
  run(*sender, QStringLiteral("select dbms_pipe.pack_message(0::numeric)"));
  run(*sender, QStringLiteral("select dbms_pipe.pack_message(:v::text)"), QStringLiteral("Arbeider – 'steg' 1"));
  run(*sender, QStringLiteral("select dbms_pipe.pack_message(1::numeric)"));
  run(*sender, QStringLiteral("select dbms_pipe.pack_message(37.5::numeric)"));
  run(*sender, QStringLiteral("select dbms_pipe.send_message(:v)"), pipe);
  // A pipe is no change: the sender holds no transaction and nothing waits for one.
  ASSERT_TRUE(oxa::test::waitUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(got.items[0].first, pipe);
  const QVariantList items = got.items[0].second;
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0].toInt(), 0);
  EXPECT_EQ(items[1].toString(), QStringLiteral("Arbeider – 'steg' 1"));
  EXPECT_EQ(items[2].toInt(), 1);
  EXPECT_DOUBLE_EQ(items[3].toDouble(), 37.5);
  EXPECT_TRUE(got.onMainThread);
  EXPECT_FALSE(sender->transactionBlockOpen());
  listener.stop();
}

TEST(NotificationsTest, ListenerStartedInTheBackgroundHearsAlertsOnceItListens) {
  auto sender = newSession();
  const QString alert = uniqueName(QStringLiteral("Alert"));
  Received got;
  NotificationListener listener(*sender, NotificationListener::Kind::Alert, {alert},
                                [&](const QString& n, const QVariantList& v) { got.add(n, v); });
  std::atomic<int> failures{0};
  listener.startInBackground([&](const QString&) { ++failures; });
  EXPECT_TRUE(listener.isListening()) << "a listener that is logging on is not lost";
  // What is sent before it listens is not heard: the alert goes again until it is.
  ASSERT_TRUE(oxa::test::waitUntil([&] {
    run(*sender, QStringLiteral("select pg_notify('%1', 'hei')").arg(alert));
    sender->commit();
    return got.size() > 0;
  }));
  // Alerts sent while it waited may still be arriving on the listener's thread.
  std::pair<QString, QVariantList> first;
  {
    std::lock_guard l(got.mutex);
    first = got.items[0];
  }
  EXPECT_EQ(first.first, alert);
  EXPECT_EQ(first.second, QVariantList{QStringLiteral("hei")});
  EXPECT_EQ(failures, 0);
  listener.stop();
  EXPECT_FALSE(listener.isRunning());
}

// How often the process's threads of that name were switched to so far, summed (the listener's
// thread names itself); -1 when there is no such thread.
long long switchesOfThreadsNamed(const QByteArray& name) {
  long long sum = -1;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
    QFile status(tasks.filePath(tid + QStringLiteral("/status")));
    if (!status.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
        sum = std::max(sum, 0LL) + line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
  }
  return sum;
}

// A listener with nothing to hear sleeps on its connection's socket: its thread is not woken and
// its server process does nothing, while an alert still arrives at once and a stop ends the wait.
TEST(NotificationsTest, AnIdleListenerSleepsOnItsSocketUntilAnAlertOrItsStop) {
  auto sender = newSession();
  const QString alert = uniqueName(QStringLiteral("Alert"));
  Received got;
  NotificationListener listener(*sender, NotificationListener::Kind::Alert, {alert},
                                [&](const QString& n, const QVariantList& v) { got.add(n, v); });
  listener.start();
  const int pid = listener.connection().sessionId();
  const QString backend = QStringLiteral("select state || '|' || coalesce(wait_event, '') || '|' || state_change "
                                         "from pg_stat_activity where pid = %1")
                              .arg(pid);
  // Heard once (it listens once started), and given a moment to go back to its wait.
  run(*sender, QStringLiteral("select pg_notify('%1', 'vekk')").arg(alert));
  sender->commit();
  ASSERT_TRUE(oxa::test::waitUntil([&] { return got.size() > 0; }));
  QThread::msleep(200);
  const QString before = oxa::test::adminValue(backend);
  const long long switches = switchesOfThreadsNamed("oxa listener");
  ASSERT_GE(switches, 0) << "no thread of the listener's name";
  // Half a second of nothing: a listener that looked every 40 ms would have woken a dozen times.
  QThread::msleep(600);
  EXPECT_EQ(switchesOfThreadsNamed("oxa listener"), switches) << "the idle listener's thread was woken";
  EXPECT_TRUE(before.startsWith(QStringLiteral("idle|ClientRead|"))) << before.toStdString();
  EXPECT_EQ(oxa::test::adminValue(backend), before) << "the idle listener's server process did something";

  // An alert wakes it at once.
  const size_t heard = got.size();
  oxa::test::adminExec(QStringLiteral("select pg_notify('%1', 'hei')").arg(alert));
  ASSERT_TRUE(oxa::test::waitUntil([&] { return got.size() > heard; }));
  {
    std::lock_guard l(got.mutex);
    EXPECT_EQ(got.items.back().second, QVariantList{QStringLiteral("hei")});
  }
  // And so does its stop, without a cancel sent to the server.
  listener.stop();
  EXPECT_FALSE(listener.isRunning());
  EXPECT_EQ(switchesOfThreadsNamed("oxa listener"), -1);
}

TEST(NotificationsTest, ListenerThatCannotLogOnInTheBackgroundReportsItAndCountsAsLost) {
  Session unknown;
  unknown.setLogonUsername(uniqueName(QStringLiteral("ingen_slik_rolle")));
  unknown.setLogonDatabase(oxa::test::connectionString());
  NotificationListener listener(unknown, NotificationListener::Kind::Alert, {QStringLiteral("oxa_test")},
                                [](const QString&, const QVariantList&) {});
  std::mutex mutex;
  QStringList messages;
  listener.startInBackground([&](const QString& message) {
    std::lock_guard l(mutex);
    messages << message;
  });
  ASSERT_TRUE(oxa::test::waitUntil([&] { return !listener.isListening(); }));
  {
    std::lock_guard l(mutex);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].isEmpty());
  }
  listener.stop();
  EXPECT_FALSE(listener.isRunning());
}

}  // namespace
