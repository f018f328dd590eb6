#pragma once
// The search-and-browse window: the one generic window in which a user searches an ordinary table
// of the metadata model, sees the result in a grid and opens the objects found in the table's
// viewer. The search form, the result columns, the SQL and the viewer all come from the model.
//
// A search runs on the result-set worker of the window's own session; while it runs only "Stopp"
// is usable. Closing the window during a search breaks the statement first, so the worker never
// reports to a window that is gone.

#include "oxa_search_gui_export.h"
#include "OXA_Basis.h"
#include "OXA_MDIChildren.h"
#include "OXA_ObjectLists.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QPalette>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMimeData;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace oxa::db {
class DataSet;
class Field;
}  // namespace oxa::db

namespace oxa::widgets {
class DataGrid;
class PropertyGrid;
class TdmExpressGridExport;
}  // namespace oxa::widgets

namespace oxa {

class IOxaBrowseTableArguments;
class IOxaOperation;
class IOxaDBList;
class IOxaTableObjectIterator;
class IOxaDBServices;
class IOxaFieldLayoutEditor;
class IOxaImageList;
class IOxaMetaData_FieldLayout;
class IOxaMetaData_FieldLayoutInfo;
class IOxaMetaData_FieldsInLayout;
class IOxaMetaDataConnection;
class IOxaQueryBuilder;
class IOxaQueryInspector;
class IOXAControlDisabler;
class TOXA_MetaController;
class TOxaMetaData_Table;
class TOxaMetaData_Field;

class TfrmObjektRedigering;
struct TOxaWindowOpeningRead;

// The browser the search window hands its viewer and the browse arguments: moves in the window's
// result, shows other objects, and takes in what the viewer inserted or deleted. It holds the
// window weakly; asked after the window has gone, it fails its precondition.
class OXA_SEARCH_GUI_EXPORT TOxaObjectViewerBrowser final : public IOXAObjectViewerBrowser_WithViewObjectMethod,
                                                            public IOxaTableObjectIteratorProvider,
                                                            public IOxaObjectViewerBrowserEx,
                                                            public IOxaObjectViewerBrowserRemove,
                                                            public IOxaObjectViewerBrowserInserts,
                                                            public IOxaObjectViewerBrowserRefresh {
 public:
  explicit TOxaObjectViewerBrowser(TfrmObjektRedigering* window);
  ~TOxaObjectViewerBrowser() override;

  std::shared_ptr<IOxaTableObjectIterator> GetIterator(bool allRows) override;
  bool NextObject(bool skipSameId) override;
  bool PreviousObject(bool skipSameId) override;
  void BrowseObjects(const QStringList& keys) override;
  std::shared_ptr<IOxaDBServices> GetDBServices() override;
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  bool IsViewerVisible() override;
  void ShowViewer(bool show) override;
  void RemoveCurrentObject() override;
  void BeginInserts() override;
  void AddInsert(const QString& key, const QString& rowID) override;
  void EndInserts(bool inOrder, quint8 mode, const TOxaDeleteObjectHandler& deleteHandler) override;
  void ObjectReadAgain(const QString& key) override;

 private:
  bool Step(bool forward, bool skipSameId, const QString& notSearchedText);
  TfrmObjektRedigering* Window() const;

  QPointer<TfrmObjektRedigering> m_window;
  QList<std::pair<QString, QString>> m_pendingInserts;  // key, row id
};

class TOxaAction;

// The application shell's two save actions as the search window sees them (it cannot know the
// shell's classes): the save-as-list action with its save dialog, and the save-into-list action
// with its one target. The shell registers who answers for an action.
struct TOxaListSaveActionFace {
  enum TKind { None, SaveAs, SaveInto } Kind = None;
  // Save-as only: whether the action has its dialog, and the dialog's list-of-one-table filters
  // narrowed to a table with the dialog's view rebuilt.
  bool HasDialog = false;
  std::function<void(int tableID)> NarrowToTable;
  // The saved list chosen in the dialog, or the action's own target; null when that is no list.
  std::function<std::shared_ptr<IOxaDBList>()> TargetList;
};
using TOxaListSaveActionResolver = std::function<TOxaListSaveActionFace(TOxaAction* action)>;

class OXA_SEARCH_GUI_EXPORT TfrmObjektRedigering : public QWidget {
  Q_OBJECT
 public:
  // Open a window (a clone of the controller's services when the arguments carry none) and
  // answer it. The window frees itself when it closes.
  static TfrmObjektRedigering* BrowseTable(TOXA_MetaController* controller,
                                           const std::shared_ptr<IOxaBrowseTableArguments>& args);
  static TfrmObjektRedigering* BrowseList(TOXA_MetaController* controller, IOxaDBList* list);
  // The statement that opening a static list of the table runs, with the table's default result
  // layout, as the window makes it (sent before the window is made); empty when it cannot be told
  // without the window.
  // layoutRead: the result layout it read, if any; opening: the table's layouts read already.
  static QString StaticListOpeningSQL(TOXA_MetaController* controller, TOxaMetaData_Table* table, IOxaDBList* list,
                                      std::shared_ptr<IOxaMetaData_FieldLayoutInfo>* layoutRead = nullptr,
                                      const TOxaWindowOpeningRead* opening = nullptr);

