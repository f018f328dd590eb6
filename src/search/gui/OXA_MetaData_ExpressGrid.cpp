/*
 * Ties a result grid and a field tree to the metadata model. The grid routines build or caption
 * columns from the metadata, and read the marked rows by moving the grid's data set from record to
 * record, so the current record changes under the caller. In the layout editor, SetRootTableNode
 * must build the rows first; LoadFromLayout then ticks and numbers them, and SaveToLayout writes
 * the ticked field rows back as layout entries. The row mapping links tree and metadata: a field
 * row carries a key to the node field it stands for, while a table's row carries none.
 */
#include "OXA_MetaData_ExpressGrid.h"

#include "L1DBMisc.h"
#include "OXA_Basis.h"
#include "OXA_FieldLayout.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_QuerySystem.h"
#include "db/DataSet.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

namespace oxa {

using widgets::DataGrid;
using widgets::GridColumnKind;

namespace {
// Ends the grid's update however the routine ends.
class GridUpdate {
 public:
  explicit GridUpdate(DataGrid* grid) : m_grid(grid) { m_grid->beginUpdate(); }
  ~GridUpdate() { m_grid->endUpdate(); }
  // A copy would call endUpdate a second time for one beginUpdate.
  GridUpdate(const GridUpdate&) = delete;
  GridUpdate& operator=(const GridUpdate&) = delete;

 private:
  DataGrid* m_grid;
};

// The fields' widths were chosen for a narrower font than the program's ("Verksident" in its 60
// pixels showed as "Verksider"): where a title would be cut, its column takes the title's width.
void widenToTitles(DataGrid* grid, const QList<int>& columns) {
  for (const int column : columns) grid->widenColumnToTitle(column);
}
}  // namespace

int OxaExpressGrid_AddIDsOfSelectedRecords(DataGrid* grid, const QString& fieldName, QStringList* list) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(list != nullptr);
  db::DataSet* ds = grid->dataSet();
  if (!ds)
    RaiseInternalError(QStringLiteral("Grid '") + grid->objectName() +
                       QStringLiteral("' must have Datasource<>nil before calling the "
                                      "OxaExpressGrid_AddIDsOfSelectedRecords routine."));
  // Looked up before the loop, so a wrong name fails even when no row is marked; the same field
  // object then gives the value of whichever record is current.
  db::Field& field = ds->fieldByName(fieldName);
  const QList<int> records = grid->selectedRecords();
  // The data set's controls stay enabled while it moves: enabling them again would reset the
  // grid's models and lose the marks.
  for (int record : records) {
    ds->setRecNo(record);
    // Adds to what the list already holds; the answer counts the marked rows, not the list.
    list->append(field.asString());
  }
  return int(records.size());
}

namespace {
const QString kTableObjectsDragMime = QStringLiteral("application/x-oxa-table-objects-drag");
QByteArray processStamp() { return QByteArray::number(QCoreApplication::applicationPid()); }
}  // namespace

// The caller owns the new object until it hands it to a drag.
QMimeData* OxaNewTableObjectsDragData() {
  auto* data = new QMimeData;
  data->setData(kTableObjectsDragMime, processStamp());
  return data;
}

bool OxaIsOwnTableObjectsDragData(const QMimeData* data) {
  // An absent format gives an empty byte array, which never equals a process id, so data without
  // the format is refused with no separate test.
  return data && data->data(kTableObjectsDragMime) == processStamp();
}

// Keeps the press between calls, so the widget's press, move and release events must all be passed
// in, in order.
bool TOxaDragGesture::Track(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Pressing another button also ends a gesture that was waiting to become a drag.
      m_pressed = e->button() == Qt::LeftButton;
      if (m_pressed) m_pressPos = e->position().toPoint();
      return false;
    }
    case QEvent::MouseButtonRelease: m_pressed = false; return false;
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // The button test covers a release that went elsewhere: the flag is still set then, but the
      // left button is up.
      if (!m_pressed || !(e->buttons() & Qt::LeftButton)) return false;
      // The distance is the sum of both axes: with a start distance of 10, a move from (10,10) to
      // (14,15) gives 9 and waits, while one to (15,15) gives 10 and begins the drag.
      if ((e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return false;
      // Cleared so that one press begins at most one drag, however far the mouse goes on.
      m_pressed = false;
      return true;
    }
    default: return false;
  }
}

std::shared_ptr<IOxaTableObjectIterator> OxaExpressGrid_GetSelectedObjects(DataGrid* grid, TOxaMetaData_Table* table,
                                                                           const QString& keyFieldName) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(table != nullptr);
  db::DataSet* ds = grid->dataSet();
  OXA_ASSERT(ds != nullptr);
  db::Field* key = ds->findField(keyFieldName);
  OXA_ASSERT(key != nullptr);
  auto iterator = std::make_shared<TOxaSimpleTableObjectIterator>();
  for (int record : grid->selectedRecords()) {
    ds->setRecNo(record);
    iterator->Add(table, key->asString());
  }
  // With nothing marked the iterator is empty, not null.
  return iterator;
}

