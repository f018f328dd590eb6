#pragma once
// The tree of tables reached from a searched table over foreign keys: nodes with aliases for SQL
// and numbers for XML, each non-root node with the join that links it to its parent. Queries, field
// layouts and search-tree layouts all address their columns as (node, field).
//
// The node and join classes are made by the query system (OXA_QuerySystem_Imp); the node list is
// here because field layouts collect nodes too. A parent holds its children counted; a child refers
// to its parent and a join to its two nodes without counting, so releasing the root frees the tree.

#include "oxa_foundation_core_export.h"
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace oxa {

class IOXAMetaData;
class TOxaMetaData_Table;
class TOxaMetaData_Field;
class TOxaMetaData_ForeignKey;
class IOxaMetaData_FieldPairs;
class IOxaTableNodes;
class IOXATableJoin;

class IOxaTableNode {
 public:
  virtual ~IOxaTableNode() = default;
  virtual TOxaMetaData_Table* GetTable() = 0;
  // Empty for the root.
  virtual std::shared_ptr<IOxaTableNode> GetParentNode() = 0;
  // The node's own child list, not a copy.
  virtual std::shared_ptr<IOxaTableNodes> GetChildNodes() = 0;
  virtual std::shared_ptr<IOXATableJoin> GetJoinToParent() = 0;
  virtual QString GetCaption() = 0;
  virtual QString GetAlias() = 0;
  virtual void SetAlias(const QString& alias) = 0;
  virtual int GetNodeID() = 0;
  virtual void SetNodeID(int id) = 0;
  // A child for the join (whose from node is this node); the caller sets the join's to node.
  virtual std::shared_ptr<IOxaTableNode> AddChildNodeForJoin(std::shared_ptr<IOXATableJoin> join) = 0;
  // A child reached through the key, with its join fully set.
  virtual std::shared_ptr<IOxaTableNode> AddChildNodeForForeignKey(TOxaMetaData_ForeignKey* key) = 0;
  // With reuse: the first child of that table, else the parent when it has that table; otherwise a
  // new child through the first key between the two tables.
  virtual std::shared_ptr<IOxaTableNode> GetChildNodeForTable(TOxaMetaData_Table* table, bool reuse) = 0;
  virtual std::shared_ptr<IOXAMetaData> GetMetaData() = 0;
  // Grows the tree over foreign keys to the depth, then lists it in pre-order numbered from 1.
  virtual void ExpandAndNumber(IOxaTableNodes& list, int depth) = 0;
  virtual void ExpandForeignKeys(const std::shared_ptr<IOxaTableNode>& parent, int depth) = 0;
  // Breaks the links to parent, children and join.
  virtual void Dispose() = 0;
};

using IOxaTableNodePtr = std::shared_ptr<IOxaTableNode>;

class IOxaTableNodes {
 public:
  virtual ~IOxaTableNodes() = default;
  virtual IOxaTableNodePtr GetItem(int index) = 0;
  virtual int Add(const IOxaTableNodePtr& node) = 0;
  // Skips nodes already present unless duplicates are allowed; answers how many were appended.
  virtual int AddNodes(IOxaTableNodes* nodes, bool allowDuplicates) = 0;
  // The node, then its descendants in pre-order; no duplicate check.
  virtual void AddWithDescendants(const IOxaTableNodePtr& node) = 0;
  virtual void AddMissingAncestors() = 0;
  virtual int Count() = 0;
  virtual bool ContainsTable(TOxaMetaData_Table* table) = 0;
  virtual bool Contains(const IOxaTableNode* node) = 0;
  virtual IOxaTableNodePtr FindByTable(TOxaMetaData_Table* table) = 0;
  virtual IOxaTableNodePtr FindByForeignKey(TOxaMetaData_ForeignKey* key) = 0;
  virtual void DisposeAll() = 0;
  virtual void Clear() = 0;
  // The node at index i gets the number first + i.
  virtual void NumberNodes(int first) = 0;
};

class IOXATableJoin {
 public:
  virtual ~IOXATableJoin() = default;
  virtual TOxaMetaData_ForeignKey* GetForeignKey() = 0;
  virtual IOxaTableNodePtr GetFromNode() = 0;
  virtual IOxaTableNodePtr GetToNode() = 0;
  virtual void AddNewFieldPair(TOxaMetaData_Field* fromField, TOxaMetaData_Field* toField) = 0;
  virtual bool GetOuterJoin() = 0;
  virtual void SetOuterJoin(bool outer) = 0;
  virtual std::shared_ptr<IOxaMetaData_FieldPairs> GetFieldPairs() = 0;
  // The join condition: from-alias.column=to-alias.column for each pair, joined by " AND ". Whether
  // the join is outer is said by the FROM part (LEFT JOIN), not by the condition.
  virtual QString GetSQL() = 0;
  virtual void SetToNode(const IOxaTableNodePtr& node) = 0;
  virtual bool IsOptional() = 0;
};

class IOXATableJoins {
 public:
  virtual ~IOXATableJoins() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOXATableJoin> GetItem(int index) = 0;
  virtual int Add(const std::shared_ptr<IOXATableJoin>& join) = 0;
  virtual void Clear() = 0;
  virtual QString GetSQL() = 0;
};

// The plain node list.
class OXA_FOUNDATION_CORE_EXPORT TOxaTableNodes final : public IOxaTableNodes {
 public:
  IOxaTableNodePtr GetItem(int index) override;
  int Add(const IOxaTableNodePtr& node) override;
  int AddNodes(IOxaTableNodes* nodes, bool allowDuplicates) override;
  void AddWithDescendants(const IOxaTableNodePtr& node) override;
  void AddMissingAncestors() override;
  int Count() override { return int(m_nodes.size()); }
  bool ContainsTable(TOxaMetaData_Table* table) override;
  bool Contains(const IOxaTableNode* node) override;
  IOxaTableNodePtr FindByTable(TOxaMetaData_Table* table) override;
  IOxaTableNodePtr FindByForeignKey(TOxaMetaData_ForeignKey* key) override;
  void DisposeAll() override;
  void Clear() override { m_nodes.clear(); }
  void NumberNodes(int first) override;

 private:
  QList<IOxaTableNodePtr> m_nodes;
};

}  // namespace oxa
