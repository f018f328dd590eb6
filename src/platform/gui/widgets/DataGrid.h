#pragma once
// The result grid of the program: a data set shown in columns of our own making (each bound to a
// field by name, with its caption, width and kind), sorting by a click on a column header, rows
// marked one or many at a time, a footer with the number of rows, grouping by columns with a group
// panel, and best fit of the column widths. Built on Qt model/view: a DataSetModel over the data
// set, the grid's own column and group model over that, a sort proxy and a tree view.
//
// Rows are fetched as the view scrolls. Sorting orders the rows fetched so far (rows fetched later
// take their place in the order); grouping needs every row and loads them all first, as the
// load-all mode the search window switches on before it groups.

#include "oxa_platform_gui_export.h"
#include "db/DataSet.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QKeyEvent;
class QLabel;
class QSortFilterProxyModel;
class QTimer;
class QTreeView;

namespace oxa::widgets {

class DataSetModel;
class DataGridModel;
class DataGridGroupPanel;
class DataGridSortModel;

// What a column shows and how. The kinds follow the field types: plain and mask columns show the
// field's text, memo columns long text on one line, check columns a check box, date columns the
// date, graphic columns a picture, blob columns nothing typed, button and lookup columns the text.
enum class GridColumnKind { Text, Memo, Graphic, Mask, Check, Date, Blob, Button, Lookup };

// The name of a kind, for traces and tests ("Text", "Memo", ...).
OXA_PLATFORM_GUI_EXPORT QString gridColumnKindName(GridColumnKind kind);

class OXA_PLATFORM_GUI_EXPORT DataGrid : public QWidget {
  Q_OBJECT
 public:
  // Which picture format decodes the bytes of a graphic column in a record; the handler may leave
  // the format empty to let the bytes tell.
  using PictureFormatHandler = std::function<void(int column, int record, QByteArray& format)>;

  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  // The data set shown; the grid does not own it. Columns stay as they are: callers make them
  // (createDefaultColumns, addColumn) after setting the data set.
  void setDataSet(db::DataSet* dataSet);
  db::DataSet* dataSet() const;

  // Column changes between beginUpdate and endUpdate reach the view once, at the last endUpdate.
  void beginUpdate();
  void endUpdate();

  // Columns, in display order.
  int columnCount() const;
  void clearColumns();
  // A new column at the end, bound to no field, without caption; answers its index.
  int addColumn(GridColumnKind kind, const QString& fieldName = {});
  // One column per field of the data set (the visible ones, or all), captioned with the field's
  // display label, plain text kind. Existing columns are removed first.
  void createDefaultColumns(bool includeHidden = false);
  GridColumnKind columnKind(int column) const;
  QString columnFieldName(int column) const;
  void setColumnFieldName(int column, const QString& fieldName);
  QString columnCaption(int column) const;
  void setColumnCaption(int column, const QString& caption);
  // Width in pixels; a column without a width of its own gets the view's default.
  int columnWidth(int column) const;
  void setColumnWidth(int column, int width);
  // A column narrower than its title needs (as the header measures it) is widened to show the
  // title whole; a wider one stays as it is. Outside an update, where the header shows the columns.
  void widenColumnToTitle(int column);
  bool columnVisible(int column) const;
  void setColumnVisible(int column, bool visible);
  // Graphic columns: with custom graphics on, the handler names the picture format per record.
  bool columnCustomGraphic(int column) const;
  void setColumnCustomGraphic(int column, bool on);
  void setColumnPictureFormatHandler(int column, PictureFormatHandler handler);
  bool hasColumnPictureFormatHandler(int column) const;
  // The first column bound to the field (case-insensitive); -1 for none.
  int findColumnByField(const QString& fieldName) const;

  // Sorting of the rows fetched by one column; -1: the data set's order.
  void sortByColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
  int sortColumn() const;
  Qt::SortOrder sortOrder() const;
  // Sorting by several columns: the first key decides, ties go to the next.
  using SortKey = QPair<int, Qt::SortOrder>;
  void setSortKeys(const QList<SortKey>& keys);
  QList<SortKey> sortKeys() const { return m_sortKeys; }
  // A click on a header sorts the whole result by that column (again: the other way); with
  // Shift the column becomes one more key. A result not fully fetched is ordered by the server
  // handler when there is one and it takes the order (it opens the result again in that order),
  // else the rest of the rows is fetched first, with progress and "Stopp".
  using ServerSortHandler = std::function<bool(const QList<SortKey>& keys)>;
  void setServerSortHandler(ServerSortHandler handler);
  void sortWholeResult(const QList<SortKey>& keys);
  // Whether the rows are in the order the server gave for the sort keys.
  bool serverSorted() const { return m_serverSorted; }

  // A drag over the rows near the top or bottom edge scrolls them that way until it moves away,
  // leaves or drops.
  void scrollWhileDragging(const QPoint& viewportPos);
  void stopScrollingWhileDragging();

  // Typing into the cells of fields the data set may write (off by default). Each cell is posted
  // as it is left; a refused write is told by writeRefused and the record stays in edit state.
  void setEditable(bool on);
  bool editable() const { return m_editable; }

