/*
 * Has the server package KUNSTHISTORIE remove a work or make an empty one, through TPackageCall.
 * Both methods assert a session, so SetSession comes first; SetSchema must come before them too,
 * since m_schema goes along as it stands, even when empty.
 */
#include "U_Package_Kunstsamling.h"

#include "L1PackageCall.h"
#include "OXA_Basis.h"

namespace oxa::kunstsamling {

TKunsthistorie::TKunsthistorie(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("Kunsthistorie")); }

void TKunsthistorie::FjernArkivkort(qint64 verksident) {
  OXA_ASSERT_MSG(m_session != nullptr, QStringLiteral("Pakken KUNSTHISTORIE har ingen sesjon"));
  TPackageCall call(m_session, QStringLiteral("KUNSTHISTORIE"), QStringLiteral("FJERN_ARKIVKORT"));
  call.in(QStringLiteral("V_VERKSIDENT"), verksident, db::DataType::Integer)
      .in(QStringLiteral("V_SKJEMA"), m_schema, db::DataType::Text)
      .execute();
}

QVariant TKunsthistorie::NewEmptyArkivkort(const QVariant& arkivkortID) {
  OXA_ASSERT_MSG(m_session != nullptr, QStringLiteral("Pakken KUNSTHISTORIE har ingen sesjon"));
  TPackageCall call(m_session, QStringLiteral("KUNSTHISTORIE"), QStringLiteral("NEW_EMPTY_ARKIVKORT"));
  // One parameter carries the id both ways, so its value is read only after execute.
  call.inOut(QStringLiteral("V_ARKIVKORT_ID"), arkivkortID, db::DataType::Integer)
      .in(QStringLiteral("V_SKJEMA"), m_schema, db::DataType::Text)
      .execute();
  return call.value(QStringLiteral("V_ARKIVKORT_ID"));
}

}  // namespace oxa::kunstsamling
