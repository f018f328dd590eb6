/*
 * Pairs a string constraint that writes its own SQL with the handler that scores typed text and
 * creates such constraints. The constraint inherits its constructors from
 * TOxaSimpleStringConstraint and overrides just the SQL and the type name.
 */
#pragma once
// The advanced string constraint and its handler (OXAF_UAdvancedQueryHandling.h registers them).

#include "oxa_search_core_export.h"
#include "OXAF_UAdvancedQueryHandling.h"
#include "OXA_QuerySystem_Imp.h"

namespace oxa {

class OXA_SEARCH_CORE_EXPORT TAdvancedStringConstraint final : public TOxaSimpleStringConstraint {
 public:
  using TOxaSimpleStringConstraint::TOxaSimpleStringConstraint;
  QString GetSQLConstraint() override;
  QString GetTypeName() override { return QStringLiteral("AdvancedString"); }
};

class OXA_SEARCH_CORE_EXPORT TAdvancedStringConstraintHandler final : public IOxaQueryConstraintHandler {
 public:
  int GetScore(IOxaNodeField& nodeField, const QString& text) override;
  std::shared_ptr<IOxaQueryConstraint> CreateConstraint(IOxaNodeField& nodeField, const QString& text) override;
};

}  // namespace oxa