int CreateColumnForField(DataGrid* grid, TOxaMetaData_Field* field, const DataGrid::PictureFormatHandler& handler) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(field != nullptr);
  GridColumnKind kind = GridColumnKind::Text;
  const TFieldType type = field->GetFieldType();
  if (type == ftMemo || type == ftOraClob) kind = GridColumnKind::Memo;
  // Tested after the type, so picture settings win over long text: a memo field that has them gets
  // a graphic column.
  TOxaMetaData_ImageInfoForField* picture = field->GetImageInfo();
  if (picture) kind = GridColumnKind::Graphic;
  const int column = grid->addColumn(kind);
  if (picture) {
    const bool custom = !picture->HasFormat(QStringLiteral("BMP"));
    grid->setColumnCustomGraphic(column, custom);
    if (custom && handler) grid->setColumnPictureFormatHandler(column, handler);
  }
  return column;
}

void CreateColumnsForLayout(DataGrid* grid, IOxaMetaData_FieldsInLayout* entries, IOXAMetaData* model,
                            const DataGrid::PictureFormatHandler& handler) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(entries != nullptr);
  OXA_ASSERT(model != nullptr);
  db::DataSet* ds = grid->dataSet();
  OXA_ASSERT(ds != nullptr);
  QList<int> defaults;
  {
    GridUpdate update(grid);
    grid->clearColumns();
    // Columns are bound by position, so every entry needs a data set field at its index; fields
    // beyond the last entry get no column.
    OXA_ASSERT(ds->fieldCount() >= entries->Count());
    for (int i = 0; i < entries->Count(); ++i) {
      TOxaMetaData_Field* field = entries->GetItem(i)->GetField();
      const int column = CreateColumnForField(grid, field, handler);
      grid->setColumnCaption(column, field->GetDisplayName());
      // The name comes from the data set, not from the metadata, so the binding holds even where
      // the two differ: entry 2 takes the name of data set field 2.
      grid->setColumnFieldName(column, ds->field(i)->fieldName());
      // The entry's own width is not used: the field's default decides.
      if (field->GetDefaultWidth() != 0) {
        grid->setColumnWidth(column, field->GetDefaultWidth());
        defaults << column;
      }
    }
  }
  // Runs once the block has closed, and so after endUpdate. Columns without a default width are
  // left alone: with default widths 0, 60 and 0, only column 1 is listed.
  widenToTitles(grid, defaults);
}

void ApplyFieldCaptionsAndWidths(DataGrid* grid, TOxaMetaData_Table* table) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(table != nullptr);
  OXA_ASSERT(grid->dataSet() != nullptr);
  // Must come before the loop, which would otherwise find no columns and add an unbound one for
  // each field.
  if (grid->columnCount() == 0) grid->createDefaultColumns();
  QList<int> defaults;
  {
    GridUpdate update(grid);
    for (int i = 0; i < table->FieldCount(); ++i) {
      TOxaMetaData_Field* field = table->GetField(i);
      // Matched by name, so the grid's column order may differ from the table's field order; a
      // column that matches no field keeps its caption and width.
      const int column = grid->findColumnByField(field->NAVN());
      if (column >= 0) {
        grid->setColumnCaption(column, field->GetDisplayName());
        if (field->GetDefaultWidth() > 0) {
          grid->setColumnWidth(column, field->GetDefaultWidth());
          defaults << column;
        }
      } else {
        // A field the data set does not deliver: an empty column, as the grid always had.
        grid->addColumn(GridColumnKind::Mask);
      }
    }
  }
  widenToTitles(grid, defaults);
}

// ---- The field-layout editor -------------------------------------------------------------------------

namespace {
// Where a row keeps its node field.
constexpr int kNodeFieldRole = Qt::UserRole + 7;
}  // namespace

void TTreeNodeToNodeFieldMapping::Add(QTreeWidgetItem* row, const std::shared_ptr<IOxaNodeField>& nodeField) {
  OXA_ASSERT(row != nullptr);
  // The row stores only the address; this list shares ownership and keeps the object behind it
  // alive. A null node field is stored as zero.
  if (nodeField) m_nodeFields.append(nodeField);
  row->setData(0, kNodeFieldRole, QVariant::fromValue(quintptr(nodeField.get())));
}

std::shared_ptr<IOxaNodeField> TTreeNodeToNodeFieldMapping::GetNodeField(QTreeWidgetItem* row) {
  OXA_ASSERT(row != nullptr);
  const auto* held = reinterpret_cast<IOxaNodeField*>(row->data(0, kNodeFieldRole).value<quintptr>());
  if (!held) return nullptr;
  // The stored address is compared, never followed, so one that is no longer in the list gives
  // null instead of a dangling object.
  for (const auto& nodeField : m_nodeFields)
    if (nodeField.get() == held) return nodeField;
  return nullptr;
}

