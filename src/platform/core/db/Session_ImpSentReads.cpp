// Whole reads sent at once on the session's own connection, taken one after another, and several
// reads of one record read together in one round trip. Apart from the cursors since these reads
// come whole and hold the session busy until they are taken or let go.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/Session_Imp.h"

#include <functional>
#include <utility>

namespace oxa::db {

using namespace session_imp;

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

bool Session::readTogether(const std::vector<Read>& reads, std::vector<Result>* results) {
  results->clear();
  if (reads.empty()) return true;
  std::lock_guard lock(d->mutex);
  if (d->busy || d->ahead || !isConnected() || d->transactionOpen()) return false;
  for (const Read& r : reads)
    if (r.firstRows > 0 && d->fewRows.count(r.sql) == 0) return false;
  if (!d->cursorsToClose.empty()) d->closeCursorsLeft();
  ReadingOnSession reading(d->readingOnSession);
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
    BusyScope busy(d->busy);
    out = d->runPipeline(d->conn, cmds);
  }
  if (out.lost) d->raiseConnectionError();
  if (out.failedAt >= 0) {
    if (d->transactionOpen()) PQclear(PQexec(d->conn, "ROLLBACK"));
    return false;
  }
  for (size_t i = 0; i < reads.size(); ++i)
    if (reads[i].firstRows > 0 && out.results[i].rowCount() >= reads[i].firstRows) return false;
  results->reserve(reads.size());
  for (size_t i = 0; i < reads.size(); ++i) results->push_back(std::move(out.results[i]));
  return true;
}

bool Session::sendReads(const std::vector<QByteArray>& sqls) {
  std::lock_guard lock(d->mutex);
  if (sqls.empty() || d->sentReads || d->busy || !isConnected() || !d->cursorsToClose.empty()) return false;
  // The end of a read on the connection still on its way is taken first: the reads are a
  // pipeline of their own.
  settleReadEnd(d->conn);
  if (PQstatus(d->conn) != CONNECTION_OK || PQtransactionStatus(d->conn) != PQTRANS_IDLE) return false;
  if (!PQenterPipelineMode(d->conn)) return false;
  ++d->pipelinesRun;
  // Each read with a sync point of its own: a transaction of the server's own, read-only in the
  // connection's mode, whose failure is its alone.
  bool sent = true;
  for (const QByteArray& sql : sqls)
    sent = sent && PQsendQueryParams(d->conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
           PQpipelineSync(d->conn);
  d->sentReads = std::make_unique<SentReads>();
  d->sentReads->sqls = sqls;
  d->busy = true;
  if (!sent) {
    // What went may still be answered: read as far as the connection lets, then as not sent.
    dropReadsSent();
    return false;
  }
  return true;
}

bool Session::nextReadSentIs(const QByteArray& sql) {
  std::lock_guard lock(d->mutex);
  return d->sentReads && d->sentReads->next < d->sentReads->sqls.size() &&
         d->sentReads->sqls[d->sentReads->next] == sql;
}

Result Session::takeReadSent() {
  std::lock_guard lock(d->mutex);
  if (!d->sentReads || d->sentReads->next >= d->sentReads->sqls.size())
    throw DbError(QStringLiteral("Ingen lesing er sendt i forveien"), QStringLiteral("55000"));
  Result rows, error;
  const bool answered = session_imp::takeSentAnswer(
      d->conn, [this] { d->awaitResult(d->conn); }, &rows, &error);
  ++d->sentReads->next;
  if (!answered || d->sentReads->next == d->sentReads->sqls.size()) {
    if (answered) PQexitPipelineMode(d->conn);
    d->sentReads.reset();
    d->busy = false;
  }
  if (!answered) d->raiseConnectionError();
  if (error) d->raiseFrom(d->conn, error.get());
  return rows;
}

void Session::dropReadsSent() noexcept {
  std::lock_guard lock(d->mutex);
  if (!d->sentReads) return;
  bool answered = true;
  // Waited for without the wait hook: nothing of the program runs while they are read to the end.
  const auto wait = [] {};
  while (answered && d->sentReads->next < d->sentReads->sqls.size()) {
    Result rows, error;
    answered = session_imp::takeSentAnswer(d->conn, wait, &rows, &error);
    ++d->sentReads->next;
  }
  if (answered) PQexitPipelineMode(d->conn);
  d->sentReads.reset();
  d->busy = false;
}

void Session::receiveReadsSent() noexcept {
  std::lock_guard lock(d->mutex);
  // A failure here is the connection's: the next answer taken tells it.
  if (d->sentReads) PQconsumeInput(d->conn);
}

}  // namespace oxa::db