  // Marking several rows at once (with Ctrl and Shift). Off: one row at a time.
  void setMultiSelect(bool on);
  bool multiSelect() const;
  // The data set's record numbers of the marked rows, in the order they were marked; group rows
  // are not records and never listed.
  QList<int> selectedRecords() const;
  // The record of the focused row, -1 when no record row has the focus.
  int focusedRecord() const;
  void setFocusedRecord(int record);
  void selectAll();
  void clearSelection();

  // Rows as shown (after sorting, group rows not counted), as data set record numbers; with all,
  // every record is fetched first.
  QList<int> recordsInViewOrder(bool all);
  // The text a column shows for a record.
  QString cellText(int column, int record) const;
  // The value of a column's field in a record (null when the column has no field).
  QVariant cellValue(int column, int record) const;

  // The footer counts the values of this field in the rows fetched (empty: no count shown). Its
  // text is the format with "#" replaced by the count, "minst" before it while rows remain to be
  // fetched.
  void setFooterCountField(const QString& fieldName);
  QString footerCountField() const { return m_footerField; }
  void setFooterFormat(const QString& format);
  QString footerText() const;
  int footerCount() const;

  // Load-all mode: every record is fetched now and whenever the data set opens again.
  void setLoadAllRecords(bool on);
  bool loadAllRecords() const { return m_loadAll; }
  // The group panel above the rows; columns dragged onto it (or grouped by call) group the rows.
  void setGroupPanelVisible(bool on);
  bool groupPanelVisible() const;
  // Grouping by a column loads every record. Levels follow the order of grouping.
  void groupByColumn(int column);
  void ungroupColumn(int column);
  QList<int> groupColumns() const;
  void expandAll();
  void collapseAll();

  // Widens or narrows the column to its caption and the texts of every row fetched (collapsed
  // groups included; the first column with room for the groups' indentation). A fitted column is
  // fitted again when the grouping changes, until it is resized by hand.
  void bestFitColumn(int column);

  QTreeView* view() const { return m_view; }
  // The model the view shows (sort proxy over the grid's column and group model).
  QAbstractItemModel* viewModel() const;
  DataGridGroupPanel* groupPanel() const { return m_groupPanel; }
  QLabel* footer() const { return m_footer; }

 Q_SIGNALS:
  // The focused record changed (-1: none).
  void focusedRecordChanged(int record);
  void columnsChanged();
  void groupingChanged();
  // The data set refused what was typed into a cell, with its message. Without a receiver the
  // refusal goes to the program's error routine.
  void writeRefused(const QString& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sortByHeaderClick(int column, bool addToKeys);
  void applySortKeys();
  bool fetchRestWithProgress();
  // The rows read so far do not fill the view, or the user has scrolled to their end.
  bool viewWantsMoreRows() const;
  // Reads what fills the view once the first rows of a result are shown (see viewWantsMoreRows).
  void fillView();
  // Typing in the rows finds the next row whose value in the focused column starts so.
  bool incrementalSearch(QKeyEvent* key);
  struct Column;
  Column& col(int column);
  const Column& col(int column) const;
  void columnsChangedInternally();
  void applyColumnsToView();
  void updateFooter();
  void recountFooter();
  void fetchAllRecords();
  void spanGroupRows();
  void refitColumns();
  int recordOfViewIndex(const QModelIndex& index) const;
  QModelIndex viewIndexOfRecord(int record) const;
  friend class DataGridModel;

  QPointer<db::DataSet> m_ds;
  DataSetModel* m_dataModel;
  DataGridModel* m_gridModel;
  DataGridSortModel* m_sortModel;
  QTreeView* m_view;
  DataGridGroupPanel* m_groupPanel;
  QLabel* m_footer;
  std::vector<std::unique_ptr<Column>> m_columns;
  QList<int> m_groupColumns;
  QList<QPersistentModelIndex> m_selectionOrder;
  int m_updateLevel = 0;
  bool m_columnsDirty = false;
  bool m_loadAll = false;
  bool m_multiSelect = true;
  bool m_editable = false;
  QList<SortKey> m_sortKeys;
  bool m_serverSorted = false;
  QString m_serverSortSql;
  ServerSortHandler m_serverSort;
  QString m_searchText;
  QTimer* m_dragScrollTimer = nullptr;
  int m_dragScrollStep = 0;
  QElapsedTimer m_searchClock;
  QString m_footerField;
  QString m_footerFormat = QStringLiteral(" Antall: #");
  int m_footerCount = 0;
  int m_lastFocused = -1;
  bool m_syncingCurrent = false;
  // Set while the data set takes rows out: the view's current row moves then on its own, and the
  // data set's current record must not follow it.
  bool m_removingRows = false;
  bool m_rowsShown = false;       // the current result's rows have been painted
  QWidget* m_viewport = nullptr;  // the view's, told apart without asking the view (which may be going)
};

// The strip above the rows that takes column headers dropped on it and shows the grouped columns;
// a click on a grouped column's caption removes it from the grouping. Painted grey with a silver
// hint while nothing is grouped.
class OXA_PLATFORM_GUI_EXPORT DataGridGroupPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DataGridGroupPanel(DataGrid* grid);
  // Shown on the empty panel.
  void setHintText(const QString& text);
  QString hintText() const { return m_hint; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect captionRect(int level) const;
  DataGrid* m_grid;
  QString m_hint;
};

}  // namespace oxa::widgets
