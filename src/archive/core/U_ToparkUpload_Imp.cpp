#include "U_ToparkUpload_Imp.h"

#include "OXA_DOABasis.h"
#include "OXA_SessionPool.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace oxa {

namespace {

// The folder the document lies in, or the default when there is no such document.
int mappeFor(const std::shared_ptr<IOxaDBServices>& services, int dokNr, int none) {
  db::Query q(MustGetDBSession(services.get()));
  q.setSql(QStringLiteral("select ID_Mappe from fysisk_dokument where doknr = :doknr"));
  q.declareVariable(QStringLiteral("doknr"), db::DataType::Integer);
  q.setVariable(QStringLiteral("doknr"), dokNr);
  q.execute();
  if (q.eof()) return none;
  return q.fieldIsNull(0) ? 0 : int(q.fieldAsInteger(0));
}

// Whatever the work left open is undone before the session goes: back to the pool for the next
// job, or logged off, which would commit it.
void letGo(std::shared_ptr<IOxaDBServices>& services) {
  try {
    if (auto* s = MustGetDBSession(services.get()); s->isConnected()) s->rollback();
  } catch (const std::exception&) {
  }
  services.reset();
}

QString messageOf(const std::exception& e) {
  if (auto* x = dynamic_cast<const Exception*>(&e)) return x->message();
  return QString::fromLocal8Bit(e.what());
}

}  // namespace

TToparkDokumentValg ToparkValgForDokument(const std::shared_ptr<IOxaDBServices>& services, int dokNr, int mappeId,
                                          QString& sporsmaal) {
  OXA_ASSERT(services != nullptr);
  const QString n = QString::number(dokNr);
  const int mappe = mappeFor(services, dokNr, 0);
  if (mappe != 0) {
    if (mappe != mappeId)
      throw Exception(QStringLiteral("Dette dokumentet (doknr: ") + n +
                      QStringLiteral(" er allerede lagt inn i en annen mappe. Operasjon avbrutt."));
    sporsmaal = QStringLiteral("Dette dokumentet (doknr: ") + n +
                QStringLiteral(" finnes allerede i denne mappen. Er du sikker på at du ønsker å erstatte "
                               "eksisterende dokumentkopier (innscannende versjoner) med denne nye?");
    return TToparkDokumentValg::ErstattSider;
  }
  sporsmaal = QStringLiteral("Dette dokumentet (doknr: ") + n +
              QStringLiteral(" er helt \"nytt\" (finnes ikke i databasen). Er du sikker på at du ønsker å "
                             "opprette \"tomt\" dokument for dette dokumentet?");
  return TToparkDokumentValg::NyttDokument;
}

void ToparkSjekkErstattSider(const std::shared_ptr<IOxaDBServices>& services, int dokNr) {
  OXA_ASSERT(services != nullptr);
  if (mappeFor(services, dokNr, -1) == -1) throw Exception(QStringLiteral("Fant ikke mappe for doknr: %1").arg(dokNr));
}

// ---- TToparkFilerTilServer ------------------------------------------------------------------------

TToparkFilerTilServer::TToparkFilerTilServer(const std::shared_ptr<IOxaDBServices>& services, int tabellId,
                                             const TToparkProsess& prosess)
    : m_services(services), m_tabellId(tabellId), m_prosess(prosess) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(tabellId > 0);
  m_mediaServer.SetDBServices(services);
  m_topark.SetDBServices(services);
}

void TToparkFilerTilServer::rollback() {
  try {
    m_services->Rollback();
  } catch (const std::exception&) {
    // A connection the server ended has taken the transaction with it: nothing is left to undo.
  }
}

void TToparkFilerTilServer::rollbackAndRaise(const QString& text) {
  rollback();
  throw Exception(text);
}

void TToparkFilerTilServer::LastOppDokumentKopi(const TDokumentSiderData& sider, int dokNr) {
  for (int i = 0; i < sider.Count(); ++i) {
    const TDokumentSideData& side = *sider.Item(i);
    const QString& prosess = m_prosess.For(side.ErSortHvitt);
    const QString path = m_mediaServer.GET_DEST_PATH(QVariant(), m_tabellId).toString();
    if (TjenerSti) TjenerSti(path);
    UploadFileToServer(m_services, side.FilNavn, path);
    QVariant mediafil;
    // The scan's own name, not where the page lay on this machine for the moment.
    const QString orig = OrigFilnavn.isEmpty() ? QStringLiteral("%1.tif").arg(dokNr) : OrigFilnavn;
    m_mediaServer.LOAD_IMAGE_TIL_MEDIAKORT(path, m_tabellId, dokNr, QVariant(), prosess, orig, mediafil);
    m_topark.SetSidenummer(mediafil, side.SideNr);
    if (EtterSide) EtterSide(side.SideNr);
  }
}

