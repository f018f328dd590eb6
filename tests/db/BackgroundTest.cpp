// oxa_background: the pipe of a session and a job that reports its progress through it while its
// statement runs, as the progress window reads it: (kind, value) pairs, 0 status, 1 percent, 2 log.
#include "ServerTestSupport.h"
#include "db/Notifications.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Follows a job from outside, through the messages it sends to its session's pipe while its
// statement is still running. A listener on that pipe hands each message to a callback, which adds
// it to a Messages list. The list has a mutex because messages may arrive while the test is
// reading, and all() returns a copy that can be walked without the lock. The listener is started
// before the job and stopped before the final checks.
struct Messages {
  std::mutex mutex;
  std::vector<QVariantList> items;
  void add(const QVariantList& v) {
    std::lock_guard l(mutex);
    items.push_back(v);
  }
  std::vector<QVariantList> all() {
    std::lock_guard l(mutex);
    return items;
  }
};

QString pipeName(Session& s) {
  return value(s, QStringLiteral("select oxa_background.get_pipename() from dual")).toString();
}

}  // namespace

TEST(BackgroundTest, EachSessionHasAPipeOfItsOwn) {
  auto a = registrator();
  auto b = registrator();
  const QString name = pipeName(*a);
  EXPECT_FALSE(name.isEmpty());
  EXPECT_EQ(pipeName(*a), name) << "the same for the whole session";
  EXPECT_NE(pipeName(*b), name);
  EXPECT_TRUE(name.contains(QString::number(a->sessionId())));
}

TEST(BackgroundTest, JobReportsStatusPercentAndLogThroughThePipe) {
  for (int steps : {1, 4}) {
    SCOPED_TRACE(steps);
    // A new session in each round brings a new pipe, so messages from the round before cannot be
    // counted again.
    auto job = registrator();
    const QString pipe = pipeName(*job);
    // Declared before the listener, whose callback holds a reference to it, and therefore
    // destroyed after it.
    Messages got;
    NotificationListener listener(*job, NotificationListener::Kind::Pipe, {pipe},
                                  [&](const QString&, const QVariantList& v) { got.add(v); });
    listener.start();
    run(*job, QStringLiteral("call oxa_background.eksempeljobb(:steps, 30)"),
        {{QStringLiteral("steps"), DataType::Integer, steps}});
    // a start message, one per step, and the last status
    ASSERT_TRUE(waitUntil([&] { return got.all().size() >= size_t(steps + 2); }, 10000));
    listener.stop();

    QStringList logLines;
    std::vector<double> percents;
    int statuses = 0;
    for (const QVariantList& m : got.all()) {
      // Checked before the loop, which reads m[i + 1] for each kind at m[i].
      ASSERT_EQ(m.size() % 2, 0) << "items come in pairs";
      for (qsizetype i = 0; i < m.size(); i += 2) {
        bool ok = false;
        const int kind = m[i].toInt(&ok);
        ASSERT_TRUE(ok) << "the kind is a number";
        switch (kind) {
          case 0:
            ++statuses;
            EXPECT_FALSE(m[i + 1].toString().isEmpty());
            break;
          case 1:
            percents.push_back(m[i + 1].toDouble(&ok));
            EXPECT_TRUE(ok);
            break;
          case 2: logLines << m[i + 1].toString(); break;
          default: ADD_FAILURE() << "kind " << kind;
        }
      }
    }
    // With 4 steps this means 6 statuses, 5 log lines and 5 percents; the last status comes
    // without a log line or percent of its own.
    EXPECT_EQ(statuses, steps + 2);
    EXPECT_EQ(logLines.size(), steps + 1);
    // This one stops the test on failure, because front() and back() must not be called on an
    // empty vector.
    ASSERT_EQ(percents.size(), size_t(steps + 1));
    EXPECT_DOUBLE_EQ(percents.front(), 0.0);
    EXPECT_DOUBLE_EQ(percents.back(), 100.0);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  }
}

// Stopping a job breaks its statement; the program tells that by the cancel code.
TEST(BackgroundTest, JobCanBeStopped) {
  auto job = registrator();
  const QString pipe = pipeName(*job);
  Messages got;
  NotificationListener listener(*job, NotificationListener::Kind::Pipe, {pipe},
                                [&](const QString&, const QVariantList& v) { got.add(v); });
  listener.start();
  std::atomic<int> code{0};
  // The call blocks until the job ends, so it needs a thread of its own while this one waits and
  // breaks it.
  std::thread worker([&] {
    try {
      run(*job, QStringLiteral("call oxa_background.eksempeljobb(200, 100)"));
    } catch (const DbError& e) {
      code = e.code();
    }
  });
  // Two messages show that the statement is under way, so the break has something to stop.
  ASSERT_TRUE(waitUntil([&] { return got.all().size() >= 2; }, 10000));
  job->breakExecution();
  worker.join();
  listener.stop();
  EXPECT_EQ(code.load(), ErrorCode::Cancelled);
  // A full run of 200 steps would send 202 messages, so fewer than 200 means it was cut short.
  EXPECT_LT(got.all().size(), 200u);
}
