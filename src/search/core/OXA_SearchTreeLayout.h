/*
 * The node classes form the group tree, and a layout holds its root group together with the table
 * node, data model and ID mapping it works on. The node interface is inherited virtually, so a
 * field or group that reaches it both through the shared base class and through its own interface
 * has one copy of it, and the base class supplies the title and value methods. The init layout
 * reuses the whole layout class and changes only what is written and where it is stored.
 */
#pragma once
// Search-tree layouts: the shape of a search form, a tree of titled groups holding fields, each
// field one column of one table node with an optional preset value; and init layouts, the preset
// values new objects of a table get, stored with the same document but only the filled-in fields.

#include "oxa_search_core_export.h"
#include "OXA_QuerySystem.h"

#include <QtCore/QList>

namespace oxa {

class IOxaSearchTreeLayout_InspectorNode {
 public:
  virtual ~IOxaSearchTreeLayout_InspectorNode() = default;
  virtual QString GetValue() = 0;
  virtual void SetValue(const QString& value) = 0;
  virtual QString GetDisplayTitle() = 0;
  // Decides whether the node is written when only the filled-in parts are asked for.
  virtual bool HasValue() = 0;
  virtual QString GetTitle() = 0;
  virtual void SetTitle(const QString& title) = 0;
  virtual void WriteXML(IOxaManualXMLWriter& writer, bool onlyWithValues) = 0;
  // Adds to the list and does not empty it first, so one list can gather a whole tree.
  virtual void CollectValueNodes(IOxaTableNodes* nodes) = 0;
};

class IOxaSearchTreeLayout_Field : public virtual IOxaSearchTreeLayout_InspectorNode {
 public:
  virtual std::shared_ptr<IOxaNodeField> GetNodeField() = 0;
  virtual void SetNodeField(const std::shared_ptr<IOxaNodeField>& nodeField) = 0;
};

class IOxaSearchTreeLayout_FieldGroup : public virtual IOxaSearchTreeLayout_InspectorNode {
 public:
  // The lists are returned by reference, so do not add to the group or clear it while looping over
  // them.
  virtual const QList<std::shared_ptr<IOxaSearchTreeLayout_Field>>& GetFields() = 0;
  virtual const QList<std::shared_ptr<IOxaSearchTreeLayout_FieldGroup>>& GetGroups() = 0;
  virtual std::shared_ptr<IOxaSearchTreeLayout_Field> GetField(int index) = 0;
  virtual std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> GetGroup(int index) = 0;
  virtual std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> AddGroup() = 0;
  virtual std::shared_ptr<IOxaSearchTreeLayout_Field> AddField() = 0;
  virtual void Clear() = 0;
};

class IOxaSearchTreeLayout {
 public:
  virtual ~IOxaSearchTreeLayout() = default;
  virtual QString GetXML() = 0;
  virtual IOxaTableNodePtr GetRootNode() = 0;
  virtual void SetRootNode(const IOxaTableNodePtr& node) = 0;
  virtual std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> GetRootGroup() = 0;
  virtual void LoadFromXML(const IOxaTableNodePtr& rootNode, const QString& text) = 0;
  virtual void LoadFromDatabase(const IOxaTableNodePtr& rootNode, int layoutID) = 0;
};

class IOxaInitObjectLayout : public virtual IOxaSearchTreeLayout {};

// ---- Classes --------------------------------------------------------------------------------------

class TOxaSearchTreeLayout_InspectorNode : public virtual IOxaSearchTreeLayout_InspectorNode {
 public:
  QString GetValue() override { return m_value; }
  void SetValue(const QString& value) override { m_value = value; }
  QString GetDisplayTitle() override;
  QString GetTitle() override { return m_title; }
  void SetTitle(const QString& title) override { m_title = title; }
  // Used when the title is empty. Groups keep this empty default, while fields answer their
  // column's display name.
  virtual QString GetDefaultTitle() { return {}; }

 protected:
  QString m_title;
  // An empty string is the same as no value; the two cannot be told apart.
  QString m_value;
};

class TOxaSearchTreeLayout_Field final : public TOxaSearchTreeLayout_InspectorNode, public IOxaSearchTreeLayout_Field {
 public:
  bool HasValue() override { return !m_value.isEmpty(); }
  void CollectValueNodes(IOxaTableNodes* nodes) override;
  QString GetDisplayTitle() override;
  QString GetDefaultTitle() override;
  void WriteXML(IOxaManualXMLWriter& writer, bool onlyWithValues) override;
  std::shared_ptr<IOxaNodeField> GetNodeField() override { return m_nodeField; }
  void SetNodeField(const std::shared_ptr<IOxaNodeField>& nodeField) override { m_nodeField = nodeField; }

