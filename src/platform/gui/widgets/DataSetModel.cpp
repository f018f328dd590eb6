/*
 * Presents a data set as a Qt table: a row is a record, a column is an entry in m_columns holding
 * a field index, and values are read from the data set when a view asks. The data set's signals
 * are turned into the model's begin and end calls, and m_rows changes only between such a pair, so
 * it stays what the views were told. Edits go the other way, through setData() into the data set.
 * Decoded pictures are cached by record and field and dropped when records shift.
 */
#include "widgets/DataSetModel.h"

#include "DisplayFormats.h"
#include "db/DbError.h"

#include <QtCore/QLocale>

namespace oxa::widgets {

using db::DataSet;
using db::DataType;
using db::Field;

namespace {
// The row sits above the low 16 bits, which hold the field: row 2, field 3 gives 2 * 65536 + 3 =
// 131075. Keys are distinct as long as field indexes stay below 65536.
qint64 pictureKey(int row, int field) { return (qint64(row) << 16) | qint64(field & 0xffff); }
}  // namespace

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
  // Decoded pictures cost their pixels; keep about 32 MB of them.
  m_pictures.setMaxCost(32 * 1024 * 1024);
  setDataSet(dataSet);
}

DataSetModel::~DataSetModel() = default;

void DataSetModel::setDataSet(DataSet* dataSet) {
  beginResetModel();
  // The old data set is disconnected before the pointer changes, since afterwards it could no
  // longer be reached and its signals would still alter this model.
  if (m_ds) disconnect(m_ds, nullptr, this, nullptr);
  m_ds = dataSet;
  connectDataSet();
  rebuildColumns();
  m_rows = m_ds ? m_ds->recordCount() : 0;
  m_pictures.clear();
  endResetModel();
}

