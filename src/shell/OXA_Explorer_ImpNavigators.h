#pragma once
// Navigators: small controls attached to one content viewer that move it through the directory
// tree: an up button, a combo box of the path from the root to the current directory, and a tree
// of the directories. Each follows its viewer: the viewer asks them to refresh after each refresh
// of its own and passes them every change notice about a directory.

#include "OXA_Explorer_ImpDrop.h"

#include <QtCore/QPointer>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class QComboBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace oxa {

class TOxaDirectoryContentViewer;

class TOxaDirectoryNavigator : public QWidget {
  Q_OBJECT
 public:
  explicit TOxaDirectoryNavigator(QWidget* parent = nullptr);
  ~TOxaDirectoryNavigator() override;

  // Follows the viewer (null: none); "Fremviser støtter ikke det riktige grensesnittet" for a
  // control that is no content viewer.
  void SetContentViewer(QObject* viewer);
  TOxaDirectoryContentViewer* ContentViewer() const { return m_viewer; }
  // The viewer's directory controller; null without one.
  TOxaDirectoryController* GetDirectoryController() const;

  // Shows the parent of the viewer's directory (the root at the top).
  virtual void GoUp();
  // Shows the first sub-directory of the viewer's directory (the root without one).
  virtual void GoDown();
  virtual void DirectoryChanged(TOxaDirectoryContentObject* directory, TOxaDirectoryChange kind);
  virtual void Refresh();

 protected:
  // The viewer, or the assertion "No ContentViewer assigned".
  TOxaDirectoryContentViewer& mustHaveViewer() const;
  QPointer<TOxaDirectoryContentViewer> m_viewer;
};

class TOxaDirectoryNavigatorUpBtn : public TOxaDirectoryNavigator {
  Q_OBJECT
 public:
  explicit TOxaDirectoryNavigatorUpBtn(QWidget* parent = nullptr);
  QToolButton* Button() const { return m_button; }

 private:
  QToolButton* m_button;
};

class TOxaDirectoryNavigatorComboBox : public TOxaDirectoryNavigator {
  Q_OBJECT
 public:
  explicit TOxaDirectoryNavigatorComboBox(QWidget* parent = nullptr);
  QComboBox* ComboBox() const { return m_combo; }
  void Refresh() override;
  void DirectoryChanged(TOxaDirectoryContentObject* directory, TOxaDirectoryChange kind) override;

 private:
  int indexOf(TOxaDirectoryContentObject* directory) const;
  QComboBox* m_combo;
  std::vector<IOxaDirectoryContentObjectPtr> m_path;
};

class TOxaDirectoryNavigatorTreeView : public TOxaDirectoryNavigator, public IOxaDirectoryOperationTarget {
  Q_OBJECT
 public:
  explicit TOxaDirectoryNavigatorTreeView(QWidget* parent = nullptr);
  QTreeWidget* Tree() const { return m_tree; }
  IOxaDirectoryContentViewerOperations& Operations() { return *m_operations; }
  void SetOnObjectOperation(TOxaOperationObjectEvent event) { m_operations->SetOnObjectOperation(std::move(event)); }
  // The tree's drag events, each with the navigator as sender. A start handler may supply a drag
  // object of its own; a drop handler that sets Handled keeps the drop from doing anything more.
  void SetOnStartDrag(TOxaStartDragEvent event) { m_onStartDrag = std::move(event); }
  void SetOnDragOver(TOxaDragOverEvent event) { m_onDragOver = std::move(event); }
  void SetOnDragDrop(TOxaDirectoryDragDropEvent event) { m_onDragDrop = std::move(event); }
  void SetOnEndDrag(TOxaEndDragEvent event) { m_onEndDrag = std::move(event); }
  // Runs before a drop operation of the tree; Handled keeps the target's own DropObjects from
  // running.
  void SetOnDropObjectOperation(TOxaDirectoryOperationDropObjectsEvent event);
  // The delay between a change of the selected node and showing its directory.
  int ChangeDelay() const { return m_changeTimer.interval(); }

  void Refresh() override;
  void DirectoryChanged(TOxaDirectoryContentObject* directory, TOxaDirectoryChange kind) override;

  TOxaDirectoryContentObject* ObjectAt(int x, int y) override;
  // OnObjectOperation first; when not handled exploring shows the directory in the viewer,
  // deleting deletes it through the directory controller, anything else is the node's own.
  void ExecuteObjectOperation(TOxaDirectoryContentObject* node, TOxaDirectoryOperation* operation) override;
  void ExecuteOperation(TOxaDirectoryOperation*) override {}

  // The tree item of the directory, when it is in the tree; null otherwise.
  QTreeWidgetItem* ItemOf(TOxaDirectoryContentObject* directory) const;
  TOxaDirectoryObject* DirectoryOf(QTreeWidgetItem* item) const;
  // Adds a child item for each sub-directory of the item's directory that has none yet.
  void LoadChildren(QTreeWidgetItem* item);
  // The rectangle of the directory's item in the navigator's coordinates.
  QRect ItemRect(TOxaDirectoryContentObject* directory) const;
  // Builds the context menu of the item's directory; answers it.
  QMenu* BuildContextMenu(QTreeWidgetItem* item);
  // Starts a drag of the pressed directory with the button.
  void startDrag(Qt::MouseButton button);
  // The item shown as the target of a right-button press, a menu or a drop; null when none is.
  QTreeWidgetItem* DropHighlighted() const;

 private:
  friend class TOxaNavigatorTreeEvents;
  // Shows the item (null: none) as the target, as a selected item looks.
  void setDropHighlight(QTreeWidgetItem* item);
  QTreeWidgetItem* addItem(QTreeWidgetItem* parent, TOxaDirectoryObject* directory);
  QTreeWidgetItem* childOf(QTreeWidgetItem* parent, TOxaDirectoryContentObject* directory) const;
  // The item of each directory on the path from the root to the directory; null where missing.
  QTreeWidgetItem* findPath(TOxaDirectoryContentObject* directory, bool load);
  void selectionDelayed();
  void rename(QTreeWidgetItem* item);

  QTreeWidget* m_tree;
  TOxaDirectoryContentViewerOperationsImp* m_operations;
  QTimer m_changeTimer;
  QTreeWidgetItem* m_pressedItem = nullptr;
  // Kept by its place in the model: the operation a menu runs may remove the item.
  QPersistentModelIndex m_dropHighlight;
  bool m_updating = false;
  bool m_dragging = false;
  TOxaStartDragEvent m_onStartDrag;
  TOxaDragOverEvent m_onDragOver;
  TOxaDirectoryDragDropEvent m_onDragDrop;
  TOxaEndDragEvent m_onEndDrag;
};

}  // namespace oxa
