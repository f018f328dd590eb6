#include "db/Session.h"
#include "db/DbError.h"
#include "db/OpenAhead.h"
#include "db/Session_Imp.h"

#include <libpq-fe.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <functional>
#include <poll.h>

namespace oxa::db {

using namespace session_imp;

// ---------------------------------------------------------------------------------------------
// Results read on demand

// Whether a connection kept idle is still there: a server that ended it has said so on the socket.
static bool stillConnected(PGconn* conn) {
  pollfd p{PQsocket(conn), POLLIN, 0};
  if (poll(&p, 1, 0) > 0) PQconsumeInput(conn);
  return PQstatus(conn) == CONNECTION_OK;
}

// Waits for the answer to the end of a reading connection's last transaction when it is still on
// its way, for a use that cannot go right behind it; false when the connection cannot be used
// again.
static bool settled(PGconn* conn) {
  settleReadEnd(conn);
  return PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

namespace {
// A reading connection is a server process of its own; one that no result has used for this long
// is let go, so that an idle user holds no more of the server's connections than his sessions.
std::atomic<int> g_readerIdleMs{30 * 1000};
}  // namespace

void Session::setReaderIdleTime(int ms) { g_readerIdleMs = ms; }

int Session::readerIdleTime() { return g_readerIdleMs; }

quint64 Session::nextSerial() {
  static std::atomic<quint64> last{0};
  return ++last;
}

int Session::readerCount() {
  std::lock_guard lock(m_mutex);
  return int(m_readers.size());
}

bool Session::resultsOpen() {
  std::lock_guard lock(m_mutex);
  if (!m_cursors.empty() || !m_closeLater.empty() || m_ahead) return true;
  for (const auto& r : m_readers)
    if (r->inUse) return true;
  return false;
}

// Closes the reading connections that have been idle for the reader idle time.
void Session::dropIdleReaders() {
  const int limit = readerIdleTime();
  if (limit < 0) return;
  const auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < m_readers.size();) {
    Reader& r = *m_readers[i];
    if (!r.inUse && now - r.idleSince >= std::chrono::milliseconds(limit)) dropReader(r);
    else ++i;
  }
}

// An idle reading connection is to be closed in time, whether or not the session is used again:
// the session's own thread looks at it then. Any thread may ask, holding the session.
void Session::watchIdleReaders() {
  if (readerIdleTime() < 0 || !QCoreApplication::instance()) return;  // else at the next result
  if (m_readerWatch.exchange(true)) return;                           // a look is due already, and looks again after
  QMetaObject::invokeMethod(
      this, [this] { checkIdleReaders(); }, Qt::QueuedConnection);
}

// On the session's thread: closes what has been idle long enough and looks again when the next
// one will have been. A statement of another thread is not waited for: the look comes again soon.
void Session::checkIdleReaders() {
  int next = 100;
  {
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
      dropIdleReaders();
      const int limit = readerIdleTime();
      const auto now = std::chrono::steady_clock::now();
      next = -1;
      for (const auto& r : m_readers) {
        if (r->inUse || limit < 0) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(r->idleSince +
                                                                                std::chrono::milliseconds(limit) - now);
        const int ms = int(std::max<qint64>(1, left.count()));
        next = next < 0 ? ms : std::min(next, ms);
      }
      // Cleared while the session is held: a reading connection let go after this asks anew.
      if (next < 0) m_readerWatch = false;
    }
  }
  if (next < 0) return;
  if (!m_readerTimer) {
    m_readerTimer = new QTimer(this);
    m_readerTimer->setSingleShot(true);
    connect(m_readerTimer, &QTimer::timeout, this, [this] { checkIdleReaders(); });
  }
  m_readerTimer->start(next);
}

Session::Reader& Session::takeReader() {
  dropIdleReaders();
  Reader* found = nullptr;
  for (size_t i = 0; i < m_readers.size() && !found;) {
    Reader& r = *m_readers[i];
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
    std::lock_guard cl(m_cancelMutex);
    m_readers.push_back(std::move(r));
  }
  found->inUse = true;
  if (found->settingsVersion != m_settingsVersion) {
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
    found->settingsVersion = m_settingsVersion;
  }
  return *found;
}