void DataSetModel::connectDataSet() {
  if (!m_ds) return;
  // By the time destroyed is sent only the QObject part is left, so the handler touches nothing
  // but the model's own members.
  connect(m_ds, &QObject::destroyed, this, [this] {
    beginResetModel();
    m_columns.clear();
    m_rows = 0;
    m_pictures.clear();
    endResetModel();
  });
  connect(m_ds, &DataSet::aboutToBeReset, this, [this] {
    // Several announcements may come before one reset; the flag lets only the first begin the
    // model reset, because begin and end must pair.
    if (m_resetting) return;
    m_resetting = true;
    beginResetModel();
  });
  connect(m_ds, &DataSet::reset, this, [this] {
    // A reset that was not announced is begun here, so that endResetModel() below has its
    // counterpart.
    if (!m_resetting) beginResetModel();
    rebuildColumns();
    m_rows = m_ds->recordCount();
    m_pictures.clear();
    m_resetting = false;
    endResetModel();
  });
  connect(m_ds, &DataSet::recordsAboutToBeInserted, this,
          [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
  connect(m_ds, &DataSet::recordsInserted, this, [this](int first, int last) {
    // Both ends are included: 5 to 7 adds 3 rows. The pictures go because their keys hold row
    // numbers, which now belong to other records.
    m_rows += last - first + 1;
    m_pictures.clear();
    endInsertRows();
  });
  connect(m_ds, &DataSet::recordsAboutToBeRemoved, this,
          [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
  connect(m_ds, &DataSet::recordsRemoved, this, [this](int first, int last) {
    m_rows -= last - first + 1;
    m_pictures.clear();
    endRemoveRows();
  });
  connect(m_ds, &DataSet::recordChanged, this, [this](int record) {
    // Without rows or columns there is no valid index to report, and a record outside m_rows is
    // one the views have not been told of.
    if (record < 0 || record >= m_rows || m_columns.empty()) return;
    for (int f = 0; f < m_ds->fieldCount(); ++f) m_pictures.remove(pictureKey(record, f));
    Q_EMIT dataChanged(index(record, 0), index(record, int(m_columns.size()) - 1));
  });
}

void DataSetModel::rebuildColumns() {
  m_columns.clear();
  if (!m_ds) return;
  for (int i = 0; i < m_ds->fieldCount(); ++i)
    if (m_showHidden || m_ds->field(i)->visible()) m_columns.push_back(i);
}

void DataSetModel::setPictureSize(const QSize& size) {
  m_pictureSize = size;
  // Cached pictures were scaled for the old size; they are dropped before the views are told to
  // ask again.
  m_pictures.clear();
  if (m_rows > 0 && !m_columns.empty()) Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void DataSetModel::setShowHiddenFields(bool on) {
  beginResetModel();
  m_showHidden = on;
  // Only the columns change. Cached pictures stay valid, as their keys use the field index and not
  // the column.
  rebuildColumns();
  endResetModel();
}

int DataSetModel::fetchSize() const {
  if (m_fetchSize > 0) return m_fetchSize;
  // A read buffer of 20 gives 100, one of 500 gives 500.
  return m_ds ? std::max(m_ds->readBuffer(), 100) : 100;
}

int DataSetModel::fieldOfColumn(int column) const {
  // Callers hand the -1 straight to field() and then test the field they get for null.
  return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)] : -1;
}

int DataSetModel::columnOfField(const QString& name) const {
  if (!m_ds) return -1;
  const Field* f = m_ds->findField(name);
  if (!f) return -1;
  for (size_t c = 0; c < m_columns.size(); ++c)
    if (m_columns[c] == f->index()) return int(c);
  // Reached when the field exists but has no column, as a hidden one does by default.
  return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int DataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QString DataSetModel::displayText(int row, const Field& f) const {
  const QVariant v = m_ds->valueAt(row, f.index());
  // A null shows as empty text, so it looks the same as an empty string in a text field.
  if (v.isNull() || !v.isValid()) return {};
  const QLocale locale;
  switch (f.dataType()) {
    case DataType::Integer: return QString::number(v.toLongLong());
    case DataType::Float: return locale.toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case DataType::Date: {
      const QDateTime d = v.toDateTime();
      // Of the Date fields, those with this type OID show the date alone; the others show the time
      // as well.
      if (f.typeOid() == 1082) return DisplayDate(d.date());
      return DisplayDateTime(d);
    }
    // Blobs and booleans have no text because data() shows them through the decoration and the
    // check state.
    case DataType::Blob: return {};
    case DataType::Boolean: return {};
    default: return m_ds->textAt(row, f.index());
  }
}

QVariant DataSetModel::picture(int row, int field) const {
  const qint64 key = pictureKey(row, field);
  if (const QImage* cached = m_pictures.object(key)) return *cached;
  const QVariant v = m_ds->valueAt(row, field);
  if (v.isNull() || !v.isValid()) return {};
  QImage image;
  if (!image.loadFromData(v.toByteArray())) return {};  // bytes that are no picture show nothing
  // Pictures are only ever shrunk, keeping their proportions: 128 x 32 in a 64 x 64 box becomes 64
  // x 16, while 20 x 20 stays as it is.
  if (image.width() > m_pictureSize.width() || image.height() > m_pictureSize.height())
    image = image.scaled(m_pictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // The cost is the size in bytes: at 4 bytes a pixel a 64 x 64 picture costs 16384, so about 2048
  // of them fit. The cache owns the copy and may delete it at once if it costs more than the whole
  // limit, which is why the local image is returned.
  m_pictures.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
  return image;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  // The row is checked against both counts, since they can differ between a change in the data set
  // and the signal that updates m_rows.
  if (!m_ds || !index.isValid() || index.row() >= m_rows || index.row() >= m_ds->recordCount()) return {};
  const int fieldIndex = fieldOfColumn(index.column());
  const Field* f = m_ds->field(fieldIndex);
  if (!f) return {};
  const int row = index.row();
  switch (role) {
    case Qt::DisplayRole: return displayText(row, *f);
    case Qt::EditRole: {
      if (f->dataType() == DataType::Blob) return {};
      return m_ds->valueAt(row, fieldIndex);
    }
    case Qt::CheckStateRole:
      if (f->dataType() != DataType::Boolean) return {};
      // A null boolean shows as the third state, to tell it from false.
      if (m_ds->isNullAt(row, fieldIndex)) return Qt::PartiallyChecked;
      return m_ds->valueAt(row, fieldIndex).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
      if (f->dataType() != DataType::Blob) return {};
      return picture(row, fieldIndex);
    case Qt::TextAlignmentRole:
      if (f->dataType() == DataType::Integer || f->dataType() == DataType::Float)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      return {};
    default: return {};
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && m_ds) {
    const Field* f = m_ds->field(fieldOfColumn(section));
    if (!f) return {};
    if (role == Qt::DisplayRole) return f->displayLabel();
    if (role == Qt::ToolTipRole) return f->fieldName();
    return {};
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags fl = QAbstractTableModel::flags(index);
  if (!m_ds || !index.isValid()) return fl;
  const Field* f = m_ds->field(fieldOfColumn(index.column()));
  if (!f) return fl;
  // setData() relies on this too: it refuses any cell that does not carry ItemIsEditable.
  const bool writable = !m_ds->readOnly() && !f->readOnly() && f->dataType() != DataType::Blob &&
                        !(f->kind() == db::FieldKind::Calculated);
  if (writable) {
    fl |= Qt::ItemIsEditable;
    if (f->dataType() == DataType::Boolean) fl |= Qt::ItemIsUserCheckable;
  }
  return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!m_ds || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
  if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
  Field* f = m_ds->field(fieldOfColumn(index.column()));
  if (!f) return false;
  try {
    // The data set writes to its current record, so it must stand on the edited row before edit()
    // and setValue(). A record already being edited or inserted is not put into edit state again.
    // No dataChanged is sent from here; the views are told when the data set signals
    // recordChanged.
    if (m_ds->recNo() != index.row()) m_ds->setRecNo(index.row());
    if (m_ds->state() == db::DataSetState::Browse) m_ds->edit();
    // Only Checked becomes true; Unchecked and PartiallyChecked both become false.
    f->setValue(role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked) : value);
    if (m_postOnEdit) m_ds->post();
    m_lastError.clear();
    return true;
  } catch (const std::exception& e) {
    // Raised out of the view's editor it would cross Qt's event loop: told, not thrown.
    m_lastError = QString::fromUtf8(e.what());
    Q_EMIT errorOccurred(m_lastError);
    return false;
  }
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
  // The table is flat, so a valid parent has nothing to fetch. While the data set is opening in
  // the background no fetch is started on top of it.
  return !parent.isValid() && m_ds && m_ds->active() && !m_ds->allFetched() && !m_ds->isOpeningInBackground();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  try {
    // The model's row count is not touched here; it grows through the data set's insert signals.
    m_ds->fetchMore(fetchSize());
  } catch (const std::exception& e) {
    m_lastError = QString::fromUtf8(e.what());
    Q_EMIT errorOccurred(m_lastError);
  }
}

}  // namespace oxa::widgets
