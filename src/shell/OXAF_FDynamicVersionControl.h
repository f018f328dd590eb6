#pragma once
// The administrator's window onto the program and package versions stored in the database: it
// stores the running program and package files as new, signed versions (a package file with the
// viewer classes it registers), deletes versions and packages, sets the access role of each
// version, adds, deletes and prioritises viewers and connects them to tables (what the program
// reads at its next start to choose a table's viewer), chooses the package folder, and forces an
// upgrade of every known module followed by a restart.
//
// The window works on a session of its own, cloned from the version control's: its edits and
// registrations are committed there when the administrator saves, never together with the main
// session's pending work. What a user may change is decided by the server's grants.

#include <QtWidgets/QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

namespace oxa::db {
class Session;
}

namespace oxa {

class TOxaModuleVersionControl;

class TVersionControlDlg : public QDialog {
  Q_OBJECT
 public:
  // The version control is required ("Versjonskontroll initialisert med feil constructor").
  TVersionControlDlg(QWidget* owner, TOxaModuleVersionControl* control);
  ~TVersionControlDlg() override;

  // Refreshes and shows the window modally; true when it closed with OK.
  bool Execute();
  void Refresh();

  db::Session* EditSession() const { return m_session.get(); }
  QTabWidget* Pages() const { return m_pages; }
  QTableWidget* ApplicationGrid() const { return m_appGrid; }
  QTableWidget* ApplicationPackagesGrid() const { return m_appPackages; }
  QTableWidget* PackagesGrid() const { return m_packages; }
  QTableWidget* PackageVersionsGrid() const { return m_packageVersions; }
  QTableWidget* RequiredPackagesGrid() const { return m_requiredPackages; }
  QTableWidget* ViewersGrid() const { return m_viewers; }
  QTableWidget* ViewerTablesGrid() const { return m_viewerTables; }
  QTableWidget* TablesGrid() const { return m_tables; }
  QTableWidget* TableViewersGrid() const { return m_tableViewers; }
  QRadioButton* AllPackagesButton() const { return m_allPackages; }
  QPushButton* RegisterApplicationButton() const { return m_registerApp; }
  QPushButton* RegisterPackagesButton() const { return m_registerPackages; }
  QPushButton* SynchroniseButton() const { return m_synchronise; }
  QPushButton* SaveButton() const { return m_save; }
  QPushButton* RefreshButton() const { return m_refresh; }
  QLineEdit* BplDirectoryEdit() const { return m_bplDirectory; }

  // Where the open dialog of "Registrer pakker" starts next.
  QString PackageFolder() const { return m_packageFolder; }
  // The package files to register, for the open dialog; tests and scripts may answer it.
  using FileChooser = std::function<QStringList(const QString& startFolder)>;
  void SetFileChooser(FileChooser chooser) { m_chooseFiles = std::move(chooser); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void RegisterApplication();
  void RegisterPackages();
  // Stores the viewer classes the package file registers (its RegisterPackage) as viewers of the
  // package, each in a statement of its own; a viewer stored before is kept as it is.
  void RegisterPackageViewers(const QString& file, const QString& packageId);
  void Synchronise();
  void Save();
  void ChooseBplDirectory();
  void RefreshPackages();
  void FillApplicationPackages();
  void FillPackageVersions();
  void FillRequiredPackages();
  void FillViewerTables();
  void FillTableViewers();
  void RoleEdited(QTableWidget* grid, int row, int column);
  void RenameViewer(int row, const QString& name);
  void DeleteRow(QTableWidget* grid);
  void AddRow(QTableWidget* grid);
  void RefreshKeepingPlace();
  void Run(const std::function<void()>& step);
  bool PrepareSigning();

  TOxaModuleVersionControl* m_control;
  std::unique_ptr<db::Session> m_session;
  std::unique_ptr<TOxaModuleVersionControl> m_registrar;
  QTabWidget* m_pages;
  QTableWidget* m_appGrid;
  QTableWidget* m_appPackages;
  QTableWidget* m_packages;
  QTableWidget* m_packageVersions;
  QTableWidget* m_requiredPackages;
  QTableWidget* m_viewers;
  QTableWidget* m_viewerTables;
  QTableWidget* m_tables;
  QTableWidget* m_tableViewers;
  QLineEdit* m_bplDirectory;
  QRadioButton* m_withViewers;
  QRadioButton* m_allPackages;
  QPushButton* m_registerApp;
  QPushButton* m_registerPackages;
  QPushButton* m_synchronise;
  QPushButton* m_save;
  QPushButton* m_refresh;
  FileChooser m_chooseFiles;
  // Where the open dialog of "Registrer pakker" starts: the package folder, then the folder of the
  // files chosen last.
  QString m_packageFolder;
  bool m_filling = false;
};

}  // namespace oxa
