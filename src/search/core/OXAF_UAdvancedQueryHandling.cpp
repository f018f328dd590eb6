/*
 * Turns the text typed for a string field into an SQL condition, choosing the kind of search from
 * the characters around the text. The handler scores a field and text and makes the constraint,
 * which later writes its SQL from the stored value. Registration makes the handler and a matching
 * reader known to the query system.
 */
#include "OXAF_UAdvancedQueryHandling_Imp.h"

#include "L1DebugWindow.h"
#include "OXA_MetaDataModel.h"
#include "OXA_QuerySQLValues.h"

namespace oxa {

namespace {

// The value between its first and last character.
QString Inner(const QString& v) { return v.size() >= 2 ? v.mid(1, v.size() - 2) : QString(); }

// The first closing character must also be the last character of the text. {a}b} therefore fails,
// with the first } at index 2 and the end at index 4.
bool Enclosed(const QString& v, QChar open, QChar close) {
  return v.startsWith(open) && v.indexOf(close) == v.size() - 1 && v.size() >= 2;
}

}  // namespace

// The forms are tested in order and the first match decides. For %sen the pattern is reversed to
// nes%, which moves the wildcard to the end, where an index can serve the search.
QString TAdvancedStringConstraint::GetSQLConstraint() {
  const QString v = m_value.trimmed();
  const QString column = Column();
  QString sql;
  if (Enclosed(v, QLatin1Char('{'), QLatin1Char('}'))) {
    sql = QStringLiteral("substr(oxa_charutil.nor_soundex(") + column + QStringLiteral("), 1, 4) = ") +
          QStringLiteral("(select oxa_charutil.nor_soundex(") + OxaSQLString(Inner(v)) + QStringLiteral(") from dual)");
  } else if (Enclosed(v, QLatin1Char('['), QLatin1Char(']'))) {
    const QString w = Inner(v);
    sql = QStringLiteral("substr(oxa_charutil.normalize(") + column + QStringLiteral("), 1, 200) like ") +
          QStringLiteral("(select substr(oxa_charutil.normalize_arg(") + OxaSQLString(w) +
          QStringLiteral("), 1, 200) from dual)") + OxaSQLLikeEscape(w);
  } else if (v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) {
    const QString w = Inner(v);
    sql = column + QStringLiteral(" like ") + OxaSQLString(w) + OxaSQLLikeEscape(w);
  } else if (v.startsWith(QLatin1Char('%'))) {
    // The pattern is a constant expression, not a sub-select, so that the planner folds it and the
    // index on the reversed column serves the search.
    sql = QStringLiteral("substr(oxa_charutil.reverse(") + column + QStringLiteral("), 1, 200) like ") +
          QStringLiteral("substr(oxa_charutil.reverse(") + OxaSQLString(v) + QStringLiteral("), 1, 200)") +
          OxaSQLLikeEscape(v);
  } else {
    // An unfinished form such as [aasen also lands here and is handled by the base class.
    sql = TOxaSimpleStringConstraint::GetSQLConstraint();
  }
  DebugWindow().Print(sql);
  return sql;
}

// Answers 0 for %sen% because reversing it would still leave a wildcard in front; %sen alone
// scores 35.
int TAdvancedStringConstraintHandler::GetScore(IOxaNodeField& nodeField, const QString& text) {
  if (!nodeField.GetField()->IsTextField()) return 0;
  if (!text.isEmpty() && text.startsWith(QLatin1Char('%')) && text.endsWith(QLatin1Char('%'))) return 0;
  return 35;
}

std::shared_ptr<IOxaQueryConstraint> TAdvancedStringConstraintHandler::CreateConstraint(IOxaNodeField& nodeField,
                                                                                        const QString& text) {
  return std::make_shared<TAdvancedStringConstraint>(nodeField.GetTableNode(), text, nodeField.GetField());
}

void RegisterAdvancedQueryHandling() {
  OxaRegisterConstraintHandler(std::make_shared<TAdvancedStringConstraintHandler>());
  // The first name is the same text that the constraint's GetTypeName returns.
  OxaRegisterConstraintReader(std::make_shared<TOxaConstraintReader<TAdvancedStringConstraint>>(
      QStringLiteral("AdvancedString"), QStringLiteral("TAdvancedStringConstraintReader")));
}

}  // namespace oxa
