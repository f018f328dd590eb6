/*
 * Works out which object a drag stands for, asks the node under the mouse whether it takes it, and
 * runs or offers that node's drop operations. While the mouse moves, AnswerDragOver gives the
 * answer; at the drop, HandDropToOperations passes source, point and keys to DragDrop. DragDrop
 * stores the target, the dropped objects and the offered operations in the operations object, then
 * either runs the default at once or shows the pop-up. A menu choice arrives later, after DragDrop
 * has returned, so DropMenuClick works from that stored state. Menu entries and operations are
 * tied together by name alone.
 */
#include "OXA_Explorer_ImpDrop.h"

#include "Exception.h"
#include "L1DebugWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>

namespace oxa {

namespace {

// The process id as decimal text, so process 4711 gives "4711"; two running instances have
// different ids.
QByteArray processStamp() { return QByteArray::number(QCoreApplication::applicationPid()); }

// The formats of the program's own drags whose drag object is the program's current one.
const QStringList& ownDragFormats() {
  static const QStringList formats{OxaDirectoryObjectsMimeType, QStringLiteral("application/x-oxa-table-objects-drag"),
                                   QStringLiteral("application/x-oxa-dragobject")};
  return formats;
}

}  // namespace

// ---- The drag object ----------------------------------------------------------------------------

TOxaDirectoryObjectDragObject::TOxaDirectoryObjectDragObject(QWidget* control, Qt::MouseButton button)
    : TOxaDragControlObject(control), ShiftState(GetCurrentShiftState()) {
  // The button is added to whatever was read at construction, and no flag is removed. DragDrop
  // later reads these bits to choose between the menu and the default operation.
  if (button == Qt::LeftButton) ShiftState |= ssLeft;
  if (button == Qt::RightButton) ShiftState |= ssRight;
  if (button == Qt::MiddleButton) ShiftState |= ssMiddle;
}

QMimeData* TOxaDirectoryObjectDragObject::NewMimeData() {
  auto* data = new QMimeData;
  // Only the stamp travels in the mime data. The nodes stay in Objects of the drag object and are
  // reached through Current().
  data->setData(OxaDirectoryObjectsMimeType, processStamp());
  return data;
}

QObject* DropSourceOf(const QMimeData* data, QObject* eventSource) {
  if (data)
    for (const QString& format : ownDragFormats())
      if (data->hasFormat(format)) {
        // A drag of rows names the process it came from; one of another instance is not ours.
        if (format != QLatin1String("application/x-oxa-dragobject") && data->data(format) != processStamp()) continue;
        // With no current drag object the search goes on and ends at the event's own source.
        if (QObject* current = TOxaDragControlObject::Current()) return current;
      }
  return eventSource;
}

TOxaDirectoryObjectDragObject* DirectoryDragOf(const QMimeData* data) {
  // A missing format gives an empty array, which never equals a process id, so this one comparison
  // covers both a missing format and another instance.
  if (!data || data->data(OxaDirectoryObjectsMimeType) != processStamp()) return nullptr;
  return dynamic_cast<TOxaDirectoryObjectDragObject*>(TOxaDragControlObject::Current());
}

// Mouse buttons are not part of the result; callers that need them add them from the drag object.
TShiftState ShiftKeysOf(Qt::KeyboardModifiers modifiers) {
  TShiftState keys;
  if (modifiers.testFlag(Qt::ShiftModifier)) keys |= ssShift;
  if (modifiers.testFlag(Qt::AltModifier)) keys |= ssAlt;
  if (modifiers.testFlag(Qt::ControlModifier)) keys |= ssCtrl;
  return keys;
}

void AnswerDragOver(QDragMoveEvent* event, QWidget* viewport, QWidget* control, const TOxaDragOverEvent& onDragOver) {
  QObject* source = DropSourceOf(event->mimeData(), event->source());
  // The event's point is relative to the viewport, but ObjectAt and the handler expect the
  // control's coordinates. With the viewport 24 pixels below the control's top, (10, 5) becomes
  // (10, 29).
  const QPoint p = viewport->mapTo(control, event->position().toPoint());
  TShiftState keys = ShiftKeysOf(event->modifiers());
  // Only the buttons come from the drag object; the keys are those held now. A right-button drag
  // begun with Ctrl, which has since been released, gives ssRight alone.
  if (auto* drag = dynamic_cast<TOxaDirectoryObjectDragObject*>(source))
    keys |= drag->ShiftState & (TShiftState(ssLeft) | ssRight | ssMiddle);
  bool accept = false;
  RunHandled([&] {
    auto* operationTarget = dynamic_cast<IOxaDirectoryOperationTarget*>(control);
    TOxaDirectoryContentObject* target = operationTarget ? operationTarget->ObjectAt(p.x(), p.y()) : nullptr;
    if (!target) return;
    accept = target->CanAcceptDrop(source, keys);
    // The handler comes after the node's own answer, so it has the last word, but it is not asked
    // where there is no node.
    if (onDragOver) onDragOver(control, source, p.x(), p.y(), accept);
  });
  if (accept) event->acceptProposedAction();
  else event->ignore();
}

void HandDropToOperations(QDropEvent* event, QWidget* viewport, QWidget* control,
                          IOxaDirectoryContentViewerOperations& operations) {
  // The drop is accepted before the operations run, so the drag's source gets the same answer
  // whatever they do.
  event->acceptProposedAction();
  const QPoint p = viewport->mapTo(control, event->position().toPoint());
  QObject* source = DropSourceOf(event->mimeData(), event->source());
  const TShiftState keys = ShiftKeysOf(event->modifiers());
  RunHandled([&] { operations.DragDrop(control, source, p.x(), p.y(), keys); });
}

// ---- Menus --------------------------------------------------------------------------------------

void FillOperationMenu(QMenu* menu, const TOxaDirectoryOperations& operations,
                       const std::function<void(QAction*)>& clickHandler) {
  // Entries are appended, so the caller must empty the menu and reset its default action first.
  for (int i = 0; i < operations.Count(); ++i) {
    TOxaDirectoryOperation* operation = operations.Items(i);
    if (!operation->Visible) continue;
    QAction* item = nullptr;
    if (operation->Name == OxaDirectoryOperationSplitter || operation->Caption == QLatin1String("-")) {
      item = menu->addSeparator();
    } else {
      item = menu->addAction(operation->Caption);
      // The handler is copied into the connection, because the click comes after this function has
      // returned. The menu owns the entry and is also the connection's context.
      if (clickHandler)
        QObject::connect(item, &QAction::triggered, menu,
                         [clickHandler, item] { RunHandled([&] { clickHandler(item); }); });
    }
    // The name is the key by which the click methods find the operation again; the entry holds no
    // pointer to it.
    item->setObjectName(operation->Name);
    item->setEnabled(operation->Enabled);
    // The first visible default that is no separator wins; a second one is ignored.
    if (operation->Default && !item->isSeparator() && !menu->defaultAction()) menu->setDefaultAction(item);
  }
}

// ---- The operations object ----------------------------------------------------------------------

TOxaDirectoryContentViewerOperationsImp::TOxaDirectoryContentViewerOperationsImp(QWidget* control)
    : QObject(control), m_control(control), m_popupMenu(new TOxaDirectoryContentViewerOperationsPopupMenu(control)) {
  OXA_ASSERT(control != nullptr);
  m_popupMenu->setObjectName(QStringLiteral("PopupMenu"));
}

TOxaDirectoryContentViewerOperationsImp::~TOxaDirectoryContentViewerOperationsImp() {
  DebugWindow().Print(QStringLiteral("Operations dør"));
}

void TOxaDirectoryContentViewerOperationsImp::SetOperations(const TOxaDirectoryOperations& operations) {
  // Clearing first would empty the source too if the list returned by GetOperations were passed
  // back in.
  if (&operations == &m_operations) return;
  m_operations.Clear();
  m_operations.Assign(operations);
}

void TOxaDirectoryContentViewerOperationsImp::BuildOperationMenu(const TOxaDirectoryOperations& operations,
                                                                 const std::function<void(QAction*)>& clickHandler) {
  // The target is left alone here, unlike in Clear: DragDrop has just set it, and DropMenuClick
  // needs it.
  m_popupMenu->clear();
  m_popupMenu->setDefaultAction(nullptr);
  FillOperationMenu(m_popupMenu, operations, clickHandler);
}

void TOxaDirectoryContentViewerOperationsImp::Clear() {
  m_popupMenu->clear();
  m_popupMenu->setDefaultAction(nullptr);
  m_popupMenu->SetTarget(nullptr);
  m_operations.Clear();
}

void TOxaDirectoryContentViewerOperationsImp::ExecuteDropOperation(TOxaDirectoryContentObject* target,
                                                                   const TOxaDroppedObjects& dropped,
                                                                   TOxaDirectoryOperation* operation) {
  if (!target) {
    DebugWindow().Print(QStringLiteral("Ingen objekt"));
    return;
  }
  // The handler is asked first; the target does its own drop only when handled is still false.
  bool handled = false;
  if (m_onDropObjectOperation) m_onDropObjectOperation(this, target, dropped, operation, handled);
  if (!handled) target->DropObjects(m_control, operation, dropped);
}

void TOxaDirectoryContentViewerOperationsImp::DropMenuClick(QAction* item) {
  OXA_ASSERT(item != nullptr);
  // The name is looked up in the drop operations, so an entry of another menu has no meaning here.
  OXA_ASSERT(item->parent() == m_popupMenu);
  TOxaDirectoryOperation* operation = m_dropOperations.FindByName(item->objectName());
  if (!operation) return;
  TOxaDroppedObjects dropped = m_dropped;
  if (m_foreignSource) dropped.DragObject = m_foreignSource.data();
  ExecuteDropOperation(m_popupMenu->Target(), dropped, operation);
}

void TOxaDirectoryContentViewerOperationsImp::OperationMenuClick(QAction* item) {
  OXA_ASSERT(item != nullptr);
  if (!m_onObjectOperation) return;
  // The entry must have been made from m_operations, since its name is looked up there.
  TOxaDirectoryOperation* operation = m_operations.FindByName(item->objectName());
  auto* target = dynamic_cast<IOxaDirectoryOperationTarget*>(m_control);
  if (!operation || !target) return;
  if (TOxaDirectoryContentObject* node = m_popupMenu->Target()) target->ExecuteObjectOperation(node, operation);
  else target->ExecuteOperation(operation);
}

void TOxaDirectoryContentViewerOperationsImp::DragDrop(QObject* sender, QObject* source, int x, int y,
                                                       TShiftState keys) {
  Q_UNUSED(sender);
  TShiftState shift = keys;
  bool handled = false;
  const QPoint screenPoint = m_control->mapToGlobal(QPoint(x, y));
  if (m_onDragDrop) {
    m_onDragDrop(this, source, x, y, handled);
    // A handled drop ends before the stored state changes, so LastDropped and DropOperations still
    // describe the drop before it.
    if (handled) return;
  }
  auto* drag = dynamic_cast<TOxaDirectoryObjectDragObject*>(source);
  if (drag) shift |= drag->ShiftState & (TShiftState(ssLeft) | ssRight | ssMiddle);
  else shift |= ssLeft;
  TOxaDirectoryContentObject* target = nullptr;
  if (auto* operationTarget = dynamic_cast<IOxaDirectoryOperationTarget*>(m_control))
    target = operationTarget->ObjectAt(x, y);
  // The menu keeps the node as a handle and resolves it at the click, so a node that has gone by
  // then gives null.
  m_popupMenu->SetTarget(target);
  m_dropOperations.Clear();
  if (drag) {
    m_dropped = {};
    m_foreignSource = nullptr;
    // Every handle is resolved before anything runs: a node that has gone stops the drop here.
    for (int i = 0; i < drag->Objects.Count(); ++i) {
      drag->Objects.Items(i)->GetObject();
      m_dropped.Nodes.push_back(drag->Objects.Items(i));
    }
  } else {
    m_dropped = {};
    m_dropped.DragObject = source;
    m_foreignSource = source;
  }
  if (target) target->BuildDropOperations(m_dropOperations, m_dropped, shift);
  // With operations A, B and C and B the default, DefaultIndex() is 1: a left-button drag runs B,
  // a right-button drag shows all three. Without a default the left button gets the menu too.
  if (shift.testFlag(ssRight) || m_dropOperations.DefaultIndex() < 0) {
    BuildOperationMenu(m_dropOperations, [this](QAction* item) { DropMenuClick(item); });
    // popup() returns at once; the choice comes in through DropMenuClick.
    if (!m_popupMenu->isEmpty()) m_popupMenu->popup(screenPoint);
  } else if (shift.testFlag(ssLeft)) {
    ExecuteDropOperation(target, m_dropped, m_dropOperations.Items(m_dropOperations.DefaultIndex()));
  }
}

// ---- The save-into-one-list action --------------------------------------------------------------

TOxaDirectoryContentObjectSaveInObjectAction::~TOxaDirectoryContentObjectSaveInObjectAction() {
  DebugWindow().Print(QStringLiteral("Sletter Action"));
}

}  // namespace oxa
