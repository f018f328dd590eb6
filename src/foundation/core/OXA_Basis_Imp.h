#pragma once
// The classes behind the contracts of OXA_Basis.h that need no windows: the wait token, the viewer
// argument, the property bag and the drag object. The window-bound ones are in OXA_Basis_ImpGUI.h.

#include "OXA_Basis.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QCursor>

namespace oxa {

// The framework's wait token.
class TOxaWait final : public IOxaWaitToken {
 public:
  TOxaWait();
  ~TOxaWait() override;
  TOxaWait(const TOxaWait&) = delete;
  TOxaWait& operator=(const TOxaWait&) = delete;
  void RestoreCursor() override;

 private:
  const bool m_counted;
};

class TOXAObjectViewerArgument final : public IOXAObjectViewerArgument {
 public:
  std::shared_ptr<IInterface> GetExtraArgument() override { return m_extra; }
  int GetInteger1() override { return m_integer1; }
  int GetInteger2() override { return m_integer2; }
  bool GetFlag() override { return m_flag; }
  void SetExtraArgument(std::shared_ptr<IInterface> argument) override { m_extra = std::move(argument); }
  void SetInteger1(int value) override { m_integer1 = value; }
  void SetInteger2(int value) override { m_integer2 = value; }
  void SetFlag(bool value) override { m_flag = value; }

 private:
  int m_integer1 = 0;
  std::shared_ptr<IInterface> m_extra;
  int m_integer2 = 0;
  bool m_flag = false;
};

class TOxaSimpleVariantProperty final : public IOxaProperty {
 public:
  explicit TOxaSimpleVariantProperty(const QString& name) : m_name(name) {}
  QString GetName() override { return m_name; }
  QVariant GetValue() override { return m_value; }
  bool IsNull() override;
  void SetValue(const QVariant& value) override { m_value = value; }

 private:
  const QString m_name;
  QVariant m_value;
};

class TOxaProperties final : public IOxaProperties {
 public:
  QVariant GetValue(const QString& name) override;
  void SetValue(const QString& name, const QVariant& value) override;
  bool IsNull(const QString& name) override;

  // The first property of that name (letter case ignored). When none is found: null, or with
  // required the internal error "Forventet å finne en egenskap med navn: ...".
  std::shared_ptr<IOxaProperty> FindProperty(const QString& name, bool required);
  int Count() const { return int(m_properties.size()); }
  std::shared_ptr<IOxaProperty> Property(int index) const;

 private:
  QList<std::shared_ptr<IOxaProperty>> m_properties;
};

// The drag object of the framework's drags: the dragged control, the drop target last announced,
// and the drag mode that follows the keyboard (0 none, 1 plain, 2 Shift, 3 Ctrl, 4 Shift+Ctrl).
//
// At most one exists: each new drag object frees the previous one and becomes the current one, and
// it lives on after its drag until the next drag starts (a drop handler may still read it). The
// module owns it: make it with new and do not free it. Subclasses add contracts (the dragged
// objects); drop handlers find them with dynamic_cast on Current().
class TOxaDragControlObject : public QObject {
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
