#pragma once
// Long work off the GUI thread: a batch upload, a split of a scanned file, a save of many pages.
// A job runs its work on a thread of its own and tells the GUI through queued signals: progress,
// a status line, and at the end its result (done, stopped, or failed with a text). The GUI asks it
// to stop; the work looks at that between its steps. No event loop runs inside the work, and the
// work never touches a widget.

#include "oxa_foundation_core_export.h"
#include "OXA_Basis.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace oxa {

class OXA_FOUNDATION_CORE_EXPORT TOxaJob : public QObject {
  Q_OBJECT
 public:
  enum class Result { NotDone, Done, Stopped, Failed };

  explicit TOxaJob(QObject* parent = nullptr);
  // Asks a running job to stop and waits for its work to end.
  ~TOxaJob() override;

  // Starts the work on a thread of its own; a job runs once.
  void start();
  // Asks the work to stop at its next step; thread-safe.
  void cancel();
  bool isCancelled() const { return m_cancelled.load(); }
  // From start() until finished() is emitted.
  bool isRunning() const { return m_running.load(); }
  Result result() const { return m_result; }
  // What failed, when the result is Failed.
  const QString& errorText() const { return m_errorText; }
  // Blocks the calling thread until the work has ended (not until finished() is delivered);
  // false when the time ran out. For tests and the program's end.
  bool waitForWork(int msecs = -1);

 Q_SIGNALS:
  void progressChanged(qint64 done, qint64 total);
  void statusChanged(const QString& text);
  // On the thread the job belongs to, once, after the work has ended.
  void finished(oxa::TOxaJob* job);

 protected:
  // The work, on the job's thread. It returns when done, raises to fail, and raises EAbort (see
  // checkCancelled) to stop; nothing it raises leaves the thread.
  virtual void run() = 0;
  // Thread-safe. Many calls close together reach the GUI as one, with the latest values.
  void setProgress(qint64 done, qint64 total);
  void setStatus(const QString& text);
  // Raises EAbort when the job was asked to stop.
  void checkCancelled() const;
  // Asks the work to stop and waits for it. A class that derives from this one calls it first in
  // its destructor: the work may use what that class holds, which is gone before this class's
  // destructor runs.
  void stopWork();

 private:
  void workEnded(Result result, const QString& error);
  void deliverProgress();

  std::thread m_thread;
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_progressPosted{false};
  std::atomic<qint64> m_done{0}, m_total{0};
  std::mutex m_endMutex;
  bool m_workEnded = false;
  std::condition_variable m_endSignal;
  std::atomic<bool> m_running{false};
  Result m_result = Result::NotDone;
  QString m_errorText;
};

// A job whose work is a function, given the job to report through.
class OXA_FOUNDATION_CORE_EXPORT TOxaFunctionJob : public TOxaJob {
  Q_OBJECT
 public:
  // The function may call report's setProgress, setStatus and checkCancelled.
  class Reporter {
   public:
    explicit Reporter(TOxaFunctionJob& job) : m_job(job) {}
    void setProgress(qint64 done, qint64 total) { m_job.setProgress(done, total); }
    void setStatus(const QString& text) { m_job.setStatus(text); }
    void checkCancelled() const { m_job.checkCancelled(); }
    bool isCancelled() const { return m_job.isCancelled(); }

   private:
    TOxaFunctionJob& m_job;
  };
  explicit TOxaFunctionJob(std::function<void(Reporter&)> work, QObject* parent = nullptr)
      : TOxaJob(parent), m_work(std::move(work)) {}
  ~TOxaFunctionJob() override { stopWork(); }

 protected:
  void run() override {
    Reporter r(*this);
    m_work(r);
  }

 private:
  std::function<void(Reporter&)> m_work;
};

}  // namespace oxa
