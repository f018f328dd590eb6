/*
 * Holds separate helpers for the framework's windows: greying out all but one control, a list of
 * named values, the state of a drag, and actions that step the viewer having the focus. The drag
 * helper shares one global pointer to the current drag object. The viewer actions follow the
 * focus: each change of it decides whether they are enabled, and triggering one looks the viewer
 * up again from the focused widget.
 */
#include "OXA_Basis_Imp.h"

#include <QtCore/QMetaObject>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace oxa {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// At most one drag object is current, and it is released with delete, so drag objects must be
// created with new.
TOxaDragControlObject* g_currentDrag = nullptr;
}  // namespace

// ---- Control disabler ---------------------------------------------------------------------------

TOXAControlDisabler::TOXAControlDisabler(QWidget* form, QWidget* control) {
  OXA_ASSERT(form != nullptr);
  OXA_ASSERT(control != nullptr);
  DisableAllExcept(form, control);
}

// Climbs from the control towards the form, disabling the siblings at each level. With an edit and
// a button in a panel, and a toolbar beside the panel, keeping the edit disables first the button,
// then the toolbar. The children of the kept control are not touched.
void TOXAControlDisabler::DisableAllExcept(QWidget* form, QWidget* control) {
  OXA_ASSERT(form != nullptr);
  OXA_ASSERT(control != nullptr);
  QWidget* current = control;
  // The walk stops at the form as well as at a window: a form docked in an MDI area or a splitter
  // has parents, and the windows beside it are not ours to grey out.
  while (current && current != form && !current->isWindow() && current->parentWidget()) {
    QWidget* parent = current->parentWidget();
    current->setEnabled(true);
    const auto siblings = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* sibling : siblings) {
      // Dialogs and other windows can be children too, but are left usable.
      if (sibling == current || sibling->isWindow()) continue;
      sibling->setEnabled(false);
      m_disabled.append(sibling);
    }
    current = parent;
  }
}

void TOXAControlDisabler::EnableControls() {
  // A widget destroyed in the meantime has turned its QPointer null and is passed over.
  for (const QPointer<QWidget>& w : std::as_const(m_disabled))
    if (w) w->setEnabled(true);
  m_disabled.clear();
}

// ---- Properties ---------------------------------------------------------------------------------

bool TOxaSimpleVariantProperty::IsNull() { return !VarHasValue(m_value); }

// Names match without regard to case and the first match wins. A miss gives nullptr, or an
// internal error when the property is required.
std::shared_ptr<IOxaProperty> TOxaProperties::FindProperty(const QString& name, bool required) {
  for (const auto& p : std::as_const(m_properties))
    if (p->GetName().compare(name, Qt::CaseInsensitive) == 0) return p;
  if (required)
    RaiseInternalError(QStringLiteral("Forventet å finne en egenskap med navn: ") + kCrLf + name + kCrLf +
                       QStringLiteral(", men fant ingen slik egenskap."));
  return nullptr;
}

std::shared_ptr<IOxaProperty> TOxaProperties::Property(int index) const {
  OXA_ASSERT(index >= 0 && index < m_properties.size());
  return m_properties[index];
}

QVariant TOxaProperties::GetValue(const QString& name) {
  const auto p = FindProperty(name, false);
  // Null, not Empty: the caller asked for a value that is not there.
  return p ? p->GetValue() : QVariant(QMetaType::fromType<std::nullptr_t>());
}

// An unknown name is added as a simple property, so setting never fails for want of one; reading
// an unknown name adds nothing.
void TOxaProperties::SetValue(const QString& name, const QVariant& value) {
  auto p = FindProperty(name, false);
  if (!p) {
    p = std::make_shared<TOxaSimpleVariantProperty>(name);
    m_properties.append(p);
  }
  p->SetValue(value);
}

bool TOxaProperties::IsNull(const QString& name) {
  const auto p = FindProperty(name, false);
  return p ? p->IsNull() : true;
}

// ---- Drag object -----------------------------------------------------------------------------------

TOxaDragControlObject::TOxaDragControlObject(QWidget* control)
    : CtrlCursor(crDrag), ShiftCursor(crDrag), ShiftCtrlCursor(crDrag), m_control(control) {
  delete g_currentDrag;  // clears g_currentDrag through the destructor
  g_currentDrag = this;
}

TOxaDragControlObject::~TOxaDragControlObject() {
  // An object that is no longer the current one must not clear its successor's pointer.
  if (g_currentDrag == this) g_currentDrag = nullptr;
}

TOxaDragControlObject* TOxaDragControlObject::Current() { return g_currentDrag; }

void TOxaDragControlObject::ClearCurrent() {
  delete g_currentDrag;
  g_currentDrag = nullptr;
}

