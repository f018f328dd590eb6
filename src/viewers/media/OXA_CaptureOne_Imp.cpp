/*
 * Keeps a user's automatic-upload set-up and carries it out through a listener on the folder of
 * developed pictures. LagKatalogLytter copies the settings into the listener, where the folder
 * watcher and two timers lead to CheckDevelopedFiles. That scan ties each new file to the object
 * on display and waits until the file stands still and decodes. Overfor then uploads the picture
 * with its raw file and commits them as one unit, or takes the steps back. A set of paths shared
 * by the listeners stops two of them from taking one file.
 */
#include "OXA_CaptureOne_Imp.h"

#include "OXA_DOABasis.h"
#include "OXA_Logging.h"
#include "OXA_MetaData_Imp.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtGui/QImageReader>

namespace oxa {

namespace {

TAutoOpplastingOppsettEditor g_editor;

// Files under transfer by any listener of the program: two listeners on one folder never move the
// same file.
QSet<QString>& underOverforing() {
  static QSet<QString> set;
  return set;
}

// The program's own exceptions carry a QString message; for others, what() is read as UTF-8.
QString feiltekst(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->message();
  return QString::fromUtf8(e.what());
}

}  // namespace

void SetAutoOpplastingOppsettEditor(TAutoOpplastingOppsettEditor editor) { g_editor = std::move(editor); }

std::shared_ptr<IOxaMediaAutoOpplasting> CreateMediaAutoOpplasting(const std::shared_ptr<IOxaDBServices>& services,
                                                                   const QString& viewerId,
                                                                   TOxaMetaData_Table* mediakortTabell,
                                                                   TOxaMetaData_Table* samlingsobjektTabell) {
  return std::make_shared<TOxaMediaAutoOpplasting>(services, viewerId, mediakortTabell, samlingsobjektTabell);
}

// ---- The set-up --------------------------------------------------------------------------------

TOxaMediaAutoOpplasting::TOxaMediaAutoOpplasting(std::shared_ptr<IOxaDBServices> services, QString viewerId,
                                                 TOxaMetaData_Table* mediakortTabell,
                                                 TOxaMetaData_Table* samlingsobjektTabell)
    : m_services(std::move(services)),
      m_viewerId(std::move(viewerId)),
      m_samlingsobjektTabell(samlingsobjektTabell),
      m_mediakortTabell(mediakortTabell),
      m_log(CreateOxaLogging()) {
  OXA_ASSERT(m_services != nullptr);
  OXA_ASSERT(!m_viewerId.isEmpty());
  OXA_ASSERT(m_mediakortTabell != nullptr || m_samlingsobjektTabell != nullptr);
  m_log->Log(QStringLiteral("Startet..."));
}

// Made at first use, and given the services again at each call.
TMediaBase& TOxaMediaAutoOpplasting::MediaBase() {
  if (!m_mediaBase) m_mediaBase = std::make_unique<TMediaBase>();
  m_mediaBase->SetDBServices(m_services);
  return *m_mediaBase;
}

// Lagre and Hent must use the same key, or a stored set-up is not found again. The
// collection-object table goes first when there is one, because its media card is itself a setting
// that can change.
int TOxaMediaAutoOpplasting::NokkelTabellId() const {
  return m_samlingsobjektTabell ? m_samlingsobjektTabell->TABELL_ID() : m_mediakortTabell->TABELL_ID();
}

// 0 stands for no media card chosen; Hent reads it back as a null table.
int TOxaMediaAutoOpplasting::GetMediakortTabellID() { return m_mediakortTabell ? m_mediakortTabell->TABELL_ID() : 0; }

QString TOxaMediaAutoOpplasting::GetRelasjonTekstFor(int relasjonId) {
  return MediaBase().GET_RELASJONTEKST(relasjonId);
}

QString TOxaMediaAutoOpplasting::GetTabellTekstFor(int tabellId) { return MediaBase().GET_TABELLTEKST(tabellId); }

QString TOxaMediaAutoOpplasting::GetRawEkstensjonEllerStandard() {
  return m_rawEkstensjon.trimmed().isEmpty() ? GetStandardRawEkstensjon() : m_rawEkstensjon.trimmed();
}

// Stops at the first failing test, so the message names one obstacle at a time. The folders are
// tested for being filled in, not for existing on disk. The two table tests match what
// LagKatalogLytter asserts, so call this first.
bool TOxaMediaAutoOpplasting::KanAutoOpplaste(QString& message) {
  message.clear();
  if (m_fremkalteMappe.isEmpty() || m_overfoerteMappe.isEmpty() || m_rawMappe.isEmpty()) {
    message = QStringLiteral("Både fremkallings, overføring og raw-sti må settes før man kan auto-opplaste bilder");
    return false;
  }
  if (!m_mediakortTabell) {
    message = QStringLiteral("Den tilhørende mediakort-typen må velges i oppsettet før man kan auto-opplaste bilder");
    return false;
  }
  if (!m_samlingsobjektTabell) {
    message = QStringLiteral("Foreløpig er systemet slik at man kun kan auto-opplaste til samlingsobjekter");
    return false;
  }
  return true;
}

bool TOxaMediaAutoOpplasting::RedigerOppsett(QWidget* parent) {
  if (!g_editor) RaiseInternalError(QStringLiteral("Innstillingene kan ikke vises"), QStringLiteral("RedigerOppsett"));
  return g_editor(*this, parent);
}

void TOxaMediaAutoOpplasting::StartFremkallingsprogram() {
  const QFileInfo program(m_program);
  // Only an existing executable file is started, by itself: no shell reads the path.
  if (m_program.trimmed().isEmpty() || !program.isFile() || !program.isExecutable())
    throw Exception(QStringLiteral("Du må først fortelle systemet hvor Capture One applikasjonen befinner seg."));
  // Started detached, the program lives on when this one ends. Its own folder becomes its working
  // folder.
  if (!QProcess::startDetached(program.absoluteFilePath(), {}, program.absolutePath()))
    throw Exception(QStringLiteral("Klarte ikke å starte ") + program.absoluteFilePath());
}

// Empty texts are stored as null, which toString() in Hent turns back into empty ones. The
// upper-case user name, the key table and the viewer id identify the record in both methods.
void TOxaMediaAutoOpplasting::Lagre() {
  MediaBaseAutoopplastingOppsettT o;
  auto text = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
  o.FREMKALLINGSPROGRAM = text(m_program);
  o.RAW_EKSTENSJON = text(m_rawEkstensjon);
  o.RAW_MAPPE = text(m_rawMappe);
  o.FREMKALTE_MAPPE = text(m_fremkalteMappe);
  o.OVERFOERTE_MAPPE = text(m_overfoerteMappe);
  o.MEDIAKORT_TABELL_ID = GetMediakortTabellID();
  o.RELASJON_ID = m_relasjonId;
  o.PROCESS_STRING = text(m_processString);
  MediaBase().SET_AUTOOPPLASTING_OPPSETT(m_services->GetLogonUsername().toUpper(), NokkelTabellId(), o, m_viewerId);
}

void TOxaMediaAutoOpplasting::Hent() {
  const auto o = MediaBase().GET_AUTOOPPLASTING_OPPSETT(m_services->GetLogonUsername().toUpper(), NokkelTabellId(),
                                                        m_viewerId);
  m_program = o->FREMKALLINGSPROGRAM.toString();
  m_rawEkstensjon = o->RAW_EKSTENSJON.toString();
  m_rawMappe = o->RAW_MAPPE.toString();
  m_fremkalteMappe = o->FREMKALTE_MAPPE.toString();
  m_overfoerteMappe = o->OVERFOERTE_MAPPE.toString();
  m_processString = o->PROCESS_STRING.toString();
  m_relasjonId = o->RELASJON_ID.toInt();
  // With a collection-object table the media card comes from the store, and an id of 0 clears it.
  // Without one, the constructor's media card table is the key itself and must stay.
  if (m_samlingsobjektTabell) {
    const int id = o->MEDIAKORT_TABELL_ID.toInt();
    m_mediakortTabell = nullptr;
    if (id > 0) {
      m_mediakortTabell = m_samlingsobjektTabell->GetModel()->FindTableByID(id);
      OXA_ASSERT(m_mediakortTabell != nullptr);
    }
  }
}

std::shared_ptr<IOxaPhotoDevelopDirectoryListener> TOxaMediaAutoOpplasting::LagKatalogLytter(
    IOxaPhotoUploading_ExternalObjectViewer* hostViewer, bool, TMediaServer*) {
  OXA_ASSERT(hostViewer != nullptr);
  OXA_ASSERT(m_mediakortTabell != nullptr && m_samlingsobjektTabell != nullptr);
  // The listener gets copies, so later edits of the set-up do not reach one already running; a new
  // listener is needed for them. The log, however, is shared.
  TAutoOpplastingParametre p;
  p.fremkalteMappe = m_fremkalteMappe;
  p.rawMappe = m_rawMappe;
  p.overfoerteMappe = m_overfoerteMappe;
  p.rawEkstensjon = GetRawEkstensjonEllerStandard();
  p.processString = m_processString;
  p.mediakortTabellId = GetMediakortTabellID();
  p.mediakortSkjema = m_mediakortTabell->SKJEMA();
  p.samlingsobjektTabellId = m_samlingsobjektTabell->TABELL_ID();
  p.relasjonId = m_relasjonId;
  return std::make_shared<TOxaPhotoDevelopDirectoryListener>(m_services, p, m_log, hostViewer);
}

// ---- The listener ------------------------------------------------------------------------------

TOxaPhotoDevelopDirectoryListener::TOxaPhotoDevelopDirectoryListener(
    const std::shared_ptr<IOxaDBServices>& services, TAutoOpplastingParametre parametre,
    std::shared_ptr<IOxaLogging> log, IOxaPhotoUploading_ExternalObjectViewer* hostViewer)
    : m_p(std::move(parametre)), m_log(std::move(log)), m_host(hostViewer) {
  OXA_ASSERT(services != nullptr && m_log != nullptr && m_host != nullptr);
  OXA_ASSERT(m_p.mediakortTabellId > 0 && m_p.samlingsobjektTabellId > 0);
  // A session of its own: each transfer commits itself and nothing the viewer holds pending.
  m_egen = services->CloneConnection();
  m_server.SetDBServices(m_egen);
  // With an interval of 0 the scan runs once control is back in the event loop, so a burst of
  // change notices costs one scan.
  m_snart.setSingleShot(true);
  m_snart.setInterval(0);
  QObject::connect(&m_snart, &QTimer::timeout, &m_signaler, [this] { CheckDevelopedFiles(); });
  // A third of the quiet time lets a file that has come to rest be noticed soon after the time is
  // up.
  m_poll.setInterval(m_stilleTid / 3);
  QObject::connect(&m_poll, &QTimer::timeout, &m_signaler, [this] { CheckDevelopedFiles(); });
  QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_signaler, [this] { PlanleggSjekk(); });
  QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_signaler, [this] { PlanleggSjekk(); });
  // A folder that cannot be watched gives a warning, not an exception, and the listener is still
  // made.
  if (!QFileInfo(m_p.fremkalteMappe).isDir() || !m_watcher.addPath(m_p.fremkalteMappe))
    m_log->LogWarning(QStringLiteral("Kan ikke følge med på mappen ") + m_p.fremkalteMappe);
  // Picks up files that were in the folder before the listener started.
  PlanleggSjekk();
}

