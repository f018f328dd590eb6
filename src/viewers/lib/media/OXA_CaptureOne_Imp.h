#pragma once
// The automatic upload's set-up and its listener (OXA_CaptureOne.h).

#include "oxa_viewers_media_export.h"
#include "OXA_CaptureOne.h"
#include "OXA_Job.h"
#include "OXA_OraclePackage_MediaBase_Imp.h"
#include "OXA_PhotoUploading_Imp.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <optional>

namespace oxa {

class OXA_VIEWERS_MEDIA_EXPORT TOxaMediaAutoOpplasting : public IOxaMediaAutoOpplasting,
                                                         public std::enable_shared_from_this<TOxaMediaAutoOpplasting> {
 public:
  TOxaMediaAutoOpplasting(std::shared_ptr<IOxaDBServices> services, QString viewerId,
                          TOxaMetaData_Table* mediakortTabell, TOxaMetaData_Table* samlingsobjektTabell);

  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_services; }
  QString GetFremkallingsprogram() override { return m_program; }
  QString GetRawMappe() override { return m_rawMappe; }
  QString GetFremkalteMappe() override { return m_fremkalteMappe; }
  QString GetOverfoerteMappe() override { return m_overfoerteMappe; }
  std::shared_ptr<IOxaLogging> GetLogging() override { return m_log; }
  bool KanAutoOpplaste(QString& message) override;
  void SetFremkallingsprogram(const QString& value) override { m_program = value; }
  void SetFremkalteMappe(const QString& value) override { m_fremkalteMappe = value; }
  void SetRawMappe(const QString& value) override { m_rawMappe = value; }
  void SetOverfoerteMappe(const QString& value) override { m_overfoerteMappe = value; }
  QString GetRawEkstensjon() override { return m_rawEkstensjon; }
  void SetRawEkstensjon(const QString& value) override { m_rawEkstensjon = value; }
  QString GetProcessString() override { return m_processString; }
  void SetProcessString(const QString& value) override { m_processString = value; }
  TOxaMetaData_Table* GetSamlingsobjektTabell() override { return m_samlingsobjektTabell; }
  TOxaMetaData_Table* GetMediakortTabell() override { return m_mediakortTabell; }
  int GetMediakortTabellID() override;
  void SetMediakortTabell(TOxaMetaData_Table* table) override { m_mediakortTabell = table; }
  int GetRelasjonID() override { return m_relasjonId; }
  QString GetRelasjonTekst() override { return GetRelasjonTekstFor(m_relasjonId); }
  QString GetRelasjonTekstFor(int relasjonId) override;
  QString GetMediakortTabellTekst() override { return GetTabellTekstFor(GetMediakortTabellID()); }
  QString GetTabellTekstFor(int tabellId) override;
  void SetRelasjonID(int value) override { m_relasjonId = value; }
  QString GetStandardRawEkstensjon() override { return QStringLiteral("tif"); }
  QString GetRawEkstensjonEllerStandard() override;
  bool RedigerOppsett(QWidget* parent) override;
  void StartFremkallingsprogram() override;
  void Lagre() override;
  void Hent() override;
  std::shared_ptr<IOxaPhotoDevelopDirectoryListener> LagKatalogLytter(
      IOxaPhotoUploading_ExternalObjectViewer* hostViewer, bool flag, TMediaServer* server) override;

  QString GetFremkallingsprogramNavn() override;

  QString ViewerId() const { return m_viewerId; }

 private:
  TMediaBase& MediaBase();
  // The key's table: the collection-object table when there is one.
  int NokkelTabellId() const;

  std::shared_ptr<IOxaDBServices> m_services;
  QString m_viewerId;
  TOxaMetaData_Table* m_samlingsobjektTabell;
  TOxaMetaData_Table* m_mediakortTabell;
  QString m_program, m_rawMappe, m_fremkalteMappe, m_overfoerteMappe, m_rawEkstensjon, m_processString;
  int m_relasjonId = 0;
  std::optional<QString> m_programNavn;
  std::unique_ptr<TMediaBase> m_mediaBase;
  std::shared_ptr<IOxaLogging> m_log;
};

