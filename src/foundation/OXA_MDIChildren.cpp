#include "OXA_MDIChildren.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace oxa {

QMdiArea* MainMDIArea() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(w)) {
      if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) return area;
      // The area may share the client area with the task bar and the navigator.
      if (main->centralWidget())
        if (auto* area = main->centralWidget()->findChild<QMdiArea*>()) return area;
    }
  return nullptr;
}

QMdiSubWindow* ShowMDIChild(QWidget* window) {
  if (!window) return nullptr;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
    sub->show();
    window->show();
    return sub;
  }
  QMdiArea* area = MainMDIArea();
  if (!area) {
    window->show();
    return nullptr;
  }
  // The sub-window takes over freeing on close, so that closing the window from inside (its own
  // close command) and from the frame both end with nothing left behind.
  QMdiSubWindow* sub = area->addSubWindow(window);
  sub->setWindowIcon(window->windowIcon());
  window->show();
  sub->show();
  return sub;
}

QWidget* MDIChildWindow(QWidget* subWindowOrWindow) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(subWindowOrWindow)) return sub->widget();
  return subWindowOrWindow;
}

}  // namespace oxa
