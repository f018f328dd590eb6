#pragma once
// Writing what a grid shows to a file: an HTML table, or an Excel workbook (.xlsx). The visible
// columns with their captions, in the grid's column order; the rows in the grid's order, all of
// them (every record fetched first) or the marked ones. Cell texts are written as text: the HTML
// escapes every one of them.

#include "oxa_platform_gui_export.h"
#include <QtCore/QString>

namespace oxa::widgets {

class DataGrid;

// Both answer whether the file was written; on failure the reason is in error.
OXA_PLATFORM_GUI_EXPORT bool WriteGridToHtml(DataGrid& grid, const QString& path, bool allRows,
                                             QString* error = nullptr);
OXA_PLATFORM_GUI_EXPORT bool WriteGridToXlsx(DataGrid& grid, const QString& path, bool allRows,
                                             QString* error = nullptr);

}  // namespace oxa::widgets
