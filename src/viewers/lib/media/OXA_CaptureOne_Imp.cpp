#include "OXA_CaptureOne_Imp.h"

#include "L1PackageCall.h"
#include "OXA_Bildefilstruktur.h"
#include "OXA_DOABasis.h"
#include "OXA_Logging.h"
#include "OXA_MetaDataModel.h"
#include "OXA_SessionPool.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSet>

#include <mutex>

namespace oxa {

namespace {

TAutoOpplastingOppsettEditor g_editor;

// Files under transfer by any listener of the program: two listeners on one folder never move the
// same file.
QSet<QString>& underOverforing() {
  static QSet<QString> set;
  return set;
}
std::mutex& underOverforingMutex() {
  static std::mutex m;
  return m;
}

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

TMediaBase& TOxaMediaAutoOpplasting::MediaBase() {
  if (!m_mediaBase) m_mediaBase = std::make_unique<TMediaBase>();
  m_mediaBase->SetDBServices(m_services);
  return *m_mediaBase;
}

int TOxaMediaAutoOpplasting::NokkelTabellId() const {
  return m_samlingsobjektTabell ? m_samlingsobjektTabell->TABELL_ID() : m_mediakortTabell->TABELL_ID();
}

int TOxaMediaAutoOpplasting::GetMediakortTabellID() { return m_mediakortTabell ? m_mediakortTabell->TABELL_ID() : 0; }

QString TOxaMediaAutoOpplasting::GetRelasjonTekstFor(int relasjonId) {
  return MediaBase().GET_RELASJONTEKST(relasjonId);
}

QString TOxaMediaAutoOpplasting::GetTabellTekstFor(int tabellId) { return MediaBase().GET_TABELLTEKST(tabellId); }

QString TOxaMediaAutoOpplasting::GetRawEkstensjonEllerStandard() {
  return m_rawEkstensjon.trimmed().isEmpty() ? GetStandardRawEkstensjon() : m_rawEkstensjon.trimmed();
}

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

QString TOxaMediaAutoOpplasting::GetFremkallingsprogramNavn() {
  if (!m_programNavn) {
    QString navn;
    try {
      TPackageCall call(MustGetDBSession(m_services.get()), QStringLiteral("PK_REGISTER"),
                        QStringLiteral("READASSTRING"));
      call.in(QStringLiteral("P_NAVN"), kFremkallingsprogramNavn, db::DataType::Text)
          .returns(db::DataType::Text)
          .readOnly();
      navn = call.execute().result().toString().trimmed();
    } catch (const std::exception& e) {
      // Without the register the texts name no program; the log says why.
      m_log->LogWarning(QStringLiteral("Fant ikke navnet på fremkallingsprogrammet: ") + feiltekst(e));
    }
    m_programNavn = navn;
  }
  return *m_programNavn;
}

void TOxaMediaAutoOpplasting::StartFremkallingsprogram() {
  const QFileInfo program(m_program);
  // Only an existing executable file is started, by itself: no shell reads the path.
  if (m_program.trimmed().isEmpty() || !program.isFile() || !program.isExecutable()) {
    const QString navn = GetFremkallingsprogramNavn();
    throw Exception(
        navn.isEmpty() ? QStringLiteral("Du må først fortelle systemet hvor fremkallingsprogrammet befinner seg.")
                       : QStringLiteral("Du må først fortelle systemet hvor %1 applikasjonen befinner seg.").arg(navn));
  }
  if (!QProcess::startDetached(program.absoluteFilePath(), {}, program.absolutePath()))
    throw Exception(QStringLiteral("Klarte ikke å starte ") + program.absoluteFilePath());
}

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
  // The user's job session, committed at once: the settings are the user's whatever becomes of the
  // viewer's pending work, and storing them never commits that work.
  const std::shared_ptr<IOxaDBServices> egen = TakeJobConnection(*m_services);
  OXA_ASSERT(egen != nullptr);
  TMediaBase base;
  base.SetDBServices(egen);
  try {
    base.SET_AUTOOPPLASTING_OPPSETT(m_services->GetLogonUsername().toUpper(), NokkelTabellId(), o, m_viewerId);
    egen->Commit();
  } catch (...) {
    try {
      egen->Rollback();
    } catch (const std::exception&) {
    }
    throw;
  }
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

// ---- One transfer -------------------------------------------------------------------------------

TOxaAutoOpplastingJobb::TOxaAutoOpplastingJobb(std::shared_ptr<IOxaDBServices> services,
                                               const TAutoOpplastingParametre& p, std::shared_ptr<IOxaLogging> log,
                                               Fil fil)
    : m_services(std::move(services)), m_p(p), m_log(std::move(log)), m_fil(std::move(fil)) {
  OXA_ASSERT(m_services != nullptr && m_log != nullptr);
}

TOxaAutoOpplastingJobb::~TOxaAutoOpplastingJobb() {
  stopWork();
  // Whatever the work left open is undone before the session goes back for the next job.
  try {
    m_services->Rollback();
  } catch (const std::exception&) {
  }
}

void TOxaAutoOpplastingJobb::run() {
  const QString& path = m_fil.sti;
  const QFileInfo info(path);
  // Changed since the listener saw it stand still: it is looked at again when it stands still anew.
  if (!info.exists() || info.size() != m_fil.storrelse || info.lastModified() != m_fil.endret) {
    m_utfall = Utfall::Endret;
    return;
  }
  QString grunn;
  if (!ErHelBildefil(path, grunn)) {
    m_utfall = Utfall::HoppetOver;
    m_melding = grunn;
    return;
  }
  checkCancelled();

  const QString tmp = path + QStringLiteral(".oxatmp");
  const QString seksjon = QStringLiteral("Laster opp: ") + path;
  m_log->BeginSection(seksjon);
  {
    std::lock_guard lock(underOverforingMutex());
    if (underOverforing().contains(path)) {
      m_log->EndSection(seksjon);
      m_utfall = Utfall::Endret;
      return;
    }
    underOverforing().insert(path);
  }
  struct Frigi {
    QString p;
    ~Frigi() {
      std::lock_guard lock(underOverforingMutex());
      underOverforing().remove(p);
    }
  } frigi{path};

  if (QFileInfo::exists(tmp) || !QFile::rename(path, tmp)) {
    m_log->Log(QStringLiteral("Problem under automatisk opplasting av bilde: kan ikke flytte ") + path);
    m_log->EndSection(seksjon);
    m_utfall = Utfall::IkkeFlyttet;
    return;
  }
  m_log->Log(QStringLiteral("Flytter fra: ") + path + u' ' + tmp);
  // A program that still held the file open may have written on after the check.
  const QFileInfo flyttet(tmp);
  if (flyttet.size() != m_fil.storrelse || flyttet.lastModified() != m_fil.endret) {
    QFile::rename(tmp, path);
    m_log->Log(QStringLiteral("Filen ble endret under flyttingen; den tas når den står stille igjen."));
    m_log->EndSection(seksjon);
    m_utfall = Utfall::Endret;
    return;
  }
  const QString maal = QDir(m_p.overfoerteMappe).filePath(info.fileName());
  try {
    Overfor(tmp, maal);
  } catch (const EAbort&) {
    m_log->Log(QStringLiteral("Avbrutt; filen er lagt tilbake."));
    m_log->EndSection(seksjon);
    throw;
  } catch (const std::exception& e) {
    m_melding = feiltekst(e);
    m_utfall = Utfall::Feilet;
    m_log->Log(QStringLiteral("Problem under automatisk opplasting av bilde: ") + m_melding);
    m_log->EndSection(seksjon);
    return;
  }
  m_log->Log(QStringLiteral("Ferdig overført"));
  m_log->Log(QStringLiteral("Lagt på objekt: ") + m_fil.objektId);
  m_log->EndSection(seksjon);
  m_utfall = Utfall::Overfort;
}

void TOxaAutoOpplastingJobb::Overfor(const QString& tmp, const QString& maal) {
  const QString& path = m_fil.sti;
  bool flyttet = false;
  try {
    TMediaServer server;
    server.SetDBServices(m_services);
    const QString bildeSti = server.GET_DEST_PATH(1, m_p.mediakortTabellId).toString();
    UploadFileToServer(m_services, tmp, bildeSti);
    checkCancelled();
    QVariant kortId, filId;
    server.LOAD_IMAGE_TIL_SAMLINGSOBJEKT(bildeSti, m_p.mediakortTabellId, m_p.samlingsobjektTabellId, m_fil.objektId,
                                         QVariant(), QVariant(), m_p.relasjonId, m_p.processString, path, kortId,
                                         filId);
    checkCancelled();
    const QString rawSti = server.GET_DEST_PATH(1, m_p.mediakortTabellId).toString();
    UploadFileToServer(m_services, m_fil.raw, rawSti);
    m_log->Log(QStringLiteral("SetFileAsMediaSrc; ServerRawFilename: ") + rawSti +
               QStringLiteral(" c_FormatID_RawPhotoFile: 1 fFotoKortTable.SchemaName: ") + m_p.mediakortSkjema);
    server.SET_FILE_AS_MEDIASRC(rawSti, filId, 1, m_p.mediakortTabellId);
    checkCancelled();
    if (QFileInfo::exists(maal) && !QFile::remove(maal)) throw Exception(QStringLiteral("Kan ikke erstatte ") + maal);
    if (!QFile::rename(tmp, maal)) throw Exception(QStringLiteral("Kan ikke flytte filen til ") + maal);
    flyttet = true;
    m_services->Commit();
  } catch (...) {
    // The rows and the uploads on the server go with the rollback; the developed file goes back
    // where the photographer left it.
    try {
      m_services->Rollback();
    } catch (const std::exception&) {
    }
    if (flyttet) QFile::rename(maal, tmp);
    QFile::rename(tmp, path);
    throw;
  }
}

// ---- The listener ------------------------------------------------------------------------------

TOxaPhotoDevelopDirectoryListener::TOxaPhotoDevelopDirectoryListener(
    const std::shared_ptr<IOxaDBServices>& services, TAutoOpplastingParametre parametre,
    std::shared_ptr<IOxaLogging> log, IOxaPhotoUploading_ExternalObjectViewer* hostViewer)
    : m_p(std::move(parametre)), m_log(std::move(log)), m_host(hostViewer) {
  OXA_ASSERT(services != nullptr && m_log != nullptr && m_host != nullptr);
  OXA_ASSERT(m_p.mediakortTabellId > 0 && m_p.samlingsobjektTabellId > 0);
  // Each transfer runs on the user's job session, taken when it starts and given back when it ends:
  // it commits itself and nothing the viewer holds pending, and the listener holds no connection
  // while it waits for files.
  m_services = services;
  m_snart.setSingleShot(true);
  m_snart.setInterval(0);
  QObject::connect(&m_snart, &QTimer::timeout, &m_signaler, [this] { CheckDevelopedFiles(); });
  m_poll.setInterval(m_stilleTid / 3);
  QObject::connect(&m_poll, &QTimer::timeout, &m_signaler, [this] { CheckDevelopedFiles(); });
  QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_signaler, [this] { PlanleggSjekk(); });
  QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_signaler, [this] { PlanleggSjekk(); });
  if (!QFileInfo(m_p.fremkalteMappe).isDir() || !m_watcher.addPath(m_p.fremkalteMappe))
    m_log->LogWarning(QStringLiteral("Kan ikke følge med på mappen ") + m_p.fremkalteMappe);
  PlanleggSjekk();
}

