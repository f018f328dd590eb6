/*
 * Shows the records of a data set as a table that can be sorted, grouped, searched and edited.
 * Cells travel from the data set model through DataGridModel, which adds columns and group rows,
 * and DataGridSortModel, which orders them, to the tree view. Record numbers are the common key:
 * recordOfViewIndex and viewIndexOfRecord translate between them and view rows. Rows are fetched
 * as the view needs them, while grouping fetches the rest first and a header sort asks the server
 * or fetches the rest. The current record follows the view's focus and the reverse, with
 * m_syncingCurrent and m_removingRows stopping echoes. Column changes made between beginUpdate and
 * endUpdate are applied together at the end.
 */
#include "widgets/DataGrid.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "widgets/DataSetModel.h"
#include "widgets/PlainCellDelegate.h"
#include "widgets/ScrollBarStyle.h"
#include "widgets/SteadyHeaderView.h"

#include <QtCore/QCache>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QMetaMethod>
#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <map>

namespace oxa::widgets {

using db::DataSet;

namespace {
// Carries a grid column from the header to the group panel.
const QString kColumnMime = QStringLiteral("application/x-oxa-grid-column");
// kSortRole answers the data set's value instead of the text shown, so the proxy compares values.
// kRecordRole answers the record number of a record row.
constexpr int kSortRole = Qt::UserRole + 1;
constexpr int kRecordRole = Qt::UserRole + 2;
// Up to this many rows marked at once are followed in the order they were marked.
constexpr int kTrackedMarks = 500;
}  // namespace

// The switch has no default, so a compiler can warn when a kind is added without a name here. A
// value outside the enumeration gives an empty string.
QString gridColumnKindName(GridColumnKind kind) {
  switch (kind) {
    case GridColumnKind::Text: return QStringLiteral("Text");
    case GridColumnKind::Memo: return QStringLiteral("Memo");
    case GridColumnKind::Graphic: return QStringLiteral("Graphic");
    case GridColumnKind::Mask: return QStringLiteral("Mask");
    case GridColumnKind::Check: return QStringLiteral("Check");
    case GridColumnKind::Date: return QStringLiteral("Date");
    case GridColumnKind::Blob: return QStringLiteral("Blob");
    case GridColumnKind::Button: return QStringLiteral("Button");
    case GridColumnKind::Lookup: return QStringLiteral("Lookup");
  }
  return {};
}

// A column's place in m_columns is its number, and the view's sections, the sort keys and the
// group columns all use that number. Columns are held by pointer, so a reference from col() stays
// valid when more are added, but not after the list is cleared.
struct DataGrid::Column {
  GridColumnKind kind = GridColumnKind::Text;
  QString fieldName;
  QString caption;
  int width = 0;  // 0: the view's default
  bool visible = true;
  // Takes effect together with pictureHandler; with either one missing, picture() leaves the
  // decoding to the data set model.
  bool customGraphic = false;
  // Best fitted and not resized since: fitted again when the rows or the grouping change.
  bool fitted = false;
  PictureFormatHandler pictureHandler;
};

// ---- The column and group model ------------------------------------------------------------------
//
// Flat, it shows the data set's records in their order; grouped, a tree of group rows (one level
// per grouped column) whose last level holds the records. Index ids point at the group node that
// holds the row, so record rows need no node of their own.

class DataGridModel : public QAbstractItemModel {
 public:
  // A group row of the tree, or its root. Either groups or records is filled, never both, and
  // recordCount counts the records at all depths below. row is the node's place in parent->groups,
  // which parent() needs to build an index without searching.
  struct Node {
    Node* parent = nullptr;
    int row = 0;
    int gridColumn = -1;
    QString text;
    QVariant value;
    int recordCount = 0;
    std::vector<std::unique_ptr<Node>> groups;
    std::vector<int> records;  // last level only
  };

