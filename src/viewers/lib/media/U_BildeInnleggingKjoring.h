#pragma once
// The run of a batch picture insertion, without its window: every file of a list is checked,
// uploaded to the media server and filed as a new media card, a further picture of an existing
// card, or a picture of a collection object (made first when needed), each file committed on its
// own and rolled back alone when it fails. The window (or whatever runs the batch) answers the
// run's one question, shows its messages and its progress through IBildeInnleggingSvar.
//
// The run works on a session of its own (a clone of the window's): its commits are its files and
// nothing the window or its viewer holds pending. In the window it runs as a job off the GUI
// thread (TBildeInnleggingJob) and can be stopped between two files; a file under way is finished
// or rolled back first. A file that fails leaves nothing behind: no half card, no object made for
// it, and no file in the server's media folder. The counts are of what stayed in the database.
//
// The relation of the collection object to its pictures is a plain relation id here; the window
// lets the user choose it among the relation roles.

#include "oxa_viewers_media_export.h"
#include "OXA_Job.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace oxa {

class IOxaDBServices;
class TBildeInnleggingKjoring;

// What the run asks and tells the user.
class IBildeInnleggingSvar {
 public:
  enum class Svar { Ja, Nei, Avbryt };
  virtual ~IBildeInnleggingSvar() = default;
  // A yes / no / cancel question.
  virtual Svar SporJaNeiAvbryt(const QString& question) = 0;
  // A message the user reads and closes.
  virtual void VisMelding(const QString& text) = 0;
  // After each file: how many are done (uploaded and failed) of the total. The window shows it
  // and lets pending events through; a cancel it raises (EAbort) ends the run after the rollback
  // of nothing, the file being done.
  virtual void Fremdrift(int ferdige, int totalt) = 0;
  // A line for the trace.
  virtual void Spor(const QString& text) = 0;
};

// How the pictures of one run are filed.
struct TBildeInnleggingMaal {
  int mediakortTabellId = 0;       // required
  int samlingsobjektTabellId = 0;  // 0: pictures go to media cards only
  int relasjon = 0;                // of the collection object to the pictures; above 0 with a collection-object table
  QString gjeldendeObjektId;       // empty: new cards (or matched ones); else every picture goes to this object
  QString initMediakort;           // XML of the initial values of new media cards, or empty
  QString initSamlingsobjekt;      // XML of the initial values of new collection objects, or empty
};

// What a run did. The files still to upload are those that failed or were never reached, in
// their order; a window keeps them in its list so the user can run them again.
struct TBildeInnleggingResultat {
  QStringList lastetOpp;
  QStringList gjenstaar;
  QString feilmeldinger;  // each error text followed by CR LF
  int antallLastetOpp = 0;
  int antallFeil = 0;
  int antallNyeKort = 0;
  int antallEksisterendeKort = 0;
  // The keys of the new cards (or new collection objects) that stayed in the database, in the order
  // they were made; the viewer that opened the run adds them to its window's result.
  QStringList nyeKort;
  bool avbrutt = false;  // the user cancelled before or during the run
  bool stoppet = false;  // the user stopped the run between two files (avbrutt too)
  // The window closes (with OK) after the run: nothing failed and the run was not cancelled.
  bool lukk() const { return !avbrutt && antallFeil == 0; }
};

// Checks one picture file before it is uploaded; raises EEnkeltBildeProblem with the reason: the
// file is missing, its content is no picture format the program reads (the extension is not
// looked at), it is a TIFF of more than one page, it is larger than the program takes (its size
// said), or its picture does not decode whole (cut short or damaged, with the decoder's words).
OXA_VIEWERS_MEDIA_EXPORT void ValiderBildefil(const QString& path);

// The messages after a run, where the user is: without "Fortsett ved feil" the error that stopped
// it, then the counts (when the pictures did not go to one chosen object) and the pointer to the
// error tab. A stopped or cancelled run says nothing.
OXA_VIEWERS_MEDIA_EXPORT void OppsummerBildeInnlegging(const TBildeInnleggingResultat& resultat,
                                                       const TBildeInnleggingMaal& maal, bool fortsettVedFeil,
                                                       IBildeInnleggingSvar& svar);

// Creates cards for pictures whose files do not exist yet, on the services' session, which commits
// them all together: one per name of the list or, with an empty list, antall cards without a name
// (TBildeInnleggingKjoring::OpprettKortUtenBildefiler says the rest). Give the run a session of its
// own (TakeJobConnection).
OXA_VIEWERS_MEDIA_EXPORT TBildeInnleggingResultat OpprettKortUtenBildefiler(std::shared_ptr<IOxaDBServices> services,
                                                                            const QStringList& files, int antall,
                                                                            const QString& prosessString,
                                                                            const TBildeInnleggingMaal& maal,
                                                                            IBildeInnleggingSvar& svar);

// A batch run as a job: the files are uploaded on the job's thread, on the user's job session
// (TakeJobConnection), taken when the job is made and given back when its work has ended. Made and asked (Forbered) on
// the GUI thread, then started; its progress arrives as the job's progressChanged (files done, total) and statusChanged
// (the file just done); once finished, Resultat holds what the run did. cancel() stops it between files.
class OXA_VIEWERS_MEDIA_EXPORT TBildeInnleggingJob : public TOxaJob {
  Q_OBJECT
 public:
  TBildeInnleggingJob(const std::shared_ptr<IOxaDBServices>& services, QStringList files, QString prosessString,
                      TBildeInnleggingMaal maal, bool fortsettVedFeil, QObject* parent = nullptr);
  ~TBildeInnleggingJob() override;

  // Before start, on the caller's thread: the question about files already on cards. False when
  // the user cancelled (the job is then not to be started).
  bool Forbered(IBildeInnleggingSvar& svar);
  // What the run did so far; complete once the job has finished.
  TBildeInnleggingResultat Resultat() const;
  const TBildeInnleggingMaal& Maal() const { return m_maal; }
  bool FortsettVedFeil() const { return m_fortsettVedFeil; }
  // Called on the job's thread after each file, with the job's own services (tests, traces).
  std::function<void(int ferdige, IOxaDBServices& services)> EtterFil;

 protected:
  void run() override;

 private:
  void SlippSesjon();

  std::shared_ptr<IOxaDBServices> m_services;
  std::unique_ptr<TBildeInnleggingKjoring> m_kjoring;
  QStringList m_files;
  QString m_prosess;
  TBildeInnleggingMaal m_maal;
  bool m_fortsettVedFeil;
  bool m_matchFilnavn = false;
  mutable std::mutex m_mutex;
  TBildeInnleggingResultat m_resultat;
};

}  // namespace oxa
