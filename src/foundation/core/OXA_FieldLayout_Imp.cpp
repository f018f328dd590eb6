/*
 * Writes a result-column layout as XML text and rebuilds it from such text. Saving gathers the
 * nodes the entries use, with their parents up to the root, then writes that part of the tree as
 * nested Node elements and the entries as Field elements that refer to a node by number. Loading
 * matches the Node elements to the current tree, which fills a number-to-node list, and then
 * resolves the Field elements through that list. Both need the root node set beforehand.
 */
#include "OXA_FieldLayout_Imp.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_XDom.h"
#include "Oxa_ManualXMLWriter.h"

#include <QtXml/QDomDocument>

#include <algorithm>

namespace oxa {

// Surrounding blanks are accepted, so " 42 " gives 42, while an empty text, "4x" or a number too
// large for int raises. The message quotes the text as it came, blanks included.
int OxaStrToInt(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return value;
}

std::shared_ptr<IOxaMetaData_FieldLayout> CreateFieldLayout(const std::shared_ptr<IOXAMetaData>& model) {
  return std::make_shared<TOxaMetaData_FieldLayout>(model);
}

std::shared_ptr<IOxaInternalIDMapping> CreateInternalIDMapping(const std::shared_ptr<IOXAMetaData>& model) {
  return std::make_shared<TOxaInternalIDMapping>(model);
}

std::shared_ptr<IOxaMetaData_FieldInLayout> CreateFieldInLayout(const IOxaTableNodePtr& node,
                                                                TOxaMetaData_Field* field) {
  return std::make_shared<TOxaMetaData_FieldInLayout>(node, field);
}

void WriteTableNodeTreeXML(const IOxaTableNodePtr& node, IOxaManualXMLWriter& writer, IOxaTableNodes& set) {
  OXA_ASSERT(node);
  // Dropping a node drops its subtree, so a caller must put the ancestors of a wanted node in the
  // set as well; SaveToXML does this by walking up the parents.
  if (!set.Contains(node.get())) return;
  writer.WriteStartTagWithAttributes(QStringLiteral("Node"),
                                     {QStringLiteral("ID"), QString::number(node->GetNodeID()),
                                      QStringLiteral("TableID"), QString::number(node->GetTable()->TABELL_ID())},
                                     true, false);
  auto children = node->GetChildNodes();
  for (int i = 0; children && i < children->Count(); ++i) WriteTableNodeTreeXML(children->GetItem(i), writer, set);
  writer.WriteEndTag(QStringLiteral("Node"), true, false);
}

// ---- Entry ----------------------------------------------------------------------------------------

void TOxaMetaData_FieldInLayout::Assign(IOxaMetaData_FieldInLayout* other) {
  OXA_ASSERT(other);
  m_field = other->GetField();
  m_node = other->GetTableNode();
  m_width = other->GetWidth();
  m_displayOrder = other->GetDisplayOrder();
}

void TOxaMetaData_FieldInLayout::WriteXML(IOxaManualXMLWriter& writer) {
  OXA_ASSERT(m_field);
  OXA_ASSERT(m_node);
  writer.WriteStartTagOpen(QStringLiteral("Field"), true, false);
  writer.WriteAttribute(QStringLiteral("ID"), QString::number(m_field->FELT_ID()));
  writer.WriteAttribute(QStringLiteral("Node"), QString::number(m_node->GetNodeID()));
  // A width of 0, the initial value, is left out, and so is the no-order constant, which
  // LoadFromXML puts back when the attribute is absent.
  if (m_width > 0) writer.WriteAttribute(QStringLiteral("Width"), QString::number(m_width));
  if (m_displayOrder != kNoDisplayOrder)
    writer.WriteAttribute(QStringLiteral("DisplayOrder"), QString::number(m_displayOrder));
  writer.CloseStartTag(true);
}

// ---- Entries --------------------------------------------------------------------------------------

std::shared_ptr<IOxaMetaData_FieldInLayout> TOxaMetaData_FieldsInLayout::GetItem(int index) {
  OXA_ASSERT(index >= 0 && index < m_entries.size());
  return m_entries.at(index);
}

int TOxaMetaData_FieldsInLayout::AddNew(std::shared_ptr<IOxaMetaData_FieldInLayout>& entry) {
  // The entry is listed before the caller has filled it. The caller's pointer shares it, and both
  // node and field must be set before the list is written.
  entry = std::make_shared<TOxaMetaData_FieldInLayout>(nullptr, nullptr);
  m_entries.append(entry);
  return int(m_entries.size()) - 1;
}

void TOxaMetaData_FieldsInLayout::AddAllFieldsOfNode(const IOxaTableNodePtr& node) {
  OXA_ASSERT(node && node->GetTable());
  auto* table = node->GetTable();
  for (int i = 0; i < table->FieldCount(); ++i)
    m_entries.append(std::make_shared<TOxaMetaData_FieldInLayout>(node, table->GetField(i)));
}

void TOxaMetaData_FieldsInLayout::WriteXML(IOxaManualXMLWriter& writer) {
  writer.WriteStartTag(QStringLiteral("Fields"), true, false);
  for (const auto& entry : m_entries) entry->WriteXML(writer);
  writer.WriteEndTag(QStringLiteral("Fields"), true, false);
}

int TOxaMetaData_FieldsInLayout::IndexOf(const IOxaTableNode* node, TOxaMetaData_Field* field) {
  OXA_ASSERT(node && field);
  for (int i = 0; i < m_entries.size(); ++i)
    if (m_entries.at(i)->GetTableNode().get() == node && m_entries.at(i)->GetField() == field) return i;
  return -1;
}

std::shared_ptr<IOxaMetaData_FieldInLayout> TOxaMetaData_FieldsInLayout::Find(const IOxaTableNode* node, int fieldID) {
  // Entries without a field are passed over, so a half-filled one from AddNew can be in the list.
  // The first match wins if a field is listed twice.
  for (const auto& entry : m_entries)
    if (entry->GetTableNode().get() == node && entry->GetField() && entry->GetField()->FELT_ID() == fieldID)
      return entry;
  return nullptr;
}

void TOxaMetaData_FieldsInLayout::SortByDisplayOrder() {
  // Equal orders fall back on the field names compared byte by byte, as the stored layouts
  // were always sorted.
  std::sort(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
    if (a->GetDisplayOrder() != b->GetDisplayOrder()) return a->GetDisplayOrder() < b->GetDisplayOrder();
    // Byte order puts "B" (0x42) before "a" (0x61). An entry without a field counts as an empty
    // name and comes first among equal orders.
    const QByteArray na = a->GetField() ? a->GetField()->NAVN().toUtf8() : QByteArray();
    const QByteArray nb = b->GetField() ? b->GetField()->NAVN().toUtf8() : QByteArray();
    return na < nb;
  });
}

