/*
 * Uploads picture files to the media server and registers them on cards with one commit or
 * rollback per file, and creates cards without files in one common commit. Forbered comes before
 * KjorFiler, because its answer decides whether file names are matched to cards. KjorFiler hands
 * each path to LastOppOgArkiver, which throws on failure and leaves the database rollback to
 * KjorFiler. LeggInnBilder chains the steps in one thread; TBildeInnleggingJob splits them, with
 * run() on the job's thread and a mutex around the result both threads reach. Server calls,
 * commits and rollbacks share one session, so other pending work on it would be committed or
 * undone along with them.
 */
#include "U_BildeInnleggingKjoring_Imp.h"

#include "OXA_Basis.h"
#include "OXA_Bildekontroll.h"
#include "OXA_DOABasis.h"
#include "OXA_SessionPool.h"
#include "L1PackageCall.h"
#include "db/DbError.h"
#include "db/Session.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace oxa {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The error's class as the user is told it, without the program's namespaces.
QString errorClassName(const std::exception& error) {
  // typeid on a reference to a polymorphic type gives the class actually thrown, not
  // std::exception.
  const char* raw = typeid(error).name();
  int status = 0;
  // Given no buffer, __cxa_demangle allocates one with malloc, hence the free below. On failure
  // the pointer is null, the raw name is used and free does nothing.
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
  std::free(demangled);
  // For "oxa::EEnkeltBildeProblem" the last "::" is at 3, so the text from position 5 is kept.
  // Without a "::" the position is -1 and mid returns the whole name.
  return name.mid(name.lastIndexOf(QLatin1String("::")) + (name.contains(QLatin1String("::")) ? 2 : 0));
}

// The program's own exceptions carry their text as a QString; for others what() is read as UTF-8.
QString errorText(const std::exception& error) {
  if (const auto* e = dynamic_cast<const Exception*>(&error)) return e->message();
  return QString::fromUtf8(error.what());
}

// The package's answer as a card id: a whole number above 0, else none. Numbers come back from
// the server as floating-point numbers, whose text may be in exponent form (2e+06).
qint64 cardNumber(const QVariant& value) {
  bool ok = false;
  // Going through text and double lets "2e+06" become 2000000. A null value gives an empty string,
  // which does not parse and so ends as 0.
  const double id = value.toString().trimmed().toDouble(&ok);
  // 2.5 fails the floor test and gives 0. The upper bound stays below 2^53, up to which a double
  // holds every whole number exactly, so the cast cannot alter an id.
  return ok && id >= 1 && id == std::floor(id) && id < 9.0e15 ? qint64(id) : 0;
}

}  // namespace

// The checks run from cheap to costly: existence, format, page count, size from the header, and
// last the full decoding. Each one throws, so a later check can rely on the earlier ones.
void ValiderBildefil(const QString& path) {
  if (!QFileInfo(path).isFile()) throw EEnkeltBildeProblem(QStringLiteral("Finner ikke filen: ") + path);
  QImageReader reader(path);
  // The content decides, as a renamed or wrongly named file is common among scans.
  reader.setDecideFormatFromContent(true);
  // The format found here is passed on to the later checks, so they read the file as the same
  // format whatever its extension says.
  const QByteArray format = reader.format().toLower();
  if (format.isEmpty()) throw EEnkeltBildeProblem(QStringLiteral("Ukjent/ikke støttet bildeformat på filen: ") + path);
  if (format == "tif" || format == "tiff") {
    const int pages = reader.imageCount();
    // No page to count: a file cut before its first directory.
    if (pages < 1) {
      // The decoder's own reason is preferred; the general text is used only when it reports none.
      const QString why = BildeDekodesIkkeHelt(path, format);
      throw EEnkeltBildeProblem(why.isEmpty() ? QStringLiteral("Bildet er skadet eller ufullstendig.") : why);
    }
    if (pages != 1)
      throw EEnkeltBildeProblem(
          QStringLiteral("Bildet inneholder multiple (%1) tif-sider. Dette støttes ikke av systemet.").arg(pages));
  }
  // Judged by its header before anything of it is decoded.
  const QSize size = QImageReader(path, format).size();
  // Catches both a size the reader could not give and one with no width or height, before the size
  // limit is tested on it.
  if (!size.isValid() || size.isEmpty()) {
    const QString why = BildeDekodesIkkeHelt(path, format);
    throw EEnkeltBildeProblem(why.isEmpty() ? QStringLiteral("Bildet er skadet eller ufullstendig: størrelsen kan "
                                                             "ikke leses.")
                                            : why);
  }
  const QString forStort = BildeForStort(size);
  if (!forStort.isEmpty()) throw EEnkeltBildeProblem(forStort);
  // A file cut short is shown by most readers with the rest grey: it must decode whole.
  const QString skadet = BildeDekodesIkkeHelt(path, format);
  // Comes after the size limit, so a picture that is too large is refused without being decoded
  // here.
  if (!skadet.isEmpty()) throw EEnkeltBildeProblem(skadet);
}

