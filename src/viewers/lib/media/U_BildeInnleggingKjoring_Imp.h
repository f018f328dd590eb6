#pragma once
// The batch insertion's run on a session (U_BildeInnleggingKjoring.h).

#include "oxa_viewers_media_export.h"
#include "OXA_PhotoUploading_Imp.h"
#include "U_BildeInnleggingKjoring.h"

#include <functional>
#include <memory>
#include <optional>

namespace oxa {

class OXA_VIEWERS_MEDIA_EXPORT TBildeInnleggingKjoring {
 public:
  // The services' session uploads, files and commits; they must be given. Give the run a session
  // of its own (CloneConnection): each commit commits everything the session holds.
  explicit TBildeInnleggingKjoring(std::shared_ptr<IOxaDBServices> services);

  // The whole run in the caller's thread: Forbered, KjorFiler, Oppsummer. A file that fails is
  // rolled back and reported; with fortsettVedFeil the run goes on with the next file, otherwise
  // its error is shown at once and the run stops. Cancelling the question about existing cards
  // ends the run before anything is uploaded or committed. The progress goes to svar.Fremdrift,
  // which may raise EAbort to stop the run between two files.
  TBildeInnleggingResultat LeggInnBilder(const QStringList& files, const QString& prosessString,
                                         const TBildeInnleggingMaal& maal, bool fortsettVedFeil,
                                         IBildeInnleggingSvar& svar);

  // The run's first step, where the user is (the GUI thread): the trace of the process string and
  // the question about files already on cards. Answers whether files are matched to cards by
  // their names, or nothing when the user cancelled.
  std::optional<bool> Forbered(const QStringList& files, const QString& prosessString, const TBildeInnleggingMaal& maal,
                               IBildeInnleggingSvar& svar);
  // What KjorFiler tells while it works; both may be left empty. etterFil is called after each
  // file with how many are done of the total; stopp is asked before each file.
  struct Fremdrift {
    std::function<void(int ferdige, int totalt, const TBildeInnleggingResultat& sofar)> etterFil;
    std::function<bool()> stopp;
  };
  // The files, one after the other, each committed alone; asks nothing and shows nothing, so it
  // may run on a thread of its own. A stop leaves the files not yet begun in gjenstaar.
  TBildeInnleggingResultat KjorFiler(const QStringList& files, const QString& prosessString,
                                     const TBildeInnleggingMaal& maal, bool matchFilnavn, bool fortsettVedFeil,
                                     const Fremdrift& fremdrift);
  // The messages after a run, where the user is: without "Fortsett ved feil" the error that
  // stopped it, then the counts (when the pictures did not go to one chosen object) and the
  // pointer to the error tab. A stopped or cancelled run says nothing.
  static void Oppsummer(const TBildeInnleggingResultat& resultat, const TBildeInnleggingMaal& maal,
                        bool fortsettVedFeil, IBildeInnleggingSvar& svar);

  // Creates cards for pictures whose files do not exist yet: one per name of the list (the name
  // becomes the card's original file name) or, with an empty list, antall cards without a name.
  // A name that is on a card already is asked about first; No and Cancel end the action. Each card
  // is a new media card, or, with a collection-object table, a new collection object. All of them
  // are committed together at the end; an error rolls them all back and reaches the caller. With
  // a current object there is nothing to create: that is refused before anything is done.
  TBildeInnleggingResultat OpprettKortUtenBildefiler(const QStringList& files, int antall, const QString& prosessString,
                                                     const TBildeInnleggingMaal& maal, IBildeInnleggingSvar& svar);

  // The media-card id the server has for a file name, or empty when none (the package answers
  // null for a name on no card).
  QString FinnKortMedFilnavn(int mediakortTabellId, const QString& path);

  IOxaDBServices& Services() const { return *m_services; }

 private:
  // The first file of the list that is on a card already, or empty.
  QString ForsteFilPaaEksisterendeKort(int mediakortTabellId, const QStringList& files);
  void LastOppOgArkiver(const QString& path, const QString& prosessString, const TBildeInnleggingMaal& maal,
                        const QVariant& mediakortRelasjon, bool matchFilnavn, TBildeInnleggingResultat& resultat);

  std::shared_ptr<IOxaDBServices> m_services;
  TMediaServer m_server;
};

}  // namespace oxa
