#pragma once
// The automatic upload of developed pictures. A photographer shows a collection object in its
// viewer, photographs it with a camera that writes raw files, and develops them with a developing
// program into TIFF files in a folder of developed pictures. While the automatic upload is on, the
// client watches that folder: each developed TIFF that arrives is uploaded with its raw file and
// filed as a new picture of the object the viewer showed when the file appeared, and the developed
// file is moved to the folder of transferred pictures.
//
// The set-up (the developing program, the three folders, the raw extension, the media-card table,
// the relation and the process string) is stored per logon user, table and viewer in the database
// (media_base). IOxaMediaAutoOpplasting is the set-up with its log; a listener
// (IOxaPhotoDevelopDirectoryListener) is the watching itself.
//
// How the media-group frame of a viewer uses it:
//  1. It makes the set-up once for its viewer, CreateMediaAutoOpplasting(services, the class name
//     of the viewer, the media-card table or null, the collection-object table or null), and calls
//     Hent. The services are the viewer window's; the set-up reads on their session, but Lagre
//     stores on a session of its own and commits there at once: the settings never join, nor
//     commit, what the viewer holds pending.
//  2. "Automatisk opplasting" on: KanAutoOpplaste(message); when false, it shows the message and
//     stays off. When true, LagKatalogLytter(the frame's viewer as
//     IOxaPhotoUploading_ExternalObjectViewer, ...) gives a listener that watches at once; the
//     frame holds it (a shared pointer) while the upload is on. Switching off: the frame drops the
//     listener, which stops watching; a transfer under way is finished or rolled back first.
//     When the viewer shows another object, the frame calls the listener's CheckDevelopedFiles,
//     so that files that arrived while no object was shown are noted for the new one.
//  3. "Innstillinger": drop the listener, RedigerOppsett(parent); when it answers true and the
//     upload was on, make a new listener.
//  4. "Vis logg": GetLogging()->ShowLog(). The listener's signal Overfort(file, object id) tells
//     which object each file went to (the log says it too); the host viewer is refreshed by the
//     listener when the file went to the object it shows.
//  5. StartFremkallingsprogram starts the developing program (when it exists and is executable).
//
// A file is taken only when it is whole: it has not changed (size and time) for a while and its
// structure holds (every directory and strip of the TIFF inside the file; nothing of the picture
// is decoded, so a picture of any size goes). A file passed over is logged once, with why, and
// not looked at again until it changes. Each transfer runs as a job on a thread of its own (one
// at a time), on a session of the listener's own, and is committed alone; one that fails is
// rolled back, leaves no file on the server, and its developed file goes back to the developed
// folder, where it is not taken again until it changes. The GUI thread only looks at file sizes
// and times, and never waits.
//
// The developing program's name, in texts the user reads, is the register setting
// kFremkallingsprogramNavn of the logon user.

#include "oxa_viewers_media_export.h"
#include "OXA_Basis.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QWidget;

