#pragma once
// The reference-table editor: all rows of one of the collection's small code tables (kinds,
// techniques, keywords) in a grid, searched through a search form, edited (in the grid, or the
// current row field by field on the "Redigere" page), inserted, deleted and counted in the
// window's own transaction (saved with "Lagre", undone with "Angre"), exported, and,
// for tables flagged for it, duplicates merged into one destination row ("Normalisering"). Shown
// modally in picking mode, the same form is the dialog of the object selector.

#include "oxa_search_gui_export.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData_ExpressGrid.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <memory>

class QAction;
class QMimeData;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace oxa::db {
class DataSet;
}

namespace oxa::widgets {
class DataGrid;
class DataInspector;
class DataNavigator;
class PropertyGrid;
}  // namespace oxa::widgets

namespace oxa {

class IOXAControlDisabler;
class IOXAMetaData;
class IOXAObjectSelector;
class IOxaDBServices;
class IOxaQueryBuilder;
class IOxaQueryInspector;
class TOxaMetaData_Table;

class OXA_SEARCH_GUI_EXPORT TfrmReferanseTabellRedigering : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmReferanseTabellRedigering(QWidget* owner = nullptr);
  ~TfrmReferanseTabellRedigering() override;

  // A browsing window on the arguments' table, shown; it frees itself when closed.
  static TfrmReferanseTabellRedigering* CreateBrowseForm(TOXA_MetaController* controller,
                                                         const std::shared_ptr<IOxaBrowseTableArguments>& args);
  // The picking dialog of the selector; true when the user confirmed a choice, whose keys are then
  // appended to the selector's selected ids.
  static bool SelectObjects(IOXAObjectSelector* selector);

  void InternVisDegMed(TOXA_MetaController* controller, TOxaMetaData_Table* table,
                       const std::shared_ptr<IOxaDBServices>& services);
  // The table of the stored id; null when the model has it no longer.
  TOxaMetaData_Table* GetTable() const;
  TOxaMetaData_Table* MustGetTable() const;
  void PopulateSearchInspector();

  // Commands.
  void ExecuteSearch();
  void ClearSearch();
  void StopSearch();
  bool IsSearching() const { return m_disabler != nullptr; }
  void SetGroupMode(bool on);
  void AdjustColumnsWidth();
  void SetEditingAllowed(bool on);
  void NewRow();
  void Save();
  void Undo();
  void CountRows();
  void ExportGrid(bool html, bool allRows);
  void ChooseDestination();
  void MergeMarkedIntoDestination();

  // The merge's destination key; invalid when none is chosen.
  QVariant Destination() const { return m_destination; }
  // The key field of the grid; empty for a table without a single-field key.
  QString KeyFieldName() const { return m_keyField; }
  db::DataSet* DataSet() const { return dataset1; }
  bool IsPicking() const { return m_picking; }
  // Asks about unsaved changes as the window closes; false keeps it open.
  bool CanClose();

  // Runs the drags of rows out of the grid in place of the platform (scripted runs); empty: the
  // platform's drag.
  using DragRunner = std::function<void(QWidget* source, QMimeData* data)>;
  static void SetDragRunner(DragRunner runner);
  // The data of a drag of the marked rows; their objects are the program's current drag object.
  QMimeData* StartRowsDrag();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  void SetPickingMode(IOXAObjectSelector* selector);
  void ApplySelectionStyle();
  void UpdateSaveCommands();
  void SearchFinished();
  void RunCommand(const std::function<void()>& command);
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Components.
  db::DataSet* dataset1 = nullptr;
  widgets::DataGrid* grid1 = nullptr;
  QLabel* Header1 = nullptr;
  QLabel* HeaderPanel1Caption = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* tshNormalisering = nullptr;
  widgets::PropertyGrid* searchInspector = nullptr;
  QToolButton* btnStopp = nullptr;
  QLineEdit* txtDestinasjon = nullptr;
  QWidget* tshRedigere = nullptr;
  widgets::DataInspector* dataInspector1 = nullptr;
  widgets::DataNavigator* DBNavigator1 = nullptr;
  widgets::DataNavigator* DBNavigator2 = nullptr;
  QToolButton* btnGroupMode = nullptr;
  QToolButton* btnTillatRedigering = nullptr;
  QWidget* pnlBottom = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QAction* acUtfoerSoek = nullptr;
  QAction* acBlankSoek = nullptr;
  QAction* acTilpassKolonnebredder = nullptr;
  QAction* acStopp = nullptr;
  QAction* acLagreMarkerteHTML = nullptr;
  QAction* acLagreAlleHTML = nullptr;
  QAction* acLagreMarkerteExcel = nullptr;
  QAction* acLagreAlleExcel = nullptr;
  QAction* acLagre = nullptr;
  QAction* acAngre = nullptr;
  QAction* acNyRad = nullptr;

  // State.
  QVariant m_destination;
  int m_tableID = 0;
  std::shared_ptr<IOXAMetaData> m_model;
  TOXA_MetaController* m_controller = nullptr;
  std::shared_ptr<IOXAControlDisabler> m_disabler;
  std::shared_ptr<IOxaQueryBuilder> m_builder;
  std::shared_ptr<IOxaQueryInspector> m_inspector;
  std::shared_ptr<IOxaDBServices> m_services;
  IOXAObjectSelector* m_selector = nullptr;
  TOxaNewRecordEvent m_onNewRecord;
  QString m_keyField;
  bool m_picking = false;
  bool m_saveStateReported = false;  // the failure to learn what is pending was shown
  TOxaDragGesture m_gesture;         // of the mouse on the rows
};

// Start-up of the module: reference tables open in this editor, and the object selector picks in
// it.
OXA_SEARCH_GUI_EXPORT void InitF_ReferanseTabellRedigering();
OXA_SEARCH_GUI_EXPORT void FinalizeF_ReferanseTabellRedigering();

}  // namespace oxa
