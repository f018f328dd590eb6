/*
 * Runs functions as background jobs and checks what reaches the thread that started them:
 * progress, status, result and error text. The work sees only a Reporter, through which it reports
 * and learns of a stop, while the job's signals are recorded on the other side. Results are read
 * after waitUntil has seen the finished signal.
 */
#include "DbTestSupport.h"
#include "OXA_Job.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>

using namespace oxa;
using Reporter = TOxaFunctionJob::Reporter;

namespace {

// The handlers are connected without a receiver object, so they run on the thread that emits. That
// makes finishedOn proof of where the signal came from. They capture this, so the object must not
// move while the job can still emit.
struct Seen {
  QList<qint64> progress;
  QStringList status;
  int finished = 0;
  Qt::HANDLE finishedOn = nullptr;
  void watch(TOxaJob& job) {
    QObject::connect(&job, &TOxaJob::progressChanged, [this](qint64 done, qint64) { progress << done; });
    QObject::connect(&job, &TOxaJob::statusChanged, [this](const QString& s) { status << s; });
    QObject::connect(&job, &TOxaJob::finished, [this](TOxaJob*) {
      ++finished;
      finishedOn = QThread::currentThreadId();
    });
  }
};

TEST(JobTest, WorkRunsOffTheGuiThreadAndReportsBackOnIt) {
  Qt::HANDLE workedOn = nullptr;
  TOxaFunctionJob job([&](Reporter& r) {
    workedOn = QThread::currentThreadId();
    r.setStatus(QStringLiteral("Leser"));
    for (int i = 1; i <= 1000; ++i) r.setProgress(i, 1000);
  });
  Seen seen;
  seen.watch(job);
  job.start();
  EXPECT_TRUE(job.isRunning());
  ASSERT_TRUE(oxa::test::waitUntil([&] { return seen.finished > 0; }));
  EXPECT_NE(workedOn, QThread::currentThreadId());
  EXPECT_EQ(seen.finishedOn, QThread::currentThreadId());
  EXPECT_EQ(seen.finished, 1);
  EXPECT_EQ(job.result(), TOxaJob::Result::Done);
  EXPECT_FALSE(job.isRunning());
  EXPECT_EQ(seen.status, QStringList{QStringLiteral("Leser")});
  // A thousand steps do not each cost the GUI an event, and the last is never lost.
  ASSERT_FALSE(seen.progress.isEmpty());
  EXPECT_EQ(seen.progress.last(), 1000);
  // Progress may be merged on the way, so only the last value, 1000, is certain to arrive.
  EXPECT_LT(seen.progress.size(), 1000);
}

TEST(JobTest, AStopEndsTheWorkAtItsNextStepAndAFailureCarriesItsText) {
  const struct {
    const char* name;
    std::function<void(Reporter&)> work;
    bool cancel;
    TOxaJob::Result result;
    QString error;
  } cases[] = {
      {"stopped between steps",
       [](Reporter& r) {
         // The loop has no exit of its own: only checkCancelled can end it, by throwing. Such a
         // stop gives Stopped with an empty error text, not Failed.
         for (;;) {
           r.checkCancelled();
           QThread::yieldCurrentThread();
         }
       },
       true,
       TOxaJob::Result::Stopped,
       {}},
      {"failed", [](Reporter&) { throw Exception(QStringLiteral("Fila er ikke en TIFF")); }, false,
       TOxaJob::Result::Failed, QStringLiteral("Fila er ikke en TIFF")},
      {"a foreign exception", [](Reporter&) { throw std::runtime_error("boom"); }, false, TOxaJob::Result::Failed,
       QStringLiteral("boom")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOxaFunctionJob job(c.work);
    Seen seen;
    seen.watch(job);
    job.start();
    if (c.cancel) job.cancel();
    ASSERT_TRUE(oxa::test::waitUntil([&] { return seen.finished > 0; }));
    EXPECT_EQ(job.result(), c.result);
    EXPECT_EQ(job.errorText(), c.error);
  }
}

TEST(JobTest, AJobGoneBeforeItsWorkEndedStopsItAndTellsNobody) {
  std::atomic<bool> stopped{false};
  int finished = 0;
  {
    TOxaFunctionJob job([&](Reporter& r) {
      while (!r.isCancelled()) QThread::yieldCurrentThread();
      stopped = true;
    });
    QObject::connect(&job, &TOxaJob::finished, [&](TOxaJob*) { ++finished; });
    job.start();
  }
  // The flag is already set when the block ends, so destroying the job both requests the stop and
  // waits for the work. Without that wait the work would go on using captured locals.
  EXPECT_TRUE(stopped);
  // Gives a finished signal still in the queue its chance to arrive before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(finished, 0);
}

}  // namespace