  // Flat, each begin/end pair of the data set model is passed on as it is, since rows and records
  // are the same. Grouped, a range of records may be spread over many groups, so a change leads to
  // a rebuild instead.
  DataGridModel(DataGrid* grid, DataSetModel* source) : QAbstractItemModel(grid), m_grid(grid), m_source(source) {
    // The limit is in bytes, as picture() charges each image with its size: 16 MiB in all.
    m_pictures.setMaxCost(16 * 1024 * 1024);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
      if (!m_grouped) beginResetModel();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
      // Cached pictures are keyed by record number, which may mean another record after a reset,
      // insertion or removal.
      m_pictures.clear();
      if (!m_grouped) {
        endResetModel();
      } else {
        rebuild();
      }
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
      if (!m_grouped) beginInsertRows(QModelIndex(), first, last);
    });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
      m_pictures.clear();
      if (!m_grouped) endInsertRows();
      else scheduleRebuild();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
      if (!m_grouped) beginRemoveRows(QModelIndex(), first, last);
    });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] {
      m_pictures.clear();
      if (!m_grouped) endRemoveRows();
      else scheduleRebuild();
    });
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
      m_pictures.clear();
      if (m_grouped) {
        scheduleRebuild();
      } else if (columnCount() > 0) {
        // Widened to all columns, because the source's column is a field index, and a field may
        // stand in any grid column or in several.
        Q_EMIT dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
      }
    });
  }

  bool grouped() const { return m_grouped; }

  // Everything again: after the columns or the grouping changed.
  void rebuild() {
    // Indexes point straight at nodes, so the tree may be replaced only inside a reset, when views
    // drop the indexes they hold. m_grouped becomes true again only with group columns and an open
    // data set; otherwise the model is flat with an empty root.
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_grouped = false;
    m_pictures.clear();
    const QList<int> levels = m_grid->m_groupColumns;
    DataSet* ds = m_grid->dataSet();
    if (!levels.isEmpty() && ds && ds->active()) {
      m_grouped = true;
      std::vector<int> all(size_t(ds->recordCount()));
      for (int r = 0; r < ds->recordCount(); ++r) all[size_t(r)] = r;
      fill(m_root.get(), all, levels, 0);
    }
    endResetModel();
  }

  // Folds the changes of one event loop pass into one rebuild: three batches inserted in a row
  // give one. Until it runs, the tree still has the old record numbers, so readers must check them
  // against the record count.
  void scheduleRebuild() {
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
      m_rebuildPending = false;
      rebuild();
    });
  }

  int recordOf(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    if (!m_grouped) return index.row();
    const Node* holder = static_cast<const Node*>(index.internalPointer());
    // A holder with groups has group rows below it, which stand for no single record and answer
    // -1, as an invalid index does.
    if (!holder->groups.empty() || size_t(index.row()) >= holder->records.size()) return -1;
    return holder->records[size_t(index.row())];
  }

  // Gives the index in column 0, or an invalid one for a record that is negative or not in the
  // model.
  QModelIndex indexOfRecord(int record) const {
    if (record < 0) return {};
    if (!m_grouped) return record < rowCount() ? index(record, 0) : QModelIndex();
    return findRecord(m_root.get(), record);
  }

  // QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    Node* holder = parent.isValid() ? nodeAt(parent) : m_root.get();
    if (!holder) return {};
    if (!m_grouped) {
      if (parent.isValid() || row >= rowCount()) return {};
      return createIndex(row, column, m_root.get());
    }
    // The index carries the node that holds the row, not the row's own node. The third record of a
    // group has row 2 and a pointer to that group; the group's own index has the group's row and a
    // pointer to the node above.
    const size_t count = holder->groups.empty() ? holder->records.size() : holder->groups.size();
    if (size_t(row) >= count) return {};
    return createIndex(row, column, holder);
  }

  // The pointer in the child is its holder, so the parent index is the holder's own row inside the
  // holder's parent. For a record in the second group of the top level that is row 1 with the root
  // as pointer. Rows held by the root have no parent.
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid() || !m_grouped) return {};
    Node* holder = static_cast<Node*>(child.internalPointer());
    if (holder == m_root.get() || !holder->parent) return {};
    return createIndex(holder->row, 0, holder->parent);
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    if (!m_grouped) return parent.isValid() ? 0 : m_source->rowCount();
    // Only column 0 has children, by the convention of tree models; otherwise the same rows would
    // hang below every cell of a group row.
    if (parent.isValid() && parent.column() != 0) return 0;
    const Node* node = parent.isValid() ? nodeAt(parent) : m_root.get();
    if (!node) return 0;
    return int(node->groups.empty() ? node->records.size() : node->groups.size());
  }

  int columnCount(const QModelIndex& = QModelIndex()) const override { return int(m_grid->m_columns.size()); }

  // A group exists only because some record had its text, so it has children without counting
  // them.
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override {
    if (!parent.isValid()) return rowCount() > 0;
    return m_grouped && nodeAt(parent) != nullptr && parent.column() == 0;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const db::Field* field = nullptr;
    bool looked = false;
    return cellData(index, role, field, looked);
  }

  // A view asks a cell for all the roles it draws with at once: the cell's field is looked up by
  // name once for them.
  void multiData(const QModelIndex& index, QModelRoleDataSpan roles) const override {
    // Shared by all the roles of this one cell. cellData fills it at the first role that needs the
    // field, and the later ones reuse it.
    const db::Field* field = nullptr;
    bool looked = false;
    for (QModelRoleData& r : roles) r.setData(cellData(index, r.role(), field, looked));
  }

  // The cell's value for the role; field is the cell's field once looked is set.
  QVariant cellData(const QModelIndex& index, int role, const db::Field*& field, bool& looked) const {
    if (!index.isValid()) return {};
    if (const Node* group = nodeAt(index)) {
      // The count includes records in nested groups: a caption "City" and a text "Oslo" with 12
      // records show as "City : Oslo (12)". The text stands in column 0, which spanGroupRows
      // stretches across the row.
      if (role == Qt::DisplayRole && index.column() == 0)
        return QString(group->text + QStringLiteral(" (") + QString::number(group->recordCount) + QLatin1Char(')'));
      // A group has a value to compare in the column it groups by, and none in the others.
      if (role == kSortRole && index.column() == group->gridColumn) return group->value;
      if (role == Qt::FontRole) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
    }
    const int record = recordOf(index);
    if (record < 0) return {};
    if (role == kRecordRole) return record;
    const DataGrid::Column& c = m_grid->col(index.column());
    // A view asks for every role of every cell it draws; most have nothing here, and are answered
    // before the field is looked up by name.
    switch (role) {
      case Qt::DisplayRole:
        if (c.kind == GridColumnKind::Check || c.kind == GridColumnKind::Graphic || c.kind == GridColumnKind::Blob)
          return {};
        break;
      case Qt::CheckStateRole:
        if (c.kind != GridColumnKind::Check) return {};
        break;
      case Qt::DecorationRole:
        if (c.kind != GridColumnKind::Graphic) return {};
        break;
      case Qt::EditRole:
      case Qt::TextAlignmentRole:
      case Qt::ToolTipRole:
      case kSortRole: break;
      default: return {};
    }
    DataSet* ds = m_grid->dataSet();
    // looked tells "not searched yet" from "searched and not there". Without it, a column whose
    // field is missing would be searched again for each role.
    if (!looked) {
      field = ds && !c.fieldName.isEmpty() ? ds->findField(c.fieldName) : nullptr;
      looked = true;
    }
    const db::Field* f = field;
    // The tree may name records that are already gone while a rebuild is pending, so the number is
    // checked against the data set each time.
    if (!f || record >= ds->recordCount()) return {};
    if (role == kSortRole) return ds->valueAt(record, f->index());
    const QModelIndex src = m_source->index(record, f->index());
    switch (role) {
      case Qt::DisplayRole:
        switch (c.kind) {
          case GridColumnKind::Check:
          case GridColumnKind::Graphic:
          case GridColumnKind::Blob: return {};
          case GridColumnKind::Memo: {
            QString text = ds->textAt(record, f->index());
            // The pair is replaced before the single line feed, so "a\r\nb" becomes "a b" and no
            // carriage return is left behind. One line per cell also suits the view's uniform row
            // heights; the tool tip has the text with its breaks.
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
            return text;
          }
          default: return m_source->data(src, Qt::DisplayRole);
        }
      case Qt::CheckStateRole:
        if (c.kind != GridColumnKind::Check) return {};
        if (f->dataType() == db::DataType::Boolean) return m_source->data(src, Qt::CheckStateRole);
        // For fields that are not Boolean, null shows as the third state, a text that trims to "0"
        // as unchecked and everything else as checked, so 1 and 2 look alike.
        if (ds->isNullAt(record, f->index())) return Qt::PartiallyChecked;
        return ds->textAt(record, f->index()).trimmed() == QStringLiteral("0") ? Qt::Unchecked : Qt::Checked;
      case Qt::DecorationRole:
        if (c.kind != GridColumnKind::Graphic) return {};
        return picture(index.column(), c, record, f->index());
      // A cell's editor opens with the value it edits, not empty.
      case Qt::EditRole: return m_source->data(src, Qt::EditRole);
      case Qt::TextAlignmentRole:
      case Qt::ToolTipRole:
        if (c.kind == GridColumnKind::Memo && role == Qt::ToolTipRole) return ds->textAt(record, f->index());
        return m_source->data(src, role);
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const DataGrid::Column& c = m_grid->col(section);
    if (role == Qt::DisplayRole) return c.caption;
    if (role == Qt::ToolTipRole) return c.fieldName;
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Record rows may be dragged where the view allows drags: a press on marked rows keeps them.
    if (recordOf(index) >= 0) flags |= Qt::ItemIsDragEnabled;
    // The data set model decides whether the field can be edited. sourceIndex is invalid in a
    // grouped or read-only grid and for group rows, pictures and blobs, so none of those becomes
    // editable.
    if (const QModelIndex src = sourceIndex(index); src.isValid() && m_source->flags(src).testFlag(Qt::ItemIsEditable))
      flags |= Qt::ItemIsEditable;
    return flags;
  }

  // What is typed into a cell of an editable grid goes to the data set through its model.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    // An invalid source cell or a refusal by the data set model answers false, and no change is
    // announced, so the view keeps the old value.
    const QModelIndex src = sourceIndex(index);
    if (!src.isValid() || role != Qt::EditRole) return false;
    if (!m_source->setData(src, value, role)) return false;
    Q_EMIT dataChanged(index, index);
    return true;
  }

  // Only what the view shows is read: the tree view asks for more at every layout, whether the rows
  // it has fill it or not.
  bool canFetchMore(const QModelIndex& parent) const override {
    // A grouped model never asks for more: groupByColumn fetches the whole result before it builds
    // the tree. Flat, the data set model must have more to give and the view must have room for
    // it.
    return !m_grouped && !parent.isValid() && m_source->canFetchMore(QModelIndex()) && m_grid->viewWantsMoreRows();
  }
  void fetchMore(const QModelIndex& parent) override {
    if (canFetchMore(parent)) m_source->fetchMore(QModelIndex());
  }

 private:
  // The data set model's cell behind a record cell of an editable grid; invalid otherwise.
  QModelIndex sourceIndex(const QModelIndex& index) const {
    if (!m_grid->m_editable || m_grouped) return {};
    const int record = recordOf(index);
    if (record < 0) return {};
    const DataGrid::Column& c = m_grid->col(index.column());
    DataSet* ds = m_grid->dataSet();
    const db::Field* f = ds && !c.fieldName.isEmpty() ? ds->findField(c.fieldName) : nullptr;
    if (!f || c.kind == GridColumnKind::Graphic || c.kind == GridColumnKind::Blob) return {};
    return m_source->index(record, f->index());
  }

  // The group node an index stands for; null for a record row.
  Node* nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || !m_grouped) return nullptr;
    Node* holder = static_cast<Node*>(index.internalPointer());
    // A holder of records has no groups, so the test fails for each of its rows and null comes
    // back.
    if (size_t(index.row()) < holder->groups.size()) return holder->groups[size_t(index.row())].get();
    return nullptr;
  }

  // Goes through the groups depth first and compares record by record, so the cost grows with the
  // number of fetched records.
  QModelIndex findRecord(Node* node, int record) const {
    if (node->groups.empty()) {
      const auto it = std::find(node->records.begin(), node->records.end(), record);
      if (it == node->records.end()) return {};
      return createIndex(int(it - node->records.begin()), 0, node);
    }
    for (auto& g : node->groups) {
      const QModelIndex found = findRecord(g.get(), record);
      if (found.isValid()) return found;
    }
    return {};
  }

  // Splits the records by the text of this level's column and calls itself for each part with the
  // next level; past the last level the node takes the records themselves. With Oslo, Bergen, Oslo
  // in records 0 to 2, byText holds Oslo {0, 2} and Bergen {1}, and sorting the keys makes Bergen
  // row 0 and Oslo row 1.
  void fill(Node* node, const std::vector<int>& records, const QList<int>& levels, int level) {
    node->recordCount = int(records.size());
    if (level >= levels.size()) {
      node->records = records;
      return;
    }
    const int gridColumn = levels[level];
    // Groups by the text shown, ordered by the value.
    std::map<QString, std::vector<int>> byText;
    // Keeps the texts in the order they first appear, so that the stable sort below leaves groups
    // that compare equal in record order and not in the map's order.
    std::vector<QString> order;
    for (int r : records) {
      const QString text = m_grid->cellText(gridColumn, r);
      auto [it, added] = byText.try_emplace(text);
      if (added) order.push_back(text);
      it->second.push_back(r);
    }
    std::vector<std::pair<QVariant, QString>> keys;
    keys.reserve(order.size());
    // The value of the group's first record stands for the whole group, both in the ordering and
    // in the sort role.
    for (const QString& text : order) keys.emplace_back(m_grid->cellValue(gridColumn, byText[text].front()), text);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
      // Null values come first. Values that QVariant cannot order against each other are compared
      // by their text.
      if (a.first.isNull() != b.first.isNull()) return a.first.isNull();
      const QPartialOrdering o = QVariant::compare(a.first, b.first);
      if (o == QPartialOrdering::Unordered) return a.second.localeAwareCompare(b.second) < 0;
      return o == QPartialOrdering::Less;
    });
    const QString caption = m_grid->columnCaption(gridColumn);
    for (const auto& [value, text] : keys) {
      auto child = std::make_unique<Node>();
      child->parent = node;
      // Read before the child is added, so the size is the place it will get.
      child->row = int(node->groups.size());
      child->gridColumn = gridColumn;
      child->value = value;
      child->text = caption + QStringLiteral(" : ") + text;
      // The node is filled before it is moved into the list. Moving the unique_ptr leaves the node
      // at its address, so the parent pointers set further down stay valid.
      fill(child.get(), byText[text], levels, level + 1);
      node->groups.push_back(std::move(child));
    }
  }

  QVariant picture(int column, const DataGrid::Column& c, int record, int field) const {
    if (!c.customGraphic || !c.pictureHandler)
      return m_source->data(m_source->index(record, field), Qt::DecorationRole);
    // The record stands above the lowest 16 bits and the column in them: record 3, column 2 gives
    // 3 * 65536 + 2 = 196610.
    const qint64 key = (qint64(record) << 16) | qint64(column & 0xffff);
    if (const QImage* cached = m_pictures.object(key)) return *cached;
    QByteArray format;
    // The handler names the image format for this cell. When it leaves the format empty,
    // loadFromData detects it from the bytes.
    c.pictureHandler(column, record, format);
    const QByteArray bytes = m_grid->dataSet()->valueAt(record, field).toByteArray();
    QImage image;
    // Empty or unreadable bytes show nothing. The failure is not cached, so the cell is tried
    // again the next time it is drawn.
    if (bytes.isEmpty() || !image.loadFromData(bytes, format.isEmpty() ? nullptr : format.constData())) return {};
    const QSize size = m_source->pictureSize();
    // Pictures are only made smaller, never larger, and keep their proportions: 400 x 200 in a
    // limit of 100 x 100 becomes 100 x 50.
    if (image.width() > size.width() || image.height() > size.height())
      image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The cache owns the copy and deletes it at once when it costs more than the whole limit, so
    // the local image is returned and not the cached one.
    m_pictures.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    return image;
  }

  DataGrid* m_grid;
  DataSetModel* m_source;
  std::unique_ptr<Node> m_root = std::make_unique<Node>();
  bool m_grouped = false;
  bool m_rebuildPending = false;
  mutable QCache<qint64, QImage> m_pictures;
};

