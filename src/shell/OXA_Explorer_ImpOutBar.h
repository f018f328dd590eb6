#pragma once
// The navigator bar: a column of groups, one per favourite catalogue of the user, each group a
// content viewer listing that catalogue's contents as large or small icons; an entry runs its
// default operation on a click (or a double-click). The controllers keep each group's list in
// step, and drops and menus go through the same operations object as in the list viewer.

#include "OXA_Explorer_ImpViewers.h"
#include "widgets/OutBar.h"

namespace oxa {

class TOxaDirectoryDCOutBar;

enum class TOxaOutBarViewStyle { vsLargeIcons, vsSmallIcons };

class TOxaDirectoryDCOutBarVertListView : public TOxaDirectoryContentViewer {
  Q_OBJECT
 public:
  explicit TOxaDirectoryDCOutBarVertListView(TOxaDirectoryDCOutBar* bar, QWidget* parent = nullptr);

  widgets::OutBarList* List() const { return m_list; }
  bool HideDirectories() const { return m_hideDirectories; }
  // A new value lists the contents anew.
  void SetHideDirectories(bool hide);
  bool ExecuteOnClick = true;
  void SetViewStyle(TOxaOutBarViewStyle style);

  void SetDirectory(TOxaDirectoryObject* directory) override;
  void SetContentController(IOxaDirectoryContentControllerPtr controller) override;
  void Refresh() override;
  void ObjectAdded(TOxaDirectoryContentObject* node) override;
  void ObjectChanged(TOxaDirectoryContentObject* node) override;
  void ObjectRemoved(TOxaDirectoryContentObject* node) override;
  TOxaDirectoryContentObject* ObjectAt(int x, int y) override;
  // OnOperation, the content controller when not handled, then each selected node's object
  // operation from the first selected to the last.
  void ExecuteOperation(TOxaDirectoryOperation* operation) override;
  void ClearSelection() override;

  // The menu of the selected entries' operations followed by "Vis" and "Aktiviser".
  QMenu* BuildMenu();
  // Runs the first default entry of the menu.
  void RunDefault();
  QStringList ItemTexts() const;
  // The rectangle of the node's entry in the list's coordinates.
  QRect ItemRect(TOxaDirectoryContentObject* node) const;

 private:
  friend class TOxaOutBarListEvents;
  QListWidgetItem* itemOf(TOxaDirectoryContentObject* node) const;
  TOxaDirectoryContentObject* nodeOf(QListWidgetItem* item) const;
  void appendItem(TOxaDirectoryContentObject* node);

  TOxaDirectoryDCOutBar* m_bar;
  widgets::OutBarList* m_list;
  bool m_hideDirectories = false;
  bool m_refreshing = false;
};

class TOxaDirectoryDCOutBar : public widgets::OutBar {
  Q_OBJECT
 public:
  explicit TOxaDirectoryDCOutBar(QWidget* parent = nullptr);

  TOxaOutBarViewStyle ViewStyle() const { return m_viewStyle; }
  bool ExecuteOnClick() const { return m_executeOnClick; }
  bool HideDirectories() const { return m_hideDirectories; }
  // Each passes the value on to every group's list.
  void SetViewStyle(TOxaOutBarViewStyle style);
  void SetExecuteOnClick(bool on);
  void SetHideDirectories(bool hide);
  // The list of group i.
  TOxaDirectoryDCOutBarVertListView* GroupList(int index) const;

 protected:
  QWidget* CreateGroupControl(QWidget* parent) override;

 private:
  TOxaOutBarViewStyle m_viewStyle = TOxaOutBarViewStyle::vsLargeIcons;
  bool m_executeOnClick = true;
  bool m_hideDirectories = false;
};

}  // namespace oxa
