#pragma once
// The media server's steps as a plain libpq client takes them: the baselines of the media
// benchmarks.

#include <QtCore/QByteArray>

#include <libpq-fe.h>

#include <cstdio>

namespace oxa::bench {

// Whether the statement went well; why not is written to stderr.
inline bool pqOk(PGresult* res) {
  const auto s = PQresultStatus(res);
  const bool good = s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
  if (!good) std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(res));
  return good;
}

// A new server path of the table's media folder, and the bytes written there as a binary
// parameter: the path, or empty when a step failed.
inline QByteArray pqWriteToServer(PGconn* c, const QByteArray& bytes, int tableId) {
  const QByteArray table = QByteArray::number(tableId);
  const char* pathValues[] = {table.constData()};
  PGresult* p = PQexecParams(c, "select * from media_server.get_dest_path(format_id => 1, tabell_id => $1::numeric)", 1,
                             nullptr, pathValues, nullptr, nullptr, 0);
  const QByteArray path = pqOk(p) ? QByteArray(PQgetvalue(p, 0, 0)) : QByteArray();
  PQclear(p);
  if (path.isEmpty()) return {};
  const char* values[] = {bytes.constData(), path.constData()};
  const int lengths[] = {int(bytes.size()), 0};
  const int formats[] = {1, 0};
  PGresult* w = PQexecParams(c, "call media_server.write_to_file($1::bytea, $2)", 2, nullptr, values, lengths, formats,
                             0);
  const bool written = pqOk(w);
  PQclear(w);
  return written ? path : QByteArray();
}

}  // namespace oxa::bench