// What the listener takes over from the set-up when it is made; a later change of the set-up
// makes a new listener.
struct TAutoOpplastingParametre {
  QString fremkalteMappe, rawMappe, overfoerteMappe, rawEkstensjon, processString;
  int mediakortTabellId = 0;
  QString mediakortSkjema;
  int samlingsobjektTabellId = 0;
  int relasjonId = 0;
};

// The transfer of one developed file, on a thread of its own and on the user's job session: the
// file is judged whole by its structure, moved aside, uploaded with its raw file, filed on the
// object, moved to the transferred folder and committed; or everything is undone.
class TOxaAutoOpplastingJobb : public TOxaJob {
 public:
  enum class Utfall { Overfort, HoppetOver, Endret, IkkeFlyttet, Feilet };
  struct Fil {
    QString sti, raw, objektId;
    qint64 storrelse = -1;
    QDateTime endret;
  };
  TOxaAutoOpplastingJobb(std::shared_ptr<IOxaDBServices> services, const TAutoOpplastingParametre& p,
                         std::shared_ptr<IOxaLogging> log, Fil fil);
  ~TOxaAutoOpplastingJobb() override;

  const Fil& Filen() const { return m_fil; }
  // After the work: how it ended and why (the reason a file was passed over, the error).
  Utfall Resultat() const { return m_utfall; }
  const QString& Melding() const { return m_melding; }

 protected:
  void run() override;

 private:
  void Overfor(const QString& tmp, const QString& maal);

  std::shared_ptr<IOxaDBServices> m_services;
  TAutoOpplastingParametre m_p;
  std::shared_ptr<IOxaLogging> m_log;
  Fil m_fil;
  Utfall m_utfall = Utfall::Feilet;
  QString m_melding;
};

class OXA_VIEWERS_MEDIA_EXPORT TOxaPhotoDevelopDirectoryListener : public IOxaPhotoDevelopDirectoryListener {
 public:
  // Watches at once. The transfers run as jobs, one at a time, on the job session of services' user.
  TOxaPhotoDevelopDirectoryListener(const std::shared_ptr<IOxaDBServices>& services, TAutoOpplastingParametre parametre,
                                    std::shared_ptr<IOxaLogging> log,
                                    IOxaPhotoUploading_ExternalObjectViewer* hostViewer);
  // A transfer under way is finished or undone first.
  ~TOxaPhotoDevelopDirectoryListener() override;

  void CheckDevelopedFiles() override;
  QObject* Signaler() override { return &m_signaler; }

  // How long a file must stand unchanged before it is taken (default 1500 ms).
  void SetStilleTid(int ms);
  // Whether a transfer runs now.
  bool Overforer() const { return m_jobb != nullptr; }

 private:
  struct Kandidat {
    QString objektId;  // shown by the host viewer when the file appeared
    qint64 storrelse = -1;
    QDateTime endret;
    QElapsedTimer uendretSiden;
    bool feilet = false;           // not taken again until it changes
    bool rawMeldt = false;         // the missing raw file is logged once
    bool hoppetOverMeldt = false;  // a file that is not whole is logged once
    int flytteforsok = 0;
  };
  void StartNeste(const QStringList& klare);
  void JobbFerdig();
  void PlanleggSjekk();

  std::weak_ptr<IOxaDBServices> m_services;
  TAutoOpplastingParametre m_p;
  std::shared_ptr<IOxaLogging> m_log;
  IOxaPhotoUploading_ExternalObjectViewer* m_host;
  QFileSystemWatcher m_watcher;
  QTimer m_poll;
  QTimer m_snart;
  TOxaAutoOpplastingSignaler m_signaler;
  QHash<QString, Kandidat> m_kandidater;  // by file name in the developed folder
  std::unique_ptr<TOxaAutoOpplastingJobb> m_jobb;
  int m_stilleTid = 1500;
  bool m_iSjekk = false;
};

}  // namespace oxa
