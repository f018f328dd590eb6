#pragma once
// Contracts of the tree-view system: node types and the relations between them, stored in the
// metadata schema. One system belongs to each metadata model, which holds it; the tree-view
// module makes it (registering its maker with the metadata module) and the loader fills it.

#include <QtCore/QString>

#include <memory>

namespace oxa {

class IOxaDBServices;
class IOXAGraphicSymbol;
class TOxaMetaData_Table;
class IOxaTreeNode;
class IOxaTreeNodeType;
class IOxaTreeNodeTypeRelation;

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
  virtual void RegisterNodeTypeHandler(const QString& nodeTypeName, std::shared_ptr<IOxaTreeNodeTypeHandler> handler) = 0;
  virtual std::shared_ptr<IOxaTreeNodeType> AddNodeType(const QString& name) = 0;
};

}  // namespace oxa
