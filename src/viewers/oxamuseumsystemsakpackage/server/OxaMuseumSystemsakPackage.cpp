/*
 * Runs the stored procedure that makes a case and returns what it left in V_ID, so one parameter
 * carries the number both ways. SetSession must come before NewSak, which asserts on a missing
 * session.
 */
#include "OxaMuseumSystemsakPackage.h"

#include "L1PackageCall.h"
#include "OXA_Basis.h"

namespace oxa {

TOxaMuseumSystemsak::TOxaMuseumSystemsak(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("OxaMuseumSystemsak"));
}

QVariant TOxaMuseumSystemsak::NewSak(const QVariant& id) {
  OXA_ASSERT_MSG(m_session != nullptr, QStringLiteral("Pakken OXA_MUSEUM_SYSTEMSAK har ingen sesjon"));
  TPackageCall call(m_session, QStringLiteral("OXA_MUSEUM_SYSTEMSAK"), QStringLiteral("NEW_SAK"));
  call.inOut(QStringLiteral("V_ID"), id, db::DataType::Integer).layout(TPackageCall::Layout::OneLine).execute();
  return call.value(QStringLiteral("V_ID"));
}

}  // namespace oxa
