// Statements of the session's users: each run as a read, a change or as it is, and how it meets
// the transaction (a read outside one leaves none open, a change opens one, a failure inside one
// undoes only itself). Apart from the transaction's own control, which these only call.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/Session_Imp.h"

#include <functional>
#include <utility>

#include <QtCore/QRegularExpression>

namespace oxa::db {

using namespace session_imp;

namespace {

// Set by Session::BinaryResults and taken by the next statement of the thread's user: the
// session's own reads around it stay text, which is how it reads them.
thread_local int t_binaryResults = 0;

QString trimmedStatement(const QByteArray& sql) {
  QString s = QString::fromUtf8(sql).trimmed();
  if (s.endsWith(u';')) s.chop(1);
  return s.trimmed();
}

// Statements that change data for certain open the transaction at once; every other statement is
// first tried as a read (the connection refuses it if it writes) and only then as a change.
bool certainlyWrites(const QString& word) {
  static const QStringList words{QStringLiteral("insert"),   QStringLiteral("update"), QStringLiteral("delete"),
                                 QStringLiteral("merge"),    QStringLiteral("call"),   QStringLiteral("lock"),
                                 QStringLiteral("truncate"), QStringLiteral("do")};
  return words.contains(word);
}

// SELECT ... FOR UPDATE (or FOR NO KEY UPDATE, FOR SHARE, FOR KEY SHARE), NOWAIT or SKIP LOCKED
// at its very end: the clause of the outermost query.
bool endsInRowLock(const QByteArray& sql) {
  // One per thread: a shared expression takes a lock at every match, and every edit asks.
  thread_local const QRegularExpression clause(
      QStringLiteral(
          "\\bFOR\\s+(NO\\s+KEY\\s+UPDATE|UPDATE|SHARE|KEY\\s+SHARE)(\\s+(NOWAIT|SKIP\\s+LOCKED))?\\s*;?\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  return QString::fromUtf8(sql).contains(clause);
}

}  // namespace

Session::BinaryResults::BinaryResults() : m_before(std::exchange(t_binaryResults, 1)) {}

Session::BinaryResults::~BinaryResults() { t_binaryResults = m_before; }

Result Session::executeRaw(const QByteArray& sql, const std::vector<BoundValue>& params) {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  d->ensureIdle();
  if (d->transactionOpen()) {
    // It may go back to a savepoint as well as write: whether work is left is asked when it matters.
    d->workIn = Imp::kNoTransaction;
    return d->runBare(sql, params);
  }
  // Outside a transaction the statement runs as the server's own, writes allowed.
  d->runBare("set default_transaction_read_only = off");
  struct Restore {
    Session* s;
    ~Restore() {
      if (s->isConnected()) PQclear(PQexec(s->d->conn, "set default_transaction_read_only = on"));
    }
  } restore{this};
  if (params.empty()) {
    Result r;
    {
      BusyScope busy(d->busy);
      ++d->pipelinesRun;
      r = Result(PQexec(d->conn, sql.constData()));  // may hold several statements
    }
    // It may drop prepared statements among others.
    const QByteArray lower = sql.toLower();
    if (d->statements && (lower.contains("deallocate") || lower.contains("discard"))) d->statements->forgetAll();
    if (!r) d->raiseConnectionError();
    const auto st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) d->raiseFrom(d->conn, r.get());
    return r;
  }
  return d->runBare(sql, params);
}

Result Session::execute(const QByteArray& sql, const std::vector<BoundValue>& params) {
  // Transaction control goes through the calls that keep our own bookkeeping right.
  qsizetype wordEnd = 0;
  const QString word = firstWord(sql, &wordEnd);
  if (params.empty()) {
    if (word == u"commit" && trimmedStatement(sql).compare(u"commit", Qt::CaseInsensitive) == 0) {
      commit();
      return {};
    }
    if (word == u"rollback" || word == u"savepoint" || word == u"release") {
      const QStringList parts = trimmedStatement(sql).split(QRegularExpression(QStringLiteral("\\s+")),
                                                            Qt::SkipEmptyParts);
      if (word == u"savepoint" && parts.size() == 2) {
        savepoint(parts[1]);
        return {};
      }
      if (word == u"rollback" && parts.size() == 1) {
        rollback();
        return {};
      }
      if (word == u"rollback" && parts.size() >= 3 && parts[1].compare(u"to", Qt::CaseInsensitive) == 0) {
        rollbackToSavepoint(parts.last());
        return {};
      }
      if (word == u"release" &&
          (parts.size() == 2 || (parts.size() == 3 && parts[1].compare(u"savepoint", Qt::CaseInsensitive) == 0))) {
        releaseSavepoint(parts.last());
        return {};
      }
    }
  }
  return d->runNoting(sql, params);
}

Result Session::executeReadOnly(const QByteArray& sql, const std::vector<BoundValue>& params) {
  return d->runProtected(sql, params, Imp::Access::ReadOnly);
}

Result Session::executeChange(const QByteArray& sql, const std::vector<BoundValue>& params) {
  return d->runNoting(sql, params, Imp::Access::Change);
}

Result Session::executeThenRead(const QByteArray& sql, const std::vector<BoundValue>& params, const QByteArray& readSql,
                                const std::vector<BoundValue>& readParams, Result* read, bool* committed) {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  d->ensureIdle();
  if (PQstatus(d->conn) != CONNECTION_OK) d->raiseConnectionError();
  *read = Result();
  if (committed) *committed = false;
  const bool open = d->transactionOpen();
  if (!open && !certainlyWrites(firstWord(sql))) {
    // Whether it leaves a transaction open is known only once it has run.
    Result r = execute(sql, params);
    try {
      *read = d->runProtected(readSql, readParams);
    } catch (const DbError&) {
      *read = Result();  // the statement stands all the same
    }
    return r;
  }
  const Command statement{sql, &params, std::exchange(t_binaryResults, 0)};
  const Command readCommand{readSql, &readParams};
  if (open && d->onlyRowLockPending()) {
    // Statement and read without savepoints (see onlyRowLockPending), and the commit with them
    // when asked: the row lock and this change are all there is to commit.
    std::vector<Command> cmds{statement, readCommand};
    if (committed) cmds.push_back({"COMMIT"});
    Pipeline out;
    {
      BusyScope busy(d->busy);
      out = d->runPipeline(d->conn, cmds);
    }
    if (out.lost) {
      if (committed) ++d->transactionNumber;
      d->raiseConnectionError();
    }
    if (out.failedAt == 0) d->raiseAfterRelock(out);
    if (out.failedAt == 1) {
      // The failed read took the change with it: the lock is taken again and the change made
      // again alone, and the row as posted stands in for the read.
      d->relock();
      return d->runProtected(sql, params);
    }
    if (out.failedAt == 2) {
      // The commit failed and ended the transaction, as a commit of its own does.
      ++d->transactionNumber;
      d->loneLock.clear();
      d->raiseTransactionLost(reasonOf(out.error.get()), out.errorState());
    }
    *read = std::move(out.results[1]);
    if (committed) {
      ++d->transactionNumber;
      d->loneLock.clear();
      *committed = true;
      Q_EMIT transactionEnded(true);
    }
    return std::move(out.results[0]);
  }
  // The statement, then the read behind a savepoint of its own, so that a failing read takes
  // nothing else with it.
  std::vector<Command> cmds;
  cmds.push_back({open ? "SAVEPOINT oxa_statement" : "BEGIN READ WRITE"});
  cmds.push_back(statement);
  cmds.push_back({"SAVEPOINT oxa_read"});
  cmds.push_back(readCommand);
  cmds.push_back({open ? "RELEASE SAVEPOINT oxa_statement" : "RELEASE SAVEPOINT oxa_read"});
  Pipeline out;
  {
    BusyScope busy(d->busy);
    out = d->runPipeline(d->conn, cmds);
  }
  if (out.lost) d->raiseConnectionError();
  if (out.failedAt >= 0 && out.failedAt < 3) {
    if (open) d->undoStatement(out);
    else PQclear(PQexec(d->conn, "ROLLBACK"));
    d->raiseFrom(d->conn, out.error.get());
  }
  if (out.failedAt >= 0) {
    // Only the read goes; the statement before it stands.
    Result r(PQexec(d->conn, open ? "ROLLBACK TO SAVEPOINT oxa_read; RELEASE SAVEPOINT oxa_statement"
                                  : "ROLLBACK TO SAVEPOINT oxa_read; RELEASE SAVEPOINT oxa_read"));
    if (!r) d->raiseConnectionError();
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      if (PQstatus(d->conn) != CONNECTION_OK) d->raiseConnectionError();
      d->raiseTransactionLost(reasonOf(r.get()), QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)));
    }
  } else {
    *read = std::move(out.results[3]);
  }
  if (!open || certainlyWrites(firstWord(sql))) d->seenWork();
  return std::move(out.results[1]);
}