// The clone has entries of its own, so changing a width or an order in it leaves this list alone.
// It names the same layout, but the layout goes on using this list.
std::shared_ptr<IOxaMetaData_FieldsInLayout> TOxaMetaData_FieldsInLayout::Clone() {
  auto copy = std::make_shared<TOxaMetaData_FieldsInLayout>(m_layout);
  for (const auto& entry : m_entries) {
    auto e = std::make_shared<TOxaMetaData_FieldInLayout>(nullptr, nullptr);
    e->Assign(entry.get());
    copy->Append(e);
  }
  return copy;
}

// ---- Node mapping ----------------------------------------------------------------------------------

void TOxaInternalIDMapping::ReadFromNodeElement(const QDomElement& element, const IOxaTableNodePtr& rootNode) {
  m_nodes.clear();
  ConnectNodes_Recursive(element, rootNode);
}

IOxaTableNodePtr TOxaInternalIDMapping::GetNode(int nodeNumber) {
  OXA_ASSERT(nodeNumber >= 0);
  // Null comes back both for a number past the end and for a gap left when SetNode made the list
  // longer.
  return nodeNumber < m_nodes.size() ? m_nodes.at(nodeNumber) : nullptr;
}

void TOxaInternalIDMapping::SetNode(int nodeNumber, const IOxaTableNodePtr& node) {
  OXA_ASSERT(nodeNumber >= 0 && node);
  // A hostile number must not make the list grow without bound.
  OXA_ASSERT(nodeNumber < 1000000);
  while (m_nodes.size() <= nodeNumber) m_nodes.append(nullptr);
  // Setting number 3 on an empty list appends four nulls and then fills index 3, leaving 0 to 2
  // null until their own elements are read. A number set twice keeps the later node.
  m_nodes[nodeNumber] = node;
}

