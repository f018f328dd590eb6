#pragma once
// The tree view and its nodes on the tree-list control: a QTreeView over an item model of ours
// whose rows are the engine's nodes. Every node but the root has one row; the root is virtual: its
// children are the top-level rows, and it holds the services and the schema the whole tree
// inherits.
//
// Rows added inside an update bracket reach the control in one insertion per parent when the
// outermost bracket closes, so that loading thousands of children costs the control one step.

#include "oxa_search_gui_export.h"
#include "OXA_TreeviewBase.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <vector>

class QTreeView;

namespace oxa {

class TOxaTreeview_DXTreeList;
class TOxaTreeNode_DXTreelistBase;
class TOxaTreeNode_DXTreelist;

class TOxaTreeListModel final : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TOxaTreeListModel(QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  // A row whose node promises children it has not loaded: expanding it loads them.
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The engine node of a row; null for an invalid index.
  static TOxaTreeNode_DXTreelistBase* NodeOf(const QModelIndex& index);
  // The row of a node the control shows (its rows are brought in first); invalid for the root.
  QModelIndex IndexOf(TOxaTreeNode_DXTreelistBase* node);
  // Whether rows under the parent come as the answer to the control's own fetchMore of it.
  bool IsFetching(const QModelIndex& parent) const { return m_fetching && NodeOf(parent) == m_fetching; }

  // Called when the control expands a row whose children are not loaded yet; by default the
  // node loads them. Errors reach the program's handler.
  std::function<void(TOxaTreeNode_DXTreelistBase* node)> OnExpanding;

 private:
  friend class TOxaTreeview_DXTreeList;
  friend class TOxaTreeNode_DXTreelistBase;
  friend class TOxaTreeRootNode_DXTreelist;
  friend class TOxaTreeNode_DXTreelist;

  TOxaTreeNode_DXTreelistBase* RootNode() const;
  void BeginUpdate() { ++m_updateDepth; }
  void EndUpdate();
  bool IsUpdating() const { return m_updateDepth > 0; }
  // After a child was appended to the node's children.
  void ChildAppended(TOxaTreeNode_DXTreelistBase* parent);
  // Brings the node's own row, and the rows of its ancestors, into the control.
  void EnsureShown(TOxaTreeNode_DXTreelistBase* node);
  // Brings the children the node has and the control does not show yet into it.
  void ShowChildren(TOxaTreeNode_DXTreelistBase* node);
  void NodeChanged(TOxaTreeNode_DXTreelistBase* node);

  TOxaTreeview_DXTreeList* m_treeview = nullptr;
  int m_updateDepth = 0;
  TOxaTreeNode_DXTreelistBase* m_fetching = nullptr;
  std::vector<std::weak_ptr<TOxaTreeNodeBase>> m_pending;
};

// What root and other nodes share: the list of children, kept in display order.
class TOxaTreeNode_DXTreelistBase : public TOxaTreeNodeBase {
 public:
  using TOxaTreeNodeBase::TOxaTreeNodeBase;

  int ChildCount() override { return int(m_children.size()); }
  std::shared_ptr<IOxaTreeNode> GetChild(int index) override;
  void SortChildren(const TOxaTreeNodeCompare& compare, bool recursive) override;
  std::shared_ptr<IOxaTreeNode> FindChild(const QString& id, IOxaTreeNodeType* nodeType, int depth,
                                          bool mustExist) override;
  void DeleteChild(IOxaTreeNode* child, bool withEvents) override;
  void InsertChildBefore(std::shared_ptr<IOxaTreeNode> newChild, IOxaTreeNode* existingChild) override;
  void SortChildrenUnbracketed(const TOxaTreeNodeCompare& compare, bool recursive) override;
  void SetHasChildren(bool hasChildren) override;

  virtual void ApplyChildOrder();
  virtual void CollapseChildren();
  virtual void ExpandChildren();
  virtual QTreeView* GetNativeTreeList() = 0;
  virtual TOxaTreeview_DXTreeList* DXTreeview() = 0;
  virtual TOxaTreeNode_DXTreelistBase* DXParent() = 0;

  // The node's row among its parent's children.
  int RowInParent();
  // The rows the control shows of the children (the rest arrive when the update ends).
  int ShownChildCount() const { return m_shown; }
  // Whether the row promises children (the expand button).
  bool PromisesChildren() const { return m_hasChildren; }
  // The caption, taken from the node's row when it is first wanted.
  const QString& Caption() {
    TakeLevelCaption(&m_caption);
    return m_caption;
  }

 protected:
  friend class TOxaTreeListModel;
  // The new last child, which m_children holds.
  TOxaTreeNode_DXTreelist* MakeChildNode(std::shared_ptr<IOxaTreeNodeType> nodeType);
  void RenumberChildren(size_t from = 0);
  TOxaTreeListModel* Model();

  std::vector<std::shared_ptr<IOxaTreeNode>> m_children;
  // The same children as rows of the control, kept beside them so that the control's many
  // questions for a row need no cast.
  std::vector<TOxaTreeNode_DXTreelistBase*> m_rows;
  // Side by side: the control asks both of every row it lays out.
  int m_shown = 0;
  bool m_hasChildren = false;
  int m_rowHint = 0;
  QString m_caption;
};

class TOxaTreeRootNode_DXTreelist final : public TOxaTreeNode_DXTreelistBase {
 public:
  TOxaTreeRootNode_DXTreelist(std::shared_ptr<IOxaDBServices> services, TOxaTreeview_DXTreeList* treeview,
                              std::shared_ptr<IOxaTreeNodeType> nodeType, QTreeView* control,
                              const QString& schemaName);

