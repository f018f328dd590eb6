/*
 * Wraps four stored routines of one server package as C++ methods. Each method builds its own
 * TPackageCall on the session, binds its parameters by name and executes at once, so SetSession
 * must have run before the first call. Results come back as a function's return value or through
 * an in-out parameter.
 */
#include "U_Package_Kunsthistorie.h"

#include "L1PackageCall.h"
#include "OXA_Basis.h"

namespace oxa::kunsthistorie {

namespace {
const QString kPackage = QStringLiteral("OXA_HIST_KUNST.KUNSTHISTORIE");
}

TKunsthistorie::TKunsthistorie(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("Kunsthistorie")); }

db::Session* TKunsthistorie::session() const {
  OXA_ASSERT_MSG(m_session != nullptr, QStringLiteral("Pakken KUNSTHISTORIE har ingen sesjon"));
  return m_session;
}

void TKunsthistorie::FjernArkivkort(qint64 verksident) {
  TPackageCall call(session(), kPackage, QStringLiteral("FJERN_ARKIVKORT"));
  call.in(QStringLiteral("V_VERKSIDENT"), verksident, db::DataType::Integer).execute();
}

QVariant TKunsthistorie::NewEmptyArkivkort(const QVariant& arkivkortID, const QVariant& annenArkivident) {
  TPackageCall call(session(), kPackage, QStringLiteral("NEW_EMPTY_ARKIVKORT"));
  // The id is bound in both directions: what the caller gets back is the value the routine left
  // there, whether an id or a null went in.
  call.inOut(QStringLiteral("V_ARKIVKORT_ID"), arkivkortID, db::DataType::Integer)
      .in(QStringLiteral("V_ANNEN_ARKIVIDENT"), annenArkivident, db::DataType::Text)
      .execute();
  return call.value(QStringLiteral("V_ARKIVKORT_ID"));
}

qint64 TKunsthistorie::NyPerson() {
  TPackageCall call(session(), kPackage, QStringLiteral("NY_PERSON"));
  call.returns(db::DataType::Integer).execute();
  return call.result().toLongLong();
}

qint64 TKunsthistorie::NewKlassifikasjon(qint64 verksident) {
  TPackageCall call(session(), kPackage, QStringLiteral("NEW_KLASSIFIKASJON"));
  call.in(QStringLiteral("V_VERKSIDENT"), verksident, db::DataType::Integer).returns(db::DataType::Integer).execute();
  return call.result().toLongLong();
}

}  // namespace oxa::kunsthistorie