TBildeInnleggingKjoring::TBildeInnleggingKjoring(std::shared_ptr<IOxaDBServices> services)
    : m_services(std::move(services)) {
  OXA_ASSERT(m_services != nullptr);
  // The server calls work through the same services as Commit and Rollback below, so the rows they
  // make belong to the transaction these end.
  m_server.SetDBServices(m_services);
}

QString TBildeInnleggingKjoring::FinnKortMedFilnavn(int mediakortTabellId, const QString& path) {
  // Handed over because the call takes it; only the returned id decides the answer.
  QVariant antall;
  // One reading of the answer: a card's id, or null (older servers: 0) for none.
  const qint64 id = cardNumber(m_server.FINN_EOBJEKT_MED_FILNAVN(mediakortTabellId, path, antall));
  return id > 0 ? QString::number(id) : QString();
}

QString TBildeInnleggingKjoring::ForsteFilPaaEksisterendeKort(int mediakortTabellId, const QStringList& files) {
  // One server call per file until the first hit: a hit on the third of 50 files costs 3 calls, no
  // hit costs 50.
  for (const QString& path : files)
    if (!FinnKortMedFilnavn(mediakortTabellId, path).isEmpty()) return path;
  return {};
}

// Takes one file from check to commit. It either returns with the file committed and counted, or
// throws with resultat untouched; the caller must then roll back before the next file.
void TBildeInnleggingKjoring::LastOppOgArkiver(const QString& path, const QString& prosessString,
                                               const TBildeInnleggingMaal& maal, const QVariant& mediakortRelasjon,
                                               bool matchFilnavn, TBildeInnleggingResultat& resultat) {
  // Stands outside the try block, as a refused file has put nothing on the server that would need
  // removing.
  ValiderBildefil(path);
  const QString serverPath = m_server.GET_DEST_PATH(1, maal.mediakortTabellId).toString();
  bool nyttKort = false;
  QString nyNokkel;
  try {
    UploadFileToServer(m_services, path, serverPath);

    // A chosen object goes before a match on the file name; the server is asked about the name
    // only when no object is chosen.
    QString target = maal.gjeldendeObjektId;
    if (target.isEmpty() && matchFilnavn) target = FinnKortMedFilnavn(maal.mediakortTabellId, path);

    QVariant kortId, filId;
    if (maal.samlingsobjektTabellId > 0) {
      if (target.isEmpty()) {
        // The new object is made in the same transaction as its picture, so a failure further down
        // takes the object away too.
        const qint64 id = cardNumber(
            m_server.OPPRETT_NYTT_KORT(maal.samlingsobjektTabellId, maal.initSamlingsobjekt, path));
        // Thrown inside the try block, so the file already uploaded is removed as for any other
        // failure.
        if (id <= 0) throw Exception(QStringLiteral("Samlingsobjektet ble ikke opprettet."));
        target = QString::number(id);
        nyttKort = true;
        nyNokkel = target;
      }
      m_server.LOAD_IMAGE_TIL_SAMLINGSOBJEKT(serverPath, maal.mediakortTabellId, maal.samlingsobjektTabellId, target,
                                             maal.initMediakort, mediakortRelasjon, maal.relasjon, prosessString, path,
                                             kortId, filId);
    } else if (!target.isEmpty()) {
      m_server.LOAD_IMAGE_TIL_MEDIAKORT(serverPath, maal.mediakortTabellId, target, mediakortRelasjon, prosessString,
                                        path, filId);
    } else {
      m_server.LOAD_IMAGE_TIL_NYTT_MEDIAKORT(serverPath, maal.mediakortTabellId, maal.initMediakort, mediakortRelasjon,
                                             prosessString, path, kortId, filId);
      nyttKort = true;
      const qint64 id = cardNumber(kortId);
      // Without a usable id the card is still counted as new, but no key is reported for it.
      if (id > 0) nyNokkel = QString::number(id);
    }
    // Inside the try block, so that a commit that fails also leads to the removal of the uploaded
    // file.
    m_services->Commit();
  } catch (...) {
    // The rows go with the caller's rollback; the file written to the media folder does not, so it
    // is removed here when no registration took it (one that failed has removed it already).
    try {
      // An error from the removal is swallowed so that the caller gets the one that made the file
      // fail.
      m_server.FJERN_TMP_FIL(serverPath);
    } catch (const std::exception&) {
    }
    throw;
  }
  // Counted once committed: a card made for a file that failed later was rolled back with it.
  if (nyttKort) ++resultat.antallNyeKort;
  else ++resultat.antallEksisterendeKort;
  if (!nyNokkel.isEmpty()) resultat.nyeKort.append(nyNokkel);
}

