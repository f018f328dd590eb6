// Results read on demand: a cursor declared on the session's own connection or on a reading
// connection, its first rows, the rest fetched in parts, and its close. Apart from the reading
// connections it borrows and from the session's transaction, which it survives.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/Session_Imp.h"

#include <algorithm>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>

namespace oxa::db {

using namespace session_imp;

bool Session::resultsOpen() {
  std::lock_guard lock(d->mutex);
  if (!d->cursors.empty() || !d->cursorsToClose.empty() || d->ahead) return true;
  for (const auto& r : d->readers)
    if (r->inUse) return true;
  return false;
}

// Declares the cursor where it belongs and fetches its first rows (after skipping those read
// before). Answers the rows; failedAt tells which step failed (0 the transaction, 1 the
// declaration, 2 the reading), -1 when none did.
Result Session::Imp::declareCursor(Cursor& c, int firstRows, qint64 skip, int* failedAt) {
  *failedAt = -1;
  const QByteArray declare = "DECLARE " + c.name + " NO SCROLL CURSOR FOR " + c.sql;
  const QByteArray move = "MOVE FORWARD " + QByteArray::number(skip) + " FROM " + c.name;
  const QByteArray fetch = fetchStatement(c.name, firstRows);
  std::vector<Command> cmds;
  PGconn* conn;
  if (transactionOpen()) {
    // A change is pending: the result must see it, so it is read in the change's transaction.
    c.reader = nullptr;
    c.transactionNumber = transactionNumber;
    conn = this->conn;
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
    BusyScope busy(this->busy);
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
  ReadingOnSession reading(s.d->readingOnSession);
  Pipeline out;
  {
    BusyScope busy(s.d->busy);
    out = s.d->runPipeline(s.d->conn, {{limitedRead(c.sql, firstRows), &c.params}});
  }
  if (out.lost) s.d->raiseConnectionError();
  if (out.failedAt >= 0) {
    if (s.d->transactionOpen()) PQclear(PQexec(s.d->conn, "ROLLBACK"));
    const QString state = out.errorState();
    // A statement that wants to write (whether as it starts or as it reads its rows is known
    // only from the cursor), or one that the enclosing query does not take (a trailing
    // semicolon), is read through a cursor as before.
    if (state == u"25006" || state == u"42601") return readDeclared(s, c, firstRows, failedAt);
    *failedAt = 1;  // the statement, as in readDeclared
    s.d->raiseFrom(s.d->conn, out.error.get());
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
    BusyScope busy(s.d->busy);
    out = s.d->runPipeline(s.d->conn, cmds);
  }
  if (out.lost) s.d->raiseConnectionError();
  if (out.failedAt >= 0) {
    if (s.d->transactionOpen()) PQclear(PQexec(s.d->conn, "ROLLBACK"));
    *failedAt = out.failedAt;
    s.d->raiseFrom(s.d->conn, out.error.get());
  }
  Result rows = std::move(out.results[cmds.size() - 1]);
  if (firstRows > 0 && rows.rowCount() >= firstRows) moveToReader(s, c, rows.rowCount());
  if (!sendReadEnd(s.d->conn)) s.d->raiseConnectionError();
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
    BusyScope busy(s.d->busy);
    exported = s.d->runPipeline(s.d->conn, {{"select pg_export_snapshot()"}});
  }
  if (exported.lost) s.d->raiseConnectionError();
  c.reader = nullptr;
  c.transactionNumber = ~quint64(0);  // lost, until a reading connection has it
  if (exported.failedAt >= 0 || exported.results[0].rowCount() != 1) return;
  QByteArray snapshot = PQgetvalue(exported.results[0].get(), 0, 0);
  snapshot.replace('\'', "''");
  Reader* reader = nullptr;
  try {
    reader = &s.d->takeReader();
  } catch (const DbError&) {
    return;
  }
  const std::vector<Command> cmds{{"BEGIN READ ONLY ISOLATION LEVEL REPEATABLE READ"},
                                  {"SET TRANSACTION SNAPSHOT '" + snapshot + "'"},
                                  {"DECLARE " + c.name + " NO SCROLL CURSOR FOR " + c.sql, &c.params},
                                  {"MOVE FORWARD " + QByteArray::number(skip) + " FROM " + c.name}};
  Pipeline out;
  {
    BusyScope busy(s.d->busy);
    out = s.d->runPipeline(reader->conn, cmds);
  }
  if (out.lost) {
    s.d->dropReader(*reader);
    return;
  }
  if (out.failedAt >= 0) {
    PQclear(PQexec(reader->conn, "ROLLBACK"));
    s.d->releaseReader(*reader);
    return;
  }
  c.reader = reader;
  c.transactionNumber = 0;
}

int Session::openCursor(const QByteArray& sql, const std::vector<BoundValue>& params, int firstRows, bool readOnly,
                        Result* first) {
  {
    const int cursor = d->takeAhead(sql, params, firstRows, readOnly, first);
    if (cursor >= 0) return cursor;
  }
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  d->ensureIdle();
  if (!d->cursorsToClose.empty()) d->closeCursorsLeft();
  auto c = std::make_unique<Cursor>();
  c->name = uniqueName("oxa_c");
  c->sql = sql;
  c->params = params;
  c->readOnly = readOnly;
  int failedAt = -1;
  const bool onSession = !d->transactionOpen() && (firstRows <= 0 || d->fewRows.count(sql) > 0);
  try {
    *first = onSession ? Cursor::readOnSession(*this, *c, firstRows, &failedAt)
                       : d->declareCursor(*c, firstRows, 0, &failedAt);
  } catch (const DbError& e) {
    if (readOnly || e.sqlState() != u"25006" || failedAt < 1) throw;
    if (failedAt == 1) {
      // It locks or writes as it starts (SELECT ... FOR UPDATE): a change of the session, whole.
      *first = d->runProtected(sql, params);
      return 0;
    }
    // It writes as it reads its rows (a sequence value per row): a transaction of its own that
    // may write, still on the reading connection.
    c->readWrite = true;
    *first = d->declareCursor(*c, firstRows, 0, &failedAt);
  }
  c->rows = first->rowCount();
  const bool whole = firstRows <= 0 || c->rows < firstRows;
  if (firstRows > 0 && !whole) d->fewRows.erase(sql);
  if (firstRows > 0 && whole) {
    if (d->fewRows.size() >= 256) d->fewRows.clear();
    d->fewRows.insert(sql);
  }
  if (whole) {
    d->finishCursor(*c);
    return 0;
  }
  const int id = ++d->cursorCounter;
  d->cursors.emplace(id, std::move(c));
  return id;
}

// The open cursor of the number, with the session ready to fetch from it.
Session::Cursor& Session::Imp::cursorToFetch(int cursor) {
  ensureConnected();
  ensureIdle();
  if (!cursorsToClose.empty()) closeCursorsLeft();
  auto it = cursors.find(cursor);
  if (it == cursors.end()) raiseResultLost();
  return *it->second;
}

Result Session::fetchCursor(int cursor, int rows, bool* exhausted) {
  std::lock_guard lock(d->mutex);
  *exhausted = false;
  Cursor& c = d->cursorToFetch(cursor);
  auto it = d->cursors.find(cursor);
  try {
    const bool inSession = !c.reader;
    if (inSession && c.transactionNumber == ~quint64(0)) {
      // Its reading connection was ended by the server.
      d->cursors.erase(it);
      d->raiseResultLost();
    }
    Result r;
    if (inSession && c.transactionNumber != d->transactionNumber) {
      int failedAt = -1;
      r = d->declareCursor(c, rows, c.rows, &failedAt);
    } else {
      const QByteArray fetch = fetchStatement(c.name, rows);
      std::vector<Command> cmds;
      if (inSession) {
        cmds.push_back({"SAVEPOINT oxa_statement"});
        if (c.readOnly) cmds.push_back({"SET TRANSACTION READ ONLY"});
      }
      cmds.push_back({fetch});
      if (inSession) cmds.push_back({"RELEASE SAVEPOINT oxa_statement"});
      PGconn* conn = inSession ? d->conn : c.reader->conn;
      Pipeline out;
      {
        BusyScope busy(d->busy);
        out = d->runPipeline(conn, cmds);
      }
      if (out.lost) {
        if (!inSession) {
          d->dropReader(*c.reader);
          d->cursors.erase(cursor);
          d->raiseResultLost();
        }
        d->raiseConnectionError();
      }
      if (out.failedAt >= 0) {
        if (inSession) {
          d->undoStatement(out);
          if (out.errorState() == u"34000") {
            // Gone with a savepoint rolled back to: declared again in the same transaction.
            int failedAt = -1;
            r = d->declareCursor(c, rows, c.rows, &failedAt);
          } else {
            d->raiseFrom(conn, out.error.get());
          }
        } else {
          d->raiseFrom(conn, out.error.get());
        }
      } else {
        r = std::move(out.results[inSession ? cmds.size() - 2 : 0]);
      }
    }
    c.rows += r.rowCount();
    if (rows <= 0 || r.rowCount() < rows) {
      *exhausted = true;
      d->finishCursor(c);
      d->cursors.erase(cursor);
    }
    return r;
  } catch (const DbError& e) {
    // A cursor whose reading failed cannot go on.
    auto again = d->cursors.find(cursor);
    if (again != d->cursors.end()) {
      d->finishCursor(*again->second);
      d->cursors.erase(again);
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
  std::lock_guard lock(d->mutex);
  std::vector<Result> parts;
  {
    auto it = d->cursors.find(cursor);
    if (it == d->cursors.end() || !it->second->reader) {
      bool exhausted = false;
      parts.push_back(fetchCursor(cursor, 0, &exhausted));
      return parts;
    }
  }
  Cursor& c = d->cursorToFetch(cursor);
  try {
    PartSizer sizer;
    for (bool more = true; more;) {
      const int partRows = sizer.rows();
      const std::vector<Command> cmds(PartSizer::kPartsARoundTrip, Command{fetchStatement(c.name, partRows)});
      Pipeline out;
      {
        BusyScope busy(d->busy);
        out = d->runPipeline(c.reader->conn, cmds);
      }
      if (out.lost) {
        d->dropReader(*c.reader);
        d->cursors.erase(cursor);
        d->raiseResultLost();
      }
      if (out.failedAt >= 0) d->raiseFrom(c.reader->conn, out.error.get());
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
    auto again = d->cursors.find(cursor);
    if (again != d->cursors.end()) {
      d->finishCursor(*again->second);
      d->cursors.erase(again);
    }
    throw;
  }
  d->finishCursor(c);
  d->cursors.erase(cursor);
  return parts;
}

void Session::Imp::finishCursor(Cursor& c) noexcept {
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
  if (c.transactionNumber == transactionNumber && transactionOpen() && q.isConnected()) {
    try {
      runProtected("CLOSE " + c.name, {});
    } catch (const DbError&) {
      // Gone with a savepoint already: nothing left to free.
    }
  }
}

void Session::closeCursor(int cursor) noexcept {
  // A statement of another thread is waited for: the lock is the session's.
  std::lock_guard lock(d->mutex);
  auto it = d->cursors.find(cursor);
  if (it == d->cursors.end()) return;
  if (d->busy) {
    // Closed from a wait hook while a statement of this very thread is on its way: the cursor
    // goes as soon as that has ended, and counts as open until then.
    d->closeLater(cursor);
    return;
  }
  d->finishCursor(*it->second);
  d->cursors.erase(it);
}

void Session::Imp::closeLater(int cursor) {
  try {
    if (std::find(cursorsToClose.begin(), cursorsToClose.end(), cursor) != cursorsToClose.end()) return;
    cursorsToClose.push_back(cursor);
  } catch (const std::bad_alloc&) {
    return;  // left to the log-off
  }
  if (cursorsToClose.size() == 1 && QCoreApplication::instance())
    QMetaObject::invokeMethod(
        &q, [this] { closeCursorsLeft(); }, Qt::QueuedConnection);
}

// Closes the cursors whose close waited for a statement; on the session's thread, or at the
// session's next result. While the statement is still on its way, it looks again a moment later.
void Session::Imp::closeCursorsLeft() noexcept {
  {
    std::unique_lock lock(mutex, std::try_to_lock);
    if (lock.owns_lock() && !busy) {
      const std::vector<int> left = std::move(cursorsToClose);
      cursorsToClose.clear();
      for (int cursor : left) {
        auto it = cursors.find(cursor);
        if (it == cursors.end()) continue;
        finishCursor(*it->second);
        cursors.erase(it);
      }
      return;
    }
    if (lock.owns_lock() && cursorsToClose.empty()) return;
  }
  if (QThread::currentThread() == q.thread()) QTimer::singleShot(50, &q, [this] { closeCursorsLeft(); });
}

}  // namespace oxa::db
