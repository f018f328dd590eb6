// A result sent ahead of its open on a reading connection of its own, so that a window's first
// rows are on their way while the window is still being built. Apart because it runs on
// whichever thread asks and answers only once the result is opened.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/OpenAhead.h"
#include "db/Session_Imp.h"

#include <algorithm>
#include <utility>

#include <poll.h>

namespace oxa::db {

using namespace session_imp;

namespace {

// Waits for the answer to the end of a reading connection's last transaction when it is still on
// its way, for a use that cannot go right behind it; false when the connection cannot be used
// again.
static bool settled(PGconn* conn) {
  settleReadEnd(conn);
  return PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

}  // namespace

void openCursorAhead(Session* session, const QByteArray& sql, int firstRows, bool readOnly, const QString& schema) {
  if (session) session->startAhead(sql, firstRows, readOnly, schema);
}

void cancelOpenAhead(Session* session) noexcept {
  if (session) session->cancelAhead();
}

bool openAheadPending(Session* session, const QByteArray& sql, int firstRows, bool readOnly) {
  return session && session->aheadPending(sql, firstRows, readOnly);
}

int openAheadSocket(Session* session) { return session ? session->aheadSocket() : -1; }

bool openAheadArrived(Session* session) { return !session || session->pollAhead(); }

void Session::startAhead(const QByteArray& sql, int firstRows, bool readOnly, const QString& schema) {
  cancelAhead();
  std::lock_guard lock(d->mutex);
  // Read-only results outside a transaction only: others are read where the session's change is.
  if (!readOnly || firstRows <= 0 || !isConnected() || d->transactionOpen() || d->busy) return;
  d->dropIdleReaders();
  Reader* found = nullptr;
  for (size_t i = 0; i < d->readers.size() && !found;) {
    Reader& r = *d->readers[i];
    if (r.inUse) ++i;
    else if (!settled(r.conn) || !stillConnected(r.conn)) d->dropReader(r);
    else found = &r;
  }
  if (!found) {
    auto r = std::make_unique<Reader>();
    try {
      r->conn = d->openConnection();
    } catch (const DbError&) {
      return;  // the open meets the same trouble and tells it
    }
    r->cancel = PQgetCancel(r->conn);
    found = r.get();
    std::lock_guard cl(d->cancelMutex);
    d->readers.push_back(std::move(r));
  }
  auto a = std::make_unique<Ahead>();
  a->sql = sql;
  a->firstRows = firstRows;
  a->reader = found;
  a->settingsVersion = d->settingsVersion;
  const QByteArray path = schema.trimmed().isEmpty() ? QByteArray() : d->searchPathFor(schema.trimmed());
  if (!path.isEmpty() && path != d->pathInForce()) a->awaitedPath = path;
  a->cursor = std::make_unique<Cursor>();
  a->cursor->name = uniqueName("oxa_c");
  a->cursor->sql = sql;
  a->cursor->readOnly = true;
  a->cursor->reader = found;
  std::vector<Command> cmds;
  if (found->settingsVersion != d->settingsVersion || !a->awaitedPath.isEmpty()) {
    a->settings = d->settingsBinds(a->awaitedPath);
    a->roles = d->rolesBinds();
    cmds.push_back({kSetSettings, &a->settings});
    if (!a->roles.empty()) cmds.push_back({kSetRoles, &a->roles});
  }
  a->beginAt = int(cmds.size());
  cmds.push_back({"BEGIN READ ONLY"});
  cmds.push_back({"DECLARE " + a->cursor->name + " NO SCROLL CURSOR FOR " + sql});
  a->fetchAt = int(cmds.size());
  cmds.push_back({fetchStatement(a->cursor->name, firstRows)});
  a->commands = int(cmds.size());
  a->out.results.resize(cmds.size());
  found->inUse = true;
  if (!d->sendPipeline(found->conn, cmds)) {
    d->dropReader(*found);
    return;
  }
  // Until the session has the path it was sent with, the connection has settings of neither.
  found->settingsVersion = a->awaitedPath.isEmpty() ? d->settingsVersion : 0;
  d->ahead = std::move(a);
}

bool Session::aheadPending(const QByteArray& sql, int firstRows, bool readOnly) {
  std::lock_guard lock(d->mutex);
  return d->ahead && readOnly && d->ahead->sql == sql && d->ahead->firstRows == firstRows &&
         d->ahead->settingsVersion == d->settingsVersion && d->ahead->awaitedPath.isEmpty();
}

int Session::aheadSocket() {
  std::lock_guard lock(d->mutex);
  return d->ahead ? PQsocket(d->ahead->reader->conn) : -1;
}

// Takes in what has come of the round trip without waiting; true once all of it has (or the
// connection went).
bool Session::pollAhead() {
  std::lock_guard lock(d->mutex);
  if (!d->ahead) return true;
  Ahead& a = *d->ahead;
  PGconn* conn = a.reader->conn;
  if (!a.complete && !PQconsumeInput(conn)) a.complete = a.out.lost = true;
  while (!a.complete && !PQisBusy(conn)) {
    PGresult* r = PQgetResult(conn);
    if (!r) {
      if (PQstatus(conn) != CONNECTION_OK) a.complete = a.out.lost = true;
      ++a.current;
      continue;
    }
    const auto st = PQresultStatus(r);
    if (st == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      PQexitPipelineMode(conn);
      a.complete = true;
    } else if (st == PGRES_FATAL_ERROR && a.out.failedAt < 0) {
      a.out.failedAt = std::min(a.current, a.commands - 1);
      a.out.error = Result(r);
    } else if ((st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) && a.current < a.commands) {
      a.out.results[size_t(a.current)] = Result(r);
    } else {
      PQclear(r);
    }
  }
  if (!a.complete && PQstatus(conn) != CONNECTION_OK) a.complete = a.out.lost = true;
  return a.complete;
}

// Waits until the whole answer is in.
void Session::Imp::awaitAhead() {
  while (!q.pollAhead()) {
    pollfd p{q.aheadSocket(), POLLIN, 0};
    poll(&p, 1, 100);
  }
}

// Lets a result started ahead go: stopped on its own connection when it still runs, its answer
// read to the end, its transaction ended.
void Session::cancelAhead() noexcept {
  std::lock_guard lock(d->mutex);
  if (!d->ahead) return;
  if (!pollAhead()) {
    std::lock_guard cl(d->cancelMutex);
    char err[256];
    if (d->ahead->reader->cancel) PQcancel(d->ahead->reader->cancel, err, sizeof err);
  }
  d->awaitAhead();
  std::unique_ptr<Ahead> a = std::move(d->ahead);
  if (a->out.lost) {
    d->dropReader(*a->reader);
    return;
  }
  if (a->out.failedAt >= 0 && a->out.failedAt < a->beginAt) a->reader->settingsVersion = 0;
  d->finishCursor(*a->cursor);
}

// The cursor of the result started ahead when it is the one asked for: its number, or 0 when its
// first rows were all; -1 when it is not (and it is let go).
int Session::Imp::takeAhead(const QByteArray& sql, const std::vector<BoundValue>& params, int firstRows, bool readOnly,
                            Result* first) {
  std::lock_guard lock(mutex);
  if (!ahead) return -1;
  if (!params.empty() || !readOnly || ahead->sql != sql || ahead->firstRows != firstRows ||
      ahead->settingsVersion != settingsVersion || !ahead->awaitedPath.isEmpty()) {
    q.cancelAhead();
    return -1;
  }
  awaitAhead();
  std::unique_ptr<Ahead> a = std::move(ahead);
  Cursor& c = *a->cursor;
  if (a->out.lost) {
    dropReader(*a->reader);
    raiseResultLost();
  }
  if (a->out.failedAt >= 0) {
    if (a->out.failedAt < a->beginAt) a->reader->settingsVersion = 0;
    finishCursor(c);
    raiseFrom(a->reader->conn, a->out.error.get());
  }
  *first = std::move(a->out.results[size_t(a->fetchAt)]);
  c.rows = first->rowCount();
  if (c.rows < firstRows) {
    finishCursor(c);
    return 0;
  }
  const int id = ++cursorCounter;
  cursors.emplace(id, std::move(a->cursor));
  return id;
}

}  // namespace oxa::db
