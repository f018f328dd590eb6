#pragma once
// Results started ahead of their open. A window that knows the statement it will show before it
// has made its controls starts it at once on a thread of its own, so that the server works on it
// meanwhile; the data set's open of the same statement then takes its first rows, or its error,
// instead of sending it again. Another statement opened on the session lets it go (after it has
// ended), as do cancelOpenAhead, a log-off and the end of the session.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace oxa::db {

class Session;

// As Session::openCursor without arguments would run it. Nothing is started while the session has
// a transaction open (its results are read within it) or is not connected.
void openCursorAhead(Session* session, const QByteArray& sql, int firstRows, bool readOnly);
// As a data set of the session with these options would open sql on demand; nothing for a
// statement with bind variables.
void openDataSetAhead(Session* session, const QString& sql, int readBuffer, bool statementReadOnly);
// Stops a result started ahead that nobody took (waiting until its statement has ended) and closes it.
void cancelOpenAhead(Session* session) noexcept;

}  // namespace oxa::db