void TOxaInternalIDMapping::ConnectNodes_Recursive(const QDomElement& element, const IOxaTableNodePtr& node) {
  if (!element.hasAttribute(QStringLiteral("ID")))
    RaiseInternalError(QStringLiteral("Node element må ha ID"),
                       QStringLiteral("TOxaMetaData_FieldLayout.ConnectNodes_Recursive"));
  // Each child element is looked up below this node, so the stored nesting must follow the current
  // tree level by level. The root is given by the caller, and its TableID is not looked at.
  SetNode(OxaStrToInt(element.attribute(QStringLiteral("ID"))), node);
  for (auto child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
    if (child.tagName() != QLatin1String("Node"))
      RaiseInternalError(QStringLiteral("Forventet <Node> element."),
                         QStringLiteral("TOxaInternalIDMapping.ConnectNodes_Recursive"));
    TryConnectNodeInParent_Recursive(child, node);
  }
}

void TOxaInternalIDMapping::TryConnectNodeInParent_Recursive(const QDomElement& element,
                                                             const IOxaTableNodePtr& parent) {
  if (!element.hasAttribute(QStringLiteral("TableID")))
    RaiseInternalError(QStringLiteral("Manglende TableID attribute i <Node>"),
                       QStringLiteral("TOxaInternalIDMapping.TryConnectNodeInParent_Recursive"));
  const QString tableID = element.attribute(QStringLiteral("TableID"));
  auto* table = m_model->FindTableByID(OxaStrToInt(tableID));
  // A table gone from the model stops the whole load, since the nodes below it would have no
  // parent to be looked up under. A missing field only costs its own column.
  if (!table)
    throw Exception(QStringLiteral("Tabell med ID: %1 finnes ikke lenger. (Innlesing av XML Layout)").arg(tableID));
  // A table reached twice from one parent (an owner and a previous owner) is told apart by the
  // node number, which a tree of the same model expanded the same way gives the same node; other
  // documents fall back on the first child of the table.
  auto children = parent->GetChildNodes();
  IOxaTableNodePtr child;
  bool ok = false;
  // Parsed leniently here: an ID that is no number just skips the search by number, and
  // ConnectNodes_Recursive raises on it once a child is found.
  const int number = element.attribute(QStringLiteral("ID")).trimmed().toInt(&ok);
  for (int i = 0; ok && i < children->Count(); ++i) {
    auto candidate = children->GetItem(i);
    // Both must match, since in a tree expanded differently the number may belong to another
    // table. With TableID 7 and ID 3, a child of table 7 numbered 3 is taken; if table 7 is only
    // there as number 5, the lookup by table takes that one.
    if (candidate->GetTable() == table && candidate->GetNodeID() == number) {
      child = candidate;
      break;
    }
  }
  if (!child) child = children->FindByTable(table);
  if (!child)
    throw Exception(QStringLiteral("Problemer under XML Layout innlesing. Fant ikke metaTabell: %1 i NextNodes til "
                                   "gjeldende tabellnode, som er: %2")
                        .arg(table->NAVN(), parent->GetTable()->GetSchemaQualifiedName()));
  ConnectNodes_Recursive(element, child);
}

// ---- Layout -------------------------------------------------------------------------------------------

TOxaMetaData_FieldLayout::TOxaMetaData_FieldLayout(const std::shared_ptr<IOXAMetaData>& model) : m_model(model) {
  OXA_ASSERT(model);
  m_entries = std::make_shared<TOxaMetaData_FieldsInLayout>(this);
  m_nodeMap = std::make_shared<TOxaInternalIDMapping>(model);
}

int TOxaMetaData_FieldLayout::GetSortingKind() {
  if (m_sorting.isEmpty() || m_sorting == QLatin1String(".NONE.")) return 0;
  if (m_sorting == QLatin1String(".PK.")) return 1;
  return 2;
}

