#pragma once
// The archive's rows are written only through its package: the data sets of the document viewers
// hand each posted row to one of these operations (through their apply-record handler, made on the
// GUI side, which first puts ToparkSporsmaal to the user), which calls the package routine with the
// row's values and, for a new row, finds the row again by its key so that the data set can read it
// back.
//
// Every operation takes the package wrapper, the data set, the action letter ('I' insert, 'U'
// update, 'D' delete; anything else, a lock or a refresh, is left to the data set), the variable
// for the new row's ROWID (its key as text, the key columns in the table's order joined by commas,
// as the data sets' ROWID columns give it) and the applied flag.
// A post that fails after the routine has run is undone whole, so that nothing of it stays in the
// session's transaction for a later commit.

#include "oxa_archive_core_export.h"
#include "db/DataSet.h"

#include <QtCore/QString>

namespace oxa {

class TTopark;

enum class TToparkUpdateKind { None, Update, Insert, Delete };
TToparkUpdateKind ToparkUpdateKind(char action);

using TToparkApplyRecord = void (*)(TTopark* topark, db::DataSet& dataSet, char action, QString& newRowId,
                                    bool& applied);

OXA_ARCHIVE_CORE_EXPORT void ToparkApplyFysiskDokument(TTopark* topark, db::DataSet& dataSet, char action,
                                                       QString& newRowId, bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyLogiskDokument(TTopark* topark, db::DataSet& dataSet, char action,
                                                       QString& newRowId, bool& applied);
// The same with the title and the copy flag (the _A routines), for the document viewer that shows them.
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyLogiskDokumentA(TTopark* topark, db::DataSet& dataSet, char action,
                                                        QString& newRowId, bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyAvsender(TTopark* topark, db::DataSet& dataSet, char action, QString& newRowId,
                                                 bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyMottaker(TTopark* topark, db::DataSet& dataSet, char action, QString& newRowId,
                                                 bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplySakIDokument(TTopark* topark, db::DataSet& dataSet, char action,
                                                     QString& newRowId, bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyTemaForSakIDokument(TTopark* topark, db::DataSet& dataSet, char action,
                                                            QString& newRowId, bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyJournalnrForDokument(TTopark* topark, db::DataSet& dataSet, char action,
                                                             QString& newRowId, bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyStedForSakIDokument(TTopark* topark, db::DataSet& dataSet, char action,
                                                            QString& newRowId, bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyArkivtypeISakIDokument(TTopark* topark, db::DataSet& dataSet, char action,
                                                               QString& newRowId, bool& applied);
OXA_ARCHIVE_CORE_EXPORT void ToparkApplyGjenstandISakIDokument(TTopark* topark, db::DataSet& dataSet, char action,
                                                               QString& newRowId, bool& applied);

// The question the user answers before the operation posts the row (Yes goes on; No or Cancel
// abandons the post, the row staying in edit or insert state); empty when the operation asks none
// for the action.
OXA_ARCHIVE_CORE_EXPORT QString ToparkSporsmaal(TToparkApplyRecord operation, db::DataSet& dataSet, char action);

// The key of a row of the table (in the session's current schema) as text: the values of the key
// columns joined by commas. Raises "Unable to get rowid for table: <table>." when no row has it.
OXA_ARCHIVE_CORE_EXPORT QString ToparkRowIdFor(db::Session* session, const QString& table,
                                               const QStringList& keyColumns, const QVariantList& keyValues);

}  // namespace oxa
