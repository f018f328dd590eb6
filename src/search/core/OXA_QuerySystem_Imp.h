/*
 * Models a query as a tree of table nodes, each child tied to its parent by a join, with
 * constraints attached to nodes, and turns it into SQL or XML through the builder. The links from
 * a node to its parent and from a join to its two ends are weak, so they form no ownership cycle;
 * constraints hold their node strongly. The builder moves through preparation levels: constraints
 * are added at level 1, and level 2 gives aliases and picks the nodes and joins the statement
 * needs. Stored constraints come back through readers found by type name.
 */
#pragma once
// The classes of the query system: table nodes and joins, node fields, the constraint kinds with
// their handlers and readers, the constraint list and the query builder.

#include "oxa_search_core_export.h"
#include "OXA_QuerySystem.h"

#include <QtCore/QList>

namespace oxa {

// ---- Nodes and joins ------------------------------------------------------------------------------

class OXA_SEARCH_CORE_EXPORT TOxaTableNode final : public IOxaTableNode,
                                                   public std::enable_shared_from_this<TOxaTableNode> {
 public:
  // Create nodes through these factories: shared_from_this works only on an object that a
  // shared_ptr already owns.
  static std::shared_ptr<TOxaTableNode> CreateRoot(TOxaMetaData_Table* table);
  // A child of the parent for the join; it adds itself to the parent's child list.
  static std::shared_ptr<TOxaTableNode> CreateChild(const IOxaTableNodePtr& parent,
                                                    const std::shared_ptr<IOXATableJoin>& join);

  TOxaMetaData_Table* GetTable() override { return m_table; }
  // Null for a root, and also for a child whose parent has been released, because the link up is
  // weak. A walk towards the root ends at the first null.
  IOxaTableNodePtr GetParentNode() override { return m_parent.lock(); }
  std::shared_ptr<IOxaTableNodes> GetChildNodes() override { return m_children; }
  std::shared_ptr<IOXATableJoin> GetJoinToParent() override { return m_join; }
  QString GetCaption() override;
  QString GetAlias() override { return m_alias; }
  // The builder writes the alias at level 2 for each node in its list. SQL text made before that
  // would carry an empty alias or the one from an earlier preparation.
  void SetAlias(const QString& alias) override { m_alias = alias; }
  int GetNodeID() override { return m_nodeID; }
  void SetNodeID(int id) override { m_nodeID = id; }
  IOxaTableNodePtr AddChildNodeForJoin(std::shared_ptr<IOXATableJoin> join) override;
  IOxaTableNodePtr AddChildNodeForForeignKey(TOxaMetaData_ForeignKey* key) override;
  IOxaTableNodePtr GetChildNodeForTable(TOxaMetaData_Table* table, bool reuse) override;
  std::shared_ptr<IOXAMetaData> GetMetaData() override;
  void ExpandAndNumber(IOxaTableNodes& list, int depth) override;
  void ExpandForeignKeys(const IOxaTableNodePtr& parent, int depth) override;
  void Dispose() override;

 private:
  TOxaMetaData_Table* m_table = nullptr;
  std::weak_ptr<IOxaTableNode> m_parent;
  std::shared_ptr<IOxaTableNodes> m_children;
  std::shared_ptr<IOXATableJoin> m_join;
  QString m_alias;
  int m_nodeID = 0;
};

class TOxaTableJoin_ForeignKey final : public IOXATableJoin {
 public:
  TOxaTableJoin_ForeignKey(TOxaMetaData_ForeignKey* key, const IOxaTableNodePtr& toNode,
                           const IOxaTableNodePtr& fromNode);
  TOxaMetaData_ForeignKey* GetForeignKey() override;
  IOxaTableNodePtr GetFromNode() override { return m_from.lock(); }
  IOxaTableNodePtr GetToNode() override { return m_to.lock(); }
  void AddNewFieldPair(TOxaMetaData_Field* fromField, TOxaMetaData_Field* toField) override;
  bool GetOuterJoin() override { return m_outer; }
  void SetOuterJoin(bool outer) override { m_outer = outer; }
  std::shared_ptr<IOxaMetaData_FieldPairs> GetFieldPairs() override;
  QString GetSQL() override;
  // A child node is created from a join that already exists, so this end can be filled in after
  // the join is made.
  void SetToNode(const IOxaTableNodePtr& node) override { m_to = node; }
  bool IsOptional() override;

