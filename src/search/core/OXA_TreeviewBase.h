#pragma once
// What a tree-list front end (OXA_Treeview_DXTreeList) builds on: the control-free halves of the
// tree view and its nodes, from which it derives its own and in which it realises what depends on
// the control, the list of nodes it answers, and the arguments of the events it fires. The node
// types, the tree-view system and the event system are in OXA_Treeview_Imp.h.

#include "oxa_search_core_export.h"
#include "OXA_Treeview.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace oxa {

class IOxaGraphicSymbolProvider;
struct TOxaTreeLevelRows;

// ---- Event arguments ------------------------------------------------------------------------------

class TOxaTreeview_ChangeNodeEventArgs final : public IOxaTreeview_ChangeNodeEventArgs {
 public:
  TOxaTreeview_ChangeNodeEventArgs(std::shared_ptr<IOxaTreeNode> oldNode, std::shared_ptr<IOxaTreeNode> newNode)
      : m_old(std::move(oldNode)), m_new(std::move(newNode)) {}
  std::shared_ptr<IOxaTreeNode> GetOldNode() override { return m_old; }
  std::shared_ptr<IOxaTreeNode> GetNewNode() override { return m_new; }

 private:
  std::shared_ptr<IOxaTreeNode> m_old, m_new;
};

class TOxaTreeview_StartDragEventArgs final : public IOxaTreeview_StartDragEventArgs {
 public:
  QObject* GetDragObject() override { return m_dragObject; }
  void SetDragObject(QObject* dragObject) override { m_dragObject = dragObject; }

 private:
  QObject* m_dragObject = nullptr;
};

class TOxaTreeview_NodeAddedEventArgs final : public IOxaTreeview_NodeAddedEventArgs {
 public:
  explicit TOxaTreeview_NodeAddedEventArgs(std::shared_ptr<IOxaTreeNode> node);
  std::shared_ptr<IOxaTreeNode> GetNode() override { return m_node; }

 private:
  std::shared_ptr<IOxaTreeNode> m_node;
};

class OXA_SEARCH_CORE_EXPORT TOxaTreeview_DragArgsBase {
 public:
  TOxaTreeview_DragArgsBase(QObject* sender, QObject* source, int x, int y)
      : m_sender(sender), m_source(source), m_x(x), m_y(y) {}
  virtual ~TOxaTreeview_DragArgsBase() = default;

 protected:
  IOxaTreeview* SourceTreeview() const;
  std::shared_ptr<IOxaSingleTypeObjectList> SingleTypeObjects() const;
  std::shared_ptr<IOxaMultiTypeObjectList> MultiTypeObjects() const;

  QObject* m_sender;
  QObject* m_source;
  int m_x, m_y;
};

class TOxaTreeview_DragDropEventArgs final : public TOxaTreeview_DragArgsBase, public IOxaTreeview_DragDropEventArgs {
 public:
  using TOxaTreeview_DragArgsBase::TOxaTreeview_DragArgsBase;
  QObject* GetSource() override { return m_source; }
  IOxaTreeview* GetSourceTreeview() override { return SourceTreeview(); }
  int GetX() override { return m_x; }
  int GetY() override { return m_y; }
  std::shared_ptr<IOxaSingleTypeObjectList> GetSingleTypeObjects() override { return SingleTypeObjects(); }
  std::shared_ptr<IOxaMultiTypeObjectList> GetMultiTypeObjects() override { return MultiTypeObjects(); }
};

class TOxaTreeview_DragOverEventArgs final : public TOxaTreeview_DragArgsBase, public IOxaTreeview_DragOverEventArgs {
 public:
  TOxaTreeview_DragOverEventArgs(QObject* sender, QObject* source, int x, int y, TOxaDragState state)
      : TOxaTreeview_DragArgsBase(sender, source, x, y), m_state(state) {}
  QObject* GetSource() override { return m_source; }
  IOxaTreeview* GetSourceTreeview() override { return SourceTreeview(); }
  int GetX() override { return m_x; }
  int GetY() override { return m_y; }
  std::shared_ptr<IOxaSingleTypeObjectList> GetSingleTypeObjects() override { return SingleTypeObjects(); }
  std::shared_ptr<IOxaMultiTypeObjectList> GetMultiTypeObjects() override { return MultiTypeObjects(); }
  bool GetAccept() override { return m_accept; }
  TOxaDragState GetState() override { return m_state; }
  void SetAccept(bool accept) override { m_accept = accept; }