TOxaPhotoDevelopDirectoryListener::~TOxaPhotoDevelopDirectoryListener() {
  if (m_jobb) {
    m_jobb->cancel();
    m_jobb.reset();
  }
}

void TOxaPhotoDevelopDirectoryListener::SetStilleTid(int ms) {
  m_stilleTid = std::max(ms, 30);
  m_poll.setInterval(m_stilleTid / 3);
}

void TOxaPhotoDevelopDirectoryListener::PlanleggSjekk() {
  if (!m_snart.isActive()) m_snart.start();
}

void TOxaPhotoDevelopDirectoryListener::CheckDevelopedFiles() {
  // The host viewer may answer by showing a message; a change notice that arrives meanwhile is
  // taken by the next scan.
  if (m_iSjekk) {
    PlanleggSjekk();
    return;
  }
  m_iSjekk = true;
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
  const QString underveis = m_jobb ? QFileInfo(m_jobb->Filen().sti).fileName() : QString();
  const QStringList navn = dir.entryList({QStringLiteral("*.tif")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (auto it = m_kandidater.begin(); it != m_kandidater.end();)
    it = navn.contains(it.key()) || it.key() == underveis ? std::next(it) : m_kandidater.erase(it);

  // Only sizes and times are looked at here; whether a file is whole is the transfer's to judge,
  // on its own thread.
  QStringList klare;
  for (const QString& n : navn) {
    if (n == underveis) continue;
    const QFileInfo info(dir.filePath(n));
    auto it = m_kandidater.find(n);
    if (it == m_kandidater.end()) {
      // A file belongs to the object shown when it appeared; with none shown it waits for one.
      if (objektId.isEmpty()) continue;
      Kandidat k;
      k.objektId = objektId;
      k.storrelse = info.size();
      k.endret = info.lastModified();
      k.uendretSiden.start();
      m_kandidater.insert(n, k);
      continue;
    }
    Kandidat& k = *it;
    if (info.size() != k.storrelse || info.lastModified() != k.endret) {
      k.storrelse = info.size();
      k.endret = info.lastModified();
      k.uendretSiden.restart();
      k.feilet = false;
      continue;
    }
    if (k.feilet || k.uendretSiden.elapsed() < m_stilleTid) continue;
    const QString raw = QDir(m_p.rawMappe).filePath(QFileInfo(n).completeBaseName() + u'.' + m_p.rawEkstensjon);
    if (!QFileInfo(raw).isFile()) {
      // It waits for its raw file; said once.
      if (!k.rawMeldt)
        m_log->Log(QStringLiteral("Problem under automatisk opplasting av bilde: ") +
                   QStringLiteral("Fant ikke tilhørende raw-fil: ") + raw + QStringLiteral(" for filen: ") +
                   info.filePath());
      k.rawMeldt = true;
      continue;
    }
    // The one the file system lists last goes first.
    klare.prepend(n);
  }
  if (!m_jobb && !klare.isEmpty()) StartNeste(klare);
  // Writing into a file is no change of the folder: while the folder holds files of ours, their
  // sizes and times are looked at now and then (a file passed over waits for its change).
  const bool venter = !m_kandidater.isEmpty();
  if (venter && !m_poll.isActive()) m_poll.start();
  if (!venter) m_poll.stop();
}

void TOxaPhotoDevelopDirectoryListener::StartNeste(const QStringList& klare) {
  const QString n = klare.constFirst();
  const Kandidat& k = m_kandidater[n];
  TOxaAutoOpplastingJobb::Fil fil;
  fil.sti = QDir(m_p.fremkalteMappe).filePath(n);
  fil.raw = QDir(m_p.rawMappe).filePath(QFileInfo(n).completeBaseName() + u'.' + m_p.rawEkstensjon);
  fil.objektId = k.objektId;
  fil.storrelse = k.storrelse;
  fil.endret = k.endret;
  // The viewer's services, held only while the viewer has them: a transfer after they are gone has
  // nobody to file on.
  const std::shared_ptr<IOxaDBServices> services = m_services.lock();
  if (!services) return;
  std::shared_ptr<IOxaDBServices> jobbServices;
  try {
    jobbServices = TakeJobConnection(*services);
  } catch (const std::exception& e) {
    // No session for the transfer (the server refuses logons): the file waits for its next change.
    m_log->Log(QStringLiteral("Problem under automatisk opplasting av bilde: ") + feiltekst(e));
    m_kandidater[n].feilet = true;
    return;
  }
  m_jobb = std::make_unique<TOxaAutoOpplastingJobb>(std::move(jobbServices), m_p, m_log, fil);
  // Queued: the job is freed after its signal has returned.
  QObject::connect(
      m_jobb.get(), &TOxaJob::finished, &m_signaler, [this] { JobbFerdig(); }, Qt::QueuedConnection);
  m_jobb->start();
}

void TOxaPhotoDevelopDirectoryListener::JobbFerdig() {
  if (!m_jobb) return;
  const std::unique_ptr<TOxaAutoOpplastingJobb> jobb = std::move(m_jobb);
  const QString path = jobb->Filen().sti;
  const QString n = QFileInfo(path).fileName();
  auto it = m_kandidater.find(n);
  // What the work raised past its own handling (it handles all it expects) is a failure too.
  const auto utfall = jobb->result() == TOxaJob::Result::Failed ? TOxaAutoOpplastingJobb::Utfall::Feilet
                                                                : jobb->Resultat();
  const QString melding = jobb->result() == TOxaJob::Result::Failed ? jobb->errorText() : jobb->Melding();
  if (jobb->result() == TOxaJob::Result::Failed)
    m_log->Log(QStringLiteral("Problem under automatisk opplasting av bilde: ") + melding);
  auto gjenta = [&](Kandidat& k) {
    const QFileInfo tilbake(path);
    k.storrelse = tilbake.size();
    k.endret = tilbake.lastModified();
  };
  switch (utfall) {
    case TOxaAutoOpplastingJobb::Utfall::Overfort: {
      const QString objektId = jobb->Filen().objektId;
      m_kandidater.remove(n);
      Q_EMIT m_signaler.Overfort(path, objektId);
      QString vist;
      m_host->GetCurrentObjectID(vist);
      if (vist == objektId) m_host->RefreshObject();
      break;
    }
    case TOxaAutoOpplastingJobb::Utfall::HoppetOver:
      if (it != m_kandidater.end()) {
        // Said once for the file, however often a program's pauses let it stand still half written.
        if (!it->hoppetOverMeldt)
          m_log->Log(QStringLiteral("Hopper over ") + path + QStringLiteral(" inntil den endres: ") + melding);
        it->hoppetOverMeldt = true;
        it->feilet = true;
      }
      Q_EMIT m_signaler.HoppetOver(path, melding);
      break;
    case TOxaAutoOpplastingJobb::Utfall::Endret:
      if (it != m_kandidater.end()) {
        gjenta(*it);
        it->uendretSiden.restart();
      }
      break;
    case TOxaAutoOpplastingJobb::Utfall::IkkeFlyttet:
      if (it != m_kandidater.end()) {
        // Tried again at the next scan, 20 times in all.
        if (++it->flytteforsok >= 20) {
          m_log->Log(QStringLiteral("Ga opp å forsøke å kopiere fremkalt fil."));
          it->feilet = true;
        } else {
          m_log->Log(QStringLiteral("Forsøker igjen!!!"));
        }
      }
      break;
    case TOxaAutoOpplastingJobb::Utfall::Feilet:
      if (it != m_kandidater.end()) {
        gjenta(*it);
        it->feilet = true;
      }
      Q_EMIT m_signaler.Feilet(path, melding);
      break;
  }
  PlanleggSjekk();
}

}  // namespace oxa
