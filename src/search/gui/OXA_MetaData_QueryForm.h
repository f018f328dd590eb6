/*
 * Declares the rows of a search form and the inspector that fills and reads them. The row classes
 * derive from the grid's own row class and also implement IOxaInspectorRow, so the inspector can
 * treat them alike once it has cast to that interface. The search text is what travels between
 * rows, layouts and queries; in a lookup row it is an id, while the grid shows the matching text.
 * Pick lists are read on first need through database services that the inspector passes to the
 * rows it creates.
 */
#pragma once
// The query inspector: the search form of typed fields. Its rows come from a search-tree layout
// (every group below the root a category row, every field an input row whose kind follows the
// field's pick-list settings); the texts typed in them become the constraints of a query builder.

#include "oxa_search_gui_export.h"
#include "OXA_QuerySystem.h"
#include "OXA_SearchTreeLayout.h"
#include "widgets/PropertyGrid.h"

#include <QtCore/QPointer>

#include <memory>

namespace oxa::db {
class DataSet;
}

namespace oxa {

class IOxaDBServices;

// The side of a row that knows about searching. It is reached by dynamic_cast from a grid row, and
// callers get plain pointers that carry no ownership.
class IOxaInspectorRow {
 public:
  virtual ~IOxaInspectorRow() = default;
  // Null for a row that stands for no field, such as a category.
  virtual std::shared_ptr<IOxaNodeField> GetNodeField() = 0;
  virtual void SetNodeField(const std::shared_ptr<IOxaNodeField>& nodeField) = 0;
  // The value to search for, which can differ from the text shown in the grid. A lookup row throws
  // when its text is not in the list.
  virtual QString GetSearchText() = 0;
  virtual void SetSearchText(const QString& text) = 0;
  // Makes the row the control's focused one.
  virtual void Focus() = 0;
};

class IOxaQueryInspector {
 public:
  virtual ~IOxaQueryInspector() = default;
  virtual widgets::PropertyGrid* GetInspector() = 0;
  // Takes a plain QObject and checks its type at run time; null detaches.
  virtual void SetInspector(QObject* component) = 0;
  virtual void ReadFromQuery(IOxaQueryBuilder* builder) = 0;
  virtual void WriteToQuery(IOxaQueryBuilder* builder) = 0;
  virtual void SaveToSearchTreeLayout(IOxaSearchTreeLayout* layout) = 0;
  virtual void LoadFromSearchTreeLayout(IOxaSearchTreeLayout* layout) = 0;
  virtual void SaveToInitObjectLayout(IOxaInitObjectLayout* layout) = 0;
  virtual void LoadFromInitObjectLayout(IOxaInitObjectLayout* layout) = 0;
  // When no row matches, mustExist decides between an internal error and a null result.
  virtual IOxaInspectorRow* FindRow(IOxaNodeField* nodeField, bool mustExist) = 0;
  virtual IOxaInspectorRow* FindRowByTableNodeAndField(IOxaTableNode* node, TOxaMetaData_Field* field,
                                                       bool mustExist) = 0;
  virtual void SetSearchText(IOxaNodeField* nodeField, const QString& text) = 0;
  virtual QString GetSearchText(IOxaNodeField* nodeField) = 0;
};

// A plain text row; category rows are of this class too.
class TOXA_dxInspectorTextRow : public widgets::PropertyGridRow, public IOxaInspectorRow {
  Q_OBJECT
 public:
  TOXA_dxInspectorTextRow() : PropertyGridRow(Editor::Text) {}
  std::shared_ptr<IOxaNodeField> GetNodeField() override { return m_nodeField; }
  // Only stores the field; caption, letter case and hint are set by the code that creates the row.
  void SetNodeField(const std::shared_ptr<IOxaNodeField>& nodeField) override { m_nodeField = nodeField; }
  QString GetSearchText() override { return text(); }
  void SetSearchText(const QString& value) override { setText(value); }
  void Focus() override;

 private:
  std::shared_ptr<IOxaNodeField> m_nodeField;
};

// A row with a list of texts read by the field's pick query, at most once.
class OXA_SEARCH_GUI_EXPORT TOXA_dxInspectorTextPickRow : public widgets::PropertyGridRow, public IOxaInspectorRow {
  Q_OBJECT
 public:
  // The services may be null; the row then works with an empty list.
  TOXA_dxInspectorTextPickRow(Editor editor, std::shared_ptr<IOxaDBServices> services)
      : PropertyGridRow(editor), m_services(std::move(services)) {}
  std::shared_ptr<IOxaNodeField> GetNodeField() override { return m_nodeField; }
  void SetNodeField(const std::shared_ptr<IOxaNodeField>& nodeField) override { m_nodeField = nodeField; }
  QString GetSearchText() override { return text(); }
  void SetSearchText(const QString& value) override { setText(value); }
  void Focus() override;

  // True also after an attempt that failed or found nothing to load.
  bool IsListLoaded() const { return m_listLoaded; }
  void EnsurePickListLoaded();
  void LoadPickList();
  // Called by LoadPickList with the rows already fetched. The data set belongs to the caller and
  // is gone after the load, so keep values and not pointers into it.
  virtual void FillPickList(oxa::db::DataSet& dataSet) = 0;

