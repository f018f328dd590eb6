#pragma once
// What a window needs to take a drag from a tree view: the MIME type that says the drag carries
// the program's current drag object, and the maker of a tree view's drag object.

#include "oxa_search_core_export.h"

class QObject;

namespace oxa {

class IOxaTreeview;
class TOxaDragControlObject;

// The MIME type of a drag whose data is the program's current drag object
// (TOxaDragControlObject::Current()); the drag's bytes carry nothing.
inline constexpr char kOxaDragObjectMimeType[] = "application/x-oxa-dragobject";

// The drag object of the tree view's selected nodes: one table gives a single-type drag, several
// a multi-type one; a node without table (a static node) makes the drag carry no objects. It
// becomes the current drag object; the drag framework frees it.
OXA_SEARCH_CORE_EXPORT TOxaDragControlObject* CreateTreeviewDragObject(QObject* control, IOxaTreeview* treeview);

}  // namespace oxa