// ---- Sorting ------------------------------------------------------------------------------------------
//
// Sorts by several columns: the first key decides, ties go to the next. The proxy sorts by the
// first key's column and order; the other keys are compared relative to that order.

class DataGridSortModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  // Only stores the keys. The caller must have the proxy sort again afterwards, as applySortKeys
  // does.
  void setKeys(const QList<DataGrid::SortKey>& keys) { m_keys = keys; }

  // Sorting orders the rows and leaves the columns as they are: a column's title is the grid
  // model's, asked for directly. Through the proxy each one maps a cell of the first row, and the
  // header asks for every title's roles at each reset of the rows.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && sourceModel()) return sourceModel()->headerData(section, orientation, role);
    return QSortFilterProxyModel::headerData(section, orientation, role);
  }

  // A cell's roles asked for together are mapped to the grid model's cell once.
  void multiData(const QModelIndex& index, QModelRoleDataSpan roles) const override {
    const QModelIndex source = mapToSource(index);
    // A valid row that no longer has a source cell answers with empty roles; passing the invalid
    // index on would lose that difference.
    if (!sourceModel() || (index.isValid() && !source.isValid())) {
      for (QModelRoleData& r : roles) r.clearData();
      return;
    }
    sourceModel()->multiData(source, roles);
  }

 protected:
  // The proxy turns the result round when the first key is descending, so a key in the other
  // direction is answered the opposite way here. With keys A ascending and B descending, equal A
  // and B values 5 and 3, aFirst is false and bFirst is true. The orders differ, so bFirst is
  // returned and 5 comes before 3.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    if (m_keys.size() <= 1) return QSortFilterProxyModel::lessThan(left, right);
    const Qt::SortOrder primary = m_keys.first().second;
    for (const auto& [column, order] : m_keys) {
      const QModelIndex a = left.sibling(left.row(), column);
      const QModelIndex b = right.sibling(right.row(), column);
      const bool aFirst = QSortFilterProxyModel::lessThan(a, b);
      const bool bFirst = QSortFilterProxyModel::lessThan(b, a);
      // Neither smaller than the other means a tie, so the next key decides. When all keys tie,
      // false tells the proxy that the rows are equal.
      if (aFirst == bFirst) continue;
      return order == primary ? aFirst : bFirst;
    }
    return false;
  }

 private:
  QList<DataGrid::SortKey> m_keys;
};

// ---- The grid -----------------------------------------------------------------------------------------

namespace {
// Starts dragging a column header when the mouse leaves the header downwards or upwards, so the
// column can be dropped on the group panel. Sideways moves stay the header's own.
class HeaderDragStarter : public QObject {
 public:
  // Must be installed on the header's viewport, where the mouse events arrive. The header owns it.
  explicit HeaderDragStarter(QHeaderView* header) : QObject(header), m_header(header) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        m_pressPos = e->position().toPoint();
        // The section is taken at the press, since the mouse is outside the header when the drag
        // starts. -1 means that no press is being followed.
        m_section = m_header->logicalIndexAt(m_pressPos);
      }
    } else if (event->type() == QEvent::MouseMove && m_section >= 0) {
      auto* e = static_cast<QMouseEvent*>(event);
      // The release may have gone elsewhere, so a move without the left button ends the press as
      // well.
      if (!(e->buttons() & Qt::LeftButton)) {
        m_section = -1;
        return false;
      }
      const QPoint pos = e->position().toPoint();
      const bool outside = pos.y() < 0 || pos.y() > m_header->height();
      if (outside && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        auto* mime = new QMimeData;
        // The column number travels as decimal text, and dropEvent of the group panel turns it
        // back into a number.
        mime->setData(kColumnMime, QByteArray::number(m_section));
        auto* drag = new QDrag(m_header);
        drag->setMimeData(mime);
        // Forgotten before exec, which runs an event loop of its own: a move arriving meanwhile
        // must not start a second drag.
        m_section = -1;
        drag->exec(Qt::MoveAction);
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      m_section = -1;
    }
    return false;
  }

 private:
  QHeaderView* m_header;
  QPoint m_pressPos;
  int m_section = -1;
};

