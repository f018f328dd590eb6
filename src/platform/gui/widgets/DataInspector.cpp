#include "widgets/DataInspector.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "db/DataSet.h"
#include "widgets/DataSetModel.h"

#include <QtCore/QMetaMethod>
#include <QtGui/QPalette>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <functional>

namespace oxa::widgets {

namespace {
constexpr int kCaptionColumn = 0;
constexpr int kValueColumn = 1;
}  // namespace

// The record model of the data set turned on its side, for the current record alone: a row per
// column of the record model (a visible field), the caption in the first column and the cell of the
// current record in the second. Values, editability and writing are the record model's own, so the
// inspector shows, refuses and posts exactly as the grid does.
class DataInspectorModel final : public QAbstractTableModel {
 public:
  DataInspectorModel(DataSetModel* source, QObject* parent) : QAbstractTableModel(parent), m_source(source) {
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
      const int record = currentRecord();
      if (record >= from.row() && record <= to.row()) valuesChanged();
    });
    // Records coming or going may move the current one, or make it readable.
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { valuesChanged(); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { valuesChanged(); });
  }

  void setEditable(bool on) {
    m_editable = on;
    valuesChanged();
  }

  // The data set's current record as the record model knows it; -1 for none.
  int currentRecord() const {
    db::DataSet* ds = m_source->dataSet();
    if (!ds || !ds->active()) return -1;
    const int record = ds->recNo();
    return record >= 0 && record < m_source->rowCount() ? record : -1;
  }

  QModelIndex sourceIndex(const QModelIndex& index) const {
    const int record = currentRecord();
    if (!index.isValid() || index.column() != kValueColumn || record < 0) return {};
    return m_source->index(record, index.row());
  }

  bool fieldReadOnly(int row) const {
    db::DataSet* ds = m_source->dataSet();
    const db::Field* f = ds ? ds->field(m_source->fieldOfColumn(row)) : nullptr;
    return f && (f->readOnly() || f->kind() == db::FieldKind::Calculated);
  }

  // The row whose value is open in an editor (-1: none). Its value is not shown anew while the user
  // types: the view would put the record's value back into the editor.
  void setEditingRow(int row) { m_editingRow = row; }

  // Every value shown anew: another record, or another state of the data set.
  void valuesChanged() {
    const int rows = rowCount();
    if (m_editingRow < 0 || m_editingRow >= rows) {
      if (rows > 0) Q_EMIT dataChanged(index(0, 0), index(rows - 1, kValueColumn));
      return;
    }
    if (m_editingRow > 0) Q_EMIT dataChanged(index(0, 0), index(m_editingRow - 1, kValueColumn));
    Q_EMIT dataChanged(index(m_editingRow, kCaptionColumn), index(m_editingRow, kCaptionColumn));
    if (m_editingRow < rows - 1) Q_EMIT dataChanged(index(m_editingRow + 1, 0), index(rows - 1, kValueColumn));
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : m_source->columnCount();
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (index.column() == kCaptionColumn) {
      if (role == Qt::DisplayRole) return m_source->headerData(index.row(), Qt::Horizontal, Qt::DisplayRole);
      if (role == Qt::ToolTipRole) return m_source->headerData(index.row(), Qt::Horizontal, Qt::ToolTipRole);
      return {};
    }
    // Fields no one may change here are shown so, whether editing is on or not.
    if (role == Qt::ForegroundRole && fieldReadOnly(index.row()))
      return QPalette().brush(QPalette::Disabled, QPalette::Text);
    const QModelIndex source = sourceIndex(index);
    return source.isValid() ? m_source->data(source, role) : QVariant();
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    const QModelIndex source = sourceIndex(index);
    if (!source.isValid()) return fl;
    const Qt::ItemFlags editing = Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
    return m_editable ? fl | (m_source->flags(source) & editing) : fl;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!(flags(index) & Qt::ItemIsEditable)) return false;
    return m_source->setData(sourceIndex(index), value, role);
  }

 private:
  DataSetModel* m_source;
  bool m_editable = false;
  int m_editingRow = -1;
};

