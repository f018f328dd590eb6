/*
 * Gives the routines of the archive package C++ signatures that show which way values travel: a
 * const QVariant& goes in, while a plain QVariant& needs a variable of the caller's that the call
 * may change. The ToparkApply operations pick a New, Update or Remove method by the action letter
 * and run it inside a savepoint. Arg describes one parameter, and Run takes a routine name with a
 * list of them. Since the routine parameters are all QVariant, the compiler does not notice two
 * swapped arguments, so call sites must keep the order written here.
 */
#pragma once
// The archive package TOPARK, one method per routine. Every change to the archive's tables that
// touches more than one row (a document with its logical documents, a sender, a case in a
// document, a page) goes through here. Values are variants: a null variant reaches the routine
// as NULL; integers go as integers, numbers as floating-point numbers, texts as texts and dates
// as dates. In-out parameters come back in the caller's variables, the function's result as its
// value. Nothing commits: the caller's session decides, and a database error reaches the caller
// with the server's message, the transaction left for the caller to roll back.

#include "oxa_archive_core_export.h"
#include "U_PackageWrappers.h"
#include "db/DbTypes.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace oxa {

namespace db {
class Session;
}

class OXA_ARCHIVE_CORE_EXPORT TTopark : public TPackageWrapper {
 public:
  // A wrapper may be built before there is a session, but the ToparkApply operations assert that
  // Session() is not null before they call a routine. They take both the savepoint and the key
  // lookup from that session, so that the lookup sees the row the routine has just written.
  explicit TTopark(db::Session* session = nullptr) : TPackageWrapper(QStringLiteral("TOPARK"), session) {}

