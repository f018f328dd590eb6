/*
 * Turns errors from event handling into handled ones, greys out a form around one control, and
 * steps an object viewer from the keyboard. The disabler records the widgets it disables, and
 * EnableControls works from that list alone. The viewer actions start disabled and are judged anew
 * when the focus moves, by looking for a viewer at or above the focused widget. A trigger repeats
 * that search before it calls Step.
 */
#include "OXA_Basis_ImpGUI.h"
#include "OXA_BasisDialogs.h"

#include <QtGui/QKeySequence>

namespace oxa {

// ---- Application ----------------------------------------------------------------------------------

bool TOxaApplication::notify(QObject* receiver, QEvent* event) {
  // When the handler throws, the assignment is skipped, and Qt is told that the event was not
  // handled.
  bool result = false;
  RunHandled([&] { result = QApplication::notify(receiver, event); });
  return result;
}

// ---- Control disabler ---------------------------------------------------------------------------

TOXAControlDisabler::TOXAControlDisabler(QWidget* form, QWidget* control) {
  OXA_ASSERT(form != nullptr);
  OXA_ASSERT(control != nullptr);
  DisableAllExcept(form, control);
}

void TOXAControlDisabler::DisableAllExcept(QWidget* form, QWidget* control) {
  OXA_ASSERT(form != nullptr);
  OXA_ASSERT(control != nullptr);
  // With a control in a panel on the form, the first round disables the control's siblings in the
  // panel, the second the panel's siblings on the form; then current is the form and the walk
  // ends.
  QWidget* current = control;
  // The walk stops at the form as well as at a window: a form docked in an MDI area or a splitter
  // has parents, and the windows beside it are not ours to grey out.
  while (current && current != form && !current->isWindow() && current->parentWidget()) {
    QWidget* parent = current->parentWidget();
    // The branch down to the control must stay enabled, since a Qt widget is disabled along with
    // its parent.
    current->setEnabled(true);
    const auto siblings = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* sibling : siblings) {
      // Dialogs and other windows can be direct children too; they are left as they are.
      if (sibling == current || sibling->isWindow()) continue;
      sibling->setEnabled(false);
      m_disabled.append(sibling);
    }
    current = parent;
  }
}

void TOXAControlDisabler::EnableControls() {
  // A control destroyed in the meantime has become null here and is skipped.
  for (const QPointer<QWidget>& w : std::as_const(m_disabled))
    if (w) w->setEnabled(true);
  // With the list empty, a second call does nothing.
  m_disabled.clear();
}

// ---- Viewer actions ------------------------------------------------------------------------------

TOxaObjectViewerAction::TOxaObjectViewerAction(QObject* parent) : QAction(parent) {
  setEnabled(false);
  connect(this, &QAction::triggered, this, [this] { ExecuteTarget(QApplication::focusWidget()); });
  if (qApp) connect(qApp, &QApplication::focusChanged, this, [this] { followFocus(); });
}

void TOxaObjectViewerAction::followFocus() { UpdateTarget(QApplication::focusWidget()); }

IOXAObjectViewer* TOxaObjectViewerAction::FindTargetViewer(QObject* target) {
  // The target itself is tried first, then its parents, so the innermost viewer wins. A null
  // target, or one that is not a widget, gives null.
  for (QWidget* w = qobject_cast<QWidget*>(target); w; w = w->parentWidget())
    if (auto* viewer = dynamic_cast<IOXAObjectViewer*>(w)) return viewer;
  return nullptr;
}

bool TOxaObjectViewerAction::HandlesTarget(QObject* target) const {
  IOXAObjectViewer* viewer = FindTargetViewer(target);
  return viewer && viewer->GetBrowser();
}

void TOxaObjectViewerAction::UpdateTarget(QObject* target) {
  // Disabled when it does not serve the focus, so that the shortcut reaches other actions.
  setEnabled(HandlesTarget(target));
}

void TOxaObjectViewerAction::ExecuteTarget(QObject* target) {
  IOXAObjectViewer* viewer = FindTargetViewer(target);
  // Without a viewer nothing happens; the beep and the signal come only when Step answers false.
  if (viewer && !Step(*viewer)) {
    QApplication::beep();
    Q_EMIT beeped();
  }
}

TOxaObjectViewerActionNextObject::TOxaObjectViewerActionNextObject(QObject* parent) : TOxaObjectViewerAction(parent) {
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
  return QString::fromLatin1(control->metaObject()->className());
}

std::shared_ptr<IOXAControlDisabler> CreateControlDisabler(QWidget* form, QWidget* control) {
  return std::make_shared<TOXAControlDisabler>(form, control);
}

}  // namespace oxa
