/*
 * Collects tables, fields, conditions and sort fields and joins them into one SELECT text; nothing
 * here talks to a database. Aliases are registered first, because a condition or sort field that
 * names an alias marks it used through MarkAliasAsUsed(), which also brings in its parents and
 * their join conditions. GetSQL() reads the collected state without changing it, so it can be
 * called again after more has been added. Alias names are compared without regard to case.
 */
#include "L1CustomQueryBuilder.h"

#include "L1SqlNames.h"
#include "L1DebugWindow.h"
#include "L1basis.h"
#include "OXA_Basis.h"

namespace oxa {

namespace {

// The builder writes the names it is given into its statement: a plain name (alias, key field) or
// one qualified by its table or schema ("S.NAVN", "foto.sted"), nothing else.
const QString& checkedName(const QString& name, int parts, const QString& where) {
  if (!IsQualifiedSqlName(name, parts)) RaisePreconditionViolated(where, QStringLiteral("Ugyldig navn i SQL: ") + name);
  return name;
}

// The comparison is exact, unlike that of the alias maps: "A.X = 1" and "a.x = 1" would both be
// kept.
void appendOnce(QStringList& list, const QString& text) {
  if (!list.contains(text)) list.append(text);
}

}  // namespace

TCustomQueryBuilder::TCustomQueryBuilder(QObject* owner) : QObject(owner) {}
TCustomQueryBuilder::~TCustomQueryBuilder() = default;

void TCustomQueryBuilder::SetWildcardStyle(int style) {
  OXA_ASSERT(style == 0 || style == 1);
  m_wildcardStyle = style;
}

TQB_TableAlias* TCustomQueryBuilder::AddTableAlias(const QString& aliasName, const QString& fromText) {
  return RegisterAlias(std::make_unique<TQB_TableAlias>(aliasName, fromText));
}

// The names are checked before the lookup for a duplicate, so a bad name fails even when the alias
// is already known. A parent need not be registered yet; it is looked up when the alias is first
// used. The answered pointer stays owned by m_allAliases.
TQB_TableAlias* TCustomQueryBuilder::RegisterAlias(std::unique_ptr<TQB_TableAlias> alias) {
  OXA_ASSERT(alias != nullptr);
  checkedName(alias->AliasName, 1, ClassName() + QStringLiteral(".RegisterAlias"));
  checkedName(alias->FromText, 2, ClassName() + QStringLiteral(".RegisterAlias"));
  if (!alias->IsRootAlias()) checkedName(alias->ParentAliasName, 1, ClassName() + QStringLiteral(".RegisterAlias"));
  if (TQB_TableAlias* known = FindAlias(alias->AliasName)) return known;
  TQB_TableAlias* raw = alias.get();
  (raw->IsRootAlias() ? m_rootAliases : m_joinedAliases)[raw->AliasName] = raw;
  m_allAliases[raw->AliasName] = std::move(alias);
  return raw;
}

TQB_TableAlias* TCustomQueryBuilder::FindAlias(const QString& aliasName) const {
  const auto it = m_allAliases.find(aliasName);
  return it == m_allAliases.end() ? nullptr : it->second.get();
}

// Walks up the parent chain until it meets a root or an alias already used. With root S, K under S
// and P under K, marking P makes P and K used and collects both join conditions, P's first; S ends
// the walk.
bool TCustomQueryBuilder::MarkAliasAsUsed(const QString& aliasName) {
  TL1TraceScope trace(QStringLiteral("MarkAliasAsUsed: ") + aliasName);
  if (m_rootAliases.count(aliasName) || m_usedAliases.count(aliasName)) return false;
  TQB_TableAlias* alias = FindAlias(aliasName);
  if (!alias)
    RaisePreconditionViolated(ClassName() + QStringLiteral(".UseAlias"),
                              QStringLiteral("Alias ") + aliasName +
                                  QStringLiteral(" is not registered, but searched after."));
  // Entered before the recursion, so parents that refer back to each other end at the test above
  // instead of recursing forever.
  m_usedAliases[alias->AliasName] = alias;
  if (!alias->IsRootAlias()) {
    appendOnce(m_joinConditions, alias->JoinCondition);
    MarkAliasAsUsed(alias->ParentAliasName);
  }
  return true;
}

// No alias is marked here: a field of a joined alias needs another call to bring its table into
// FROM.
void TCustomQueryBuilder::AddField(const QString& field) {
  m_fields.append(checkedName(field, 2, ClassName() + QStringLiteral(".AddField")));
}

// GetSQL() joins the conditions with AND and adds no parentheses, so a text containing OR must
// bring its own.
void TCustomQueryBuilder::AddCondition(const QString& condition, const QString& aliasName) {
  if (!aliasName.isEmpty()) MarkAliasAsUsed(aliasName);
  appendOnce(m_conditions, condition);
}

QString TCustomQueryBuilder::QuotedLiteral(const QString& text) {
  QString inner = text;
  inner.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The text is used untrimmed and no wildcard is added: by default S.NAVN with "ab%" gives
// Upper(S.NAVN) LIKE 'AB%' ESCAPE '', while "ab" has to match the whole value.
bool TCustomQueryBuilder::AddLikeCondition(const QString& field, const QString& searchText, const QString& aliasName) {
  if (searchText.trimmed().isEmpty()) return false;
  checkedName(field, 2, ClassName() + QStringLiteral(".AddLikeCondition"));
  // ESCAPE '' turns the escape character off: a backslash in the text matches a backslash.
  QString condition;
  if (CaseSensitive) condition = field + QStringLiteral(" LIKE ") + QuotedLiteral(searchText);
  else condition = QStringLiteral("Upper(") + field + QStringLiteral(") LIKE ") + QuotedLiteral(searchText.toUpper());
  condition += QStringLiteral(" ESCAPE ''");
  AddCondition(condition, aliasName);
  return true;
}

void TCustomQueryBuilder::AddOrderBy(const QString& field, const QString& aliasName, bool ascending) {
  OXA_ASSERT_MSG(!aliasName.isEmpty(), QStringLiteral("AddOrderBy: alias mangler"));
  checkedName(field, 2, ClassName() + QStringLiteral(".AddOrderBy"));
  m_orderBy.emplace_back(field, ascending);
  MarkAliasAsUsed(aliasName);
}

// The main alias is not marked used here, so it must be a root or be marked by another call.
void TCustomQueryBuilder::SetRowIdWanted(bool wanted, const QString& mainAlias, const QString& keyField) {
  OXA_ASSERT_MSG(!wanted || (!mainAlias.isEmpty() && !keyField.isEmpty()),
                 QStringLiteral("Rad-id krever hovedalias og nøkkelfelt"));
  if (wanted) {
    checkedName(mainAlias, 1, ClassName() + QStringLiteral(".SetRowIdWanted"));
    checkedName(keyField, 1, ClassName() + QStringLiteral(".SetRowIdWanted"));
  }
  m_rowIdWanted = wanted;
  m_mainAlias = mainAlias;
  m_rowIdKeyField = keyField;
}

QString TCustomQueryBuilder::FromItem(const TQB_TableAlias& alias) const {
  switch (m_wildcardStyle) {
    case 0: return QLatin1Char('"') + alias.FromText + QStringLiteral("\" ") + alias.AliasName;
    case 1: return alias.FromText + QLatin1Char(' ') + alias.AliasName;
    default: OXA_ASSERT_MSG(false, QStringLiteral("Ukjent wildcard-stil"));
  }
  return {};
}

// With root S on foto.sted, style 1, row id wanted on key ID and no fields, the result is: SELECT
// S.ID::text AS rowid, S.* FROM foto.sted S.
QString TCustomQueryBuilder::GetSQL() const {
  // The server has no row address: the key of the main alias stands in for it.
  const QString rowId = m_mainAlias + QLatin1Char('.') + m_rowIdKeyField + QStringLiteral("::text AS rowid, ");
  QString select;
  if (m_fields.isEmpty())
    select = m_rowIdWanted ? QString(rowId + m_mainAlias + QStringLiteral(".*")) : QStringLiteral("*");
  else select = (m_rowIdWanted ? rowId : QString()) + m_fields.join(QStringLiteral(", "));

  QStringList from;
  // Both maps are sorted by alias name, so FROM lists the roots first and each group
  // alphabetically, not in order of registration.
  for (const auto& [name, alias] : m_rootAliases) from.append(FromItem(*alias));
  for (const auto& [name, alias] : m_usedAliases) from.append(FromItem(*alias));

  const QString where = (m_joinConditions + m_conditions).join(QStringLiteral(" AND "));

  QStringList order;
  for (const auto& [field, ascending] : m_orderBy)
    order.append(ascending ? field : QString(field + QStringLiteral(" DESC ")));

  QString sql = QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  if (!order.isEmpty()) sql += QStringLiteral(" Order by ") + order.join(QStringLiteral(", "));
  return sql;
}

}  // namespace oxa
