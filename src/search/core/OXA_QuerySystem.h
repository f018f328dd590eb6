#pragma once
// Contracts of the query system: node fields, query constraints and the constraint list, the
// process-wide registries of constraint handlers (typed text -> constraint) and readers (stored
// Constraint element -> constraint), and the query builder that turns a table, its node tree,
// constraints and a field layout into one SELECT statement.

#include "oxa_search_core_export.h"
#include "OXA_FieldLayout.h"
#include "OXA_TableNodes.h"

#include <QtCore/QString>

#include <memory>

class QDomElement;

namespace oxa {

class IOxaManualXMLWriter;
class IOxaQueryConstraint;

// A column in a node tree: (table node, field). Does not keep the tree alive.
class IOxaNodeField {
 public:
  virtual ~IOxaNodeField() = default;
  virtual IOxaTableNodePtr GetTableNode() = 0;
  virtual TOxaMetaData_Field* GetField() = 0;
};

class IOxaQueryConstraint {
 public:
  virtual ~IOxaQueryConstraint() = default;
  virtual std::shared_ptr<IOxaTableNodes> GetUsedTableNodes() = 0;
  // The piece of the WHERE condition; may be empty (an open range, an empty key list).
  virtual QString GetSQL() = 0;
  virtual void WriteXML(IOxaManualXMLWriter& writer) = 0;
};

// What the query inspector finds the constraint of one of its rows by.
class IOxaInspectorEditableQueryConstraint {
 public:
  virtual ~IOxaInspectorEditableQueryConstraint() = default;
  virtual IOxaTableNodePtr GetTableNode() = 0;
  virtual TOxaMetaData_Field* GetField() = 0;
  virtual QString GetValueText() = 0;
};

class IOxaQueryConstraints {
 public:
  virtual ~IOxaQueryConstraints() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOxaQueryConstraint> GetItem(int index) = 0;
  // The constraints' texts joined by " AND "; empty texts are left out.
  virtual QString GetSQL() = 0;
  virtual int Add(const std::shared_ptr<IOxaQueryConstraint>& constraint) = 0;
  // The constraint of the best-scoring handler; not added to the list.
  virtual std::shared_ptr<IOxaQueryConstraint> CreateFromText(IOxaNodeField* nodeField, const QString& text) = 0;
  virtual void Clear() = 0;
  virtual void WriteXML(IOxaManualXMLWriter& writer) = 0;
  virtual std::shared_ptr<IOxaQueryConstraint> FindEditableConstraint(const IOxaTableNode* node,
                                                                      TOxaMetaData_Field* field) = 0;
};

class IOxaQueryConstraintHandler {
 public:
  virtual ~IOxaQueryConstraintHandler() = default;
  virtual int GetScore(IOxaNodeField& nodeField, const QString& text) = 0;
  virtual std::shared_ptr<IOxaQueryConstraint> CreateConstraint(IOxaNodeField& nodeField, const QString& text) = 0;
};

class IOxaQueryConstraintHandlers {
 public:
  virtual ~IOxaQueryConstraintHandlers() = default;
  virtual std::shared_ptr<IOxaQueryConstraintHandler> FindBestHandler(IOxaNodeField& nodeField,
                                                                      const QString& text) = 0;
  virtual void Register(const std::shared_ptr<IOxaQueryConstraintHandler>& handler) = 0;
};

class IOxaQueryConstraintReader {
 public:
  virtual ~IOxaQueryConstraintReader() = default;
  virtual QString GetTypeName() = 0;
  virtual std::shared_ptr<IOxaQueryConstraint> CreateFromDOMConstraint(const QDomElement& element,
                                                                       IOxaInternalIDMapping* mapping) = 0;
};

class IOxaQueryConstraintReaders {
 public:
  virtual ~IOxaQueryConstraintReaders() = default;
  virtual void Register(const std::shared_ptr<IOxaQueryConstraintReader>& reader) = 0;
  virtual std::shared_ptr<IOxaQueryConstraintReader> FindByTypeName(const QString& typeName) = 0;
};

class IOxaQueryBuilder {
 public:
  virtual ~IOxaQueryBuilder() = default;
  virtual IOxaTableNodePtr GetRootNode() = 0;
  virtual QString SaveToXML() = 0;
  virtual std::shared_ptr<IOxaQueryConstraints> GetConstraints() = 0;
  virtual bool GetIncludeRowID() = 0;
  virtual void SetIncludeRowID(bool include) = 0;
  virtual void SetRootNode(const IOxaTableNodePtr& node) = 0;
  virtual TOxaMetaData_Table* GetRootTable() = 0;
  virtual void SetRootTable(TOxaMetaData_Table* table) = 0;
  virtual void Clear() = 0;
  virtual QString GetSQL() = 0;
  virtual std::shared_ptr<IOxaTableNodes> GetTableNodes() = 0;
  virtual int GetOrderByMode() = 0;
  virtual void SetOrderByMode(int mode) = 0;
  virtual QString GetOrderByField() = 0;
  virtual void SetOrderByField(const QString& field) = 0;
  virtual bool GetUseOuterJoins() = 0;
  virtual void SetUseOuterJoins(bool use) = 0;
  virtual std::shared_ptr<IOxaMetaData_FieldLayout> GetFieldLayout() = 0;
  virtual void SetFieldLayout(const std::shared_ptr<IOxaMetaData_FieldLayout>& layout) = 0;
  virtual int GetPreparationLevel() = 0;
  virtual void SetPreparationLevel(int level) = 0;
  virtual std::shared_ptr<IOxaMetaData_FieldsInLayout> GetLayoutFields() = 0;
  virtual void LoadFromXML(const QString& text) = 0;
};

// The registries; null before InitOXA_QuerySystem_Imp and after FinalizeOXA_QuerySystem.
OXA_SEARCH_CORE_EXPORT std::shared_ptr<IOxaQueryConstraintReaders> QueryConstraintReaders();
OXA_SEARCH_CORE_EXPORT std::shared_ptr<IOxaQueryConstraintHandlers> QueryConstraintHandlers();
void OxaRegisterConstraintReader(const std::shared_ptr<IOxaQueryConstraintReader>& reader);
OXA_SEARCH_CORE_EXPORT void OxaRegisterConstraintHandler(const std::shared_ptr<IOxaQueryConstraintHandler>& handler);

// ---- Makers -------------------------------------------------------------------------------------

// A query builder over the model, with a node tree rooted at the table when one is given.
OXA_SEARCH_CORE_EXPORT std::shared_ptr<IOxaQueryBuilder> CreateQueryBuilder(const std::shared_ptr<IOXAMetaData>& model,
                                                                            TOxaMetaData_Table* table = nullptr);
// The root of a new node tree for the table.
OXA_SEARCH_CORE_EXPORT IOxaTableNodePtr CreateRootTableNode(TOxaMetaData_Table* table);
// The field of the node, as a column of its tree.
OXA_SEARCH_CORE_EXPORT std::shared_ptr<IOxaNodeField> CreateNodeField(const IOxaTableNodePtr& node,
                                                                      TOxaMetaData_Field* field);
// The field's value is in the value: a list of keys or, only where the program wrote the value
// itself (trustedSQL), a statement whose rows are the keys; an untrusted value that is no key list
// is refused when the SQL is made.
OXA_SEARCH_CORE_EXPORT std::shared_ptr<IOxaQueryConstraint> CreateInSubQueryConstraint(const IOxaTableNodePtr& node,
                                                                                       const QString& value,
                                                                                       TOxaMetaData_Field* field,
                                                                                       bool trustedSQL = false);

// The SQL of a stored query: a builder for the table loads the document; the statement selects
// the table's key column.
OXA_SEARCH_CORE_EXPORT QString BuildSQLFromQueryXML(const std::shared_ptr<IOXAMetaData>& model, int tableID,
                                                    const QString& queryXML);

// Creates both registries with the built-in readers (Range, Context, String, InSubQuery, Normal,
// NULL) and handlers (context, string, range, normal, null). Called once at start-up.
OXA_SEARCH_CORE_EXPORT void InitOXA_QuerySystem_Imp();
// Releases the registries.
OXA_SEARCH_CORE_EXPORT void FinalizeOXA_QuerySystem();

}  // namespace oxa