// The grid's view. A new result is laid out and painted whole when the view next paints; making its
// first row current, with the view at its top left, needs neither a scroll nor a repaint of that
// row, and asking for either lays the view out at once (row height and header), twice for each
// result a viewer opens.
class GridTreeView : public QTreeView {
 public:
  using QTreeView::QTreeView;
  void reset() override {
    // Set before the base class resets, so that a current row chosen at any time before the next
    // paint finds it.
    m_repaintPending = true;
    QTreeView::reset();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    m_repaintPending = false;
    QTreeView::paintEvent(event);
  }
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    // The base class may be skipped only while a full repaint is still due, no row was current
    // before, the new one is the first top-level row and both scroll bars are at zero. If one of
    // these fails, the view must scroll or repaint for itself.
    if (m_repaintPending && !previous.isValid() && current.row() == 0 && !current.parent().isValid() &&
        verticalScrollBar()->value() == 0 && horizontalScrollBar()->value() == 0)
      return;
    QTreeView::currentChanged(current, previous);
  }

 private:
  bool m_repaintPending = false;
};
}  // namespace

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
  m_dataModel = new DataSetModel(nullptr, this);
  m_dataModel->setShowHiddenFields(true);  // field index and model column are one
  // This model connects to the data set model in its constructor, before the grid's own handlers
  // below. Qt calls slots in the order they were connected, so those handlers find the rows
  // already updated here when they look up a record.
  m_gridModel = new DataGridModel(this, m_dataModel);
  m_sortModel = new DataGridSortModel(this);
  m_sortModel->setSourceModel(m_gridModel);
  m_sortModel->setSortRole(kSortRole);
  m_sortModel->setSortCaseSensitivity(Qt::CaseInsensitive);
  m_sortModel->setSortLocaleAware(true);
  m_sortModel->setDynamicSortFilter(true);

  m_groupPanel = new DataGridGroupPanel(this);
  m_groupPanel->setVisible(false);
  m_view = new GridTreeView(this);
  // The header is exchanged before anything is set on it or connected to it; what was done to the
  // former header would not carry over.
  m_view->setHeader(NewSteadyHeader(m_view->header(), m_view));
  PaintScrollBarsInBands(m_view);
  // Gives the view its selection model, so the connections to selectionModel() have to come after
  // this line.
  m_view->setModel(m_sortModel);
  m_view->setItemDelegate(new PlainCellDelegate(m_view));
  m_view->setRootIsDecorated(false);
  m_view->setIndentation(14);
  m_view->setUniformRowHeights(true);
  m_view->setAllColumnsShowFocus(true);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Header clicks sort by the grid's own rules (several columns with Shift, the whole result).
  m_view->setSortingEnabled(false);
  m_view->header()->setSectionsClickable(true);
  m_view->header()->setSortIndicatorShown(true);
  m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
  connect(m_view->header(), &QHeaderView::sectionClicked, this, [this](int section) {
    sortByHeaderClick(section, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
  });
  m_view->installEventFilter(this);
  m_viewport = m_view->viewport();
  m_viewport->installEventFilter(this);
  m_view->setAutoScroll(true);
  m_view->header()->setSectionsMovable(false);
  m_view->header()->setStretchLastSection(false);
  // Best fit measures every fetched row, not the first thousand.
  m_view->header()->setResizeContentsPrecision(-1);
  m_view->header()->viewport()->installEventFilter(new HeaderDragStarter(m_view->header()));
  connect(m_dataModel, &DataSetModel::errorOccurred, this, [this](const QString& message) {
    // Whoever shows the grid may tell the refusal in its own way; otherwise the program does.
    if (isSignalConnected(QMetaMethod::fromSignal(&DataGrid::writeRefused))) Q_EMIT writeRefused(message);
    else ReportError(Exception(message));
  });
  m_footer = new QLabel(this);
  m_footer->setTextFormat(Qt::PlainText);
  m_footer->setFrameShape(QFrame::StyledPanel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_groupPanel);
  layout->addWidget(m_view, 1);
  layout->addWidget(m_footer);

  connect(m_view->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // A hidden section reports size 0, which is ignored so that its width is there when it is
    // shown again. A raised update level marks the grid's own resizes; the rest are the user's and
    // end the best fit.
    if (section >= 0 && section < columnCount() && size > 0 && m_updateLevel == 0) {
      col(section).width = size;
      col(section).fitted = false;
    }
  });
  connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // With nothing marked the list is emptied in one go, without looking up each row that
            // was unmarked.
            if (!m_view->selectionModel()->hasSelection()) {
              m_selectionOrder.clear();
              return;
            }
            for (const QItemSelectionRange& r : deselected)
              for (int row = r.top(); row <= r.bottom() && !m_selectionOrder.isEmpty(); ++row)
                m_selectionOrder.removeOne(QPersistentModelIndex(m_sortModel->index(row, 0, r.parent())));
            // The order of marking matters for rows marked a few at a time; rows marked in bulk
            // (select all, a long Shift range) come in the order shown, without the cost of
            // following each of them.
            int rows = 0;
            for (const QItemSelectionRange& r : selected) rows += r.height();
            // A change of 500 rows is still followed one by one; with 501 none of them is listed,
            // and selectedRecords finds them through the selection model.
            if (rows > kTrackedMarks) return;
            for (const QItemSelectionRange& r : selected)
              for (int row = r.top(); row <= r.bottom(); ++row) {
                // Persistent indexes follow their rows when the sort order changes. The contains
                // test keeps a row single when it comes in more than one range.
                const QPersistentModelIndex i(m_sortModel->index(row, 0, r.parent()));
                if (!m_selectionOrder.contains(i)) m_selectionOrder.append(i);
              }
          });
  connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    const int record = recordOfViewIndex(current);
    // Moving sideways within a row changes the index but not the record, and ends here.
    if (record == m_lastFocused) return;
    m_lastFocused = record;
    // The focused row is the data set's current record, as viewers and commands read it there.
    if (record >= 0 && !m_removingRows && m_ds && m_ds->active() && m_ds->recNo() != record) {
      // setRecNo makes the data set announce its new current record. The flag makes the handler in
      // setDataSet ignore that echo.
      m_syncingCurrent = true;
      try {
        m_ds->setRecNo(record);
      } catch (const std::exception& e) {
        // Leaving the record failed (its edit could not be saved, say): the error is shown, not
        // thrown into the selection model, and the focus goes back to where the data set stayed.
        m_syncingCurrent = false;
        ReportError(e);
        if (m_ds->recNo() != record) {
          // Forgetting the failed record makes the way back count as a change. The move is queued
          // because the selection model is still in the middle of its own, and the data set is
          // checked again as it may have been closed by then. The failed record is not announced
          // as focused.
          m_lastFocused = -1;
          QMetaObject::invokeMethod(
              this,
              [this] {
                if (!m_ds || !m_ds->active() || m_ds->recNo() < 0) return;
                const QModelIndex index = viewIndexOfRecord(m_ds->recNo());
                if (index.isValid())
                  m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
              },
              Qt::QueuedConnection);
          return;
        }
      }
      m_syncingCurrent = false;
    }
    Q_EMIT focusedRecordChanged(record);
  });
  connect(m_dataModel, &QAbstractItemModel::rowsRemoved, this, [this] {
    // While rows were going, the view may have chosen a new current row by itself, and the flag
    // kept that from the data set. Now the view follows the data set instead; NoUpdate leaves the
    // marked rows as they are.
    m_removingRows = false;
    if (!m_ds || !m_ds->active() || m_ds->recNo() < 0) return;
    const QModelIndex index = viewIndexOfRecord(m_ds->recNo());
    if (index.isValid()) m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  });
  connect(m_sortModel, &QAbstractItemModel::layoutChanged, this, [this] { spanGroupRows(); });
  connect(m_sortModel, &QAbstractItemModel::modelReset, this, [this] {
    spanGroupRows();
    m_selectionOrder.clear();
    // A reset clears the selection model without its signals, so the lost focus is announced here.
    if (m_lastFocused != -1) {
      m_lastFocused = -1;
      Q_EMIT focusedRecordChanged(-1);
    }
  });
  connect(m_dataModel, &QAbstractItemModel::modelReset, this, [this] {
    // Holds back the fetching of further rows in viewWantsMoreRows until the new result's first
    // rows have been painted.
    m_rowsShown = false;
    // A result opened anew is in the server's order: a sort of fetched rows would be a sort of
    // some of them, so it goes, unless the result was opened in this very order.
    if (!m_sortKeys.isEmpty() && m_ds && m_ds->active() && !m_ds->allFetched() &&
        !(m_serverSorted && m_ds->sql() == m_serverSortSql))
      setSortKeys({});
    recountFooter();
    // Put off to the event loop, so that no rows are inserted while this reset is still being
    // handled. fetchAllRecords checks the data set again when it runs.
    if ((m_loadAll || !m_groupColumns.isEmpty()) && m_ds && m_ds->active() && !m_ds->allFetched())
      QTimer::singleShot(0, this, [this] { fetchAllRecords(); });
  });
  connect(m_dataModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    // Adds just the new rows, so a result fetched in many batches is not counted from the start
    // each time. Removals and edits cannot be told from the count alone and recount everything.
    const db::Field* f = m_ds && !m_footerField.isEmpty() ? m_ds->findField(m_footerField) : nullptr;
    if (f)
      for (int r = first; r <= last && r < m_ds->recordCount(); ++r)
        if (!m_ds->isNullAt(r, f->index())) ++m_footerCount;
    updateFooter();
  });
  connect(m_dataModel, &QAbstractItemModel::rowsRemoved, this, [this] { recountFooter(); });
  connect(m_dataModel, &QAbstractItemModel::dataChanged, this, [this] { recountFooter(); });
  updateFooter();
}

