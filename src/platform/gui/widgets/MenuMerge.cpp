/*
 * Moves a child window's top-level menus into the main menu bar and back. Each menu's group number
 * is a property on its action and decides both what is hidden and where menus go in. The merger
 * lists what it inserted and what it hid, and Unmerge works from those lists.
 */
#include "widgets/MenuMerge.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace oxa::widgets {

namespace {
const char* const kGroup = "oxaMenuMergeGroup";
}

void SetMenuMergeGroup(QMenu* menu, int group) {
  if (menu) SetMenuMergeGroup(menu->menuAction(), group);
}

void SetMenuMergeGroup(QAction* menuAction, int group) {
  if (menuAction) menuAction->setProperty(kGroup, group);
}

int MenuMergeGroup(const QAction* menuAction) {
  const QVariant v = menuAction ? menuAction->property(kGroup) : QVariant();
  return v.isValid() ? v.toInt() : kDefaultChildMenuGroup;
}

QMenuBar* WindowMenuBar(QWidget* window) {
  return window ? window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TMenuMerger::~TMenuMerger() { Unmerge(); }

void TMenuMerger::Unmerge() {
  if (m_main) {
    for (const QPointer<QAction>& a : m_inserted)
      if (a) m_main->removeAction(a);
    for (const QPointer<QAction>& a : m_replaced)
      if (a) a->setVisible(true);
  }
  if (m_child) m_child->setVisible(true);
  m_inserted.clear();
  m_replaced.clear();
  m_child = nullptr;
}

void TMenuMerger::Merge(QMenuBar* childMenu) {
  // Merging the same bar again changes nothing, while null goes on to undo the merge.
  if (childMenu == m_child && childMenu) return;
  Unmerge();
  if (!m_main || !childMenu) return;
  m_child = childMenu;
  const QList<QAction*> childActions = childMenu->actions();
  // Main menus of a group the child has give way to the child's.
  QList<int> childGroups;
  for (QAction* a : childActions) childGroups << MenuMergeGroup(a);
  for (QAction* a : m_main->actions()) {
    // Menus already hidden are not listed, otherwise Unmerge would show them.
    if (!childGroups.contains(MenuMergeGroup(a)) || !a->isVisible()) continue;
    a->setVisible(false);
    m_replaced << a;
  }
  for (QAction* a : childActions) {
    const int group = MenuMergeGroup(a);
    QAction* before = nullptr;
    for (QAction* m : m_main->actions()) {
      // With main groups 10 and 90, a child menu of group 50 goes before 90, and a second one of
      // group 50 lands after the first. With no higher group, before stays null and the menu is
      // appended.
      if (MenuMergeGroup(m) > group) {
        before = m;
        break;
      }
    }
    m_main->insertAction(before, a);
    m_inserted << a;
  }
  childMenu->setVisible(false);
}

}  // namespace oxa::widgets
