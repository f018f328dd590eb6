#pragma once
// The photographs of one object, as a frame inside the viewer that shows the object: the list of
// the photographs (media-group units) linked to the object, with their stamp pictures, titles and
// film numbers, the versions and files of the current photograph, and the recording, version and
// analog data of the current version. From the tool bar the user adds photographs (the batch
// insertion window), sets the object's default photograph, removes a link, deletes a photograph
// and shows a media file.
//
// How a host viewer uses it
// -------------------------
// The host is a viewer frame that implements IOxaPhotoUploading_ExternalObjectViewer (the base of
// viewers of objects with pictures, TframeObjektMedMediaObjekter, does) and has an empty container
// in its form, `pnlMediaGruppe` (a QWidget with a layout and no children). Once the host has its
// database services (in its ConnectToDatabase), it makes the frame there:
//
//   m_mediagrupper = LagMediaGruppeEnhetForSamlingsobjekt(ui->pnlMediaGruppe, GetDBServices(), MetaTable(), this);
//   // or, for a host that shows media cards or documents:
//   m_mediagrupper = LagMediaGruppeEnhetForMediakort(ui->pnlMediaGruppe, GetDBServices(), MetaTable(), this);
//
// The services are the host's own (the search window's session): everything the frame reads and
// writes goes through them, and nothing it does commits on its own except its "Lagre". The tables
// are the host's model tables: the collection-object table the object belongs to, or the
// media-card table the object is a card of. The links are made to the final represented table of
// the collection-object table (else the media-card table) and the object's key as an integer.
//
// "Nytt Foto" of a collection-object host asks in the "Velg" dialog which media cards are to hold
// the pictures (those the server pairs with the table) and in which relation; the dialog starts
// on the media-card table the host is set up with, which the user's register names per table
// (MediakortTabellInnstilling). A table with no media card paired, or a media card the user may
// not make, is refused with a message before any file is chosen.
//
// For each object the host shows, after it has settled its own pending edits, it calls
// VisMediaGrupper(key) (an empty key shows an empty list). The frame asks the host for the
// current key (GetCurrentObjectID) before every operation and refuses to work on another object
// than the one it shows.
//
// Saving and discarding go with the host's: the frame's edits (titles, film numbers, roles,
// recording and version data) and its link operations (link removed, default photograph set,
// photograph deleted) wait in the host's transaction.
//  - The host's save: PostEdits(), then the host commits its session (as a host's save does).
//    PostPendingEdits(host) of the services covers the frame's data sets as well.
//  - The host's "Nei" to its save question: the viewer base discards the window's pending work
//    (DiscardPendingWork) and tells the frame (PendingWorkDiscarded), which lists the object's
//    photographs again as the server now has them. DiscardEdits() does the frame's part alone.
//  - HasPendingChanges() tells whether the frame holds anything unsaved (its transaction
//    included, and what a connection the server ended held until the save tells of it), for the
//    host's save question.
// When the frame is asked itself (its own "Lagre", its window closing through
// ParentWindowClosing, or another object shown while it holds edits or changed links of its own),
// it asks "Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?": "Ja" posts and
// commits the session, "Nei" discards as above, "Avbryt" keeps everything (EAbort). A host that
// shows an object it has just made (its new row still pending) is not asked about that row.
//
// The frame calls the host back: RefreshObject after a link changed or photographs were added (the
// host shows its object again and with it calls VisMediaGrupper), SaveChanges before the batch
// insertion window opens (so that the photographs are linked to a stored object).
//
// The host's schema must name the shared media tables as the frame does (felles__person,
// felles__opptak, ...): oxa_felles.lag_felles_mediagrupper(schema, role) makes those views.
//
// The automatic upload of developed pictures (check box "Autoopplasting"): the frame holds the
// set-up of its host viewer (stored per user, table and viewer id, the viewer id being the class
// name of the host's control) and, while the box is checked and the set-up can run, a listener on
// the developed folder. Each developed file goes to the object the host showed when the file
// appeared, on a session of the listener's own, committed per file: nothing the host holds pending
// is committed by it. "Instillinger" edits the set-up (stored with the window's next commit) and
// starts the listener again; "Fremkallingsprog." starts the developing program; the status button
// says whether the upload runs (its hint says why not, or where the last file went); "Logg..."
// shows the upload log. Ctrl+click on the unchecked box opens the settings instead of switching on.
// A host that shows another object lets the listener note new files for that object at once.

#include "oxa_viewers_mediagroups_export.h"
#include "Fra_ObjectViewer.h"
#include "MediaGruppeFelles.h"

#include <QtCore/QVariant>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QMimeData;
class QToolButton;

namespace Ui {
class TfraMediaGruppeEnhet_Enkel;
}

