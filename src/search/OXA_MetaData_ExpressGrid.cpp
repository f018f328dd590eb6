/*
 * Carries data between a result grid and the metadata model in both directions: marked rows become
 * keys or table objects, and metadata fields become columns with a kind, a caption and a width.
 * The two selection routines read the marked rows by moving the grid's own data set.
 * CreateColumnsForLayout takes each column from CreateColumnForField and binds it by position,
 * while ApplyFieldCaptionsAndWidths finds its columns by field name. Both hold a GridUpdate while
 * they change columns.
 */
#include "OXA_MetaData_ExpressGrid.h"

#include "L1DBMisc.h"
#include "OXA_Basis.h"
#include "OXA_FieldLayout.h"
#include "OXA_MetaData_Imp.h"
#include "OXA_ObjectLists_Imp.h"
#include "db/DataSet.h"

namespace oxa {

using widgets::DataGrid;
using widgets::GridColumnKind;

namespace {
// Ends the grid's update however the routine ends.
class GridUpdate {
 public:
  explicit GridUpdate(DataGrid* grid) : m_grid(grid) { m_grid->beginUpdate(); }
  ~GridUpdate() { m_grid->endUpdate(); }
  // A copy would call endUpdate a second time for a single beginUpdate.
  GridUpdate(const GridUpdate&) = delete;
  GridUpdate& operator=(const GridUpdate&) = delete;

 private:
  DataGrid* m_grid;
};
}  // namespace

int OxaExpressGrid_AddIDsOfSelectedRecords(DataGrid* grid, const QString& fieldName, QStringList* list) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(list != nullptr);
  db::DataSet* ds = grid->dataSet();
  if (!ds)
    RaiseInternalError(QStringLiteral("Grid '") + grid->objectName() +
                       QStringLiteral("' must have Datasource<>nil before calling the "
                                      "OxaExpressGrid_AddIDsOfSelectedRecords routine."));
  // Looked up once before the loop; the same field object then gives the value of whichever record
  // the data set stands on. With no marked rows the data set is not moved, the list stays as it
  // was and the answer is 0.
  db::Field& field = ds->fieldByName(fieldName);
  const QList<int> records = grid->selectedRecords();
  // The data set's controls stay enabled while it moves: enabling them again would reset the
  // grid's models and lose the marks.
  for (int record : records) {
    ds->setRecNo(record);
    list->append(field.asString());
  }
  return int(records.size());
}

std::shared_ptr<IOxaTableObjectIterator> OxaExpressGrid_GetSelectedObjects(DataGrid* grid, TOxaMetaData_Table* table,
                                                                           const QString& keyFieldName) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(table != nullptr);
  db::DataSet* ds = grid->dataSet();
  OXA_ASSERT(ds != nullptr);
  // Unlike fieldByName in the routine above, findField reports a missing field as null, so the
  // assertion has to catch it before the loop uses the pointer.
  db::Field* key = ds->findField(keyFieldName);
  OXA_ASSERT(key != nullptr);
  auto iterator = std::make_shared<TOxaSimpleTableObjectIterator>();
  for (int record : grid->selectedRecords()) {
    ds->setRecNo(record);
    iterator->Add(table, key->asString());
  }
  return iterator;
}

int CreateColumnForField(DataGrid* grid, TOxaMetaData_Field* field, const DataGrid::PictureFormatHandler& handler) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(field != nullptr);
  GridColumnKind kind = GridColumnKind::Text;
  const TFieldType type = field->GetFieldType();
  if (type == ftMemo || type == ftOraClob) kind = GridColumnKind::Memo;
  TOxaMetaData_ImageInfoForField* picture = field->GetImageInfo();
  // Tested after the type, so picture settings win: an ftOraClob field with image info gets a
  // Graphic column, not a Memo one.
  if (picture) kind = GridColumnKind::Graphic;
  const int column = grid->addColumn(kind);
  if (picture) {
    // For BMP the handler passed in is ignored. For another format without a handler the column is
    // still marked as custom graphic.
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
  GridUpdate update(grid);
  grid->clearColumns();
  // The data set may have more fields than the layout has entries, but not fewer, since entry i
  // reads field i. With 3 entries and 5 fields, the columns take fields 0 to 2 and the last two
  // get none.
  OXA_ASSERT(ds->fieldCount() >= entries->Count());
  for (int i = 0; i < entries->Count(); ++i) {
    TOxaMetaData_Field* field = entries->GetItem(i)->GetField();
    const int column = CreateColumnForField(grid, field, handler);
    grid->setColumnCaption(column, field->GetDisplayName());
    grid->setColumnFieldName(column, ds->field(i)->fieldName());
    // The entry's own width is not used: the field's default decides.
    if (field->GetDefaultWidth() != 0) grid->setColumnWidth(column, field->GetDefaultWidth());
  }
}

void ApplyFieldCaptionsAndWidths(DataGrid* grid, TOxaMetaData_Table* table) {
  OXA_ASSERT(grid != nullptr);
  OXA_ASSERT(table != nullptr);
  OXA_ASSERT(grid->dataSet() != nullptr);
  // Needed before the lookup by name: on a grid with no columns nothing would match, and the
  // table's fields would end as unbound Mask columns.
  if (grid->columnCount() == 0) grid->createDefaultColumns();
  GridUpdate update(grid);
  for (int i = 0; i < table->FieldCount(); ++i) {
    TOxaMetaData_Field* field = table->GetField(i);
    const int column = grid->findColumnByField(field->NAVN());
    if (column >= 0) {
      grid->setColumnCaption(column, field->GetDisplayName());
      if (field->GetDefaultWidth() > 0) grid->setColumnWidth(column, field->GetDefaultWidth());
    } else {
      // A field the data set does not deliver: an empty column, as the grid always had.
      grid->addColumn(GridColumnKind::Mask);
    }
  }
}

}  // namespace oxa
