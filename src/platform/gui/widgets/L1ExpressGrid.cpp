/*
 * Helpers that drive a DataGrid through its own calls and keep no state between them. Building
 * columns empties the grid, hands it the data set, picks a column kind for each field and binds
 * the column by field name. Collecting ids goes the other way: it moves the grid's data set from
 * one marked record to the next and reads a field at each stop.
 */
#include "widgets/L1ExpressGrid.h"

#include "Exception.h"

namespace oxa::widgets {

void UngroupAll(DataGrid* grid) {
  Q_ASSERT(grid);
  const QList<int> groups = grid->groupColumns();
  // The list is a copy taken before the loop; with groups 4, 1, 7 the columns are ungrouped as 7,
  // 1, 4.
  for (int i = int(groups.size()) - 1; i >= 0; --i) grid->ungroupColumn(groups[i]);
}

void SetGroupMode(DataGrid* grid, bool on) {
  Q_ASSERT(grid);
  grid->setLoadAllRecords(on);
  if (!on) UngroupAll(grid);
  grid->setGroupPanelVisible(on);
}

void BestFitAllColumns(DataGrid* grid) {
  Q_ASSERT(grid);
  for (int c = 0; c < grid->columnCount(); ++c) grid->bestFitColumn(c);
}

int L1ExpressGrid_AddIDsOfSelectedRecords(DataGrid* grid, const QString& fieldName, QStringList* list) {
  if (!grid || !list)
    throw EAssertionFailed(
        QStringLiteral("Assertion failure (%1, line %2)").arg(QString::fromUtf8(__FILE__)).arg(__LINE__));
  db::DataSet* ds = grid->dataSet();
  if (!ds)
    throw Exception(
        QStringLiteral("Grid '") + grid->objectName() +
        QStringLiteral(
            "' must have Datasource<>nil before calling the L1ExpressGrid_AddIDsOfSelectedRecords routine."));
  const QList<int> records = grid->selectedRecords();
  // The data set's controls stay enabled while it moves: enabling them again would reset the
  // grid's models and lose the marks. The focus follows the data set instead.
  for (int record : records) {
    db::Field& field = ds->fieldByName(fieldName);
    ds->setRecNo(record);
    list->append(field.asString());
  }
  // A value appended here is not counted: the list grows by one while the answer is 0.
  if (records.isEmpty() && !grid->multiSelect() && grid->focusedRecord() >= 0)
    list->append(ds->fieldByName(fieldName).asString());
  return int(records.size());
}

GridColumnKind ColumnClassForField(const db::Field& field) {
  // Tested before the data type, so a lookup field of type Boolean gets a lookup column, not a
  // check column.
  if (field.kind() == db::FieldKind::Lookup) return GridColumnKind::Lookup;
  switch (field.dataType()) {
    case db::DataType::Boolean: return GridColumnKind::Check;
    case db::DataType::Date: return GridColumnKind::Date;
    case db::DataType::Blob:
    case db::DataType::Clob: return GridColumnKind::Blob;
    default: return GridColumnKind::Mask;
  }
}

void CreateColumnsForDataset(DataGrid* grid, db::DataSet* dataSet, bool includeHiddenFields) {
  Q_ASSERT(grid);
  grid->beginUpdate();
  try {
    grid->clearColumns();
    grid->setDataSet(dataSet);
    if (dataSet) {
      for (int i = 0; i < dataSet->fieldCount(); ++i) {
        const db::Field* f = dataSet->field(i);
        if (!f->visible() && !includeHiddenFields) continue;
        const int c = grid->addColumn(ColumnClassForField(*f), f->fieldName());
        grid->setColumnCaption(c, f->displayLabel());
        grid->setColumnVisible(c, f->visible());
      }
    }
  } catch (...) {
    // Every beginUpdate needs its endUpdate, also when a field raises halfway; columns added until
    // then stay.
    grid->endUpdate();
    throw;
  }
  grid->endUpdate();
}

}  // namespace oxa::widgets
