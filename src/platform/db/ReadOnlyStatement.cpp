/*
 * Runs one statement between BEGIN TRANSACTION READ ONLY and ROLLBACK on the session's own
 * connection, holding the session's mutex throughout. The statement goes straight to libpq,
 * bypassing the session's savepoint handling.
 */
#include "db/ReadOnlyStatement.h"

#include "db/DbError.h"

#include <libpq-fe.h>

namespace oxa::db {

namespace {
Oid oidOf(DataType t) {
  // Text for everything but bytes: the server converts to the parameter's use.
  return t == DataType::Blob ? 17 : 0;
}

// Prefers the server's primary message, then the whole result message, then the connection's.
// Without a result there is no SQLSTATE to read, so 08006 is used.
[[noreturn]] void raiseFromResult(PGconn* conn, const PGresult* r) {
  QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
  if (msg.isEmpty() && r) msg = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  if (msg.isEmpty()) msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
  const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QStringLiteral("08006");
  throw DbError(msg, state);
}
}  // namespace

Result ExecuteReadOnly(Session& session, const QByteArray& sql, const std::vector<BoundValue>& params) {
  std::lock_guard lock(session.mutex());
  if (!session.isConnected())
    throw DbError(QStringLiteral("Ikke tilkoblet databasen"), QStringLiteral("08003"), ErrorCode::NotConnected);
  if (session.transactionBlockOpen()) {
    if (session.inTransaction())
      throw DbError(QStringLiteral("Sesjonen har endringer som ikke er lagret"), QStringLiteral("25001"));
    session.rollback();
  }
  // executeRaw does not mark a block as open in the session, so the plain ROLLBACK below leaves no
  // flag to reset.
  session.executeRaw("BEGIN TRANSACTION READ ONLY");
  std::vector<Oid> types;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const BoundValue& p : params) {
    types.push_back(oidOf(p.type));
    values.push_back(p.isNull ? nullptr : p.bytes.constData());
    lengths.push_back(int(p.bytes.size()));
    formats.push_back(p.type == DataType::Blob ? 1 : 0);
  }
  PGconn* conn = session.handle();
  // The extended protocol takes one statement only, also without parameters.
  Result r(PQexecParams(conn, sql.constData(), int(params.size()), types.data(), values.data(), lengths.data(),
                        formats.data(), 0));
  const auto st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  const bool failed = st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY;
  // Comes before the error is raised, so the transaction ends on failure too; r keeps its own
  // message.
  PQclear(PQexec(conn, "ROLLBACK"));
  if (failed) raiseFromResult(conn, r.get());
  return r;
}

}  // namespace oxa::db
