// One round trip to the server: commands sent together in pipeline mode, their answers taken in,
// statements prepared on the server once they recur, the main thread's wait for the server, and
// the server's errors raised. Every statement of every other unit goes through here, so it knows
// nothing of transactions: it runs what it is given.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/Session_Imp.h"
#include "db/StatementWait.h"

#include <functional>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <poll.h>

namespace oxa::db {

using namespace session_imp;

namespace {

// The statement the main thread waits for while the wait hook runs, so that what the hook shows
// about that wait can tell when it is over.
struct WaitMark {
  quint64 serial;
  PGconn* conn;
};

thread_local const WaitMark* t_waitMark = nullptr;

std::function<void()>& waitHook() {
  static std::function<void()> hook;
  return hook;
}

// The server's error, field by field.
ServerDiagnostics diagnosticsOf(PGconn* conn, const PGresult* r) {
  auto field = [r](int code) { return QString::fromUtf8(PQresultErrorField(r, code)); };
  ServerDiagnostics d;
  d.sqlState = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
  d.message = field(PG_DIAG_MESSAGE_PRIMARY);
  if (d.message.isEmpty()) d.message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  if (d.message.isEmpty() && conn) d.message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
  d.detail = field(PG_DIAG_MESSAGE_DETAIL);
  d.table = field(PG_DIAG_TABLE_NAME);
  d.column = field(PG_DIAG_COLUMN_NAME);
  d.constraint = field(PG_DIAG_CONSTRAINT_NAME);
  return d;
}

QByteArray statementKey(const QByteArray& sql, const std::vector<Oid>& types) {
  QByteArray key = sql;
  key.append('\0');
  key.append(reinterpret_cast<const char*>(types.data()), qsizetype(types.size() * sizeof(Oid)));
  return key;
}

// A statement that drops prepared statements on the server (DEALLOCATE, DISCARD ALL), sent by a
// caller of its own: what is known here as prepared may be gone.
bool dropsPrepared(const QByteArray& sql) {
  const QString word = firstWord(sql);
  return word == u"deallocate" || word == u"discard";
}

}  // namespace

namespace session_imp {

// The parameter type the server is told. Texts are text, so one text bind may stand in several
// places; numbers, dates and arrays are left for the server to type by their context (0), so an
// integer bind fits an integer, bigint or numeric argument alike.
Oid oidFor(DataType t) {
  switch (t) {
    case DataType::Blob: return 17;  // bytea, sent as raw bytes
    case DataType::Text:
    case DataType::Clob: return 25;
    case DataType::TextArray: return 1009;  // text[]
    default: return 0;
  }
}

QString firstWord(const QByteArray& sql, qsizetype* end) {
  qsizetype i = 0;
  while (i < sql.size() && QChar::isSpace(uchar(sql[i]))) ++i;
  qsizetype j = i;
  while (j < sql.size() && (QChar::isLetter(uchar(sql[j])) || sql[j] == '_')) ++j;
  if (end) *end = j;
  return QString::fromLatin1(sql.mid(i, j - i)).toLower();
}

// The reason a transaction was lost, as the user is told it.
QString reasonOf(const PGresult* r) { return DbError::textFor(diagnosticsOf(nullptr, r)); }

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

}  // namespace session_imp

void Session::setWaitHook(std::function<void()> hook) { waitHook() = std::move(hook); }

void Session::Imp::ensureIdle() const {
  if (busy)
    throw DbError(QStringLiteral("Databasesesjonen venter allerede på en annen spørring"), QStringLiteral("55000"));
}

void Session::Imp::awaitResult(PGconn* conn) {
  // Rows read one by one are mostly there already.
  if (!PQisBusy(conn)) return;
  // Only the main thread calls the hook, and the main thread is the one that sets it: another
  // thread does not look at the hook at all, since it may be changed meanwhile.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;  // PQgetResult waits
  const auto& hook = waitHook();
  if (!hook) return;
  const int fd = PQsocket(conn);
  while (PQisBusy(conn)) {
    pollfd p{fd, POLLIN, 0};
    const int rc = poll(&p, 1, 100);
    if (rc > 0) {
      if (!PQconsumeInput(conn)) return;  // PQgetResult reports the broken connection
    } else if (rc == 0) {
      const WaitMark mark{q.m_serial, conn};
      const struct Marked {
        const WaitMark* outer;
        ~Marked() { t_waitMark = outer; }
      } marked{std::exchange(t_waitMark, &mark)};
      hook();
    }
  }
}

bool WaitedStatementEnded(quint64 serial) {
  const WaitMark* mark = t_waitMark;
  if (!mark || mark->serial != serial) return false;
  // A broken connection ends the wait too; the waiting statement reports it.
  if (!PQconsumeInput(mark->conn)) return true;
  return !PQisBusy(mark->conn);
}

void Session::Imp::raiseFrom(PGconn* conn, const PGresult* r) {
  if (conn == this->conn && PQstatus(this->conn) != CONNECTION_OK) raiseConnectionError();
  DbError error(diagnosticsOf(conn, r));
  // The error that left the transaction failed is the reason the commit after it cannot commit.
  // Later statements only hear that the transaction is aborted (25P02).
  if (conn == this->conn && PQtransactionStatus(this->conn) == PQTRANS_INERROR &&
      (brokenBy.isEmpty() || error.sqlState() != u"25P02")) {
    brokenBy = error.message();
    brokenByState = error.sqlState();
  }
  throw error;
}

// Sends the commands as one round trip, in pipeline mode, without waiting for their answers;
// false when the connection is gone (and out of pipeline mode). With the connection's prepared
// statements, a statement with binds, or a read without, goes by name when it is prepared, and is
// prepared with it when it is sent for the second time; `sent` tells how.
bool Session::Imp::sendPipeline(PGconn* conn, const std::vector<Command>& commands, Statements* statements,
                                Sent* sent) {
  if (conn == this->conn) ++pipelinesRun;
  if (PQstatus(conn) != CONNECTION_OK || !PQenterPipelineMode(conn)) return false;
  if (!sent) statements = nullptr;
  bool ok = true;
  if (statements) {
    sent->answers.assign(commands.size(), 1);
    sent->preparing.assign(commands.size(), {});
    sent->byName.assign(commands.size(), {});
    sent->names.assign(commands.size(), {});
    if (statements->prepared.size() >= Statements::kMostPrepared) statements->forgetAll();
    const auto st = PQtransactionStatus(conn);
    // A failed transaction would refuse it; a read's end on its way comes first and leaves none.
    if (statements->dropAll && !commands.empty() &&
        (st == PQTRANS_IDLE || st == PQTRANS_INTRANS || (st == PQTRANS_ACTIVE && readEndOnItsWay(conn)))) {
      ok = PQsendQueryParams(conn, "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0);
      statements->dropAll = false;
      sent->droppedAll = true;
    }
  }
  QHash<QByteArray, QByteArray> preparingNow;
  for (size_t i = 0; i < commands.size(); ++i) {
    const Command& c = commands[i];
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    if (c.params)
      for (const BoundValue& p : *c.params) {
        types.push_back(oidFor(p.type));
        values.push_back(p.isNull ? nullptr : p.bytes.constData());
        lengths.push_back(int(p.bytes.size()));
        formats.push_back(p.type == DataType::Blob ? 1 : 0);
      }
    const int n = int(types.size());
    QByteArray name;
    // A cursor's declaration carries the cursor's own name: never the same statement twice. Of
    // the statements without binds only the reads are prepared: a window's opening reads its
    // settings and layouts with the same text every time, and the server planned them anew.
    if (statements && (n > 0 ? firstWord(c.sql) != u"declare" : firstWord(c.sql) == u"select")) {
      const QByteArray key = statementKey(c.sql, types);
      if (auto known = statements->prepared.constFind(key); known != statements->prepared.cend()) {
        name = *known;
        sent->byName[i] = key;
      } else if (auto now = preparingNow.constFind(key); now != preparingNow.cend()) {
        name = *now;
      } else if (statements->seen.remove(key)) {
        name = "oxa_s" + QByteArray::number(++statements->named);
        ok = ok && PQsendPrepare(conn, name.constData(), c.sql.constData(), n, types.data());
        sent->answers[i] = 2;
        sent->preparing[i] = key;
        sent->names[i] = name;
        preparingNow.insert(key, name);
      } else {
        if (statements->seen.size() >= Statements::kMostSeen) statements->seen.clear();
        statements->seen.insert(key);
      }
    }
    ok = ok && (name.isEmpty() ? PQsendQueryParams(conn, c.sql.constData(), n, types.data(), values.data(),
                                                   lengths.data(), formats.data(), c.resultFormat)
                               : PQsendQueryPrepared(conn, name.constData(), n, values.data(), lengths.data(),
                                                     formats.data(), c.resultFormat));
  }
  ok = ok && PQpipelineSync(conn);
  if (!ok) PQexitPipelineMode(conn);
  return ok;
}

Session::Pipeline Session::Imp::runPipeline(PGconn* conn, const std::vector<Command>& commands) {
  Pipeline out;
  out.results.resize(commands.size());
  // Sent right behind the end of a read still on its way, whose answer comes first.
  const bool afterReadEnd = readEndOnItsWay(conn);
  Statements* statements = conn == this->conn ? this->statements.get() : nullptr;
  const bool inTransaction = !afterReadEnd && PQtransactionStatus(conn) == PQTRANS_INTRANS;
  Sent sent;
  if (!sendPipeline(conn, commands, statements, &sent) || (afterReadEnd && !takeReadEndAnswer(conn))) {
    out.lost = true;
    return out;
  }
  // Takes one answer, up to the null that ends it, as the command's; answers its last status.
  auto answer = [&](size_t cmd) {
    ExecStatusType last = PGRES_EMPTY_QUERY;
    for (;;) {
      awaitResult(conn);
      PGresult* r = PQgetResult(conn);
      if (!r) break;
      const auto st = last = PQresultStatus(r);
      if (st == PGRES_FATAL_ERROR && out.failedAt < 0) {
        out.failedAt = int(cmd);
        out.error = Result(r);
      } else if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY) {
        out.results[cmd] = Result(r);
      } else {
        PQclear(r);
      }
    }
    if (PQstatus(conn) != CONNECTION_OK) out.lost = true;
    return last;
  };
  if (sent.droppedAll) answer(0);  // its failure is the first command's; its result is overwritten
  for (size_t cmd = 0; cmd < commands.size() && !out.lost; ++cmd) {
    if (statements && sent.answers[cmd] == 2) {
      if (answer(cmd) == PGRES_COMMAND_OK) statements->prepared.insert(sent.preparing[cmd], sent.names[cmd]);
      if (out.lost) break;
    }
    answer(cmd);
  }
  // The sync point closes the pipeline.
  if (!out.lost && !takePipelineSync(conn)) out.lost = true;
  if (!out.lost) PQexitPipelineMode(conn);
  if (!statements) return out;
  for (const Command& c : commands)
    if (dropsPrepared(c.sql)) statements->forgetAll();
  if (out.lost || out.failedAt < 0 || sent.byName[size_t(out.failedAt)].isEmpty()) return out;
  // A prepared statement the server no longer takes: gone from it, or planned for columns that
  // its table's change altered. It is let go, and the round trip runs again when what it did can
  // be undone exactly: a transaction of its own, or a savepoint it opened with.
  const QString state = out.errorState();
  if (state == u"26000") statements->forgetAll();
  else if (state == u"0A000") statements->prepared.remove(sent.byName[size_t(out.failedAt)]);
  else return out;
  const auto now = PQtransactionStatus(conn);
  QByteArray undo;
  if (!inTransaction) {
    if (now == PQTRANS_INERROR || now == PQTRANS_INTRANS) undo = "ROLLBACK";
  } else if (commands.front().sql.startsWith("SAVEPOINT ") && !commands.front().params) {
    const QByteArray name = commands.front().sql.mid(10);
    undo = "ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name;
  } else {
    return out;
  }
  if (!undo.isEmpty()) {
    Result r(PQexec(conn, undo.constData()));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) return out;
  }
  return runPipeline(conn, commands);
}

Result Session::Imp::runBare(const QByteArray& sql, const std::vector<BoundValue>& params) {
  std::lock_guard lock(mutex);
  ensureConnected();
  ensureIdle();
  Pipeline out;
  {
    BusyScope busy(this->busy);
    out = runPipeline(conn, {{sql, &params}});
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0) raiseFrom(conn, out.error.get());
  return std::move(out.results[0]);
}

}  // namespace oxa::db
