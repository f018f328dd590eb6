// The transaction: commit, rollback, savepoints, a statement's own savepoint and its undoing, the
// lone row lock of an edit, and what work is pending. Apart from the statements so that the
// rules of when a transaction ends, and what is lost when it ends badly, can be read in one place.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/Session_Imp.h"

namespace oxa::db {

using namespace session_imp;

namespace session_imp {

bool isTrue(const Result& r) { return r.rowCount() == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't'; }

QByteArray quotedIdent(const QString& name) {
  QString n = name;
  n.replace(u'"', QStringLiteral("\"\""));
  return '"' + n.toUtf8() + '"';
}

}  // namespace session_imp

namespace {

// Whether the transaction holds nothing but row locks: no table lock beyond reading and locking
// rows (a write takes one, and so does a routine's DDL), and no other lock of the kinds that stay
// until the end.
const char* const kOnlyRowLocks =
    "select not exists(select 1 from pg_locks l left join pg_class c on c.oid = l.relation"
    " where l.pid = pg_backend_pid() and l.granted and ((l.locktype = 'relation'"
    " and l.mode not in ('AccessShareLock', 'RowShareLock') and coalesce(c.relkind, 'r') <> 'S')"
    " or l.locktype in ('tuple', 'advisory', 'object')))";

}  // namespace

bool Session::Imp::transactionOpen() const {
  if (!conn) return false;
  const auto st = PQtransactionStatus(conn);
  // A read-only transaction whose end is on its way is no transaction of the session's.
  if (st == PQTRANS_ACTIVE && !busy && readEndOnItsWay(conn)) return false;
  return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

bool Session::transactionBlockOpen() const { return !d->readingOnSession && d->transactionOpen(); }

quint64 Session::ownConnectionActivity() {
  std::lock_guard lock(d->mutex);
  // Each only ever grows, so their sum stays the same exactly when none of them moved.
  return d->pipelinesRun + d->transactionNumber + d->settingsVersion;
}

// Work the session made itself (a write, a row lock) is pending until the transaction ends.
void Session::Imp::seenWork() { workIn = transactionNumber; }

// A change made right after the row lock that opened the transaction goes without a savepoint:
// the lock and the change are then the transaction's own, and the server need not record the two
// of them on the row as a group of its transactions (which every later reader of the row must
// look up).
bool Session::Imp::onlyRowLockPending() const {
  return !loneLock.isEmpty() && loneLockAt == pipelinesRun && loneLockTransaction == transactionNumber &&
         PQtransactionStatus(conn) == PQTRANS_INTRANS;
}

// A change without a savepoint failed and took the transaction with it, which held nothing but
// the row lock: the lock is taken again in the same round trip as the rollback, so that the failed
// change is all that is undone. False when the row went to another user in the moment between:
// then no transaction is left, as after any failed change that ended it.
bool Session::Imp::relock() {
  const QByteArray lockSql = loneLock;
  const std::vector<BoundValue> lockParams = loneLockParams;
  loneLock.clear();
  Pipeline again;
  {
    BusyScope busy(this->busy);
    again = runPipeline(conn, {{"ROLLBACK"}, {"BEGIN READ WRITE"}, {lockSql, &lockParams}});
  }
  if (again.lost) raiseConnectionError();
  if (again.failedAt >= 0 || again.results[2].rowCount() == 0) {
    if (transactionOpen()) PQclear(PQexec(conn, "ROLLBACK"));
    ++transactionNumber;
    Q_EMIT q.transactionEnded(false);
    return false;
  }
  loneLock = lockSql;
  loneLockParams = lockParams;
  loneLockAt = pipelinesRun;
  loneLockTransaction = transactionNumber;
  return true;
}

void Session::Imp::raiseAfterRelock(const Pipeline& failed) {
  relock();
  raiseFrom(conn, failed.error.get());
}

void Session::commit() {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  // A connection the server ended shows no transaction any more: when one was open, with work
  // the user meant to save, the commit says it was lost instead of returning as if it saved it.
  if (PQstatus(d->conn) != CONNECTION_OK && d->changeWasPending) d->raiseConnectionError();
  d->ensureIdle();
  if (!d->transactionOpen()) return;
  Result r(PQexec(d->conn, "COMMIT"));
  ++d->transactionNumber;
  if (!r) d->raiseConnectionError();
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
    // A deferred constraint, say: the server ended the transaction without saving it.
    if (PQstatus(d->conn) != CONNECTION_OK) d->raiseConnectionError();
    d->raiseTransactionLost(reasonOf(r.get()), QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)));
  }
  // A transaction the server had given up answers COMMIT with an OK status all the same, and the
  // tag ROLLBACK: nothing of it was saved.
  if (qstrcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
    d->raiseTransactionLost(d->brokenBy, d->brokenByState.isEmpty() ? QStringLiteral("25P02") : d->brokenByState);
  d->brokenBy.clear();
  d->brokenByState.clear();
  Q_EMIT transactionEnded(true);
}