 protected:
  // Must be set before the list is loaded, because it leads to the pick query.
  std::shared_ptr<IOxaNodeField> m_nodeField;
  std::shared_ptr<IOxaDBServices> m_services;
  // Set before the query runs and not reset by these classes, so a row makes one attempt at most.
  bool m_listLoaded = false;
};

// Texts the user may pick or type over.
class TOXA_dxInspectorTextPickRow_SimplePick : public TOXA_dxInspectorTextPickRow {
  Q_OBJECT
 public:
  explicit TOXA_dxInspectorTextPickRow_SimplePick(std::shared_ptr<IOxaDBServices> services)
      : TOXA_dxInspectorTextPickRow(Editor::Pick, std::move(services)) {}
  void FillPickList(oxa::db::DataSet& dataSet) override;
  // Delays the query until the editor is needed, so building a form with many pick rows does not
  // run all their queries.
  void prepareEditor() override { EnsurePickListLoaded(); }
};

// Only the texts of the list, each standing for an id; the search text is the id.
class OXA_SEARCH_GUI_EXPORT TOXA_dxInspectorTextPickRow_LookupPick : public TOXA_dxInspectorTextPickRow {
  Q_OBJECT
 public:
  explicit TOXA_dxInspectorTextPickRow_LookupPick(std::shared_ptr<IOxaDBServices> services)
      : TOXA_dxInspectorTextPickRow(Editor::PickListOnly, std::move(services)) {}
  void FillPickList(oxa::db::DataSet& dataSet) override;
  void prepareEditor() override { EnsurePickListLoaded(); }
  // Returns the id of the text shown, an empty string for an empty row, and throws for a text
  // outside the list.
  QString GetSearchText() override;
  // Takes an id and shows its text, loading the list if needed. An id that is no longer in the
  // list brings up a message box and empties the row.
  void SetSearchText(const QString& id) override;
  const QStringList& Ids() const { return m_ids; }

 private:
  // The ids in the order the query gave them, parallel to m_idTags: index i in both belongs to the
  // same row of the result.
  QStringList m_ids;
  // The item tags that join the grid's items to m_ids, so that an id is found without relying on
  // item positions.
  QList<int> m_idTags;
};

// Works on a control set from outside, and keeps no record of the rows: each operation walks the
// control's present rows.
class OXA_SEARCH_GUI_EXPORT TOxaQueryInspector : public IOxaQueryInspector {
 public:
  // Without services, plain text rows work in full while pick rows get empty lists.
  explicit TOxaQueryInspector(std::shared_ptr<IOxaDBServices> services = nullptr) : m_services(std::move(services)) {}

  widgets::PropertyGrid* GetInspector() override { return m_control; }
  void SetInspector(QObject* component) override;
  void ReadFromQuery(IOxaQueryBuilder* builder) override;
  void WriteToQuery(IOxaQueryBuilder* builder) override;
  void SaveToSearchTreeLayout(IOxaSearchTreeLayout* layout) override;
  void LoadFromSearchTreeLayout(IOxaSearchTreeLayout* layout) override;
  // An init-object layout is saved and loaded as a search-tree layout, so a change to those two
  // methods affects both kinds.
  void SaveToInitObjectLayout(IOxaInitObjectLayout* layout) override { SaveToSearchTreeLayout(layout); }
  void LoadFromInitObjectLayout(IOxaInitObjectLayout* layout) override { LoadFromSearchTreeLayout(layout); }
  IOxaInspectorRow* FindRow(IOxaNodeField* nodeField, bool mustExist) override;
  IOxaInspectorRow* FindRowByTableNodeAndField(IOxaTableNode* node, TOxaMetaData_Field* field, bool mustExist) override;
  void SetSearchText(IOxaNodeField* nodeField, const QString& text) override;
  QString GetSearchText(IOxaNodeField* nodeField) override;

 private:
  // With asCategory false the group's content goes straight under parent, as is done for the root.
  void AddRowsForGroup(IOxaSearchTreeLayout_FieldGroup& group, widgets::PropertyGridRow* parent, bool asCategory);
  void SaveRowsToGroup(widgets::PropertyGridRow* parent, IOxaSearchTreeLayout_FieldGroup& group);

  // A QPointer becomes null when the control is destroyed, so later calls meet the null assertion
  // and not a dangling pointer.
  QPointer<widgets::PropertyGrid> m_control;
  // Shared with the pick rows, which may run their queries long after the layout was loaded.
  std::shared_ptr<IOxaDBServices> m_services;
};

// Routines on single rows.
OXA_SEARCH_GUI_EXPORT IOxaInspectorRow* OXA_GetInspectorRow(widgets::PropertyGridRow* row);
// Gives null for a row class without the interface, where OXA_GetInspectorRow raises an error.
IOxaInspectorRow* OXA_FindInspectorRow(widgets::PropertyGridRow* row);
void OXA_SetInspectorRowNodeField(widgets::PropertyGridRow* row, const std::shared_ptr<IOxaNodeField>& nodeField);
OXA_SEARCH_GUI_EXPORT std::shared_ptr<IOxaNodeField> OXA_GetInspectorRowNodeField(widgets::PropertyGridRow* row);
OXA_SEARCH_GUI_EXPORT QString OXA_GetInspectorRowSearchText(widgets::PropertyGridRow* row);
OXA_SEARCH_GUI_EXPORT void OXA_SetInspectorRowSearchText(widgets::PropertyGridRow* row, const QString& text);
OXA_SEARCH_GUI_EXPORT bool OXA_InspectorRowHasNodeField(widgets::PropertyGridRow* row);
// Empties every row: the "Blank søk" command of the search windows.
OXA_SEARCH_GUI_EXPORT void OXA_ClearInspectorSearchTexts(widgets::PropertyGrid* control);

}  // namespace oxa
