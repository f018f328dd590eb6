#pragma once
// Drop handling and the operation pop-up of the explorer's content viewers, the drag object that
// carries explorer nodes, and the action that saves objects into one fixed list.
//
// A drop is decided by the node under the mouse, by what is dropped (explorer nodes, or a drag
// object of another window such as rows of a search window), by the mouse button the drag began
// with and by the keys held at the drop: explorer nodes dragged with the right button always give
// the menu of what the target offers; with the left button the target's default drop operation
// runs at once, or the menu pops up when it has none; a foreign drag counts as a left-button drag.

#include "OXA_ExplorerViewers.h"
#include "OXA_Explorer_Imp.h"
#include "OXA_DragObject.h"
#include "Oxa_Actions.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

class QMimeData;
class QDragMoveEvent;
class QDropEvent;

namespace oxa {

// The format of the mime data of a drag of explorer nodes; its value is the process id, so that
// only a drag of this program is taken for one.
inline const QString OxaDirectoryObjectsMimeType = QStringLiteral("application/x-oxa-directory-objects");

// A drag of explorer nodes: the handles of the dragged nodes, and the keys and buttons held when
// the drag started. Made with new; the program keeps it as its current drag object until the next
// drag starts (see TOxaDragControlObject).
class TOxaDirectoryObjectDragObject : public TOxaDragControlObject {
  Q_OBJECT
 public:
  // button is the button the drag started with (added to the shift state read now).
  TOxaDirectoryObjectDragObject(QWidget* control, Qt::MouseButton button);
  TOxaDirectoryContentInterfaceList Objects;
  TShiftState ShiftState;
  // The mime data that stands for this drag.
  static QMimeData* NewMimeData();
};

// The drag object a drop carries: the program's current drag object for its own drags (explorer
// nodes, rows and trees of search windows), else the widget the drag came from (null from
// another program).
QObject* DropSourceOf(const QMimeData* data, QObject* eventSource);
// The current explorer drag, when the mime data is that of one; else null.
TOxaDirectoryObjectDragObject* DirectoryDragOf(const QMimeData* data);

// The keys of Qt's modifiers as a shift state.
TShiftState ShiftKeysOf(Qt::KeyboardModifiers modifiers);

// Answers a drag over the viewport of a viewer's control (an IOxaDirectoryOperationTarget): the
// node at the point (the shown directory where no item is) says whether it takes the drag, then
// the handler may change the answer; without a node nothing is taken.
void AnswerDragOver(QDragMoveEvent* event, QWidget* viewport, QWidget* control, const TOxaDragOverEvent& onDragOver);
// Hands a drop on the viewport of a viewer's control to its operations object.
void HandDropToOperations(QDropEvent* event, QWidget* viewport, QWidget* control,
                          IOxaDirectoryContentViewerOperations& operations);

// The drop menu and the context menu of a viewer; the node the last drop was aimed at.
class TOxaDirectoryContentViewerOperationsPopupMenu : public QMenu {
  Q_OBJECT
 public:
  using QMenu::QMenu;
  TOxaDirectoryContentObject* Target() const { return m_target ? m_target->FindObject() : nullptr; }
  void SetTarget(TOxaDirectoryContentObject* node) { m_target = node ? node->GetInterface() : nullptr; }

 private:
  IOxaDirectoryContentObjectPtr m_target;
};

// The operations object a content viewer makes for its control (the control owns it).
class TOxaDirectoryContentViewerOperationsImp : public QObject, public IOxaDirectoryContentViewerOperations {
  Q_OBJECT
 public:
  explicit TOxaDirectoryContentViewerOperationsImp(QWidget* control);
  ~TOxaDirectoryContentViewerOperationsImp() override;

  QMenu* GetPopupMenu() override { return m_popupMenu; }
  TOxaDirectoryOperationDropObjectsEvent GetOnDropObjectOperation() override { return m_onDropObjectOperation; }
  void SetOnDropObjectOperation(TOxaDirectoryOperationDropObjectsEvent event) override {
    m_onDropObjectOperation = std::move(event);
  }
  TOxaDirectoryDragDropEvent GetOnDragDrop() override { return m_onDragDrop; }
  void SetOnDragDrop(TOxaDirectoryDragDropEvent event) override { m_onDragDrop = std::move(event); }
  TOxaOperationObjectEvent GetOnObjectOperation() override { return m_onObjectOperation; }
  void SetOnObjectOperation(TOxaOperationObjectEvent event) override { m_onObjectOperation = std::move(event); }
  TOxaDirectoryOperations& GetOperations() override { return m_operations; }
  void SetOperations(const TOxaDirectoryOperations& operations) override;
  void BuildOperationMenu(const TOxaDirectoryOperations& operations,
                          const std::function<void(QAction*)>& clickHandler) override;
  void DropMenuClick(QAction* item) override;
  void OperationMenuClick(QAction* item) override;
  void ExecuteDropOperation(TOxaDirectoryContentObject* target, const TOxaDroppedObjects& dropped,
                            TOxaDirectoryOperation* operation) override;
  void DragDrop(QObject* sender, QObject* source, int x, int y, TShiftState keys) override;
  void Clear() override;
  TOxaDirectoryContentObject* GetTarget() override { return m_popupMenu->Target(); }
  void SetTarget(TOxaDirectoryContentObject* node) override { m_popupMenu->SetTarget(node); }

  // What the last drop offered and carried.
  TOxaDirectoryOperations& DropOperations() { return m_dropOperations; }
  const TOxaDroppedObjects& LastDropped() const { return m_dropped; }

 private:
  QWidget* m_control;
  TOxaDirectoryContentViewerOperationsPopupMenu* m_popupMenu;
  TOxaDirectoryOperations m_operations;
  TOxaDirectoryOperations m_dropOperations;
  // Explorer nodes by their handles, or the foreign drag object (weak: the program frees it when
  // the next drag starts).
  TOxaDroppedObjects m_dropped;
  QPointer<QObject> m_foreignSource;
  TOxaDirectoryOperationDropObjectsEvent m_onDropObjectOperation;
  TOxaDirectoryDragDropEvent m_onDragDrop;
  TOxaOperationObjectEvent m_onObjectOperation;
};

// Fills a menu with one entry per visible operation: its caption (an operation "Splitter" or a
// caption "-" gives a separator), object name = the operation's name, enabled state, the default
// in bold. A click runs the handler with the entry.
void FillOperationMenu(QMenu* menu, const TOxaDirectoryOperations& operations,
                       const std::function<void(QAction*)>& clickHandler);

// The save button's entry for one saved list: saving through it puts the objects into that list.
class TOxaDirectoryContentObjectSaveInObjectAction : public TOxaAction {
  Q_OBJECT
 public:
  using TOxaAction::TOxaAction;
  ~TOxaDirectoryContentObjectSaveInObjectAction() override;
  void SetTargetObject(const IOxaDirectoryContentObjectPtr& handle) { m_target = handle; }
  IOxaDirectoryContentObjectPtr GetTargetObject() const { return m_target; }

 private:
  IOxaDirectoryContentObjectPtr m_target;
};

}  // namespace oxa