namespace oxa {

class IOxaDBServices;
class IOxaLogging;
class IOxaPhotoUploading_ExternalObjectViewer;
class TMediaBase;
class TMediaServer;
class TOxaMetaData_Table;
class IOxaPhotoDevelopDirectoryListener;

class IOxaMediaAutoOpplasting : public IInterface {
 public:
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
  virtual QString GetFremkallingsprogram() = 0;
  virtual QString GetRawMappe() = 0;
  virtual QString GetFremkalteMappe() = 0;
  virtual QString GetOverfoerteMappe() = 0;
  // The upload log; its first line is "Startet...".
  virtual std::shared_ptr<IOxaLogging> GetLogging() = 0;
  // Whether an upload can run; the message says why not (empty when it can).
  virtual bool KanAutoOpplaste(QString& message) = 0;
  virtual void SetFremkallingsprogram(const QString& value) = 0;
  virtual void SetFremkalteMappe(const QString& value) = 0;
  virtual void SetRawMappe(const QString& value) = 0;
  virtual void SetOverfoerteMappe(const QString& value) = 0;
  // The raw extension as stored (without the point).
  virtual QString GetRawEkstensjon() = 0;
  virtual void SetRawEkstensjon(const QString& value) = 0;
  virtual QString GetProcessString() = 0;
  virtual void SetProcessString(const QString& value) = 0;
  virtual TOxaMetaData_Table* GetSamlingsobjektTabell() = 0;
  virtual TOxaMetaData_Table* GetMediakortTabell() = 0;
  // 0 when there is none.
  virtual int GetMediakortTabellID() = 0;
  virtual void SetMediakortTabell(TOxaMetaData_Table* table) = 0;
  virtual int GetRelasjonID() = 0;
  virtual QString GetRelasjonTekst() = 0;
  virtual QString GetRelasjonTekstFor(int relasjonId) = 0;
  virtual QString GetMediakortTabellTekst() = 0;
  virtual QString GetTabellTekstFor(int tabellId) = 0;
  virtual void SetRelasjonID(int value) = 0;
  // "tif".
  virtual QString GetStandardRawEkstensjon() = 0;
  // The raw extension, or "tif" when it is empty.
  virtual QString GetRawEkstensjonEllerStandard() = 0;
  // The settings dialog ("Innstillinger"); true unless cancelled (then nothing changed). Needs
  // the GUI half (InitOXA_CaptureOneGUI).
  virtual bool RedigerOppsett(QWidget* parent = nullptr) = 0;
  // Starts the developing program in its own folder. A path that is empty, missing or not an
  // executable file raises "Du må først fortelle systemet hvor <name> applikasjonen befinner seg.",
  // the name from GetFremkallingsprogramNavn ("... hvor fremkallingsprogrammet befinner seg." when
  // the register names none). The program gets no arguments and no shell.
  virtual void StartFremkallingsprogram() = 0;
  // Stores the set-up on a session of its own, committed there at once; the services' session is
  // not touched.
  virtual void Lagre() = 0;
  // Reads the stored set-up of the logon user, table and viewer.
  virtual void Hent() = 0;
  // A new listener on the developed folder for the host viewer, watching at once. server: the
  // media server the caller uses (may be null; the listener works on a session of its own).
  virtual std::shared_ptr<IOxaPhotoDevelopDirectoryListener> LagKatalogLytter(
      IOxaPhotoUploading_ExternalObjectViewer* hostViewer, bool flag, TMediaServer* server = nullptr) = 0;
  // The developing program's name as the user's register names it; empty when it does not.
  virtual QString GetFremkallingsprogramNavn() = 0;
};

// The register setting that names the developing program in the texts of the automatic upload.
inline const QString kFremkallingsprogramNavn = QStringLiteral("Fremkallingsprogramnavn");

// Watches the developed folder while it lives.
class IOxaPhotoDevelopDirectoryListener : public IInterface {
 public:
  // A scan of the developed folder now: new files are noted with the object the host viewer
  // shows, whole files are transferred.
  virtual void CheckDevelopedFiles() = 0;
  // Its signals (Overfort, Feilet, Sjekket) for the frame to connect to.
  virtual QObject* Signaler() = 0;
};

// The listener's signals.
class OXA_VIEWERS_MEDIA_EXPORT TOxaAutoOpplastingSignaler : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  // A developed file was filed on the object and moved to the transferred folder.
  void Overfort(const QString& fil, const QString& objektId);
  // A transfer failed and was undone; the file is back in the developed folder.
  void Feilet(const QString& fil, const QString& melding);
  // A file stood still but is not whole (or not a picture); it waits until it changes.
  void HoppetOver(const QString& fil, const QString& grunn);
  // A scan of the folder has ended (for tests and a status line).
  void Sjekket();
};

// The set-up of a viewer: the services, the viewer id and at least one table are required.
OXA_VIEWERS_MEDIA_EXPORT std::shared_ptr<IOxaMediaAutoOpplasting> CreateMediaAutoOpplasting(
    const std::shared_ptr<IOxaDBServices>& services, const QString& viewerId, TOxaMetaData_Table* mediakortTabell,
    TOxaMetaData_Table* samlingsobjektTabell);

// The settings dialog lives with the widgets: the GUI half tells the set-up how to show it.
using TAutoOpplastingOppsettEditor = std::function<bool(IOxaMediaAutoOpplasting& oppsett, QWidget* parent)>;
OXA_VIEWERS_MEDIA_EXPORT void SetAutoOpplastingOppsettEditor(TAutoOpplastingOppsettEditor editor);

}  // namespace oxa