QString TOxaMetaData_FieldLayout::SaveToXML() {
  if (!m_writer) {
    m_writer = std::make_shared<TOxaManualXMLWriter>();
    m_writer->SetIndentString(QStringLiteral("   "));
  } else {
    m_writer->Reset();
  }
  OXA_ASSERT(m_rootNode);
  m_writer->WriteStartTag(QStringLiteral("Layout"), true, false);
  TOxaTableNodes used;
  for (int i = 0; i < m_entries->Count(); ++i) {
    auto node = m_entries->GetItem(i)->GetTableNode();
    OXA_ASSERT(node);
    IOxaTableNodePtr last;
    // Climbs from the entry's node and stops at the first one already collected, whose parents are
    // then in the set too. With an entry on C below B below the root, C, B and the root are added
    // and node ends null; a second entry on D below B adds only D and stops at B.
    while (node && !used.Contains(node.get())) {
      used.Add(node);
      last = node;
      node = node->GetParentNode();
    }
    // The chain either met a listed node or ended at the root.
    OXA_ASSERT(node || last == m_rootNode);
  }
  WriteTableNodeTreeXML(m_rootNode, *m_writer, used);
  m_entries->WriteXML(*m_writer);
  m_writer->WriteEndTag(QStringLiteral("Layout"), true, false);
  return QString::fromUtf8(m_writer->GetText());
}

void TOxaMetaData_FieldLayout::LoadFromXML(const QString& text) {
  OXA_ASSERT(m_rootNode);
  // The old entries go before the text is parsed, so a load that raises leaves the layout without
  // them, possibly with some of the new ones.
  m_entries->Clear();
  const QDomDocument document = OXA_XDom::ParseDocument(text);
  const QDomElement root = document.documentElement();
  if (root.isNull())
    RaiseInternalError(QStringLiteral("XML layout mangler hovedelement."),
                       QStringLiteral("TOxaMetaData_FieldLayout.LoadFromXML"));
  const QDomNodeList nodes = document.elementsByTagName(QStringLiteral("Node"));
  if (nodes.isEmpty())
    RaiseInternalError(QStringLiteral("Manglet Rotnode element"),
                       QStringLiteral("TOxaMetaData_FieldLayout.SetupInternalIDMapping"));
  // Elements are listed parent before child, so the first Node is the top of the stored tree and
  // stands for the root. This must run before the fields are read, which know their node only by
  // number.
  m_nodeMap->ReadFromNodeElement(nodes.at(0).toElement(), m_rootNode);

  const QString where = QStringLiteral("TOxaMetaData_FieldLayout.ReadLayoutFromLayoutElement");
  const QDomNodeList fields = root.elementsByTagName(QStringLiteral("Field"));
  for (int i = 0; i < fields.size(); ++i) {
    const QDomElement element = fields.at(i).toElement();
    const int nodeNumber = OxaStrToInt(
        OXA_XDom::GetAttributeValue(element, QStringLiteral("Node"), QStringLiteral("-1")));
    if (nodeNumber == -1) RaiseInternalError(QStringLiteral("Manglende Node for <Field> element"), where);
    // Negative numbers other than -1 become null here because GetNode asserts on them; they end as
    // a warning and a skipped field, like a number with no node.
    auto node = nodeNumber < 0 ? nullptr : m_nodeMap->GetNode(nodeNumber);
    if (!node) {
      DebugWindow().Warning(QStringLiteral("Ukjent tabellnode: %1").arg(nodeNumber));
      continue;
    }
    const QString orderText = element.attribute(QStringLiteral("DisplayOrder"));
    const int order = orderText.isEmpty() ? kNoDisplayOrder : OxaStrToInt(orderText);
    const int fieldID = OxaStrToInt(OXA_XDom::GetAttributeValue(element, QStringLiteral("ID"), QStringLiteral("-1")));
    if (fieldID == -1) RaiseInternalError(QStringLiteral("Manglende ID for <Field> element"), where);
    auto* field = node->GetTable()->FindFieldByID(fieldID);
    if (!field) {
      DebugWindow().Warning(
          QStringLiteral("Ukjent felt-ID: %1 i tabell: %2").arg(fieldID).arg(node->GetTable()->NAVN()));
      continue;
    }
    auto entry = std::make_shared<TOxaMetaData_FieldInLayout>(node, field);
    entry->SetDisplayOrder(order);
    // Entries stay in document order here; SortByDisplayOrder has to be called to apply the orders
    // just read.
    m_entries->Append(entry);
  }
}

}  // namespace oxa