  TfrmObjektRedigering(QWidget* owner, TOxaMetaData_Table* table, std::shared_ptr<IOxaDBServices> services);
  ~TfrmObjektRedigering() override;

  // The windows open now, oldest first.
  static QList<TfrmObjektRedigering*> OpenWindows();

  TOxaMetaData_Table* GetTable() const;
  std::shared_ptr<IOxaDBServices> GetDBServices() const { return m_dbServices; }
  IOXAObjectViewer* GetViewer() const { return m_viewer; }
  std::shared_ptr<TOxaObjectViewerBrowser> GetBrowser() const { return m_browser; }

  // Display mode: 0 the viewer on a page of its own, 1 the viewer under the grid.
  int GetVisningsmodus() const { return m_displayMode; }
  void SetVisningsmodus(int mode);
  void ActivateViewerPage();

  // Searching.
  void CheckNoSearchRunning();
  bool IsSearching() const { return m_disabler != nullptr; }
  void ExecuteSearch();
  void ClearSearchValues();
  void TerminateQuery();
  void SearchInSubquery(const QString& subquerySQL, bool useSearchForm);
  void SearchSQLList(IOxaDBList* list, bool useSearchForm);
  void SearchByKeys(const QStringList& keys, bool showFirst);
  void ShowFocusedObject();
  void ShowObject();
  // The key of the grid's focused row.
  QString FocusedKey();
  // The key of the result's current row; empty past either end.
  QString GetCurrentID();
  // The objects of the result: every row, or the grid's selected rows.
  std::shared_ptr<IOxaTableObjectIterator> GetIterator(bool allRows);
  // The result's columns (row id left out) of these objects, read with the window's statement
  // narrowed to them, by key. Rows a search did not bring are filled from it.
  QHash<QString, QVariantList> ReadResultRows(const QStringList& keys);
  // Takes a row of an object into the result without writing it (before the current row, or
  // after the last): the values as ReadResultRows gives them, then the key.
  void InsertResultRow(bool append, const QString& rowID, const QString& key, const QVariantList& values);
  // The result's current row read again from the server with the search's own statement and
  // shown in its place, once the work that asked for it is done: after the window's session
  // committed (a viewer saved), and after the viewer read the object of the key again, when the
  // current row is that object's (an empty key: whichever it is). The current row, the scroll
  // position and the marked rows stay; no other row is read. A row the statement no longer finds
  // stays as it was.
  void RefreshCurrentRowLater(const QString& key = {});
  // The SQL the last search ran, hint included.
  QString LastSQL() const { return m_lastSQL; }
  // The hint for the database to deliver the first rows quickly, for statements that begin with
  // "select" in any case; others are left as they are.
  static QString AddFirstRowsHint(const QString& sql);
  // The constraint text of a key list: the keys in reverse order, in parentheses. With the key
  // field, each key is written as a value of its type (a key that is no number for a numeric key
  // raises an error; a text is quoted).
  static QString KeyListText(const QStringList& keys, TOxaMetaData_Field* keyField = nullptr);