void TToparkFilerTilServer::SendTilServer(int dokNr, int mappeId, TToparkDokumentValg valg,
                                          const TDokumentSiderData& sider) {
  OXA_ASSERT(sider.Count() > 0);
  const QString n = QString::number(dokNr);
  if (valg == TToparkDokumentValg::ErstattSider) {
    try {
      m_topark.RemoveDokumentkopierForDok(dokNr);
    } catch (const EAbort&) {
      // Stopped by the user: undone, and no failure.
      rollback();
      throw;
    } catch (const std::exception& e) {
      rollbackAndRaise(QStringLiteral("Innlegging avbrutt pga. (intern) feil: \n\n") + messageOf(e));
    }
  } else {
    // A document half made (no first logical document) would be a document nobody can open: it
    // goes again, and the user hears why.
    try {
      m_topark.NewFysiskDokument(dokNr, QVariant(), mappeId, QVariant(), QVariant(), QVariant(), QVariant(),
                                 QVariant());
      m_topark.NewEmptyLogiskDokument(dokNr);
    } catch (const EAbort&) {
      // Stopped by the user: undone, and no failure.
      rollback();
      throw;
    } catch (const std::exception& e) {
      rollbackAndRaise(QStringLiteral("Dokumentet (doknr: ") + n +
                       QStringLiteral(") kunne ikke opprettes, og ingenting er lagt inn: \n\n") + messageOf(e));
    }
  }
  try {
    LastOppDokumentKopi(sider, dokNr);
    if (FoerCommit) FoerCommit(*m_services);
    m_services->Commit();
  } catch (const EAbort&) {
    rollback();
    throw;
  } catch (const std::exception& e) {
    rollbackAndRaise(QStringLiteral("Innlegging avbrutt pga. (intern) feil: \n\n") + messageOf(e));
  }
}

void TToparkFilerTilServer::SendTilServer_ErstattSider(int dokNr, const TDokumentSiderData& sider) {
  SendTilServer(dokNr, -1, TToparkDokumentValg::ErstattSider, sider);
}

// ---- The job --------------------------------------------------------------------------------------

TToparkOpplastingJob::TToparkOpplastingJob(const std::shared_ptr<IOxaDBServices>& services, int tabellId,
                                           const QString& fileName, int mappeId, TToparkDokumentValg valg,
                                           const TToparkProsess& prosess, QObject* parent)
    : TOxaJob(parent),
      m_tabellId(tabellId),
      m_fileName(fileName),
      m_dokNr(DokNrFraFilnavn(fileName)),
      m_mappeId(mappeId),
      m_valg(valg),
      m_prosess(prosess) {
  OXA_ASSERT(services != nullptr);
  // The user's job session, not the window's: its commit is the upload's and nothing else of the
  // window's, and the scans of a batch share one logon.
  m_services = TakeJobConnection(*services);
  OXA_ASSERT(m_services != nullptr);
  // Given back as soon as the work has ended, before whoever waits for this scan sends the next.
  connect(this, &TOxaJob::finished, this, [this] { letGo(m_services); });
}

TToparkOpplastingJob::~TToparkOpplastingJob() {
  stopWork();
  letGo(m_services);
}

QStringList TToparkOpplastingJob::TjenerStier() const {
  std::lock_guard lock(m_mutex);
  return m_tjenerStier;
}

QString TToparkOpplastingJob::MidlertidigMappe() const {
  std::lock_guard lock(m_mutex);
  return m_tempPath;
}

void TToparkOpplastingJob::run() {
  // A private folder made fresh for this scan (mode 0700), gone when the work ends, however it ends.
  QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("topark-XXXXXX")));
  if (!dir.isValid()) throw Exception(QStringLiteral("Kan ikke lage en mappe for sidene: ") + dir.errorString());
  {
    std::lock_guard lock(m_mutex);
    m_tempPath = dir.path();
  }
  struct Forget {
    TToparkOpplastingJob* job;
    ~Forget() {
      std::lock_guard lock(job->m_mutex);
      job->m_tempPath.clear();
    }
  } forget{this};

  TDokumentSiderData sider;
  setStatus(QStringLiteral("Deler opp %1").arg(QFileInfo(m_fileName).fileName()));
  SplitMultiPageTiff(m_fileName, false, QDir(dir.path()).filePath(QStringLiteral("topark")), &sider,
                     [this](int done, int total) {
                       checkCancelled();
                       setProgress(done, 2 * qint64(total));
                     });
  if (sider.Count() == 0) throw Exception(QStringLiteral("Fila har ingen sider: ") + m_fileName);

  TToparkFilerTilServer sender(m_services, m_tabellId, m_prosess);
  sender.OrigFilnavn = QFileInfo(m_fileName).fileName();
  sender.TjenerSti = [this](const QString& path) {
    std::lock_guard lock(m_mutex);
    m_tjenerStier << path;
  };
  sender.EtterSide = [this, &sider](int sideNr) {
    setProgress(sider.Count() + sideNr, 2 * qint64(sider.Count()));
    if (EtterSide) EtterSide(sideNr, *m_services);
    checkCancelled();
  };
  if (FoerCommit) sender.FoerCommit = [this](IOxaDBServices& services) { FoerCommit(services); };
  setStatus(QStringLiteral("Sender dokument %1 til tjeneren").arg(m_dokNr));
  if (m_mappeId < 0) sender.SendTilServer_ErstattSider(m_dokNr, sider);
  else sender.SendTilServer(m_dokNr, m_mappeId, m_valg, sider);
}

}  // namespace oxa
