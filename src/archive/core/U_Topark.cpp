/*
 * Turns C++ method calls into calls of server package routines that create, change, move and
 * remove archive documents and the records attached to them. A method lists its routine's
 * parameters by name, database type and value and hands the list to Run, which builds the call,
 * executes it and copies in/out values back into the caller's variables. The long lists that
 * creating and updating have in common are put together by the helpers at the top. A session must
 * be bound before the first call. The latest statement is kept in m_lastSQL, and this code itself
 * neither commits nor rolls back.
 */
#include "U_Topark.h"

#include "L1PackageCall.h"
#include "OXA_Basis.h"

namespace oxa {

namespace {

// Short names for the parameter lists below. The type does not follow from a parameter's name:
// V_SAK_I_DOKUMENT_ID goes as Float but V_SAK_ID as Integer, so copy the type from an existing
// entry of the same routine family.
constexpr auto I = db::DataType::Integer;
constexpr auto N = db::DataType::Float;
constexpr auto S = db::DataType::Text;
constexpr auto D = db::DataType::Date;

// An argument that goes both ways: the variable's present value is sent, and its address tells Run
// where to store what comes back. The variable must therefore live until Run has returned, as the
// methods' reference parameters do. An entry written with three members has no such address and is
// input only.
TTopark::Arg io(const char* name, db::DataType type, QVariant& variable) { return {name, type, variable, &variable}; }

// The seventeen values a logical document has besides its id, in the routines' order.
std::vector<TTopark::Arg> logiskDokument(
    const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG, const QVariant& V_FAGLIG_KORREKTURDATO,
    const QVariant& V_FRADATO, const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
    const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
    const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO, const QVariant& V_MERKNAD,
    const QVariant& V_REGISTRERINGSDATO, const QVariant& V_TILDATO, const QVariant& V_USIKKER,
    const QVariant& V_VEDLEGG, const QVariant& V_SIDE_HENVISNING, const QVariant& V_KARTNR) {
  // The id is left out because it goes both ways when a document is created but only in when it is
  // updated; each of the four callers puts its own V_ID entry in front. Every value is a QVariant,
  // so two swapped arguments still compile: keep the signature, this list and the callers in the
  // same order. V_ER_VEDLEGG and V_USIKKER are sent as text, not as a boolean.
  return {{"V_DATO", D, V_DATO},
          {"V_ER_VEDLEGG", S, V_ER_VEDLEGG},
          {"V_FAGLIG_KORREKTURDATO", D, V_FAGLIG_KORREKTURDATO},
          {"V_FRADATO", D, V_FRADATO},
          {"V_FYSISK_DOKUMENT_NR", I, V_FYSISK_DOKUMENT_NR},
          {"V_ID_DOKUMENTTYPE", I, V_ID_DOKUMENTTYPE},
          {"V_ID_FAGLIG_KORREKTURPERSON", I, V_ID_FAGLIG_KORREKTURPERSON},
          {"V_ID_KORREKTURPERSON", I, V_ID_KORREKTURPERSON},
          {"V_ID_REGISTRERINGSSIGNATUR", I, V_ID_REGISTRERINGSSIGNATUR},
          {"V_KORREKTURDATO", D, V_KORREKTURDATO},
          {"V_MERKNAD", S, V_MERKNAD},
          {"V_REGISTRERINGSDATO", D, V_REGISTRERINGSDATO},
          {"V_TILDATO", D, V_TILDATO},
          {"V_USIKKER", S, V_USIKKER},
          {"V_VEDLEGG", S, V_VEDLEGG},
          {"V_SIDE_HENVISNING", I, V_SIDE_HENVISNING},
          {"V_KARTNR", S, V_KARTNR}};
}

// The eight values shared by NewFysiskDokument and UpdateFysiskDokument. Unlike the logical
// document's list this one includes the key, since V_DOKNR is plain input in both routines.
std::vector<TTopark::Arg> fysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER,
                                         const QVariant& V_ID_MAPPE, const QVariant& V_ID_SCANNINGSPERSON,
                                         const QVariant& V_REGISTRERT, const QVariant& V_SCANNINGSDATO,
                                         const QVariant& V_TILGANGSSATUS, const QVariant& V_ID_OPPBEVARINGSSTED) {
  return {{"V_DOKNR", I, V_DOKNR},
          {"V_ANTALLSIDER", I, V_ANTALLSIDER},
          {"V_ID_MAPPE", I, V_ID_MAPPE},
          {"V_ID_SCANNINGSPERSON", I, V_ID_SCANNINGSPERSON},
          {"V_REGISTRERT", S, V_REGISTRERT},
          {"V_SCANNINGSDATO", D, V_SCANNINGSDATO},
          {"V_TILGANGSSATUS", I, V_TILGANGSSATUS},
          {"V_ID_OPPBEVARINGSSTED", I, V_ID_OPPBEVARINGSSTED}};
}

// Joins parameter lists, which std::vector cannot do by itself. The left list is taken by value,
// so appending never changes the caller's own list, and the order is kept: left entries first. A
// copied in/out entry still holds the address of the caller's variable, so it works after joining.
// With an id, the logical document's values and two more, the result has 1 + 17 + 2 = 20 entries.
std::vector<TTopark::Arg> operator+(std::vector<TTopark::Arg> a, const std::vector<TTopark::Arg>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// The one way to the server for all the methods below. Routine and parameter names are plain
// strings, so the compiler does not catch a misspelt one. Values are passed on unchecked, null
// ones included; judging them is left to the server's routine.
QVariant TTopark::Run(const char* routine, const std::vector<Arg>& args, bool isFunction) {
  OXA_ASSERT_MSG(Session() != nullptr, QStringLiteral("TOPARK er ikke koblet til en sesjon"));
  // No schema: the package is the one of the archive the session works in.
  TPackageCall call(Session(), PackageName(), QString::fromLatin1(routine));
  call.inSessionSchema();
  for (const Arg& a : args) {
    const QString name = QString::fromLatin1(a.name);
    // The address decides the direction. Both branches declare the database type, so a null value
    // still reaches the call with a type.
    if (a.inOut) call.inOut(name, a.value, a.type);
    else call.in(name, a.value, a.type);
  }
  // Only a function has a result, and it is always asked for as Float and marked read-only. A
  // routine that changes data or answers text does not fit this flag.
  if (isFunction) call.returns(db::DataType::Float).readOnly();
  call.layout(TPackageCall::Layout::OneParameterALine);
  // Taken before the call is executed, so that the statement can still be looked up when execution
  // raises. Each call overwrites the one before.
  m_lastSQL = call.sql();
  call.execute();
  // Runs only after a successful call: if execute raises, the caller's variables keep their old
  // values. The values are fetched by parameter name and stored in list order. The arguments are
  // const here, but that covers the stored address and not the variable it points to.
  for (const Arg& a : args)
    if (a.inOut) *a.inOut = call.value(QString::fromLatin1(a.name));
  return isFunction ? call.result() : QVariant();
}

// The only method that runs a function and answers its result; the others pass values back through
// their reference parameters, if at all. The number is declared Float, though it is a count of
// pages, so convert it where an integer is needed.
QVariant TTopark::BeregnAntallSider(const QVariant& V_DOKNR) {
  return Run("BEREGN_ANTALL_SIDER", {{"V_DOKNR", I, V_DOKNR}}, true);
}

// Both values are input only, so nothing comes back: a caller that shows the document's folder has
// to read it again.
void TTopark::MoveFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ID_MAPPE) {
  Run("MOVE_FYSISK_DOKUMENT", {{"V_DOKNR", I, V_DOKNR}, {"V_ID_MAPPE", I, V_ID_MAPPE}});
}

// V_SAK_I_DOKUMENT_ID is the id that NewSakIDokument gives back, so that call comes first when
// both records are new. The types differ within the list: the two others are Integer.
void TTopark::NewArkivtypeISakIDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID,
                                        const QVariant& V_ANTALL) {
  Run("NEW_ARKIVTYPE_I_SAK_I_DOKUMENT", {{"V_ARKIVTYPE_ID", I, V_ARKIVTYPE_ID},
                                         {"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID},
                                         {"V_ANTALL", I, V_ANTALL}});
}

// Both ids go in and out, so the caller must pass two variables, not constants, and may find
// either changed afterwards. Do not pass the same variable twice: the value of V_LOGISK_DOKUMENT
// is stored last and would replace the other.
void TTopark::NewAvsender(QVariant& V_JURIDISK_PERSON_ID, QVariant& V_LOGISK_DOKUMENT) {
  Run("NEW_AVSENDER",
      {io("V_JURIDISK_PERSON_ID", N, V_JURIDISK_PERSON_ID), io("V_LOGISK_DOKUMENT", N, V_LOGISK_DOKUMENT)});
}

// Gives no id back, unlike NewLogiskDokument. A caller that needs the new document's id has to
// look it up by the physical document's number.
void TTopark::NewEmptyLogiskDokument(const QVariant& V_FYSISK_DOKUMENT_NR) {
  Run("NEW_EMPTY_LOGISK_DOKUMENT", {{"V_FYSISK_DOKUMENT_NR", I, V_FYSISK_DOKUMENT_NR}});
}

// The document number is input only, so the caller must have it before the call; no number is
// handed back.
void TTopark::NewFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER, const QVariant& V_ID_MAPPE,
                                const QVariant& V_ID_SCANNINGSPERSON, const QVariant& V_REGISTRERT,
                                const QVariant& V_SCANNINGSDATO, const QVariant& V_TILGANGSSATUS,
                                const QVariant& V_ID_OPPBEVARINGSSTED) {
  Run("NEW_FYSISK_DOKUMENT", fysiskDokument(V_DOKNR, V_ANTALLSIDER, V_ID_MAPPE, V_ID_SCANNINGSPERSON, V_REGISTRERT,
                                            V_SCANNINGSDATO, V_TILGANGSSATUS, V_ID_OPPBEVARINGSSTED));
}

