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

Session::WorkState Session::Imp::knownWork() const {
  if (!transactionOpen()) return {};
  if (workIn == transactionNumber) return {1, transactionNumber, 0};
  if (workAskedIn == transactionNumber && workAskedAt == pipelinesRun) return {workAsked ? 1 : 2, transactionNumber, 0};
  return {3, transactionNumber, pipelinesRun};
}

bool Session::Imp::serverSpoke() const {
  if (!conn || busy || readingOnSession || sentReads || readEndOnItsWay(conn)) return false;
  pollfd p{PQsocket(conn), POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

void Session::Imp::dataSetWorkChanged() {
  dataSetsTold = true;
  tellLater();
}

void Session::Imp::tellLater() {
  // The operation that held the session has ended: a lone row lock whose release it held up goes
  // now, before anything else can reach the connection, not at some later commit. Only when no
  // other operation holds the session (another thread's, or reads sent and not yet taken); the
  // end of that one comes back here.
  if (loneLockReleaseOwed && mutex.try_lock()) {
    const bool free = mutex.depth() == 1 && !busy && !readingOnSession;
    if (free) loneLockReleaseOwed = false;
    mutex.unlockQuietly();
    if (free) {
      try {
        q.releaseLoneLock();
      } catch (const std::exception&) {
        // The connection cannot answer (it is gone): a connection that is gone holds no lock, and
        // the next statement tells the user.
      }
    }
  }
  // One tell on its way at a time, whatever happens before it comes; without an event loop there
  // is nobody to tell.
  if (!QCoreApplication::instance() || tellPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      &q, [this] { tellWork(); }, Qt::QueuedConnection);
}

void Session::Imp::tellWork() {
  tellPosted = false;
  // An operation still holds the session (another thread's, or the one this thread waits in):
  // its end tells again.
  if (!mutex.try_lock()) return;
  if (mutex.depth() > 1 || busy) {
    mutex.unlockQuietly();
    return;
  }
  const WorkState now = knownWork();
  mutex.unlockQuietly();
  const bool dataSets = dataSetsTold.exchange(false);
  if (now == told && !dataSets) return;
  told = now;
  Q_EMIT q.pendingWorkChanged();
}

bool Session::waitForNotifications(int timeoutMs, std::vector<std::pair<QString, QString>>* received) {
  int fd;
  {
    std::lock_guard lock(d->mutex);
    if (!isConnected()) return false;
    fd = PQsocket(d->conn);
  }
  // A listener that waits without a time-out names a descriptor that ends the wait when it becomes
  // readable (its stop writes to it), in the dynamic property "notificationWakeFd", set before the
  // first wait and left alone while one runs.
  bool named = false;
  const int wakeFd = property("notificationWakeFd").toInt(&named);
  const bool wakes = named && wakeFd >= 0;
  pollfd p[2] = {{fd, POLLIN, 0}, {wakes ? wakeFd : -1, POLLIN, 0}};
  if (poll(p, wakes ? 2 : 1, timeoutMs) < 0) return true;  // interrupted: the caller asks again
  std::lock_guard lock(d->mutex);
  if (!d->conn || !PQconsumeInput(d->conn) || PQstatus(d->conn) != CONNECTION_OK) return false;
  while (PGnotify* n = PQnotifies(d->conn)) {
    received->emplace_back(QString::fromUtf8(n->relname), QString::fromUtf8(n->extra));
    PQfreemem(n);
  }
  return true;
}

}  // namespace oxa::db
