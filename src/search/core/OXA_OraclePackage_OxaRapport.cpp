#include "OXA_OraclePackage_OxaRapport.h"

#include "OXA_Basis.h"
#include "db/Query.h"

namespace oxa {

QString TOxaRapport::APPLY_STYLESHEET1(const QString& xml, const QString& stylesheetURL) {
  OXA_ASSERT(m_session);
  db::Query query(m_session);
  // The procedure's OUT parameter comes back as the result column O_RESULT.
  // The routine only reads (the stylesheet) and transforms: it runs as a read, which leaves no
  // transaction open on the session, where a call run as a change would hold its table's lock
  // until someone ends it.
  query.setStatementReadOnly(true);
  query.setSql(QStringLiteral("call oxa_rapport.apply_stylesheet1(i_xml => :I_XML, i_stylesheeturl => "
                              ":I_STYLESHEETURL, o_result => null)"));
  query.declareVariable(QStringLiteral("I_XML"), db::DataType::Clob);
  query.declareVariable(QStringLiteral("I_STYLESHEETURL"), db::DataType::Text);
  query.setVariable(QStringLiteral("I_XML"), xml);
  query.setVariable(QStringLiteral("I_STYLESHEETURL"), stylesheetURL);
  query.execute();
  if (query.eof()) return {};
  return query.fieldAsString(QStringLiteral("O_RESULT"));
}

}  // namespace oxa