 private:
  bool m_accept = true;
  TOxaDragState m_state;
};

// ---- Tree view and nodes --------------------------------------------------------------------------

class OXA_SEARCH_CORE_EXPORT TOxaTreeNodeList final : public IOxaTreeNodeList {
 public:
  int Count() override { return int(m_items.size()); }
  std::shared_ptr<IOxaTreeNode> GetItem(int index) override;
  void Add(std::shared_ptr<IOxaTreeNode> node) override;

 private:
  std::vector<std::shared_ptr<IOxaTreeNode>> m_items;
};

// The control-free half of a tree view: the root, the event system and the update brackets.
class OXA_SEARCH_CORE_EXPORT TOxaTreeview : public virtual IOxaTreeview_Internal {
 public:
  TOxaTreeview();
  ~TOxaTreeview() override;

  std::shared_ptr<IOxaTreeviewEventSystem> GetEventSystem() override;
  QString GetName() override { return m_name; }
  std::shared_ptr<IOxaTreeNode> GetRootNode() override { return m_rootNode; }
  bool IsUpdating() override { return m_updateCount > 0; }
  void SetRootNodeType(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  void FocusNodeSilently(IOxaTreeNode* node) override;
  bool IsChangeNodeSuppressed() override { return m_changeNodeSuppressed; }
  void SetChangeNodeSuppressed(bool suppressed) override { m_changeNodeSuppressed = suppressed; }
  void SetChangeNodePending() override { m_changeNodePending = true; }

  virtual void FirePendingChangeNode();
  // Whether a change-node notice waits for the bracket to close; a caller that tells of a change
  // itself takes back the control's notice of it.
  bool ChangeNodePending() const { return m_changeNodePending; }
  void TakeBackChangeNodePending() { m_changeNodePending = false; }

 protected:
  QString m_name;
  std::shared_ptr<IOxaTreeNode> m_rootNode;
  std::shared_ptr<IOxaTreeviewEventSystem> m_eventSystem;
  bool m_changeNodeSuppressed = false;
  int m_updateCount = 0;
  std::shared_ptr<IOxaTreeNode> m_focusedAtUpdateStart;
  bool m_changeNodePending = false;
  std::shared_ptr<IOxaGraphicSymbolProvider> m_provider;
};

// The control-free half of every node: its type, id, services, properties and symbol, and the
// making of its children from the child types of its type.
class OXA_SEARCH_CORE_EXPORT TOxaTreeNodeBase : public virtual IOxaTreeNodeInternal,
                                                public std::enable_shared_from_this<TOxaTreeNodeBase> {
 public:
  explicit TOxaTreeNodeBase(std::shared_ptr<IOxaTreeNodeType> nodeType);

  int GetImageIndex() override;
  std::shared_ptr<IOXAGraphicSymbol> GetGraphicSymbol() override { return m_symbol; }
  void SetGraphicSymbol(std::shared_ptr<IOXAGraphicSymbol> symbol) override;
  QString GetImageName() override;
  void SetImageName(const QString& name) override;
  std::shared_ptr<IOxaTreeNodeType> GetNodeType() override { return m_nodeType; }
  QString GetID() override;
  std::shared_ptr<IOxaDBServices> GetOwnDBServices() override { return m_ownServices; }
  QString GetOwnSchemaName() override { return m_ownSchemaName; }
  int GetTableID() override;
  void SetOwnDBServices(std::shared_ptr<IOxaDBServices> services) override { m_ownServices = std::move(services); }
  void SetOwnSchemaName(const QString& name) override { m_ownSchemaName = name; }
  void SetID(const QString& id) override;
  std::shared_ptr<IInterface> GetUserData() override { return m_userData; }
  void SetUserData(std::shared_ptr<IInterface> data) override { m_userData = std::move(data); }
  std::shared_ptr<IOxaProperties> GetProperties() override;
  int CreateChildren() override;
  int CreateChildrenFromQuery(const QString& query, std::shared_ptr<IOxaTreeNodeType> childType) override;
  bool HasRowsForQuery(const QString& query) override;
  void RefreshNode() override;
  void ReloadChildren() override;
  bool ComputeHasChildren() override;
  TOxaMetaData_Table* GetTable() override;
  void FocusSilently() override;
  void Delete() override;
  void DeleteChildren() override;
  void MarkDeleted() override;
  void MarkChildrenDeleted() override;

  virtual void VerifyNotDeleted();
  virtual void Invalidate() {}
  bool IsDeleted() const { return m_deleted; }
  // The server's type of the column the id was read from (0 when not read from a query); the
  // children's has-children statements of one level are asked in one statement with it.
  unsigned int IDTypeOid() const { return m_idTypeOid; }

  // Announces the node with the node-added event.
  void AnnounceNode();
  // One change-node event from the old to the new focused node when they differ.
  void MaybeFireChangeNodeEvent(const std::shared_ptr<IOxaTreeNode>& oldFocused,
                                const std::shared_ptr<IOxaTreeNode>& newFocused);

 protected:
  // Sets each new child's expand button: the has-children statements of children of one type are
  // asked in one statement per child type where there are several children.
  void SetHasChildrenOf(const std::vector<std::shared_ptr<IOxaTreeNode>>& children);
  // Which of the nodes the has-children query finds rows for, in one statement; false (and yes
  // untouched) when they cannot be asked together.
  // Makes a child of the type for each row of the statement, as the rows arrive; with answered,
  // the statement answers whether each child has children of that type. Answers how many.
  int ReadChildren(IOxaDBServices& services, const QString& sql, const QString& query,
                   const std::shared_ptr<IOxaTreeNodeType>& childType, IOxaTreeNodeType* answered);
  // Adds a child of the type as AddChild does, answering it as a node of this kind; the node's
  // children own it. A level of thousands of rows adds one per row; the engines whose children are
  // of this kind answer without asking the new child's type, and without a share of the child for
  // the caller, whose count each new child would otherwise pay for twice.
  virtual TOxaTreeNodeBase* AddChildNode(std::shared_ptr<IOxaTreeNodeType> nodeType);
  // Takes away the children from the one at first on, as if they had never been made.
  void DropChildrenFrom(int first);
  // Lets go of the level's values once nothing of the node waits there.
  void ReleaseLevel();
  static bool HasRowsForQueryBatch(const QString& query, const std::vector<IOxaTreeNode*>& nodes,
                                   std::vector<char>& yes);

  std::shared_ptr<IOxaTreeNodeType> m_nodeType;
  QString m_id;
  std::shared_ptr<IInterface> m_userData;
  std::shared_ptr<IOxaDBServices> m_ownServices;
  QString m_ownSchemaName;
  // The caption read with the node's row, given to the front end when it first wants it; false when
  // there is none waiting.
  bool TakeLevelCaption(QString* caption);

  // Made when first asked for; until then a node read from a query keeps its row of the level's
  // values, whose other columns become its properties. Its id and caption wait there as well
  // until they are first asked for: most nodes of a large level are never shown.
  std::shared_ptr<IOxaProperties> m_properties;
  std::shared_ptr<TOxaTreeLevelRows> m_levelRows;
  int m_levelRow = -1;
  bool m_levelID = false;
  bool m_levelCaption = false;
  bool m_levelProperties = false;
  bool m_deleted = false;
  std::shared_ptr<IOXAGraphicSymbol> m_symbol;
  unsigned int m_idTypeOid = 0;
  // Whether the node has children of the child type, read with the node's own row; taken once,
  // by the node's first has-children question.
  IOxaTreeNodeType* m_answeredChildType = nullptr;
  bool m_answeredHasChildren = false;
  // Whether the node got its expand button with its row, so its parent need not ask for it; and
  // how many of the children being made did.
  bool m_madeWithHasChildren = false;
  int m_settledChildren = 0;
};

}  // namespace oxa
