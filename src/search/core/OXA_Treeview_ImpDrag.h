#pragma once
// The drag objects of a tree view: the table objects its selected nodes stand for, and the tree
// view the drag came from, so that windows that take table objects take nodes of a tree too.

#include "OXA_ObjectListClasses.h"
#include "OXA_Treeview.h"

namespace oxa {

// The MIME type of a drag whose data is the program's current drag object
// (TOxaDragControlObject::Current()); the drag's bytes carry nothing.
inline constexpr char kOxaDragObjectMimeType[] = "application/x-oxa-dragobject";

class TOxaTreeviewDragControlObject_SingleType final : public TOxaTableObjectsDragObject_SingleType,
                                                       public IOxaTreeviewDragObject {
 public:
  TOxaTreeviewDragControlObject_SingleType(QObject* control, IOxaTreeview* treeview,
                                           std::shared_ptr<IOxaSingleTypeObjectList> list);
  IOxaTreeview* GetTreeview() override;

 private:
  IOxaTreeview* m_treeview;  // the drag lives only for the drag
};

class TOxaTreeviewDragControlObject_NotSingleType final : public TOxaObjectsDragObject_SingleOrMultiTypeOrNone,
                                                          public IOxaTreeviewDragObject {
 public:
  TOxaTreeviewDragControlObject_NotSingleType(QObject* control, IOxaTreeview* treeview,
                                              std::shared_ptr<IOxaMultiTypeObjectList> list);
  IOxaTreeview* GetTreeview() override;

 private:
  IOxaTreeview* m_treeview;
};

// The drag object of the tree view's selected nodes: one table gives a single-type drag, several
// a multi-type one; a node without table (a static node) makes the drag carry no objects. It
// becomes the current drag object; the drag framework frees it.
TOxaDragControlObject* CreateTreeviewDragObject(QObject* control, IOxaTreeview* treeview);

}  // namespace oxa