 private:
  // A node holds its join through m_join; a strong pointer back from here would keep node and join
  // alive through each other.
  std::weak_ptr<IOxaTableNode> m_from;
  std::weak_ptr<IOxaTableNode> m_to;
  // Inner by default. The builder sets it anew, to true or false, for each join it collects, so a
  // value set by hand lasts only until then.
  bool m_outer = false;
  TOxaMetaData_ForeignKey* m_key;
};

class TOXATableJoins final : public IOXATableJoins {
 public:
  int Count() override { return int(m_joins.size()); }
  std::shared_ptr<IOXATableJoin> GetItem(int index) override;
  int Add(const std::shared_ptr<IOXATableJoin>& join) override;
  // Drops this list's references only. A child node still holds its own join, so the builder can
  // clear the list and refill it from the same tree.
  void Clear() override { m_joins.clear(); }
  QString GetSQL() override;

 private:
  QList<std::shared_ptr<IOXATableJoin>> m_joins;
};

class TOxaNodeField final : public IOxaNodeField {
 public:
  TOxaNodeField(const IOxaTableNodePtr& node, TOxaMetaData_Field* field) : m_node(node), m_field(field) {}
  // Null once the node is gone; something else must keep the tree alive while the node field is in
  // use.
  IOxaTableNodePtr GetTableNode() override { return m_node.lock(); }
  TOxaMetaData_Field* GetField() override { return m_field; }

 private:
  std::weak_ptr<IOxaTableNode> m_node;
  TOxaMetaData_Field* m_field;
};

// ---- Constraints ------------------------------------------------------------------------------------

class OXA_SEARCH_CORE_EXPORT TOxaSimpleQueryConstraint : public IOxaQueryConstraint {
 public:
  TOxaSimpleQueryConstraint(const IOxaTableNodePtr& node, const QString& value, TOxaMetaData_Field* field);

  // The builder brings these nodes and their ancestors up to the root into the statement with
  // inner joins. A node whose alias the SQL uses but which is not listed here may be missing from
  // FROM.
  std::shared_ptr<IOxaTableNodes> GetUsedTableNodes() override { return m_usedNodes; }
  // Forwards to GetSQLConstraint, the one step a kind of constraint has to supply; the value text,
  // field reference and type name have defaults.
  QString GetSQL() override { return GetSQLConstraint(); }
  void WriteXML(IOxaManualXMLWriter& writer) override;

  virtual QString GetValueText() { return m_value; }
  virtual QString GetSQLConstraint() = 0;
  virtual void WriteFieldRef(IOxaManualXMLWriter& writer);
  virtual QString GetTypeName() { return QStringLiteral("Standard"); }

  IOxaTableNodePtr TableNode() const { return m_node; }
  TOxaMetaData_Field* Field() const { return m_field; }
  // The node's alias, "." and the field's NAVN.
  QString Column() const;

 protected:
  std::shared_ptr<IOxaTableNodes> m_usedNodes;
  TOxaMetaData_Field* m_field;
  QString m_value;
  // A strong link, unlike the one in TOxaNodeField: the constraint keeps its node alive, but not
  // the node's parent, which the node itself holds weakly.
  IOxaTableNodePtr m_node;
};

class TOxaInspectorEditableSimpleQueryConstraint : public TOxaSimpleQueryConstraint,
                                                   public IOxaInspectorEditableQueryConstraint {
 public:
  using TOxaSimpleQueryConstraint::TOxaSimpleQueryConstraint;
  IOxaTableNodePtr GetTableNode() override { return m_node; }
  TOxaMetaData_Field* GetField() override { return m_field; }
  // Both bases declare GetValueText, and this one override serves them both. The qualified name is
  // needed, since a plain call would come back here without end.
  QString GetValueText() override { return TOxaSimpleQueryConstraint::GetValueText(); }
};

class OXA_SEARCH_CORE_EXPORT TOxaContextConstraint final : public TOxaInspectorEditableSimpleQueryConstraint {
 public:
  using TOxaInspectorEditableSimpleQueryConstraint::TOxaInspectorEditableSimpleQueryConstraint;
  QString GetSQLConstraint() override;
  QString GetTypeName() override { return QStringLiteral("Context"); }
};

class OXA_SEARCH_CORE_EXPORT TOxaSimpleStringConstraint : public TOxaInspectorEditableSimpleQueryConstraint {
 public:
  using TOxaInspectorEditableSimpleQueryConstraint::TOxaInspectorEditableSimpleQueryConstraint;
  QString GetSQLConstraint() override;
  QString GetTypeName() override { return QStringLiteral("String"); }
};

class OXA_SEARCH_CORE_EXPORT TOxaNullConstraint final : public TOxaInspectorEditableSimpleQueryConstraint {
 public:
  using TOxaInspectorEditableSimpleQueryConstraint::TOxaInspectorEditableSimpleQueryConstraint;
  QString GetSQLConstraint() override;
  QString GetTypeName() override { return QStringLiteral("Null"); }
};

class OXA_SEARCH_CORE_EXPORT TOxaSimpleNormalConstraint final : public TOxaInspectorEditableSimpleQueryConstraint {
 public:
  using TOxaInspectorEditableSimpleQueryConstraint::TOxaInspectorEditableSimpleQueryConstraint;
  QString GetSQLConstraint() override;
  QString GetTypeName() override { return QStringLiteral("Normal"); }
};

class OXA_SEARCH_CORE_EXPORT TOxaSimpleRangeConstraint final : public TOxaInspectorEditableSimpleQueryConstraint {
 public:
  // The upper bound comes before the lower one. Both are strings, so the compiler does not notice
  // when a caller swaps them.
  TOxaSimpleRangeConstraint(const IOxaTableNodePtr& node, const QString& upper, const QString& lower,
                            TOxaMetaData_Field* field);
  // The text holds ".."; split at the first.
  TOxaSimpleRangeConstraint(const IOxaTableNodePtr& node, const QString& text, TOxaMetaData_Field* field);
  // Overridden because a range has two bounds, while the inherited version gives just m_value.
  QString GetValueText() override;
  QString GetSQLConstraint() override;
  QString GetTypeName() override { return QStringLiteral("Range"); }