Result Session::Imp::runProtected(const QByteArray& sql, const std::vector<BoundValue>& params, Access access) {
  const bool readOnly = access == Access::ReadOnly;
  std::lock_guard lock(mutex);
  ensureConnected();
  ensureIdle();
  if (PQstatus(conn) != CONNECTION_OK) raiseConnectionError();
  const Command statement{sql, &params, std::exchange(t_binaryResults, 0)};

  if (transactionOpen() && !readOnly && onlyRowLockPending()) {
    Pipeline out;
    {
      BusyScope busy(this->busy);
      out = runPipeline(conn, {statement});
    }
    if (out.lost) raiseConnectionError();
    if (out.failedAt >= 0) raiseAfterRelock(out);
    return std::move(out.results[0]);
  }
  if (transactionOpen()) {
    std::vector<Command> cmds;
    if (readOnly) cmds.push_back({"SET TRANSACTION READ ONLY"});  // ends with the savepoint
    cmds.push_back(statement);
    Pipeline out = runInStatementSavepoint(cmds);
    if (!readOnly && certainlyWrites(firstWord(sql))) seenWork();
    return std::move(out.results[cmds.size()]);
  }

  if (readOnly) {
    Pipeline out;
    {
      BusyScope busy(this->busy);
      out = runPipeline(conn, {{"BEGIN READ ONLY"}, statement, {"COMMIT"}});
    }
    if (out.lost) raiseConnectionError();
    if (out.failedAt >= 0) {
      if (transactionOpen()) PQclear(PQexec(conn, "ROLLBACK"));
      raiseFrom(conn, out.error.get());
    }
    return std::move(out.results[1]);
  }

  const bool writes = certainlyWrites(firstWord(sql));
  if (!writes && access != Access::Change) {
    // A read: as it is, in the connection's read-only mode.
    Pipeline out;
    {
      BusyScope busy(this->busy);
      out = runPipeline(conn, {statement});
    }
    if (out.lost) raiseConnectionError();
    if (out.failedAt < 0) return std::move(out.results[0]);
    if (out.errorState() != u"25006") raiseFrom(conn, out.error.get());
    // It wanted to write: the first change of a transaction.
  }
  // A statement that ends in a row-locking clause holds the rows it found locked: when it found
  // any, that is pending work without asking the server.
  const bool locksRows = !writes && endsInRowLock(sql);
  std::vector<Command> cmds{{"BEGIN READ WRITE"}, statement};
  if (!writes && !locksRows) cmds.push_back({kPendingWork});
  Pipeline out;
  {
    BusyScope busy(this->busy);
    out = runPipeline(conn, cmds);
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0) {
    PQclear(PQexec(conn, "ROLLBACK"));
    raiseFrom(conn, out.error.get());
  }
  const bool pending = writes ||
                       (locksRows ? out.results[1].rowCount() > 0 || isTrue(runBare(kPendingWorkBesidesRowLocks))
                                  : isTrue(out.results[2]));
  if (!pending) {
    // Nothing left pending (a sequence value, say): no transaction stays open.
    Result r(PQexec(conn, "COMMIT"));
    if (!r) raiseConnectionError();
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) raiseFrom(conn, r.get());
    return std::move(out.results[1]);
  }
  seenWork();
  if (locksRows && out.results[1].rowCount() > 0) {
    loneLock = sql;
    loneLockParams = params;
    loneLockAt = pipelinesRun;
    loneLockTransaction = transactionNumber;
  }
  return std::move(out.results[1]);
}

