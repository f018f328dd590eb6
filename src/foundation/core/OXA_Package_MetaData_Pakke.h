#pragma once
// A database package as a component: a package name and the session its procedures run on. On
// the stand-in a package is a schema of functions and procedures named like the package without
// its owner (OXA_METADATA.METODER is the schema metoder). And the one wrapper of the merge procedure.

#include "oxa_foundation_core_export.h"
#include <QtCore/QObject>
#include <QtCore/QVariantList>

namespace oxa {

namespace db {
class Session;
}

class OXA_FOUNDATION_CORE_EXPORT TOxaOraclePackage : public QObject {
  Q_OBJECT
 public:
  explicit TOxaOraclePackage(QObject* owner = nullptr) : QObject(owner) {}
  QString PackageName;
  db::Session* Session = nullptr;
  bool PositionalParameters = false;
  // Calls the procedure with the values as positional parameters, each a bound value (integers,
  // Booleans and texts by their own type).
  void CallProcedure(const QString& name, const QVariantList& values);
  // Calls the function the same way and answers its result (the column function_result); an
  // invalid variant for a null result. Database errors propagate.
  QVariant CallFunction(const QString& name, const QVariantList& values);
};

class TPackage_PAKKA {
 public:
  TOxaOraclePackage* OraclePackage = nullptr;
  // MERGE_ENTITIES(schema name, table id, key list, destination key).
  void MergeEntities(const QString& schemaName, int tableID, const QStringList& keys, const QString& destination);
};

// The one wrapper; null outside Init..Finalize.
OXA_FOUNDATION_CORE_EXPORT TPackage_PAKKA* PackageMetaDataPakke();
OXA_FOUNDATION_CORE_EXPORT void InitOXA_Package_MetaData_Pakke();
OXA_FOUNDATION_CORE_EXPORT void FinalizeOXA_Package_MetaData_Pakke();

}  // namespace oxa