 private:
  // A bound as the field's type compares it.
  QString Bound(const QString& value) const;
  QString m_upper;
};

// A key list such as (12,15,40), or the SELECT of a saved list. A SELECT is SQL text and is taken
// only from the program's own code (trusted); read from a stored document only key lists count.
class OXA_SEARCH_CORE_EXPORT TOxaInSubQueryConstraint final : public TOxaSimpleQueryConstraint {
 public:
  TOxaInSubQueryConstraint(const IOxaTableNodePtr& node, const QString& value, TOxaMetaData_Field* field,
                           bool trustedSQL = false);
  QString GetSQLConstraint() override;
  QString GetTypeName() override { return QStringLiteral("InSubQuery"); }

 private:
  // False unless the maker of the constraint passes true. TOxaConstraintReader leaves the argument
  // out, so a value it reads counts as untrusted.
  bool m_trustedSQL;
};

class OXA_SEARCH_CORE_EXPORT TOxaQueryConstraints final : public IOxaQueryConstraints {
 public:
  int Count() override { return int(m_items.size()); }
  std::shared_ptr<IOxaQueryConstraint> GetItem(int index) override;
  QString GetSQL() override;
  int Add(const std::shared_ptr<IOxaQueryConstraint>& constraint) override;
  std::shared_ptr<IOxaQueryConstraint> CreateFromText(IOxaNodeField* nodeField, const QString& text) override;
  // The builder calls this whenever it enters level 1, so constraints have to be added after that
  // step.
  void Clear() override { m_items.clear(); }
  void WriteXML(IOxaManualXMLWriter& writer) override;
  std::shared_ptr<IOxaQueryConstraint> FindEditableConstraint(const IOxaTableNode* node,
                                                              TOxaMetaData_Field* field) override;

 private:
  QList<std::shared_ptr<IOxaQueryConstraint>> m_items;
};

// ---- Handlers and readers ---------------------------------------------------------------------------

class TOxaSimpleQueryConstraintReader : public IOxaQueryConstraintReader {
 public:
  // The shared part of reading; the derived class supplies the object through CreateConstraint.
  // The builder fills the mapping from the document's root Node before it calls this.
  std::shared_ptr<IOxaQueryConstraint> CreateFromDOMConstraint(const QDomElement& element,
                                                               IOxaInternalIDMapping* mapping) override;
  virtual std::shared_ptr<IOxaQueryConstraint> CreateConstraint(const IOxaTableNodePtr& node, TOxaMetaData_Field* field,
                                                                const QString& value) = 0;
  virtual QString ClassName() = 0;
};

// One reader class for all kinds of constraint that can be built from a node, a value and a field;
// only the type and the two names differ between instances.
template <class Constraint>
class TOxaConstraintReader final : public TOxaSimpleQueryConstraintReader {
 public:
  TOxaConstraintReader(QString typeName, QString className)
      : m_typeName(std::move(typeName)), m_className(std::move(className)) {}
  // The name a stored constraint's Type attribute is looked up by. Queries already stored under a
  // name stop loading if no reader answers to it any longer.
  QString GetTypeName() override { return m_typeName; }
  QString ClassName() override { return m_className; }
  std::shared_ptr<IOxaQueryConstraint> CreateConstraint(const IOxaTableNodePtr& node, TOxaMetaData_Field* field,
                                                        const QString& value) override {
    // The arguments change order here: field and value arrive in that order, but the constraint
    // constructors take the value first. With TOxaSimpleRangeConstraint this picks the constructor
    // that splits the text at "..", since the other one needs four arguments.
    return std::make_shared<Constraint>(node, value, field);
  }