void Session::Imp::raiseTransactionLost(QString reason, QString sqlState) {
  ++transactionNumber;
  brokenBy.clear();
  brokenByState.clear();
  loneLock.clear();
  if (transactionOpen()) {
    Result r(PQexec(conn, "ROLLBACK"));
    if (!r || PQstatus(conn) != CONNECTION_OK) raiseConnectionError();
  }
  // Settings changed inside the transaction went with it; the session keeps them all the same.
  // Should that fail, the lost transaction is still what the caller must hear of, and the next
  // change of a setting applies them all again.
  try {
    applySettings();
  } catch (const DbError&) {
  }
  Q_EMIT q.transactionLost();
  Q_EMIT q.transactionEnded(false);
  QString text = QStringLiteral("Endringene ble ikke lagret: databasen rullet transaksjonen tilbake");
  if (!reason.isEmpty()) text += u'\n' + reason;
  DbError lost(text, sqlState.isEmpty() ? QStringLiteral("40000") : sqlState);
  lost.setTransactionLost();
  throw lost;
}

Session::Pipeline Session::Imp::runInStatementSavepoint(const std::vector<Command>& commands, bool releasedByCommands) {
  // One round trip: the commands between a savepoint and its release.
  std::vector<Command> cmds{{"SAVEPOINT oxa_statement"}};
  cmds.insert(cmds.end(), commands.begin(), commands.end());
  if (!releasedByCommands) cmds.push_back({"RELEASE SAVEPOINT oxa_statement"});
  Pipeline out;
  {
    BusyScope busy(this->busy);
    out = runPipeline(conn, cmds);
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0) {
    undoStatement(out);
    raiseFrom(conn, out.error.get());
  }
  return out;
}

void Session::Imp::undoStatement(const Pipeline& failed) {
  Pipeline undo;
  {
    BusyScope busy(this->busy);
    undo = runPipeline(conn, {{"ROLLBACK TO SAVEPOINT oxa_statement"}, {"RELEASE SAVEPOINT oxa_statement"}});
  }
  if (undo.lost) raiseConnectionError();
  if (undo.failedAt < 0) return;
  // The statement cannot be undone alone (the transaction had failed before it, or the statement
  // did away with the savepoint): nothing of the transaction can be saved any more.
  QString reason = brokenBy, state = brokenByState;
  if (reason.isEmpty() && failed.error) {
    reason = reasonOf(failed.error.get());
    state = failed.errorState();
  }
  raiseTransactionLost(reason, state);
}

void Session::rollback() {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  d->ensureIdle();
  if (!d->transactionOpen()) return;
  d->brokenBy.clear();
  d->brokenByState.clear();
  if (PQtransactionStatus(d->conn) == PQTRANS_INTRANS) {
    // Settings changed inside the transaction go with it, and the session keeps them all the same.
    // One round trip reads them before and after the rollback; only when the rollback changed
    // them are they applied again. Roles are kept as the list of roles, not as the role the
    // session switched to: a role set made inside the transaction is gone with it, and enabling
    // the list again makes it anew.
    // A session on its logon user's own role has no roles enabled: the list is asked for only
    // when it has switched, for asking costs the server far more than the rollback itself.
    const char* const settings = d->hasRoleSupport
                                     ? "select current_setting('search_path'), current_setting('role'), "
                                       "case when current_user <> session_user then compat.enabled_roles() else '' end"
                                     : "select current_setting('search_path'), current_setting('role'), ''";
    Pipeline out;
    {
      BusyScope busy(d->busy);
      out = d->runPipeline(d->conn, {{settings}, {"ROLLBACK"}, {settings}});
    }
    if (out.lost) {
      ++d->transactionNumber;
      d->raiseConnectionError();
    }
    if (out.failedAt < 0 || out.failedAt == 2) {
      ++d->transactionNumber;
      const Result& before = out.results[0];
      const Result& after = out.results[2];
      auto differs = [&](int c) {
        return after.rowCount() != 1 || qstrcmp(PQgetvalue(before.get(), 0, c), PQgetvalue(after.get(), 0, c)) != 0;
      };
      if (before.rowCount() == 1 && (differs(0) || differs(1) || differs(2))) {
        d->searchPath = PQgetvalue(before.get(), 0, 0);
        if (differs(1) || differs(2)) {
          d->roles = QString::fromUtf8(PQgetvalue(before.get(), 0, 2));
          d->rolesSet = true;
        }
        d->applySettings();
      }
      Q_EMIT transactionEnded(false);
      return;
    }
    // The settings could not be read: the rollback goes on alone, as for a broken transaction.
  }
  d->captureSettings();
  Result r(PQexec(d->conn, "ROLLBACK"));
  ++d->transactionNumber;
  if (!r) d->raiseConnectionError();
  // Settings changed inside the transaction went with it; the session keeps them all the same.
  d->applySettings();
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) d->raiseFrom(d->conn, r.get());
  Q_EMIT transactionEnded(false);
}