DataGrid::~DataGrid() {
  // The view goes before the models it shows.
  delete m_view;
  m_view = nullptr;
}

DataGrid::Column& DataGrid::col(int column) {
  // The range is checked only where assertions are compiled in; callers must pass an existing
  // column.
  Q_ASSERT(column >= 0 && column < columnCount());
  return *m_columns[size_t(column)];
}
const DataGrid::Column& DataGrid::col(int column) const {
  Q_ASSERT(column >= 0 && column < columnCount());
  return *m_columns[size_t(column)];
}

// Null detaches the grid. The handlers on the former data set go first, so that it can no longer
// move this grid's focus.
void DataGrid::setDataSet(DataSet* dataSet) {
  if (m_ds) {
    disconnect(m_ds, &DataSet::currentChanged, this, nullptr);
    disconnect(m_ds, &DataSet::recordsAboutToBeRemoved, this, nullptr);
  }
  m_ds = dataSet;
  // Before the models hear of it, so that the view's own move of its current row is not passed on.
  if (m_ds) connect(m_ds, &DataSet::recordsAboutToBeRemoved, this, [this] { m_removingRows = true; });
  if (m_ds)
    connect(m_ds, &DataSet::currentChanged, this, [this](int record) {
      // Skips the echo of the grid's own move and a record that has the focus already, which would
      // otherwise send the two sides back and forth.
      if (m_syncingCurrent || record < 0 || record == focusedRecord()) return;
      const QModelIndex index = viewIndexOfRecord(record);
      // The current row moves and the marked rows stay marked.
      if (index.isValid()) m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    });
  m_dataModel->setDataSet(dataSet);
  // Grouping does not carry over to another data set. The models may have built the tree with it
  // just above, so it is built again without.
  if (!m_groupColumns.isEmpty()) {
    m_groupColumns.clear();
    m_groupPanel->update();
    m_gridModel->rebuild();
  }
  recountFooter();
}

DataSet* DataGrid::dataSet() const { return m_ds.data(); }

void DataGrid::beginUpdate() { ++m_updateLevel; }

void DataGrid::endUpdate() {
  // Calls nest, and only the outermost end applies the changes: begin, begin, end, end updates the
  // view once, at the last end. One end too many leaves the level at 0.
  if (m_updateLevel > 0) --m_updateLevel;
  if (m_updateLevel == 0 && m_columnsDirty) columnsChangedInternally();
}

int DataGrid::columnCount() const { return int(m_columns.size()); }

// The one place where a changed column list takes effect. Numbers beyond the list are dropped
// before the rebuild, because building groups reads those columns; going from five columns to
// three drops group column 4 and keeps 1. Widths and visibility are set after the rebuild, when
// the header has its new sections.
void DataGrid::columnsChangedInternally() {
  if (m_updateLevel > 0) {
    m_columnsDirty = true;
    return;
  }
  m_columnsDirty = false;
  // Grouping and sorting refer to column numbers, which no longer hold.
  m_groupColumns.erase(std::remove_if(m_groupColumns.begin(), m_groupColumns.end(),
                                      [this](int c) { return c >= columnCount(); }),
                       m_groupColumns.end());
  const qsizetype keys = m_sortKeys.size();
  m_sortKeys.erase(std::remove_if(m_sortKeys.begin(), m_sortKeys.end(),
                                  [this](const SortKey& k) { return k.first >= columnCount(); }),
                   m_sortKeys.end());
  if (m_sortKeys.size() != keys) applySortKeys();
  m_gridModel->rebuild();
  applyColumnsToView();
  recountFooter();
  m_groupPanel->update();
  Q_EMIT columnsChanged();
}

void DataGrid::applyColumnsToView() {
  ++m_updateLevel;  // the resizes below are ours, not the user's
  for (int c = 0; c < columnCount(); ++c) {
    const Column& column = col(c);
    m_view->setColumnHidden(c, !column.visible);
    m_view->header()->resizeSection(c, column.width > 0 ? column.width : m_view->header()->defaultSectionSize());
  }
  --m_updateLevel;
}

// Group columns go at once. Sort keys are checked against the column count when the change is
// applied, which inside an update is at its end.
void DataGrid::clearColumns() {
  m_columns.clear();
  m_groupColumns.clear();
  columnsChangedInternally();
}

// Returns the new column's number. Outside an update each call rebuilds the model, so several
// columns are best added between beginUpdate and endUpdate.
int DataGrid::addColumn(GridColumnKind kind, const QString& fieldName) {
  auto column = std::make_unique<Column>();
  column->kind = kind;
  column->fieldName = fieldName;
  m_columns.push_back(std::move(column));
  columnsChangedInternally();
  return columnCount() - 1;
}

void DataGrid::createDefaultColumns(bool includeHidden) {
  beginUpdate();
  m_columns.clear();
  if (m_ds) {
    for (int i = 0; i < m_ds->fieldCount(); ++i) {
      const db::Field* f = m_ds->field(i);
      // With includeHidden a hidden field gets a column too, but one that starts hidden.
      if (!f->visible() && !includeHidden) continue;
      const int c = addColumn(GridColumnKind::Text, f->fieldName());
      // Written straight into the column without a signal, which will do because the update being
      // open applies everything at its end.
      col(c).caption = f->displayLabel();
      col(c).visible = f->visible();
    }
  }
  // Without a data set or fields no column is added and nothing marks the change, yet the old
  // columns are gone and the view must learn of it.
  m_columnsDirty = true;
  endUpdate();
}

GridColumnKind DataGrid::columnKind(int column) const { return col(column).kind; }
QString DataGrid::columnFieldName(int column) const { return col(column).fieldName; }

void DataGrid::setColumnFieldName(int column, const QString& fieldName) {
  // The field decides texts, groups and footer alike, so the change is handled as a new column
  // list.
  col(column).fieldName = fieldName;
  columnsChangedInternally();
}

QString DataGrid::columnCaption(int column) const { return col(column).caption; }

void DataGrid::setColumnCaption(int column, const QString& caption) {
  col(column).caption = caption;
  if (m_updateLevel > 0) {
    m_columnsDirty = true;
    return;
  }
  // A title alters no cell, so a repaint of the header section and the panel is enough.
  Q_EMIT m_gridModel->headerDataChanged(Qt::Horizontal, column, column);
  m_groupPanel->update();
}

int DataGrid::columnWidth(int column) const {
  const Column& c = col(column);
  return c.width > 0 ? c.width : m_view->header()->defaultSectionSize();
}

void DataGrid::setColumnWidth(int column, int width) {
  col(column).width = width;
  // A width set by hand or by the program is kept: refitColumns passes over columns that are not
  // marked as fitted.
  col(column).fitted = false;
  if (m_updateLevel > 0) {
    m_columnsDirty = true;
    return;
  }
  applyColumnsToView();
}

void DataGrid::widenColumnToTitle(int column) {
  if (column < 0 || column >= columnCount() || !col(column).visible) return;
  // The title is measured in the view's header, which during an update does not have the new
  // columns yet.
  Q_ASSERT(m_updateLevel == 0);
  const int title = m_view->header()->sectionSizeHint(column);
  if (col(column).width < title) setColumnWidth(column, title);
}

