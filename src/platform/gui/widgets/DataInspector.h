#pragma once
// The data inspector: the fields of a data set's current record, one row each, the field's display
// label beside its value. It follows the data set: another current record shows at once, and what
// is written elsewhere (a grid on the same data set) shows here too. With editing on, a value typed
// into a row goes into the record through the data set and is posted as the row is left, as the
// result grid posts its cells; fields the data set may not write stay read-only.

#include "oxa_platform_gui_export.h"
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QTreeView;

namespace oxa::db {
class DataSet;
}

namespace oxa::widgets {

class DataInspectorModel;
class DataSetModel;

class OXA_PLATFORM_GUI_EXPORT DataInspector : public QWidget {
  Q_OBJECT
 public:
  explicit DataInspector(QWidget* parent = nullptr);
  ~DataInspector() override;

  // The data set shown; the inspector does not own it.
  void setDataSet(db::DataSet* dataSet);
  db::DataSet* dataSet() const;

  // Typing into the values (off by default).
  void setEditable(bool on);
  bool editable() const { return m_editable; }

  // The rows: the visible fields of the data set, in its order.
  int rowCount() const;
  int rowOfField(const QString& fieldName) const;
  QString fieldNameOfRow(int row) const;
  QString caption(int row) const;
  // The value as the row shows it.
  QString text(int row) const;
  // Whether the user may type into the row now.
  bool rowEditable(int row) const;

  // Shows the rows anew, after the fields' labels or flags were changed.
  void refresh();

  // Takes what is typed in an open editor into its field; false when the data set refused it (the
  // refusal is told by writeRefused).
  bool postEditor();

  QTreeView* view() const;

 Q_SIGNALS:
  // The data set refused what was typed into a row, with its message. Without a receiver the
  // refusal goes to the program's error routine.
  void writeRefused(const QString& message);

 private:
  // The user typed into a value: the record goes into edit state.
  void startEdit();
  void refuse(const QString& message);
  class View;
  View* m_view;
  DataSetModel* m_source;
  DataInspectorModel* m_model;
  bool m_editable = false;
  bool m_refused = false;
};

}  // namespace oxa::widgets
