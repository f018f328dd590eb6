#pragma once
// A small, general SELECT builder, apart from the metadata-driven query builder: a form registers
// the tables it searches under aliases, adds one LIKE condition per filled search field and the
// sort fields, and lets the builder compose the statement. Search texts are always written as
// quoted literals, and LIKE conditions name no escape character, so a backslash the user types is
// an ordinary character and only % and _ are wildcards (which the user types).
//
// A builder serves one search: nothing removes conditions, aliases or sort fields.

#include "oxa_foundation_core_export.h"
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <memory>
#include <vector>

namespace oxa {

// A table (or other FROM expression) under an alias. A root alias is always in the FROM list; a
// joined alias (one with a parent) enters it, with its join condition, only when it is used.
class TQB_TableAlias {
 public:
  TQB_TableAlias(const QString& aliasName, const QString& fromText, const QString& parentAliasName = {},
                 const QString& joinCondition = {})
      : AliasName(aliasName), FromText(fromText), ParentAliasName(parentAliasName), JoinCondition(joinCondition) {}
  bool IsRootAlias() const { return ParentAliasName.isEmpty(); }

  QString AliasName;
  QString FromText;
  QString ParentAliasName;
  QString JoinCondition;
};

class OXA_FOUNDATION_CORE_EXPORT TCustomQueryBuilder : public QObject {
  Q_OBJECT
 public:
  explicit TCustomQueryBuilder(QObject* owner = nullptr);
  ~TCustomQueryBuilder() override;

  // 0: the FROM text in double quotes, a blank and the alias; 1: the FROM text as it stands, a
  // blank and the alias. Any other style fails the precondition.
  void SetWildcardStyle(int style);
  int WildcardStyle() const { return m_wildcardStyle; }

  // A new root alias; when the name is registered already, the registered alias stays in force
  // and is answered.
  TQB_TableAlias* AddTableAlias(const QString& aliasName, const QString& fromText);
  // Takes the alias over unless its name is registered already (then the object is freed).
  TQB_TableAlias* RegisterAlias(std::unique_ptr<TQB_TableAlias> alias);
  TQB_TableAlias* FindAlias(const QString& aliasName) const;
  // True when the alias became used by this call; a root alias never does. An unregistered name
  // fails the precondition.
  bool MarkAliasAsUsed(const QString& aliasName);

  // Names given to the builder (aliases, tables, fields, "alias.field") must be plain SQL names;
  // any other fails the precondition.
  void AddField(const QString& field);
  // Marks the alias used when a name is given; a text already held is not added again.
  void AddCondition(const QString& condition, const QString& aliasName);
  // False when the search text is blank (nothing is added).
  bool AddLikeCondition(const QString& field, const QString& searchText, const QString& aliasName);
  void AddOrderBy(const QString& field, const QString& aliasName, bool ascending);

  // The row identity of the main alias is selected first, as ROWID: the value of its key column
  // as text.
  void SetRowIdWanted(bool wanted, const QString& mainAlias = {}, const QString& keyField = {});
  bool CaseSensitive = false;

  QString GetSQL() const;

  // An SQL string literal: single quotes, inner single quotes doubled.
  static QString QuotedLiteral(const QString& text);

 protected:
  virtual QString ClassName() const { return QStringLiteral("TCustomQueryBuilder"); }

 private:
  struct NoCaseLess {
    bool operator()(const QString& a, const QString& b) const {
      return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
  };
  using AliasMap = std::map<QString, TQB_TableAlias*, NoCaseLess>;
  QString FromItem(const TQB_TableAlias& alias) const;

  std::map<QString, std::unique_ptr<TQB_TableAlias>, NoCaseLess> m_allAliases;
  AliasMap m_rootAliases;
  AliasMap m_joinedAliases;
  AliasMap m_usedAliases;
  QStringList m_fields;
  int m_wildcardStyle = 0;
  std::vector<std::pair<QString, bool>> m_orderBy;
  bool m_rowIdWanted = false;
  QString m_mainAlias;
  QString m_rowIdKeyField;
  QStringList m_conditions;
  QStringList m_joinConditions;
};

}  // namespace oxa
