// Table nodes, their joins and the join list.
#include "OXA_QuerySystem_Imp.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"

namespace oxa {

// ---- Node ------------------------------------------------------------------------------------------

std::shared_ptr<TOxaTableNode> TOxaTableNode::CreateRoot(TOxaMetaData_Table* table) {
  // A root has neither parent nor join. The child list is created at once, because CreateChild
  // adds to it without a null check.
  OXA_ASSERT(table);
  auto node = std::make_shared<TOxaTableNode>();
  node->m_table = table;
  node->m_children = std::make_shared<TOxaTableNodes>();
  return node;
}

std::shared_ptr<TOxaTableNode> TOxaTableNode::CreateChild(const IOxaTableNodePtr& parent,
                                                          const std::shared_ptr<IOXATableJoin>& join) {
  OXA_ASSERT(parent && join);
  auto pairs = join->GetFieldPairs();
  OXA_ASSERT(pairs && pairs->Count() > 0);
  auto pair = pairs->GetPair(0);
  // The new node gets the table at the other end of the join. The first field pair is enough to
  // tell: if its from-field lies in the parent's table, the child is the to-side, otherwise the
  // from-side. A self-referencing key gives the same table either way.
  TOxaMetaData_Table* table = pair->GetFromField()->GetTable() == parent->GetTable() ? pair->GetToField()->GetTable()
                                                                                     : pair->GetFromField()->GetTable();
  OXA_ASSERT(table);
  auto node = std::make_shared<TOxaTableNode>();
  node->m_table = table;
  node->m_parent = parent;
  node->m_join = join;
  node->m_children = std::make_shared<TOxaTableNodes>();
  parent->GetChildNodes()->Add(node);
  return node;
}

// The key's own caption is used only when this node is the table the key points to. Two keys to
// the same table can then show different captions. Otherwise, or when the key has none, the
// table's name is shown.
QString TOxaTableNode::GetCaption() {
  OXA_ASSERT(m_table);
  if (m_join) {
    auto* key = m_join->GetForeignKey();
    if (m_table == key->GetToTable() && !key->DISPLAY_NAVN().isEmpty()) return key->DISPLAY_NAVN();
  }
  return m_table->DISPLAY_NAVN();
}

IOxaTableNodePtr TOxaTableNode::AddChildNodeForJoin(std::shared_ptr<IOXATableJoin> join) {
  OXA_ASSERT(join);
  OXA_ASSERT(join->GetFieldPairs() && join->GetFieldPairs()->Count() > 0);
  OXA_ASSERT(join->GetFromNode().get() == this);
  return CreateChild(shared_from_this(), join);
}

IOxaTableNodePtr TOxaTableNode::AddChildNodeForForeignKey(TOxaMetaData_ForeignKey* key) {
  OXA_ASSERT(key);
  OXA_ASSERT(m_table == key->GetFromTable() || m_table == key->GetToTable());
  // Join and child need each other, so the join starts without a to-node and gets it once the
  // child exists. Until SetToNode has run, the join's GetSQL and IsOptional would fail their
  // asserts.
  auto join = std::make_shared<TOxaTableJoin_ForeignKey>(key, nullptr, shared_from_this());
  auto child = AddChildNodeForJoin(join);
  join->SetToNode(child);
  return child;
}

// With reuse set, an existing child for the table is preferred, then the parent, and only then is
// a new child made. Without it a new child is added each time, so the same table can be joined
// more than once.
IOxaTableNodePtr TOxaTableNode::GetChildNodeForTable(TOxaMetaData_Table* table, bool reuse) {
  OXA_ASSERT(table && m_table);
  if (reuse) {
    if (auto child = m_children->FindByTable(table)) return child;
    auto parent = GetParentNode();
    if (parent && parent->GetTable() == table) return parent;
  }
  auto keys = m_table->GetForeignKeysToRelatedTable(table);
  if (!keys || keys->Count() == 0)
    throw Exception(QStringLiteral("Ingen fremmednøkkel mellom %1 og %2").arg(m_table->NAVN(), table->NAVN()));
  // When several keys connect the tables, the first one is used and a warning is logged; the
  // choice is not left to the caller.
  auto* key = keys->GetForeignKey(0);
  OXA_ASSERT((key->GetFromTable() == m_table && key->GetToTable() == table) ||
             (key->GetFromTable() == table && key->GetToTable() == m_table));
  if (keys->Count() > 1)
    DebugWindow().Warning(QStringLiteral("Multiple fremmednøkler mellom %1 og %2").arg(m_table->NAVN(), table->NAVN()));
  auto child = AddChildNodeForForeignKey(key);
  OXA_ASSERT(child);
  return child;
}

std::shared_ptr<IOXAMetaData> TOxaTableNode::GetMetaData() {
  OXA_ASSERT(m_table);
  return m_table->GetMetaData();
}

// The tree must be complete before it is listed, and listed before it is numbered, from 1 up.
// Expansion adds children without looking for existing ones, so this is meant for a node that has
// not been expanded.
void TOxaTableNode::ExpandAndNumber(IOxaTableNodes& list, int depth) {
  ExpandForeignKeys(nullptr, depth);
  list.Clear();
  list.AddWithDescendants(shared_from_this());
  list.NumberNodes(1);
}

// Depth is the number of levels to add below this node: 2 gives children and grandchildren. It
// also ends the recursion when keys form a cycle.
void TOxaTableNode::ExpandForeignKeys(const IOxaTableNodePtr& parent, int depth) {
  OXA_ASSERT(m_table);
  if (depth <= 0) return;
  TOxaMetaData_Table* parentTable = parent ? parent->GetTable() : nullptr;
  auto keys = m_table->GetForeignKeys();
  OXA_ASSERT(keys);
  for (int i = 0; i < keys->Count(); ++i) {
    auto* key = keys->GetForeignKey(i);
    bool follow;
    if (key->GetFromTable() == m_table) {
      // Each key is followed in one direction only, chosen by BRUK_INVERS. Going straight back to
      // the parent's table is ruled out, so a self-referencing key on the root adds one level and
      // then stops.
      follow = !key->BRUK_INVERS() && key->GetToTable() != parentTable;
    } else {
      OXA_ASSERT(key->GetToTable() == m_table);
      follow = key->BRUK_INVERS() && key->GetFromTable() != parentTable;
    }
    if (!follow) continue;
    auto child = AddChildNodeForForeignKey(key);
    child->ExpandForeignKeys(shared_from_this(), depth - 1);
  }
}

// Nodes, children and joins refer to each other, so the links are cut by hand instead of waiting
// for reference counts to reach zero. The child list is null afterwards, and methods that use it
// must not be called.
void TOxaTableNode::Dispose() {
  m_parent.reset();
  if (m_children) {
    m_children->DisposeAll();
    m_children.reset();
  }
  m_join.reset();
}

// ---- Join ------------------------------------------------------------------------------------------

TOxaTableJoin_ForeignKey::TOxaTableJoin_ForeignKey(TOxaMetaData_ForeignKey* key, const IOxaTableNodePtr& toNode,
                                                   const IOxaTableNodePtr& fromNode)
    : m_from(fromNode), m_to(toNode), m_key(key) {
  OXA_ASSERT(key);
}

TOxaMetaData_ForeignKey* TOxaTableJoin_ForeignKey::GetForeignKey() {
  OXA_ASSERT(m_key);
  return m_key;
}

// The pairs belong to the foreign key's metadata, so a join of this kind can't be given more.
void TOxaTableJoin_ForeignKey::AddNewFieldPair(TOxaMetaData_Field*, TOxaMetaData_Field*) {
  RaiseInternalError(QStringLiteral("not meant to be called."),
                     QStringLiteral("TOxaTableJoin_ForeignKey.AddNewFieldPair"));
}

std::shared_ptr<IOxaMetaData_FieldPairs> TOxaTableJoin_ForeignKey::GetFieldPairs() {
  OXA_ASSERT(m_key);
  return m_key->GetFieldPairs();
}

bool TOxaTableJoin_ForeignKey::IsOptional() {
  auto from = GetFromNode();
  auto to = GetToNode();
  OXA_ASSERT(from && to && m_key);
  auto pairs = m_key->GetFieldPairs();
  OXA_ASSERT(pairs && pairs->Count() > 0);
  if (from == to) return true;
  // Seen from the table the key points to, there may be no row that refers back, so the join can
  // come up empty whatever the columns allow.
  if (from->GetTable() != m_key->GetFromTable()) return true;
  // One from-column that may be null is enough, since a row without a full key has no match.
  for (int i = 0; i < pairs->Count(); ++i)
    if (!pairs->GetPair(i)->GetFromField()->ER_OBLIGATORISK()) return true;
  return false;
}

// Writes one equality per field pair with the from-node on the left. For a two-column key between
// aliases a and b the form is a.X=b.X AND a.Y=b.Y.
QString TOxaTableJoin_ForeignKey::GetSQL() {
  auto pairs = GetFieldPairs();
  OXA_ASSERT(pairs && pairs->Count() > 0);
  auto from = GetFromNode();
  auto to = GetToNode();
  OXA_ASSERT(from && to);
  bool forwards = true;
  // The first pair settles the direction for all of them. In a self-join both tables are equal, so
  // the key's own direction is kept.
  if (pairs->GetPair(0)->GetFromField()->GetTable() != from->GetTable()) {
    OXA_ASSERT(pairs->GetPair(0)->GetFromField()->GetTable() == to->GetTable());
    forwards = false;
  }
  QString sql;
  for (int i = 0; i < pairs->Count(); ++i) {
    auto pair = pairs->GetPair(i);
    auto* fromColumn = forwards ? pair->GetFromField() : pair->GetToField();
    auto* toColumn = forwards ? pair->GetToField() : pair->GetFromField();
    if (i > 0) sql += QStringLiteral(" AND ");
    sql += from->GetAlias() + QLatin1Char('.') + fromColumn->NAVN() + QLatin1Char('=') + to->GetAlias() +
           QLatin1Char('.') + toColumn->NAVN();
  }
  return sql;
}

// ---- Join list -------------------------------------------------------------------------------------

std::shared_ptr<IOXATableJoin> TOXATableJoins::GetItem(int index) {
  OXA_ASSERT(index >= 0 && index < m_joins.size());
  return m_joins.at(index);
}

int TOXATableJoins::Add(const std::shared_ptr<IOXATableJoin>& join) {
  OXA_ASSERT(join);
  m_joins.append(join);
  return int(m_joins.size()) - 1;
}

// Unlike the constraint list, this does not filter out empty parts: a foreign-key join has at
// least one field pair and so always gives text.
QString TOXATableJoins::GetSQL() {
  QStringList parts;
  for (const auto& join : m_joins) parts << join->GetSQL();
  return parts.join(QStringLiteral(" AND "));
}

IOxaTableNodePtr CreateRootTableNode(TOxaMetaData_Table* table) { return TOxaTableNode::CreateRoot(table); }

std::shared_ptr<IOxaNodeField> CreateNodeField(const IOxaTableNodePtr& node, TOxaMetaData_Field* field) {
  return std::make_shared<TOxaNodeField>(node, field);
}

}  // namespace oxa
