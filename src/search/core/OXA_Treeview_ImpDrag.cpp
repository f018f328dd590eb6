/*
 * Turns the selected nodes of a tree view into a drag object that carries a list of table objects
 * together with the tree view itself. CreateTreeviewDragObject gathers each node's table and id
 * into one list, and the list's table count then picks the class to build. Both classes hand the
 * list to their base and keep only a bare pointer to the tree view, which must stay alive during
 * the drag.
 */
#include "OXA_Treeview_ImpDrag.h"

#include "OXA_Basis.h"

namespace oxa {

TOxaTreeviewDragControlObject_SingleType::TOxaTreeviewDragControlObject_SingleType(
    QObject* control, IOxaTreeview* treeview, std::shared_ptr<IOxaSingleTypeObjectList> list)
    : TOxaTableObjectsDragObject_SingleType(control, std::move(list)), m_treeview(treeview) {
  OXA_ASSERT(treeview);
}

IOxaTreeview* TOxaTreeviewDragControlObject_SingleType::GetTreeview() {
  OXA_ASSERT(m_treeview);
  return m_treeview;
}

TOxaTreeviewDragControlObject_NotSingleType::TOxaTreeviewDragControlObject_NotSingleType(
    QObject* control, IOxaTreeview* treeview, std::shared_ptr<IOxaMultiTypeObjectList> list)
    : TOxaObjectsDragObject_SingleOrMultiTypeOrNone(control, std::move(list)), m_treeview(treeview) {
  OXA_ASSERT(treeview);
}

IOxaTreeview* TOxaTreeviewDragControlObject_NotSingleType::GetTreeview() {
  OXA_ASSERT(m_treeview);
  return m_treeview;
}

TOxaDragControlObject* CreateTreeviewDragObject(QObject* control, IOxaTreeview* treeview) {
  OXA_ASSERT(treeview);
  auto list = std::make_shared<TOxaCombinedSingleAndMultiTypeObjectList>();
  const auto nodes = treeview->GetSelectedNodes();
  OXA_ASSERT(nodes);
  for (int i = 0; i < nodes->Count(); ++i) {
    const auto node = nodes->GetItem(i);
    // One such node drops the objects already added too, since the new drag object gets a null
    // list.
    TOxaMetaData_Table* table = node->GetTable();
    // A node that stands for no object: the drag carries none.
    if (!table) return new TOxaTreeviewDragControlObject_NotSingleType(control, treeview, nullptr);
    list->AddObject(table, node->GetID());
  }
  // The combined list converts to either list interface, so both branches can pass the same object
  // on.
  switch (list->TableCount()) {
    case 0: return new TOxaTreeviewDragControlObject_NotSingleType(control, treeview, nullptr);
    case 1: return new TOxaTreeviewDragControlObject_SingleType(control, treeview, list);
    default: return new TOxaTreeviewDragControlObject_NotSingleType(control, treeview, list);
  }
}

}  // namespace oxa
