#pragma once

#include "Exception.h"

#include <QtCore/QString>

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

// Every failure of the database access layer: the server's message, its SQLSTATE and, where one
// applies, the Oracle-style code above (0 otherwise).
class DbError : public oxa::Exception {
 public:
  DbError(const QString& message, const QString& sqlState = {}, int code = 0);

  const QString& sqlState() const { return m_sqlState; }
  int code() const { return m_code; }
  // The server rolled the whole transaction back: the message says which changes were not saved,
  // whatever statement the state names.
  bool transactionLost() const { return m_transactionLost; }
  void setTransactionLost() { m_transactionLost = true; }

  // The Oracle-style code for a SQLSTATE, 0 when none applies.
  static int codeForSqlState(const QString& sqlState);

 private:
  QString m_sqlState;
  int m_code;
  bool m_transactionLost = false;
};

}  // namespace oxa::db
