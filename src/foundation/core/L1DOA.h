#pragma once
// Small routines over sessions and data sets that predate the database services and are still
// used beside them. The database connection object the metadata model is built from is in
// L1DOA_Imp.h.

#include "oxa_foundation_core_export.h"
#include "L1DBBasis.h"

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