int TOxaDragControlObject::GetKeyboardDragMode() {
  const Qt::KeyboardModifiers m = GetAsyncInputState().modifiers;
  const bool shift = m.testFlag(Qt::ShiftModifier);
  const bool ctrl = m.testFlag(Qt::ControlModifier);
  // Both keys are tested first, since either single test would also match them. Gives 1 for no
  // key, 2 for Shift, 3 for Ctrl and 4 for both.
  if (shift && ctrl) return 4;
  if (shift) return 2;
  if (ctrl) return 3;
  return 1;
}

QCursor TOxaDragControlObject::GetDragCursor(bool accepted, int x, int y) {
  if (!accepted) {
    // The handler hears of the fall to mode 0 once, not on every refused move, and its answer is
    // not used.
    if (OnModeChange && m_mode != 0) {
      bool accept = false;
      OnModeChange(*this, m_dropTarget, x, y, 0, accept);
    }
    m_mode = 0;
    return QCursor(crNoDrop);
  }
  // Mode 0 means that the keys play no part: there is no drop target, or keyboard modes are not
  // allowed.
  const int newMode = (m_dropTarget && KeyboardModesAllowed) ? GetKeyboardDragMode() : 0;
  if (OnModeChange && newMode != m_mode) {
    bool accept = false;
    OnModeChange(*this, m_dropTarget, x, y, newMode, accept);
    // The handler can refuse by leaving accept false, and the old mode then stays. Pressing Ctrl
    // in mode 1 asks for 3; if refused, m_mode remains 1 and the plain drag cursor is shown.
    if (accept) m_mode = quint8(newMode);
  } else {
    m_mode = quint8(newMode);
  }
  // Good for one call only: unless a target is set again, the next accepted call works out mode 0.
  m_dropTarget = nullptr;
  switch (m_mode) {
    case 2:
      return ShiftCursor;
    case 3:
      return CtrlCursor;
    case 4:
      return ShiftCtrlCursor;
    default:
      return QCursor(crDrag);
  }
}

// ---- Viewer actions ------------------------------------------------------------------------------

TOxaObjectViewerAction::TOxaObjectViewerAction(QObject* parent) : QAction(parent) {
  setEnabled(false);
  connect(this, &QAction::triggered, this, [this] { ExecuteTarget(QApplication::focusWidget()); });
  // Without an application object there is no focus to follow, and the action stays disabled until
  // UpdateTarget is called.
  if (qApp) connect(qApp, &QApplication::focusChanged, this, [this] { followFocus(); });
}

void TOxaObjectViewerAction::followFocus() { UpdateTarget(QApplication::focusWidget()); }

IOXAObjectViewer* TOxaObjectViewerAction::FindTargetViewer(QObject* target) {
  // The target itself counts, then each parent outwards, so the innermost viewer is found. A null
  // target, or one that is not a widget, gives nullptr.
  for (QWidget* w = qobject_cast<QWidget*>(target); w; w = w->parentWidget())
    if (auto* viewer = dynamic_cast<IOXAObjectViewer*>(w)) return viewer;
  return nullptr;
}

bool TOxaObjectViewerAction::HandlesTarget(QObject* target) const {
  IOXAObjectViewer* viewer = FindTargetViewer(target);
  // A viewer without a browser does not count as served, which leaves the action disabled there.
  return viewer && viewer->GetBrowser();
}

void TOxaObjectViewerAction::UpdateTarget(QObject* target) {
  // Disabled when it does not serve the focus, so that the shortcut reaches other actions.
  setEnabled(HandlesTarget(target));
}

void TOxaObjectViewerAction::ExecuteTarget(QObject* target) {
  IOXAObjectViewer* viewer = FindTargetViewer(target);
  // The beep means that a viewer was found but could not step; with no viewer nothing happens.
  if (viewer && !Step(*viewer)) {
    QApplication::beep();
    Q_EMIT beeped();
  }
}

TOxaObjectViewerActionNextObject::TOxaObjectViewerActionNextObject(QObject* parent)
    : TOxaObjectViewerAction(parent) {
  setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
}

TOxaObjectViewerActionPreviousObject::TOxaObjectViewerActionPreviousObject(QObject* parent)
    : TOxaObjectViewerAction(parent) {
  setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
}

// ---- Viewer helpers -------------------------------------------------------------------------------

QString GetViewerClassName(IOXAObjectViewer* viewer) {
  OXA_ASSERT(viewer != nullptr);
  QWidget* control = viewer->GetControl();
  OXA_ASSERT(control != nullptr);
  // The meta-object's name includes the namespace, as in "oxa::TOXAV_ToparkSak", and is that of
  // the nearest class declared with Q_OBJECT.
  return QString::fromLatin1(control->metaObject()->className());
}

}  // namespace oxa
