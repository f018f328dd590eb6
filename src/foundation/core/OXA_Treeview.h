#pragma once
// Contracts of the tree-view system: node types and the relations between them, stored in the
// metadata schema. One system belongs to each metadata model, which holds it; the tree-view
// module makes it (registering its maker with the metadata module) and the loader fills it.
//
// Below them the contracts of the trees themselves: a tree view with its invisible root node, the
// nodes whose children are made from the child types of their node type, and the event system
// through which a tree view tells handlers about clicks, focus changes, drags and new nodes.
// Ownership runs downward: the tree view holds its root, each node its children; references
// upward (a node's parent, the root's tree view) are plain pointers.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class QObject;

namespace oxa {

class IInterface;
class IOxaDBServices;
class IOXAGraphicSymbol;
class IOxaImageList;
class IOxaMultiTypeObjectList;
class IOxaProperties;
class IOxaSingleTypeObjectList;
class TOxaMetaData_Table;
class IOxaTreeNode;
class IOxaTreeNodeType;
class IOxaTreeNodeTypeRelation;
class IOxaTreeview;

// Marks an object a package attaches to a node type; a handler that is also an
// IOxaTreeNodeChildFactory makes the children of its type in code instead of SQL.
class IOxaTreeNodeTypeHandler {
 public:
  virtual ~IOxaTreeNodeTypeHandler() = default;
};

class IOxaTreeNodeChildFactory {
 public:
  virtual ~IOxaTreeNodeChildFactory() = default;
  virtual int CreateChildren(IOxaTreeNode* parentNode, IOxaTreeNodeType* childType) = 0;
  virtual bool HasChildren(IOxaTreeNode* parentNode, IOxaTreeNodeType* childType) = 0;
};

class IOxaTreeNodeTypeList {
 public:
  virtual ~IOxaTreeNodeTypeList() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOxaTreeNodeType> GetItem(int index) = 0;
  virtual void Add(std::shared_ptr<IOxaTreeNodeType> nodeType) = 0;
};

class IOxaTreeNodeTypeListEx : public virtual IOxaTreeNodeTypeList {
 public:
  virtual std::shared_ptr<IOxaTreeNodeType> FindByID(int id, bool mustExist) = 0;
  virtual std::shared_ptr<IOxaTreeNodeType> FindByName(const QString& name, bool mustExist) = 0;
};

class IOxaTreeNodeType {
 public:
  virtual ~IOxaTreeNodeType() = default;
  virtual QString GetName() = 0;
  virtual std::shared_ptr<IOxaTreeNodeTypeHandler> GetHandler() = 0;
  virtual std::shared_ptr<IOxaTreeNodeTypeList> GetChildTypes() = 0;
  virtual int GetID() = 0;
  virtual int GetTableID() = 0;
  virtual TOxaMetaData_Table* GetTable() = 0;
  virtual QString GetImageName() = 0;
  virtual void SetImageName(const QString& name) = 0;
  virtual std::shared_ptr<IOXAGraphicSymbol> GetGraphicSymbol() = 0;
  virtual QString GetDisplayName() = 0;
  virtual void SetDisplayName(const QString& name) = 0;
  virtual std::shared_ptr<IOxaTreeNodeTypeRelation> FindChildRelation(IOxaTreeNodeType* childType) = 0;
  virtual void AddChildRelation(std::shared_ptr<IOxaTreeNodeTypeRelation> relation) = 0;
  virtual std::shared_ptr<IOxaTreeNodeChildFactory> GetChildFactory(IOxaTreeNode* parentNode) = 0;
  virtual int CreateNodesUnder(IOxaTreeNode* parentNode) = 0;
  virtual void SetHandler(std::shared_ptr<IOxaTreeNodeTypeHandler> handler) = 0;
};

class IOxaTreeNodeTypeRelation {
 public:
  virtual ~IOxaTreeNodeTypeRelation() = default;
  virtual int GetChildTypeID() = 0;
  virtual QString GetChildrenQuery() = 0;
  virtual QString GetRefreshQuery() = 0;
  virtual QString GetHasChildrenQuery() = 0;
  virtual std::shared_ptr<IOxaTreeNodeChildFactory> AsChildFactory() = 0;
};

class IOxaTreeViewSystem {
 public:
  virtual ~IOxaTreeViewSystem() = default;
  virtual std::shared_ptr<IOxaTreeNodeType> FindNodeTypeByID(int id, bool mustExist) = 0;
  virtual std::shared_ptr<IOxaTreeNodeType> FindNodeTypeByName(const QString& name, bool mustExist) = 0;
  virtual void LoadFromDatabase(std::shared_ptr<IOxaDBServices> services) = 0;
  virtual void RegisterNodeTypeHandler(const QString& nodeTypeName,
                                       std::shared_ptr<IOxaTreeNodeTypeHandler> handler) = 0;
  virtual std::shared_ptr<IOxaTreeNodeType> AddNodeType(const QString& name) = 0;
};

// The current system: the one the newest metadata model made. GetTreeViewSystem fails a
// precondition when there is none.
Q_DECL_EXPORT std::shared_ptr<IOxaTreeViewSystem> GetTreeViewSystem();
void SetTreeViewSystem(std::shared_ptr<IOxaTreeViewSystem> system);

// Registers the maker of the tree-view system with the metadata model, so that every model made
// from now on has one and its loader fills it. Called once at start-up.
Q_DECL_EXPORT void InitOXA_Treeview_Imp();
// Releases the current system and unregisters the maker.
Q_DECL_EXPORT void FinalizeOXA_Treeview_Imp();

// ---- Trees -------------------------------------------------------------------------------------

class IOxaTreeNodeList {
 public:
  virtual ~IOxaTreeNodeList() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOxaTreeNode> GetItem(int index) = 0;
  virtual void Add(std::shared_ptr<IOxaTreeNode> node) = 0;
};

// Negative, zero or positive, as for an ascending order.
using TOxaTreeNodeCompare = std::function<int(IOxaTreeNode* a, IOxaTreeNode* b)>;

class IOxaTreeNode {
 public:
  virtual ~IOxaTreeNode() = default;
  // The position of the node's picture in the tree view's image list; -1 without picture.
  virtual int GetImageIndex() = 0;
  // The node's own symbol; null means its node type's.
  virtual std::shared_ptr<IOXAGraphicSymbol> GetGraphicSymbol() = 0;
  virtual void SetGraphicSymbol(std::shared_ptr<IOXAGraphicSymbol> symbol) = 0;
  virtual QString GetImageName() = 0;
  virtual void SetImageName(const QString& name) = 0;
  virtual std::shared_ptr<IOxaTreeNodeType> GetNodeType() = 0;
  virtual QString GetID() = 0;
  virtual QString GetCaption() = 0;
  // The node's own services and schema, else its parent's.
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
  virtual QString GetSchemaName() = 0;
  virtual std::shared_ptr<IOxaDBServices> GetOwnDBServices() = 0;
  virtual QString GetOwnSchemaName() = 0;
  virtual int GetTableID() = 0;
  virtual void SortChildren(const TOxaTreeNodeCompare& compare, bool recursive) = 0;
  // Depth 1: the direct children only; 0 or below: the whole subtree, loading as it goes.
  virtual std::shared_ptr<IOxaTreeNode> FindChild(const QString& id, IOxaTreeNodeType* nodeType, int depth,
                                                  bool mustExist) = 0;
  virtual void SetOwnDBServices(std::shared_ptr<IOxaDBServices> services) = 0;
  virtual void SetOwnSchemaName(const QString& name) = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual void SetID(const QString& id) = 0;
  virtual std::shared_ptr<IOxaTreeNode> AddChild(std::shared_ptr<IOxaTreeNodeType> nodeType) = 0;
  virtual std::shared_ptr<IOxaTreeNode> InsertSiblingBefore(std::shared_ptr<IOxaTreeNodeType> nodeType) = 0;
  virtual std::shared_ptr<IInterface> GetUserData() = 0;
  virtual void SetUserData(std::shared_ptr<IInterface> data) = 0;
  virtual int ChildCount() = 0;
  virtual std::shared_ptr<IOxaTreeNode> GetChild(int index) = 0;
  virtual bool IsExpanded() = 0;
  virtual void SetExpanded(bool expanded) = 0;
  virtual bool IsSelected() = 0;
  virtual void SetSelected(bool selected) = 0;
  // The columns of the node's row beyond its id and caption.
  virtual std::shared_ptr<IOxaProperties> GetProperties() = 0;
  virtual int CreateChildren() = 0;
  // Loads the children when the node promises children but has none yet.
  virtual int EnsureChildrenLoaded() = 0;
  virtual int CreateChildrenFromQuery(const QString& query, std::shared_ptr<IOxaTreeNodeType> childType) = 0;
  virtual bool HasRowsForQuery(const QString& query) = 0;
  // Reads the node's own row again through its relation's refresh query.
  virtual void RefreshNode() = 0;
  virtual void ReloadChildren() = 0;
  virtual void ExpandAll() = 0;
  virtual void CollapseAll() = 0;
  // Null for the root.
  virtual std::shared_ptr<IOxaTreeNode> GetParent() = 0;
  virtual bool ComputeHasChildren() = 0;
  virtual IOxaTreeview* GetTreeview() = 0;
  virtual TOxaMetaData_Table* GetTable() = 0;
  // Shows or hides the expand button.
  virtual void SetHasChildren(bool hasChildren) = 0;
  // Focuses the node without a change-node event.
  virtual void FocusSilently() = 0;
  virtual void Delete() = 0;
  virtual void DeleteChildren() = 0;
  virtual void DeleteChild(IOxaTreeNode* child, bool withEvents) = 0;
};

class IOxaTreeNodeInternal : public virtual IOxaTreeNode {
 public:
  virtual void Internal_DeleteChildren(bool withUpdate) = 0;
  virtual void InsertChildBefore(std::shared_ptr<IOxaTreeNode> newChild, IOxaTreeNode* existingChild) = 0;
  virtual void SortChildrenUnbracketed(const TOxaTreeNodeCompare& compare, bool recursive) = 0;
  virtual void MarkDeleted() = 0;
  virtual void MarkChildrenDeleted() = 0;
};

class IOxaTreeviewEventSystem;

class IOxaTreeview {
 public:
  virtual ~IOxaTreeview() = default;
  virtual std::shared_ptr<IOxaTreeviewEventSystem> GetEventSystem() = 0;
  virtual std::shared_ptr<IOxaImageList> GetImageList() = 0;
  virtual void ClearSelection() = 0;
  virtual bool GetHideFocusRect() = 0;
  virtual bool GetHideSelection() = 0;
  virtual void SetHideFocusRect(bool hide) = 0;
  virtual void SetHideSelection(bool hide) = 0;
  // The control that shows the tree.
  virtual QObject* GetNativeTreeView() = 0;
  virtual bool GetMultiSelect() = 0;
  virtual void SetMultiSelect(bool multiSelect) = 0;
  virtual QString GetName() = 0;
  virtual std::shared_ptr<IOxaTreeNode> GetRootNode() = 0;
  // The first selected node, else the focused one.
  virtual std::shared_ptr<IOxaTreeNode> GetCurrentNode() = 0;
  virtual void SelectOnly(IOxaTreeNode* node) = 0;
  virtual std::shared_ptr<IOxaTreeNode> GetFocusedNode() = 0;
  virtual void SetFocusedNode(IOxaTreeNode* node) = 0;
  virtual bool IsUpdating() = 0;
  virtual int SelectedCount() = 0;
  // The selected nodes; when none is selected, the current node alone (if any).
  virtual std::shared_ptr<IOxaTreeNodeList> GetSelectedNodes() = 0;
  // Replaces the root by one of the type and makes its children.
  virtual void SetRootNodeType(std::shared_ptr<IOxaTreeNodeType> nodeType) = 0;
  virtual void Repaint() = 0;
  virtual std::shared_ptr<IOxaTreeNode> CreateRootNode(std::shared_ptr<IOxaTreeNodeType> nodeType) = 0;
  // Brackets bulk changes: at most one change-node event follows the outermost bracket.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

class IOxaTreeview_Internal : public virtual IOxaTreeview {
 public:
  virtual void FocusNodeSilently(IOxaTreeNode* node) = 0;
  virtual bool IsChangeNodeSuppressed() = 0;
  virtual void SetChangeNodeSuppressed(bool suppressed) = 0;
  virtual void SetChangeNodePending() = 0;
};

// ---- Events ------------------------------------------------------------------------------------

class IOxaTreeview_ChangeNodeEventArgs {
 public:
  virtual ~IOxaTreeview_ChangeNodeEventArgs() = default;
  virtual std::shared_ptr<IOxaTreeNode> GetOldNode() = 0;
  virtual std::shared_ptr<IOxaTreeNode> GetNewNode() = 0;
};

class IOxaTreeview_StartDragEventArgs {
 public:
  virtual ~IOxaTreeview_StartDragEventArgs() = default;
  // The drag object is the platform's (a TOxaDragControlObject); not owned here.
  virtual QObject* GetDragObject() = 0;
  virtual void SetDragObject(QObject* dragObject) = 0;
};

class IOxaTreeview_NodeAddedEventArgs {
 public:
  virtual ~IOxaTreeview_NodeAddedEventArgs() = default;
  virtual std::shared_ptr<IOxaTreeNode> GetNode() = 0;
};

class IOxaTreeview_DragDropEventArgs {
 public:
  virtual ~IOxaTreeview_DragDropEventArgs() = default;
  // The drag object, or the dragged control when the drag carries none.
  virtual QObject* GetSource() = 0;
  // The tree view the drag started in; null for drags from elsewhere.
  virtual IOxaTreeview* GetSourceTreeview() = 0;
  virtual int GetX() = 0;
  virtual int GetY() = 0;
  virtual std::shared_ptr<IOxaSingleTypeObjectList> GetSingleTypeObjects() = 0;
  virtual std::shared_ptr<IOxaMultiTypeObjectList> GetMultiTypeObjects() = 0;
};

enum class TOxaDragState { Enter, Leave, Move };

class IOxaTreeview_DragOverEventArgs : public virtual IOxaTreeview_DragDropEventArgs {
 public:
  virtual bool GetAccept() = 0;
  virtual TOxaDragState GetState() = 0;
  virtual void SetAccept(bool accept) = 0;
};

// The sender is the control that raised the event, or null when the engine raised it.
class IOxaTreeviewEventHandler {
 public:
  virtual ~IOxaTreeviewEventHandler() = default;
  virtual void OnClick(IOxaTreeview* treeview, QObject* sender) = 0;
  virtual void OnChangeNode(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_ChangeNodeEventArgs* args) = 0;
  virtual void OnStartDrag(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_StartDragEventArgs* args) = 0;
  virtual void OnDragOver(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_DragOverEventArgs* args) = 0;
  virtual void OnDragDrop(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_DragDropEventArgs* args) = 0;
  virtual void OnNodeAdded(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_NodeAddedEventArgs* args) = 0;
};

// A handler that does nothing; handlers derive from it and override what they need.
class TOxaTreeviewEventHandlerBase : public IOxaTreeviewEventHandler {
 public:
  void OnClick(IOxaTreeview*, QObject*) override {}
  void OnChangeNode(IOxaTreeview*, QObject*, IOxaTreeview_ChangeNodeEventArgs*) override {}
  void OnStartDrag(IOxaTreeview*, QObject*, IOxaTreeview_StartDragEventArgs*) override {}
  void OnDragOver(IOxaTreeview*, QObject*, IOxaTreeview_DragOverEventArgs*) override {}
  void OnDragDrop(IOxaTreeview*, QObject*, IOxaTreeview_DragDropEventArgs*) override {}
  void OnNodeAdded(IOxaTreeview*, QObject*, IOxaTreeview_NodeAddedEventArgs*) override {}
};

class IOxaTreeviewEventTrigger {
 public:
  virtual ~IOxaTreeviewEventTrigger() = default;
  virtual void FireClick(IOxaTreeview* treeview, QObject* sender) = 0;
  // Not forced: held back while the tree view is updating, swallowed once while suppressed.
  virtual void FireChangeNode(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_ChangeNodeEventArgs* args,
                              bool forced) = 0;
  virtual void FireStartDrag(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_StartDragEventArgs* args) = 0;
  // Accepted when at least one handler accepts; refused without handlers.
  virtual void FireDragOver(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_DragOverEventArgs* args) = 0;
  virtual void FireDragDrop(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_DragDropEventArgs* args) = 0;
  virtual void FireNodeAdded(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_NodeAddedEventArgs* args) = 0;
};

// Handlers are called in the order they subscribed; one added twice is called twice. A handler
// may add or remove handlers during an event: the event goes to those subscribed when it began
// and still subscribed when their turn comes.
class IOxaTreeviewEventSystem : public virtual IOxaTreeviewEventTrigger {
 public:
  virtual void AddHandler(std::shared_ptr<IOxaTreeviewEventHandler> handler) = 0;
  virtual bool RemoveHandler(IOxaTreeviewEventHandler* handler) = 0;
};

// What the drag objects of a tree view answer besides their object lists.
class IOxaTreeviewDragObject {
 public:
  virtual ~IOxaTreeviewDragObject() = default;
  virtual IOxaTreeview* GetTreeview() = 0;
};

}  // namespace oxa