  // Object commands. The clipboard carries the selected objects in the program's own format and
  // the rows as text; pasting, and cutting, work in a list window and change the list at once.
  void CopyToClipboard();
  void PasteFromClipboard();
  // Adds the objects to the window's list and the rows of those added to the result.
  void AddObjectsToList(const QStringList& keys);
  void AddSelectedToList(IOxaDBList* list);
  // Asks, then copies the selected rows and takes them out of the list.
  void DeleteSelectedFromList();
  // Asks for a file, then writes the grid's rows (all or the selected ones) as HTML or .xlsx,
  // through the program's one exporter.
  void ExportGrid(bool html, bool allRows);
  static widgets::TdmExpressGridExport* GridExporter();
  static void ReleaseGridExporterWhenUnused();
  void AdjustColumnsWidth();
  void SetGroupMode(bool on);
  // The table's operations on rows into the grid's pop-up menu, its reports into "Rapporter".
  void SetupOperationsMenu();
  void SetupReportsMenu();
  // The chosen entry of the drop menu, respectively of the rows' pop-up menu.
  // The operation a menu entry stands for, once a drastic one is confirmed; null when declined.
  std::shared_ptr<IOxaOperation> ConfirmedOperation(QAction* item, const QString& where);
  void HandleOperationPopupMenuClick(QAction* item);
  void HandleOperationOnRowsPopupMenuClick(QAction* item);
  // Dragging: the objects of the selected rows, and the query, leave as drag objects of their kind
  // (the answer is the drag's data; the caller starts the drag with it).
  QMimeData* StartRowsDrag();
  QMimeData* StartQueryDrag(QWidget* control);
  // The grid's and the header panel's side of a drag that arrives: whether it is accepted, and
  // the drop. move tells the source that the drop added the objects (Shift-drag out of a list).
  bool GridDragOver();
  void GridDragDrop(const QPoint& globalPos);
  void EndRowsDrag(bool dropped);
  // Runs the drags that leave the window in place of the platform (scripted runs); answers what
  // the drop did. Empty: the platform's drag.
  using DragRunner = std::function<Qt::DropAction(QWidget* source, QMimeData* data)>;
  static void SetDragRunner(DragRunner runner);
  bool QueryDragOver(const QMimeData* data);
  void QueryDragDrop(const QMimeData* data);

  // Result layouts: the stored column set-ups of the table, chosen in cboLayout.
  void RefreshLayoutList(bool load);
  void LoadLayout(int layoutID);
  // The column tree into the working layout, and with an info also into the info (not stored).
  void StoreLayoutFromEditor(IOxaMetaData_FieldLayoutInfo* info);
  void SaveLayout();
  // Asks for a name, then SaveLayoutAs.
  void SaveLayoutAsAsked();
  void SaveLayoutAs(const QString& name);
  void DeleteLayout();
  void SetLayoutAsDefault();
  void UpdateComboBoxLayoutSelection();
  std::shared_ptr<IOxaMetaData_FieldLayoutInfo> CurrentLayout() const { return m_currentLayout; }
  static void FillSortingCombo(QComboBox* items, TOxaMetaData_Table* table);
  void ApplySorting(QComboBox* comboBox, IOxaQueryBuilder* builder);
  // Search layouts: the stored search-form set-ups, chosen in cboSearchLayout; 0 is the full tree.
  void RefreshSearchLayoutList(bool apply);
  void ApplySearchTreeLayout(int searchLayoutID);
  void SetSearchLayoutAsDefault();
  void EditSearchTreeLayouts();
  // Who opens the search-layout editor; without one "Rediger søkeoppsett" is disabled.
  using TSearchTreeLayoutEditorOpener = std::function<void(TfrmObjektRedigering* window)>;
  static void SetSearchTreeLayoutEditorOpener(TSearchTreeLayoutEditorOpener opener);
  static bool HasSearchTreeLayoutEditorOpener();
  // Who tells the shell's save actions from other actions; without one they are not handled.
  static void SetListSaveActionResolver(TOxaListSaveActionResolver resolver);
  // Saves into the list: a static list gets the selected objects, a stored-query list the
  // window's query; an SQL list is left alone.
  void SaveIntoList(const std::shared_ptr<IOxaDBList>& list);

  // The "Info" page; null when the table has no information page.
  QWidget* InfoPage() const { return m_infoPage; }

