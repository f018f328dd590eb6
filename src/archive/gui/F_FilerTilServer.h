#pragma once
// "Filer Til Server": the window in which an archivist sends scanned TIFF files to the archive and
// keeps its folders. The workstation's disk is on the left (TFilerTilServerUtils), the archive's
// folder tree on the right (TMappeTreWidget). A file dragged from the left onto a folder is sent to
// that folder, one file per drop: the user is asked about a new document or about replacing the
// pages of one that is there, then the file is split and its pages uploaded as a job on a session
// of its own, one transaction, and the folder is shown anew. The tree's pop-up menus open documents,
// pages and copies in the document viewer, and delete documents and pages; documents are moved by
// a drag inside the tree. Each move or delete commits only its own work, on the tree's own
// session, never the caller's.
//
// One window per archive: opened again for the same archive (the same document table) it comes to
// the front; opened for another archive it is another window, with that archive's tree, writing to
// that archive's table. The window frees itself when closed.
//
// In the one archive schema that records the scanned files' own names (the setting
// kToparkDokfilnavnSkjemaNavn, "oxa_marvek_arkiv" when not set), a dropped file gets its document
// number from DOKNR_SEQ and its name is recorded in the upload's own transaction.

#include "U_MappeTre.h"
#include "oxa_archive_gui_export.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QTreeView;
class QMenu;

namespace Ui {
class TfrmFilerTilServer;
}

namespace oxa {

class IOxaDBServices;
class TOxaMetaData_Table;
class TOxaJob;
class TFilerTilServerUtils;

// The register setting that names the archive schema that records scanned files' names.
inline const QString kToparkDokfilnavnSkjemaNavn = QStringLiteral("ToparkDokfilnavnSkjema");
// Its value in the user's settings register (pk_register) on the services' session, else the default.
OXA_ARCHIVE_GUI_EXPORT QString ToparkDokfilnavnSkjema(IOxaDBServices& services);

// Opens a document of the archive in the document viewer (the viewer argument's extra argument is
// the IToparkDocumentViewerArgument). The archive's document viewers' packages set it when they
// register; without one a document cannot be opened, and the window says so.
using TToparkDokumentAapner = std::function<void(TOxaMetaData_Table* table, const TToparkArkiv& arkiv, int dokNr,
                                                 const std::shared_ptr<IToparkDocumentViewerArgument>& argument)>;
OXA_ARCHIVE_GUI_EXPORT void SetToparkDokumentAapner(TToparkDokumentAapner aapner);
// Opens as the window's commands do, through the opener that is set.
OXA_ARCHIVE_GUI_EXPORT void ToparkAapneDokument(TOxaMetaData_Table* table, const TToparkArkiv& arkiv, int dokNr,
                                                const std::shared_ptr<IToparkDocumentViewerArgument>& argument);

class TfrmFilerTilServer;
OXA_ARCHIVE_GUI_EXPORT TfrmFilerTilServer* ShowFilerTilServer(const std::shared_ptr<IOxaDBServices>& services,
                                                              TOxaMetaData_Table* table, const TToparkArkiv& arkiv);

class OXA_ARCHIVE_GUI_EXPORT TfrmFilerTilServer : public QWidget {
  Q_OBJECT
 public:
  ~TfrmFilerTilServer() override;

  const TToparkArkiv& Arkiv() const { return m_arkiv; }
  TMappeTreWidget* MappeTre() const;
  QTreeView* LokalTre() const;
  TFilerTilServerUtils* Lokal() const { return m_lokal; }
  // Whether a file is being sent now (drops wait until it is done).
  bool Sender() const { return !m_jobb.isNull(); }
  // The window of the archive, if one is open.
  static TfrmFilerTilServer* For(const TToparkArkiv& arkiv);

  // Sends the file to the folder as a drop does (the questions, then the job). Raises what
  // stops it before the job starts.
  void SendFil(const QString& path, TMappeTre_NodeKontroller_Mappe& mappe);

 Q_SIGNALS:
  // A send ended: the document, and whether its pages are on the server.
  void FilSendt(int dokNr, bool ok);

 private:
  friend TfrmFilerTilServer* ShowFilerTilServer(const std::shared_ptr<IOxaDBServices>&, TOxaMetaData_Table*,
                                                const TToparkArkiv&);
  TfrmFilerTilServer(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table,
                     const TToparkArkiv& arkiv);
  void init(const std::shared_ptr<IOxaDBServices>& services);
  void oppfriskMapper();
  void nodeEndret();
  TMappeTre_NodeKontroller* current() const;
  template <class K>
  K* currentAs() const;
  void aapneDokument();
  void slettDokument();
  void aapneSide();
  void slettSide();
  void aapneKopi();
  void kjor(const std::function<void()>& handling);
  void oppfriskMappe(int mappeId);

  std::unique_ptr<Ui::TfrmFilerTilServer> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  TOxaMetaData_Table* m_table;
  TToparkArkiv m_arkiv;
  TFilerTilServerUtils* m_lokal = nullptr;
  std::shared_ptr<TMappeTre_NodeKontroller_FellesImp> m_felles;
  std::unique_ptr<TMappeTre_NodeKontroller_VirtuellRot> m_rot;
  QMenu* m_dokumentMeny;
  QMenu* m_sideMeny;
  QMenu* m_kopiMeny;
  QPointer<TOxaJob> m_jobb;
};

// Shows the window of the archive (the table is required): made the first time, with the services
// given; brought to the front later (a later call with other services shows the tree again
// through those). Answers the window.
OXA_ARCHIVE_GUI_EXPORT TfrmFilerTilServer* ShowFilerTilServer(const std::shared_ptr<IOxaDBServices>& services,
                                                              TOxaMetaData_Table* table);
// As above for an archive given by its table id and schema (the table itself, when known, opens
// documents through the opener).
OXA_ARCHIVE_GUI_EXPORT TfrmFilerTilServer* ShowFilerTilServer(const std::shared_ptr<IOxaDBServices>& services,
                                                              TOxaMetaData_Table* table, const TToparkArkiv& arkiv);

}  // namespace oxa
