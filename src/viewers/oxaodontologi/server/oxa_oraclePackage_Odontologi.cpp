/*
 * Turns each method into one call of a routine in the server package ODONTOLOGI. A method builds a
 * TPackageCall on the session, adds its parameters, executes it and, where the caller needs the
 * number, reads the result back. Ids and dates pass through the helpers number and text, so that
 * what is empty reaches the server as null. SetSession must come before the first call. A
 * production or use event takes several calls in order: GetHendelsestypeID gives the type,
 * NyHendelse the event's id, and NyPersonHendelse and NyttStedHendelse attach person and place to
 * that id.
 */
#include "oxa_oraclePackage_Odontologi.h"

#include "L1PackageCall.h"
#include "OXA_Basis.h"

namespace oxa {

const QString TOdontologi::PackageName = QStringLiteral("ODONTOLOGI");

namespace {
using db::DataType;
// Shared by the calls with two or more named parameters; the deletions that take a single id use
// OneLine, and the calls with positional arguments set no layout.
constexpr auto kLayout = TPackageCall::Layout::OneParameterALine;

// An empty string becomes a null value. A string of blanks is not empty and travels as it stands.
QVariant text(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
// Null and the empty string are caught first, because toLongLong would turn both into 0, which is
// an id and not the absence of one. The text "42" becomes the number 42.
QVariant number(const QVariant& v) {
  if (v.isNull() || v.toString().isEmpty()) return {};
  return QVariant(v.toLongLong());
}
}  // namespace

// An owner deletes the wrapper as its QObject child. No session is set yet.
TOdontologi::TOdontologi(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("Odontologi")); }

// Each routine fetches its session here, so a wrapper used before SetSession fails on an assertion
// that names the package. The session is borrowed, and nothing here deletes it.
db::Session* TOdontologi::session() const {
  OXA_ASSERT_MSG(m_session != nullptr, QStringLiteral("Pakken ODONTOLOGI har ingen sesjon"));
  return m_session;
}

// Type, dates, place and both persons go in this one call, so an accession needs no follow-up
// calls for person and place. The dates fra and til travel as text, not as date values.
qint64 TOdontologi::NyAksesjon(const QVariant& objektID, const QVariant& hendelsestypeID, const QString& fra,
                               const QString& til, const QVariant& stedID, const QVariant& fraPersonID,
                               const QVariant& tilPersonID) {
  TPackageCall call(session(), PackageName, QStringLiteral("NY_AKSESJON"));
  call.in(QStringLiteral("V_OBJEKT_ID"), number(objektID), DataType::Integer)
      .in(QStringLiteral("V_HENDELSESTYPE_ID"), number(hendelsestypeID), DataType::Integer)
      .in(QStringLiteral("V_FRA"), text(fra), DataType::Text)
      .in(QStringLiteral("V_TIL"), text(til), DataType::Text)
      .in(QStringLiteral("V_STED_ID"), number(stedID), DataType::Integer)
      .in(QStringLiteral("V_FRAPERSON_ID"), number(fraPersonID), DataType::Integer)
      .in(QStringLiteral("V_TILPERSON_ID"), number(tilPersonID), DataType::Integer)
      .returns(DataType::Integer)
      .layout(kLayout)
      .execute();
  // The number the server function returned; a null result would read as 0.
  return call.result().toLongLong();
}

qint64 TOdontologi::NyObjektOutline(const QVariant& objektID, const QVariant& outlineID) {
  TPackageCall call(session(), PackageName, QStringLiteral("NY_OBJEKT__OUTLINE"));
  call.in(QStringLiteral("V_OBJEKT_ID"), number(objektID), DataType::Integer)
      .in(QStringLiteral("V_OUTLINE_ID"), number(outlineID), DataType::Integer)
      .returns(DataType::Integer)
      .layout(kLayout)
      .execute();
  return call.result().toLongLong();
}

qint64 TOdontologi::NyObjektType(const QVariant& objektID, const QVariant& typeID) {
  TPackageCall call(session(), PackageName, QStringLiteral("NY_OBJEKT__TYPE"));
  call.in(QStringLiteral("V_OBJEKT_ID"), number(objektID), DataType::Integer)
      .in(QStringLiteral("V_TYPE_ID"), number(typeID), DataType::Integer)
      .returns(DataType::Integer)
      .layout(kLayout)
      .execute();
  return call.result().toLongLong();
}

// The parameters are given by name, and the first has the prefix I_ while the others have V_. The
// names belong to the server routine, so making them uniform here would break the call.
void TOdontologi::OppdaterAksesjon(const QVariant& hendelseID, const QVariant& hendelsestypeID, const QString& fra,
                                   const QString& til, const QVariant& stedID, const QVariant& fraPersonID,
                                   const QVariant& tilPersonID) {
  TPackageCall(session(), PackageName, QStringLiteral("OPPDATER_AKSESJON"))
      .in(QStringLiteral("I_HENDELSE_ID"), number(hendelseID), DataType::Integer)
      .in(QStringLiteral("V_HENDELSESTYPE_ID"), number(hendelsestypeID), DataType::Integer)
      .in(QStringLiteral("V_FRA"), text(fra), DataType::Text)
      .in(QStringLiteral("V_TIL"), text(til), DataType::Text)
      .in(QStringLiteral("V_STED_ID"), number(stedID), DataType::Integer)
      .in(QStringLiteral("V_FRAPERSON_ID"), number(fraPersonID), DataType::Integer)
      .in(QStringLiteral("V_TILPERSON_ID"), number(tilPersonID), DataType::Integer)
      .layout(kLayout)
      .execute();
}

// Person and place are changed in the same call as the dates, although they are attached by
// separate calls when the event is made. All values are sent each time: there is no way to say
// that one is to be left alone, so the caller must also pass those that did not change.
void TOdontologi::OppdaterHendelse(const QVariant& hendelseID, const QVariant& personID, const QVariant& stedID,
                                   const QString& fra, const QString& til) {
  TPackageCall(session(), PackageName, QStringLiteral("OPPDATER_HENDELSE"))
      .in(QStringLiteral("I_HENDELSE_ID"), number(hendelseID), DataType::Integer)
      .in(QStringLiteral("I_PERSON_ID"), number(personID), DataType::Integer)
      .in(QStringLiteral("I_STED_ID"), number(stedID), DataType::Integer)
      .in(QStringLiteral("I_FRA"), text(fra), DataType::Text)
      .in(QStringLiteral("I_TIL"), text(til), DataType::Text)
      .layout(kLayout)
      .execute();
}

// The row is found by objektOutlineID, which is neither the object's id nor the outline's;
// outlineID is the new value.
void TOdontologi::OppdaterObjektOutline(const QVariant& objektOutlineID, const QVariant& outlineID) {
  TPackageCall(session(), PackageName, QStringLiteral("OPPDATER_OBJEKT__OUTLINE"))
      .in(QStringLiteral("V_OBJEKT__OUTLINE_ID"), number(objektOutlineID), DataType::Integer)
      .in(QStringLiteral("V_OUTLINE_ID"), number(outlineID), DataType::Integer)
      .layout(kLayout)
      .execute();
}

void TOdontologi::OppdaterObjektType(const QVariant& objektTypeID, const QVariant& typeID) {
  TPackageCall(session(), PackageName, QStringLiteral("OPPDATER_OBJEKT__TYPE"))
      .in(QStringLiteral("V_OBJEKT__TYPE_ID"), number(objektTypeID), DataType::Integer)
      .in(QStringLiteral("V_TYPE_ID"), number(typeID), DataType::Integer)
      .layout(kLayout)
      .execute();
}

// Takes the object's id as well as the event's, unlike the deletion of a type or an outline, where
// the id of the row is enough.
void TOdontologi::SlettAksesjon(const QVariant& objektID, const QVariant& hendelseID) {
  TPackageCall(session(), PackageName, QStringLiteral("SLETT_AKSESJON"))
      .in(QStringLiteral("V_OBJEKT_ID"), number(objektID), DataType::Integer)
      .in(QStringLiteral("V_HENDELSE_ID"), number(hendelseID), DataType::Integer)
      .layout(kLayout)
      .execute();
}

void TOdontologi::SlettHendelse(const QVariant& objektID, const QVariant& hendelseID) {
  TPackageCall(session(), PackageName, QStringLiteral("SLETT_HENDELSE"))
      .in(QStringLiteral("V_OBJEKT_ID"), number(objektID), DataType::Integer)
      .in(QStringLiteral("V_HENDELSE_ID"), number(hendelseID), DataType::Integer)
      .layout(kLayout)
      .execute();
}

void TOdontologi::SlettOutline(const QVariant& objektOutlineID) {
  TPackageCall(session(), PackageName, QStringLiteral("SLETT_OUTLINE"))
      .in(QStringLiteral("V_OBJEKT__OUTLINE_ID"), number(objektOutlineID), DataType::Integer)
      .layout(TPackageCall::Layout::OneLine)
      .execute();
}

void TOdontologi::SlettType(const QVariant& objektTypeID) {
  TPackageCall(session(), PackageName, QStringLiteral("SLETT_TYPE"))
      .in(QStringLiteral("V_OBJEKT__TYPE_ID"), number(objektTypeID), DataType::Integer)
      .layout(TPackageCall::Layout::OneLine)
      .execute();
}

// The one call marked readOnly, since it only looks up the type's id from its description. From
// here on the calls that use arg give their values by position, so the order of the lines is part
// of the call.
qint64 TOdontologi::GetHendelsestypeID(const QString& beskrivelse) {
  TPackageCall call(session(), PackageName, QStringLiteral("GET_HENDELSESTYPE_ID"));
  call.arg(beskrivelse, DataType::Text).returns(DataType::Integer).readOnly().execute();
  return call.result().toLongLong();
}

// The type is a plain number and so cannot be null; it has to be looked up first. The id returned
// is what NyPersonHendelse and NyttStedHendelse need.
qint64 TOdontologi::NyHendelse(const QVariant& objektID, qint64 hendelsestypeID, const QString& fra,
                               const QString& til) {
  TPackageCall call(session(), PackageName, QStringLiteral("NY_HENDELSE"));
  call.arg(number(objektID), DataType::Integer)
      .arg(QVariant(hendelsestypeID), DataType::Integer)
      .arg(text(fra), DataType::Text)
      .arg(text(til), DataType::Text)
      .returns(DataType::Integer)
      .execute();
  return call.result().toLongLong();
}

// The third argument is a null text that holds its position in the argument list. The result is
// declared because the server routine is a function, though its value is not used.
void TOdontologi::NyPersonHendelse(qint64 hendelseID, const QVariant& personID) {
  TPackageCall(session(), PackageName, QStringLiteral("NY_PERSON_HENDELSE"))
      .arg(QVariant(hendelseID), DataType::Integer)
      .arg(number(personID), DataType::Integer)
      .arg(QVariant(), DataType::Text)
      .returns(DataType::Integer)
      .execute();
}

void TOdontologi::NyttStedHendelse(qint64 hendelseID, const QVariant& stedID) {
  TPackageCall(session(), PackageName, QStringLiteral("NYTT_STED_HENDELSE"))
      .arg(QVariant(hendelseID), DataType::Integer)
      .arg(number(stedID), DataType::Integer)
      .returns(DataType::Integer)
      .execute();
}

void TOdontologi::SlettObjekt(const QVariant& objektID) {
  TPackageCall(session(), PackageName, QStringLiteral("SLETT_OBJEKT"))
      .in(QStringLiteral("V_OBJEKT_ID"), number(objektID), DataType::Integer)
      .layout(TPackageCall::Layout::OneLine)
      .execute();
}

}  // namespace oxa
