#pragma once
// What binds a result grid to the metadata model: columns made from a field layout or captioned
// from a table's fields, the column kind a field's type and picture settings call for, and the
// keys or objects of the rows a user has marked.

#include "oxa_search_gui_export.h"
#include "OXA_TableNodes.h"
#include "widgets/DataGrid.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QTreeWidget>

#include <memory>

class QMimeData;

namespace oxa {

class IOXAMetaData;
class IOxaMetaData_FieldLayout;
class IOxaNodeField;
class IOxaMetaData_FieldsInLayout;
class IOxaTableObjectIterator;
class TOxaMetaData_Field;
class TOxaMetaData_Table;

// Appends the field's value as text for each marked row, in the order they were marked, moving
// the data set to each (it stays on the last). Answers the number of marked rows. A grid without
// a data set raises the internal error; a missing field the data set's error.
OXA_SEARCH_GUI_EXPORT int OxaExpressGrid_AddIDsOfSelectedRecords(widgets::DataGrid* grid, const QString& fieldName,
                                                                 QStringList* list);

// The marked rows as objects of the table, the key field's value as the id, in marking order.
OXA_SEARCH_GUI_EXPORT std::shared_ptr<IOxaTableObjectIterator> OxaExpressGrid_GetSelectedObjects(
    widgets::DataGrid* grid, TOxaMetaData_Table* table, const QString& keyFieldName);

// The data of a drag of table objects, whose drag object is the program's current one. It names
// this process, so that a drag of another instance of the program is not taken for ours.
QMimeData* OxaNewTableObjectsDragData();
OXA_SEARCH_GUI_EXPORT bool OxaIsOwnTableObjectsDragData(const QMimeData* data);

// Follows the mouse events of a widget rows or a query are dragged from: Track answers true for
// the move, with the left button held, that has gone far enough from the press to begin a drag.
class TOxaDragGesture {
 public:
  bool Track(QEvent* event);

 private:
  QPoint m_pressPos;
  bool m_pressed = false;
};

// A new column for the field: a memo column for long text, a graphic column for a field with
// picture settings (custom graphics, with the handler, unless its format is BMP), else plain.
// Answers the column's index. The column is bound to no field yet.
int CreateColumnForField(widgets::DataGrid* grid, TOxaMetaData_Field* field,
                         const widgets::DataGrid::PictureFormatHandler& handler);

// Replaces the grid's columns by one per layout entry, in entry order, bound by position to the
// data set's fields (the query builder puts the layout's fields first, in entry order), captioned
// with the field's display name and as wide as its default width when it has one.
OXA_SEARCH_GUI_EXPORT void CreateColumnsForLayout(widgets::DataGrid* grid, IOxaMetaData_FieldsInLayout* entries,
                                                  IOXAMetaData* model,
                                                  const widgets::DataGrid::PictureFormatHandler& handler);

// Captions and widths of the table's fields on the grid's columns of the same names (the grid
// first gets one column per field of its data set when it has none). A field of the table without
// a column gets one more plain column bound to nothing.
OXA_SEARCH_GUI_EXPORT void ApplyFieldCaptionsAndWidths(widgets::DataGrid* grid, TOxaMetaData_Table* table);

// ---- The field-layout editor -------------------------------------------------------------------------
//
// A tree of the searched table's fields followed by its related tables (each with their fields and
// related tables below), in which the user ticks the columns of the result and numbers their
// order. Fields that are ignored, or through which a foreign key leads, get no row: the related
// table has a row of its own. A table row is ticked when all rows below it are, unticked when none
// are, and partly ticked otherwise.

// Which node field a tree row stands for. The mapping keeps the node fields alive as long as the
// rows exist.
class ITreeNodeToNodeFieldMapping {
 public:
  virtual ~ITreeNodeToNodeFieldMapping() = default;
  virtual void Clear() = 0;
  // The row is required; a null node field leaves the row without one.
  virtual void Add(QTreeWidgetItem* row, const std::shared_ptr<IOxaNodeField>& nodeField) = 0;
  virtual std::shared_ptr<IOxaNodeField> GetNodeField(QTreeWidgetItem* row) = 0;
};

// Belongs with the query system's contracts; the search window edits its result layouts with it.
class IOxaFieldLayoutEditor {
 public:
  virtual ~IOxaFieldLayoutEditor() = default;
  virtual QTreeWidget* GetTreeList() = 0;
  // The component must be a tree widget, or null.
  virtual void SetTreeList(QObject* component) = 0;
  virtual void SetRootTableNode(const IOxaTableNodePtr& node) = 0;
  virtual void LoadFromLayout(IOxaMetaData_FieldLayout* layout) = 0;
  virtual void SaveToLayout(IOxaMetaData_FieldLayout* layout) = 0;
};

class TTreeNodeToNodeFieldMapping final : public ITreeNodeToNodeFieldMapping {
 public:
  void Clear() override { m_nodeFields.clear(); }
  void Add(QTreeWidgetItem* row, const std::shared_ptr<IOxaNodeField>& nodeField) override;
  std::shared_ptr<IOxaNodeField> GetNodeField(QTreeWidgetItem* row) override;

 private:
  QList<std::shared_ptr<IOxaNodeField>> m_nodeFields;
};

class OXA_SEARCH_GUI_EXPORT TOxaFieldLayoutEditor_DxTreeList final : public IOxaFieldLayoutEditor {
 public:
  // The include state of a row.
  enum TIncludeState { isMixed = 0, isIncluded = 1, isNotIncluded = 2 };

  // Tree and columns are required. The include column shows a check box, the order column the
  // display order as a number (empty for none).
  TOxaFieldLayoutEditor_DxTreeList(QTreeWidget* treeList, int orderColumn, int includeColumn, int nameColumn);

  QTreeWidget* GetTreeList() override { return m_treeList; }
  void SetTreeList(QObject* component) override;
  void SetRootTableNode(const IOxaTableNodePtr& node) override;
  void LoadFromLayout(IOxaMetaData_FieldLayout* layout) override;
  void SaveToLayout(IOxaMetaData_FieldLayout* layout) override;

  TIncludeState GetIncludeInResult(QTreeWidgetItem* row) const;
  void SetIncludeInResult(QTreeWidgetItem* row, TIncludeState state) const;
  // kNoDisplayOrder for an empty cell; a text that is no integer raises the conversion error.
  int GetDisplayOrder(QTreeWidgetItem* row) const;
  void SetDisplayOrder(QTreeWidgetItem* row, int order) const;
  ITreeNodeToNodeFieldMapping& RowMap() { return *m_rowMap; }

 private:
  void AddTableNode(const IOxaTableNodePtr& node, QTreeWidgetItem* parentRow, bool asChildRow);
  void LoadRow(QTreeWidgetItem* row, IOxaMetaData_FieldLayout* layout);
  void SaveRow(QTreeWidgetItem* row, IOxaMetaData_FieldLayout* layout);

  int m_nameColumn;
  int m_includeColumn;
  int m_orderColumn;
  std::shared_ptr<ITreeNodeToNodeFieldMapping> m_rowMap;
  QPointer<QTreeWidget> m_treeList;
};

}  // namespace oxa
