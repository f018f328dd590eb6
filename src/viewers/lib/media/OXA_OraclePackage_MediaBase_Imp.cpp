/*
 * Calls the routines of the media_base database package, one method for each routine. Every method
 * builds a TPackageCall on the session of the bound services, names its parameters and their
 * types, executes it and then reads the answer. The session is fetched anew in each call, so
 * SetDBServices must come first, and rebinding takes effect from the next call. The routines that
 * only fetch are marked readOnly; the one that stores a set-up is not.
 */
#include "OXA_OraclePackage_MediaBase_Imp.h"

#include "L1PackageCall.h"
#include "OXA_DOABasis.h"

namespace oxa {

namespace {

const QString kPakke = QStringLiteral("media_base");

// Turns a null that still carries a type into an invalid variant, so the record has one form of
// null and isValid() is enough to test a field.
QVariant nullable(const QVariant& v) { return v.isNull() ? QVariant() : v; }

}  // namespace

// Shares ownership, so the services live at least as long as this wrapper stays bound to them.
void TMediaBase::SetDBServices(const std::shared_ptr<IOxaDBServices>& services) { m_services = services; }

std::unique_ptr<MediaBaseAutoopplastingOppsettT> TMediaBase::GET_AUTOOPPLASTING_OPPSETT(const QString& V_USR,
                                                                                        int V_TABELL_ID,
                                                                                        const QString& V_VIEWER_ID) {
  TPackageCall call(MustGetDBSession(m_services.get()), kPakke, QStringLiteral("get_autoopplasting_oppsett"));
  // Inputs carry the v_ prefix and outputs do not. Each output is fetched further down by the same
  // name, so a name changed here must be changed there too. The routine also returns an integer,
  // which has to be declared but is not read.
  call.in(QStringLiteral("v_usr"), V_USR, db::DataType::Text)
      .in(QStringLiteral("v_tabell_id"), V_TABELL_ID, db::DataType::Integer)
      .in(QStringLiteral("v_viewer_id"), V_VIEWER_ID, db::DataType::Text)
      .out(QStringLiteral("fremkallingsprogram"), db::DataType::Text)
      .out(QStringLiteral("raw_ekstensjon"), db::DataType::Text)
      .out(QStringLiteral("raw_mappe"), db::DataType::Text)
      .out(QStringLiteral("fremkalte_mappe"), db::DataType::Text)
      .out(QStringLiteral("overfoerte_mappe"), db::DataType::Text)
      .out(QStringLiteral("mediakort_tabell_id"), db::DataType::Integer)
      .out(QStringLiteral("relasjon_id"), db::DataType::Integer)
      .out(QStringLiteral("process_string"), db::DataType::Text)
      .returns(db::DataType::Integer)
      .readOnly()
      .execute();
  // A record is made whether or not a set-up was found, so callers look at the fields and not for
  // a null pointer.
  auto r = std::make_unique<MediaBaseAutoopplastingOppsettT>();
  r->FREMKALLINGSPROGRAM = nullable(call.value(QStringLiteral("fremkallingsprogram")));
  r->RAW_EKSTENSJON = nullable(call.value(QStringLiteral("raw_ekstensjon")));
  r->RAW_MAPPE = nullable(call.value(QStringLiteral("raw_mappe")));
  r->FREMKALTE_MAPPE = nullable(call.value(QStringLiteral("fremkalte_mappe")));
  r->OVERFOERTE_MAPPE = nullable(call.value(QStringLiteral("overfoerte_mappe")));
  r->MEDIAKORT_TABELL_ID = nullable(call.value(QStringLiteral("mediakort_tabell_id")));
  r->RELASJON_ID = nullable(call.value(QStringLiteral("relasjon_id")));
  r->PROCESS_STRING = nullable(call.value(QStringLiteral("process_string")));
  return r;
}

void TMediaBase::SET_AUTOOPPLASTING_OPPSETT(const QString& V_USR, int V_TABELL_ID,
                                            const MediaBaseAutoopplastingOppsettT& o, const QString& V_VIEWER_ID) {
  // The mirror of the fetching routine, but here the record's fields are inputs and so take the v_
  // prefix as well. They are passed on as they stand. A field added to the record has to be added
  // in both methods, or it is lost between storing and fetching.
  TPackageCall call(MustGetDBSession(m_services.get()), kPakke, QStringLiteral("set_autoopplasting_oppsett"));
  call.in(QStringLiteral("v_usr"), V_USR, db::DataType::Text)
      .in(QStringLiteral("v_tabell_id"), V_TABELL_ID, db::DataType::Integer)
      .in(QStringLiteral("v_fremkallingsprogram"), o.FREMKALLINGSPROGRAM, db::DataType::Text)
      .in(QStringLiteral("v_raw_ekstensjon"), o.RAW_EKSTENSJON, db::DataType::Text)
      .in(QStringLiteral("v_raw_mappe"), o.RAW_MAPPE, db::DataType::Text)
      .in(QStringLiteral("v_fremkalte_mappe"), o.FREMKALTE_MAPPE, db::DataType::Text)
      .in(QStringLiteral("v_overfoerte_mappe"), o.OVERFOERTE_MAPPE, db::DataType::Text)
      .in(QStringLiteral("v_mediakort_tabell_id"), o.MEDIAKORT_TABELL_ID, db::DataType::Integer)
      .in(QStringLiteral("v_relasjon_id"), o.RELASJON_ID, db::DataType::Integer)
      .in(QStringLiteral("v_process_string"), o.PROCESS_STRING, db::DataType::Text)
      .in(QStringLiteral("v_viewer_id"), V_VIEWER_ID, db::DataType::Text)
      .execute();
}

QVariant TMediaBase::GET_MEDIAKORT_RELASJONS_ID(int V_TABLE_ID) {
  TPackageCall call(MustGetDBSession(m_services.get()), kPakke, QStringLiteral("get_mediakort_relasjons_id"));
  call.in(QStringLiteral("v_table_id"), V_TABLE_ID, db::DataType::Integer)
      .returns(db::DataType::Integer)
      .readOnly()
      .execute();
  // Handed back as a variant and not as an int, so that a null answer stays distinct from relation
  // 0.
  return call.result();
}

QVariant TMediaBase::GET_PERSONUNIVERSFORMGRUPPE(int V_MEDIAGRUPPE_ENHETS_ID) {
  TPackageCall call(MustGetDBSession(m_services.get()), kPakke, QStringLiteral("get_personuniversformgruppe"));
  call.in(QStringLiteral("v_mediagruppe_enhets_id"), V_MEDIAGRUPPE_ENHETS_ID, db::DataType::Integer)
      .returns(db::DataType::Integer)
      .readOnly()
      .execute();
  // Passed on unconverted, so the caller has to test for null before using it as a number.
  return call.result();
}

QString TMediaBase::GET_RELASJONTEKST(int V_REL_ID) {
  TPackageCall call(MustGetDBSession(m_services.get()), kPakke, QStringLiteral("get_relasjontekst"));
  call.in(QStringLiteral("v_rel_id"), V_REL_ID, db::DataType::Integer).returns(db::DataType::Text).readOnly().execute();
  // QVariant::toString makes an empty string of a null answer, so a missing relation and one with
  // an empty name look alike to the caller.
  return call.result().toString();
}

QString TMediaBase::GET_TABELLTEKST(int V_TABELL_ID) {
  TPackageCall call(MustGetDBSession(m_services.get()), kPakke, QStringLiteral("get_tabelltekst"));
  call.in(QStringLiteral("v_tabell_id"), V_TABELL_ID, db::DataType::Integer)
      .returns(db::DataType::Text)
      .readOnly()
      .execute();
  // Null becomes an empty string here too, so no separate test is needed before the text is shown.
  return call.result().toString();
}

}  // namespace oxa