  QString GetCaption() override { return Caption(); }
  void SetCaption(const QString& caption) override { m_caption = caption; }
  std::shared_ptr<IOxaDBServices> GetDBServices() override;
  QString GetSchemaName() override;
  std::shared_ptr<IOxaTreeNode> GetParent() override { return nullptr; }
  IOxaTreeview* GetTreeview() override;
  std::shared_ptr<IOxaTreeNode> AddChild(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  TOxaTreeNodeBase* AddChildNode(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  std::shared_ptr<IOxaTreeNode> InsertSiblingBefore(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  bool IsExpanded() override { return true; }
  void SetExpanded(bool) override {}
  bool IsSelected() override { return false; }
  void SetSelected(bool) override {}
  void SetHasChildren(bool) override {}
  int EnsureChildrenLoaded() override { return 0; }
  void ExpandAll() override { ExpandChildren(); }
  void CollapseAll() override { CollapseChildren(); }
  void Internal_DeleteChildren(bool withUpdate) override;
  QTreeView* GetNativeTreeList() override { return m_control; }
  TOxaTreeview_DXTreeList* DXTreeview() override { return m_treeview; }
  TOxaTreeNode_DXTreelistBase* DXParent() override { return nullptr; }

 private:
  QPointer<QTreeView> m_control;
  TOxaTreeview_DXTreeList* m_treeview;  // the tree view holds the root
};

class TOxaTreeNode_DXTreelist final : public TOxaTreeNode_DXTreelistBase {
 public:
  TOxaTreeNode_DXTreelist(TOxaTreeNode_DXTreelistBase* parent, std::shared_ptr<IOxaTreeNodeType> nodeType);

  QString GetCaption() override { return Caption(); }
  void SetCaption(const QString& caption) override;
  std::shared_ptr<IOxaDBServices> GetDBServices() override;
  QString GetSchemaName() override;
  std::shared_ptr<IOxaTreeNode> GetParent() override;
  IOxaTreeview* GetTreeview() override;
  std::shared_ptr<IOxaTreeNode> AddChild(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  TOxaTreeNodeBase* AddChildNode(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  std::shared_ptr<IOxaTreeNode> InsertSiblingBefore(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  bool IsExpanded() override;
  void SetExpanded(bool expanded) override;
  bool IsSelected() override;
  void SetSelected(bool selected) override;
  int EnsureChildrenLoaded() override;
  void ExpandAll() override;
  void CollapseAll() override;
  void Internal_DeleteChildren(bool withUpdate) override;
  void Invalidate() override;
  QTreeView* GetNativeTreeList() override;
  TOxaTreeview_DXTreeList* DXTreeview() override;
  TOxaTreeNode_DXTreelistBase* DXParent() override { return m_parent; }

 private:
  friend class TOxaTreeNode_DXTreelistBase;
  TOxaTreeNode_DXTreelistBase* m_parent;  // the parent holds the child
};

class OXA_SEARCH_GUI_EXPORT TOxaTreeview_DXTreeList final : public TOxaTreeview {
 public:
  // The control gets a model of ours; its former model is left to its owner.
  TOxaTreeview_DXTreeList(std::shared_ptr<IOxaDBServices> services, QTreeView* control, const QString& schemaName);
  ~TOxaTreeview_DXTreeList() override;

  std::shared_ptr<IOxaImageList> GetImageList() override { return m_imageList; }
  void ClearSelection() override;
  bool GetHideFocusRect() override { return m_hideFocusRect; }
  bool GetHideSelection() override { return m_hideSelection; }
  void SetHideFocusRect(bool hide) override;
  void SetHideSelection(bool hide) override;
  QObject* GetNativeTreeView() override;
  bool GetMultiSelect() override;
  void SetMultiSelect(bool multiSelect) override;
  std::shared_ptr<IOxaTreeNode> GetCurrentNode() override;
  void SelectOnly(IOxaTreeNode* node) override;
  std::shared_ptr<IOxaTreeNode> GetFocusedNode() override;
  void SetFocusedNode(IOxaTreeNode* node) override;
  int SelectedCount() override;
  std::shared_ptr<IOxaTreeNodeList> GetSelectedNodes() override;
  void Repaint() override;
  std::shared_ptr<IOxaTreeNode> CreateRootNode(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  QTreeView* Control() const { return m_control; }
  TOxaTreeListModel* Model() const { return m_model; }
  // The engine node of a row (null for none); the row of a node (invalid for the root or null).
  static std::shared_ptr<IOxaTreeNode> EngineNodeOf(const QModelIndex& index);
  QModelIndex NativeNodeOf(IOxaTreeNode* node);

 private:
  QPointer<QTreeView> m_control;
  QPointer<TOxaTreeListModel> m_model;
  std::shared_ptr<IOxaDBServices> m_services;
  QString m_schemaName;
  std::shared_ptr<IOxaImageList> m_imageList;
  bool m_hideFocusRect = false;
  bool m_hideSelection = false;
};

}  // namespace oxa
