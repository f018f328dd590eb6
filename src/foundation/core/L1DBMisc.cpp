/*
 * Translates in two steps, from a server type name to a field type and from that to the access
 * layer's value kind, and separately reads "0"/"1" text as a boolean. An unknown type name or
 * boolean text raises an exception instead of falling back to a default.
 */
#include "L1DBMisc.h"

#include "Exception.h"
#include "OXA_Basis.h"
#include "db/DataSet.h"

#include <QtCore/QHash>

namespace oxa {

// The whole name is looked up: "varchar2" finds ftString, but a name with a length, such as
// "VARCHAR2(30)", raises. The table is built on the first call and kept.
TFieldType L1FieldTypeNameToFieldType(const QString& typeName) {
  static const QHash<QString, TFieldType> types{
      {QStringLiteral("VARCHAR2"), ftString},
      {QStringLiteral("CHAR"), ftString},
      {QStringLiteral("ROWID"), ftString},
      {QStringLiteral("NUMBER"), ftFloat},
      {QStringLiteral("FLOAT"), ftFloat},
      {QStringLiteral("INTEGER"), ftInteger},
      {QStringLiteral("DATE"), ftDate},
      {QStringLiteral("BOOLEAN"), ftBoolean},
      {QStringLiteral("PL/SQL BOOLEAN"), ftBoolean},
      {QStringLiteral("LONG"), ftMemo},
      {QStringLiteral("LONG RAW"), ftMemo},
      {QStringLiteral("CLOB"), ftOraClob},
      {QStringLiteral("XMLTYPE"), ftOraClob},
      {QStringLiteral("BLOB"), ftOraBlob},
      {QStringLiteral("BFILE"), ftOraBlob},
      {QStringLiteral("ORDIMAGE"), ftBlob},
      {QStringLiteral("ORDAUDIO"), ftBlob},
      {QStringLiteral("ORDVIDEO"), ftBlob},
  };
  const auto it = types.constFind(typeName.toUpper());
  if (it != types.constEnd()) return it.value();
  throw Exception(
      QStringLiteral("The routine L1FieldTypeNameToFieldType in unit L1DBMisc doesn't implement casting of the type ") +
      u'\'' + typeName + u'\'' + QStringLiteral(".") + QStringLiteral("\r\n") +
      QStringLiteral("This routine must be extended to handle this type."));
}

// Several field types share a kind: "LONG" gives ftMemo and "CLOB" gives ftOraClob, yet both end
// as Clob. A type without a case gives Unknown, not an exception.
db::DataType DataTypeOfFieldType(TFieldType type) {
  switch (type) {
    case ftString: return db::DataType::Text;
    case ftFloat: return db::DataType::Float;
    case ftInteger: return db::DataType::Integer;
    case ftDate: return db::DataType::Date;
    case ftBoolean: return db::DataType::Boolean;
    case ftMemo:
    case ftOraClob: return db::DataType::Clob;
    case ftOraBlob:
    case ftBlob: return db::DataType::Blob;
    default: return db::DataType::Unknown;
  }
}

namespace L1dbmisc {

bool FieldAsBoolean(const db::Field* field, bool defaultValue) {
  OXA_ASSERT(field != nullptr);
  // Null is settled before the text is read, so the default stands for a missing value and not for
  // an unexpected one such as "2".
  if (field->isNull()) return defaultValue;
  const QString value = field->asString();
  if (value == u"0") return false;
  if (value == u"1") return true;
  throw Exception(QStringLiteral("Forventet boolsk verdi (av type streng) i feltet: ") + field->fieldName() +
                  QStringLiteral(", men verdien var: ") + value);
}

}  // namespace L1dbmisc

}  // namespace oxa