bool DataGrid::columnVisible(int column) const { return col(column).visible; }

void DataGrid::setColumnVisible(int column, bool visible) {
  // A hidden column keeps its number, so sort keys and groups that refer to it still hold.
  col(column).visible = visible;
  if (m_updateLevel > 0) {
    m_columnsDirty = true;
    return;
  }
  applyColumnsToView();
}

bool DataGrid::columnCustomGraphic(int column) const { return col(column).customGraphic; }
void DataGrid::setColumnCustomGraphic(int column, bool on) {
  col(column).customGraphic = on;
  // The rebuild also empties the picture cache, whose images were made under the former setting.
  columnsChangedInternally();
}
void DataGrid::setColumnPictureFormatHandler(int column, PictureFormatHandler handler) {
  col(column).pictureHandler = std::move(handler);
  columnsChangedInternally();
}
bool DataGrid::hasColumnPictureFormatHandler(int column) const { return bool(col(column).pictureHandler); }

// Ignores case and gives the first match when several columns show the field; -1 when none does.
int DataGrid::findColumnByField(const QString& fieldName) const {
  for (int c = 0; c < columnCount(); ++c)
    if (col(c).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

void DataGrid::sortByColumn(int column, Qt::SortOrder order) {
  // A negative column means no sorting.
  setSortKeys(column < 0 ? QList<SortKey>{} : QList<SortKey>{{column, order}});
}
int DataGrid::sortColumn() const { return m_sortKeys.isEmpty() ? -1 : m_sortKeys.first().first; }
Qt::SortOrder DataGrid::sortOrder() const {
  return m_sortKeys.isEmpty() ? Qt::AscendingOrder : m_sortKeys.first().second;
}

void DataGrid::setSortKeys(const QList<SortKey>& keys) {
  m_sortKeys.clear();
  // Keys for columns that do not exist are dropped without an error.
  for (const SortKey& k : keys)
    if (k.first >= 0 && k.first < columnCount()) m_sortKeys.append(k);
  // An order set here is carried out by the proxy over the rows at hand, whatever the server did
  // before.
  m_serverSorted = false;
  applySortKeys();
}

void DataGrid::applySortKeys() {
  // The proxy gets no keys when the server did the sorting, while m_sortKeys keeps them for the
  // header arrow and the next click.
  m_sortModel->setKeys(m_serverSorted ? QList<SortKey>{} : m_sortKeys);
  // Rows the server ordered keep the order they come in.
  if (m_serverSorted || m_sortKeys.isEmpty()) {
    m_sortModel->sort(-1);
  } else {
    // With dynamic sorting the proxy does nothing when asked for the column and order it already
    // has. Without this, turning only the second key, say from (2 up, 5 up) to (2 up, 5 down),
    // would leave the rows as they were.
    m_sortModel->invalidate();
    m_sortModel->sort(m_sortKeys.first().first, m_sortKeys.first().second);
  }
  // Setting the arrow is not a user's choice, so the header's signals stay quiet. The arrow shows
  // the first key alone.
  const QSignalBlocker block(m_view->header());
  if (m_sortKeys.isEmpty()) m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
  else m_view->header()->setSortIndicator(m_sortKeys.first().first, m_sortKeys.first().second);
}

void DataGrid::setServerSortHandler(ServerSortHandler handler) { m_serverSort = std::move(handler); }

void DataGrid::sortByHeaderClick(int column, bool addToKeys) {
  if (column < 0 || column >= columnCount()) return;
  // Works on a copy, because the sort may still be stopped. Click column 2: (2 up); again: (2
  // down); Shift and 5: (2 down, 5 up); Shift and 2: (2 up, 5 up); plain 5: (5 up), since a plain
  // click turns the order only of a sole key.
  QList<SortKey> keys = m_sortKeys;
  const auto it = std::find_if(keys.begin(), keys.end(), [column](const SortKey& k) { return k.first == column; });
  auto flip = [](Qt::SortOrder o) { return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
  if (addToKeys) {
    // Shift adds the column as the next key, or turns its order when it is one already.
    if (it != keys.end()) it->second = flip(it->second);
    else keys.append({column, Qt::AscendingOrder});
  } else if (keys.size() == 1 && it != keys.end()) {
    it->second = flip(it->second);
  } else {
    keys = {{column, Qt::AscendingOrder}};
  }
  sortWholeResult(keys);
}

void DataGrid::sortWholeResult(const QList<SortKey>& keys) {
  // With every row here, or no open result, the proxy can do the ordering alone.
  if (!m_ds || !m_ds->active() || m_ds->allFetched()) {
    setSortKeys(keys);
    return;
  }
  // The result is not all here: the server orders it, or the rest is fetched first.
  if (m_serverSort && m_serverSort(keys)) {
    // Set after the handler has returned, as a result reopened by it resets the model, and that
    // may clear the former keys. The statement is kept so that a later reset with the same SQL
    // keeps the order and another SQL drops it. setSortKeys would not do, since it clears
    // m_serverSorted.
    m_sortKeys = keys;
    m_serverSorted = true;
    m_serverSortSql = m_ds->sql();
    applySortKeys();
    return;
  }
  if (!fetchRestWithProgress()) {
    applySortKeys();  // stopped: the order stays as it was
    return;
  }
  setSortKeys(keys);
}

// Decides whether another batch is fetched: yes at the bottom of the scroll range, and yes when
// there are no rows yet but there are columns.
bool DataGrid::viewWantsMoreRows() const {
  const QScrollBar* bar = m_view->verticalScrollBar();
  if (bar->maximum() > 0 && bar->value() >= bar->maximum()) return true;
  // Without columns nothing is shown: the rows wait for them.
  if (columnCount() == 0) return false;
  const int rows = m_gridModel->rowCount();
  if (rows == 0) return true;
  // The rows that fill the rest of the view are read once those read are on the screen: a
  // result's first rows reach the user without waiting for another round trip. Until then the
  // row's height is not asked for either: it shapes the text of every cell of the row.
  if (!m_rowsShown) return false;
  // As high as the view makes the first row (it asks the same when it lays the rows out).
  const int rowHeight = qMax(m_view->sizeHintForRow(0), m_view->fontMetrics().height());
  // Ten rows of 20 pixels fill 200 of a 300 pixel viewport, so more are wanted. The product is 64
  // bits wide because the row count may be large.
  return qint64(rows) * rowHeight < m_view->viewport()->height();
}

// Fetches one batch at most, and only if viewWantsMoreRows still agrees when the timer fires.
void DataGrid::fillView() {
  if (m_view && m_gridModel->canFetchMore(QModelIndex())) m_gridModel->fetchMore(QModelIndex());
}

// True when all rows are here or no result is open; false when the user stopped it or the data set
// was closed meanwhile. Rows fetched before a stop stay.
bool DataGrid::fetchRestWithProgress() {
  if (!m_ds || !m_ds->active() || m_ds->allFetched()) return true;
  // The range 0 to 0 shows a busy bar, as the total number of rows is not known.
  QProgressDialog progress(QStringLiteral("Henter resten av radene ..."), QStringLiteral("Stopp"), 0, 0, this);
  progress.setWindowTitle(QStringLiteral("Sortering"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  while (!m_ds->allFetched()) {
    if (progress.wasCanceled()) return false;
    // Fetched in portions so that the stop button gets its turn between them.
    m_ds->fetchMore(2000);
    progress.setLabelText(QStringLiteral("Henter resten av radene ... (%1 hentet)").arg(m_ds->recordCount()));
    progress.setValue(0);
    QCoreApplication::processEvents();
    // Handling events may have closed or deleted the data set, so it is tested before the loop
    // touches it again.
    if (!m_ds || !m_ds->active()) return false;
  }
  updateFooter();
  return true;
}

void DataGrid::scrollWhileDragging(const QPoint& viewportPos) {
  const int margin = m_view->autoScrollMargin();
  const int height = m_view->viewport()->height();
  // -1 scrolls up, 1 down and 0 not at all. With a height of 400 and a margin of 16, positions
  // above 16 scroll up and those below 384 scroll down.
  m_dragScrollStep = viewportPos.y() < margin ? -1 : viewportPos.y() > height - margin ? 1 : 0;
  if (m_dragScrollStep == 0) {
    stopScrollingWhileDragging();
    return;
  }
  if (!m_dragScrollTimer) {
    m_dragScrollTimer = new QTimer(this);
    m_dragScrollTimer->setObjectName(QStringLiteral("dragScrollTimer"));
    m_dragScrollTimer->setInterval(50);
    // The timer goes on scrolling while the mouse rests at the edge. It reads the step at each
    // tick, so a change of direction needs no restart; the scroll bar limits the value to its
    // range.
    connect(m_dragScrollTimer, &QTimer::timeout, this, [this] {
      QScrollBar* bar = m_view->verticalScrollBar();
      bar->setValue(bar->value() + m_dragScrollStep * qMax(1, bar->singleStep()));
    });
  }
  if (!m_dragScrollTimer->isActive()) m_dragScrollTimer->start();
}

void DataGrid::stopScrollingWhileDragging() {
  m_dragScrollStep = 0;
  if (m_dragScrollTimer) m_dragScrollTimer->stop();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the event before the viewport has painted, so fetching waits for the event
  // loop and does not change the model during the paint. Setting the flag first gives one such
  // fill for each result.
  if (watched == m_viewport && event->type() == QEvent::Paint && !m_rowsShown && m_gridModel->rowCount() > 0) {
    m_rowsShown = true;
    QTimer::singleShot(0, this, &DataGrid::fillView);
  }
  // In an editable grid typing opens the cell's editor, so keys are searched with only when the
  // grid is read-only.
  if (watched == m_view && event->type() == QEvent::KeyPress && !m_editable)
    return incrementalSearch(static_cast<QKeyEvent*>(event));
  return QWidget::eventFilter(watched, event);
}

// True means the key is used up; false passes it on to the view, which handles arrows, shortcuts
// and the space that marks a row.
bool DataGrid::incrementalSearch(QKeyEvent* key) {
  const QString text = key->text();
  const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                     !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  // A space starts no search: it marks the focused row, as the view does.
  if (typed && m_searchText.isEmpty() && text == QStringLiteral(" ")) return false;
  if (!typed) {
    // Leaving the row by arrow or pressing Escape ends the search text at once, without waiting
    // for the pause.
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) m_searchText.clear();
    return false;
  }
  // Keys typed in quick succession make one search text; a pause starts a new one.
  if (!m_searchClock.isValid() || m_searchClock.elapsed() > QApplication::keyboardInputInterval()) m_searchText.clear();
  m_searchClock.start();
  m_searchText += text;
  // Searches the focused cell's column, or the one at the header's first position when there is no
  // such cell or its column is hidden.
  int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
  if (column < 0 || column >= columnCount() || m_view->isColumnHidden(column))
    column = m_view->header()->logicalIndex(0);
  if (column < 0) return true;
  // Searches the fetched rows only, so a key press never loads the rest of the result.
  const QList<int> rows = recordsInViewOrder(false);
  // Starts at the focused row itself, so that going from "o" to "ol" can stay on "Olsen". Without
  // a focused record indexOf gives -1 and the search starts at the top.
  const int from = qMax(0, rows.indexOf(focusedRecord()));
  for (int i = 0; i < rows.size(); ++i) {
    // Wraps round: with five rows and a start at 3 the order is 3, 4, 0, 1, 2. An empty list never
    // gets here, so the remainder has no zero divisor.
    const int record = rows[(from + i) % rows.size()];
    if (cellText(column, record).startsWith(m_searchText, Qt::CaseInsensitive)) {
      const QModelIndex index = viewIndexOfRecord(record);
      m_view->scrollTo(index);
      m_view->selectionModel()->setCurrentIndex(index.sibling(index.row(), column),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      break;
    }
  }
  return true;
}

void DataGrid::setEditable(bool on) {
  if (m_editable == on) return;
  m_editable = on;
  m_view->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

void DataGrid::setMultiSelect(bool on) {
  m_multiSelect = on;
  m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}
bool DataGrid::multiSelect() const { return m_multiSelect; }

int DataGrid::recordOfViewIndex(const QModelIndex& index) const {
  // Gives -1 for no index and, through recordOf, for group rows; callers take a negative number as
  // no record.
  if (!index.isValid()) return -1;
  return m_gridModel->recordOf(m_sortModel->mapToSource(index));
}

QModelIndex DataGrid::viewIndexOfRecord(int record) const {
  return m_sortModel->mapFromSource(m_gridModel->indexOfRecord(record));
}

// Tracked rows come first in the order they were marked, then those marked in bulk. Marking record
// 7 and then 2 gives 7, 2. seen keeps a record from appearing in both parts.
QList<int> DataGrid::selectedRecords() const {
  QList<int> records;
  QSet<int> seen;
  auto add = [&](const QModelIndex& i) {
    const int record = recordOfViewIndex(i);
    if (record >= 0 && !seen.contains(record)) {
      seen.insert(record);
      records.append(record);
    }
  };
  QItemSelectionModel* selection = m_view->selectionModel();
  for (const QPersistentModelIndex& i : m_selectionOrder)
    if (i.isValid() && selection->isSelected(i)) add(i);
  // Rows marked in bulk, in the order shown.
  for (const QModelIndex& i : selection->selectedRows(0)) add(i);
  return records;
}

int DataGrid::focusedRecord() const { return recordOfViewIndex(m_view->currentIndex()); }

void DataGrid::setFocusedRecord(int record) {
  const QModelIndex index = viewIndexOfRecord(record);
  // A record not fetched yet has no row; the focus then stays where it is.
  if (!index.isValid()) return;
  m_view->scrollTo(index);
  m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DataGrid::selectAll() { m_view->selectAll(); }
void DataGrid::clearSelection() { m_view->clearSelection(); }

void DataGrid::fetchAllRecords() {
  if (!m_ds || !m_ds->active() || m_ds->allFetched()) return;
  m_ds->fetchAll();
}

// Walks the sorted tree depth first and lists records only, those in collapsed groups included.
// With all set, the rest of the result is fetched before the walk.
QList<int> DataGrid::recordsInViewOrder(bool all) {
  if (all) fetchAllRecords();
  QList<int> records;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    const int rows = m_sortModel->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
      const QModelIndex i = m_sortModel->index(r, 0, parent);
      const int record = recordOfViewIndex(i);
      if (record >= 0) records.append(record);
      else walk(i);
    }
  };
  walk(QModelIndex());
  return records;
}

// The text that grouping, searching and best fit work with. It differs from what the view displays
// in two kinds: a memo keeps its line breaks, and a Boolean check gives "1" or "0", where the cell
// displays a box and no text. Null checks, pictures and blobs give an empty text.
QString DataGrid::cellText(int column, int record) const {
  const Column& c = col(column);
  if (!m_ds || c.fieldName.isEmpty() || record < 0 || record >= m_ds->recordCount()) return {};
  const db::Field* f = m_ds->findField(c.fieldName);
  if (!f) return {};
  if (c.kind == GridColumnKind::Graphic || c.kind == GridColumnKind::Blob) return {};
  if (c.kind == GridColumnKind::Check) {
    if (m_ds->isNullAt(record, f->index())) return {};
    if (f->dataType() == db::DataType::Boolean)
      return m_ds->valueAt(record, f->index()).toBool() ? QStringLiteral("1") : QStringLiteral("0");
  }
  if (c.kind == GridColumnKind::Memo) return m_ds->textAt(record, f->index());
  return m_dataModel->data(m_dataModel->index(record, f->index()), Qt::DisplayRole).toString();
}

QVariant DataGrid::cellValue(int column, int record) const {
  const Column& c = col(column);
  if (!m_ds || c.fieldName.isEmpty() || record < 0 || record >= m_ds->recordCount()) return {};
  const db::Field* f = m_ds->findField(c.fieldName);
  return f ? m_ds->valueAt(record, f->index()) : QVariant();
}

void DataGrid::setFooterCountField(const QString& fieldName) {
  m_footerField = fieldName;
  recountFooter();
}

void DataGrid::setFooterFormat(const QString& format) {
  m_footerFormat = format;
  updateFooter();
}

int DataGrid::footerCount() const { return m_footerCount; }

QString DataGrid::footerText() const {
  if (m_footerField.isEmpty()) return {};
  QString text = m_footerFormat;
  // Rows not fetched yet are not counted: the count says it is the least there is.
  const bool final = !m_ds || !m_ds->active() || m_ds->allFetched();
  // With the format "# rader" and 50 counted, an unfinished result shows "minst 50 rader" and a
  // complete one "50 rader".
  return text.replace(QLatin1Char('#'), final ? QString::number(m_footerCount)
                                              : QStringLiteral("minst ") + QString::number(m_footerCount));
}

// Counts the fetched records whose footer field is not null, from the start. A closed data set or
// an unknown field gives 0.
void DataGrid::recountFooter() {
  m_footerCount = 0;
  const db::Field* f = m_ds && m_ds->active() && !m_footerField.isEmpty() ? m_ds->findField(m_footerField) : nullptr;
  if (f)
    for (int r = 0; r < m_ds->recordCount(); ++r)
      if (!m_ds->isNullAt(r, f->index())) ++m_footerCount;
  updateFooter();
}

void DataGrid::updateFooter() { m_footer->setText(footerText()); }

void DataGrid::setLoadAllRecords(bool on) {
  // Remembered for later results, which the reset handler then loads in full. Switching it off
  // leaves fetched rows in place.
  m_loadAll = on;
  if (on) fetchAllRecords();
}

void DataGrid::setGroupPanelVisible(bool on) { m_groupPanel->setVisible(on); }
// Asks for the panel's own setting, which is also right while the grid is not on screen.
bool DataGrid::groupPanelVisible() const { return !m_groupPanel->isHidden(); }

void DataGrid::groupByColumn(int column) {
  if (column < 0 || column >= columnCount() || m_groupColumns.contains(column)) return;
  // Groups and their counts need every record, so the rest is fetched before the column joins the
  // grouping; the tree is then built from the full result.
  fetchAllRecords();
  m_groupColumns.append(column);
  m_gridModel->rebuild();
  m_view->setRootIsDecorated(true);
  // The rebuild is a reset and leaves every group collapsed, so they are opened again. The refit
  // comes afterwards, as the indentation has changed.
  m_view->expandAll();
  refitColumns();
  m_groupPanel->update();
  Q_EMIT groupingChanged();
}

void DataGrid::ungroupColumn(int column) {
  // A column that is not grouped by ends here, without a rebuild or a signal.
  if (!m_groupColumns.removeOne(column)) return;
  m_gridModel->rebuild();
  m_view->setRootIsDecorated(!m_groupColumns.isEmpty());
  if (!m_groupColumns.isEmpty()) m_view->expandAll();
  refitColumns();
  m_groupPanel->update();
  Q_EMIT groupingChanged();
}

QList<int> DataGrid::groupColumns() const { return m_groupColumns; }

void DataGrid::spanGroupRows() {
  // The view forgets its spans at a reset, and sorting moves the rows, so the sort model's reset
  // and layout signals both lead here.
  if (m_groupColumns.isEmpty()) return;
  // Group rows show their text across the whole width, whatever the first column's width.
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    const int rows = m_sortModel->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
      const QModelIndex i = m_sortModel->index(r, 0, parent);
      if (recordOfViewIndex(i) >= 0) return;  // a level holds records only, or groups only
      m_view->setFirstColumnSpanned(r, parent, true);
      walk(i);
    }
  };
  walk(QModelIndex());
}

void DataGrid::expandAll() { m_view->expandAll(); }
void DataGrid::collapseAll() { m_view->collapseAll(); }

void DataGrid::bestFitColumn(int column) {
  if (column < 0 || column >= columnCount()) return;
  // The view measures what it shows; every fetched value is measured too, also those in collapsed
  // groups, and the first column leaves room for the indentation of grouped rows.
  int width = qMax(static_cast<QAbstractItemView*>(m_view)->sizeHintForColumn(column),
                   m_view->header()->sectionSizeHint(column));
  const Column& c = col(column);
  if (m_ds && m_ds->active() && c.kind != GridColumnKind::Graphic && c.kind != GridColumnKind::Blob) {
    const QFontMetrics metrics(m_view->font());
    const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1);
    int widest = 0;
    for (int r = 0; r < m_ds->recordCount(); ++r) widest = qMax(widest, metrics.horizontalAdvance(cellText(column, r)));
    int indent = 0;
    // Only the first column shown is indented. Grouped by two columns with a decorated root, it is
    // 14 * 3 = 42 pixels; with a text of 120 and a margin of 6 the width becomes 120 + 6 + 42 + 4
    // = 172.
    if (column == m_view->header()->logicalIndex(0) && !m_groupColumns.isEmpty())
      indent = m_view->indentation() * int(m_groupColumns.size() + (m_view->rootIsDecorated() ? 1 : 0));
    // A little slack: a value exactly as wide as its cell is elided by some styles.
    width = qMax(width, widest + margin + indent + 4);
  }
  ++m_updateLevel;  // our own resize, not the user's
  m_view->header()->resizeSection(column, width);
  --m_updateLevel;
  // The resize handler skipped the change because of the raised level, so the width is stored here
  // and the column marked for later refits.
  col(column).width = width;
  col(column).fitted = true;
}

// Leaves alone the columns whose width the user or the program has set since their last fit.
void DataGrid::refitColumns() {
  for (int c = 0; c < columnCount(); ++c)
    if (col(c).fitted) bestFitColumn(c);
}

QAbstractItemModel* DataGrid::viewModel() const { return m_sortModel; }

// ---- Group panel ------------------------------------------------------------------------------------

DataGridGroupPanel::DataGridGroupPanel(DataGrid* grid)
    : QWidget(grid), m_grid(grid), m_hint(QStringLiteral("Dra en eller flere kolonneoverskrifter hit for å gruppere")) {
  setAcceptDrops(true);
  setAutoFillBackground(false);
}

void DataGridGroupPanel::setHintText(const QString& text) {
  m_hint = text;
  update();
}

QSize DataGridGroupPanel::sizeHint() const { return {200, fontMetrics().height() * 2 + 4}; }

// Painting and clicking both use this rectangle, so a click hits what is drawn. Captions stand
// side by side: one 50 pixels wide takes 62 from x = 4, and the next starts at 4 + 62 + 8 = 74. A
// level that is not grouped gives an empty rectangle.
QRect DataGridGroupPanel::captionRect(int level) const {
  const QFontMetrics fm = fontMetrics();
  int x = 4;
  const QList<int> groups = m_grid->groupColumns();
  for (int i = 0; i < groups.size(); ++i) {
    const int w = fm.horizontalAdvance(m_grid->columnCaption(groups[i])) + 12;
    const QRect r(x, (height() - fm.height() - 6) / 2, w, fm.height() + 6);
    if (i == level) return r;
    x += w + 8;
  }
  return {};
}

void DataGridGroupPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
  const QList<int> groups = m_grid->groupColumns();
  if (groups.isEmpty()) {
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawText(QRect(4, 0, width() - 4, height()), Qt::AlignLeft | Qt::AlignVCenter, m_hint);
    return;
  }
  for (int i = 0; i < groups.size(); ++i) {
    const QRect r = captionRect(i);
    p.fillRect(r, palette().button());
    p.setPen(palette().buttonText().color());
    // drawRect draws its right and bottom lines one pixel outside the rectangle's size, so one is
    // taken off to keep the frame inside.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawText(r, Qt::AlignCenter, m_grid->columnCaption(groups[i]));
  }
}

// Takes columns from this grid's own header only, since the number carried would mean another
// column in another grid.
void DataGridGroupPanel::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kColumnMime) && event->source() == m_grid->view()->header())
    event->acceptProposedAction();
}

void DataGridGroupPanel::dropEvent(QDropEvent* event) {
  bool ok = false;
  const int column = event->mimeData()->data(kColumnMime).toInt(&ok);
  // Data that is no number is ignored. groupByColumn itself turns away numbers out of range and
  // columns already grouped.
  if (!ok) return;
  event->acceptProposedAction();
  m_grid->groupByColumn(column);
}

void DataGridGroupPanel::mouseReleaseEvent(QMouseEvent* event) {
  const QList<int> groups = m_grid->groupColumns();
  for (int i = 0; i < groups.size(); ++i)
    if (captionRect(i).contains(event->position().toPoint())) {
      m_grid->ungroupColumn(groups[i]);
      // The grouping has changed, so the list taken above no longer matches the captions and the
      // loop must not go on.
      return;
    }
}

}  // namespace oxa::widgets
