// What the session tells others without being asked: that its pending work may have changed
// (pendingWorkChanged, on its own thread once an operation is done) and the notifications of the
// channels it listens to. Apart because it runs outside any statement, from the event loop.
#include "db/Session.h"
#include "db/Session_Imp.h"

#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <poll.h>

namespace oxa::db {

using namespace session_imp;

Session::WorkState Session::knownWork() const {
  if (!transactionOpen()) return {};
  if (m_workIn == m_transactionNumber) return {1, m_transactionNumber, 0};
  if (m_workAskedIn == m_transactionNumber && m_workAskedAt == m_pipelinesRun)
    return {m_workAsked ? 1 : 2, m_transactionNumber, 0};
  return {3, m_transactionNumber, m_pipelinesRun};
}

bool Session::serverSpoke() const {
  if (!m_conn || m_busy || m_readingOnSession || m_sentReads || readEndOnItsWay(m_conn)) return false;
  pollfd p{PQsocket(m_conn), POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

void Session::dataSetWorkChanged() {
  m_dataSetsTold = true;
  tellLater();
}

void Session::tellLater() {
  // One tell on its way at a time, whatever happens before it comes; without an event loop there
  // is nobody to tell.
  if (!QCoreApplication::instance() || m_tellPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { tellWork(); }, Qt::QueuedConnection);
}

void Session::tellWork() {
  m_tellPosted = false;
  // An operation still holds the session (another thread's, or the one this thread waits in):
  // its end tells again.
  if (!m_mutex.try_lock()) return;
  if (m_mutex.depth() > 1 || m_busy) {
    m_mutex.unlockQuietly();
    return;
  }
  const WorkState now = knownWork();
  m_mutex.unlockQuietly();
  const bool dataSets = m_dataSetsTold.exchange(false);
  if (now == m_told && !dataSets) return;
  m_told = now;
  Q_EMIT pendingWorkChanged();
}

bool Session::waitForNotifications(int timeoutMs, std::vector<std::pair<QString, QString>>* received) {
  int fd;
  {
    std::lock_guard lock(m_mutex);
    if (!isConnected()) return false;
    fd = PQsocket(m_conn);
  }
  // A listener that waits without a time-out names a descriptor that ends the wait when it becomes
  // readable (its stop writes to it), in the dynamic property "notificationWakeFd", set before the
  // first wait and left alone while one runs.
  bool named = false;
  const int wakeFd = property("notificationWakeFd").toInt(&named);
  const bool wakes = named && wakeFd >= 0;
  pollfd p[2] = {{fd, POLLIN, 0}, {wakes ? wakeFd : -1, POLLIN, 0}};
  if (poll(p, wakes ? 2 : 1, timeoutMs) < 0) return true;  // interrupted: the caller asks again
  std::lock_guard lock(m_mutex);
  if (!m_conn || !PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK) return false;
  while (PGnotify* n = PQnotifies(m_conn)) {
    received->emplace_back(QString::fromUtf8(n->relname), QString::fromUtf8(n->extra));
    PQfreemem(n);
  }
  return true;
}

}  // namespace oxa::db