// The answer has three states: true to match names, false to make new cards, and an empty optional
// for cancel. Callers must test the optional itself before its value, as an optional holding false
// is not a cancel.
std::optional<bool> TBildeInnleggingKjoring::Forbered(const QStringList& files, const QString& prosessString,
                                                      const TBildeInnleggingMaal& maal, IBildeInnleggingSvar& svar) {
  OXA_ASSERT(maal.mediakortTabellId > 0);
  // A collection-object table requires a relation, which LastOppOgArkiver passes on when it loads
  // the picture.
  OXA_ASSERT(maal.samlingsobjektTabellId <= 0 || maal.relasjon > 0);
  svar.Spor(QStringLiteral("XML-skript: ") + kCrLf + prosessString);
  const QString funnet = ForsteFilPaaEksisterendeKort(maal.mediakortTabellId, files);
  // With no file on a card there is nothing to ask, and matching stays off.
  if (funnet.isEmpty()) return false;
  switch (svar.SporJaNeiAvbryt(
      QStringLiteral("Filen: ") + funnet + QStringLiteral(" (og muligens andre) er tilknyttet eksisterende kort.") +
      kCrLf + kCrLf +
      QStringLiteral("Ønsker du å forsøke å laste inn bilder på eksisterende kort der det er overenstemmelse med "
                     "filnavnet (istedet for utelukkende å opprette nye kort)?"))) {
    case IBildeInnleggingSvar::Svar::Ja: return true;
    case IBildeInnleggingSvar::Svar::Nei: return false;
    case IBildeInnleggingSvar::Svar::Avbryt: break;
  }
  return std::nullopt;
}

