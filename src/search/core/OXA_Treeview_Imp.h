#pragma once
// The classes of the tree-view system: node types and their relations loaded from the metadata
// schema, the event system of a tree view, and the control-free halves of the tree view and its
// nodes. The tree-list front end (OXA_Treeview_DXTreeList) derives its tree view and nodes from
// TOxaTreeview and TOxaTreeNodeBase and realises what depends on the control.

#include "OXA_Treeview.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace oxa {

class IOXAMetaData;
class IOxaGraphicSymbolProvider;
struct TOxaTreeLevelRows;

// Registers the maker of the tree-view system with the metadata model, so that every model made
// from now on has one and its loader fills it. Called once at start-up.
void InitOXA_Treeview_Imp();
// Releases the current system and unregisters the maker.
void FinalizeOXA_Treeview_Imp();

// Makes the model's tree-view system and makes it the current one.
std::shared_ptr<IOxaTreeViewSystem> CreateTreeViewSystem(IOXAMetaData* model);

// ---- Text of the stored node queries ----------------------------------------------------------------

// The children query of a stored BARN_QUERY: every "[%%...%%]" section cut out. An unbalanced
// "[%%" raises the internal error.
QString TreeviewChildrenQuery(const QString& storedQuery);
// The refresh query: the markers removed, the sections kept; empty when there was no section.
QString TreeviewRefreshQuery(const QString& storedQuery);

// A node id as an SQL value: a quoted literal (quotes doubled; the server types it by where it
// stands), NULL for the empty id.
QString TreeviewSqlLiteral(const QString& id);

// Puts each replacement in place of its placeholder ("[%ParentID%]", "[%ID%]"; letter case
// ignored). Placeholders are looked for in the statement's code only: one inside a quoted text or
// a quoted name is refused with the internal error, since an id put there would be read as SQL;
// one in a comment is left as it is.
QString ReplaceTreeviewPlaceholders(const QString& sql, const QList<QPair<QString, QString>>& replacements);

// One statement that asks a has-children query for several parent ids at once: it answers the
// 1-based positions of the ids whose query finds rows. The ids are cast to the server type (by its
// oid) of the column they were read from, which is what a quoted id becomes where it stands.
QString TreeviewHasChildrenBatchSQL(const QString& hasChildrenQuery, const QStringList& parentIDs,
                                    unsigned int idTypeOid);

// The children statement that also answers, row by row in the column OXA_HAR_BARN, whether each
// child has children: the has-children query under EXISTS with the row's NODE_ID in place of the
// parent id. childrenSql has its placeholders replaced already.
QString TreeviewChildrenWithAnswerSQL(const QString& childrenSql, const QString& hasChildrenQuery);

// ---- Node types -------------------------------------------------------------------------------------

class TOxaStronglyReferencedTreeNodeTypeList final : public IOxaTreeNodeTypeListEx {
 public:
  int Count() override { return int(m_items.size()); }
  std::shared_ptr<IOxaTreeNodeType> GetItem(int index) override;
  void Add(std::shared_ptr<IOxaTreeNodeType> nodeType) override;
  std::shared_ptr<IOxaTreeNodeType> FindByID(int id, bool mustExist) override;
  std::shared_ptr<IOxaTreeNodeType> FindByName(const QString& name, bool mustExist) override;

 private:
  std::vector<std::shared_ptr<IOxaTreeNodeType>> m_items;
  bool m_indexDirty = false;
  // Folded name and type, sorted by name when a lookup needs it.
  std::vector<std::pair<QString, IOxaTreeNodeType*>> m_nameIndex;
};

// Holds its types without owning them: types may refer to each other and to themselves.
class TOxaWeaklyReferencedTreeNodeTypeList final : public IOxaTreeNodeTypeList {
 public:
  int Count() override { return int(m_items.size()); }
  std::shared_ptr<IOxaTreeNodeType> GetItem(int index) override;
  void Add(std::shared_ptr<IOxaTreeNodeType> nodeType) override;

 private:
  std::vector<std::weak_ptr<IOxaTreeNodeType>> m_items;
};

class TOxaTreeNodeType final : public IOxaTreeNodeType, public std::enable_shared_from_this<TOxaTreeNodeType> {
 public:
  TOxaTreeNodeType(int id, const QString& name, TOxaMetaData_Table* table);

  QString GetName() override { return m_name; }
  std::shared_ptr<IOxaTreeNodeTypeHandler> GetHandler() override { return m_handler; }
  std::shared_ptr<IOxaTreeNodeTypeList> GetChildTypes() override { return m_childTypes; }
  int GetID() override { return m_id; }
  int GetTableID() override;
  TOxaMetaData_Table* GetTable() override { return m_table; }
  QString GetImageName() override { return m_imageName; }
  void SetImageName(const QString& name) override;
  std::shared_ptr<IOXAGraphicSymbol> GetGraphicSymbol() override { return m_symbol; }
  QString GetDisplayName() override;
  void SetDisplayName(const QString& name) override { m_displayName = name; }
  std::shared_ptr<IOxaTreeNodeTypeRelation> FindChildRelation(IOxaTreeNodeType* childType) override;
  void AddChildRelation(std::shared_ptr<IOxaTreeNodeTypeRelation> relation) override;
  std::shared_ptr<IOxaTreeNodeChildFactory> GetChildFactory(IOxaTreeNode* parentNode) override;
  int CreateNodesUnder(IOxaTreeNode* parentNode) override;
  void SetHandler(std::shared_ptr<IOxaTreeNodeTypeHandler> handler) override { m_handler = std::move(handler); }

