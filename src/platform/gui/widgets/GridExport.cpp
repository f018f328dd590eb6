/*
 * Writes the visible columns of a grid, with all rows or only the marked ones, to an HTML page or
 * an Excel sheet. Both writers take their columns and rows from the same helpers, so they cover
 * the same cells in the same order. The HTML holds the grid's texts throughout; the sheet gets
 * real numbers and dates where the values allow and the grid's text elsewhere. Failures come back
 * as false, with a message if the caller passed somewhere to put it.
 */
#include "widgets/GridExport.h"

#include "widgets/DataGrid.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QTextStream>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>

#include <xlsxwriter.h>

namespace oxa::widgets {

namespace {

QList<int> visibleColumns(const DataGrid& grid) {
  QList<int> columns;
  for (int c = 0; c < grid.columnCount(); ++c)
    if (grid.columnVisible(c)) columns.append(c);
  return columns;
}

// The rows to write, in the grid's order.
QList<int> rowsToWrite(DataGrid& grid, bool allRows) {
  if (allRows) return grid.recordsInViewOrder(true);
  // The marked records are picked out of the view order instead of being used as they come: with 7
  // and 2 marked and a view order of 2, 5, 7, the result is 2, 7. A marked record that is not in
  // that list is left out.
  const QList<int> marked = grid.selectedRecords();
  QList<int> rows;
  for (int record : grid.recordsInViewOrder(false))
    if (marked.contains(record)) rows.append(record);
  return rows;
}

void setError(QString* error, const QString& text) {
  // Callers that do not want the message pass null.
  if (error) *error = text;
}

}  // namespace

bool WriteGridToHtml(DataGrid& grid, const QString& path, bool allRows, QString* error) {
  const QList<int> columns = visibleColumns(grid);
  const QList<int> rows = rowsToWrite(grid, allRows);
  // QSaveFile writes to a temporary file and replaces the target at commit(), so an export that
  // fails leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    setError(error, file.errorString());
    return false;
  }
  QTextStream out(&file);
  out.setEncoding(QStringConverter::Utf8);
  out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
      << "<style>table{border-collapse:collapse}th,td{border:1px solid #808080;padding:2px 4px;"
         "text-align:left;vertical-align:top}th{background:#e0e0e0}</style>\n"
      << "</head>\n<body>\n<table>\n<thead>\n<tr>";
  // Captions and cell texts are escaped, so that angle brackets and ampersands in the data show as
  // typed and do not break the table.
  for (int c : columns) out << "<th>" << grid.columnCaption(c).toHtmlEscaped() << "</th>";
  out << "</tr>\n</thead>\n<tbody>\n";
  for (int record : rows) {
    out << "<tr>";
    for (int c : columns) out << "<td>" << grid.cellText(c, record).toHtmlEscaped() << "</td>";
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n</body>\n</html>\n";
  // The stream has a buffer of its own; what is still in it must reach the file before the commit,
  // or the page would lack its end.
  out.flush();
  // The single writes above are not checked; an error in any of them makes the commit fail and is
  // reported here.
  if (!file.commit()) {
    setError(error, file.errorString());
    return false;
  }
  return true;
}

bool WriteGridToXlsx(DataGrid& grid, const QString& path, bool allRows, QString* error) {
  const QList<int> columns = visibleColumns(grid);
  const QList<int> rows = rowsToWrite(grid, allRows);
  // The caption row takes one row of the sheet, hence the 1. The check comes before the workbook
  // is created, so too many rows leave no file behind.
  if (rows.size() + 1 > LXW_ROW_MAX) {
    setError(error, QStringLiteral("For mange rader for eit Excel-ark: %1").arg(rows.size()));
    return false;
  }
  // Constant memory: rows go to the file as they are written, and texts stay in the sheet.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  const QByteArray fileName = QFile::encodeName(path);
  lxw_workbook* workbook = workbook_new_opt(fileName.constData(), &options);
  if (!workbook) {
    setError(error, QStringLiteral("Kan ikkje opprette %1").arg(path));
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  lxw_format* dateFormat = workbook_add_format(workbook);
  format_set_num_format(dateFormat, "dd.mm.yyyy");
  lxw_format* dateTimeFormat = workbook_add_format(workbook);
  format_set_num_format(dateTimeFormat, "dd.mm.yyyy hh:mm:ss");

  // Excel measures column widths in characters, the grid in pixels: 140 pixels at 7 a character
  // gives 20. The lower bound of 1 guards the division.
  const int charWidth = qMax(1, grid.fontMetrics().averageCharWidth());
  for (int i = 0; i < columns.size(); ++i)
    worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), double(grid.columnWidth(columns[i])) / charWidth, nullptr);
  for (int i = 0; i < columns.size(); ++i)
    worksheet_write_string(sheet, 0, lxw_col_t(i), grid.columnCaption(columns[i]).toUtf8().constData(), bold);

  // Row 0 holds the captions. In constant memory mode a row cannot be returned to once a later one
  // is begun, so the rows are written strictly downwards.
  lxw_row_t row = 1;
  for (int record : rows) {
    for (int i = 0; i < columns.size(); ++i) {
      const int c = columns[i];
      const lxw_col_t col = lxw_col_t(i);
      const GridColumnKind kind = grid.columnKind(c);
      const QVariant value = grid.cellValue(c, record);
      // Nulls, pictures and blobs leave their cell empty. The cells after it keep their place, as
      // the column number comes from i.
      if (value.isNull() || kind == GridColumnKind::Graphic || kind == GridColumnKind::Blob) continue;
      switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
          // Numbers go in as numbers so that the sheet can calculate with them. In a check column
          // the number only stands for a state, so it falls through to the grid's text.
          if (kind != GridColumnKind::Check) {
            worksheet_write_number(sheet, row, col, value.toDouble(), nullptr);
            continue;
          }
          break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
          const QDateTime d = value.toDateTime();
          lxw_datetime dt{d.date().year(), d.date().month(),  d.date().day(),
                          d.time().hour(), d.time().minute(), double(d.time().second())};
          // A plain date converts to midnight and gets the date format. A date with time that
          // falls exactly on midnight is also shown without its time.
          worksheet_write_datetime(sheet, row, col, &dt, d.time() == QTime(0, 0) ? dateFormat : dateTimeFormat);
          continue;
        }
        default: break;
      }
      // Everything not written as a number or date ends up here, as the text the grid shows.
      const QString text = grid.cellText(c, record);
      if (!text.isEmpty()) worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
    }
    // The row advances even if all its cells were empty, so the sheet's rows stay in step with the
    // grid's.
    ++row;
  }
  // Closing is what completes the file, so most file errors show up only here. It also frees the
  // workbook with its sheet and formats, on failure too, so none of them may be used afterwards.
  const lxw_error result = workbook_close(workbook);
  if (result != LXW_NO_ERROR) {
    setError(error, QString::fromUtf8(lxw_strerror(result)));
    return false;
  }
  return true;
}

}  // namespace oxa::widgets
