#pragma once
// The drag objects of a tree view: the table objects its selected nodes stand for, and the tree
// view the drag came from, so that windows that take table objects take nodes of a tree too.

#include "oxa_search_core_export.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_Treeview.h"
#include "OXA_TreeviewDrag.h"

namespace oxa {

class OXA_SEARCH_CORE_EXPORT TOxaTreeviewDragControlObject_SingleType final
    : public TOxaTableObjectsDragObject_SingleType,
      public IOxaTreeviewDragObject {
 public:
  TOxaTreeviewDragControlObject_SingleType(QObject* control, IOxaTreeview* treeview,
                                           std::shared_ptr<IOxaSingleTypeObjectList> list);
  IOxaTreeview* GetTreeview() override;

 private:
  IOxaTreeview* m_treeview;  // the drag lives only for the drag
};

class OXA_SEARCH_CORE_EXPORT TOxaTreeviewDragControlObject_NotSingleType final
    : public TOxaObjectsDragObject_SingleOrMultiTypeOrNone,
      public IOxaTreeviewDragObject {
 public:
  TOxaTreeviewDragControlObject_NotSingleType(QObject* control, IOxaTreeview* treeview,
                                              std::shared_ptr<IOxaMultiTypeObjectList> list);
  IOxaTreeview* GetTreeview() override;

 private:
  IOxaTreeview* m_treeview;
};

}  // namespace oxa
