#pragma once
// The viewer of one physical document of the scanned archive, with everything registered on it:
// its logical documents with their senders, receivers and journal numbers, the cases each refers
// to with themes, places, archive types and museum-number ranges, and the stored page copies. Two
// twin viewers (TOXAV_Arkiv_Dokument and TOXAV_Topark_Dokument) share it and differ only where
// TFysiskDokumentVariant says.
//
// Every data set posts into the window's transaction and nothing commits until "Lagre": it posts
// the pending rows in the order of the document's parts and commits them together. A post the
// server refuses leaves its row in edit state and commits nothing; the rows posted before it stay
// in the window's transaction, so that a second "Lagre" saves them with the corrected row and
// "Angre" (or "Nei" when leaving) drops them all.
//
// The page viewer (the single-image frame in pnlEnkeltBilde, stepping through the page list) and
// the media groups of the document (pnlMediaGruppe) are frames of their own that the viewer makes
// and feeds; the place picker, the new-person dialog, the save and print of all pages and the
// files-to-server windows are the archive's windows, opened from the viewer's buttons and actions.

#include "oxa_archive_gui_export.h"
#include "F_ToparkStedvelger.h"
#include "Fra_ObjektMedMediaObjekter.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;

namespace Ui {
class TfrmFysiskDokument;
}

namespace oxa::db {
class DataSet;
}

namespace oxa {

class IOXAApplication;
class TTopark;
class TOxaFieldLinks;
class TOxaSearchDialog;
class TOxaPersonGridDatasetAndSearchDialogController;
class TframeImageEnSingleImage;
class TfraMediaGruppeEnhet_Enkel;

// What the twins differ in.
struct TFysiskDokumentVariant {
  // Title and copy flag of a logical document, applied with the _A routines.
  bool TittelOgKopi = true;
  // A new physical document takes its number from FYSISK_DOKUMENT_SEQ (else the user types it).
  bool DoknrFraSekvens = true;
  // Who sees the registration signature, the correction groups and "Usikker": the logon user named
  // as the table's schema (false), or a session with the archive editors' role enabled (true).
  bool RedigererRolle = false;
  // The places of a case show the farm number too, in the order of municipality, farm and number.
  bool StedMedGnr = false;
  // The cases of a logical document show the case number and the event id beside the event.
  bool SakMedNummer = false;
  // The files-to-server windows are offered to everyone (else to the archive editors only).
  bool FilerTilServer = false;
  // A new logical document puts the focus in its "Dato".
  bool FokusDatoVedNy = false;
  // "Oppfrisk" refreshes every open data set before the document is opened again.
  bool OppfriskAlle = true;
  QString SendereTittel = QStringLiteral("Forfattere/Avsendere");
  QString OppbevaringsstedSql = QStringLiteral("select id, arkivsted from v_oppbevaringssted order by arkivsted");
  QString OppbevaringsstedFelt = QStringLiteral("ARKIVSTED");
};

// The opener of the archive's documents that the document viewers' packages set when they
// register (the files-to-server windows open documents, pages and page copies through it): the
// host's meta controller browses the archive's document table at the number, the document-viewer
// argument inside the viewer argument, so that the table's viewer shows the document, on the page
// the argument names.
OXA_ARCHIVE_GUI_EXPORT void SettToparkDokumentAapner(IOXAApplication* host);

// The name of the archive editors' database role: a setting ("Dokumentarkiv/RedaktorRolle" of the
// user's settings), OXA_ARKIV unless set.
QString ArkivRedaktorRolle();

class OXA_ARCHIVE_GUI_EXPORT TfrmFysiskDokument : public TframeObjektMedMediaObjekter, public IStedVelgerKlient {
  Q_OBJECT
 public:
  TfrmFysiskDokument(QWidget* parent, const QString& designName, const TFysiskDokumentVariant& variant);
  ~TfrmFysiskDokument() override;

  // IOXAObjectViewer. Opens the document numbered key; a document-viewer argument as the
  // argument's extra argument opens it on "Kopier" (view type 1), showing one page copy there (2).
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  void ParentWindowClosing(TCloseAction& action) override;

  // IOxaPhotoUploading_ExternalObjectViewer
  void GetCurrentObjectID(QString& id) override;
  bool HasCurrentObject() override;
  // Posts every pending row in the document's order and commits them together.
  void SaveChanges() override;

