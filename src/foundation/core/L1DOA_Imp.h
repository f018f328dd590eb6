/*
 * Joins a connection, which creates query data sets on its session, to the wrapper that gives a
 * DataSet the IL1QueryDataset contract.
 */
#pragma once
// The database connection object the metadata model is built from, and its query data sets.

#include "oxa_foundation_core_export.h"
#include "L1DOA.h"
#include "OXA_DOABasis_Imp.h"

namespace oxa {

class OXA_FOUNDATION_CORE_EXPORT TOXADatabaseConnection : public TOXADOADBServices,
                                                          public virtual IOXADatabaseConnectionEx {
 public:
  // The session must not be null; ownsSession is passed on to the services base class.
  TOXADatabaseConnection(oxa::db::Session* session, bool ownsSession);
  std::shared_ptr<IL1QueryDataset> CreateQueryDataset() override;

 protected:
  QString className() const override { return QStringLiteral("TOXADatabaseConnection"); }
};

class TL1BaseDOAQueryDataset : public IL1QueryDataset {
 public:
  explicit TL1BaseDOAQueryDataset(oxa::db::Session* session);
  ~TL1BaseDOAQueryDataset() override;
  QString GetSQL() override;
  void SetSQL(const QString& sql) override;
  // Ownership stays here: the pointer is valid while this object lives, and the caller must not
  // delete it.
  oxa::db::DataSet* GetDataset() override { return m_dataSet.get(); }
  void SetDataset(oxa::db::DataSet* dataSet) override;
  void Open() override;
  void Close() override;

 protected:
  // Used in error texts; a derived class overrides it so that they name the actual class.
  virtual QString className() const { return QStringLiteral("TL1BaseDOAQueryDataset"); }

 private:
  std::unique_ptr<oxa::db::DataSet> m_dataSet;
};

class TL1DOAQueryDataset : public TL1BaseDOAQueryDataset {
 public:
  using TL1BaseDOAQueryDataset::TL1BaseDOAQueryDataset;

 protected:
  QString className() const override { return QStringLiteral("TL1DOAQueryDataset"); }
};

}  // namespace oxa
