/*
 * Holds a search form as a tree of groups and fields and moves it to and from an XML document. A
 * layout starts empty, or is filled from a table node by FillFromNode. WriteDocument numbers the
 * table nodes, and the groups and fields then write themselves with those numbers. Loading goes
 * the other way: LoadFromDatabase fetches the text, LoadFromXML reads the node tree into the ID
 * mapping, and ReadGroup resolves the NodeID of each field through it.
 */
#include "OXA_SearchTreeLayout.h"

#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_QuerySystem_Imp.h"
#include "OXA_XDom.h"
#include "Oxa_ManualXMLWriter.h"

#include <QtXml/QDomDocument>

namespace oxa {

// ---- Fields and groups ----------------------------------------------------------------------------

QString TOxaSearchTreeLayout_InspectorNode::GetDisplayTitle() {
  return m_title.isEmpty() ? GetDefaultTitle() : m_title;
}

QString TOxaSearchTreeLayout_Field::GetDefaultTitle() {
  if (!m_nodeField) return {};
  OXA_ASSERT(m_nodeField->GetField());
  return m_nodeField->GetField()->GetDisplayName();
}

// Appends the column's marker to the set or default title, so the title Name with marker * shows
// as Name *. RemoveFieldMarker is the counterpart for edited captions.
QString TOxaSearchTreeLayout_Field::GetDisplayTitle() {
  QString title = TOxaSearchTreeLayout_InspectorNode::GetDisplayTitle();
  if (m_nodeField && m_nodeField->GetField()) {
    const QString marker = m_nodeField->GetField()->GetMarker();
    if (!marker.isEmpty()) title += QLatin1Char(' ') + marker;
  }
  return title;
}

void TOxaSearchTreeLayout_Field::CollectValueNodes(IOxaTableNodes* nodes) {
  if (!HasValue()) return;
  OXA_ASSERT(m_nodeField && nodes);
  auto node = m_nodeField->GetTableNode();
  if (node && !nodes->Contains(node.get())) nodes->Add(node);
}

// Needs a column and a table node, and the node must already have its number, because NodeID is
// how ReadGroup finds it again.
void TOxaSearchTreeLayout_Field::WriteXML(IOxaManualXMLWriter& writer, bool onlyWithValues) {
  if (onlyWithValues && !HasValue()) return;
  OXA_ASSERT(m_nodeField && m_nodeField->GetField() && m_nodeField->GetTableNode());
  writer.WriteStartTagOpen(QStringLiteral("Field"), true, false);
  writer.WriteAttribute(QStringLiteral("ID"), QString::number(m_nodeField->GetField()->FELT_ID()));
  writer.WriteAttribute(QStringLiteral("NodeID"), QString::number(m_nodeField->GetTableNode()->GetNodeID()));
  // Writes the set title, not the display title, so a field without one still follows the column's
  // display name after loading.
  if (!m_title.isEmpty()) writer.WriteAttribute(QStringLiteral("Title"), m_title);
  if (m_value.isEmpty()) {
    writer.CloseStartTag(true);
  } else {
    writer.CloseStartTag(false);
    writer.WritePCData(m_value);
    writer.WriteEndTag(QStringLiteral("Field"), false, false);
  }
}

// Looks at the group's own value, then its fields, then its subgroups, so a value at any depth
// makes the enclosing groups count as filled.
bool TOxaSearchTreeLayout_FieldGroup::HasValue() {
  if (!m_value.isEmpty()) return true;
  for (const auto& f : m_fields)
    if (f->HasValue()) return true;
  for (const auto& g : m_groups)
    if (g->HasValue()) return true;
  return false;
}

void TOxaSearchTreeLayout_FieldGroup::CollectValueNodes(IOxaTableNodes* nodes) {
  OXA_ASSERT(nodes);
  for (const auto& f : m_fields) f->CollectValueNodes(nodes);
  for (const auto& g : m_groups) g->CollectValueNodes(nodes);
}

// In the values-only form a group with nothing filled in disappears with its whole subtree. Fields
// go before subgroups whatever order they were added in.
void TOxaSearchTreeLayout_FieldGroup::WriteXML(IOxaManualXMLWriter& writer, bool onlyWithValues) {
  if (onlyWithValues && !HasValue()) return;
  const QString title = GetDisplayTitle();
  writer.WriteStartTagWithAttributes(QStringLiteral("Group"), {QStringLiteral("Title"), title}, true, false);
  for (const auto& f : m_fields) f->WriteXML(writer, onlyWithValues);
  for (const auto& g : m_groups) g->WriteXML(writer, onlyWithValues);
  writer.WriteEndTag(QStringLiteral("Group"), true, false);
}

std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> TOxaSearchTreeLayout_FieldGroup::CreateGroup() {
  return std::make_shared<TOxaSearchTreeLayout_FieldGroup>();
}

std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> TOxaSearchTreeLayout_FieldGroup::AddGroup() {
  auto group = CreateGroup();
  m_groups.append(group);
  return group;
}

std::shared_ptr<IOxaSearchTreeLayout_Field> TOxaSearchTreeLayout_FieldGroup::AddField() {
  auto field = std::make_shared<TOxaSearchTreeLayout_Field>();
  m_fields.append(field);
  return field;
}

// Empties the lists only; the group's own title and value stay.
void TOxaSearchTreeLayout_FieldGroup::Clear() {
  m_fields.clear();
  m_groups.clear();
}

// ---- Layout -------------------------------------------------------------------------------------------

TOxaSearchTreeLayout::TOxaSearchTreeLayout(const std::shared_ptr<IOXAMetaData>& model) : m_model(model) {
  OXA_ASSERT(model);
  // Made directly, because a virtual CreateFieldGroup called in a constructor would not reach a
  // derived class's override.
  m_rootGroup = std::make_shared<TOxaSearchTreeLayout_FieldGroup>();
  m_mapping = CreateInternalIDMapping(model);
}

// The delegated constructor sets m_model and m_rootGroup first, and FillFromNode needs both. A
// null node hands a null model to that constructor's assertion.
TOxaSearchTreeLayout::TOxaSearchTreeLayout(const IOxaTableNodePtr& rootNode)
    : TOxaSearchTreeLayout(rootNode ? rootNode->GetMetaData() : nullptr) {
  m_rootNode = rootNode;
  FillFromNode(rootNode, *m_rootGroup);
}

std::shared_ptr<IOxaSearchTreeLayout_FieldGroup> TOxaSearchTreeLayout::CreateFieldGroup() {
  return std::make_shared<TOxaSearchTreeLayout_FieldGroup>();
}

// Makes one field per usable column and one subgroup per child node, then recurses into the child.
// Of three columns, one ignored and one a foreign key with popup type 0, only the third gets a
// field.
void TOxaSearchTreeLayout::FillFromNode(const IOxaTableNodePtr& node, IOxaSearchTreeLayout_FieldGroup& group) {
  OXA_ASSERT(node && node->GetTable());
  auto* table = node->GetTable();
  for (int i = 0; i < table->FieldCount(); ++i) {
    auto* field = table->GetField(i);
    if (field->IsIgnored()) continue;
    if (m_model->FindForeignKeyOfField(field) && field->GetPopupType() == 0) continue;
    group.AddField()->SetNodeField(std::make_shared<TOxaNodeField>(node, field));
  }
  auto children = node->GetChildNodes();
  for (int i = 0; i < children->Count(); ++i) {
    auto child = children->GetItem(i);
    auto sub = group.AddGroup();
    sub->SetTitle(child->GetCaption());
    FillFromNode(child, *sub);
  }
}

namespace {

// Takes the nodes of all fields, filled in or not, unlike CollectValueNodes; fields without a node
// are passed over.
void CollectFieldNodes(IOxaSearchTreeLayout_FieldGroup& group, IOxaTableNodes& nodes) {
  for (const auto& f : group.GetFields()) {
    auto nf = f->GetNodeField();
    auto node = nf ? nf->GetTableNode() : nullptr;
    if (node && !nodes.Contains(node.get())) nodes.Add(node);
  }
  for (const auto& g : group.GetGroups()) CollectFieldNodes(*g, nodes);
}

// Climbs from each target through its parents. With no targets the answer is false, which makes a
// values-only WriteDocument return an empty text.
bool LiesAboveOrIs(const IOxaTableNodePtr& node, IOxaTableNodes& targets) {
  // True when the node is a target or an ancestor of one.
  for (int i = 0; i < targets.Count(); ++i)
    for (auto n = targets.GetItem(i); n; n = n->GetParentNode())
      if (n == node) return true;
  return false;
}

}  // namespace

QString TOxaSearchTreeLayout::WriteDocument(bool onlyWithValues) {
  OXA_ASSERT(m_rootGroup);
  TOxaManualXMLWriter writer;
  writer.SetIndentString(QStringLiteral("   "));
  writer.WriteStartTag(QStringLiteral("SearchTreeLayout"), true, false);
  writer.WriteStartTag(QStringLiteral("DataModel"), true, false);
  TOxaTableNodes used;
  if (m_rootNode) used.Add(m_rootNode);
  CollectFieldNodes(*m_rootGroup, used);
  used.AddMissingAncestors();
  // Must come before the groups are written, as each Field element carries its node's number.
  // Numbering also precedes the values-only pruning: if the root is 1 and its children 2 and 3, a
  // value on 3 alone keeps 1 and 3, with a gap.
  used.NumberNodes(1);
  if (onlyWithValues) {
    TOxaTableNodes valueNodes;
    m_rootGroup->CollectValueNodes(&valueNodes);
    TOxaTableNodes kept;
    for (int i = 0; i < used.Count(); ++i)
      if (LiesAboveOrIs(used.GetItem(i), valueNodes)) kept.Add(used.GetItem(i));
    // Nothing filled in gives an empty string; the start tags already written are dropped with the
    // writer.
    if (kept.Count() == 0) return {};
    WriteTableNodeTreeXML(m_rootNode, writer, kept);
  } else if (m_rootNode) {
    WriteTableNodeTreeXML(m_rootNode, writer, used);
  }
  writer.WriteEndTag(QStringLiteral("DataModel"), true, false);
  writer.WriteStartTag(QStringLiteral("CustomSearchLayout"), true, false);
  m_rootGroup->WriteXML(writer, onlyWithValues);
  writer.WriteEndTag(QStringLiteral("CustomSearchLayout"), true, false);
  writer.WriteEndTag(QStringLiteral("SearchTreeLayout"), true, false);
  return QString::fromUtf8(writer.GetText());
}

// Drops the old tree before anything is parsed, so a failed load does not bring the earlier layout
// back. Blank text is accepted and leaves an empty root group on the given node.
void TOxaSearchTreeLayout::LoadFromXML(const IOxaTableNodePtr& rootNode, const QString& text) {
  m_rootNode.reset();
  m_rootGroup = CreateFieldGroup();
  OXA_ASSERT(rootNode);
  m_rootNode = rootNode;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return;
  const QDomDocument document = OXA_XDom::ParseDocument(trimmed);
  const QDomElement root = document.documentElement();
  if (root.isNull())
    RaiseInternalError(QStringLiteral("XML SearchTreeLayout mangler hovedelement."),
                       QStringLiteral("TOxaSearchTreeLayout.LoadFromXML"));
  OXA_ASSERT(m_rootGroup);
  const QDomNodeList nodes = root.elementsByTagName(QStringLiteral("Node"));
  if (nodes.isEmpty())
    RaiseInternalError(QStringLiteral("Manglet Rotnode element"),
                       QStringLiteral("TOxaSearchTreeLayout.SetupInternalIDMapping"));
  // The mapping has to be filled before ReadGroup looks up numbers in it. Item 0 is the first Node
  // in document order, so no other Node element encloses it.
  m_mapping->ReadFromNodeElement(nodes.at(0).toElement(), m_rootNode);
  const QDomElement custom = OXA_XDom::FindChildElement(root, QStringLiteral("CustomSearchLayout"));
  if (custom.isNull()) return;
  const QDomElement group = OXA_XDom::FindChildElement(custom, QStringLiteral("Group"));
  if (group.isNull()) return;
  ReadGroup(group, *m_rootGroup, true);
}

// Reads the child elements in order, recursing for Group. The root's Title is not taken over, and
// a tag other than Group or Field raises an error rather than being skipped.
void TOxaSearchTreeLayout::ReadGroup(const QDomElement& element, IOxaSearchTreeLayout_FieldGroup& group, bool isRoot) {
  const QString where = QStringLiteral("TOxaSearchTreeLayout.ReadSearchTreeLayoutGroupElement_Recursive");
  if (!isRoot) group.SetTitle(element.attribute(QStringLiteral("Title")));
  for (auto child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
    if (child.tagName() == QLatin1String("Group")) {
      ReadGroup(child, *group.AddGroup(), false);
    } else if (child.tagName() == QLatin1String("Field")) {
      auto field = group.AddField();
      field->SetTitle(child.attribute(QStringLiteral("Title")));
      const QString nodeID = child.attribute(QStringLiteral("NodeID"));
      if (nodeID.isEmpty()) RaiseInternalError(QStringLiteral("Field elementer i søketreLayouts må ha NodeID"), where);
      const int number = OxaStrToInt(nodeID);
      // Negative numbers never reach the mapping: -1 gives a null node and ends in the same error
      // as an unknown number.
      auto node = number < 0 ? nullptr : m_mapping->GetNode(number);
      if (!node)
        RaiseInternalError(
            QStringLiteral("NodeID = %1 ble ikke funnet i mappingen til TabellNode-objekter.").arg(nodeID), where);
      const QString id = child.attribute(QStringLiteral("ID"));
      if (id.isEmpty()) RaiseInternalError(QStringLiteral("Field elementer i søketreLayouts må ha ID verdi"), where);
      // The field ID is looked up in the table of the node just found, so NodeID has to be
      // resolved first.
      auto* metaField = node->GetTable()->FindFieldByID(OxaStrToInt(id));
      if (!metaField) RaiseInternalError(QStringLiteral("Fant ikke field objekt for FieldID=%1").arg(id), where);
      // Trimming turns a value of blanks only into no value, so HasValue is then false.
      field->SetValue(child.text().trimmed());
      field->SetNodeField(std::make_shared<TOxaNodeField>(node, metaField));
    } else {
      RaiseInternalError(QStringLiteral("Ukjent element-type under innlesing av SøketreLayout (Group): ") +
                             child.tagName(),
                         where);
    }
  }
}

// The text is fetched before LoadFromXML is called, so a missing layout throws and leaves the
// current one in place. A row with empty content is reported as not found as well.
void TOxaSearchTreeLayout::LoadFromDatabase(const IOxaTableNodePtr& rootNode, int layoutID) {
  OXA_ASSERT(m_model);
  auto connection = m_model->GetDatabaseConnection();
  OXA_ASSERT(connection);
  const QString text = connection->SelectString(QStringLiteral("SELECT SOEKE_OPPSETT_INNHOLD FROM OXA_Metadata.") +
                                                    GetStorageName() + QStringLiteral(" WHERE SOEKE_OPPSETT_ID=") +
                                                    QString::number(layoutID),
                                                QString());
  if (text.isEmpty()) throw Exception(QStringLiteral("Fant ikke søkeoppsett med ID=%1").arg(layoutID));
  LoadFromXML(rootNode, text);
}

QString RemoveFieldMarker(TOxaMetaData_Field* field, const QString& text) {
  OXA_ASSERT(field);
  const QString trimmed = text.trimmed();
  const QString marker = field->GetMarker();
  if (marker.isEmpty()) return trimmed;
  // For the text Name * and marker *, p is 6 and 6 + 1 - 1 equals the trimmed length 6, so the
  // left 5 characters are kept and trimmed to Name. An absent marker gives p = 0, and the trimmed
  // text is returned.
  const int p = text.indexOf(marker) + 1;  // counted from 1
  if (p > 0 && p + marker.size() - 1 == trimmed.size()) return trimmed.left(p - 1).trimmed();
  return trimmed;
}

}  // namespace oxa
