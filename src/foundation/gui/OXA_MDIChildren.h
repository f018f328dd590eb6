#pragma once
#include "oxa_foundation_gui_export.h"
// The program's windows that live in the main window (the search window, the reference-table
// editor, the explorer windows, the progress windows of background jobs) open through here: as
// sub-windows of the main window's MDI area when there is a main window, as top-level windows
// otherwise (in tests and tools that run without the shell).

class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QWidget;

namespace oxa {

// The MDI area of the main window: the central widget of the first top-level main window that
// is one or holds one; null when there is none.
QMdiArea* MainMDIArea();

// Shows the window as an MDI child of the main window, or on its own when there is no main
// window. Answers the sub-window that holds it (null in the second case). A window that frees
// itself when closed takes its sub-window with it.
OXA_FOUNDATION_GUI_EXPORT QMdiSubWindow* ShowMDIChild(QWidget* window);

// Sizes a new sub-window: as its contents ask and at least three quarters of the area, within
// the area.
OXA_FOUNDATION_GUI_EXPORT void FitMDIChild(QMdiSubWindow* sub);

// The window a sub-window holds, or the window itself when it is not in an MDI area.
QWidget* MDIChildWindow(QWidget* subWindowOrWindow);

// Qt reports no begin and end of the user's dragging of a window's frame; a run of move and resize
// events of the frame stands in for it, ended by a pause. The application's event handlers hear of
// the run's begin and of its end, with the window; without an application nothing is told. The
// main window and the search window hold one each.
class OXA_FOUNDATION_GUI_EXPORT TOxaSizeMoveWatcher {
 public:
  static constexpr int kPauseMs = 300;
  explicit TOxaSizeMoveWatcher(QWidget* window) : m_window(window) {}
  ~TOxaSizeMoveWatcher();
  TOxaSizeMoveWatcher(const TOxaSizeMoveWatcher&) = delete;
  TOxaSizeMoveWatcher& operator=(const TOxaSizeMoveWatcher&) = delete;

  // A move or resize of the window's frame.
  void Seen();
  bool InSizeMove() const { return m_inSizeMove; }

 private:
  QWidget* m_window;
  // A child of the window, so that a test waits for the run's end as for the window's timers.
  QTimer* m_timer = nullptr;
  bool m_inSizeMove = false;
};

}  // namespace oxa
