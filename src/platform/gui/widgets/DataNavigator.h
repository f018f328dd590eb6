#pragma once
// The navigator bar of a data set: buttons to move among its records (first, prior, next, last),
// insert, delete, edit, post, cancel and refresh, each enabled when the data set's state allows it.

#include "oxa_platform_gui_export.h"
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QToolButton;

namespace oxa::db {
class DataSet;
}

namespace oxa::widgets {

class OXA_PLATFORM_GUI_EXPORT DataNavigator : public QWidget {
  Q_OBJECT
 public:
  enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

  explicit DataNavigator(QWidget* parent = nullptr);

  void setDataSet(db::DataSet* dataSet);
  db::DataSet* dataSet() const { return m_ds.data(); }
  // Which buttons show (all by default).
  void setVisibleButtons(const QList<Button>& buttons);
  QToolButton* button(Button which) const { return m_buttons[which]; }

  // How a command runs: the runner is handed the command and shows what it raises. Without one a
  // failure is told by failed().
  using Runner = std::function<void(const std::function<void()>&)>;
  void setRunner(Runner runner) { m_runner = std::move(runner); }
  // Asked before a record is deleted; without it, deleting asks nothing.
  void setConfirmDelete(std::function<bool()> confirm) { m_confirmDelete = std::move(confirm); }

  void updateButtons();
  // While held, the buttons keep their states and follow the data set once, at the last release.
  // A viewer stepping to the next record closes the data set and opens it again, and the buttons
  // would be disabled and enabled again on the way, each change painting them anew.
  void hold();
  void release();

 Q_SIGNALS:
  void failed(const QString& message);

 private:
  void run(Button which);

  QPointer<db::DataSet> m_ds;
  QToolButton* m_buttons[ButtonCount] = {};
  Runner m_runner;
  std::function<bool()> m_confirmDelete;
  QList<QMetaObject::Connection> m_connections;
  int m_held = 0;
  bool m_stale = false;
};

}  // namespace oxa::widgets
