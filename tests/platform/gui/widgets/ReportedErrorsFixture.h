#pragma once
// The test table's data set, open, for widgets that work on it; what reaches the program's error
// routine meanwhile is collected instead of shown.

#include "../../core/db/DataSetTestSupport.h"
#include "ErrorRoutine.h"

#include <memory>

namespace oxa::test {

class ReportedErrorsTableTest : public DataSetTableTest {
 protected:
  void SetUp() override {
    DataSetTableTest::SetUp();
    SetErrorRoutine([this](const std::exception& e) { reported << QString::fromUtf8(e.what()); });
    ds = tableDataSet();
    ds->open();
  }
  // Widgets on the data set are gone before this runs.
  void TearDown() override {
    SetErrorRoutine({});
    ds.reset();
    DataSetTableTest::TearDown();
  }

  QStringList reported;
  std::unique_ptr<db::DataSet> ds;
};

}  // namespace oxa::test
