#pragma once
// "Multiple Filer Til Server": collects many scanned files from the workstation and replaces the
// pages of the documents they belong to (a file is named after its document's number). Marking
// files or folders sorts every file below them into "Filer som skal overføres" (the document is in
// the archive) and "Filer som ikke kan overføres" (it is not, or the name is no number; each file
// there says which). A folder chosen in the tree enables "Overfør filer!"; documents that lie in
// other folders are named in a question before anything is sent, and their pages are replaced
// where they lie. Each file is sent as its own job and transaction; a file that fails stays in the
// list marked with its error, the others go on. The split pages of every file are removed
// whatever the outcome. The files are sent one job after another while the window stays live;
// "Stopp" (or closing the window) stops after the file being sent, and the window says how many
// were sent.

#include "U_MappeTre.h"
#include "oxa_archive_gui_export.h"

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmMultipleFilerTilServer;
}

class QListWidget;
class QTreeView;

namespace oxa {

class IOxaDBServices;
class TOxaMetaData_Table;
class TFilerTilServerUtils;
class TToparkOpplastingJob;

class OXA_ARCHIVE_GUI_EXPORT TfrmMultipleFilerTilServer : public QDialog {
  Q_OBJECT
 public:
  // The services and an archive with its table id are required.
  TfrmMultipleFilerTilServer(const std::shared_ptr<IOxaDBServices>& services, const TToparkArkiv& arkiv,
                             QWidget* parent = nullptr);
  ~TfrmMultipleFilerTilServer() override;

  const TToparkArkiv& Arkiv() const { return m_arkiv; }
  TMappeTreWidget* MappeTre() const;
  QTreeView* LokalTre() const;
  TFilerTilServerUtils* Lokal() const { return m_lokal; }
  QListWidget* Overfores() const;
  QListWidget* IkkeOverfores() const;
  // The folder chosen in the tree; 0 when none.
  int ValgtMappe() const { return m_mappeId; }
  // Whether files are being sent now.
  bool Overforer() const { return m_overforer; }

 Q_SIGNALS:
  // The transfer has ended, all sent or stopped.
  void overforingFerdig();

 public:
  // Why the file at the row of "Filer som ikke kan overføres" cannot be sent (the list shows it
  // beside the file's path).
  QString Grunn(int row) const;

  // "Stopp": no file after the one being sent.
  void Stopp();
  void reject() override;

  // Marks the paths as the button does (files and every file below folders). Raises a database
  // error met while sorting.
  void Marker(const QStringList& paths);

 private:
  void sorter(const QString& path);
  void ikkeOverfores(const QString& path, const QString& grunn);
  void oppdaterTekster();
  void nodeEndret();
  void overfor();
  void nesteFil();
  void filFerdig();
  void filSendt(const QString& feil);
  void sluttOverforing();
  void nullstill();
  bool iListene(const QString& path) const;

  std::unique_ptr<Ui::TfrmMultipleFilerTilServer> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  TToparkArkiv m_arkiv;
  TFilerTilServerUtils* m_lokal;
  std::shared_ptr<TMappeTre_NodeKontroller_FellesImp> m_felles;
  std::unique_ptr<TMappeTre_NodeKontroller_VirtuellRot> m_rot;
  int m_mappeId = 0;
  bool m_overforer = false;
  bool m_stopp = false;
  // The files still to send, the one being sent and its job, and the count sent of all.
  QStringList m_igjen;
  QString m_fil;
  std::unique_ptr<TToparkOpplastingJob> m_jobb;
  int m_antall = 0;
  int m_sendt = 0;
};

// Shows the dialog modally for the archive's table (both required) and frees it after.
OXA_ARCHIVE_GUI_EXPORT void ShowMultipleFilerTilServer(const std::shared_ptr<IOxaDBServices>& services,
                                                       TOxaMetaData_Table* table);

}  // namespace oxa