// The view, so that the inspector can take in or give up an open editor.
class DataInspector::View final : public QTreeView {
 public:
  using QTreeView::QTreeView;
  // Writes what the open editor holds into its field, and closes it.
  void commitOpenEditor() {
    QPointer<QWidget> editor = openEditor();
    if (!editor || m_committing) return;
    m_committing = true;
    commitData(editor);
    m_committing = false;
    if (editor && openEditor() == editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  bool editing() const { return state() == QAbstractItemView::EditingState; }
  // Closes the open editor without writing: what it holds belongs to a record no longer current.
  void discardOpenEditor() {
    if (m_committing) return;
    if (QWidget* editor = openEditor()) closeEditor(editor, QAbstractItemDelegate::NoHint);
  }

 private:
  QWidget* openEditor() const { return editing() ? indexWidget(currentIndex()) : nullptr; }
  bool m_committing = false;
};

namespace {
// The editors of the values: the first change typed into one starts the edit of the record, as a
// bound control does, so that the window knows of a change before it is posted.
class DataInspectorDelegate final : public QStyledItemDelegate {
 public:
  DataInspectorDelegate(QObject* parent, DataInspectorModel* model, std::function<void()> typed)
      : QStyledItemDelegate(parent), m_model(model), m_typed(std::move(typed)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (!editor) return editor;
    m_model->setEditingRow(index.row());
    // Spin boxes, date edits and editable lists type into a line of their own.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) line = editor->findChild<QLineEdit*>();
    if (line) connect(line, &QLineEdit::textEdited, editor, [typed = m_typed] { typed(); });
    return editor;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    m_model->setEditingRow(-1);
    QStyledItemDelegate::destroyEditor(editor, index);
  }

 private:
  DataInspectorModel* m_model;
  std::function<void()> m_typed;
};
}  // namespace

DataInspector::DataInspector(QWidget* parent)
    : QWidget(parent),
      m_view(new View(this)),
      m_source(new DataSetModel(nullptr, this)),
      m_model(new DataInspectorModel(m_source, this)) {
  m_view->setModel(m_model);
  m_view->setItemDelegate(new DataInspectorDelegate(m_view, m_model, [this] { startEdit(); }));
  m_view->setRootIsDecorated(false);
  m_view->setUniformRowHeights(true);
  m_view->setAlternatingRowColors(true);
  m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
  m_view->setSelectionMode(QAbstractItemView::SingleSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->header()->setSectionResizeMode(kCaptionColumn, QHeaderView::ResizeToContents);
  m_view->header()->setStretchLastSection(true);
  m_view->header()->hide();
  // A click on a caption means its value.
  connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (current.isValid() && current.column() == kCaptionColumn)
      m_view->setCurrentIndex(current.siblingAtColumn(kValueColumn));
  });
  // One click on a value opens it, the current one too (the view would wait for a second click).
  connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (m_editable && index.column() == kValueColumn && !m_view->editing()) m_view->edit(index);
  });
  connect(m_source, &DataSetModel::errorOccurred, this, [this](const QString& message) {
    m_refused = true;
    refuse(message);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
}

// The data set lets go first: an editor closed as the view goes writes nothing into it, and tells
// nothing to an inspector half gone.
DataInspector::~DataInspector() { setDataSet(nullptr); }

QTreeView* DataInspector::view() const { return m_view; }

void DataInspector::setDataSet(db::DataSet* dataSet) {
  if (m_source->dataSet()) disconnect(m_source->dataSet(), nullptr, this, nullptr);
  m_source->setDataSet(dataSet);
  if (!dataSet) return;
  // Moving to another record, and starting or ending an edit, show here at once.
  connect(dataSet, &db::DataSet::currentChanged, this, [this] {
    m_view->discardOpenEditor();
    m_model->valuesChanged();
  });
  connect(dataSet, &db::DataSet::stateChanged, this, [this] { m_model->valuesChanged(); });
}

db::DataSet* DataInspector::dataSet() const { return m_source->dataSet(); }

void DataInspector::setEditable(bool on) {
  if (m_editable == on) return;
  if (!on) m_view->commitOpenEditor();
  m_editable = on;
  m_model->setEditable(on);
  m_view->setEditTriggers(on ? QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

int DataInspector::rowCount() const { return m_model->rowCount(); }

int DataInspector::rowOfField(const QString& fieldName) const { return m_source->columnOfField(fieldName); }

QString DataInspector::fieldNameOfRow(int row) const {
  db::DataSet* ds = dataSet();
  const db::Field* field = ds ? ds->field(m_source->fieldOfColumn(row)) : nullptr;
  return field ? field->fieldName() : QString();
}

QString DataInspector::caption(int row) const { return m_model->index(row, kCaptionColumn).data().toString(); }

QString DataInspector::text(int row) const { return m_model->index(row, kValueColumn).data().toString(); }

bool DataInspector::rowEditable(int row) const {
  return m_model->flags(m_model->index(row, kValueColumn)).testFlag(Qt::ItemIsEditable);
}

void DataInspector::startEdit() {
  db::DataSet* ds = dataSet();
  if (!ds || ds->state() != db::DataSetState::Browse) return;
  try {
    ds->edit();
  } catch (const std::exception& e) {
    // The record cannot be edited now (another user holds it, say): what was typed is given up
    // and the row shows the record's value again.
    m_view->discardOpenEditor();
    refuse(QString::fromUtf8(e.what()));
  }
}

void DataInspector::refuse(const QString& message) {
  // Whoever shows the inspector may tell the refusal in its own way; otherwise the program does.
  if (isSignalConnected(QMetaMethod::fromSignal(&DataInspector::writeRefused))) Q_EMIT writeRefused(message);
  else ReportError(Exception(message));
}

void DataInspector::refresh() { m_model->valuesChanged(); }

bool DataInspector::postEditor() {
  m_refused = false;
  m_view->commitOpenEditor();
  return !m_refused;
}

}  // namespace oxa::widgets
