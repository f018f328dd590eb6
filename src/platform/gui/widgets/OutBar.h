#pragma once
// A bar of groups in the manner of an outlook bar: a column of group buttons, one group open at a
// time, each group holding one control (usually a list of icons) that fills it. The bar knows
// nothing of what its groups show; a program makes the control of each group through
// CreateGroupControl.

#include "oxa_platform_gui_export.h"
#include <QtWidgets/QListWidget>
#include <QtWidgets/QWidget>

class QToolBox;

namespace oxa::widgets {

class OXA_PLATFORM_GUI_EXPORT OutBar : public QWidget {
  Q_OBJECT
 public:
  explicit OutBar(QWidget* parent = nullptr);

  // Adds a group with the caption; its control comes from CreateGroupControl. Answers the control.
  QWidget* AddGroup(const QString& caption);
  // As AddGroup, at the index (appended when out of range).
  QWidget* InsertGroup(int index, const QString& caption);
  void RemoveGroup(int index);
  void ClearGroups();
  int GroupCount() const;
  QWidget* GroupControl(int index) const;
  QString GroupCaption(int index) const;
  void SetGroupCaption(int index, const QString& caption);
  int CurrentGroup() const;
  void SetCurrentGroup(int index);

 protected:
  // The control of a new group; the default is an empty list of large icons.
  virtual QWidget* CreateGroupControl(QWidget* parent);

 private:
  QToolBox* m_box;
};

// The list of a group: entries as large or small icons with their captions under or beside them,
// white on grey, one column, scrolling when they do not fit.
class OXA_PLATFORM_GUI_EXPORT OutBarList : public QListWidget {
  Q_OBJECT
 public:
  explicit OutBarList(QWidget* parent = nullptr);
  bool LargeIcons() const { return m_largeIcons; }
  void SetLargeIcons(bool large);

 private:
  bool m_largeIcons = true;
};

}  // namespace oxa::widgets
