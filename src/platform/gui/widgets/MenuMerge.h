#pragma once
// Merging the menu of the active MDI child into the main window's menu bar, by group: every
// top-level menu carries a group number (SetMenuMergeGroup). A child's menus of a group that the
// main menu also has take the place of the main menu's menus of that group while the child is
// active; the child's other menus go in among the main menus in the order of their groups, after
// the main menus of a lower or equal group. The child's own menu bar is hidden while it is merged.

#include "oxa_platform_gui_export.h"
#include <QtCore/QList>
#include <QtCore/QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace oxa::widgets {

// Menus of a child that set no group of their own merge in this group.
constexpr int kDefaultChildMenuGroup = 40;

OXA_PLATFORM_GUI_EXPORT void SetMenuMergeGroup(QMenu* menu, int group);
OXA_PLATFORM_GUI_EXPORT void SetMenuMergeGroup(QAction* menuAction, int group);
// The group of a top-level menu (its menu action); kDefaultChildMenuGroup when none was set.
int MenuMergeGroup(const QAction* menuAction);

// The menu bar of a window: its direct child menu bar, or null.
OXA_PLATFORM_GUI_EXPORT QMenuBar* WindowMenuBar(QWidget* window);

class OXA_PLATFORM_GUI_EXPORT TMenuMerger {
 public:
  explicit TMenuMerger(QMenuBar* mainMenu) : m_main(mainMenu) {}
  ~TMenuMerger();
  TMenuMerger(const TMenuMerger&) = delete;
  TMenuMerger& operator=(const TMenuMerger&) = delete;

  // Merges the child's menu bar (null: only takes the previous merge back).
  void Merge(QMenuBar* childMenu);
  void Unmerge();
  QMenuBar* Merged() const { return m_child.data(); }

 private:
  QPointer<QMenuBar> m_main;
  QPointer<QMenuBar> m_child;
  QList<QPointer<QAction>> m_inserted;
  QList<QPointer<QAction>> m_replaced;
};

}  // namespace oxa::widgets
