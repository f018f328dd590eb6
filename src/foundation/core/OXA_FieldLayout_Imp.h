/*
 * Holds the state behind a field layout: a layout owns one list of entries, and each entry pairs a
 * table node with a field and carries its width and order. The layout also keeps a mapping from
 * stored node numbers to current nodes, refilled on each load, and a writer reused on each save.
 * GetFields hands out the live list, so changes made to it are what the next save writes.
 */
#pragma once
// The classes behind the field-layout contracts.

#include "OXA_FieldLayout.h"

#include <QtCore/QList>

namespace oxa {

class TOxaMetaData_FieldInLayout final : public IOxaMetaData_FieldInLayout {
 public:
  TOxaMetaData_FieldInLayout(IOxaTableNodePtr node, TOxaMetaData_Field* field)
      : m_node(std::move(node)), m_field(field) {}
  TOxaMetaData_Field* GetField() override { return m_field; }
  void SetField(TOxaMetaData_Field* field) override { m_field = field; }
  int GetWidth() override { return m_width; }
  void SetWidth(int width) override { m_width = width; }
  int GetDisplayOrder() override { return m_displayOrder; }
  void SetDisplayOrder(int order) override { m_displayOrder = order; }
  IOxaTableNodePtr GetTableNode() override { return m_node; }
  void SetTableNode(const IOxaTableNodePtr& node) override { m_node = node; }
  void Assign(IOxaMetaData_FieldInLayout* other) override;
  void WriteXML(IOxaManualXMLWriter& writer) override;

 private:
  int m_width = 0;
  int m_displayOrder = kNoDisplayOrder;
  IOxaTableNodePtr m_node;
  // Borrowed: the entry does not delete the field, so the field must outlive it. Null in an entry
  // from AddNew until SetField is called.
  TOxaMetaData_Field* m_field;
};

class TOxaMetaData_FieldsInLayout final : public IOxaMetaData_FieldsInLayout {
 public:
  explicit TOxaMetaData_FieldsInLayout(IOxaMetaData_FieldLayout* layout) : m_layout(layout) {}
  int Count() override { return int(m_entries.size()); }
  std::shared_ptr<IOxaMetaData_FieldInLayout> GetItem(int index) override;
  int AddNew(std::shared_ptr<IOxaMetaData_FieldInLayout>& entry) override;
  void Clear() override { m_entries.clear(); }
  IOxaMetaData_FieldLayout* GetFieldLayout() override { return m_layout; }
  void AddAllFieldsOfNode(const IOxaTableNodePtr& node) override;
  bool Contains(const IOxaTableNode* node, int fieldID) override { return Find(node, fieldID) != nullptr; }
  void WriteXML(IOxaManualXMLWriter& writer) override;
  int IndexOf(const IOxaTableNode* node, TOxaMetaData_Field* field) override;
  std::shared_ptr<IOxaMetaData_FieldInLayout> Find(const IOxaTableNode* node, int fieldID) override;
  void SortByDisplayOrder() override;
  std::shared_ptr<IOxaMetaData_FieldsInLayout> Clone() override;

  // Shares the given entry rather than copying it. Loading and cloning add entries this way that
  // are already filled.
  void Append(std::shared_ptr<IOxaMetaData_FieldInLayout> entry) { m_entries.append(std::move(entry)); }

 private:
  QList<std::shared_ptr<IOxaMetaData_FieldInLayout>> m_entries;
  // Not owned, as the layout owns the list and a shared pointer back would form a cycle. A list or
  // clone kept longer than its layout must not use this pointer.
  IOxaMetaData_FieldLayout* m_layout;
};

class TOxaInternalIDMapping final : public IOxaInternalIDMapping {
 public:
  explicit TOxaInternalIDMapping(std::shared_ptr<IOXAMetaData> model) : m_model(std::move(model)) {}
  void ReadFromNodeElement(const QDomElement& element, const IOxaTableNodePtr& rootNode) override;
  IOxaTableNodePtr GetNode(int nodeNumber) override;
  void SetNode(int nodeNumber, const IOxaTableNodePtr& node) override;

 private:
  // The two call each other: this one records an element's node and goes through the child
  // elements, the other finds the node for one child and hands it back here.
  void ConnectNodes_Recursive(const QDomElement& element, const IOxaTableNodePtr& node);
  void TryConnectNodeInParent_Recursive(const QDomElement& element, const IOxaTableNodePtr& parent);

  QList<IOxaTableNodePtr> m_nodes;
  std::shared_ptr<IOXAMetaData> m_model;
};

class TOxaMetaData_FieldLayout final : public IOxaMetaData_FieldLayout {
 public:
  explicit TOxaMetaData_FieldLayout(const std::shared_ptr<IOXAMetaData>& model);
  std::shared_ptr<IOXAMetaData> GetMetaData() override { return m_model.lock(); }
  IOxaTableNodePtr GetRootNode() override { return m_rootNode; }
  // Needed before SaveToXML or LoadFromXML. The entries are not touched by a change of root, and
  // SaveToXML asserts that their parents lead up to the current one.
  void SetRootNode(const IOxaTableNodePtr& node) override { m_rootNode = node; }
  void SetName(const QString& name) override { m_name = name; }
  QString GetName() override { return m_name; }
  int GetSpareNumber() override { return m_spareNumber; }
  int GetTag() override { return m_tag; }
  void SetTag(int tag) override { m_tag = tag; }
  std::shared_ptr<IOxaMetaData_FieldsInLayout> GetFields() override { return m_entries; }
  QString SaveToXML() override;
  QString GetSorting() override { return m_sorting; }
  bool GetShowAll() override { return m_showAll; }
  void SetSorting(const QString& sorting) override { m_sorting = sorting; }
  void SetShowAll(bool showAll) override { m_showAll = showAll; }
  int GetSortingKind() override;
  void LoadFromXML(const QString& text) override;

 private:
  QString m_sorting;
  bool m_showAll = false;
  int m_tag = 0;
  int m_spareNumber = 0;
  QString m_name;
  std::weak_ptr<IOXAMetaData> m_model;
  IOxaTableNodePtr m_rootNode;
  // Created in the constructor and not replaced later, so a pointer from GetFields stays current
  // across loads, which clear and refill the same list.
  std::shared_ptr<TOxaMetaData_FieldsInLayout> m_entries;
  std::shared_ptr<IOxaManualXMLWriter> m_writer;
  std::shared_ptr<IOxaInternalIDMapping> m_nodeMap;
};

}  // namespace oxa
