#pragma once
// Data-set helpers of the utility library: field types for the server's type names, and reading a
// boolean kept as "0"/"1" text.

#include "oxa_foundation_core_export.h"
#include "db/DbTypes.h"

#include <QtCore/QString>

namespace oxa {

namespace db {
class Field;
}

// The field types a type name of the metadata can stand for.
enum TFieldType { ftUnknown, ftString, ftFloat, ftInteger, ftDate, ftBoolean, ftMemo, ftOraClob, ftOraBlob, ftBlob };

// The field type for a type name of the metadata (VARCHAR2, NUMBER, CLOB, ORDIMAGE, ...), compared
// in upper case. Any other name raises "The routine L1FieldTypeNameToFieldType in unit L1DBMisc
// doesn't implement casting of the type '<name>'." CR LF "This routine must be extended to handle
// this type."
OXA_FOUNDATION_CORE_EXPORT TFieldType L1FieldTypeNameToFieldType(const QString& typeName);

// The access layer's value kind that holds a field of the type.
OXA_FOUNDATION_CORE_EXPORT db::DataType DataTypeOfFieldType(TFieldType type);

namespace L1dbmisc {

// A null field gives the default; "0" false and "1" true; any other value raises
// "Forventet boolsk verdi (av type streng) i feltet: <name>, men verdien var: <value>".
OXA_FOUNDATION_CORE_EXPORT bool FieldAsBoolean(const db::Field* field, bool defaultValue);

}  // namespace L1dbmisc

}  // namespace oxa