void Session::releaseReader(Reader& r) {
  r.inUse = false;
  r.idleSince = std::chrono::steady_clock::now();
  // One idle reading connection is kept for the next result, for the reader idle time; more are
  // let go at once.
  int idle = 0;
  for (const auto& x : m_readers) idle += x->inUse ? 0 : 1;
  if (idle > 1 || readerIdleTime() == 0) {
    dropReader(r);
    return;
  }
  watchIdleReaders();
}

void Session::dropReader(Reader& r) {
  for (auto& c : m_cursors)
    if (c.second->reader == &r) c.second->reader = nullptr, c.second->transactionNumber = ~quint64(0);
  std::lock_guard cl(m_cancelMutex);
  for (auto it = m_readers.begin(); it != m_readers.end(); ++it)
    if (it->get() == &r) {
      if (r.cancel) PQfreeCancel(r.cancel);
      PQfinish(r.conn);
      m_readers.erase(it);
      break;
    }
}

void Session::dropAllReaders() {
  m_ahead.reset();
  m_cursors.clear();
  m_closeLater.clear();
  std::lock_guard cl(m_cancelMutex);
  for (const auto& r : m_readers) {
    if (r->cancel) PQfreeCancel(r->cancel);
    PQfinish(r->conn);
  }
  m_readers.clear();
}

// Declares the cursor where it belongs and fetches its first rows (after skipping those read
// before). Answers the rows; failedAt tells which step failed (0 the transaction, 1 the
// declaration, 2 the reading), -1 when none did.
Result Session::declareCursor(Cursor& c, int firstRows, qint64 skip, int* failedAt) {
  *failedAt = -1;
  const QByteArray declare = "DECLARE " + c.name + " NO SCROLL CURSOR FOR " + c.sql;
  const QByteArray move = "MOVE FORWARD " + QByteArray::number(skip) + " FROM " + c.name;
  const QByteArray fetch = fetchStatement(c.name, firstRows);
  std::vector<Command> cmds;
  PGconn* conn;
  if (transactionOpen()) {
    // A change is pending: the result must see it, so it is read in the change's transaction.
    c.reader = nullptr;
    c.transactionNumber = m_transactionNumber;
    conn = m_conn;
    cmds.push_back({"SAVEPOINT oxa_statement"});
    if (c.readOnly) cmds.push_back({"SET TRANSACTION READ ONLY"});
  } else {
    c.reader = &takeReader();
    conn = c.reader->conn;
    cmds.push_back({c.readWrite ? "BEGIN READ WRITE" : "BEGIN READ ONLY"});
  }
  const int first = int(cmds.size()) - 1;
  cmds.push_back({declare, &c.params});
  if (skip > 0) cmds.push_back({move});
  cmds.push_back({fetch});
  if (!c.reader) cmds.push_back({"RELEASE SAVEPOINT oxa_statement"});
  Pipeline out;
  {
    BusyScope busy(m_busy);
    out = runPipeline(conn, cmds);
  }
  if (out.lost) {
    if (!c.reader) raiseConnectionError();
    dropReader(*c.reader);
    raiseResultLost();
  }
  if (out.failedAt >= 0) {
    if (c.reader) {
      PQclear(PQexec(conn, "ROLLBACK"));
      releaseReader(*c.reader);
      c.reader = nullptr;
    } else {
      undoStatement(out);
    }
    *failedAt = out.failedAt <= first ? 0 : out.failedAt == first + 1 ? 1 : 2;
    raiseFrom(conn, out.error.get());
  }
  return std::move(out.results[size_t(first + 2 + (skip > 0 ? 1 : 0))]);
}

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
  std::lock_guard lock(m_mutex);
  // Read-only results outside a transaction only: others are read where the session's change is.
  if (!readOnly || firstRows <= 0 || !isConnected() || transactionOpen() || m_busy) return;
  dropIdleReaders();
  Reader* found = nullptr;
  for (size_t i = 0; i < m_readers.size() && !found;) {
    Reader& r = *m_readers[i];
    if (r.inUse) ++i;
    else if (!settled(r.conn) || !stillConnected(r.conn)) dropReader(r);
    else found = &r;
  }
  if (!found) {
    auto r = std::make_unique<Reader>();
    try {
      r->conn = openConnection();
    } catch (const DbError&) {
      return;  // the open meets the same trouble and tells it
    }
    r->cancel = PQgetCancel(r->conn);
    found = r.get();
    std::lock_guard cl(m_cancelMutex);
    m_readers.push_back(std::move(r));
  }
  auto a = std::make_unique<Ahead>();
  a->sql = sql;
  a->firstRows = firstRows;
  a->reader = found;
  a->settingsVersion = m_settingsVersion;
  const QByteArray path = schema.trimmed().isEmpty() ? QByteArray() : searchPathFor(schema.trimmed());
  if (!path.isEmpty() && path != pathInForce()) a->awaitedPath = path;
  a->cursor = std::make_unique<Cursor>();
  a->cursor->name = uniqueName("oxa_c");
  a->cursor->sql = sql;
  a->cursor->readOnly = true;
  a->cursor->reader = found;
  std::vector<Command> cmds;
  if (found->settingsVersion != m_settingsVersion || !a->awaitedPath.isEmpty()) {
    a->settings = settingsBinds(a->awaitedPath);
    a->roles = rolesBinds();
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
  if (!sendPipeline(found->conn, cmds)) {
    dropReader(*found);
    return;
  }
  // Until the session has the path it was sent with, the connection has settings of neither.
  found->settingsVersion = a->awaitedPath.isEmpty() ? m_settingsVersion : 0;
  m_ahead = std::move(a);
}

