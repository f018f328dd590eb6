#include "OXA_Package_MetaData_Pakke.h"

#include "OXA_Basis.h"
#include "db/Query.h"

namespace oxa {

namespace {
std::unique_ptr<TPackage_PAKKA> g_package;
}

namespace {

db::DataType bindTypeOf(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return db::DataType::Integer;
    case QMetaType::Bool: return db::DataType::Boolean;
    default: return db::DataType::Text;
  }
}

// The owner part of the package name is a schema of the original server; here the package is the
// schema. The values go in as binds :p1..:pn, never into the text.
void prepareCall(db::Query& q, const QString& packageName, const QString& format, const QString& routine,
                 const QVariantList& values) {
  const QString schema = packageName.section(QLatin1Char('.'), -1).toLower();
  QStringList binds;
  for (int i = 0; i < values.size(); ++i) binds << QStringLiteral(":p%1").arg(i + 1);
  q.setSql(format.arg(schema, routine.toLower(), binds.join(QStringLiteral(", "))));
  for (int i = 0; i < values.size(); ++i) {
    const QString bind = QStringLiteral("p%1").arg(i + 1);
    q.declareVariable(bind, bindTypeOf(values.at(i)));
    q.setVariable(bind, values.at(i));
  }
}

}  // namespace

void TOxaOraclePackage::CallProcedure(const QString& name, const QVariantList& values) {
  OXA_ASSERT(Session);
  db::Query q(Session);
  prepareCall(q, PackageName, QStringLiteral("call %1.%2(%3)"), name, values);
  q.execute();
}

QVariant TOxaOraclePackage::CallFunction(const QString& name, const QVariantList& values) {
  OXA_ASSERT(Session);
  db::Query q(Session);
  prepareCall(q, PackageName, QStringLiteral("select %1.%2(%3) as function_result"), name, values);
  // A package function may write; it must not meet the session's read-only reading mode first.
  q.setMayWrite(true);
  q.execute();
  if (q.eof() || q.fieldIsNull(0)) return {};
  return q.field(0);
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