// Runs a statement as runProtected does, noting a row lock that joins the transaction of a lone
// one: the server cannot tell two row locks of one transaction from one, so the session must.
Result Session::Imp::runNoting(const QByteArray& sql, const std::vector<BoundValue>& params, Access access) {
  std::lock_guard lock(mutex);
  const bool loneBefore = !loneLock.isEmpty() && loneLockTransaction == transactionNumber && transactionOpen();
  Result r = runProtected(sql, params, access);
  if (loneBefore && loneLockTransaction == transactionNumber && r.rowCount() > 0 && endsInRowLock(sql))
    loneLock.clear();
  return r;
}

void Session::readRowByRow(const QByteArray& sql, const std::vector<BoundValue>& params,
                           const std::function<void(Result&& rows)>& onRows, const std::function<void()>& onRestart) {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  d->ensureIdle();
  if (PQstatus(d->conn) != CONNECTION_OK) d->raiseConnectionError();
  // Only a plain read outside a transaction runs as one statement on its own; the others need the
  // round trips around it that execute() gives them.
  if (d->transactionOpen() || certainlyWrites(firstWord(sql)) || endsInRowLock(sql)) {
    onRows(d->runProtected(sql, params));
    return;
  }
  // The row-by-row mode takes the first answer still to come: a read's end on its way goes first.
  settleReadEnd(d->conn);
  std::vector<Oid> types;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const BoundValue& p : params) {
    types.push_back(oidFor(p.type));
    values.push_back(p.isNull ? nullptr : p.bytes.constData());
    lengths.push_back(int(p.bytes.size()));
    formats.push_back(p.type == DataType::Blob ? 1 : 0);
  }
  ++d->pipelinesRun;
  bool delivered = false;
  Result failure;
  std::exception_ptr stopped;
  bool lost = false;
  {
    BusyScope busy(d->busy);
    // In a pipeline of its own, as every other statement: the row-by-row mode then ends with the
    // statement, where outside one it would hold on into the next.
    if (!PQenterPipelineMode(d->conn)) d->raiseConnectionError();
    if (!PQsendQueryParams(d->conn, sql.constData(), int(types.size()), types.data(), values.data(), lengths.data(),
                           formats.data(), 0) ||
        !PQpipelineSync(d->conn)) {
      PQexitPipelineMode(d->conn);
      d->raiseConnectionError();
    }
    // Should the mode not take, the rows come whole at the end, which is read the same way.
    PQsetSingleRowMode(d->conn);
    for (;;) {
      d->awaitResult(d->conn);
      Result r(PQgetResult(d->conn));
      if (!r) break;
      const auto st = PQresultStatus(r.get());
      if (st == PGRES_FATAL_ERROR) {
        if (!failure) failure = std::move(r);
        continue;
      }
      if (failure || stopped) continue;
      delivered = delivered || r.rowCount() > 0;
      try {
        onRows(std::move(r));
      } catch (...) {
        // The rest is not wanted: the server stops, and what it sent meanwhile is read away.
        stopped = std::current_exception();
        std::lock_guard cl(d->cancelMutex);
        char err[256];
        if (PGcancel* c = d->cancel.load()) PQcancel(c, err, sizeof err);
      }
    }
    // The sync point closes the pipeline.
    lost = !takePipelineSync(d->conn);
    if (!lost) PQexitPipelineMode(d->conn);
  }
  if (lost || PQstatus(d->conn) != CONNECTION_OK) d->raiseConnectionError();
  if (stopped) std::rethrow_exception(stopped);
  if (!failure) return;
  const QString state = QString::fromLatin1(PQresultErrorField(failure.get(), PG_DIAG_SQLSTATE));
  if (state != u"25006" || (delivered && !onRestart)) d->raiseFrom(d->conn, failure.get());
  // It wanted to write: the first change of a transaction.
  if (delivered) onRestart();
  onRows(d->runProtected(sql, params, Imp::Access::Change));
}

void Session::breakExecution() {
  std::lock_guard cl(d->cancelMutex);
  char err[256];
  if (PGcancel* c = d->cancel.load()) PQcancel(c, err, sizeof err);
  for (const auto& r : d->readers)
    if (r->inUse && r->cancel) PQcancel(r->cancel, err, sizeof err);
}

}  // namespace oxa::db
