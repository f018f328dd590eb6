#pragma once
// The batch insertion's run on a session (U_BildeInnleggingKjoring.h).

#include "OXA_PhotoUploading_Imp.h"
#include "U_BildeInnleggingKjoring.h"

#include <memory>

namespace oxa {

class IOxaDBServices;

class TBildeInnleggingKjoring {
 public:
  // The services' session uploads, files and commits; they must be given.
  explicit TBildeInnleggingKjoring(std::shared_ptr<IOxaDBServices> services);

  // Uploads the files with the process string into the target. A file that fails is rolled back
  // and reported; with fortsettVedFeil the run goes on with the next file, otherwise its error is
  // shown at once and the run stops. Cancelling the question about existing cards ends the run
  // before anything is uploaded or committed.
  TBildeInnleggingResultat LeggInnBilder(const QStringList& files, const QString& prosessString,
                                         const TBildeInnleggingMaal& maal, bool fortsettVedFeil,
                                         IBildeInnleggingSvar& svar);

  // Creates cards for pictures whose files do not exist yet: one per name of the list (the name
  // becomes the card's original file name) or, with an empty list, antall cards without a name.
  // A name that is on a card already is asked about first; No and Cancel end the action. Each card
  // is a new media card, or, with a collection-object table, a new collection object. All of them
  // are committed together at the end; an error rolls them all back and reaches the caller. With
  // a current object there is nothing to create: that is refused before anything is done.
  TBildeInnleggingResultat OpprettKortUtenBildefiler(const QStringList& files, int antall, const QString& prosessString,
                                                     const TBildeInnleggingMaal& maal, IBildeInnleggingSvar& svar);

  // The media-card id the server has for a file name, or empty when none: the package answers 0
  // (or nothing) for a name on no card.
  QString FinnKortMedFilnavn(int mediakortTabellId, const QString& path);

 private:
  // The first file of the list that is on a card already, or empty.
  QString ForsteFilPaaEksisterendeKort(int mediakortTabellId, const QStringList& files);
  void LastOppOgArkiver(const QString& path, const QString& prosessString, const TBildeInnleggingMaal& maal,
                        const QVariant& mediakortRelasjon, bool matchFilnavn, TBildeInnleggingResultat& resultat);

  std::shared_ptr<IOxaDBServices> m_services;
  TMediaServer m_server;
};

}  // namespace oxa