// The tree is not owned: the QPointer turns null when the tree is destroyed, which is why the
// methods that walk the tree assert it first.
TOxaFieldLayoutEditor_DxTreeList::TOxaFieldLayoutEditor_DxTreeList(QTreeWidget* treeList, int orderColumn,
                                                                   int includeColumn, int nameColumn)
    : m_nameColumn(nameColumn),
      m_includeColumn(includeColumn),
      m_orderColumn(orderColumn),
      m_rowMap(std::make_shared<TTreeNodeToNodeFieldMapping>()),
      m_treeList(treeList) {
  OXA_ASSERT(treeList != nullptr);
  OXA_ASSERT(orderColumn >= 0);
  OXA_ASSERT(includeColumn >= 0);
  OXA_ASSERT(nameColumn >= 0);
}

void TOxaFieldLayoutEditor_DxTreeList::SetTreeList(QObject* component) {
  auto* tree = qobject_cast<QTreeWidget*>(component);
  // The cast gives null for a component of another type; this tells that case apart from a null
  // passed on purpose.
  OXA_ASSERT(component == nullptr || tree != nullptr);
  m_treeList = tree;
}

TOxaFieldLayoutEditor_DxTreeList::TIncludeState TOxaFieldLayoutEditor_DxTreeList::GetIncludeInResult(
    QTreeWidgetItem* row) const {
  const QVariant state = row->data(m_includeColumn, Qt::CheckStateRole);
  if (state.isValid()) {
    switch (Qt::CheckState(state.toInt())) {
      case Qt::Checked: return isIncluded;
      case Qt::Unchecked: return isNotIncluded;
      case Qt::PartiallyChecked: return isMixed;
    }
  }
  // Reached when the cell has no check state at all, or a value outside the three.
  RaiseInternalError(QStringLiteral("Ukjent boolsk verdi i \"Include\"-kolonnen i oppsett-treeview"),
                     QStringLiteral("TOxaFieldLayoutEditor_DxTreeList.GetIncludeInResult"));
}

void TOxaFieldLayoutEditor_DxTreeList::SetIncludeInResult(QTreeWidgetItem* row, TIncludeState state) const {
  row->setCheckState(m_includeColumn, state == isIncluded      ? Qt::Checked
                                      : state == isNotIncluded ? Qt::Unchecked
                                                               : Qt::PartiallyChecked);
}

int TOxaFieldLayoutEditor_DxTreeList::GetDisplayOrder(QTreeWidgetItem* row) const {
  // A cell holding only blanks counts as empty.
  const QString text = row->text(m_orderColumn).trimmed();
  return text.isEmpty() ? kNoDisplayOrder : OxaStrToInt(text);
}

void TOxaFieldLayoutEditor_DxTreeList::SetDisplayOrder(QTreeWidgetItem* row, int order) const {
  // Mirrors GetDisplayOrder: a missing order is shown as an empty cell, which reads back as
  // kNoDisplayOrder.
  row->setText(m_orderColumn, order == kNoDisplayOrder ? QString() : QString::number(order));
}

void TOxaFieldLayoutEditor_DxTreeList::SetRootTableNode(const IOxaTableNodePtr& node) {
  OXA_ASSERT(node != nullptr);
  OXA_ASSERT(m_treeList != nullptr);
  m_rowMap->Clear();
  m_treeList->setUpdatesEnabled(false);
  try {
    // The root table gets no row of its own: with no parent row, its fields and related tables
    // stand at the top level.
    AddTableNode(node, nullptr, false);
  } catch (...) {
    // Without this a failure would leave the tree frozen, since updates stay off until they are
    // turned on again.
    m_treeList->setUpdatesEnabled(true);
    throw;
  }
  m_treeList->setUpdatesEnabled(true);
}

