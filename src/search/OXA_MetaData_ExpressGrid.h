#pragma once
// What binds a result grid to the metadata model: columns made from a field layout or captioned
// from a table's fields, the column kind a field's type and picture settings call for, and the
// keys or objects of the rows a user has marked.

#include "widgets/DataGrid.h"

#include <QtCore/QStringList>

#include <memory>

namespace oxa {

class IOXAMetaData;
class IOxaMetaData_FieldsInLayout;
class IOxaTableObjectIterator;
class TOxaMetaData_Field;
class TOxaMetaData_Table;

// Appends the field's value as text for each marked row, in the order they were marked, moving
// the data set to each (it stays on the last). Answers the number of marked rows. A grid without
// a data set raises the internal error; a missing field the data set's error.
int OxaExpressGrid_AddIDsOfSelectedRecords(widgets::DataGrid* grid, const QString& fieldName, QStringList* list);

// The marked rows as objects of the table, the key field's value as the id, in marking order.
std::shared_ptr<IOxaTableObjectIterator> OxaExpressGrid_GetSelectedObjects(widgets::DataGrid* grid,
                                                                           TOxaMetaData_Table* table,
                                                                           const QString& keyFieldName);

// A new column for the field: a memo column for long text, a graphic column for a field with
// picture settings (custom graphics, with the handler, unless its format is BMP), else plain.
// Answers the column's index. The column is bound to no field yet.
int CreateColumnForField(widgets::DataGrid* grid, TOxaMetaData_Field* field,
                         const widgets::DataGrid::PictureFormatHandler& handler);

// Replaces the grid's columns by one per layout entry, in entry order, bound by position to the
// data set's fields (the query builder puts the layout's fields first, in entry order), captioned
// with the field's display name and as wide as its default width when it has one.
void CreateColumnsForLayout(widgets::DataGrid* grid, IOxaMetaData_FieldsInLayout* entries, IOXAMetaData* model,
                            const widgets::DataGrid::PictureFormatHandler& handler);

// Captions and widths of the table's fields on the grid's columns of the same names (the grid
// first gets one column per field of its data set when it has none). A field of the table without
// a column gets one more plain column bound to nothing.
void ApplyFieldCaptionsAndWidths(widgets::DataGrid* grid, TOxaMetaData_Table* table);

}  // namespace oxa
