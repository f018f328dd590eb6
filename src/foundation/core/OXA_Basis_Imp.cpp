/*
 * Implements a property bag and the single current drag object. The bag is a list searched from
 * the front by name, and its reads, writes and null tests share that one lookup. The drag object
 * registers itself in g_currentDrag when built, which deletes its predecessor, and picks its
 * cursor from a mode that follows the held keys unless a callback refuses the change.
 */
#include "OXA_Basis_Imp.h"

#include <QtCore/QMetaObject>

namespace oxa {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
TOxaDragControlObject* g_currentDrag = nullptr;
}  // namespace

// ---- Properties ---------------------------------------------------------------------------------

bool TOxaSimpleVariantProperty::IsNull() { return !VarHasValue(m_value); }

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

// An unknown name is appended, so setting "a" after "A" overwrites the one entry, which keeps its
// place and the spelling "A".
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

TOxaDragControlObject::TOxaDragControlObject(QObject* control)
    : CtrlCursor(crDrag), ShiftCursor(crDrag), ShiftCtrlCursor(crDrag), m_control(control) {
  delete g_currentDrag;  // clears g_currentDrag through the destructor
  g_currentDrag = this;
}

TOxaDragControlObject::~TOxaDragControlObject() {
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
  if (shift && ctrl) return 4;
  if (shift) return 2;
  if (ctrl) return 3;
  return 1;
}

QCursor TOxaDragControlObject::GetDragCursor(bool accepted, int x, int y) {
  if (!accepted) {
    // The handler hears of the return to mode 0 only once, and its answer is not used because
    // m_mode is reset either way.
    if (OnModeChange && m_mode != 0) {
      bool accept = false;
      OnModeChange(*this, m_dropTarget, x, y, 0, accept);
    }
    m_mode = 0;
    return QCursor(crNoDrop);
  }
  const int newMode = (m_dropTarget && KeyboardModesAllowed) ? GetKeyboardDragMode() : 0;
  // The handler is asked only about a change, and a refusal keeps the old mode: with m_mode 1 and
  // Shift pressed, newMode is 2, but m_mode stays 1 and the next call with Shift held asks again.
  if (OnModeChange && newMode != m_mode) {
    bool accept = false;
    OnModeChange(*this, m_dropTarget, x, y, newMode, accept);
    if (accept) m_mode = quint8(newMode);
  } else {
    m_mode = quint8(newMode);
  }
  // The target serves one accepted call; unless it is set again before the next, newMode falls to
  // 0.
  m_dropTarget = nullptr;
  switch (m_mode) {
    case 2: return ShiftCursor;
    case 3: return CtrlCursor;
    case 4: return ShiftCtrlCursor;
    default: return QCursor(crDrag);
  }
}

}  // namespace oxa
