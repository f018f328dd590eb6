#pragma once
// The main window's class (see OXAF_FMain.h for the contract).

#include "OXAF_FMain.h"
#include "OXA_MDIChildren.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QToolBar;
class QToolButton;

namespace oxa {

class TOxaMetaData_TableCategory;
class TOxaMetaData_Table;
class TOxaDirectoryExplorer;
class TOxaDirectoryContentObject;
class TOxaDirectoryObject;
class TOxaDirectoryOperation;
class TOxaDirectoryOpenDialog;
class TOxaDirectorySaveDialog;
class TOxaDBListOpenDialog;
class TOxaListOpenDialogAction;
class TOxaDirectoryFilter;
class TOxaDirectoryDCOutBar;
class TOxaDBSelectionRootDirectoryObject;
class TOxaDBSelectionDirectoryObject;
class IOxaDBList;
class IOxaDirectoryContentObject;

namespace widgets {
class TllTaskBar;
class TMenuMerger;
}  // namespace widgets

class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kNavigatorWidth = 130;

  explicit TFormMain(const TOxaMainWindowContext& context, QWidget* parent = nullptr);
  ~TFormMain() override;

  const TOxaMainWindowContext& Context() const { return m_context; }
  std::shared_ptr<IOxaDBServices> Services() const { return m_context.DBServices; }
  QMdiArea* MdiArea() const { return m_mdiArea; }
  widgets::TllTaskBar* TaskBar() const { return m_taskBar; }
  QWidget* NavigatorHost() const { return m_navigator; }
  QSplitter* Splitter() const { return m_splitter; }
  QMenu* StartMenu() const { return m_startMenu; }
  // The button at the head of the task bar that opens the start menu.
  QToolButton* StartButton() const { return m_startButton; }
  void PopupStartMenu();
  QLabel* StatusPanel(int index) const;
  QList<QMdiSubWindow*> MDIChildren() const;

  // Closes every MDI child, the last first; raises "Kan ikke lukke alle vindu" when one stays.
  void CloseAllWindows();
  // A new explorer window as an MDI child (the directory controller must be set).
  TOxaDirectoryExplorer* NewExplorerWindow();
  // What the explorer windows and the navigator ask of the main window; handled when it did it.
  void OnObjectOperation(QObject* sender, TOxaDirectoryContentObject* node, TOxaDirectoryOperation* operation,
                         bool& handled);
  // Opens a window as an MDI child of this window.
  QMdiSubWindow* AddMDIChild(QWidget* window);

  // Opens an explorer object: a list or list shortcut in a search window, a catalogue shortcut in
  // an explorer window, a searchable table or search-form shortcut in a search window. With reuse
  // a window that shows it already comes to the front instead. Answers whether it was one of these.
  bool OpenDirectoryObject(TOxaDirectoryContentObject* node, bool reuse);
  // Keeps the list, or the table's search form, in the user's recently used catalogue (at most ten
  // entries; the oldest goes).
  void RememberListInRecent(IOxaDBList& list);
  void RememberSearchFormInRecent(TOxaMetaData_Table* table);
  // The groups of the navigator bar: the navigator catalogue, the stored catalogues, the recently
  // used catalogue and the tools.
  void InitializeNavigator();
  TOxaDirectoryDCOutBar* OutBar() const { return m_outBar; }
  // Adds a group that shows the directory; answers its index.
  int AddNavigatorGroup(TOxaDirectoryObject* directory, bool hideDirectories, int index = -1);
  // The directory that group shows (null when gone).
  TOxaDirectoryObject* NavigatorGroupDirectory(int index) const;
  // The navigator bar's drop of explorer objects: catalogues no group shows become groups.
  void OxaDirectoryDCOutBarDragDrop(const QList<TOxaDirectoryContentObject*>& dropped);
  // Rebuilds and answers the navigator bar's pop-up menu.
  QMenu* OutBarPopupMenuPopup();
  // Rebuild the drop-down menus of the open and save buttons.
  void PMOpenedListsPopup();
  void PMSavedListsPopup();
  QMenu* PMOpenedLists() const { return m_pmOpenedLists; }
  QMenu* PMSavedLists() const { return m_pmSavedLists; }
  TOxaDirectoryOpenDialog* OpenDialog() const { return m_openDialog; }
  TOxaDirectorySaveDialog* SaveDialog() const { return m_saveDialog; }
  TOxaDBListOpenDialog* ListOpenDialog() const { return m_listOpenDialog; }
  TOxaDBSelectionRootDirectoryObject* SelectionRoot() const;
  TOxaDBSelectionDirectoryObject* NavigatorCatalogue() const;
  TOxaDBSelectionDirectoryObject* RecentCatalogue() const;
  TOxaDBSelectionDirectoryObject* UserRootCatalogue() const;