bool Session::aheadPending(const QByteArray& sql, int firstRows, bool readOnly) {
  std::lock_guard lock(m_mutex);
  return m_ahead && readOnly && m_ahead->sql == sql && m_ahead->firstRows == firstRows &&
         m_ahead->settingsVersion == m_settingsVersion && m_ahead->awaitedPath.isEmpty();
}

int Session::aheadSocket() {
  std::lock_guard lock(m_mutex);
  return m_ahead ? PQsocket(m_ahead->reader->conn) : -1;
}

// Takes in what has come of the round trip without waiting; true once all of it has (or the
// connection went).
bool Session::pollAhead() {
  std::lock_guard lock(m_mutex);
  if (!m_ahead) return true;
  Ahead& a = *m_ahead;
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
void Session::awaitAhead() {
  while (!pollAhead()) {
    pollfd p{aheadSocket(), POLLIN, 0};
    poll(&p, 1, 100);
  }
}

// Lets a result started ahead go: stopped on its own connection when it still runs, its answer
// read to the end, its transaction ended.
void Session::cancelAhead() noexcept {
  std::lock_guard lock(m_mutex);
  if (!m_ahead) return;
  if (!pollAhead()) {
    std::lock_guard cl(m_cancelMutex);
    char err[256];
    if (m_ahead->reader->cancel) PQcancel(m_ahead->reader->cancel, err, sizeof err);
  }
  awaitAhead();
  std::unique_ptr<Ahead> a = std::move(m_ahead);
  if (a->out.lost) {
    dropReader(*a->reader);
    return;
  }
  if (a->out.failedAt >= 0 && a->out.failedAt < a->beginAt) a->reader->settingsVersion = 0;
  finishCursor(*a->cursor);
}

// The cursor of the result started ahead when it is the one asked for: its number, or 0 when its
// first rows were all; -1 when it is not (and it is let go).
int Session::takeAhead(const QByteArray& sql, const std::vector<BoundValue>& params, int firstRows, bool readOnly,
                       Result* first) {
  std::lock_guard lock(m_mutex);
  if (!m_ahead) return -1;
  if (!params.empty() || !readOnly || m_ahead->sql != sql || m_ahead->firstRows != firstRows ||
      m_ahead->settingsVersion != m_settingsVersion || !m_ahead->awaitedPath.isEmpty()) {
    cancelAhead();
    return -1;
  }
  awaitAhead();
  std::unique_ptr<Ahead> a = std::move(m_ahead);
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
  const int id = ++m_cursorCounter;
  m_cursors.emplace(id, std::move(a->cursor));
  return id;
}

// A result expected to come whole with its first rows is read on the session's own connection
// (no change is pending there), as the statement alone: the connection's own read-only mode makes
// it a read-only transaction of its own that ends with the round trip, so the session is idle
// again at once and no second server process is woken for it. A transaction block around it
// would double the statements the server runs for every record a viewer steps to, and one
// statement sees one snapshot in any case. One that has more
// rows after all is read once more through a cursor, in a transaction of its own whose rest goes
// to a reading connection (see moveToReader).
//
// It is read as a plain query limited to the first fetch, not through a cursor: a cursor's
// declaration is parsed and planned afresh every time, where the plain query is prepared on the
// connection like every read it sends again (see sendPipeline), and a data set opened once per
// record (a viewer stepping on) would spend most of its time planning. The limit keeps the
// promise of a cursor that no more than the first fetch is read; a result that fills it is read
// once more through a cursor, so that the rest is read on demand exactly as it would have been.
// That read sees the server as it is then: what was read first is thrown away, not mixed in.
Result Session::Cursor::readOnSession(Session& s, Cursor& c, int firstRows, int* failedAt) {
  *failedAt = -1;
  ReadingOnSession reading(s.m_readingOnSession);
  Pipeline out;
  {
    BusyScope busy(s.m_busy);
    out = s.runPipeline(s.m_conn, {{limitedRead(c.sql, firstRows), &c.params}});
  }
  if (out.lost) s.raiseConnectionError();
  if (out.failedAt >= 0) {
    if (s.transactionOpen()) PQclear(PQexec(s.m_conn, "ROLLBACK"));
    const QString state = out.errorState();
    // A statement that wants to write (whether as it starts or as it reads its rows is known
    // only from the cursor), or one that the enclosing query does not take (a trailing
    // semicolon), is read through a cursor as before.
    if (state == u"25006" || state == u"42601") return readDeclared(s, c, firstRows, failedAt);
    *failedAt = 1;  // the statement, as in readDeclared
    s.raiseFrom(s.m_conn, out.error.get());
  }
  Result rows = std::move(out.results[0]);
  if (firstRows > 0 && rows.rowCount() >= firstRows) {
    // More rows than it used to have: read again through a cursor, in a transaction of its own.
    return readDeclared(s, c, firstRows, failedAt);
  }
  return rows;
}

// The query limited to the first fetch, as a query of its own that keeps the result's columns,
// their names and the tables they come from. The line breaks keep a comment at the end of the
// text from taking in what follows.
QByteArray Session::Cursor::limitedRead(const QByteArray& sql, int firstRows) {
  if (firstRows <= 0) return sql;
  return "select * from (\n" + sql + "\n) oxa_first limit " + QByteArray::number(firstRows);
}

// The result read through a cursor on the session's own connection, in a read-only transaction
// of its own: its first rows, and the rest handed on to a reading connection when there may be
// more. failedAt tells which step failed (0 the transaction, 1 the declaration, 2 the reading).
Result Session::Cursor::readDeclared(Session& s, Cursor& c, int firstRows, int* failedAt) {
  *failedAt = -1;
  const QByteArray declare = "DECLARE " + c.name + " NO SCROLL CURSOR FOR " + c.sql;
  const std::vector<Command> cmds{{"BEGIN READ ONLY ISOLATION LEVEL REPEATABLE READ"},
                                  {declare, &c.params},
                                  {fetchStatement(c.name, firstRows)}};
  Pipeline out;
  {
    BusyScope busy(s.m_busy);
    out = s.runPipeline(s.m_conn, cmds);
  }
  if (out.lost) s.raiseConnectionError();
  if (out.failedAt >= 0) {
    if (s.transactionOpen()) PQclear(PQexec(s.m_conn, "ROLLBACK"));
    *failedAt = out.failedAt;
    s.raiseFrom(s.m_conn, out.error.get());
  }
  Result rows = std::move(out.results[cmds.size() - 1]);
  if (firstRows > 0 && rows.rowCount() >= firstRows) moveToReader(s, c, rows.rowCount());
  if (!sendReadEnd(s.m_conn)) s.raiseConnectionError();
  return rows;
}

// A result read on the session's own connection that has more rows than its first fetch: the
// rest is read on a reading connection, in a read-only transaction that takes over the snapshot
// of the session's (so the rows go on exactly where they stopped), and the session's own
// transaction ends. When that fails the rows read stand and the result is told incomplete at its
// next fetch.
void Session::Cursor::moveToReader(Session& s, Cursor& c, qint64 skip) {
  Pipeline exported;
  {
    BusyScope busy(s.m_busy);
    exported = s.runPipeline(s.m_conn, {{"select pg_export_snapshot()"}});
  }
  if (exported.lost) s.raiseConnectionError();
  c.reader = nullptr;
  c.transactionNumber = ~quint64(0);  // lost, until a reading connection has it
  if (exported.failedAt >= 0 || exported.results[0].rowCount() != 1) return;
  QByteArray snapshot = PQgetvalue(exported.results[0].get(), 0, 0);
  snapshot.replace('\'', "''");
  Reader* reader = nullptr;
  try {
    reader = &s.takeReader();
  } catch (const DbError&) {
    return;
  }
  const std::vector<Command> cmds{{"BEGIN READ ONLY ISOLATION LEVEL REPEATABLE READ"},
                                  {"SET TRANSACTION SNAPSHOT '" + snapshot + "'"},
                                  {"DECLARE " + c.name + " NO SCROLL CURSOR FOR " + c.sql, &c.params},
                                  {"MOVE FORWARD " + QByteArray::number(skip) + " FROM " + c.name}};
  Pipeline out;
  {
    BusyScope busy(s.m_busy);
    out = s.runPipeline(reader->conn, cmds);
  }
  if (out.lost) {
    s.dropReader(*reader);
    return;
  }
  if (out.failedAt >= 0) {
    PQclear(PQexec(reader->conn, "ROLLBACK"));
    s.releaseReader(*reader);
    return;
  }
  c.reader = reader;
  c.transactionNumber = 0;
}

namespace session_imp {

bool sendReadEnd(PGconn* conn) noexcept {
  // The server ends the transaction as soon as it reads the end, and no one waits for its answer
  // alone.
  if (PQenterPipelineMode(conn) && PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
      PQpipelineSync(conn))
    return true;
  settleReadEnd(conn);
  return PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

bool takePipelineSync(PGconn* conn) noexcept {
  for (int spins = 0;; ++spins) {
    PGresult* r = PQgetResult(conn);
    if (!r) {
      if (PQstatus(conn) != CONNECTION_OK || spins > 4) return false;
      continue;
    }
    const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
    if (sync) return true;
  }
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

int Session::openCursor(const QByteArray& sql, const std::vector<BoundValue>& params, int firstRows, bool readOnly,
                        Result* first) {
  {
    const int cursor = takeAhead(sql, params, firstRows, readOnly, first);
    if (cursor >= 0) return cursor;
  }
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (!m_closeLater.empty()) closeCursorsLeft();
  auto c = std::make_unique<Cursor>();
  c->name = uniqueName("oxa_c");
  c->sql = sql;
  c->params = params;
  c->readOnly = readOnly;
  int failedAt = -1;
  const bool onSession = !transactionOpen() && (firstRows <= 0 || m_fewRows.count(sql) > 0);
  try {
    *first = onSession ? Cursor::readOnSession(*this, *c, firstRows, &failedAt)
                       : declareCursor(*c, firstRows, 0, &failedAt);
  } catch (const DbError& e) {
    if (readOnly || e.sqlState() != u"25006" || failedAt < 1) throw;
    if (failedAt == 1) {
      // It locks or writes as it starts (SELECT ... FOR UPDATE): a change of the session, whole.
      *first = runProtected(sql, params);
      return 0;
    }
    // It writes as it reads its rows (a sequence value per row): a transaction of its own that
    // may write, still on the reading connection.
    c->readWrite = true;
    *first = declareCursor(*c, firstRows, 0, &failedAt);
  }
  c->rows = first->rowCount();
  const bool whole = firstRows <= 0 || c->rows < firstRows;
  if (firstRows > 0 && !whole) m_fewRows.erase(sql);
  if (firstRows > 0 && whole) {
    if (m_fewRows.size() >= 256) m_fewRows.clear();
    m_fewRows.insert(sql);
  }
  if (whole) {
    finishCursor(*c);
    return 0;
  }
  const int id = ++m_cursorCounter;
  m_cursors.emplace(id, std::move(c));
  return id;
}

bool Session::readTogether(const std::vector<Read>& reads, std::vector<Result>* results) {
  results->clear();
  if (reads.empty()) return true;
  std::lock_guard lock(m_mutex);
  if (m_busy || m_ahead || !isConnected() || transactionOpen()) return false;
  for (const Read& r : reads)
    if (r.firstRows > 0 && m_fewRows.count(r.sql) == 0) return false;
  if (!m_closeLater.empty()) closeCursorsLeft();
  ReadingOnSession reading(m_readingOnSession);
  std::vector<QByteArray> texts;
  texts.reserve(reads.size());
  // No transaction block: what comes before the pipeline's end is one transaction of the server's
  // own, read-only in the connection's mode, and a failed read leaves the session idle with the
  // rest skipped. Each read sees the server as it was when it started, as it would have read on
  // its own; a block around them would add two statements to every record a viewer steps to.
  std::vector<Command> cmds;
  cmds.reserve(reads.size());
  for (const Read& r : reads) {
    texts.push_back(Cursor::limitedRead(r.sql, r.firstRows));
    cmds.push_back({texts.back(), &r.params});
  }
  Pipeline out;
  {
    BusyScope busy(m_busy);
    out = runPipeline(m_conn, cmds);
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0) {
    if (transactionOpen()) PQclear(PQexec(m_conn, "ROLLBACK"));
    return false;
  }
  for (size_t i = 0; i < reads.size(); ++i)
    if (reads[i].firstRows > 0 && out.results[i].rowCount() >= reads[i].firstRows) return false;
  results->reserve(reads.size());
  for (size_t i = 0; i < reads.size(); ++i) results->push_back(std::move(out.results[i]));
  return true;
}

bool Session::sendReads(const std::vector<QByteArray>& sqls) {
  std::lock_guard lock(m_mutex);
  if (sqls.empty() || m_sentReads || m_busy || !isConnected() || !m_closeLater.empty()) return false;
  // The end of a read on the connection still on its way is taken first: the reads are a
  // pipeline of their own.
  settleReadEnd(m_conn);
  if (PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) != PQTRANS_IDLE) return false;
  if (!PQenterPipelineMode(m_conn)) return false;
  // Each read with a sync point of its own: a transaction of the server's own, read-only in the
  // connection's mode, whose failure is its alone.
  bool sent = true;
  for (const QByteArray& sql : sqls)
    sent = sent && PQsendQueryParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
           PQpipelineSync(m_conn);
  m_sentReads = std::make_unique<SentReads>();
  m_sentReads->sqls = sqls;
  m_busy = true;
  if (!sent) {
    // What went may still be answered: read as far as the connection lets, then as not sent.
    dropReadsSent();
    return false;
  }
  return true;
}

bool Session::nextReadSentIs(const QByteArray& sql) {
  std::lock_guard lock(m_mutex);
  return m_sentReads && m_sentReads->next < m_sentReads->sqls.size() && m_sentReads->sqls[m_sentReads->next] == sql;
}

namespace session_imp {
namespace {

// One read's answer up to its sync point: its rows, or its error. False when the connection went.
bool takeSentAnswer(PGconn* conn, const std::function<void()>& await, Result* rows, Result* error) {
  for (;;) {
    await();
    PGresult* r = PQgetResult(conn);
    if (!r) break;
    const auto st = PQresultStatus(r);
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) *rows = Result(r);
    else if (st == PGRES_FATAL_ERROR && !*error) *error = Result(r);
    else PQclear(r);
  }
  return takePipelineSync(conn);
}

}  // namespace
}  // namespace session_imp

Result Session::takeReadSent() {
  std::lock_guard lock(m_mutex);
  if (!m_sentReads || m_sentReads->next >= m_sentReads->sqls.size())
    throw DbError(QStringLiteral("Ingen lesing er sendt i forveien"), QStringLiteral("55000"));
  Result rows, error;
  const bool answered = session_imp::takeSentAnswer(
      m_conn, [this] { awaitResult(m_conn); }, &rows, &error);
  ++m_sentReads->next;
  if (!answered || m_sentReads->next == m_sentReads->sqls.size()) {
    if (answered) PQexitPipelineMode(m_conn);
    m_sentReads.reset();
    m_busy = false;
  }
  if (!answered) raiseConnectionError();
  if (error) raiseFrom(m_conn, error.get());
  return rows;
}

void Session::dropReadsSent() noexcept {
  std::lock_guard lock(m_mutex);
  if (!m_sentReads) return;
  bool answered = true;
  // Waited for without the wait hook: nothing of the program runs while they are read to the end.
  const auto wait = [] {};
  while (answered && m_sentReads->next < m_sentReads->sqls.size()) {
    Result rows, error;
    answered = session_imp::takeSentAnswer(m_conn, wait, &rows, &error);
    ++m_sentReads->next;
  }
  if (answered) PQexitPipelineMode(m_conn);
  m_sentReads.reset();
  m_busy = false;
}

void Session::receiveReadsSent() noexcept {
  std::lock_guard lock(m_mutex);
  // A failure here is the connection's: the next answer taken tells it.
  if (m_sentReads) PQconsumeInput(m_conn);
}

// The open cursor of the number, with the session ready to fetch from it.
Session::Cursor& Session::cursorToFetch(int cursor) {
  ensureConnected();
  ensureIdle();
  if (!m_closeLater.empty()) closeCursorsLeft();
  auto it = m_cursors.find(cursor);
  if (it == m_cursors.end()) raiseResultLost();
  return *it->second;
}

Result Session::fetchCursor(int cursor, int rows, bool* exhausted) {
  std::lock_guard lock(m_mutex);
  *exhausted = false;
  Cursor& c = cursorToFetch(cursor);
  auto it = m_cursors.find(cursor);
  try {
    const bool inSession = !c.reader;
    if (inSession && c.transactionNumber == ~quint64(0)) {
      // Its reading connection was ended by the server.
      m_cursors.erase(it);
      raiseResultLost();
    }
    Result r;
    if (inSession && c.transactionNumber != m_transactionNumber) {
      int failedAt = -1;
      r = declareCursor(c, rows, c.rows, &failedAt);
    } else {
      const QByteArray fetch = fetchStatement(c.name, rows);
      std::vector<Command> cmds;
      if (inSession) {
        cmds.push_back({"SAVEPOINT oxa_statement"});
        if (c.readOnly) cmds.push_back({"SET TRANSACTION READ ONLY"});
      }
      cmds.push_back({fetch});
      if (inSession) cmds.push_back({"RELEASE SAVEPOINT oxa_statement"});
      PGconn* conn = inSession ? m_conn : c.reader->conn;
      Pipeline out;
      {
        BusyScope busy(m_busy);
        out = runPipeline(conn, cmds);
      }
      if (out.lost) {
        if (!inSession) {
          dropReader(*c.reader);
          m_cursors.erase(cursor);
          raiseResultLost();
        }
        raiseConnectionError();
      }
      if (out.failedAt >= 0) {
        if (inSession) {
          undoStatement(out);
          if (out.errorState() == u"34000") {
            // Gone with a savepoint rolled back to: declared again in the same transaction.
            int failedAt = -1;
            r = declareCursor(c, rows, c.rows, &failedAt);
          } else {
            raiseFrom(conn, out.error.get());
          }
        } else {
          raiseFrom(conn, out.error.get());
        }
      } else {
        r = std::move(out.results[inSession ? cmds.size() - 2 : 0]);
      }
    }
    c.rows += r.rowCount();
    if (rows <= 0 || r.rowCount() < rows) {
      *exhausted = true;
      finishCursor(c);
      m_cursors.erase(cursor);
    }
    return r;
  } catch (const DbError& e) {
    // A cursor whose reading failed cannot go on.
    auto again = m_cursors.find(cursor);
    if (again != m_cursors.end()) {
      finishCursor(*again->second);
      m_cursors.erase(again);
    }
    throw;
  }
}

void session_imp::PartSizer::saw(const PGresult* part) {
  constexpr qint64 kPartBytes = 96 * 1024;
  constexpr int kMinRows = 50, kMaxRows = 4000;
  const int rows = std::min(PQntuples(part), 256), columns = PQnfields(part);
  if (rows == 0) return;
  // A row's message has seven bytes of its own and four for each value besides its text.
  qint64 bytes = qint64(rows) * (7 + 4 * qint64(columns));
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) bytes += PQgetlength(part, row, column);
  m_rowsSeen += rows;
  m_bytesSeen += bytes;
  m_rows = int(std::clamp<qint64>(kPartBytes * m_rowsSeen / m_bytesSeen, kMinRows, kMaxRows));
}

// On a reading connection the rest comes as parts, several asked for in each round trip until one
// comes short: the server puts each answer to a FETCH in a store of its own before it sends it,
// and one store of every row left outgrows its working memory and goes through a temporary file,
// which cost it twice the work of reading the rows. The parts are sized by PartSizer. In the
// session's transaction the rest is fetched at once as before, behind its savepoint.
std::vector<Result> Session::fetchCursorRest(int cursor) {
  std::lock_guard lock(m_mutex);
  std::vector<Result> parts;
  {
    auto it = m_cursors.find(cursor);
    if (it == m_cursors.end() || !it->second->reader) {
      bool exhausted = false;
      parts.push_back(fetchCursor(cursor, 0, &exhausted));
      return parts;
    }
  }
  Cursor& c = cursorToFetch(cursor);
  try {
    PartSizer sizer;
    for (bool more = true; more;) {
      const int partRows = sizer.rows();
      const std::vector<Command> cmds(PartSizer::kPartsARoundTrip, Command{fetchStatement(c.name, partRows)});
      Pipeline out;
      {
        BusyScope busy(m_busy);
        out = runPipeline(c.reader->conn, cmds);
      }
      if (out.lost) {
        dropReader(*c.reader);
        m_cursors.erase(cursor);
        raiseResultLost();
      }
      if (out.failedAt >= 0) raiseFrom(c.reader->conn, out.error.get());
      if (out.results.front()) sizer.saw(out.results.front().get());
      for (Result& r : out.results) {
        const int n = r.rowCount();
        c.rows += n;
        more = n == partRows;
        // The columns are known from the first part even when no row is left.
        if (n > 0 || parts.empty()) parts.push_back(std::move(r));
        if (!more) break;
      }
    }
  } catch (const DbError&) {
    auto again = m_cursors.find(cursor);
    if (again != m_cursors.end()) {
      finishCursor(*again->second);
      m_cursors.erase(again);
    }
    throw;
  }
  finishCursor(c);
  m_cursors.erase(cursor);
  return parts;
}

void Session::finishCursor(Cursor& c) noexcept {
  if (c.reader) {
    // Its transaction ends with it. The end is sent without waiting for the answer: the server
    // ends the transaction as soon as it reads it, and the connection's next round trip goes
    // right behind it and takes its answer first.
    Reader& r = *c.reader;
    if (PQstatus(r.conn) == CONNECTION_OK && sendReadEnd(r.conn)) {
      releaseReader(r);
    } else {
      dropReader(r);
    }
    c.reader = nullptr;
    c.transactionNumber = 0;
    return;
  }
  if (c.transactionNumber == m_transactionNumber && transactionOpen() && isConnected()) {
    try {
      runProtected("CLOSE " + c.name, {});
    } catch (const DbError&) {
      // Gone with a savepoint already: nothing left to free.
    }
  }
}

void Session::closeCursor(int cursor) noexcept {
  // A statement of another thread is waited for: the lock is the session's.
  std::lock_guard lock(m_mutex);
  auto it = m_cursors.find(cursor);
  if (it == m_cursors.end()) return;
  if (m_busy) {
    // Closed from a wait hook while a statement of this very thread is on its way: the cursor
    // goes as soon as that has ended, and counts as open until then.
    closeLater(cursor);
    return;
  }
  finishCursor(*it->second);
  m_cursors.erase(it);
}

void Session::closeLater(int cursor) {
  try {
    if (std::find(m_closeLater.begin(), m_closeLater.end(), cursor) != m_closeLater.end()) return;
    m_closeLater.push_back(cursor);
  } catch (const std::bad_alloc&) {
    return;  // left to the log-off
  }
  if (m_closeLater.size() == 1 && QCoreApplication::instance())
    QMetaObject::invokeMethod(
        this, [this] { closeCursorsLeft(); }, Qt::QueuedConnection);
}

// Closes the cursors whose close waited for a statement; on the session's thread, or at the
// session's next result. While the statement is still on its way, it looks again a moment later.
void Session::closeCursorsLeft() noexcept {
  {
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (lock.owns_lock() && !m_busy) {
      const std::vector<int> left = std::move(m_closeLater);
      m_closeLater.clear();
      for (int cursor : left) {
        auto it = m_cursors.find(cursor);
        if (it == m_cursors.end()) continue;
        finishCursor(*it->second);
        m_cursors.erase(it);
      }
      return;
    }
    if (lock.owns_lock() && m_closeLater.empty()) return;
  }
  if (QThread::currentThread() == thread()) QTimer::singleShot(50, this, [this] { closeCursorsLeft(); });
}

}  // namespace oxa::db
