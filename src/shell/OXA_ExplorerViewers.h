#pragma once
// What the explorer's controls answer to each other: the events a content viewer publishes, the
// operation target a viewer or navigator is for its menus and drops, and the operations object
// that builds the pop-up menus of operations and decides what a drop does.
//
// The classes are in OXA_Explorer_ImpDrop.h (drop handling, the drag object of explorer nodes,
// the save-into-one-list action), OXA_Explorer_ImpViewers.h (content viewers),
// OXA_Explorer_ImpNavigators.h (up button, path combo box, directory tree),
// OXA_Explorer_ImpWindow.h (explorer window, open and save dialogs, their actions) and
// OXA_Explorer_ImpOutBar.h (the navigator bar's groups). All of it runs on the main thread.

#include "OXA_Explorer.h"
#include "OXA_Basis.h"

#include <functional>

class QMenu;
class QAction;

namespace oxa {

struct TOxaDroppedObjects;

// Events that carry a Handled flag run before the built-in behaviour, which runs only when no
// handler set it.
using TOxaOperationEvent = std::function<void(QObject* sender, TOxaDirectoryOperation* operation, bool& handled)>;
using TOxaOperationObjectEvent = std::function<void(QObject* sender, TOxaDirectoryContentObject* node,
                                                    TOxaDirectoryOperation* operation, bool& handled)>;
// A drop at client point x, y of the control; source is the drag object.
using TOxaDirectoryDragDropEvent = std::function<void(QObject* sender, QObject* source, int x, int y, bool& handled)>;
using TOxaDirectoryOperationDropObjectsEvent =
    std::function<void(QObject* sender, TOxaDirectoryContentObject* target, const TOxaDroppedObjects& dropped,
                       TOxaDirectoryOperation* operation, bool& handled)>;
using TOxaDirectorySelectObjectEvent =
    std::function<void(QObject* sender, TOxaDirectoryContentObject* node, bool selected)>;
using TBuildObjectOperationListEvent = std::function<void(QObject* sender, TOxaDirectoryOperations& operations)>;
using TOxaNotifyEvent = std::function<void(QObject* sender)>;
// A drag over client point x, y; accept comes with the built-in answer and may be changed.
using TOxaDragOverEvent = std::function<void(QObject* sender, QObject* source, int x, int y, bool& accept)>;
// A drag starts; a handler may supply its own drag object (a TOxaDragControlObject made with new).
using TOxaStartDragEvent = std::function<void(QObject* sender, QObject*& dragObject)>;
// A drag ended; target is the control that took it (null when none did).
using TOxaEndDragEvent = std::function<void(QObject* sender, QObject* target)>;

// What a control offers its menus and drops: the node at a client point, and running operations.
class IOxaDirectoryOperationTarget {
 public:
  virtual ~IOxaDirectoryOperationTarget() = default;
  // The node at the client point (a list viewer answers its shown directory where no item is).
  virtual TOxaDirectoryContentObject* ObjectAt(int x, int y) = 0;
  virtual void ExecuteObjectOperation(TOxaDirectoryContentObject* node, TOxaDirectoryOperation* operation) = 0;
  // Runs an operation for the control itself and for each selected node.
  virtual void ExecuteOperation(TOxaDirectoryOperation* operation) = 0;
};

// The operations object of a content viewer: builds its menus of operations, runs the one a user
// picks and decides what a drop on the viewer does.
class IOxaDirectoryContentViewerOperations {
 public:
  virtual ~IOxaDirectoryContentViewerOperations() = default;
  virtual QMenu* GetPopupMenu() = 0;
  virtual TOxaDirectoryOperationDropObjectsEvent GetOnDropObjectOperation() = 0;
  virtual void SetOnDropObjectOperation(TOxaDirectoryOperationDropObjectsEvent event) = 0;
  virtual TOxaDirectoryDragDropEvent GetOnDragDrop() = 0;
  virtual void SetOnDragDrop(TOxaDirectoryDragDropEvent event) = 0;
  // Kept here; the viewer calls it for the operations of single nodes.
  virtual TOxaOperationObjectEvent GetOnObjectOperation() = 0;
  virtual void SetOnObjectOperation(TOxaOperationObjectEvent event) = 0;
  // The operations of the viewer's context menu.
  virtual TOxaDirectoryOperations& GetOperations() = 0;
  // Replaces the list by a copy of the operations.
  virtual void SetOperations(const TOxaDirectoryOperations& operations) = 0;
  // Empties the menu and adds one entry per visible operation, in order (named as the operation,
  // its caption, enabled state and default shown); a click runs the handler with the entry.
  virtual void BuildOperationMenu(const TOxaDirectoryOperations& operations,
                                  const std::function<void(QAction*)>& clickHandler) = 0;
  // The click of an entry of the drop menu: runs the drop operation of that name on the target.
  virtual void DropMenuClick(QAction* item) = 0;
  // The click of an entry of the context menu: runs the operation of that name on the target, or
  // on the viewer and its selected nodes.
  virtual void OperationMenuClick(QAction* item) = 0;
  virtual void ExecuteDropOperation(TOxaDirectoryContentObject* target, const TOxaDroppedObjects& dropped,
                                    TOxaDirectoryOperation* operation) = 0;
  // A drop at client point x, y of the viewer's control, with the keys held at the drop.
  virtual void DragDrop(QObject* sender, QObject* source, int x, int y, TShiftState keys) = 0;
  // Empties the menu, forgets the target and empties the operations.
  virtual void Clear() = 0;
  // The node the last drop or menu was aimed at; null when none.
  virtual TOxaDirectoryContentObject* GetTarget() = 0;
  virtual void SetTarget(TOxaDirectoryContentObject* node) = 0;
};

}  // namespace oxa
