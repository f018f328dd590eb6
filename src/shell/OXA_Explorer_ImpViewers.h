#pragma once
// The explorer's content viewers: the base every viewer derives from (the face the controllers
// and navigators use) and the list viewer, a list of one directory's contents in four styles
// (large icons, small icons, list, details) with sorting by column, several selected nodes,
// renaming in place, a context menu of operations and drags with either mouse button.
//
// The list viewer keeps one item model of the shown directory; a list view shows it in the icon
// and list styles and a tree view with a header in the detail style, both on one selection.

#include "OXA_Explorer_ImpDrop.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QAbstractItemView;
class QStandardItemModel;
class QStandardItem;
class QStackedLayout;
class QItemSelection;
class QMimeData;

namespace oxa {

class TOxaDirectoryContentListViewer;

// What carries a drag of explorer nodes once its drag object is made: by default the platform's
// drag and drop (QDrag::exec). Scripted runs and tests may take the drag over.
using TOxaExplorerDragRunner = std::function<void(QWidget* source, QMimeData* data)>;
void SetExplorerDragRunner(TOxaExplorerDragRunner runner);
// Carries the drag (the runner takes the mime data).
void RunExplorerDrag(QWidget* source, QMimeData* data);
// A drag from the viewport of a viewer's or navigator's control (sender): the control's start
// handler may supply a drag object of its own; otherwise one of the nodes is made, with the button
// the drag began with, and without nodes there is no drag. The end handler hears of the end;
// dragging is set while the drag runs.
void StartExplorerDrag(QObject* sender, QWidget* viewport, Qt::MouseButton button,
                       const std::vector<TOxaDirectoryContentObject*>& nodes, const TOxaStartDragEvent& onStartDrag,
                       const TOxaEndDragEvent& onEndDrag, bool& dragging);

// The base of the content viewers.
class TOxaDirectoryContentViewer : public QWidget,
                                   public IOxaDirectoryContentViewer,
                                   public IOxaDirectoryOperationTarget {
  Q_OBJECT
 public:
  explicit TOxaDirectoryContentViewer(QWidget* parent = nullptr);
  // Tells every navigator to forget the viewer.
  ~TOxaDirectoryContentViewer() override;

  IOxaDirectoryContentViewerOperations& Operations() { return *m_operations; }
  TOxaDirectoryContentViewerOperationsImp* OperationsImp() { return m_operations; }

  TOxaOperationEvent GetOnOperation() const { return m_onOperation; }
  void SetOnOperation(TOxaOperationEvent event) { m_onOperation = std::move(event); }
  TOxaNotifyEvent GetOnDirectoryChanged() const { return m_onDirectoryChanged; }
  void SetOnDirectoryChanged(TOxaNotifyEvent event) { m_onDirectoryChanged = std::move(event); }
  // The events kept in the operations object.
  void SetOnObjectOperation(TOxaOperationObjectEvent event) { m_operations->SetOnObjectOperation(std::move(event)); }
  void SetOnDragDrop(TOxaDirectoryDragDropEvent event) { m_operations->SetOnDragDrop(std::move(event)); }
  void SetOnDropObjectOperation(TOxaDirectoryOperationDropObjectsEvent event) {
    m_operations->SetOnDropObjectOperation(std::move(event));
  }

  // IOxaDirectoryContentViewer
  void Refresh() override {}
  void SetContentController(IOxaDirectoryContentControllerPtr controller) override;
  void SetDirectoryController(TOxaDirectoryController* controller) override;
  IOxaDirectoryContentControllerPtr GetContentController() override { return m_contentController; }
  TOxaDirectoryObject* GetDirectory() override;
  void SetDirectory(TOxaDirectoryObject* directory) override;
  void ObjectChanged(TOxaDirectoryContentObject*) override {}
  void ObjectAdded(TOxaDirectoryContentObject*) override {}
  void ObjectRemoved(TOxaDirectoryContentObject*) override {}
  // Passed to each navigator, in order.
  void DirectoryChanged(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) override;

  // IOxaDirectoryOperationTarget
  TOxaDirectoryContentObject* ObjectAt(int, int) override { return nullptr; }
  // The OnObjectOperation event first; when not handled, the content controller's.
  void ExecuteObjectOperation(TOxaDirectoryContentObject* node, TOxaDirectoryOperation* operation) override;
  // OnOperation first, the content controller when not handled; then each selected node's object
  // operation, from the last selected to the first. A node deleted meanwhile is passed over.
  void ExecuteOperation(TOxaDirectoryOperation* operation) override;

  TOxaDirectoryController* GetDirectoryController() const { return m_directoryController; }
  void AddNavigator(QObject* navigator);
  void RemoveNavigator(QObject* navigator);
  QList<QObject*> Navigators() const;
  void RefreshNavigators();
  // The selected nodes, in the order they were selected (gone ones left out).
  int SelectedCount() const;
  TOxaDirectoryContentObject* GetSelected(int index) const;
  std::vector<TOxaDirectoryContentObject*> SelectedNodes() const;
  virtual void ClearSelection();

 protected:
  // Fills the menu with what every selected node offers (the list adjusted by the handler), each
  // entry running through the operations object; false with nothing selected.
  bool FillSelectionOperations(QMenu* menu, const TBuildObjectOperationListEvent& adjust);
  void addSelected(TOxaDirectoryContentObject* node);
  void removeSelected(TOxaDirectoryContentObject* node);

  TOxaDirectoryContentViewerOperationsImp* m_operations;
  std::vector<IOxaDirectoryContentObjectPtr> m_selection;
  IOxaDirectoryContentControllerPtr m_contentController;
  QPointer<TOxaDirectoryController> m_directoryController;
  QList<QPointer<QObject>> m_navigators;
  TOxaNotifyEvent m_onDirectoryChanged;
  TOxaOperationEvent m_onOperation;
  bool m_traceChanges = true;
};

// What a list viewer's filter is asked for each content node; Accept starts true.
using TOxaDirectoryFilterMethod = std::function<void(QObject* sender, TOxaDirectoryContentObject* node, bool& accept)>;

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TOxaDirectoryContentListViewer : public TOxaDirectoryContentViewer {
  Q_OBJECT
 public:
  explicit TOxaDirectoryContentListViewer(QWidget* parent = nullptr);
  ~TOxaDirectoryContentListViewer() override;

  TViewStyle ViewStyle() const { return m_viewStyle; }
  void SetViewStyle(TViewStyle style);
  bool MultiSelect() const { return m_multiSelect; }
  void SetMultiSelect(bool on);
  bool AutoArrange() const { return m_autoArrange; }
  int SortColumn() const { return m_sortColumn; }
  bool SortAscending() const { return m_sortAscending; }
  // Sorts by the column: the same column again reverses the order, another sorts ascending.
  void ColumnClick(int column);
  void SortBy(int column, bool ascending);

  void SetFilter(TOxaDirectoryFilterMethod filter);
  void SetOnSelectObject(TOxaDirectorySelectObjectEvent event) { m_onSelectObject = std::move(event); }
  void SetOnBuildObjectOperationList(TBuildObjectOperationListEvent event) {
    m_onBuildObjectOperationList = std::move(event);
  }
  TBuildObjectOperationListEvent GetOnBuildObjectOperationList() const { return m_onBuildObjectOperationList; }
  void SetOnDragOver(TOxaDragOverEvent event) { m_onDragOver = std::move(event); }
  void SetOnStartDrag(TOxaStartDragEvent event) { m_onStartDrag = std::move(event); }
  void SetOnEndDrag(TOxaEndDragEvent event) { m_onEndDrag = std::move(event); }
  // Selects the node's item (as the only one); answers whether it is listed.
  bool SelectObject(TOxaDirectoryContentObject* node);

  void Refresh() override;
  void ObjectChanged(TOxaDirectoryContentObject* node) override;
  void ObjectAdded(TOxaDirectoryContentObject* node) override;
  void ObjectRemoved(TOxaDirectoryContentObject* node) override;
  TOxaDirectoryContentObject* ObjectAt(int x, int y) override;
  void ClearSelection() override;

  // Builds the context menu: the operations all selected nodes offer, or with nothing selected
  // the view, arrange and new menus. Answers it (the operations object's pop-up menu).
  QMenu* BuildContextMenu();
  // Runs the first default entry of the context menu, as a double-click does.
  void RunDefault();

  // The view that shows the current style, and its items' texts in display order.
  QAbstractItemView* CurrentView() const;
  QStringList ItemTexts() const;
  // The rectangle of the node's item in the viewer's coordinates; empty when not listed.
  QRect ItemRect(TOxaDirectoryContentObject* node) const;
  QStandardItemModel* Model() const { return m_model; }
  // Whether the item may be renamed in place (the content controller decides).
  bool canEdit(const QModelIndex& index);
  // Starts a drag of the selected nodes with the button.
  void startDrag(Qt::MouseButton button);

 private:
  friend class TOxaListViewerEvents;
  friend class TOxaListViewerModel;
  QStandardItem* itemOf(TOxaDirectoryContentObject* node) const;
  TOxaDirectoryContentObject* nodeOf(const QModelIndex& index) const;
  void appendItem(TOxaDirectoryContentObject* node);
  void setItemLook(QStandardItem* item, TOxaDirectoryContentObject* node);
  void applyStyle();
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void contextMenuAt(const QPoint& viewerPoint);
  void rename(TOxaDirectoryContentObject* node, const QString& newName);

  QStandardItemModel* m_model;
  QStackedLayout* m_stack;
  QAbstractItemView* m_listView;
  QAbstractItemView* m_detailView;
  TViewStyle m_viewStyle = TViewStyle::vsIcon;
  bool m_multiSelect = true;
  bool m_autoArrange = true;
  bool m_refreshing = false;
  bool m_dragging = false;
  int m_sortColumn = 0;
  bool m_sortAscending = true;
  TOxaDirectoryFilterMethod m_filter;
  TOxaDirectorySelectObjectEvent m_onSelectObject;
  TBuildObjectOperationListEvent m_onBuildObjectOperationList;
  TOxaDragOverEvent m_onDragOver;
  TOxaStartDragEvent m_onStartDrag;
  TOxaEndDragEvent m_onEndDrag;
};

}  // namespace oxa