TBildeInnleggingResultat TBildeInnleggingKjoring::KjorFiler(const QStringList& files, const QString& prosessString,
                                                            const TBildeInnleggingMaal& maal, bool matchFilnavn,
                                                            bool fortsettVedFeil, const Fremdrift& fremdrift) {
  OXA_ASSERT(maal.mediakortTabellId > 0);
  TBildeInnleggingResultat resultat;
  // All files start as remaining and leave the list one by one as they are committed, so the list
  // is right wherever the run ends.
  resultat.gjenstaar = files;
  const int totalt = int(files.size());
  if (totalt == 0) return resultat;

  // The relation of the pictures to their media cards, read once for the run.
  TPackageCall relasjonCall(MustGetDBSession(m_services.get()), QStringLiteral("media_base"),
                            QStringLiteral("get_mediakort_relasjons_id"));
  // Done before the loop and outside its try block: an error here ends the whole run and reaches
  // the caller instead of being noted against a file.
  relasjonCall.arg(maal.mediakortTabellId, db::DataType::Integer).returns(db::DataType::Integer).readOnly().execute();
  const QVariant mediakortRelasjon = relasjonCall.result();

  QStringList& rest = resultat.gjenstaar;
  int pos = 0;
  // A success removes the entry at pos, a failure steps past it. With A, B, C where B fails: A
  // goes and pos stays 0, B stays and pos becomes 1, C goes from position 1, and the loop ends
  // with only B left.
  while (pos < rest.size()) {
    if (fremdrift.stopp && fremdrift.stopp()) {
      resultat.avbrutt = resultat.stoppet = true;
      break;
    }
    // A copy, not a reference, since the entry is removed from the list before the path is added
    // to lastetOpp.
    const QString path = rest.at(pos);
    try {
      LastOppOgArkiver(path, prosessString, maal, mediakortRelasjon, matchFilnavn, resultat);
      rest.removeAt(pos);
      resultat.lastetOpp.append(path);
      ++resultat.antallLastetOpp;
    } catch (const std::exception& error) {
      try {
        // Must happen before the next file, whose commit would otherwise include the rows this one
        // left half done.
        m_services->Rollback();
      } catch (const std::exception&) {
        // A session whose connection is gone has nothing left to roll back.
      }
      const QString text = QStringLiteral("Problem med å laste opp filen: ") + path + kCrLf + errorClassName(error) +
                           QStringLiteral(": ") + errorText(error) + kCrLf + QStringLiteral("Denne filen hoppes over.");
      resultat.feilmeldinger += text + kCrLf;
      ++resultat.antallFeil;
      ++pos;
    }
    // Failed files count as done here, so the progress reaches the total even when some fail.
    if (fremdrift.etterFil) fremdrift.etterFil(resultat.antallLastetOpp + resultat.antallFeil, totalt, resultat);
    // Checked after the progress call, so the file that stops the run is reported too.
    if (!fortsettVedFeil && resultat.antallFeil > 0) break;
  }
  return resultat;
}

void TBildeInnleggingKjoring::Oppsummer(const TBildeInnleggingResultat& resultat, const TBildeInnleggingMaal& maal,
                                        bool fortsettVedFeil, IBildeInnleggingSvar& svar) {
  if (resultat.avbrutt) return;
  // Here the run stopped at its first error, so the text holds that one alone; the closing CR LF
  // is cut off for display.
  if (!fortsettVedFeil && resultat.antallFeil > 0)
    svar.VisMelding(resultat.feilmeldinger.left(resultat.feilmeldinger.size() - kCrLf.size()));
  if (maal.gjeldendeObjektId.isEmpty())
    svar.VisMelding(QStringLiteral("Antall nye kort opprettet: %1").arg(resultat.antallNyeKort) + kCrLf +
                    QStringLiteral("Antall bilder lastet inn på allerede eksisterende kort: %1")
                        .arg(resultat.antallEksisterendeKort));
  if (resultat.antallFeil > 0)
    svar.VisMelding(QStringLiteral("Problemer med å laste opp %1 bilde(r).").arg(resultat.antallFeil) + kCrLf + kCrLf +
                    QStringLiteral("Trykk på fliken 'Feilmeldinger' for å se hvilke som ikke gikk."));
}

TBildeInnleggingResultat TBildeInnleggingKjoring::LeggInnBilder(const QStringList& files, const QString& prosessString,
                                                                const TBildeInnleggingMaal& maal, bool fortsettVedFeil,
                                                                IBildeInnleggingSvar& svar) {
  const std::optional<bool> match = Forbered(files, prosessString, maal, svar);
  if (!match) {
    TBildeInnleggingResultat resultat;
    // Nothing was begun, so the whole list is handed back as remaining.
    resultat.gjenstaar = files;
    resultat.avbrutt = true;
    return resultat;
  }
  bool stoppet = false;
  Fremdrift fremdrift;
  // The abort is caught and kept as a flag, because an exception leaving KjorFiler would lose the
  // result gathered so far. The loop sees the flag before its next file.
  fremdrift.etterFil = [&](int ferdige, int totalt, const TBildeInnleggingResultat&) {
    try {
      svar.Fremdrift(ferdige, totalt);
    } catch (const EAbort&) {
      stoppet = true;
    }
  };
  fremdrift.stopp = [&] { return stoppet; };
  TBildeInnleggingResultat resultat = KjorFiler(files, prosessString, maal, *match, fortsettVedFeil, fremdrift);
  // A cancel raised after the last file is never seen by the loop, which has no next file to ask
  // for. Setting the flags here keeps the summary silent and makes lukk() false in that case as
  // well.
  if (stoppet) resultat.avbrutt = resultat.stoppet = true;
  Oppsummer(resultat, maal, fortsettVedFeil, svar);
  return resultat;
}

