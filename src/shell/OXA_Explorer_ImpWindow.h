#pragma once
// The explorer window: a tree of directories on the left, the contents of the current directory
// on the right, a tool bar with the path and an up button, a status bar, a menu, and an optional
// bottom panel with a name, a type (filter) and OK and cancel buttons that makes the same window
// an open or save dialog. The open and save dialogs and the explorer's actions are built on it.

#include "OXA_Explorer_ImpNavigators.h"
#include "OXA_Explorer_ImpViewers.h"

#include <QtCore/QFlags>
#include <QtWidgets/QWidget>

class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStatusBar;

namespace oxa {

enum TOxaDirectoryExplorerOption {
  eoStatusBar = 0x01,
  eoToolBar = 0x02,
  eoTreeView = 0x04,
  eoSingleWindowBrowsing = 0x08,
  eoMenu = 0x10,
  eoFilterBar = 0x20,
  eoPathInCaption = 0x40,
};
Q_DECLARE_FLAGS(TOxaDirectoryExplorerOptions, TOxaDirectoryExplorerOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOxaDirectoryExplorerOptions)

inline constexpr TOxaDirectoryExplorerOptions OxaDefaultExplorerOptions{eoStatusBar | eoToolBar | eoTreeView |
                                                                        eoSingleWindowBrowsing};

// A type of the explorer's type box: its caption and what it lets through of a directory's
// contents. The explorer's database objects derive the concrete ones.
class TOxaDirectoryFilter {
 public:
  TOxaDirectoryFilter(const QString& caption, TOxaDirectoryFilterMethod filter)
      : Caption(caption), Filter(std::move(filter)) {}
  virtual ~TOxaDirectoryFilter() = default;
  QString Caption;
  TOxaDirectoryFilterMethod Filter;
};

enum class TOxaFormStyle { fsNormal, fsMDIChild };
enum class TOxaModalResult { mrNone, mrOk, mrCancel };

class TOxaDirectoryExplorer : public QWidget {
  Q_OBJECT
 public:
  // An MDI child when the owner is a main window holding an MDI area, else a window of its own.
  explicit TOxaDirectoryExplorer(QWidget* owner = nullptr);
  ~TOxaDirectoryExplorer() override;

  TOxaFormStyle FormStyle() const { return m_formStyle; }
  TOxaDirectoryExplorerOptions Options() const { return m_options; }
  void SetOptions(TOxaDirectoryExplorerOptions options);
  QString ExplorerCaption() const { return m_explorerCaption; }
  void SetExplorerCaption(const QString& caption);
  TOxaDirectoryController* DirectoryController() const { return m_viewer->GetDirectoryController(); }
  void SetDirectoryController(TOxaDirectoryController* controller) { m_viewer->SetDirectoryController(controller); }
  bool MultiSelect() const { return m_viewer->MultiSelect(); }
  void SetMultiSelect(bool on) { m_viewer->SetMultiSelect(on); }
  TOxaDirectoryObject* Directory() const { return m_viewer->GetDirectory(); }
  void SetDirectory(TOxaDirectoryObject* directory) { m_viewer->SetDirectory(directory); }
  TOxaOperationEvent GetOnOperation() const { return m_onOperation; }
  void SetOnOperation(TOxaOperationEvent event) { m_onOperation = std::move(event); }
  TOxaOperationObjectEvent GetOnObjectOperation() const { return m_onObjectOperation; }
  void SetOnObjectOperation(TOxaOperationObjectEvent event) { m_onObjectOperation = std::move(event); }
  void SetOnBuildObjectOperationList(TBuildObjectOperationListEvent event) {
    m_viewer->SetOnBuildObjectOperationList(std::move(event));
  }

  // The type box. The first type added becomes the current one.
  void AddFilter(TOxaDirectoryFilter* filter);
  int FilterCount() const { return int(m_filters.size()); }
  TOxaDirectoryFilter* Filter(int index) const;
  TOxaDirectoryFilter* CurrentFilter() const;
  // "Filteret eksisterer ikke" for a type never added.
  void SelectFilter(TOxaDirectoryFilter* filter);