 private:
  // Null until SetNodeField is called; writing the field needs it set.
  std::shared_ptr<IOxaNodeField> m_nodeField;
};

class TOxaSearchTreeLayout_FieldGroup : public TOxaSearchTreeLayout_InspectorNode,
                                        public IOxaSearchTreeLayout_FieldGroup {
 public:
  bool HasValue() override;
  void CollectValueNodes(IOxaTableNodes* nodes) override;
  void WriteXML(IOxaManualXMLWriter& writer, bool onlyWithValues) override;
  // AddGroup makes its subgroups through this, so a derived group can override it to get subgroups
  // of its own type.
  virtual std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> CreateGroup();

  const QList<std::shared_ptr<IOxaSearchTreeLayout_Field>>& GetFields() override { return m_fields; }
  const QList<std::shared_ptr<IOxaSearchTreeLayout_FieldGroup>>& GetGroups() override { return m_groups; }
  std::shared_ptr<IOxaSearchTreeLayout_Field> GetField(int index) override { return m_fields.at(index); }
  std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> GetGroup(int index) override { return m_groups.at(index); }
  std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> AddGroup() override;
  std::shared_ptr<IOxaSearchTreeLayout_Field> AddField() override;
  void Clear() override;

 private:
  // Order is kept within each list but not between them: a Group element read before a Field is
  // written after it.
  QList<std::shared_ptr<IOxaSearchTreeLayout_Field>> m_fields;
  QList<std::shared_ptr<IOxaSearchTreeLayout_FieldGroup>> m_groups;
};

class OXA_SEARCH_CORE_EXPORT TOxaSearchTreeLayout : public virtual IOxaSearchTreeLayout {
 public:
  // An empty layout of the model.
  explicit TOxaSearchTreeLayout(const std::shared_ptr<IOXAMetaData>& model);
  // The default layout of the node: every field of the table that is not ignored (foreign-key
  // fields only with a pick list), then a group per child node titled with its caption.
  explicit TOxaSearchTreeLayout(const IOxaTableNodePtr& rootNode);

  QString GetXML() override { return WriteDocument(false); }
  IOxaTableNodePtr GetRootNode() override { return m_rootNode; }
  // Changes the node only; the groups and the fields' table nodes stay as they are.
  void SetRootNode(const IOxaTableNodePtr& node) override { m_rootNode = node; }
  // LoadFromXML replaces the root group, so a pointer fetched before a load still holds the old
  // tree.
  std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> GetRootGroup() override { return m_rootGroup; }
  void LoadFromXML(const IOxaTableNodePtr& rootNode, const QString& text) override;
  void LoadFromDatabase(const IOxaTableNodePtr& rootNode, int layoutID) override;

  virtual std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> CreateFieldGroup();
  // Put straight into the statement in LoadFromDatabase, so an override must name something in
  // OXA_Metadata with the columns SOEKE_OPPSETT_ID and SOEKE_OPPSETT_INNHOLD.
  virtual QString GetStorageName() { return QStringLiteral("SKJEMA__SOEKE_OPPSETT"); }

 protected:
  QString WriteDocument(bool onlyWithValues);

 private:
  void FillFromNode(const IOxaTableNodePtr& node, IOxaSearchTreeLayout_FieldGroup& group);
  void ReadGroup(const QDomElement& element, IOxaSearchTreeLayout_FieldGroup& group, bool isRoot);

  // Null in a layout made from a model alone until SetRootNode or a load sets it.
  IOxaTableNodePtr m_rootNode;
  std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> m_rootGroup;
  // Tells FillFromNode which fields are foreign keys and gives LoadFromDatabase its connection.
  std::shared_ptr<IOXAMetaData> m_model;
  // Made once per layout and read into by each load; ReadGroup turns NodeID numbers into table
  // nodes through it.
  std::shared_ptr<IOxaInternalIDMapping> m_mapping;
};

class TOxaInitObjectLayout final : public TOxaSearchTreeLayout, public IOxaInitObjectLayout {
 public:
  using TOxaSearchTreeLayout::TOxaSearchTreeLayout;
  // Keeps only filled-in fields and the nodes leading to them, and gives an empty string when no
  // field has a value.
  QString GetXML() override { return WriteDocument(true); }
  QString GetStorageName() override { return QStringLiteral("V_SKJEMA__INIT_OPPSETT__SOM_SO"); }
};

// The caption of an edited inspector row without the field's marker at its end.
OXA_SEARCH_CORE_EXPORT QString RemoveFieldMarker(TOxaMetaData_Field* field, const QString& text);

}  // namespace oxa
