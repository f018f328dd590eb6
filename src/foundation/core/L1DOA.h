#pragma once
// Small routines over sessions and data sets that predate the database services and are still
// used beside them, and the database connection object the metadata model is built from.

#include "oxa_foundation_core_export.h"
#include "L1DBBasis.h"
#include "OXA_DOABasis_Imp.h"

#include <QtCore/QList>
#include <functional>
#include <memory>

class QIODevice;

namespace oxa::db {
class DataSet;
class Query;
class Session;
}  // namespace oxa::db

namespace oxa {

class OXA_FOUNDATION_CORE_EXPORT TOXADatabaseConnection : public TOXADOADBServices,
                                                          public virtual IOXADatabaseConnectionEx {
 public:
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
  oxa::db::DataSet* GetDataset() override { return m_dataSet.get(); }
  void SetDataset(oxa::db::DataSet* dataSet) override;
  void Open() override;
  void Close() override;

 protected:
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

// 0 update, 1 insert, 2 delete, 3 anything else; case-sensitive.
OXA_FOUNDATION_CORE_EXPORT int ChangeKindFromChar(QChar c);
OXA_FOUNDATION_CORE_EXPORT bool AnyPendingChanges(const QList<oxa::db::DataSet*>& dataSets);
void PostDataSets(const QList<oxa::db::DataSet*>& dataSets);
// Posts in order, or cancels from the last to the first.
OXA_FOUNDATION_CORE_EXPORT void PostOrCancelDataSets(bool post, const QList<oxa::db::DataSet*>& dataSets);

// The key of the row as text (the row's identity where ROWID was asked for of old); raises
// "Unable to get rowid for table: <table>." when there is no such row.
OXA_FOUNDATION_CORE_EXPORT QString GetRowID(oxa::db::Session* session, const QString& table, const QString& keyColumn,
                                            qint64 keyValue);
QString GetRowID2(oxa::db::Session* session, const QString& table, const QString& keyColumn1, qint64 value1,
                  const QString& keyColumn2, qint64 value2);
OXA_FOUNDATION_CORE_EXPORT QString GetRowID2Str(oxa::db::Session* session, const QString& table,
                                                const QString& keyColumn1, qint64 value1, const QString& keyColumn2,
                                                const QString& text2);
// Raises when the sequence gives no integer.
int GetNextSequenceValue(oxa::db::Session* session, const QString& sequence);
QString SelectString(oxa::db::Session* session, const QString& sql);
void ExecuteSQL(oxa::db::Session* session, const QString& sql);
std::unique_ptr<oxa::db::Query> OpenQuery(oxa::db::Session* session, const QString& sql);

// Sets the query's variable to the key, runs it and hands the named LOB column of the first row
// to onData as a stream. True when there was data (a LOB of size above 0).
OXA_FOUNDATION_CORE_EXPORT bool ReadLobFromQuery(oxa::db::Query* query, const QString& variableName, qint64 key,
                                                 const QString& lobColumn,
                                                 const std::function<void(QIODevice&)>& onData);

}  // namespace oxa