// V_ID goes both ways and holds the routine's value afterwards; the two museum numbers are sent as
// text, so letters or leading zeros in them are kept.
void TTopark::NewGjenstandISakIDokument(QVariant& V_ID, const QVariant& V_MUSEUMSNR_FRA,
                                        const QVariant& V_MUSEUMSNR_TIL, const QVariant& V_SAK_I_DOKUMENT_ID) {
  Run("NEW_GJENSTAND_I_SAK_I_DOKUMENT", {io("V_ID", N, V_ID),
                                         {"V_MUSEUMSNR_FRA", S, V_MUSEUMSNR_FRA},
                                         {"V_MUSEUMSNR_TIL", S, V_MUSEUMSNR_TIL},
                                         {"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID}});
}

// The journal number is text and there is no separate id for the record: document id and number
// together are also what RemoveJournalnrForDok takes.
void TTopark::NewJournalnrForDokument(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_JOURNALNR) {
  Run("NEW_JOURNALNR_FOR_DOKUMENT",
      {{"V_LOGISK_DOKUMENT_ID", N, V_LOGISK_DOKUMENT_ID}, {"V_JOURNALNR", S, V_JOURNALNR}});
}

// The V_ID that comes back is Float, the same type as V_JURIDISK_PERSON_ID in NewAvsender and
// NewMottaker, so the variable can be handed on to them as it is.
void TTopark::NewJuridiskPerson(QVariant& V_ID, const QVariant& V_ADRESSE, const QVariant& V_ER_INSTITUTT,
                                const QVariant& V_NAVN, const QVariant& V_STILLING) {
  Run("NEW_JURIDISK_PERSON", {io("V_ID", N, V_ID),
                              {"V_ADRESSE", S, V_ADRESSE},
                              {"V_ER_INSTITUTT", S, V_ER_INSTITUTT},
                              {"V_NAVN", S, V_NAVN},
                              {"V_STILLING", S, V_STILLING}});
}

void TTopark::NewLogiskDokument(QVariant& V_ID, const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG,
                                const QVariant& V_FAGLIG_KORREKTURDATO, const QVariant& V_FRADATO,
                                const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
                                const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
                                const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO,
                                const QVariant& V_MERKNAD, const QVariant& V_REGISTRERINGSDATO,
                                const QVariant& V_TILDATO, const QVariant& V_USIKKER, const QVariant& V_VEDLEGG,
                                const QVariant& V_SIDE_HENVISNING, const QVariant& V_KARTNR) {
  // The list around V_ID must name its type, since a bare braced list cannot stand beside a +. The
  // routine gets 18 parameters: V_ID, which comes back, and the seventeen shared ones.
  Run("NEW_LOGISK_DOKUMENT",
      std::vector<Arg>{io("V_ID", N, V_ID)} +
          logiskDokument(V_DATO, V_ER_VEDLEGG, V_FAGLIG_KORREKTURDATO, V_FRADATO, V_FYSISK_DOKUMENT_NR,
                         V_ID_DOKUMENTTYPE, V_ID_FAGLIG_KORREKTURPERSON, V_ID_KORREKTURPERSON,
                         V_ID_REGISTRERINGSSIGNATUR, V_KORREKTURDATO, V_MERKNAD, V_REGISTRERINGSDATO, V_TILDATO,
                         V_USIKKER, V_VEDLEGG, V_SIDE_HENVISNING, V_KARTNR));
}

void TTopark::NewLogiskDokumentA(QVariant& V_ID, const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG,
                                 const QVariant& V_FAGLIG_KORREKTURDATO, const QVariant& V_FRADATO,
                                 const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
                                 const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
                                 const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO,
                                 const QVariant& V_MERKNAD, const QVariant& V_REGISTRERINGSDATO,
                                 const QVariant& V_TILDATO, const QVariant& V_USIKKER, const QVariant& V_VEDLEGG,
                                 const QVariant& V_SIDE_HENVISNING, const QVariant& V_KARTNR, const QVariant& V_TITTEL,
                                 const QVariant& V_ER_KOPI) {
  // A routine of its own, with V_TITTEL and V_ER_KOPI after the shared values, 20 parameters in
  // all. The two are added here and not in logiskDokument because the routine without the A does
  // not take them.
  Run("NEW_LOGISK_DOKUMENT_A",
      std::vector<Arg>{io("V_ID", N, V_ID)} +
          logiskDokument(V_DATO, V_ER_VEDLEGG, V_FAGLIG_KORREKTURDATO, V_FRADATO, V_FYSISK_DOKUMENT_NR,
                         V_ID_DOKUMENTTYPE, V_ID_FAGLIG_KORREKTURPERSON, V_ID_KORREKTURPERSON,
                         V_ID_REGISTRERINGSSIGNATUR, V_KORREKTURDATO, V_MERKNAD, V_REGISTRERINGSDATO, V_TILDATO,
                         V_USIKKER, V_VEDLEGG, V_SIDE_HENVISNING, V_KARTNR) +
          std::vector<Arg>{{"V_TITTEL", S, V_TITTEL}, {"V_ER_KOPI", S, V_ER_KOPI}});
}

// Has the same shape as NewAvsender: both ids go both ways, so two separate variables are needed.
void TTopark::NewMottaker(QVariant& V_JURIDISK_PERSON_ID, QVariant& V_LOGISK_DOKUMENT) {
  Run("NEW_MOTTAKER",
      {io("V_JURIDISK_PERSON_ID", N, V_JURIDISK_PERSON_ID), io("V_LOGISK_DOKUMENT", N, V_LOGISK_DOKUMENT)});
}

// V_ID is Integer here, while most other ids that come back are Float; it matches V_SAK_ID in
// NewSakIDokument. If the routine sets V_ID to 42, Run stores 42 in the caller's variable.
void TTopark::NewSak(QVariant& V_ID, const QVariant& V_ID_HENDELSE) {
  Run("NEW_SAK", {io("V_ID", I, V_ID), {"V_ID_HENDELSE", I, V_ID_HENDELSE}});
}

// Ties a logical document to a case and an event, whose ids must be known already. The
// V_SAK_I_DOKUMENT_ID that comes back is the one the methods for archive types, objects, places
// and themes take.
void TTopark::NewSakIDokument(QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_HENDELSE_ID,
                              const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_SAK_ID) {
  Run("NEW_SAK_I_DOKUMENT", {io("V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID),
                             {"V_HENDELSE_ID", I, V_HENDELSE_ID},
                             {"V_LOGISK_DOKUMENT_ID", N, V_LOGISK_DOKUMENT_ID},
                             {"V_SAK_ID", I, V_SAK_ID}});
}

// Both ids go both ways, with different types: the place is Integer, the link to the document is
// Float.
void TTopark::NewStedForSakIDokument(QVariant& V_ID_STED, QVariant& V_SAK_I_DOKUMENT_ID) {
  Run("NEW_STED_FOR_SAK_I_DOKUMENT",
      {io("V_ID_STED", I, V_ID_STED), io("V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID)});
}

// Only the second parameter goes both ways; the description is plain input.
// RemoveTemaForSakIDokument takes the same two in the opposite order, and a mix-up compiles.
void TTopark::NewTemaForSakIDokument(const QVariant& V_BESKRIVELSE, QVariant& V_SAK_I_DOKUMENT_ID) {
  Run("NEW_TEMA_FOR_SAK_I_DOKUMENT",
      {{"V_BESKRIVELSE", S, V_BESKRIVELSE}, io("V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID)});
}

void TTopark::RemoveArkivtypeSakDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID) {
  Run("REMOVE_ARKIVTYPE_SAK_DOKUMENT",
      {{"V_ARKIVTYPE_ID", I, V_ARKIVTYPE_ID}, {"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID}});
}

// Takes the same pair as NewAvsender, but as input only, so constants will do and the caller's
// variables stay as they are.
void TTopark::RemoveAvsender(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT) {
  Run("REMOVE_AVSENDER",
      {{"V_JURIDISK_PERSON_ID", N, V_JURIDISK_PERSON_ID}, {"V_LOGISK_DOKUMENT", N, V_LOGISK_DOKUMENT}});
}

void TTopark::RemoveDokumentkopierForDok(const QVariant& V_DOKNR) {
  Run("REMOVE_DOKUMENTKOPIER_FOR_DOK", {{"V_DOKNR", I, V_DOKNR}});
}

// V_DOKNR is Float here, though the other routines with a parameter of that name take it as
// Integer. The page is picked by its media group unit id and not by its page number.
void TTopark::RemoveDokumentSide(const QVariant& V_DOKNR, const QVariant& V_MEDIAGRUPPE_ENHETS_ID) {
  Run("REMOVE_DOKUMENT_SIDE", {{"V_DOKNR", N, V_DOKNR}, {"V_MEDIAGRUPPE_ENHETS_ID", N, V_MEDIAGRUPPE_ENHETS_ID}});
}

void TTopark::RemoveFysiskDokumentC(const QVariant& V_DOKNR) {
  Run("REMOVE_FYSISK_DOKUMENT_C", {{"V_DOKNR", I, V_DOKNR}});
}

// The object's own id is enough here, the one that NewGjenstandISakIDokument gave back.
void TTopark::RemoveGjenstandSakDokument(const QVariant& V_ID) {
  Run("REMOVE_GJENSTAND_SAK_DOKUMENT", {{"V_ID", N, V_ID}});
}

void TTopark::RemoveJournalnrForDok(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_JOURNALNR) {
  Run("REMOVE_JOURNALNR_FOR_DOK", {{"V_LOGISK_DOKUMENT_ID", N, V_LOGISK_DOKUMENT_ID}, {"V_JOURNALNR", S, V_JOURNALNR}});
}

void TTopark::RemoveLogiskDokumentC(const QVariant& V_ID) { Run("REMOVE_LOGISK_DOKUMENT_C", {{"V_ID", N, V_ID}}); }

void TTopark::RemoveMottaker(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT) {
  Run("REMOVE_MOTTAKER",
      {{"V_JURIDISK_PERSON_ID", N, V_JURIDISK_PERSON_ID}, {"V_LOGISK_DOKUMENT", N, V_LOGISK_DOKUMENT}});
}

void TTopark::RemoveSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID) {
  Run("REMOVE_SAK_I_DOKUMENT", {{"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID}});
}

// A place has no id of its own for its link to the document, so both ids are needed to pick it;
// the same holds for the themes below, with the description as the second part.
void TTopark::RemoveStedForSakIDokument(const QVariant& V_ID_STED, const QVariant& V_SAK_I_DOKUMENT_ID) {
  Run("REMOVE_STED_FOR_SAK_I_DOKUMENT", {{"V_ID_STED", I, V_ID_STED}, {"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID}});
}

void TTopark::RemoveTemaForSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_BESKRIVELSE) {
  Run("REMOVE_TEMA_FOR_SAK_I_DOKUMENT",
      {{"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID}, {"V_BESKRIVELSE", S, V_BESKRIVELSE}});
}

// Works on the media file's id alone, without the document number, and sets one page at a time.
// Renumbering several pages takes one call for each.
void TTopark::SetSidenummer(const QVariant& V_MEDIAFIL_ID, const QVariant& V_SIDENUMMER) {
  Run("SET_SIDENUMMER", {{"V_MEDIAFIL_ID", N, V_MEDIAFIL_ID}, {"V_SIDENUMMER", N, V_SIDENUMMER}});
}

// The parameter names begin with I_ and not V_ as in the other routines; they must stay so to
// match the names the call is built with.
void TTopark::MarvekSettDokfilnavn(const QVariant& I_DOKNR, const QVariant& I_DOKFILNAVN) {
  Run("MARVEK_SETT_DOKFILNAVN", {{"I_DOKNR", N, I_DOKNR}, {"I_DOKFILNAVN", S, I_DOKFILNAVN}});
}

void TTopark::UpdateArkivtypeSakDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID,
                                         const QVariant& V_ANTALL) {
  Run("UPDATE_ARKIVTYPE_SAK_DOKUMENT", {{"V_ARKIVTYPE_ID", I, V_ARKIVTYPE_ID},
                                        {"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID},
                                        {"V_ANTALL", I, V_ANTALL}});
}

// The link is picked by its present person and document, and the new person comes as a third
// value. Keep the old id until the call is made, for instance when a field on screen has already
// been changed.
void TTopark::UpdateAvsender(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT,
                             const QVariant& V_NEW_JURIDISK_PERSON_ID) {
  Run("UPDATE_AVSENDER", {{"V_JURIDISK_PERSON_ID", N, V_JURIDISK_PERSON_ID},
                          {"V_LOGISK_DOKUMENT", N, V_LOGISK_DOKUMENT},
                          {"V_NEW_JURIDISK_PERSON_ID", N, V_NEW_JURIDISK_PERSON_ID}});
}

// Sends all eight values each time; there is no way to say that one is to be left alone. Fill in
// the present values of those that are not to change.
void TTopark::UpdateFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER, const QVariant& V_ID_MAPPE,
                                   const QVariant& V_ID_SCANNINGSPERSON, const QVariant& V_REGISTRERT,
                                   const QVariant& V_SCANNINGSDATO, const QVariant& V_TILGANGSSATUS,
                                   const QVariant& V_ID_OPPBEVARINGSSTED) {
  Run("UPDATE_FYSISK_DOKUMENT", fysiskDokument(V_DOKNR, V_ANTALLSIDER, V_ID_MAPPE, V_ID_SCANNINGSPERSON, V_REGISTRERT,
                                               V_SCANNINGSDATO, V_TILGANGSSATUS, V_ID_OPPBEVARINGSSTED));
}

// V_ID is input only here, in contrast to NewGjenstandISakIDokument, and the remaining three
// values are sent in full.
void TTopark::UpdateGjenstandSakDokument(const QVariant& V_ID, const QVariant& V_MUSEUMSNR_FRA,
                                         const QVariant& V_MUSEUMSNR_TIL, const QVariant& V_SAK_I_DOKUMENT_ID) {
  Run("UPDATE_GJENSTAND_SAK_DOKUMENT", {{"V_ID", N, V_ID},
                                        {"V_MUSEUMSNR_FRA", S, V_MUSEUMSNR_FRA},
                                        {"V_MUSEUMSNR_TIL", S, V_MUSEUMSNR_TIL},
                                        {"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID}});
}

// Old and new number are both text, so swapping them compiles. The old one comes first.
void TTopark::UpdateJournalnrForDokument(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_OLD_JOURNALNR,
                                         const QVariant& V_NEW_JOURNALNR) {
  Run("UPDATE_JOURNALNR_FOR_DOKUMENT", {{"V_LOGISK_DOKUMENT_ID", N, V_LOGISK_DOKUMENT_ID},
                                        {"V_OLD_JOURNALNR", S, V_OLD_JOURNALNR},
                                        {"V_NEW_JOURNALNR", S, V_NEW_JOURNALNR}});
}

void TTopark::UpdateLogiskDokument(const QVariant& V_ID, const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG,
                                   const QVariant& V_FAGLIG_KORREKTURDATO, const QVariant& V_FRADATO,
                                   const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
                                   const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
                                   const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO,
                                   const QVariant& V_MERKNAD, const QVariant& V_REGISTRERINGSDATO,
                                   const QVariant& V_TILDATO, const QVariant& V_USIKKER, const QVariant& V_VEDLEGG,
                                   const QVariant& V_SIDE_HENVISNING, const QVariant& V_KARTNR) {
  // V_ID is a three-member entry and so input only, where NewLogiskDokument uses io; the seventeen
  // values after it are the same and are all sent, changed or not.
  Run("UPDATE_LOGISK_DOKUMENT",
      std::vector<Arg>{{"V_ID", N, V_ID}} +
          logiskDokument(V_DATO, V_ER_VEDLEGG, V_FAGLIG_KORREKTURDATO, V_FRADATO, V_FYSISK_DOKUMENT_NR,
                         V_ID_DOKUMENTTYPE, V_ID_FAGLIG_KORREKTURPERSON, V_ID_KORREKTURPERSON,
                         V_ID_REGISTRERINGSSIGNATUR, V_KORREKTURDATO, V_MERKNAD, V_REGISTRERINGSDATO, V_TILDATO,
                         V_USIKKER, V_VEDLEGG, V_SIDE_HENVISNING, V_KARTNR));
}

void TTopark::UpdateLogiskDokumentA(const QVariant& V_ID, const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG,
                                    const QVariant& V_FAGLIG_KORREKTURDATO, const QVariant& V_FRADATO,
                                    const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
                                    const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
                                    const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO,
                                    const QVariant& V_MERKNAD, const QVariant& V_REGISTRERINGSDATO,
                                    const QVariant& V_TILDATO, const QVariant& V_USIKKER, const QVariant& V_VEDLEGG,
                                    const QVariant& V_SIDE_HENVISNING, const QVariant& V_KARTNR,
                                    const QVariant& V_TITTEL, const QVariant& V_ER_KOPI) {
  // The counterpart of NewLogiskDokumentA, with the same 20 parameters in the same order.
  // UpdateLogiskDokument does not send V_TITTEL and V_ER_KOPI, so a change to either has to go
  // through this method.
  Run("UPDATE_LOGISK_DOKUMENT_A",
      std::vector<Arg>{{"V_ID", N, V_ID}} +
          logiskDokument(V_DATO, V_ER_VEDLEGG, V_FAGLIG_KORREKTURDATO, V_FRADATO, V_FYSISK_DOKUMENT_NR,
                         V_ID_DOKUMENTTYPE, V_ID_FAGLIG_KORREKTURPERSON, V_ID_KORREKTURPERSON,
                         V_ID_REGISTRERINGSSIGNATUR, V_KORREKTURDATO, V_MERKNAD, V_REGISTRERINGSDATO, V_TILDATO,
                         V_USIKKER, V_VEDLEGG, V_SIDE_HENVISNING, V_KARTNR) +
          std::vector<Arg>{{"V_TITTEL", S, V_TITTEL}, {"V_ER_KOPI", S, V_ER_KOPI}});
}

void TTopark::UpdateMottaker(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT,
                             const QVariant& V_NEW_JURIDISK_PERSON_ID) {
  Run("UPDATE_MOTTAKER", {{"V_JURIDISK_PERSON_ID", N, V_JURIDISK_PERSON_ID},
                          {"V_LOGISK_DOKUMENT", N, V_LOGISK_DOKUMENT},
                          {"V_NEW_JURIDISK_PERSON_ID", N, V_NEW_JURIDISK_PERSON_ID}});
}

// Takes the values of NewSakIDokument in the same order, but the link's id is input only and picks
// the record to change.
void TTopark::UpdateSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_HENDELSE_ID,
                                 const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_SAK_ID) {
  Run("UPDATE_SAK_I_DOKUMENT", {{"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID},
                                {"V_HENDELSE_ID", I, V_HENDELSE_ID},
                                {"V_LOGISK_DOKUMENT_ID", N, V_LOGISK_DOKUMENT_ID},
                                {"V_SAK_ID", I, V_SAK_ID}});
}

// The new place comes last, after the pair that picks the present link, as in UpdateAvsender.
void TTopark::UpdateStedForSakIDokument(const QVariant& V_ID_STED, const QVariant& V_SAK_I_DOKUMENT_ID,
                                        const QVariant& V_NEW_ID_STED) {
  Run("UPDATE_STED_FOR_SAK_I_DOKUMENT", {{"V_ID_STED", I, V_ID_STED},
                                         {"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID},
                                         {"V_NEW_ID_STED", I, V_NEW_ID_STED}});
}

// A theme is picked by its text, so the old description must be given as it was stored. Here it
// comes before the document link's id, as in NewTemaForSakIDokument.
void TTopark::UpdateTemaForSakIDokument(const QVariant& V_BESKRIVELSE, const QVariant& V_SAK_I_DOKUMENT_ID,
                                        const QVariant& V_NEW_BESKRIVELSE) {
  Run("UPDATE_TEMA_FOR_SAK_I_DOKUMENT", {{"V_BESKRIVELSE", S, V_BESKRIVELSE},
                                         {"V_SAK_I_DOKUMENT_ID", N, V_SAK_I_DOKUMENT_ID},
                                         {"V_NEW_BESKRIVELSE", S, V_NEW_BESKRIVELSE}});
}

}  // namespace oxa
