/*
 * Runs a job's work on its own thread and brings the outcome back to the thread the job belongs
 * to. start() turns whatever the work throws into a result and posts workEnded, which joins the
 * thread, stores the result and emits finished. Cancelling only sets a flag that the work has to
 * look at.
 */
#include "OXA_Job.h"

#include <QtCore/QMetaObject>

#include <chrono>

namespace oxa {

TOxaJob::TOxaJob(QObject* parent) : QObject(parent) {}

TOxaJob::~TOxaJob() { stopWork(); }

void TOxaJob::stopWork() {
  cancel();
  if (m_thread.joinable()) m_thread.join();
}

void TOxaJob::start() {
  // After workEnded the thread is joined and no longer joinable, so the stored result is what then
  // bars a second start.
  OXA_ASSERT_MSG(!m_thread.joinable() && m_result == Result::NotDone, QStringLiteral("A job runs once"));
  m_running = true;
  m_thread = std::thread([this] {
    Result result = Result::Done;
    QString error;
    try {
      run();
      // Work that returns normally after a cancel counts as stopped, even if it got through all
      // its steps.
      if (m_cancelled.load()) result = Result::Stopped;
    } catch (const EAbort&) {
      result = Result::Stopped;
    } catch (const Exception& e) {
      result = Result::Failed;
      error = e.message();
    } catch (const std::exception& e) {
      result = Result::Failed;
      error = QString::fromLocal8Bit(e.what());
    } catch (...) {
      result = Result::Failed;
      error = QStringLiteral("Ukjent feil i bakgrunnsjobben");
    }
    {
      // Set under the mutex, so a waiter cannot miss the signal between testing the condition and
      // going to sleep.
      std::lock_guard lock(m_endMutex);
      m_workEnded = true;
    }
    m_endSignal.notify_all();
    // The result reaches the job's own thread as an event: were the job gone by then, Qt drops
    // the event with it.
    QMetaObject::invokeMethod(
        this, [this, result, error] { workEnded(result, error); }, Qt::QueuedConnection);
  });
}

void TOxaJob::cancel() { m_cancelled = true; }

bool TOxaJob::waitForWork(int msecs) {
  std::unique_lock lock(m_endMutex);
  // The second test lets a job that was never started answer at once instead of blocking for good.
  const auto ended = [this] { return m_workEnded || !m_running; };
  if (msecs < 0) {
    m_endSignal.wait(lock, ended);
    return true;
  }
  return m_endSignal.wait_for(lock, std::chrono::milliseconds(msecs), ended);
}

void TOxaJob::workEnded(Result result, const QString& error) {
  if (m_thread.joinable()) m_thread.join();
  deliverProgress();
  m_running = false;
  m_result = result;
  m_errorText = error;
  Q_EMIT finished(this);
}

void TOxaJob::setProgress(qint64 done, qint64 total) {
  m_done = done;
  m_total = total;
  // While a delivery is pending, later calls only overwrite the numbers: 1, 2 and 3 of 10 set
  // before the GUI gets round to it arrive as one signal with 3 of 10.
  if (m_progressPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { deliverProgress(); }, Qt::QueuedConnection);
}

void TOxaJob::deliverProgress() {
  // The flag is cleared before the numbers are read, so a call that comes in meanwhile posts a new
  // delivery and its values are not lost.
  if (!m_progressPosted.exchange(false)) return;
  Q_EMIT progressChanged(m_done.load(), m_total.load());
}

void TOxaJob::setStatus(const QString& text) {
  QMetaObject::invokeMethod(
      this, [this, text] { Q_EMIT statusChanged(text); }, Qt::QueuedConnection);
}

void TOxaJob::checkCancelled() const {
  if (m_cancelled.load()) throw EAbort();
}

}  // namespace oxa