TBildeInnleggingJob::TBildeInnleggingJob(const std::shared_ptr<IOxaDBServices>& services, QStringList files,
                                         QString prosessString, TBildeInnleggingMaal maal, bool fortsettVedFeil,
                                         QObject* parent)
    : TOxaJob(parent),
      m_files(std::move(files)),
      m_prosess(std::move(prosessString)),
      m_maal(std::move(maal)),
      m_fortsettVedFeil(fortsettVedFeil) {
  OXA_ASSERT(services != nullptr);
  // The user's job session, not the window's: its commits are the run's files and nothing of the
  // window's, and runs one after another share one logon.
  m_services = TakeJobConnection(*services);
  OXA_ASSERT(m_services != nullptr);
  m_kjoring = std::make_unique<TBildeInnleggingKjoring>(m_services);
  // Until the first file is done, Resultat shows every file as remaining.
  m_resultat.gjenstaar = m_files;
  // Given back as soon as the work has ended, for the next job.
  connect(this, &TOxaJob::finished, this, [this] { SlippSesjon(); });
}

TBildeInnleggingJob::~TBildeInnleggingJob() {
  // The work must have ended before the session goes, as run() uses both m_kjoring and m_services.
  stopWork();
  SlippSesjon();
}

// Reached both from the finished signal and from the destructor, so a job that was never started
// gives up its session too.
void TBildeInnleggingJob::SlippSesjon() {
  // Whatever the work left open is undone before the session goes: back for the next job, or
  // logged off, which would commit it.
  try {
    if (db::Session* session = FindDBSession(m_services.get()); session && session->isConnected()) session->rollback();
  } catch (const std::exception&) {
  }
  // The run object shares ownership of the services, so both pointers must be reset before this
  // job has let go of them.
  m_kjoring.reset();
  m_services.reset();
}

bool TBildeInnleggingJob::Forbered(IBildeInnleggingSvar& svar) {
  // The question uses the session that run() works on, so the two must not overlap.
  OXA_ASSERT(!isRunning());
  const std::optional<bool> match = m_kjoring->Forbered(m_files, m_prosess, m_maal, svar);
  if (!match) {
    std::lock_guard lock(m_mutex);
    // The remaining files are already the full list from the constructor; only the flag is
    // missing.
    m_resultat.avbrutt = true;
    return false;
  }
  // Set before the job starts, so run() reads it without the lock.
  m_matchFilnavn = *match;
  return true;
}

TBildeInnleggingResultat TBildeInnleggingJob::Resultat() const {
  std::lock_guard lock(m_mutex);
  return m_resultat;
}

void TBildeInnleggingJob::run() {
  TBildeInnleggingKjoring::Fremdrift fremdrift;
  fremdrift.stopp = [this] { return isCancelled(); };
  fremdrift.etterFil = [this](int ferdige, int totalt, const TBildeInnleggingResultat& sofar) {
    {
      // The lock covers only the copy. The mutex is not recursive, so an EtterFil that calls
      // Resultat would block if it were still held below.
      std::lock_guard lock(m_mutex);
      m_resultat = sofar;
    }
    setProgress(ferdige, totalt);
    if (!sofar.lastetOpp.isEmpty()) setStatus(sofar.lastetOpp.last());
    if (EtterFil) EtterFil(ferdige, *m_services);
  };
  setProgress(0, m_files.size());
  TBildeInnleggingResultat resultat = m_kjoring->KjorFiler(m_files, m_prosess, m_maal, m_matchFilnavn,
                                                           m_fortsettVedFeil, fremdrift);
  // Read before the result is moved from. The result is also stored before the stop is raised, so
  // Resultat is complete for a stopped job.
  const bool stoppet = resultat.stoppet;
  {
    std::lock_guard lock(m_mutex);
    m_resultat = std::move(resultat);
  }
  // A stop between files ends the job as stopped, not failed.
  if (stoppet) checkCancelled();
}