  // The actions, by the names the menus use.
  QAction* ActionExplorer = nullptr;
  QAction* OxaListActionOpenList = nullptr;
  QAction* ActionSaveInList = nullptr;
  // The search window's list action, with the list-open dialog it holds.
  TOxaListOpenDialogAction* ActionOpenListDialog = nullptr;
  QAction* ActionSetPassword = nullptr;
  QAction* ActionExit = nullptr;
  QAction* ActionUndo = nullptr;
  QAction* ActionRedo = nullptr;
  QAction* ActionCut = nullptr;
  QAction* ActionCopy = nullptr;
  QAction* ActionPaste = nullptr;
  QAction* ActionClear = nullptr;
  QAction* ActionSelectAll = nullptr;
  QAction* ActionViewNavigator = nullptr;
  QAction* ActionViewToolButtons = nullptr;
  QAction* ActionViewWindowButtons = nullptr;
  QAction* ActionViewStatusBar = nullptr;
  QAction* ActionNavigatorPreferences = nullptr;
  QAction* ActionAdminUsers = nullptr;
  QAction* ActionAdminModules = nullptr;
  QAction* ActionAdminSendBroadcastMessage = nullptr;
  QAction* ActionDisplayDeveloperAid = nullptr;
  QAction* ActionReloadViewers = nullptr;
  QAction* ActionResetMessages = nullptr;
  QAction* ActionViewStopWatch = nullptr;
  QAction* ActionWindowCascade = nullptr;
  QAction* ActionWindowTileHorizontal = nullptr;
  QAction* ActionWindowTileVertical = nullptr;
  QAction* ActionWindowArrangeIcons = nullptr;
  QAction* ActionWindowClose = nullptr;
  QAction* ActionWindowMinimizeAll = nullptr;
  QAction* ActionHelpContents = nullptr;
  QAction* ActionHelpTopicSearch = nullptr;
  QAction* ActionHelpOnHelp = nullptr;
  QAction* ActionVersionInfo = nullptr;
  QAction* ActionSQLWindow = nullptr;
  // Step the object viewer that holds the focus (Alt+Right, Alt+Left).
  QAction* ActionNextObject = nullptr;
  QAction* ActionPreviousObject = nullptr;

  QMenu* MenuFile = nullptr;
  QMenu* MenuEdit = nullptr;
  QMenu* MenuView = nullptr;
  QMenu* MenuSettings = nullptr;
  QMenu* MenuAdministration = nullptr;
  QMenu* MenuDeveloper = nullptr;
  QMenu* MenuWindow = nullptr;
  QMenu* MenuHelp = nullptr;
  QToolBar* ToolBarButtons = nullptr;
  QToolBar* ToolBarWindows = nullptr;
  QToolBar* ToolBarLists = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBars();
  void BuildClientArea();
  void BuildStatusBar();
  void AddApplicationMenuItems();
  void AddCategoryItems(QMenu* menu, TOxaMetaData_TableCategory* category, QAction* before);
  void ReadSettings();
  void WriteSettings();
  void SetNavigatorVisible(bool visible);
  bool NavigatorVisible() const;
  void ArrangeBars();
  void StatusBarResize();
  void MergeActiveChildMenu();
  void FillWindowMenu();
  void TileWindows(Qt::Orientation orientation);
  // Runs a command and shows what it raises; answers whether it completed.
  bool Run(const std::function<void()>& command);
  bool AskCloseAllWindows();

  void BuildListDialogs();
  void BuildListButtons();
  void OxaListActionOpenListExecute();
  void ActionSaveOpen();
  void ActionSaveNew();
  void WriteNavigatorSettings();
  TOxaDirectoryExplorer* FirstExplorerWindow() const;
  void ShowWindow(QWidget* window);

  void ActionAdminModulesExecute();
  void ActionAdminSendBroadcastMessageExecute();
  void ActionReloadViewersExecute();
  void ActionResetMessagesExecute();
  void ActionVersionInfoExecute();
  void ActionNavigatorPreferencesExecute();
  void ShowHelp(const QString& anchor);

  TOxaMainWindowContext m_context;
  std::shared_ptr<IOxa_DBregister> m_settings;
  QMdiArea* m_mdiArea = nullptr;
  QWidget* m_navigator = nullptr;
  QSplitter* m_splitter = nullptr;
  widgets::TllTaskBar* m_taskBar = nullptr;
  std::unique_ptr<widgets::TMenuMerger> m_merger;
  QMenu* m_startMenu = nullptr;
  QToolButton* m_startButton = nullptr;
  QList<QAction*> m_windowListActions;
  QLabel* m_panels[3] = {nullptr, nullptr, nullptr};
  int m_imageOffset = 0;
  QPointer<QWidget> m_helpWindow;
  bool m_closing = false;
  // The shell's handlers hear when the user begins and ends moving or sizing the window.
  TOxaSizeMoveWatcher m_sizeMove{this};
  bool m_navigatorShown = true;
  // The catalogues found at creation, held by handle: a refresh of the explorer may free them.
  std::shared_ptr<IOxaDirectoryContentObject> m_selectionRoot, m_navigatorCatalogue, m_recentCatalogue,
      m_userRootCatalogue;
  TOxaDirectoryDCOutBar* m_outBar = nullptr;
  QMenu* m_outBarPopup = nullptr;
  QMenu* m_pmOpenedLists = nullptr;
  QMenu* m_pmSavedLists = nullptr;
  TOxaDirectoryOpenDialog* m_openDialog = nullptr;
  TOxaDBListOpenDialog* m_listOpenDialog = nullptr;
  TOxaDirectorySaveDialog* m_saveDialog = nullptr;
  std::vector<std::unique_ptr<TOxaDirectoryFilter>> m_filters;
};

// The part of DescribeMainWindow after the navigator's groups: the window's state, the search
// windows' rows and viewers, and the first navigator group's entries.
QString DescribeSearchWindows(QMainWindow* mainWindow);

// The broadcast dialog: a text sent to every running client.
class TBroadcastMessageDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TBroadcastMessageDialog(QWidget* parent = nullptr);
  QPlainTextEdit* Message = nullptr;
  QPushButton* btnSend = nullptr;
  QPushButton* btnCancel = nullptr;
};

// Sends the trimmed text as a broadcast on a session of its own, bound, and commits that session
// (the notice leaves at the commit). A text of blanks only sends nothing; answers whether it sent.
bool SendBroadcastMessage(IOxaDBServices& services, const QString& text);

}  // namespace oxa
