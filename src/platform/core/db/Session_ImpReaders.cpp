// The reading connections: a connection of the session for each result read on demand, taken
// with the session's settings, let go when idle, and the end of their read-only transactions.
// Apart from the cursors because their life (idle time, settings version) is not a cursor's.
#include "db/Session.h"
#include "db/Session_Imp.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>

#include <poll.h>

namespace oxa::db {

using namespace session_imp;

namespace {

// A reading connection is a server process of its own; one that no result has used for this long
// is let go, so that an idle user holds no more of the server's connections than his sessions.
std::atomic<int> g_readerIdleMs{30 * 1000};

}  // namespace

namespace session_imp {

bool stillConnected(PGconn* conn) {
  pollfd p{PQsocket(conn), POLLIN, 0};
  if (poll(&p, 1, 0) > 0) PQconsumeInput(conn);
  return PQstatus(conn) == CONNECTION_OK;
}

bool sendReadEnd(PGconn* conn) noexcept {
  // The server ends the transaction as soon as it reads the end, and no one waits for its answer
  // alone.
  if (PQenterPipelineMode(conn) && PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
      PQpipelineSync(conn))
    return true;
  settleReadEnd(conn);
  return PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

// A failed end has ended the transaction all the same.
bool takeReadEndAnswer(PGconn* conn) noexcept {
  while (PGresult* r = PQgetResult(conn)) PQclear(r);
  return takePipelineSync(conn);
}

bool settleReadEnd(PGconn* conn) noexcept {
  if (!conn || !readEndOnItsWay(conn)) return false;
  if (PQstatus(conn) == CONNECTION_OK && takeReadEndAnswer(conn)) PQexitPipelineMode(conn);
  if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE) PQclear(PQexec(conn, "ROLLBACK"));
  return true;
}

}  // namespace session_imp

void Session::setReaderIdleTime(int ms) { g_readerIdleMs = ms; }

int Session::readerIdleTime() { return g_readerIdleMs; }

int Session::readerCount() {
  std::lock_guard lock(d->mutex);
  return int(d->readers.size());
}

// Closes the reading connections that have been idle for the reader idle time.
void Session::Imp::dropIdleReaders() {
  const int limit = q.readerIdleTime();
  if (limit < 0) return;
  const auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < readers.size();) {
    Reader& r = *readers[i];
    if (!r.inUse && now - r.idleSince >= std::chrono::milliseconds(limit)) dropReader(r);
    else ++i;
  }
}

// An idle reading connection is to be closed in time, whether or not the session is used again:
// the session's own thread looks at it then. Any thread may ask, holding the session.
void Session::Imp::watchIdleReaders() {
  if (q.readerIdleTime() < 0 || !QCoreApplication::instance()) return;  // else at the next result
  if (readerWatch.exchange(true)) return;                               // a look is due already, and looks again after
  QMetaObject::invokeMethod(
      &q, [this] { checkIdleReaders(); }, Qt::QueuedConnection);
}

// On the session's thread: closes what has been idle long enough and looks again when the next
// one will have been. A statement of another thread is not waited for: the look comes again soon.
void Session::Imp::checkIdleReaders() {
  int next = 100;
  {
    std::unique_lock lock(mutex, std::try_to_lock);
    if (lock.owns_lock()) {
      dropIdleReaders();
      const int limit = q.readerIdleTime();
      const auto now = std::chrono::steady_clock::now();
      next = -1;
      for (const auto& r : readers) {
        if (r->inUse || limit < 0) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(r->idleSince +
                                                                                std::chrono::milliseconds(limit) - now);
        const int ms = int(std::max<qint64>(1, left.count()));
        next = next < 0 ? ms : std::min(next, ms);
      }
      // Cleared while the session is held: a reading connection let go after this asks anew.
      if (next < 0) readerWatch = false;
    }
  }
  if (next < 0) return;
  if (!readerTimer) {
    readerTimer = new QTimer(&q);
    readerTimer->setSingleShot(true);
    QObject::connect(readerTimer, &QTimer::timeout, &q, [this] { checkIdleReaders(); });
  }
  readerTimer->start(next);
}

Session::Reader& Session::Imp::takeReader() {
  dropIdleReaders();
  Reader* found = nullptr;
  for (size_t i = 0; i < readers.size() && !found;) {
    Reader& r = *readers[i];
    if (r.inUse) {
      ++i;
    } else if (!stillConnected(r.conn)) {
      // The end of its last transaction may still be on its way: the next round trip goes right
      // behind it and takes its answer first (see runPipeline), instead of waiting for it here.
      dropReader(r);
    } else {
      found = &r;
    }
  }
  if (!found) {
    auto r = std::make_unique<Reader>();
    r->conn = openConnection();
    r->cancel = PQgetCancel(r->conn);
    found = r.get();
    std::lock_guard cl(cancelMutex);
    readers.push_back(std::move(r));
  }
  found->inUse = true;
  if (found->settingsVersion != settingsVersion) {
    // The reading connection follows the session's schema, roles and module name.
    const std::vector<BoundValue> settings = settingsBinds();
    const std::vector<BoundValue> roles = rolesBinds();
    std::vector<Command> cmds{{kSetSettings, &settings}};
    if (!roles.empty()) cmds.push_back({kSetRoles, &roles});
    const Pipeline out = runPipeline(found->conn, cmds);
    if (out.lost) {
      dropReader(*found);
      raiseConnectionError();
    }
    if (out.failedAt >= 0) {
      found->inUse = false;
      raiseFrom(found->conn, out.error.get());
    }
    found->settingsVersion = settingsVersion;
  }
  return *found;
}

void Session::Imp::releaseReader(Reader& r) {
  r.inUse = false;
  r.idleSince = std::chrono::steady_clock::now();
  // One idle reading connection is kept for the next result, for the reader idle time; more are
  // let go at once.
  int idle = 0;
  for (const auto& x : readers) idle += x->inUse ? 0 : 1;
  if (idle > 1 || q.readerIdleTime() == 0) {
    dropReader(r);
    return;
  }
  watchIdleReaders();
}

void Session::Imp::dropReader(Reader& r) {
  for (auto& c : cursors)
    if (c.second->reader == &r) c.second->reader = nullptr, c.second->transactionNumber = ~quint64(0);
  std::lock_guard cl(cancelMutex);
  for (auto it = readers.begin(); it != readers.end(); ++it)
    if (it->get() == &r) {
      if (r.cancel) PQfreeCancel(r.cancel);
      PQfinish(r.conn);
      readers.erase(it);
      break;
    }
}

void Session::Imp::dropAllReaders() {
  ahead.reset();
  cursors.clear();
  cursorsToClose.clear();
  std::lock_guard cl(cancelMutex);
  for (const auto& r : readers) {
    if (r->cancel) PQfreeCancel(r->cancel);
    PQfinish(r->conn);
  }
  readers.clear();
}

}  // namespace oxa::db