  // The result column of the root table's single key field; null before a search, after a failed
  // one and for tables without such a key.
  db::Field* KeyField() const { return m_keyField; }
  IOxaQueryBuilder* QueryBuilder() const { return m_queryBuilder.get(); }
  IOxaQueryInspector* QueryInspector() const { return m_queryInspector.get(); }
  // The result layout being worked on, and the column tree that edits it.
  IOxaMetaData_FieldLayout* FieldLayout() const { return m_fieldLayout.get(); }
  IOxaFieldLayoutEditor* FieldLayoutEditor() const { return m_fieldLayoutEditor.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void FitViewerPanel();

 private:
  // The parts of the window. Others find them by their object names.
  QTabWidget* PageControl2 = nullptr;
  QWidget* tshTableView = nullptr;
  QWidget* Panel5 = nullptr;
  QLabel* Header1 = nullptr;
  QWidget* Panel3 = nullptr;
  QToolButton* btnVisningsModus = nullptr;
  QToolButton* btnGroupMode = nullptr;
  QWidget* HeaderPanel1 = nullptr;
  QLabel* HeaderPanel1Caption = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  QToolButton* btnExecuteSearch = nullptr;
  QToolButton* btnClearSearch = nullptr;
  QToolButton* btnTerminateQuery = nullptr;
  widgets::PropertyGrid* dxInspector1 = nullptr;
  QComboBox* cboLayout = nullptr;
  QPushButton* btnSaveLayout = nullptr;
  QPushButton* btnSaveLayoutAs = nullptr;
  QCheckBox* chkUseOuterJoins = nullptr;
  QComboBox* cboSortering = nullptr;
  QTreeWidget* treelistColumns = nullptr;
  QComboBox* cboSearchLayout = nullptr;
  QWidget* pnlRightSide = nullptr;
  QSplitter* Splitter3 = nullptr;
  widgets::DataGrid* grid1 = nullptr;
  QWidget* pnlViewer = nullptr;
  // The viewer's own tab page, which scrolls to what the page cannot show.
  QScrollArea* scrViewerPage = nullptr;
  db::DataSet* OracleDataSet1 = nullptr;
  QTimer* ChangeNodeTimer = nullptr;
  QMenuBar* MainMenu1 = nullptr;

  QAction* acExecuteSearch = nullptr;
  QAction* acClearSearchValues = nullptr;
  QAction* acTerminateQuery = nullptr;
  QAction* acDeleteLayout = nullptr;
  QAction* acSetAsDefault = nullptr;
  QAction* acRefreshResultlayoutList = nullptr;
  QAction* acSetAsDefaultSearchTreeLayout = nullptr;
  QAction* acRefreshSearchTreeLayoutList = nullptr;
  QAction* acEditSearchTreeLayouts = nullptr;
  QAction* acAdjustColumnsWidth = nullptr;
  QAction* acSaveSelectedAsHTML = nullptr;
  QAction* acSaveAllAsHTML = nullptr;
  QAction* acSaveSelectedAsXLS = nullptr;
  QAction* acSaveAllAsXLS = nullptr;
  QAction* acExpandAllNodes = nullptr;
  QAction* acCollapseAllNodes = nullptr;
  QAction* acVisningsmodus = nullptr;
  QAction* acSwitchViews = nullptr;

  void BuildForm();
  void NameParts();
  // Opens the window of the table; for a list, the statement that shows it is sent before the
  // window is made, so that the server works on it meanwhile.
  static TfrmObjektRedigering* OpenWindow(TOXA_MetaController* controller,
                                          const std::shared_ptr<IOxaBrowseTableArguments>& args, IOxaDBList* list);
  void InternalBrowseTable(TOXA_MetaController* controller, const std::shared_ptr<IOxaBrowseTableArguments>& args);
  void InternalBrowseList(TOXA_MetaController* controller, IOxaDBList* list);
  void SetupQuery(TOxaMetaData_Table* table);
  void NameViewerTab();
  void DockViewerInPage();
  void PrepareSearch();
  // reordering: the last search's statement again, in the order of a header click.
  void StartSearch(const QString& sql, bool showFirst, bool reordering = false);
  // The whole result ordered again by the server by the grid's columns; false when it cannot be.
  bool SortResultOnServer(const QList<QPair<int, Qt::SortOrder>>& keys);
  void SearchFinished(bool succeeded);
  // The controls usable again and "Stopp" off: the end of every search, also of a failed start.
  void EndSearching();
  // A list window opens with its first rows when they come soon after: its frame is painted once
  // they are there (or a short wait is over), not empty first and again a moment later.
  void HoldPaint();
  void ReleaseHeldPaintWithFirstRows();
  void ReleaseHeldPaint();
  QPointer<QWidget> m_paintHeldOn;
  bool FindKeyField(IOxaMetaData_FieldsInLayout* fields, db::DataSet* dataSet);
  void RefreshCurrentRow(const QString& key);
  void SetSummaryField(db::Field* field);
  void ChangeNodeTimerTimer();
  void ShowFocusedRowInViewer();
  QStringList SelectedKeys();
  QString SelectedRowsAsText();
  void SetupEditActionHandler();

 public:
  // The edit commands of the grid: the clipboard's objects, the list's cut, marking every row.
  enum class TGridEditCommand { Copy, Cut, Paste, SelectAll };

 private:
  bool GridEditCommandEnabled(TGridEditCommand command);
  void RunGridEditCommand(TGridEditCommand command);
  void UpdateGroupCommands();
  void SetHeaderColour(const QColor& colour);
  void SetupTabImages(TOxaMetaData_Table* table);
  void PageChanged();
  void PaintSearchFormValueCells();
  // The table's stored result layouts into cboLayout, nothing selected.
  void FillLayoutCombo();
  // The "Vise" column: a toggled row takes its sub-rows along, and its parents follow.
  void ColumnTreeIncludeToggled(QTreeWidgetItem* row, int column);
  // Writes a default of the table and commits it, and nothing else.
  void WriteTableDefault(const std::function<void(IOxaMetaDataConnection&)>& write);
  // Asks the viewer whether it may be shown (activating) or left; true when it has no say.
  bool AskViewer(bool activating);
  // Changes the page on the window's own account: the viewer is not asked.
  void SetActivePage(int index);
  // Runs the command, showing an error the way the application shows any.
  void RunCommand(const std::function<void()>& command);

  quint8 m_displayMode = 0;
  bool m_changingDisplayMode = false;
  TOXA_MetaController* m_metaController = nullptr;
  int m_tableID = 0;
  IOxaDBList* m_list = nullptr;
  IOXAObjectViewer* m_viewer = nullptr;
  QPointer<QWidget> m_viewerControl;
  int m_viewerHeight = 0;
  db::Field* m_keyField = nullptr;
  std::shared_ptr<IOXAControlDisabler> m_disabler;
  std::shared_ptr<TOxaObjectViewerBrowser> m_browser;
  // What the result data set's writes are told: the row id of a row the viewer inserted, and who
  // deletes the object of a row taken out.
  friend class TOxaObjectViewerBrowser;
  bool ApplyResultRecord(db::DataSet& dataSet, char action);
  QString m_pendingRowID;
  TOxaDeleteObjectHandler m_deleteHandler;
  QString m_deleteKey;
  // 1 after a step past the last row, -1 before the first; 0 once the result moves again.
  int m_pastEdge = 0;
  // A read of the current row is on its way (RefreshCurrentRowLater), for the row of this key.
  bool m_rowRefreshPending = false;
  QString m_rowRefreshKey;
  bool m_showFirst = false;
  // The viewer has been shown the grid's marked row since the last search began: the viewer's page
  // then shows that row's object without being told again.
  bool m_viewerFollowsResult = false;
  std::shared_ptr<IOxaQueryBuilder> m_queryBuilder;
  std::shared_ptr<IOxaQueryInspector> m_queryInspector;
  std::shared_ptr<IOxaMetaData_FieldLayout> m_fieldLayout;
  std::shared_ptr<IOxaMetaData_FieldLayoutInfo> m_currentLayout;
  // Read for the statement sent ahead, moments before: the window's first load of it takes it.
  std::shared_ptr<IOxaMetaData_FieldLayoutInfo> m_layoutReadAhead;
  // What the window's first set-up reads, read in one go before it was made; gone once it is set up.
  std::shared_ptr<TOxaWindowOpeningRead> m_openingRead;
  bool m_togglingColumns = false;
  std::shared_ptr<IOxaFieldLayoutEditor> m_fieldLayoutEditor;
  std::shared_ptr<IOxaDBServices> m_dbServices;
  QString m_lastSQL;
  // The last search's statement as its search made it, before any header click ordered it.
  QString m_unorderedSQL;
  std::shared_ptr<IOxaImageList> m_tabImages;
  int m_viewerTabImage = -1;
  QPointer<QWidget> m_infoPage;
  // The page shown before the current one, to go back to when the viewer refuses the change.
  int m_previousPage = 0;
  bool m_revertingPage = false;
  // Moving and sizing: the shell hears when a run of move and resize events begins and, once they
  // have stopped for a moment, that it has ended.
  TOxaSizeMoveWatcher m_sizeMove{this};
  QPointer<QWidget> m_watchedFrame;
  // Set while the window waits for its stopped search to end before it goes.
  bool m_closingAfterSearch = false;
  // A stop sent before the statement reached the server would be lost, so it is sent again
  // until the search has ended.
  void StopSearchUntilItEnds();
  // The objects of the last drop and the rows selected at it, for an operation chosen afterwards.
  std::shared_ptr<IOxaTableObjectIterator> m_dropObjects;
  std::shared_ptr<IOxaTableObjectIterator> m_dropTargets;
  QPalette m_rowsPaletteBeforeDrag;  // the rows' look before a drag of them
  void SetupDragAndDrop();
};

}  // namespace oxa
