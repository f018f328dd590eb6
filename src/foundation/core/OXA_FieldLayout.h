#pragma once
// Result-column layouts: which fields of the searched table and its related tables a result grid
// shows, in which order, each addressed as (table node, field). Also the two pieces the layout,
// query and search-tree documents share: the nested Node elements that write the used part of a
// node tree, and the mapping that finds those nodes again when a document is read back.

#include "oxa_foundation_core_export.h"
#include "OXA_TableNodes.h"

#include <QtCore/QString>

#include <memory>

class QDomElement;

namespace oxa {

class IOxaManualXMLWriter;
class IOxaMetaData_FieldsInLayout;

// No order given: such entries sort after every numbered one.
constexpr int kNoDisplayOrder = 1000000000;

class IOxaMetaData_FieldInLayout {
 public:
  virtual ~IOxaMetaData_FieldInLayout() = default;
  virtual TOxaMetaData_Field* GetField() = 0;
  virtual void SetField(TOxaMetaData_Field* field) = 0;
  virtual int GetWidth() = 0;
  virtual void SetWidth(int width) = 0;
  virtual int GetDisplayOrder() = 0;
  virtual void SetDisplayOrder(int order) = 0;
  virtual IOxaTableNodePtr GetTableNode() = 0;
  virtual void SetTableNode(const IOxaTableNodePtr& node) = 0;
  virtual void Assign(IOxaMetaData_FieldInLayout* other) = 0;
  virtual void WriteXML(IOxaManualXMLWriter& writer) = 0;
};

class IOxaMetaData_FieldLayout {
 public:
  virtual ~IOxaMetaData_FieldLayout() = default;
  virtual std::shared_ptr<IOXAMetaData> GetMetaData() = 0;
  virtual IOxaTableNodePtr GetRootNode() = 0;
  virtual void SetRootNode(const IOxaTableNodePtr& node) = 0;
  virtual void SetName(const QString& name) = 0;
  virtual QString GetName() = 0;
  virtual int GetSpareNumber() = 0;
  virtual int GetTag() = 0;
  virtual void SetTag(int tag) = 0;
  virtual std::shared_ptr<IOxaMetaData_FieldsInLayout> GetFields() = 0;
  virtual QString SaveToXML() = 0;
  virtual QString GetSorting() = 0;
  virtual bool GetShowAll() = 0;
  virtual void SetSorting(const QString& sorting) = 0;
  virtual void SetShowAll(bool showAll) = 0;
  // 0 none (empty or ".NONE."), 1 by primary key (".PK."), 2 by a named field.
  virtual int GetSortingKind() = 0;
  virtual void LoadFromXML(const QString& text) = 0;
};

class IOxaMetaData_FieldsInLayout {
 public:
  virtual ~IOxaMetaData_FieldsInLayout() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOxaMetaData_FieldInLayout> GetItem(int index) = 0;
  virtual int AddNew(std::shared_ptr<IOxaMetaData_FieldInLayout>& entry) = 0;
  virtual void Clear() = 0;
  virtual IOxaMetaData_FieldLayout* GetFieldLayout() = 0;
  virtual void AddAllFieldsOfNode(const IOxaTableNodePtr& node) = 0;
  virtual bool Contains(const IOxaTableNode* node, int fieldID) = 0;
  virtual void WriteXML(IOxaManualXMLWriter& writer) = 0;
  virtual int IndexOf(const IOxaTableNode* node, TOxaMetaData_Field* field) = 0;
  virtual std::shared_ptr<IOxaMetaData_FieldInLayout> Find(const IOxaTableNode* node, int fieldID) = 0;
  virtual void SortByDisplayOrder() = 0;
  virtual std::shared_ptr<IOxaMetaData_FieldsInLayout> Clone() = 0;
};

// Finds the nodes of a stored Node tree in the current tree: by position under the root and by
// table id, never adding nodes.
class IOxaInternalIDMapping {
 public:
  virtual ~IOxaInternalIDMapping() = default;
  virtual void ReadFromNodeElement(const QDomElement& element, const IOxaTableNodePtr& rootNode) = 0;
  // Null for a number without a node.
  virtual IOxaTableNodePtr GetNode(int nodeNumber) = 0;
  virtual void SetNode(int nodeNumber, const IOxaTableNodePtr& node) = 0;
};

OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaMetaData_FieldLayout> CreateFieldLayout(
    const std::shared_ptr<IOXAMetaData>& model);
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaInternalIDMapping> CreateInternalIDMapping(
    const std::shared_ptr<IOXAMetaData>& model);
// A new entry for (node, field); either may be null.
std::shared_ptr<IOxaMetaData_FieldInLayout> CreateFieldInLayout(const IOxaTableNodePtr& node,
                                                                TOxaMetaData_Field* field);

// The Node element of the node and, inside it, those of its children that are in the set; a node
// outside the set is left out with everything below it.
OXA_FOUNDATION_CORE_EXPORT void WriteTableNodeTreeXML(const IOxaTableNodePtr& node, IOxaManualXMLWriter& writer,
                                                      IOxaTableNodes& set);

}  // namespace oxa

namespace oxa {
// The integer of a stored attribute; a text that is not one raises the conversion error
// "'<text>' is not a valid integer value".
OXA_FOUNDATION_CORE_EXPORT int OxaStrToInt(const QString& text);
}  // namespace oxa