void Session::savepoint(const QString& name) {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  d->ensureIdle();
  if (!d->transactionOpen()) d->runBare("BEGIN READ WRITE");
  // Not behind the statement's savepoint, whose release would take this one with it. It fails
  // only in a transaction the server has given up.
  Pipeline out;
  {
    BusyScope busy(d->busy);
    out = d->runPipeline(d->conn, {{"SAVEPOINT " + quotedIdent(name.toLower())}});
  }
  if (out.lost) d->raiseConnectionError();
  if (out.failedAt >= 0) {
    d->raiseTransactionLost(d->brokenBy.isEmpty() ? reasonOf(out.error.get()) : d->brokenBy,
                            d->brokenBy.isEmpty() ? out.errorState() : d->brokenByState);
  }
}

// Rolling back to or releasing a savepoint made before the statement's own ends that one too; a
// name that does not exist fails behind it and is undone alone.
void Session::rollbackToSavepoint(const QString& name) {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  d->ensureIdle();
  if (!d->transactionOpen())
    throw DbError(QStringLiteral("savepoint \"%1\" does not exist").arg(name), QStringLiteral("3B001"));
  d->captureSettings();
  // The work made since the savepoint goes: whether any is left is asked when it matters.
  d->workIn = Imp::kNoTransaction;
  d->runInStatementSavepoint({{"ROLLBACK TO SAVEPOINT " + quotedIdent(name.toLower())}}, true);
  d->applySettings();
}

void Session::releaseSavepoint(const QString& name) {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  d->ensureIdle();
  if (!d->transactionOpen())
    throw DbError(QStringLiteral("savepoint \"%1\" does not exist").arg(name), QStringLiteral("3B001"));
  d->runInStatementSavepoint({{"RELEASE SAVEPOINT " + quotedIdent(name.toLower())}}, true);
}

bool Session::inTransaction() {
  std::lock_guard lock(d->mutex);
  const WorkState known = d->knownWork();
  // A server that ends the connection says so before it goes: only when something has come since
  // the last answer is the server asked, and the question meets the end as any statement would.
  if (known.known == 0) return false;
  if (known.known != 3 && !d->serverSpoke()) return known.known == 1;
  const bool work = isTrue(d->runBare(kPendingWork));
  d->workAskedIn = d->transactionNumber;
  d->workAskedAt = d->pipelinesRun;
  d->workAsked = work;
  if (work) d->seenWork();
  return work;
}

bool Session::releaseLoneLock() {
  std::lock_guard lock(d->mutex);
  if (!d->conn || PQstatus(d->conn) != CONNECTION_OK) return false;
  if (d->busy || d->readingOnSession) {
    // A read holds the connection (a result fetched on demand, met while it waits for the
    // server): nothing can be sent now, and the user who cancelled must not keep the row from
    // others until some later commit. The release waits for the read's end, which asks again.
    if (!d->loneLock.isEmpty() && d->loneLockTransaction == d->transactionNumber) d->loneLockReleaseOwed = true;
    return false;
  }
  d->loneLockReleaseOwed = false;
  if (d->loneLock.isEmpty() || d->loneLockTransaction != d->transactionNumber ||
      PQtransactionStatus(d->conn) != PQTRANS_INTRANS)
    return false;
  // Statements ran since the lock (the row read again, a lookup): reads leave nothing behind, and
  // the server tells whether anything else did. Another row lock taken meanwhile was noted by
  // runNoting.
  if (d->loneLockAt != d->pipelinesRun && !isTrue(d->runBare(kOnlyRowLocks))) return false;
  d->loneLock.clear();
  rollback();
  return true;
}

}  // namespace oxa::db
