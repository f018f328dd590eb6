#include "OXA_MDIChildren.h"

#include "OXA_Application.h"
#include "OXA_Basis.h"

#include <QtCore/QTimer>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <algorithm>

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
  FitMDIChild(sub);
  return sub;
}

void FitMDIChild(QMdiSubWindow* sub) {
  if (!sub || !sub->mdiArea()) return;
  // A window's design size is only a start: it opens as large as its contents ask, and at least
  // three quarters of the area, so that no label or column is cut off; never larger than the area.
  // An area not shown yet has no size of its own to go by.
  QSize size = sub->size().expandedTo(sub->sizeHint()).expandedTo(sub->minimumSizeHint());
  const QSize room = sub->mdiArea()->viewport()->size();
  const bool known = sub->mdiArea()->isVisible() && !room.isEmpty();
  if (known) size = size.expandedTo(room * 3 / 4).boundedTo(room);
  if (sub->isMaximized()) return;
  sub->resize(size);
  // The area placed it; it is moved back in as far as it would reach out of the area.
  if (!known) return;
  QPoint at = sub->pos();
  at.setX(std::max(0, std::min(at.x(), room.width() - size.width())));
  at.setY(std::max(0, std::min(at.y(), room.height() - size.height())));
  sub->move(at);
}

QWidget* MDIChildWindow(QWidget* subWindowOrWindow) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(subWindowOrWindow)) return sub->widget();
  return subWindowOrWindow;
}

TOxaSizeMoveWatcher::~TOxaSizeMoveWatcher() { delete m_timer; }

void TOxaSizeMoveWatcher::Seen() {
  if (!m_timer) {
    m_timer = new QTimer(m_window);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kPauseMs);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
      m_inSizeMove = false;
      if (HasApplication()) RunHandled([this] { GetApplication()->GetEventHandlers()->NotifyExitSizeMove(m_window); });
    });
  }
  if (!m_inSizeMove) {
    m_inSizeMove = true;
    if (HasApplication()) RunHandled([this] { GetApplication()->GetEventHandlers()->NotifyEnterSizeMove(m_window); });
  }
  m_timer->start();
}

}  // namespace oxa