  int SelectedCount() const { return m_viewer->SelectedCount(); }
  TOxaDirectoryContentObject* Selected(int index) const { return m_viewer->GetSelected(index); }
  bool SelectObject(TOxaDirectoryContentObject* node) { return m_viewer->SelectObject(node); }
  void Refresh() { m_viewer->Refresh(); }

  // Shows the window modally until OK or cancel; answers the result.
  TOxaModalResult ShowModal();
  // Ends a modal showing with the result (a normal window is hidden).
  void CloseWith(TOxaModalResult result);
  TOxaModalResult ModalResult() const { return m_modalResult; }

  // The controls, for the dialogs and for tests.
  TOxaDirectoryContentListViewer* ListViewer() const { return m_viewer; }
  TOxaDirectoryNavigatorTreeView* TreeNavigator() const { return m_tree; }
  TOxaDirectoryNavigatorComboBox* PathNavigator() const { return m_path; }
  TOxaDirectoryNavigatorUpBtn* UpNavigator() const { return m_up; }
  QLineEdit* NameEdit() const { return m_nameEdit; }
  QComboBox* FilterBox() const { return m_filterBox; }
  QPushButton* OkButton() const { return m_okButton; }
  QPushButton* CancelButton() const { return m_cancelButton; }
  QLabel* PathLabel() const { return m_pathLabel; }
  QStatusBar* StatusBar() const { return m_statusBar; }
  QMenuBar* MenuBar() const { return m_menuBar; }
  // The window that is shown: this one, or its MDI frame.
  QWidget* Frame() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void directoryChanged();
  void selectObject(TOxaDirectoryContentObject* node, bool selected);
  void operation(TOxaDirectoryOperation* operation, bool& handled);
  void objectOperation(TOxaDirectoryContentObject* node, TOxaDirectoryOperation* operation, bool& handled);
  void updateCaption();
  void updateStatus();

  QPointer<QWidget> m_owner;
  TOxaFormStyle m_formStyle = TOxaFormStyle::fsNormal;
  TOxaDirectoryExplorerOptions m_options;
  QString m_explorerCaption;
  TOxaOperationEvent m_onOperation;
  TOxaOperationObjectEvent m_onObjectOperation;
  std::vector<TOxaDirectoryFilter*> m_filters;  // not owned
  // The nodes this window has deleted in the operation that runs: their deletion counts as done.
  std::vector<IOxaDirectoryContentObjectPtr> m_deleted;
  TOxaModalResult m_modalResult = TOxaModalResult::mrNone;
  QEventLoop* m_modalLoop = nullptr;

  QMenuBar* m_menuBar;
  QAction* m_toolBarItem;
  QAction* m_statusBarItem;
  QWidget* m_toolBar;
  TOxaDirectoryNavigatorComboBox* m_path;
  TOxaDirectoryNavigatorUpBtn* m_up;
  QSplitter* m_splitter;
  QWidget* m_leftPanel;
  TOxaDirectoryNavigatorTreeView* m_tree;
  QLabel* m_pathLabel;
  TOxaDirectoryContentListViewer* m_viewer;
  QWidget* m_bottomPanel;
  QLineEdit* m_nameEdit;
  QComboBox* m_filterBox;
  QPushButton* m_okButton;
  QPushButton* m_cancelButton;
  QStatusBar* m_statusBar;
  QLabel* m_countLabel;
  QLabel* m_selectedLabel;
};

// The open dialog: an explorer window of its own, shown modally; a list's default becomes "Velg",
// which closes the dialog with OK.
class TOxaDirectoryOpenDialog : public QObject {
  Q_OBJECT
 public:
  explicit TOxaDirectoryOpenDialog(QWidget* owner = nullptr);
  ~TOxaDirectoryOpenDialog() override;

  // Reads as empty; writes are ignored.
  QString Caption() const { return {}; }
  void SetCaption(const QString&) {}
  TOxaDirectoryController* DirectoryController() const { return m_window->DirectoryController(); }
  void SetDirectoryController(TOxaDirectoryController* controller) { m_window->SetDirectoryController(controller); }
  bool MultiSelect() const { return m_window->MultiSelect(); }
  void SetMultiSelect(bool on) { m_window->SetMultiSelect(on); }
  void SetOnOperation(TOxaOperationEvent event) { m_onOperation = std::move(event); }
  void SetOnObjectOperation(TOxaOperationObjectEvent event) { m_onObjectOperation = std::move(event); }