TBildeInnleggingResultat TBildeInnleggingKjoring::OpprettKortUtenBildefiler(const QStringList& files, int antall,
                                                                            const QString& prosessString,
                                                                            const TBildeInnleggingMaal& maal,
                                                                            IBildeInnleggingSvar& svar) {
  OXA_ASSERT(maal.mediakortTabellId > 0);
  TBildeInnleggingResultat resultat;
  resultat.gjenstaar = files;
  // Comes before the trace, the question and the server calls, so a refusal leaves no trace of the
  // action.
  if (!maal.gjeldendeObjektId.isEmpty())
    throw Exception(QStringLiteral("Kortet finnes allerede; det er ingen nye kort å opprette uten bildefiler."));
  svar.Spor(QStringLiteral("XML-skript: ") + kCrLf + prosessString);
  const QString funnet = ForsteFilPaaEksisterendeKort(maal.mediakortTabellId, files);
  // An empty file list finds nothing and so asks nothing. Any answer but Ja ends the action with
  // all names still remaining.
  if (!funnet.isEmpty() &&
      svar.SporJaNeiAvbryt(
          QStringLiteral("Filen: ") + funnet + QStringLiteral(" (og muligens andre) er muligens lagt inn fra før.") +
          kCrLf + kCrLf +
          QStringLiteral("Er du sikker på at du ønsker å opprette nye kort basert på disse filnavnene?")) !=
          IBildeInnleggingSvar::Svar::Ja) {
    resultat.avbrutt = true;
    return resultat;
  }
  const bool samlingsobjekt = maal.samlingsobjektTabellId > 0;
  // The table and its initial values are chosen together, since the XML belongs to the kind of
  // card being made.
  const int tabell = samlingsobjekt ? maal.samlingsobjektTabellId : maal.mediakortTabellId;
  const QString& init = samlingsobjekt ? maal.initSamlingsobjekt : maal.initMediakort;
  // Names go before antall: two names make two cards whatever antall says. With no names, 3 gives
  // three cards without a name, and 0 or a negative number gives none.
  const QStringList names = files.isEmpty() ? QStringList(std::max(antall, 0), QString()) : files;
  try {
    for (const QString& name : names) {
      // An empty name is sent as a null value, not as an empty text.
      const qint64 id = cardNumber(
          m_server.OPPRETT_NYTT_KORT(tabell, init, name.isEmpty() ? QVariant() : QVariant(name)));
      ++resultat.antallNyeKort;
      if (id > 0) resultat.nyeKort.append(QString::number(id));
    }
    // One commit for all, so either every card stays or, through the rollback below, none does.
    m_services->Commit();
  } catch (...) {
    m_services->Rollback();
    throw;
  }
  resultat.gjenstaar.clear();
  return resultat;
}

void OppsummerBildeInnlegging(const TBildeInnleggingResultat& resultat, const TBildeInnleggingMaal& maal,
                              bool fortsettVedFeil, IBildeInnleggingSvar& svar) {
  TBildeInnleggingKjoring::Oppsummer(resultat, maal, fortsettVedFeil, svar);
}

TBildeInnleggingResultat OpprettKortUtenBildefiler(std::shared_ptr<IOxaDBServices> services, const QStringList& files,
                                                   int antall, const QString& prosessString,
                                                   const TBildeInnleggingMaal& maal, IBildeInnleggingSvar& svar) {
  // The run object lives only for this call and drops its share of the services on return.
  TBildeInnleggingKjoring kjoring(std::move(services));
  return kjoring.OpprettKortUtenBildefiler(files, antall, prosessString, maal, svar);
}

}  // namespace oxa
