/*
 * Keeps an ordered list of shared node pointers and fills it from other lists, from subtrees or by
 * climbing to parents. Membership goes by node identity, table lookups by metadata pointer, and
 * the first match in list order wins. Each check scans the whole list.
 */
#include "OXA_TableNodes.h"

#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"

namespace oxa {

IOxaTableNodePtr TOxaTableNodes::GetItem(int index) {
  OXA_ASSERT(index >= 0 && index < m_nodes.size());
  return m_nodes.at(index);
}

int TOxaTableNodes::Add(const IOxaTableNodePtr& node) {
  OXA_ASSERT(node);
  m_nodes.append(node);
  return int(m_nodes.size()) - 1;
}

int TOxaTableNodes::AddNodes(IOxaTableNodes* nodes, bool allowDuplicates) {
  if (!nodes) return 0;
  int added = 0;
  // Read once, so that passing this very list with duplicates allowed doubles it instead of
  // looping forever.
  const int count = nodes->Count();
  for (int i = 0; i < count; ++i) {
    auto node = nodes->GetItem(i);
    if (!allowDuplicates && Contains(node.get())) continue;
    m_nodes.append(node);
    ++added;
  }
  return added;
}

void TOxaTableNodes::AddWithDescendants(const IOxaTableNodePtr& node) {
  OXA_ASSERT(node);
  m_nodes.append(node);
  auto children = node->GetChildNodes();
  if (!children) return;
  for (int i = 0; i < children->Count(); ++i) AddWithDescendants(children->GetItem(i));
}

void TOxaTableNodes::AddMissingAncestors() {
  // A copy, because the loop appends to m_nodes.
  const auto original = m_nodes;
  for (const auto& start : original) {
    OXA_ASSERT(Contains(start.get()));
    auto node = start;
    for (;;) {
      auto parent = node->GetParentNode();
      // Stopping here is enough: a listed ancestor makes its own climb or was appended by one.
      // With A over B over C, a list of C becomes C, B, A.
      if (!parent || Contains(parent.get())) break;
      m_nodes.append(parent);
      node = parent;
    }
  }
}

bool TOxaTableNodes::ContainsTable(TOxaMetaData_Table* table) { return FindByTable(table) != nullptr; }

bool TOxaTableNodes::Contains(const IOxaTableNode* node) {
  for (const auto& n : m_nodes)
    if (n.get() == node) return true;
  return false;
}

IOxaTableNodePtr TOxaTableNodes::FindByTable(TOxaMetaData_Table* table) {
  OXA_ASSERT(table);
  for (const auto& n : m_nodes)
    if (n->GetTable() == table) return n;
  return nullptr;
}

IOxaTableNodePtr TOxaTableNodes::FindByForeignKey(TOxaMetaData_ForeignKey* key) {
  OXA_ASSERT(key);
  for (const auto& n : m_nodes) {
    auto join = n->GetJoinToParent();
    if (join && join->GetForeignKey() == key) return n;
  }
  return nullptr;
}

void TOxaTableNodes::DisposeAll() {
  // The copy holds every node until the loop ends, whatever Dispose releases; m_nodes keeps its
  // entries.
  const auto nodes = m_nodes;
  for (const auto& n : nodes) n->Dispose();
}

void TOxaTableNodes::NumberNodes(int first) {
  for (int i = 0; i < m_nodes.size(); ++i) m_nodes.at(i)->SetNodeID(first + i);
}

}  // namespace oxa