  QVariant BeregnAntallSider(const QVariant& V_DOKNR);
  void MoveFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ID_MAPPE);
  void NewArkivtypeISakIDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID,
                                 const QVariant& V_ANTALL);
  // Both parameters are in-out, so literals and temporaries will not do. The signature must stay
  // equal to NewMottaker's, because the record operations call either one through the same
  // pointer-to-member type; the same goes for the Update and Remove pairs.
  void NewAvsender(QVariant& V_JURIDISK_PERSON_ID, QVariant& V_LOGISK_DOKUMENT);
  void NewEmptyLogiskDokument(const QVariant& V_FYSISK_DOKUMENT_NR);
  // V_DOKNR goes in and nothing comes back, so the caller must know the number beforehand and
  // finds the new row by it. The eight parameters stand in the same order as in
  // UpdateFysiskDokument, and one value list is expanded into either call; a reordering must be
  // made in both.
  void NewFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER, const QVariant& V_ID_MAPPE,
                         const QVariant& V_ID_SCANNINGSPERSON, const QVariant& V_REGISTRERT,
                         const QVariant& V_SCANNINGSDATO, const QVariant& V_TILGANGSSATUS,
                         const QVariant& V_ID_OPPBEVARINGSSTED);
  void NewGjenstandISakIDokument(QVariant& V_ID, const QVariant& V_MUSEUMSNR_FRA, const QVariant& V_MUSEUMSNR_TIL,
                                 const QVariant& V_SAK_I_DOKUMENT_ID);
  void NewJournalnrForDokument(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_JOURNALNR);
  void NewJuridiskPerson(QVariant& V_ID, const QVariant& V_ADRESSE, const QVariant& V_ER_INSTITUTT,
                         const QVariant& V_NAVN, const QVariant& V_STILLING);
  // V_ID brings the new row's id back, and the record operation writes it into the posted row. The
  // 17 parameters after it match those of UpdateLogiskDokument in number and order, since both
  // calls are fed from one list.
  void NewLogiskDokument(QVariant& V_ID, const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG,
                         const QVariant& V_FAGLIG_KORREKTURDATO, const QVariant& V_FRADATO,
                         const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
                         const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
                         const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO,
                         const QVariant& V_MERKNAD, const QVariant& V_REGISTRERINGSDATO, const QVariant& V_TILDATO,
                         const QVariant& V_USIKKER, const QVariant& V_VEDLEGG, const QVariant& V_SIDE_HENVISNING,
                         const QVariant& V_KARTNR);
  // Takes the 17 values of NewLogiskDokument in the same order and adds V_TITTEL and V_ER_KOPI at
  // the end.
  void NewLogiskDokumentA(QVariant& V_ID, const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG,
                          const QVariant& V_FAGLIG_KORREKTURDATO, const QVariant& V_FRADATO,
                          const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
                          const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
                          const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO,
                          const QVariant& V_MERKNAD, const QVariant& V_REGISTRERINGSDATO, const QVariant& V_TILDATO,
                          const QVariant& V_USIKKER, const QVariant& V_VEDLEGG, const QVariant& V_SIDE_HENVISNING,
                          const QVariant& V_KARTNR, const QVariant& V_TITTEL, const QVariant& V_ER_KOPI);
  void NewMottaker(QVariant& V_JURIDISK_PERSON_ID, QVariant& V_LOGISK_DOKUMENT);
  void NewSak(QVariant& V_ID, const QVariant& V_ID_HENDELSE);
  void NewSakIDokument(QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_HENDELSE_ID,
                       const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_SAK_ID);
  void NewStedForSakIDokument(QVariant& V_ID_STED, QVariant& V_SAK_I_DOKUMENT_ID);
  // The description comes first here and in UpdateTemaForSakIDokument, but second in
  // RemoveTemaForSakIDokument; swapped arguments would still compile.
  void NewTemaForSakIDokument(const QVariant& V_BESKRIVELSE, QVariant& V_SAK_I_DOKUMENT_ID);
  void RemoveArkivtypeSakDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID);
  void RemoveAvsender(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT);
  void RemoveDokumentkopierForDok(const QVariant& V_DOKNR);
  void RemoveDokumentSide(const QVariant& V_DOKNR, const QVariant& V_MEDIAGRUPPE_ENHETS_ID);
  void RemoveFysiskDokumentC(const QVariant& V_DOKNR);
  void RemoveGjenstandSakDokument(const QVariant& V_ID);
  void RemoveJournalnrForDok(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_JOURNALNR);
  // Serves both forms of the logical document: a delete needs nothing but the id, so the form with
  // V_TITTEL and V_ER_KOPI has no remove routine of its own.
  void RemoveLogiskDokumentC(const QVariant& V_ID);
  void RemoveMottaker(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT);
  void RemoveSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID);
  void RemoveStedForSakIDokument(const QVariant& V_ID_STED, const QVariant& V_SAK_I_DOKUMENT_ID);
  void RemoveTemaForSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_BESKRIVELSE);
  void SetSidenummer(const QVariant& V_MEDIAFIL_ID, const QVariant& V_SIDENUMMER);
  void MarvekSettDokfilnavn(const QVariant& I_DOKNR, const QVariant& I_DOKFILNAVN);
  // The two ids find the row and V_ANTALL is the value to set; with no V_NEW_ parameter, the key
  // itself cannot be changed through this call.
  void UpdateArkivtypeSakDokument(const QVariant& V_ARKIVTYPE_ID, const QVariant& V_SAK_I_DOKUMENT_ID,
                                  const QVariant& V_ANTALL);
  // The first two values are the key as it stands in the table, the third is the person to put in.
  // To replace person 5 by person 8 on document 40, the call is (5, 40, 8).
  void UpdateAvsender(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT,
                      const QVariant& V_NEW_JURIDISK_PERSON_ID);
  void UpdateFysiskDokument(const QVariant& V_DOKNR, const QVariant& V_ANTALLSIDER, const QVariant& V_ID_MAPPE,
                            const QVariant& V_ID_SCANNINGSPERSON, const QVariant& V_REGISTRERT,
                            const QVariant& V_SCANNINGSDATO, const QVariant& V_TILGANGSSATUS,
                            const QVariant& V_ID_OPPBEVARINGSSTED);
  void UpdateGjenstandSakDokument(const QVariant& V_ID, const QVariant& V_MUSEUMSNR_FRA,
                                  const QVariant& V_MUSEUMSNR_TIL, const QVariant& V_SAK_I_DOKUMENT_ID);
  void UpdateJournalnrForDokument(const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_OLD_JOURNALNR,
                                  const QVariant& V_NEW_JOURNALNR);
  void UpdateLogiskDokument(const QVariant& V_ID, const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG,
                            const QVariant& V_FAGLIG_KORREKTURDATO, const QVariant& V_FRADATO,
                            const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
                            const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
                            const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO,
                            const QVariant& V_MERKNAD, const QVariant& V_REGISTRERINGSDATO, const QVariant& V_TILDATO,
                            const QVariant& V_USIKKER, const QVariant& V_VEDLEGG, const QVariant& V_SIDE_HENVISNING,
                            const QVariant& V_KARTNR);
  void UpdateLogiskDokumentA(const QVariant& V_ID, const QVariant& V_DATO, const QVariant& V_ER_VEDLEGG,
                             const QVariant& V_FAGLIG_KORREKTURDATO, const QVariant& V_FRADATO,
                             const QVariant& V_FYSISK_DOKUMENT_NR, const QVariant& V_ID_DOKUMENTTYPE,
                             const QVariant& V_ID_FAGLIG_KORREKTURPERSON, const QVariant& V_ID_KORREKTURPERSON,
                             const QVariant& V_ID_REGISTRERINGSSIGNATUR, const QVariant& V_KORREKTURDATO,
                             const QVariant& V_MERKNAD, const QVariant& V_REGISTRERINGSDATO, const QVariant& V_TILDATO,
                             const QVariant& V_USIKKER, const QVariant& V_VEDLEGG, const QVariant& V_SIDE_HENVISNING,
                             const QVariant& V_KARTNR, const QVariant& V_TITTEL, const QVariant& V_ER_KOPI);
  void UpdateMottaker(const QVariant& V_JURIDISK_PERSON_ID, const QVariant& V_LOGISK_DOKUMENT,
                      const QVariant& V_NEW_JURIDISK_PERSON_ID);
  void UpdateSakIDokument(const QVariant& V_SAK_I_DOKUMENT_ID, const QVariant& V_HENDELSE_ID,
                          const QVariant& V_LOGISK_DOKUMENT_ID, const QVariant& V_SAK_ID);
  void UpdateStedForSakIDokument(const QVariant& V_ID_STED, const QVariant& V_SAK_I_DOKUMENT_ID,
                                 const QVariant& V_NEW_ID_STED);
  void UpdateTemaForSakIDokument(const QVariant& V_BESKRIVELSE, const QVariant& V_SAK_I_DOKUMENT_ID,
                                 const QVariant& V_NEW_BESKRIVELSE);

  // The statement the last call ran, for the trace and for tests.
  const QString& LastSQL() const { return m_lastSQL; }

  // One parameter of a call: its name, bind type and value; an in-out parameter names the
  // caller's variable, which gets the routine's value back.
  struct Arg {
    // Not owned: the text must outlive the Arg, as a string literal does.
    const char* name;
    // Stated apart from the value, because a null variant need not carry a type that tells how to
    // bind it.
    db::DataType type;
    QVariant value;
    // Not owned either; null marks a parameter that only goes in. The variable pointed to must
    // live until the call is over.
    QVariant* inOut = nullptr;
  };

 private:
  QVariant Run(const char* routine, const std::vector<Arg>& args, bool isFunction = false);

  // Holds one statement, replaced by the next call. LastSQL hands out a reference to this string,
  // so a caller who wants to compare two calls must copy it in between.
  QString m_lastSQL;
};

}  // namespace oxa