 private:
  int m_id;
  QString m_name;
  QString m_displayName;
  QString m_imageName;
  std::shared_ptr<IOXAGraphicSymbol> m_symbol;
  std::shared_ptr<IOxaTreeNodeTypeHandler> m_handler;
  std::shared_ptr<TOxaWeaklyReferencedTreeNodeTypeList> m_childTypes;
  QList<std::shared_ptr<IOxaTreeNodeTypeRelation>> m_childRelations;
  TOxaMetaData_Table* m_table;
};

// One parent-child relation with its queries; as a child factory it makes the children by SQL.
class TOxaTreeNodeType_ParentChildInfo final : public IOxaTreeNodeChildFactory,
                                               public IOxaTreeNodeTypeRelation,
                                               public std::enable_shared_from_this<TOxaTreeNodeType_ParentChildInfo> {
 public:
  TOxaTreeNodeType_ParentChildInfo(IOxaTreeNodeType* parentType, IOxaTreeNodeType* childType,
                                   const QString& refreshQuery, const QString& childrenQuery,
                                   const QString& hasChildrenQuery);

  int CreateChildren(IOxaTreeNode* parentNode, IOxaTreeNodeType* childType) override;
  bool HasChildren(IOxaTreeNode* parentNode, IOxaTreeNodeType* childType) override;

  int GetChildTypeID() override { return m_childTypeID; }
  QString GetChildrenQuery() override { return m_childrenQuery; }
  QString GetRefreshQuery() override { return m_refreshQuery; }
  QString GetHasChildrenQuery() override { return m_hasChildrenQuery; }
  std::shared_ptr<IOxaTreeNodeChildFactory> AsChildFactory() override;

 private:
  int m_parentTypeID;
  int m_childTypeID;
  QString m_refreshQuery;
  QString m_childrenQuery;
  QString m_hasChildrenQuery;
};

class TOxaTreeViewSystem final : public IOxaTreeViewSystem {
 public:
  explicit TOxaTreeViewSystem(IOXAMetaData* model);
  ~TOxaTreeViewSystem() override;

  std::shared_ptr<IOxaTreeNodeType> FindNodeTypeByID(int id, bool mustExist) override;
  std::shared_ptr<IOxaTreeNodeType> FindNodeTypeByName(const QString& name, bool mustExist) override;
  void LoadFromDatabase(std::shared_ptr<IOxaDBServices> services) override;
  void RegisterNodeTypeHandler(const QString& nodeTypeName, std::shared_ptr<IOxaTreeNodeTypeHandler> handler) override;
  std::shared_ptr<IOxaTreeNodeType> AddNodeType(const QString& name) override;

  bool IsLoaded() const { return m_loaded; }

 private:
  struct WaitingHandler {
    QString nodeTypeName;
    std::shared_ptr<IOxaTreeNodeTypeHandler> handler;
  };
  void AttachHandler(const QString& nodeTypeName, std::shared_ptr<IOxaTreeNodeTypeHandler> handler);

  std::shared_ptr<TOxaStronglyReferencedTreeNodeTypeList> m_nodeTypes;
  std::vector<WaitingHandler> m_waiting;
  bool m_loaded = false;
  IOXAMetaData* m_model;  // the model holds the system
};

// ---- Events ---------------------------------------------------------------------------------------

class TOxaTreeviewEventSystem final : public IOxaTreeviewEventSystem {
 public:
  void AddHandler(std::shared_ptr<IOxaTreeviewEventHandler> handler) override;
  bool RemoveHandler(IOxaTreeviewEventHandler* handler) override;
  int HandlerCount() const { return int(m_entries.size()); }

  void FireClick(IOxaTreeview* treeview, QObject* sender) override;
  void FireChangeNode(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_ChangeNodeEventArgs* args,
                      bool forced) override;
  void FireStartDrag(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_StartDragEventArgs* args) override;
  void FireDragOver(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_DragOverEventArgs* args) override;
  void FireDragDrop(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_DragDropEventArgs* args) override;
  void FireNodeAdded(IOxaTreeview* treeview, QObject* sender, IOxaTreeview_NodeAddedEventArgs* args) override;

 private:
  struct Entry {
    std::shared_ptr<IOxaTreeviewEventHandler> handler;
    bool removed = false;
  };
  // Calls the action for each handler subscribed when the event began and not removed since. A
  // handler's error does not keep the event from the handlers after it; the first error is raised
  // again once all have had it. The action answers nothing; after is told whether it raised.
  void ForEachHandler(const std::function<void(IOxaTreeviewEventHandler&)>& action,
                      const std::function<void(bool raised)>& after = {});

  std::vector<std::shared_ptr<Entry>> m_entries;
};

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

class TOxaTreeview_DragArgsBase {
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

class TOxaTreeNodeList final : public IOxaTreeNodeList {
 public:
  int Count() override { return int(m_items.size()); }
  std::shared_ptr<IOxaTreeNode> GetItem(int index) override;
  void Add(std::shared_ptr<IOxaTreeNode> node) override;

 private:
  std::vector<std::shared_ptr<IOxaTreeNode>> m_items;
};

// The control-free half of a tree view: the root, the event system and the update brackets.
class TOxaTreeview : public virtual IOxaTreeview_Internal {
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
class TOxaTreeNodeBase : public virtual IOxaTreeNodeInternal, public std::enable_shared_from_this<TOxaTreeNodeBase> {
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