  // The current document number: 0 when none is open.
  qint64 CurrentDoknr() const;
  // Whether the document opened exists (a number without a row shows nothing and takes nothing).
  bool DocumentExists() const;
  // The page count as shown ("" for no document, "?" when the count failed).
  QString PageCountText() const;

  // The place picker's client: adds the place to the current case of the logical document (saving
  // a new case's parents first). False when there is no case to add it to.
  bool LeggTilSted(int idSted) override;
  // The municipality of the document's folder (its farm's), -1 when it has none.
  int KommuneIDForDokument();

  // The page viewer's browser steps through the page list: the media-file id of the page shown
  // ("0" for none) goes to the single-image frame through sideVist.
  bool NextPage();
  bool PreviousPage();
  QString ShownPage() const { return m_shownPage; }
  // The version filter of the pages to save or print: 1 the default version, 0 all, 2 black and white.
  int VersionFilter() const;

  // The person search of a sender (true) or receiver (false) list, with the name of the current
  // row; the person chosen goes into that row, or into a new row (ny, or an empty list).
  void PersonSok(bool avsender, bool ny);

  // The data sets, in the order their edits are saved.
  const std::vector<db::DataSet*>& SaveOrder() const { return m_saveOrder; }
  db::DataSet* DataSetByName(const QString& name) const;
  TTopark* Topark() const { return m_topark.get(); }
  Ui::TfrmFysiskDokument* Form() const { return ui.get(); }
  // The frames the viewer holds: the page shown on "Kopier", the media groups on "Mediagrupper"
  // (made when the viewer connects; null before).
  TframeImageEnSingleImage* EnkeltBilde() const { return m_enkeltBilde; }
  TfraMediaGruppeEnhet_Enkel* MediaGrupper() const { return m_mediagrupper; }

 Q_SIGNALS:
  // A page to show in the single-image frame: its media-file id, "0" to blank the frame.
  void sideVist(const QString& mediafilId);

 protected:
  void ConnectToDatabase() override;
  void CancelEdits() override;

 private:
  db::DataSet* makeDataSet(const char* name, const QString& sql, bool readOnly = false);
  void setUpDataSets();
  void setUpForm();
  void setUpGrids();
  // The person searches of the sender and receiver grids.
  void setUpPersonSearch();
  // The control shows the data set's record again as it moves, changes or is read anew.
  void followRecord(QWidget* control, db::DataSet* ds, const std::function<void()>& show);
  void bindLookup(QComboBox* combo, db::DataSet* ds, const QString& field);
  void bindFlag(QCheckBox* box, db::DataSet* ds, const QString& field);
  void fillLookups();
  void afterScrollFysisk();
  void showPage(const QString& mediafilId);
  // Shows a stored copy of a page on "Kopier".
  void visKopi(int mediafilId);
  void discardAll();
  void refreshDocument();
  // Posts the parents a new row of the data set needs (the physical document, the logical
  // document, the case), each through its own operation, before the row itself.
  void saveParentsOf(db::DataSet* ds);
  void run(const std::function<void()>& command);
  void updateActions();
  bool mayEditRestricted();

  void visStedvelger();
  void lagreAlleSider();
  void skrivUtAlleSider();

  std::unique_ptr<Ui::TfrmFysiskDokument> ui;
  TframeImageEnSingleImage* m_enkeltBilde = nullptr;
  TfraMediaGruppeEnhet_Enkel* m_mediagrupper = nullptr;
  TFysiskDokumentVariant m_variant;
  std::unique_ptr<TTopark> m_topark;
  std::vector<db::DataSet*> m_saveOrder;
  std::vector<std::unique_ptr<TOxaFieldLinks>> m_links;
  // The lookups' and flags' ways of showing the record, held with the links while a document is read.
  std::vector<std::function<void()>> m_binds;
  bool m_bindsHeld = false;
  bool m_bindsStale = false;
  // Controls the archive editors only may see.
  QList<QWidget*> m_restricted;
  db::DataSet* m_personTarget = nullptr;
  // The person searches of the senders and the receivers.
  TOxaPersonGridDatasetAndSearchDialogController* m_avsenderSok = nullptr;
  TOxaPersonGridDatasetAndSearchDialogController* m_mottakerSok = nullptr;
  qint64 m_requestedDoknr = 0;
  QString m_pageCount;
  QString m_shownPage;
  bool m_pageShown = false;
  bool m_connected = false;
  // The table the pages hang on (the archive's document table), and its id.
  TOxaMetaData_Table* m_pageTable = nullptr;
  int m_pageTableId = 0;
};

}  // namespace oxa
