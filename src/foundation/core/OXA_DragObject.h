#pragma once
// The program's current drag object, which every drag inside the program carries and every drop
// target asks what was dragged.

#include "oxa_foundation_core_export.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QCursor>

#include <functional>

namespace oxa {

// The drag object of the framework's drags: the dragged control, the drop target last announced,
// and the drag mode that follows the keyboard (0 none, 1 plain, 2 Shift, 3 Ctrl, 4 Shift+Ctrl).
//
// At most one exists: each new drag object frees the previous one and becomes the current one, and
// it lives on after its drag until the next drag starts (a drop handler may still read it). The
// module owns it: make it with new and do not free it. Subclasses add contracts (the dragged
// objects); drop handlers find them with dynamic_cast on Current().
class OXA_FOUNDATION_CORE_EXPORT TOxaDragControlObject : public QObject {
  Q_OBJECT
 public:
  // Asked before the mode changes: the drag object, the drop target, the mouse position, the new
  // mode, and the answer (the callback sets it; it is false before the call).
  using ModeChangeCallback =
      std::function<void(TOxaDragControlObject& sender, QObject* target, int x, int y, int newMode, bool& accept)>;

  // The control is the widget the drag starts from (held as an object: the model needs no widgets).
  explicit TOxaDragControlObject(QObject* control);
  ~TOxaDragControlObject() override;

  static TOxaDragControlObject* Current();
  // Frees the current drag object, if any.
  static void ClearCurrent();

  QObject* Control() const { return m_control; }

  int Mode() const { return m_mode; }
  QCursor CtrlCursor;
  QCursor ShiftCursor;
  QCursor ShiftCtrlCursor;
  bool KeyboardModesAllowed = false;
  bool DropRefused = false;
  ModeChangeCallback OnModeChange;

  void SetDropTarget(QObject* target) { m_dropTarget = target; }
  QObject* DropTarget() const { return m_dropTarget; }

  // 4 for Shift and Ctrl, 2 for Shift, 3 for Ctrl, 1 for neither.
  static int GetKeyboardDragMode();

  // The cursor for the position: crNoDrop (Qt::ForbiddenCursor) when not accepted, else the
  // mode's cursor (crDrag, Qt::DragMoveCursor, for modes 0 and 1).
  QCursor GetDragCursor(bool accepted, int x, int y);

  static constexpr Qt::CursorShape crDrag = Qt::DragMoveCursor;
  static constexpr Qt::CursorShape crNoDrop = Qt::ForbiddenCursor;

 private:
  QPointer<QObject> m_control;
  quint8 m_mode = 0;
  QPointer<QObject> m_dropTarget;
};

}  // namespace oxa
