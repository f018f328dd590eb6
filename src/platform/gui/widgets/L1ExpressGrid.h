#pragma once
// Grid routines that know nothing of the metadata model: the group mode, best fit of all columns,
// the values of the marked rows, and columns made from a data set's fields by their types.

#include "oxa_platform_gui_export.h"
#include "widgets/DataGrid.h"

#include <QtCore/QStringList>

namespace oxa::widgets {

// On: every record is loaded and the group panel shows. Off: records load as needed, every
// grouping is removed and the group panel is hidden.
OXA_PLATFORM_GUI_EXPORT void SetGroupMode(DataGrid* grid, bool on);
// Removes the grouping columns from the grouping, the last first.
void UngroupAll(DataGrid* grid);
// Best fit for each column in column order; switch the group mode on first to measure all rows.
OXA_PLATFORM_GUI_EXPORT void BestFitAllColumns(DataGrid* grid);

// Appends the field's value as text for each marked row, in the order they were marked, moving
// the data set to each (it stays on the last one). With no row marked, in a grid that marks one
// row at a time, the value of the data set's current row is appended. Answers the number of
// marked rows. A grid without a data set raises the general error; a missing field the data set's.
OXA_PLATFORM_GUI_EXPORT int L1ExpressGrid_AddIDsOfSelectedRecords(DataGrid* grid, const QString& fieldName,
                                                                  QStringList* list);

// The kind of column that shows a field: lookup fields a lookup column; booleans check columns;
// dates date columns; bytes and long text blob columns; everything else a mask column.
OXA_PLATFORM_GUI_EXPORT GridColumnKind ColumnClassForField(const db::Field& field);

// Replaces the grid's columns by one per field of the data set (each visible field, or all),
// bound to the field by name, visible as the field is, of the kind that fits the field.
OXA_PLATFORM_GUI_EXPORT void CreateColumnsForDataset(DataGrid* grid, db::DataSet* dataSet, bool includeHiddenFields);

}  // namespace oxa::widgets