TOxaPhotoDevelopDirectoryListener::~TOxaPhotoDevelopDirectoryListener() {
  // Drops whatever is uncommitted; an exception must not leave a destructor, as that would end the
  // program.
  try {
    m_egen->Rollback();
  } catch (const std::exception&) {
  }
}

void TOxaPhotoDevelopDirectoryListener::SetStilleTid(int ms) {
  // The lower limit keeps the poll interval at 10 ms or more: SetStilleTid(5) gives a quiet time
  // of 30 and a poll every 10 ms, 3000 gives a poll every 1000.
  m_stilleTid = std::max(ms, 30);
  m_poll.setInterval(m_stilleTid / 3);
}

void TOxaPhotoDevelopDirectoryListener::PlanleggSjekk() {
  if (!m_snart.isActive()) m_snart.start();
}

bool TOxaPhotoDevelopDirectoryListener::ErHelTiff(const QString& path) {
  QImageReader reader(path);
  // The content decides, not the suffix, so another picture format renamed to .tif is refused.
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format().toLower();
  if (format != "tif" && format != "tiff") return false;
  // The whole picture must decode: a file cut short lacks strips at its end.
  const QImage image = reader.read();
  return !image.isNull();
}

void TOxaPhotoDevelopDirectoryListener::CheckDevelopedFiles() {
  // A transfer calls the server; a change notice that arrives meanwhile is taken by the next scan.
  if (m_iSjekk) {
    PlanleggSjekk();
    return;
  }
  m_iSjekk = true;
  // Runs on every way out, exceptions included. The flag falls before the signal is sent, so a
  // slot that asks for a scan at once is not turned away.
  struct Slutt {
    TOxaPhotoDevelopDirectoryListener* l;
    ~Slutt() {
      l->m_iSjekk = false;
      Q_EMIT l->m_signaler.Sjekket();
    }
  } slutt{this};

  QString objektId;
  m_host->GetCurrentObjectID(objektId);
  const QDir dir(m_p.fremkalteMappe);
  // The filter ignores case, so A.TIF is found too. A file under transfer is called a.tif.oxatmp
  // and falls outside it.
  const QStringList navn = dir.entryList({QStringLiteral("*.tif")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  // Files gone from the folder are forgotten; one that returns under the same name starts afresh
  // with the object then shown.
  for (auto it = m_kandidater.begin(); it != m_kandidater.end();)
    it = navn.contains(it.key()) ? std::next(it) : m_kandidater.erase(it);

  // Ready files are gathered first and transferred after the loop, since Overfor removes entries
  // from the table.
  QStringList klare;
  for (const QString& n : navn) {
    const QFileInfo info(dir.filePath(n));
    auto it = m_kandidater.find(n);
    if (it == m_kandidater.end()) {
      // A file belongs to the object shown when it appeared; with none shown it waits for one.
      if (objektId.isEmpty()) continue;
      // The quiet time counts from the first sighting, whatever the file's age, so no file is
      // transferred in the scan that discovers it.
      Kandidat k;
      k.objektId = objektId;
      k.storrelse = info.size();
      k.endret = info.lastModified();
      k.uendretSiden.start();
      m_kandidater.insert(n, k);
      continue;
    }
    Kandidat& k = *it;
    // Any change in size or time restarts the wait and gives a failed file a new chance. The
    // object stays the one noted at first sight.
    if (info.size() != k.storrelse || info.lastModified() != k.endret) {
      k.storrelse = info.size();
      k.endret = info.lastModified();
      k.uendretSiden.restart();
      k.feilet = false;
      continue;
    }
    if (k.feilet || k.uendretSiden.elapsed() < m_stilleTid) continue;
    // A file that does not decode yet is not marked as failed, so a later scan tries it again.
    if (ErHelTiff(info.filePath())) klare.prepend(n);
  }
  for (const QString& n : klare) {
    // Looked up anew because the transfers before it run outside code through signals and the
    // host.
    auto it = m_kandidater.find(n);
    if (it != m_kandidater.end()) Overfor(n, *it);
  }
  // A file that merely stands still sends no notice, so the timer must run while a candidate is
  // waiting, also for one that lacks its raw file. When the rest have all failed, it stops.
  bool venter = false;
  for (const Kandidat& k : m_kandidater) venter = venter || !k.feilet;
  if (venter && !m_poll.isActive()) m_poll.start();
  if (!venter) m_poll.stop();
}

// Moves one file through a fixed order: find the raw file, take the picture aside under a
// temporary name, upload and register both, move the picture to the folder for transferred files,
// commit. Failures before the move aside leave the picture in place; later ones go through the
// catch block, which restores it.
void TOxaPhotoDevelopDirectoryListener::Overfor(const QString& navn, Kandidat& k) {
  const QDir dir(m_p.fremkalteMappe);
  const QString path = dir.filePath(navn);
  // Another transfer has the file; the candidate stays in the table for a later scan.
  if (underOverforing().contains(path)) return;
  // Only the last suffix is cut: with the extension "raw", a.b.tif is paired with a.b.raw. The
  // extension is therefore given without a dot.
  const QString raw = QDir(m_p.rawMappe).filePath(QFileInfo(navn).completeBaseName() + u'.' + m_p.rawEkstensjon);
  if (!QFileInfo(raw).isFile()) {
    // It waits for its raw file; said once.
    if (!k.rawMeldt)
      m_log->Log(QStringLiteral("Problem under automatisk opplasting av bilde: ") +
                 QStringLiteral("Fant ikke tilhørende raw-fil: ") + raw + QStringLiteral(" for filen: ") + path);
    k.rawMeldt = true;
    return;
  }
  const QString tmp = path + QStringLiteral(".oxatmp");
  const QString seksjon = QStringLiteral("Laster opp: ") + path;
  m_log->BeginSection(seksjon);
  underOverforing().insert(path);
  // Frees the path on every return below, so that a later attempt is possible.
  struct Frigi {
    QString p;
    ~Frigi() { underOverforing().remove(p); }
  } frigi{path};

  // An existing temporary file counts as a failed move and is not overwritten.
  if (QFileInfo::exists(tmp) || !QFile::rename(path, tmp)) {
    // Tried again at the next tick of the poll timer, 20 times in all.
    ++k.flytteforsok;
    m_log->Log(QStringLiteral("Problem under automatisk opplasting av bilde: kan ikke flytte ") + path);
    if (k.flytteforsok >= 20) {
      m_log->Log(QStringLiteral("Ga opp å forsøke å kopiere fremkalt fil."));
      k.feilet = true;
    } else {
      m_log->Log(QStringLiteral("Forsøker igjen!!!"));
    }
    m_log->EndSection(seksjon);
    return;
  }
  m_log->Log(QStringLiteral("Flytter fra: ") + path + u' ' + tmp);

  QString bildeSti, rawSti;
  const QString maal = QDir(m_p.overfoerteMappe).filePath(navn);
  bool flyttet = false;
  try {
    bildeSti = m_server.GET_DEST_PATH(1, m_p.mediakortTabellId).toString();
    UploadFileToServer(m_egen, tmp, bildeSti);
    QVariant kortId, filId;
    // Must come before SET_FILE_AS_MEDIASRC, which ties the raw file to the filId from this call.
    // The original path is passed, not the temporary one.
    m_server.LOAD_IMAGE_TIL_SAMLINGSOBJEKT(bildeSti, m_p.mediakortTabellId, m_p.samlingsobjektTabellId, k.objektId,
                                           QVariant(), QVariant(), m_p.relasjonId, m_p.processString, path, kortId,
                                           filId);
    rawSti = m_server.GET_DEST_PATH(1, m_p.mediakortTabellId).toString();
    UploadFileToServer(m_egen, raw, rawSti);
    m_log->Log(QStringLiteral("SetFileAsMediaSrc; ServerRawFilename: ") + rawSti +
               QStringLiteral(" c_FormatID_RawPhotoFile: 1 fFotoKortTable.SchemaName: ") + m_p.mediakortSkjema);
    m_server.SET_FILE_AS_MEDIASRC(rawSti, filId, 1, m_p.mediakortTabellId);
    // QFile::rename does not overwrite, so an earlier file of the same name has to go first.
    if (QFileInfo::exists(maal) && !QFile::remove(maal)) throw Exception(QStringLiteral("Kan ikke erstatte ") + maal);
    if (!QFile::rename(tmp, maal)) throw Exception(QStringLiteral("Kan ikke flytte filen til ") + maal);
    // Set before the commit: if that throws, the catch block must know that the picture already
    // lies at its destination.
    flyttet = true;
    // Committed last, so a failed move on disk can still be answered with a rollback.
    m_egen->Commit();
  } catch (const std::exception& e) {
    // A failing rollback is swallowed so that the clean-up below still happens.
    try {
      m_egen->Rollback();
    } catch (const std::exception&) {
    }
    // A path is still empty if the failure came before it was handed out. Each removal has its own
    // try, so one failure does not prevent the other.
    for (const QString& s : {bildeSti, rawSti}) {
      if (s.isEmpty()) continue;
      try {
        m_server.FJERN_TMP_FIL(s);
      } catch (const std::exception&) {
      }
    }
    // The developed file goes back where the photographer left it.
    if (flyttet) QFile::rename(maal, tmp);
    QFile::rename(tmp, path);
    // The present size and time are noted so that the next scan sees no change; otherwise it would
    // clear feilet and repeat the failed transfer.
    const QFileInfo tilbake(path);
    k.storrelse = tilbake.size();
    k.endret = tilbake.lastModified();
    k.feilet = true;
    const QString melding = feiltekst(e);
    m_log->Log(QStringLiteral("Problem under automatisk opplasting av bilde: ") + melding);
    m_log->EndSection(seksjon);
    Q_EMIT m_signaler.Feilet(path, melding);
    return;
  }
  m_log->Log(QStringLiteral("Ferdig overført"));
  m_log->Log(QStringLiteral("Lagt på objekt: ") + k.objektId);
  m_log->EndSection(seksjon);
  // k refers into the table and is invalid after the removal, so the id is copied first.
  const QString objektId = k.objektId;
  m_kandidater.remove(navn);
  Q_EMIT m_signaler.Overfort(path, objektId);
  // Asked again because the user may have gone to another object during the transfer; only the one
  // that got the picture is refreshed.
  QString vist;
  m_host->GetCurrentObjectID(vist);
  if (vist == objektId) m_host->RefreshObject();
}

}  // namespace oxa
