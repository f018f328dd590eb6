#pragma once
// The window-bound classes behind the contracts of OXA_Basis.h: the program's application object
// and the control disabler. The viewer's next/previous actions are in OXA_ViewerActions.h.

#include "OXA_Basis.h"
#include "OXA_ViewerActions.h"
#include "oxa_foundation_gui_export.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace oxa {

// The program's application object: an error that reaches the event loop goes to HandleException
// (the silent abort shows nothing) instead of ending the program.
class TOxaApplication : public QApplication {
  Q_OBJECT
 public:
  TOxaApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

class OXA_FOUNDATION_GUI_EXPORT TOXAControlDisabler final : public IOXAControlDisabler {
 public:
  // Both must be given; disables everything on the form but the control at once.
  TOXAControlDisabler(QWidget* form, QWidget* control);
  // Frees the list without enabling anything: the owner calls EnableControls first.
  ~TOXAControlDisabler() override = default;

  void EnableControls() override;
  void DisableAllExcept(QWidget* form, QWidget* control) override;

  // The controls it disabled, in the order it disabled them (gone ones are null).
  QList<QPointer<QWidget>> DisabledControls() const { return m_disabled; }

 private:
  QList<QPointer<QWidget>> m_disabled;
};

}  // namespace oxa
