#pragma once

#include "oxa_platform_core_export.h"
#include "Exception.h"

#include <QtCore/QString>

#include <functional>

namespace oxa::db {

// Oracle-style error codes for the few conditions the program tests by number.
namespace ErrorCode {
constexpr int UniqueViolation = 1;
constexpr int LockNotAvailable = 54;
constexpr int Cancelled = 1013;
constexpr int NotNullViolation = 1400;
constexpr int NoDataFound = 1403;
constexpr int ConnectionLost = 3113;
constexpr int NotConnected = 3114;
// A result read on demand lost its cursor: the rows read so far are all there is.
constexpr int ResultLost = 1002;
}  // namespace ErrorCode

// What the server said of an error, field by field as it reports them (its language is the
// server's, English on the program's clusters).
struct ServerDiagnostics {
  QString sqlState;
  QString message;  // the primary message
  QString detail;
  QString table;
  QString column;
  QString constraint;
};

// Every failure of the database access layer: the message the user is shown, its SQLSTATE and,
// where one applies, the Oracle-style code above (0 otherwise).
class OXA_PLATFORM_CORE_EXPORT DbError : public oxa::Exception {
 public:
  DbError(const QString& message, const QString& sqlState = {}, int code = 0);
  // The server's error in the program's words, where the program knows the state: what happened
  // and to which field, then the server's own text for whoever looks into it. Other states keep
  // the server's message as it stands.
  explicit DbError(const ServerDiagnostics& server);
  // The server's error told in words of the caller's, who knows more of what it concerns.
  DbError(const QString& message, const ServerDiagnostics& server);

  // What the server said, when the error is the server's (empty otherwise).
  const ServerDiagnostics& server() const { return m_server; }

  const QString& sqlState() const { return m_sqlState; }
  int code() const { return m_code; }
  // The server rolled the whole transaction back: the message says which changes were not saved,
  // whatever statement the state names.
  bool transactionLost() const { return m_transactionLost; }
  void setTransactionLost() { m_transactionLost = true; }

  // The Oracle-style code for a SQLSTATE, 0 when none applies.
  static int codeForSqlState(const QString& sqlState);
  // The program's words for a server's error (one sentence, no full stop), empty when it has none
  // for that state. Columns are named in upper case with their table, or by the label a caller
  // that shows them gives (empty for none), without the table, which the caller's window shows.
  using LabelOf = std::function<QString(const QString& column)>;
  static QString wordsFor(const ServerDiagnostics& server, const LabelOf& labelOf = {});
  // The message shown for a server's error: its words, then the server's text.
  static QString textFor(const ServerDiagnostics& server);
  // The server's own text: its message, and its detail on a line of its own.
  static QString serverText(const ServerDiagnostics& server);

 private:
  ServerDiagnostics m_server;
  QString m_sqlState;
  int m_code;
  bool m_transactionLost = false;
};

}  // namespace oxa::db
