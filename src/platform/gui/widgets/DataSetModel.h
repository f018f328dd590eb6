#pragma once
// A Qt item model over a data set, for QTableView and QTreeView: one column per visible field
// with the field's display label as caption, rows fetched on demand as the view scrolls, edits
// written back through the data set, and pictures in byte fields shown as pictures.

#include "oxa_platform_gui_export.h"
#include "db/DataSet.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QCache>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <vector>

namespace oxa::widgets {

class OXA_PLATFORM_GUI_EXPORT DataSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataSetModel(db::DataSet* dataSet = nullptr, QObject* parent = nullptr);
  ~DataSetModel() override;

  void setDataSet(db::DataSet* dataSet);
  db::DataSet* dataSet() const { return m_ds.data(); }

  // Rows asked of the data set per fetchMore; 0: the larger of its read buffer and 100.
  void setFetchSize(int rows) { m_fetchSize = rows; }
  int fetchSize() const;
  // setData posts at once (the default); otherwise the record stays in edit state until the
  // data set moves or is posted.
  void setPostOnEdit(bool on) { m_postOnEdit = on; }
  bool postOnEdit() const { return m_postOnEdit; }
  // Pictures are scaled to fit this size.
  void setPictureSize(const QSize& size);
  QSize pictureSize() const { return m_pictureSize; }
  // Hidden fields get columns too.
  void setShowHiddenFields(bool on);

  // The data set's field shown in a column, -1 for none; and the column of a field by name.
  int fieldOfColumn(int column) const;
  int columnOfField(const QString& name) const;
  QString lastError() const { return m_lastError; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 Q_SIGNALS:
  // A write or fetch the data set refused, with its message. A refused post leaves the record
  // in edit state with what was typed.
  void errorOccurred(const QString& message);

 private:
  void rebuildColumns();
  void connectDataSet();
  QVariant picture(int row, int field) const;
  QString displayText(int row, const db::Field& f) const;

  QPointer<db::DataSet> m_ds;
  std::vector<int> m_columns;  // field per column
  int m_rows = 0;              // as the views were last told
  int m_fetchSize = 0;
  bool m_postOnEdit = true;
  bool m_showHidden = false;
  bool m_resetting = false;
  QSize m_pictureSize{64, 64};
  QString m_lastError;
  mutable QCache<qint64, QImage> m_pictures;
};

}  // namespace oxa::widgets
