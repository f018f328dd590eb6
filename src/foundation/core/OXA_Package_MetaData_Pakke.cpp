/*
 * Turns a procedure or function name and a list of values into a call on a database package. The
 * values are bound in list order and the call runs on the package's Session; the merge wrapper
 * goes through the TOxaOraclePackage assigned to it, which must be set first.
 */
#include "OXA_Package_MetaData_Pakke.h"

#include "OXA_Basis.h"
#include "L1PackageCall.h"

namespace oxa {

namespace {
std::unique_ptr<TPackage_PAKKA> g_package;
}

namespace {
TPackageCall& withValues(TPackageCall& call, const QVariantList& values) {
  for (const QVariant& v : values) call.arg(v);
  return call;
}
}  // namespace

void TOxaOraclePackage::CallProcedure(const QString& name, const QVariantList& values) {
  TPackageCall call(Session, PackageName, name);
  withValues(call, values).execute();
}

QVariant TOxaOraclePackage::CallFunction(const QString& name, const QVariantList& values) {
  TPackageCall call(Session, PackageName, name);
  return withValues(call, values).returns(db::DataType::Unknown).execute().result();
}

void TPackage_PAKKA::MergeEntities(const QString& schemaName, int tableID, const QStringList& keys,
                                   const QString& destination) {
  OXA_ASSERT_MSG(OraclePackage, QStringLiteral("The OraclePackage property was not set, please assign a DOA "
                                               "OraclePacakge component to this property."));
  OraclePackage->CallProcedure(QStringLiteral("MERGE_ENTITIES"), {schemaName, tableID, keys, destination});
}

TPackage_PAKKA* PackageMetaDataPakke() { return g_package.get(); }
// A second call replaces the wrapper: pointers fetched earlier dangle, and OraclePackage is null
// until it is assigned again.
void InitOXA_Package_MetaData_Pakke() { g_package = std::make_unique<TPackage_PAKKA>(); }
void FinalizeOXA_Package_MetaData_Pakke() { g_package.reset(); }

}  // namespace oxa