 private:
  QString m_typeName;
  QString m_className;
};

// ---- Builder ------------------------------------------------------------------------------------------

class OXA_SEARCH_CORE_EXPORT TOxaQueryBuilder final : public IOxaQueryBuilder {
 public:
  TOxaQueryBuilder(const std::shared_ptr<IOXAMetaData>& model, TOxaMetaData_Table* table = nullptr);

  IOxaTableNodePtr GetRootNode() override { return m_root; }
  QString SaveToXML() override;
  std::shared_ptr<IOxaQueryConstraints> GetConstraints() override { return m_constraints; }
  bool GetIncludeRowID() override { return m_includeRowID; }
  // Read when the SELECT text is put together, as the order settings are, so a change takes effect
  // at the next GetSQL without a new preparation.
  void SetIncludeRowID(bool include) override { m_includeRowID = include; }
  void SetRootNode(const IOxaTableNodePtr& node) override;
  // Null while no root is set.
  TOxaMetaData_Table* GetRootTable() override { return m_root ? m_root->GetTable() : nullptr; }
  void SetRootTable(TOxaMetaData_Table* table) override;
  void Clear() override;
  QString GetSQL() override;
  // The whole expanded tree, including nodes the statement does not use; GetInnerNodes and
  // GetColumnOnlyNodes give the used ones.
  std::shared_ptr<IOxaTableNodes> GetTableNodes() override { return m_allNodes; }
  int GetOrderByMode() override { return m_orderByMode; }
  void SetOrderByMode(int mode) override { m_orderByMode = mode; }
  QString GetOrderByField() override { return m_orderByField; }
  void SetOrderByField(const QString& field) override { m_orderByField = field; }
  bool GetUseOuterJoins() override { return m_useOuterJoins; }
  // Read while joins are collected at level 2; joins already prepared keep their kind. It affects
  // only nodes needed for columns, as nodes needed for constraints are always inner joined.
  void SetUseOuterJoins(bool use) override { m_useOuterJoins = use; }
  std::shared_ptr<IOxaMetaData_FieldLayout> GetFieldLayout() override { return m_layout; }
  // Copied when level 1 is entered, so it has to be set before that. Going back to level 1 to pick
  // up a new layout also empties the constraints.
  void SetFieldLayout(const std::shared_ptr<IOxaMetaData_FieldLayout>& layout) override { m_layout = layout; }
  int GetPreparationLevel() override { return m_level; }
  // Level 1 has the working fields ready and an empty constraint list; level 2 adds aliases, used
  // nodes and joins. Values outside 0 to 2 run into an assertion.
  void SetPreparationLevel(int level) override;
  // Null before level 1 and when no layout is set. Entering level 1 makes a new list, so a pointer
  // taken earlier then shows the old one.
  std::shared_ptr<IOxaMetaData_FieldsInLayout> GetLayoutFields() override { return m_workingFields; }
  void LoadFromXML(const QString& text) override;

  // The used part of the tree after level 2.
  std::shared_ptr<IOxaTableNodes> GetInnerNodes() { return m_innerNodes; }
  // Nodes needed for columns but not for a constraint; none of them is also in the inner list.
  std::shared_ptr<IOxaTableNodes> GetColumnOnlyNodes() { return m_columnOnlyNodes; }
  std::shared_ptr<IOXATableJoins> GetJoins() { return m_joins; }

 private:
  void PrepareForSQL();
  void EnterLevel(int level);
  QString Projection();
  QString TableList();
  QString Condition();
  QString Ordering();
  void AddWithAncestors(const IOxaTableNodePtr& node, IOxaTableNodes& list, IOxaTableNodes* skip);
  void CollectJoins(const IOxaTableNodePtr& node);
  std::shared_ptr<IOxaQueryConstraint> CreateConstraintFromDomElement(const QDomElement& element);

  IOxaTableNodePtr m_root;
  std::shared_ptr<IOxaQueryConstraints> m_constraints;
  std::shared_ptr<IOxaMetaData_FieldLayout> m_layout;
  std::shared_ptr<IOxaTableNodes> m_allNodes;
  std::shared_ptr<IOxaTableNodes> m_constraintNodes;
  std::shared_ptr<IOxaTableNodes> m_columnNodes;
  std::shared_ptr<IOxaTableNodes> m_innerNodes;
  std::shared_ptr<IOxaTableNodes> m_columnOnlyNodes;
  bool m_useOuterJoins = false;
  std::shared_ptr<IOXATableJoins> m_joins;
  // Written only by EnterLevel, after the level's work is done, so a level that throws does not
  // count as reached.
  int m_level = 0;
  std::shared_ptr<IOxaMetaData_FieldsInLayout> m_workingFields;
  std::shared_ptr<IOxaInternalIDMapping> m_mapping;
  int m_orderByMode = 0;
  QString m_orderByField;
  bool m_includeRowID = false;
  std::weak_ptr<IOXAMetaData> m_model;
};

}  // namespace oxa
