#pragma once
// The builder that opens its statement in a data set of the program's database layer.

#include "oxa_foundation_core_export.h"
#include "L1CustomQueryBuilder.h"

namespace oxa {

namespace db {
class DataSet;
}

class OXA_FOUNDATION_CORE_EXPORT TDOAQueryBuilder : public TCustomQueryBuilder {
  Q_OBJECT
 public:
  // Writes FROM items without quotes (wildcard style 1).
  explicit TDOAQueryBuilder(QObject* owner = nullptr);

  // Under the wait cursor: closes the data set, gives it the statement and opens it. Errors of the
  // database propagate.
  void ExecuteInto(db::DataSet& dataSet);

 protected:
  QString ClassName() const override { return QStringLiteral("TDOAQueryBuilder"); }
};

}  // namespace oxa
