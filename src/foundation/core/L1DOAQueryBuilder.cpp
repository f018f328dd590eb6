/*
 * Runs a composed search: the statement is built by GetSQL() after the data set is closed, then
 * set and opened.
 */
#include "L1DOAQueryBuilder.h"

#include "L1basis.h"
#include "db/DataSet.h"

namespace oxa {

TDOAQueryBuilder::TDOAQueryBuilder(QObject* owner) : TCustomQueryBuilder(owner) { SetWildcardStyle(1); }

void TDOAQueryBuilder::ExecuteInto(db::DataSet& dataSet) {
  auto wait = TL1WaitCursor::CreateProcess();
  dataSet.close();
  dataSet.setSql(GetSQL());
  dataSet.open();
}

}  // namespace oxa