  // True when the window closed with OK.
  bool Execute();
  TOxaDirectoryObject* GetDirectory() const { return m_window->Directory(); }
  void SetDirectory(TOxaDirectoryObject* directory) { m_window->SetDirectory(directory); }
  void AddFilter(TOxaDirectoryFilter* filter) { m_window->AddFilter(filter); }
  int FilterCount() const { return m_window->FilterCount(); }
  TOxaDirectoryFilter* Filter(int index) const { return m_window->Filter(index); }
  TOxaDirectoryFilter* CurrentFilter() const { return m_window->CurrentFilter(); }
  void SelectFilter(TOxaDirectoryFilter* filter) { m_window->SelectFilter(filter); }
  int SelectedCount() const { return m_window->SelectedCount(); }
  virtual TOxaDirectoryContentObject* GetSelected(int index) const { return m_window->Selected(index); }
  bool SelectObject(TOxaDirectoryContentObject* node) { return m_window->SelectObject(node); }
  void Refresh() { m_window->Refresh(); }
  TOxaDirectoryExplorer* Window() const { return m_window; }

 protected:
  TOxaDirectoryExplorer* m_window;
  TOxaOperationEvent m_onOperation;
  TOxaOperationObjectEvent m_onObjectOperation;
};

// The save dialog: the name is typed; "Lagre" closes it.
class TOxaDirectorySaveDialog : public TOxaDirectoryOpenDialog {
  Q_OBJECT
 public:
  explicit TOxaDirectorySaveDialog(QWidget* owner = nullptr);
  // The typed name.
  QString GetFileName() const;
  // The one selected node when its name, trimmed, is the typed name, trimmed (letter case
  // counts); else null.
  TOxaDirectoryContentObject* GetSelectedObject() const;
};

// Marks the explorer's actions, so that other windows recognise them.
class IOxaDirectoryContentObjectAction {
 public:
  virtual ~IOxaDirectoryContentObjectAction() = default;
};
class IOxaDirectoryContentObjectSaveAction {
 public:
  virtual ~IOxaDirectoryContentObjectSaveAction() = default;
};

using TOxaDirectoryContentObjectActionEvent = std::function<void(QObject* sender)>;

class TOxaDirectoryContentObjectAction : public TOxaAction, public IOxaDirectoryContentObjectAction {
  Q_OBJECT
 public:
  using TOxaAction::TOxaAction;
  void SetOnOpen(TOxaDirectoryContentObjectActionEvent event) { m_onOpen = std::move(event); }
  virtual TOxaDirectoryController* GetDirectoryController() = 0;
  // The handle of the chosen node; null when none.
  virtual IOxaDirectoryContentObjectPtr GetTargetObject() = 0;

 protected:
  TOxaDirectoryContentObjectActionEvent m_onOpen;
};

// Saves into a list chosen (or named anew) in the save dialog.
class TOxaDirectoryContentObjectSaveAction : public TOxaDirectoryContentObjectAction,
                                             public IOxaDirectoryContentObjectSaveAction {
  Q_OBJECT
 public:
  using TOxaDirectoryContentObjectAction::TOxaDirectoryContentObjectAction;
  TOxaDirectorySaveDialog* Dialog() const { return m_dialog; }
  void SetDialog(TOxaDirectorySaveDialog* dialog) { m_dialog = dialog; }
  // Asked to make the new list when the typed name names none.
  void SetOnNew(TOxaDirectoryContentObjectActionEvent event) { m_onNew = std::move(event); }
  bool HasOnNew() const { return static_cast<bool>(m_onNew); }
  TOxaDirectoryController* GetDirectoryController() override;
  IOxaDirectoryContentObjectPtr GetTargetObject() override;
  // Runs the dialog; cancelled, nothing happens. A new name asks OnNew to make the list; then the
  // target is served as any action's, and OnOpen follows.
  void ExecuteTarget(QObject* target) override;

 private:
  QPointer<TOxaDirectorySaveDialog> m_dialog;
  TOxaDirectoryContentObjectActionEvent m_onNew;
};

}  // namespace oxa