void TOxaFieldLayoutEditor_DxTreeList::AddTableNode(const IOxaTableNodePtr& node, QTreeWidgetItem* parentRow,
                                                    bool asChildRow) {
  TOxaMetaData_Table* table = node->GetTable();
  OXA_ASSERT(table != nullptr);
  auto newRow = [this](QTreeWidgetItem* parent) {
    // Giving the parent to the constructor both places the row at the end and passes its ownership
    // to the tree.
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_treeList.data());
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    return row;
  };
  QTreeWidgetItem* fieldsParent = parentRow;
  if (asChildRow) {
    fieldsParent = newRow(parentRow);
    fieldsParent->setText(m_nameColumn, node->GetCaption());
    SetIncludeInResult(fieldsParent, isNotIncluded);
  }
  const std::shared_ptr<IOXAMetaData> model = node->GetMetaData();
  for (int i = 0; i < table->FieldCount(); ++i) {
    TOxaMetaData_Field* field = table->GetField(i);
    // The related table of a foreign key's field has a row of its own.
    if (field->IsIgnored() || (model && model->FindForeignKeyOfField(field))) continue;
    QTreeWidgetItem* row = newRow(fieldsParent);
    row->setText(m_nameColumn, field->GetDisplayName());
    SetIncludeInResult(row, isNotIncluded);
    // Only field rows are mapped; for a table's row GetNodeField answers null, which LoadRow uses
    // to tell them apart.
    m_rowMap->Add(row, CreateNodeField(node, field));
  }
  const std::shared_ptr<IOxaTableNodes> children = node->GetChildNodes();
  // Runs after the fields, so related tables stand below them, each nested under the row of the
  // table that leads to it. A null list counts as no children.
  for (int i = 0; children && i < children->Count(); ++i) AddTableNode(children->GetItem(i), fieldsParent, true);
}

void TOxaFieldLayoutEditor_DxTreeList::LoadFromLayout(IOxaMetaData_FieldLayout* layout) {
  OXA_ASSERT(layout != nullptr);
  OXA_ASSERT(m_treeList != nullptr);
  // What a layout holds is shown, not done by the user: a related table's row that the load
  // leaves unticked must not ask about, nor tick or untick, the fields under it.
  const QSignalBlocker quiet(m_treeList);
  m_treeList->setUpdatesEnabled(false);
  try {
    for (int i = 0; i < m_treeList->topLevelItemCount(); ++i) LoadRow(m_treeList->topLevelItem(i), layout);
  } catch (...) {
    m_treeList->setUpdatesEnabled(true);
    throw;
  }
  m_treeList->setUpdatesEnabled(true);
}

// Sets the row from its layout entry, then its children, and last corrects a parent row from what
// the children became. The entry is looked up by table node and field id together.
void TOxaFieldLayoutEditor_DxTreeList::LoadRow(QTreeWidgetItem* row, IOxaMetaData_FieldLayout* layout) {
  std::shared_ptr<IOxaMetaData_FieldInLayout> entry;
  if (const std::shared_ptr<IOxaNodeField> nodeField = m_rowMap->GetNodeField(row))
    entry = layout->GetFields()->Find(nodeField->GetTableNode().get(), nodeField->GetField()->FELT_ID());
  SetIncludeInResult(row, entry ? isIncluded : isNotIncluded);
  SetDisplayOrder(row, entry ? entry->GetDisplayOrder() : kNoDisplayOrder);
  for (int i = 0; i < row->childCount(); ++i) LoadRow(row->child(i), layout);
  if (row->childCount() > 0) {
    // Comparing neighbours is enough, since any difference in the list shows up between some pair:
    // ticked, ticked, unticked differs at the last pair and gives isMixed. If all are equal, the
    // first child's state stands, so a partly ticked child makes its parent partly ticked too.
    TIncludeState state = GetIncludeInResult(row->child(0));
    for (int i = 1; i < row->childCount(); ++i)
      if (GetIncludeInResult(row->child(i)) != GetIncludeInResult(row->child(i - 1))) state = isMixed;
    SetIncludeInResult(row, state);
  }
}

void TOxaFieldLayoutEditor_DxTreeList::SaveToLayout(IOxaMetaData_FieldLayout* layout) {
  OXA_ASSERT(layout != nullptr);
  OXA_ASSERT(m_treeList != nullptr);
  // The entries are rebuilt from the tree, in row order from top to bottom; the user's numbering
  // is kept separately as each entry's display order.
  layout->GetFields()->Clear();
  for (int i = 0; i < m_treeList->topLevelItemCount(); ++i) SaveRow(m_treeList->topLevelItem(i), layout);
}

void TOxaFieldLayoutEditor_DxTreeList::SaveRow(QTreeWidgetItem* row, IOxaMetaData_FieldLayout* layout) {
  // Only rows without children become entries. A ticked table row merely sums up the rows below
  // it, and those are saved by the recursion.
  if (row->childCount() == 0 && GetIncludeInResult(row) == isIncluded) {
    const std::shared_ptr<IOxaNodeField> nodeField = m_rowMap->GetNodeField(row);
    OXA_ASSERT(nodeField != nullptr);
    std::shared_ptr<IOxaMetaData_FieldInLayout> entry;
    // AddNew hands the new entry back through its argument, and the setters below fill it in.
    layout->GetFields()->AddNew(entry);
    entry->SetTableNode(nodeField->GetTableNode());
    entry->SetField(nodeField->GetField());
    entry->SetDisplayOrder(GetDisplayOrder(row));
  }
  for (int i = 0; i < row->childCount(); ++i) SaveRow(row->child(i), layout);
}

}  // namespace oxa
