#include "db/DbError.h"
#include "db/DbTypes.h"

namespace oxa::db {

DbError::DbError(const QString& message, const QString& sqlState, int code)
    : oxa::Exception(message), m_sqlState(sqlState), m_code(code != 0 ? code : codeForSqlState(sqlState)) {}

int DbError::codeForSqlState(const QString& s) {
  if (s == u"23505") return ErrorCode::UniqueViolation;
  if (s == u"23502") return ErrorCode::NotNullViolation;
  if (s == u"P0002") return ErrorCode::NoDataFound;  // NO_DATA_FOUND raised in PL/pgSQL
  if (s == u"57014") return ErrorCode::Cancelled;
  if (s == u"55P03") return ErrorCode::LockNotAvailable;
  if (s.startsWith(u"08") || s == u"57P01" || s == u"57P02" || s == u"57P03") return ErrorCode::ConnectionLost;
  return 0;
}

QString dataTypeName(DataType t) {
  switch (t) {
    case DataType::Unknown: return QStringLiteral("unknown");
    case DataType::Text: return QStringLiteral("text");
    case DataType::Integer: return QStringLiteral("integer");
    case DataType::Float: return QStringLiteral("float");
    case DataType::Date: return QStringLiteral("date");
    case DataType::Clob: return QStringLiteral("clob");
    case DataType::Blob: return QStringLiteral("blob");
    case DataType::IntegerArray: return QStringLiteral("integer array");
    case DataType::TextArray: return QStringLiteral("text array");
    case DataType::Boolean: return QStringLiteral("boolean");
  }
  return {};
}

}  // namespace oxa::db
