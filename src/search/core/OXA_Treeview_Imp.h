#pragma once
// The classes of the tree-view system: node types and their relations loaded from the metadata
// schema, and the event system of a tree view. The control-free halves of the tree view and its
// nodes, which the front ends derive from, are in OXA_TreeviewBase.h.

#include "oxa_search_core_export.h"
#include "OXA_TreeviewBase.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace oxa {

class IOXAMetaData;

// Makes the model's tree-view system and makes it the current one.
std::shared_ptr<IOxaTreeViewSystem> CreateTreeViewSystem(IOXAMetaData* model);

// ---- Text of the stored node queries ----------------------------------------------------------------

// The children query of a stored BARN_QUERY: every "[%%...%%]" section cut out. An unbalanced
// "[%%" raises the internal error.
OXA_SEARCH_CORE_EXPORT QString TreeviewChildrenQuery(const QString& storedQuery);
// The refresh query: the markers removed, the sections kept; empty when there was no section.
OXA_SEARCH_CORE_EXPORT QString TreeviewRefreshQuery(const QString& storedQuery);

// A node id as an SQL value: a quoted literal (quotes doubled; the server types it by where it
// stands), NULL for the empty id.
OXA_SEARCH_CORE_EXPORT QString TreeviewSqlLiteral(const QString& id);

// Puts each replacement in place of its placeholder ("[%ParentID%]", "[%ID%]"; letter case
// ignored). Placeholders are looked for in the statement's code only: one inside a quoted text or
// a quoted name is refused with the internal error, since an id put there would be read as SQL;
// one in a comment is left as it is.
OXA_SEARCH_CORE_EXPORT QString ReplaceTreeviewPlaceholders(const QString& sql,
                                                           const QList<QPair<QString, QString>>& replacements);

// One statement that asks a has-children query for several parent ids at once: it answers the
// 1-based positions of the ids whose query finds rows. The ids are cast to the server type (by its
// oid) of the column they were read from, which is what a quoted id becomes where it stands.
QString TreeviewHasChildrenBatchSQL(const QString& hasChildrenQuery, const QStringList& parentIDs,
                                    unsigned int idTypeOid);

// The children statement that also answers, row by row in the column OXA_HAR_BARN, whether each
// child has children: the has-children query under EXISTS with the row's NODE_ID in place of the
// parent id. childrenSql has its placeholders replaced already.
OXA_SEARCH_CORE_EXPORT QString TreeviewChildrenWithAnswerSQL(const QString& childrenSql,
                                                             const QString& hasChildrenQuery);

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
class OXA_SEARCH_CORE_EXPORT TOxaTreeNodeType_ParentChildInfo final
    : public IOxaTreeNodeChildFactory,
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

class OXA_SEARCH_CORE_EXPORT TOxaTreeViewSystem final : public IOxaTreeViewSystem {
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

}  // namespace oxa
