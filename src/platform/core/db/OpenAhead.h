#pragma once
// Results started ahead of their open. A window that knows the statement it will show before it
// has made its controls sends it at once, without waiting for the answer, so that the server
// works on it meanwhile; the data set's open of the same statement then takes its first rows, or
// its error, instead of sending it again. Another statement opened on the session lets it go
// (stopped on its own connection), as do cancelOpenAhead, a change of the session's settings, a
// log-off and the end of the session.

#include "oxa_platform_core_export.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace oxa::db {

class Session;

// As Session::openCursor without arguments would run it, read-only. Nothing is started for a
// statement that may write, while the session has a transaction open (its results are read
// within it), is not connected, or has no idle reading connection.
// With a schema, it is sent for the session as Session::setCurrentSchema(schema) will set it right
// after, so that the statement need not wait for that round trip: it is the one to take once the
// session has the schema's path, and never while it does not (the schema was refused, say).
void openCursorAhead(Session* session, const QByteArray& sql, int firstRows, bool readOnly, const QString& schema = {});
// As a data set of the session with these options would open sql on demand; nothing for a
// statement with bind variables.
OXA_PLATFORM_CORE_EXPORT void openDataSetAhead(Session* session, const QString& sql, int readBuffer,
                                               bool statementReadOnly, const QString& schema = {});
// Stops a result started ahead that nobody took (waiting until its statement has ended) and closes it.
OXA_PLATFORM_CORE_EXPORT void cancelOpenAhead(Session* session) noexcept;
// Whether an open of sql (as openCursorAhead was given it) would take a result started ahead; its
// answer comes on openAheadSocket, and openAheadArrived (which never waits) tells when it is all in.
OXA_PLATFORM_CORE_EXPORT bool openAheadPending(Session* session, const QByteArray& sql, int firstRows, bool readOnly);
int openAheadSocket(Session* session);
OXA_PLATFORM_CORE_EXPORT bool openAheadArrived(Session* session);

}  // namespace oxa::db
