/*
 * Calls two functions of a server-side schema by select statement and returns their answers
 * through an output variable. Both calls take the same path: a query on the current session, the
 * text from CallSQL, the output variable, the three inputs, execute, and then the read. SetSession
 * must come first, because both calls assert a session.
 */
#include "Oxa_OraclePackage_ApplicationInfo.h"

#include "OXA_Basis.h"
#include "db/Query.h"

#include <QtCore/QStringList>

namespace oxa {

QString TOxaApplicationInfo::CallSQL(const QString& function) {
  // The package is a schema of functions on the server; the function's result row fills the
  // variable of the same name.
  return QStringList{
      QStringLiteral("select"),
      QStringLiteral("  oxa_application_info.") + function + QStringLiteral("("),
      QStringLiteral("    I_OBJECT_TYPE => :I_OBJECT_TYPE,"),
      QStringLiteral("    I_APPLICATION_ID => :I_APPLICATION_ID,"),
      QStringLiteral("    I_PLATFORM_ID => :I_PLATFORM_ID) as function_result"),
  }
      .join(QLatin1Char('\n'));
}

namespace {
// These names must match the placeholders in CallSQL, which both calls share, so a new argument
// has to be added in both places.
void bindArguments(db::Query& q, int objectType, int applicationID, int platformID) {
  q.declareVariable(QStringLiteral("I_OBJECT_TYPE"), db::DataType::Integer);
  q.setVariable(QStringLiteral("I_OBJECT_TYPE"), objectType);
  q.declareVariable(QStringLiteral("I_APPLICATION_ID"), db::DataType::Integer);
  q.setVariable(QStringLiteral("I_APPLICATION_ID"), applicationID);
  q.declareVariable(QStringLiteral("I_PLATFORM_ID"), db::DataType::Integer);
  q.setVariable(QStringLiteral("I_PLATFORM_ID"), platformID);
}
}  // namespace

QString TOxaApplicationInfo::GET_INFO(int objectType, int applicationID, int platformID) {
  OXA_ASSERT(m_session != nullptr);
  db::Query q(m_session);
  q.setSql(CallSQL(QStringLiteral("get_info")));
  // The name has to equal the column alias in CallSQL, because the result row finds its variable
  // by name.
  q.declareVariable(QStringLiteral("function_result"), db::DataType::Clob, db::Direction::Out);
  bindArguments(q, objectType, applicationID, platformID);
  q.execute();
  return q.getVariable(QStringLiteral("function_result")).toString();
}

void TOxaApplicationInfo::HAS_INFO(int objectType, int applicationID, int platformID, int& result) {
  OXA_ASSERT(m_session != nullptr);
  db::Query q(m_session);
  q.setSql(CallSQL(QStringLiteral("has_info")));
  q.declareVariable(QStringLiteral("function_result"), db::DataType::Integer, db::Direction::Out);
  bindArguments(q, objectType, applicationID, platformID);
  q.execute();
  // Assigned only after execute returns, so an exception leaves the caller's value as it was.
  result = int(q.getVariable(QStringLiteral("function_result")).toLongLong());
}

}  // namespace oxa
