/*
 * Calls stored procedures of a database package with bound values. TPackage_PAKKA turns its typed
 * arguments into an ordered list, and TOxaOraclePackage builds and executes the call on its
 * session. The package object exists only between the init and finalize functions, and its
 * OraclePackage must be assigned before use.
 */
#include "OXA_Package_MetaData_Pakke.h"

#include "OXA_Basis.h"
#include "db/Query.h"

namespace oxa {

namespace {
std::unique_ptr<TPackage_PAKKA> g_package;
}

void TOxaOraclePackage::CallProcedure(const QString& name, const QVariantList& values) {
  OXA_ASSERT(Session);
  // The owner part of the package name is a schema of the original server; here the package is the schema.
  const QString schema = PackageName.section(QLatin1Char('.'), -1).toLower();
  QStringList binds;
  for (int i = 0; i < values.size(); ++i) binds << QStringLiteral(":p%1").arg(i + 1);
  db::Query q(Session);
  // Values are bound by position, so their order must be that of the procedure's parameters. With
  // package "OWNER.PKG", procedure "RUN" and two values the text is "call pkg.run(:p1, :p2)".
  q.setSql(QStringLiteral("call %1.%2(%3)").arg(schema, name.toLower(), binds.join(QStringLiteral(", "))));
  for (int i = 0; i < values.size(); ++i) {
    const QString bind = QStringLiteral("p%1").arg(i + 1);
    // Only an int is bound as a number; other types are declared as text.
    q.declareVariable(bind, values.at(i).typeId() == QMetaType::Int ? db::DataType::Integer : db::DataType::Text);
    q.setVariable(bind, values.at(i));
  }
  q.execute();
}

void TPackage_PAKKA::MergeEntities(const QString& schemaName, int tableID, const QString& keys,
                                   const QString& destination) {
  OXA_ASSERT_MSG(OraclePackage, QStringLiteral("The OraclePackage property was not set, please assign a DOA "
                                               "OraclePacakge component to this property."));
  OraclePackage->CallProcedure(QStringLiteral("MERGE_ENTITIES"), {schemaName, tableID, keys, destination});
}

TPackage_PAKKA* PackageMetaDataPakke() { return g_package.get(); }
void InitOXA_Package_MetaData_Pakke() { g_package = std::make_unique<TPackage_PAKKA>(); }
void FinalizeOXA_Package_MetaData_Pakke() { g_package.reset(); }

}  // namespace oxa