namespace oxa {

namespace db {
class DataSet;
}
namespace widgets {
class DataGrid;
}

class IOxaDBServices;
class IOxaMediaAutoOpplasting;
class IOxaPhotoDevelopDirectoryListener;
class IOxaPhotoUploading_ExternalObjectViewer;
class TMediaServer;
class TOxaMetaData_Table;

class OXA_VIEWERS_MEDIAGROUPS_EXPORT TfraMediaGruppeEnhet_Enkel : public TOxaObjectViewerFrame,
                                                                  public IPersonuniversProvider {
  Q_OBJECT
 public:
  explicit TfraMediaGruppeEnhet_Enkel(QWidget* parent = nullptr);
  ~TfraMediaGruppeEnhet_Enkel() override;

  // Set-up, once, before the first object: services, host and a table are required (assertions).
  // A collection-object host given no media-card table gets the one its setting names.
  // Holding Ctrl while it runs puts the frame in operation mode for its life: the versions come
  // from the operation staff's view, and the ids of the photographs and files are shown.
  void InitForMediakort(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* mediakortTabell,
                        IOxaPhotoUploading_ExternalObjectViewer* vert);
  void InitForSamlingsobjekt(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* samlingsobjektTabell,
                             IOxaPhotoUploading_ExternalObjectViewer* vert,
                             TOxaMetaData_Table* mediakortTabell = nullptr);

  // Shows the photographs linked to the key. Never raises: an error is traced and shown in the
  // frame (the list stays empty), and the host goes on.
  void VisMediaGrupper(const QString& key);

  // Saving and discarding with the host (see above).
  bool HasPendingChanges();
  void PostEdits();
  void DiscardEdits();
  // "Lagre": posts the frame's edits and commits the session.
  void Lagre();

  // IOXAObjectViewer
  // The body of VisMediaGrupper; raises. Before set-up: "Init eller Create (med parametre) må
  // kalles først." (assertion).
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  // Asks to save what is pending; "Avbryt" keeps the window open.
  void ParentWindowClosing(TCloseAction& action) override;
  // The window's work was discarded: the list shows what the server holds again.
  void PendingWorkDiscarded() override;
  // The services given at set-up; the base's without.
  std::shared_ptr<IOxaDBServices> GetDBServices() override;

  // IPersonuniversProvider
  QVariant GetPersonuniversFormgruppe() override;

  // What the frame shows and holds, for its host and its tests.
  QString ShownKey() const { return m_key; }
  // The media-card table the frame was set up with (the one "Nytt Foto" starts from); may be null
  // for a collection-object host.
  TOxaMetaData_Table* MediakortTabell() const { return m_mediakortTabell; }
  bool IsInitialised() const { return m_initialised; }
  bool OperationMode() const { return m_driftsmodus; }
  int LinkTableID() const;
  db::DataSet* Photographs() const;
  db::DataSet* Versions() const;
  widgets::DataGrid* PhotographGrid() const;
  // The error of the last listing, empty when it went well.
  QString ListingError() const { return m_listingError; }
  QAction* ActionNyttFoto() const;
  QAction* ActionLagre() const;
  QAction* ActionSettDefaultFoto() const;
  QAction* ActionFjernKobling() const;
  QAction* ActionSlettFoto() const;
  QAction* ActionVisMediafil() const;

  // The automatic upload: its set-up (made at set-up), whether it is switched on, and the listener
  // that watches the developed folder while it runs (null when off or not ready).
  std::shared_ptr<IOxaMediaAutoOpplasting> AutoOpplasting() const { return m_autoOppsett; }
  bool AutoopplastingPaa() const { return m_autoPaa; }
  std::shared_ptr<IOxaPhotoDevelopDirectoryListener> KatalogLytter() const { return m_lytter; }
  QCheckBox* AutoopplastingBox() const;
  QToolButton* AutoStatus() const;
  QAction* ActionInstillinger() const;
  QAction* ActionFremkallingsprogram() const;
  QAction* ActionLogg() const;

  // What a drag of the marked photographs carries: the table-objects drag object of
  // OXA_FELLES.MEDIAGRUPPE_ENHET with their ids becomes the current drag object, and the answer is
  // its data (which the caller owns); null with no photograph marked.
  QMimeData* StartPhotographsDrag();

 protected:
  // An empty file name when the user chose none.
  virtual QString VelgBildefil();

 private:
  void init(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* mediakortTabell,
            TOxaMetaData_Table* samlingsobjektTabell, IOxaPhotoUploading_ExternalObjectViewer* vert);
  void makeDataSets();
  void setUpGrids();
  void openDetailsOnce();
  // Asks to save what is pending (yes / no / cancel).
  void askSaveIfPending();
  void updateActions();
  void showAnalogTab();
  void run(const std::function<void()>& command);
  // The current photograph's id; raises the text when there is none.
  qint64 currentPhotograph(const QString& noneText) const;
  // The host's key, which must be the one shown; raises the text when it is empty.
  qint64 checkedHostKey(const QString& emptyText) const;
  TMediaServer& mediaServer();

  void nyttFoto();
  void fjernKobling();
  void slettFoto();
  void settDefaultFoto();
  void visMediafil();

  // The class name of the host's control, without its namespace: the set-up's viewer id.
  QString vertensViewerId() const;
  void autoopplastingKlikket(bool on);
  // Switches the automatic upload on or off; on makes a listener when the set-up can run.
  void settAutoopplasting(bool on);
  void instillinger();

  std::unique_ptr<Ui::TfraMediaGruppeEnhet_Enkel> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  IOxaPhotoUploading_ExternalObjectViewer* m_vert = nullptr;
  TOxaMetaData_Table* m_mediakortTabell = nullptr;
  TOxaMetaData_Table* m_samlingsobjektTabell = nullptr;
  TOxaMetaData_Table* m_hovedTabell = nullptr;
  TOxaMetaData_Table* m_mediagruppeTabell = nullptr;
  std::unique_ptr<TMediaServer> m_mediaServer;
  QString m_key;
  QString m_listingError;
  bool m_initialised = false;
  bool m_driftsmodus = false;
  bool m_detailsOpened = false;
  // A link the frame changed (removed, made the default, a photograph deleted) waits in the
  // session's transaction.
  bool m_koblingerEndret = false;
  QMetaObject::Connection m_workWatch;

  db::DataSet* dsetOriginalKilde = nullptr;
  db::DataSet* dsetOpptak_Mediaobjekt = nullptr;
  db::DataSet* dsetOpptak = nullptr;
  db::DataSet* dsetOpptakPerson = nullptr;
  db::DataSet* dsetMediaObjekt = nullptr;
  db::DataSet* dsetMediaObjektPerson = nullptr;
  db::DataSet* dsetAnalogtFoto = nullptr;
  db::DataSet* dsetMediagruppePerson = nullptr;
  db::DataSet* dsetRoller = nullptr;
  db::DataSet* dsetRelasjoner = nullptr;
  class Links;
  std::unique_ptr<Links> m_links;
  // The persons of the recording and of the version, picked through the search dialog.
  TOxaPersonGridDatasetAndSearchDialogController* m_opptakPersoner = nullptr;
  TOxaPersonGridDatasetAndSearchDialogController* m_objektPersoner = nullptr;

  std::shared_ptr<IOxaMediaAutoOpplasting> m_autoOppsett;
  // The host as the listener sees it: its refresh waits for the event loop and for any question
  // the user is answering.
  class VertForLytter;
  std::unique_ptr<VertForLytter> m_vertForLytter;
  std::shared_ptr<IOxaPhotoDevelopDirectoryListener> m_lytter;
  // Why the stored set-up could not be read; the upload does not run then.
  QString m_autoFeil;
  bool m_autoPaa = false;
};

// The register setting, one for each collection-object table, that names the media-card table
// (schema and name, "FOTO.FOTOKORT") "Nytt Foto" of the table's viewers starts from: "Mediakorttabell."
// and the table's schema-qualified name in capitals.
QString MediakortTabellInnstilling(TOxaMetaData_Table* samlingsobjektTabell);
// The media-card table the setting names for the logon user, in the table's model; null when the
// register names none, or names a table the model does not have (traced, as is an unreadable
// register).
TOxaMetaData_Table* MediakortTabellForSamlingsobjekt(IOxaDBServices& services,
                                                     TOxaMetaData_Table* samlingsobjektTabell);

// Makes the frame in the panel (owned by it and filling it) and sets it up for a host that shows
// collection objects, respectively media cards; answers the frame. A collection-object host given
// no media-card table gets the one its setting names.
OXA_VIEWERS_MEDIAGROUPS_EXPORT TfraMediaGruppeEnhet_Enkel* LagMediaGruppeEnhetForSamlingsobjekt(
    QWidget* panel, std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* samlingsobjektTabell,
    IOxaPhotoUploading_ExternalObjectViewer* vert, TOxaMetaData_Table* mediakortTabell = nullptr);
OXA_VIEWERS_MEDIAGROUPS_EXPORT TfraMediaGruppeEnhet_Enkel* LagMediaGruppeEnhetForMediakort(
    QWidget* panel, std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* mediakortTabell,
    IOxaPhotoUploading_ExternalObjectViewer* vert);

}  // namespace oxa
