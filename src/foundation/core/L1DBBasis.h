#pragma once
// The database connection the metadata model is built from: the database services plus a factory
// of query data sets behind a small contract.

#include "OXA_DOABasis.h"

namespace oxa::db {
class DataSet;
}

namespace oxa {

class IL1QueryDataset {
 public:
  virtual ~IL1QueryDataset() = default;
  // The SQL without leading and trailing blanks and line ends.
  virtual QString GetSQL() = 0;
  virtual void SetSQL(const QString& sql) = 0;
  virtual oxa::db::DataSet* GetDataset() = 0;
  // Always fails: the data set of a query data set cannot be replaced.
  virtual void SetDataset(oxa::db::DataSet* dataSet) = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
};

class IOXADatabaseConnection : public virtual IOxaOracleDOADBServices {
 public:
  virtual std::shared_ptr<IL1QueryDataset> CreateQueryDataset() = 0;
};

class IOXADatabaseConnectionEx : public virtual IOXADatabaseConnection {
 public:
  // GetSession is inherited from the services.
};

}  // namespace oxa
