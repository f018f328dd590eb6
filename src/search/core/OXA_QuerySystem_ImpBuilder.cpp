// The query builder: its preparation levels, the SQL text and the query XML.
#include "OXA_QuerySystem_Imp.h"

#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_XDom.h"
#include "Oxa_ManualXMLWriter.h"

#include <QtXml/QDomDocument>

#include <map>

namespace oxa {

namespace {
// Handed to ExpandAndNumber as the depth when a root is set. A limit is needed because foreign
// keys that lead back to a table already on the path could be followed without end.
constexpr int kExpandDepth = 5;
constexpr int kMaxNameLength = 63;  // the longest name the server keeps (the model's names are plain ASCII)
}  // namespace

TOxaQueryBuilder::TOxaQueryBuilder(const std::shared_ptr<IOXAMetaData>& model, TOxaMetaData_Table* table)
    : m_model(model) {
  OXA_ASSERT(model);
  // These lists are made once and afterwards cleared and refilled, not replaced, so a caller
  // holding the result of GetConstraints or GetTableNodes keeps seeing the current content. The
  // root is set last, since SetRootNode expands the tree into m_allNodes.
  m_constraints = std::make_shared<TOxaQueryConstraints>();
  m_allNodes = std::make_shared<TOxaTableNodes>();
  m_constraintNodes = std::make_shared<TOxaTableNodes>();
  m_columnNodes = std::make_shared<TOxaTableNodes>();
  m_innerNodes = std::make_shared<TOxaTableNodes>();
  m_columnOnlyNodes = std::make_shared<TOxaTableNodes>();
  m_joins = std::make_shared<TOXATableJoins>();
  m_mapping = CreateInternalIDMapping(model);
  if (table) SetRootNode(TOxaTableNode::CreateRoot(table));
}

void TOxaQueryBuilder::SetRootNode(const IOxaTableNodePtr& node) {
  // Setting the present root again is a no-op, so its tree is not expanded and numbered a second
  // time.
  if (node == m_root) return;
  m_root = node;
  if (m_root) m_root->ExpandAndNumber(*m_allNodes, kExpandDepth);
}

void TOxaQueryBuilder::SetRootTable(TOxaMetaData_Table* table) {
  // Compares tables, not nodes: asking for the table already at the root keeps the present tree
  // and its child nodes instead of starting a new one. Null without a root also ends here.
  if (table == GetRootTable()) return;
  SetRootNode(table ? TOxaTableNode::CreateRoot(table) : nullptr);
}

void TOxaQueryBuilder::Clear() {
  // Empties the node, join and constraint lists and the tree below the root, but keeps the root,
  // the layout, the order settings and the level reached.
  OXA_ASSERT(m_root);
  m_allNodes->Clear();
  m_constraintNodes->Clear();
  m_columnNodes->Clear();
  m_innerNodes->Clear();
  m_columnOnlyNodes->Clear();
  m_constraints->Clear();
  m_joins->Clear();
  m_root->GetChildNodes()->Clear();
}

// ---- Levels ---------------------------------------------------------------------------------------

void TOxaQueryBuilder::SetPreparationLevel(int level) {
  // Asking for the current level does nothing, so aliases, node lists and joins stay as last
  // prepared. Constraints therefore belong between entering level 1 and entering level 2.
  if (level == m_level) return;
  if (level > m_level) {
    for (int k = m_level + 1; k <= level; ++k) EnterLevel(k);
  } else {
    // Levels can only be entered in order, so going down starts over from 0. From 2 to 1 this runs
    // 0 and 1, which empties the constraints and copies the layout afresh; from 2 to 0 only the
    // level number changes.
    for (int k = 0; k <= level; ++k) EnterLevel(k);
  }
  OXA_ASSERT(m_level == level);
}

void TOxaQueryBuilder::EnterLevel(int level) {
  if (level != 0) OXA_ASSERT(m_level == level - 1);
  switch (level) {
    case 0: break;
    case 1:
      // Constraints added at level 0 are dropped here, also when GetSQL on a new builder passes
      // through level 1 on its way to 2. Callers set level 1 first and add constraints afterwards.
      m_constraints->Clear();
      if (!m_layout) {
        m_workingFields.reset();
      } else {
        // A copy, because the key field may be added below and level 2 sorts the list; the
        // caller's own field list must not change with it.
        m_workingFields = m_layout->GetFields()->Clone();
        OXA_ASSERT(m_root);
        auto* table = m_root->GetTable();
        if (table->HasPrimaryKey()) {
          OXA_ASSERT(table->GetPrimaryKey().FieldCount() == 1);
          auto* keyField = table->GetSinglePrimaryKeyField();
          OXA_ASSERT(keyField);
          // A layout that shows only one ordinary field of the root gives two columns, that field
          // and the key; a layout that already holds the root's key is left as it is. The test
          // includes the node, so the same table's key elsewhere in the tree does not count.
          if (m_workingFields->IndexOf(m_root.get(), keyField) < 0) {
            std::shared_ptr<IOxaMetaData_FieldInLayout> entry;
            m_workingFields->AddNew(entry);
            entry->SetTableNode(m_root);
            entry->SetField(keyField);
          }
        }
      }
      break;
    case 2: PrepareForSQL(); break;
    default: OXA_ASSERT(false);
  }
  m_level = level;
}

// Adds the node and then its parents up to the root, stopping at the first one already in the list
// or in skip. Stopping early is enough, because whatever was added before brought its own
// ancestors along. The lists thus run from child to parent, and a chain that ends without a parent
// must end at m_root.
void TOxaQueryBuilder::AddWithAncestors(const IOxaTableNodePtr& start, IOxaTableNodes& list, IOxaTableNodes* skip) {
  auto node = start;
  while (node && !list.Contains(node.get()) && !(skip && skip->Contains(node.get()))) {
    list.Add(node);
    auto parent = node->GetParentNode();
    if (!parent) OXA_ASSERT(node == m_root);
    node = parent;
  }
}

void TOxaQueryBuilder::PrepareForSQL() {
  if (m_workingFields) m_workingFields->SortByDisplayOrder();

  if (m_root) {
    // Every node gets an alias, used or not, so the numbering follows the whole expanded tree.
    std::map<QString, int> counters;
    for (int i = 0; i < m_allNodes->Count(); ++i) {
      auto node = m_allNodes->GetItem(i);
      const QString name = node->GetTable()->GetNameWithoutSchema();
      // Counted by the upper-case name, because PostgreSQL ignores case in unquoted names: Ting
      // and TING would otherwise both get the bare name and clash.
      int& count = counters[name.toUpper()];
      ++count;
      // The server cuts a longer name short: a number that would not fit takes the end of the name.
      const QString number = count == 1 ? QString() : QString::number(count);
      // The first TING keeps its name and the second becomes TING2. A name of 63 letters met a
      // second time is cut to 62 letters plus the 2.
      node->SetAlias(name.left(kMaxNameLength - number.size()) + number);
    }
  }

  m_constraintNodes->Clear();
  for (int i = 0; i < m_constraints->Count(); ++i)
    m_constraintNodes->AddNodes(m_constraints->GetItem(i)->GetUsedTableNodes().get(), false);

  m_columnNodes->Clear();
  if (m_workingFields) {
    for (int i = 0; i < m_workingFields->Count(); ++i) {
      auto node = m_workingFields->GetItem(i)->GetTableNode();
      OXA_ASSERT(node);
      // Several columns can come from one node, which is needed only once.
      if (!m_columnNodes->Contains(node.get())) m_columnNodes->Add(node);
    }
  }

  m_innerNodes->Clear();
  m_columnOnlyNodes->Clear();
  // Constraint nodes go first, since the column pass below stops at nodes already in m_innerNodes.
  // That keeps the two lists disjoint, so no table is named twice in FROM, and a node needed for
  // both purposes is inner joined.
  for (int i = 0; i < m_constraintNodes->Count(); ++i)
    AddWithAncestors(m_constraintNodes->GetItem(i), *m_innerNodes, nullptr);
  for (int i = 0; i < m_columnNodes->Count(); ++i)
    AddWithAncestors(m_columnNodes->GetItem(i), *m_columnOnlyNodes, m_innerNodes.get());

  m_joins->Clear();
  if (m_root) CollectJoins(m_root);
}

// Walks the tree from the top and adds a child's join before those of its own children. TableList
// depends on that order for its join chain.
void TOxaQueryBuilder::CollectJoins(const IOxaTableNodePtr& node) {
  auto children = node->GetChildNodes();
  for (int i = 0; i < children->Count(); ++i) {
    auto child = children->GetItem(i);
    auto join = child->GetJoinToParent();
    if (m_innerNodes->Contains(child.get())) {
      // Set explicitly in both branches, because the join object lives on with its node and may
      // carry the value of an earlier preparation. The ancestors of an inner node are inner too,
      // so an inner join never hangs below an outer one.
      join->SetOuterJoin(false);
    } else if (m_columnOnlyNodes->Contains(child.get())) {
      join->SetOuterJoin(m_useOuterJoins);
    } else {
      // The whole branch can be skipped: a used node has all its ancestors in the two lists, so
      // nothing below an unused child is used.
      continue;
    }
    m_joins->Add(join);
    CollectJoins(child);
  }
}

// ---- SQL --------------------------------------------------------------------------------------------

QString TOxaQueryBuilder::Projection() {
  OXA_ASSERT(m_root);
  QStringList columns;
  if (m_includeRowID) {
    // Rows are known by their primary key; the row id column carries it as text.
    auto* key = m_root->GetTable()->MustGetSinglePrimaryKeyField(
        QStringLiteral("TOxaQueryBuilder.GetSQLClause_Projection"));
    columns << m_root->GetAlias() + QLatin1Char('.') + key->NAVN() + QStringLiteral("::text AS ROWID");
  }
  if (m_workingFields) {
    for (int i = 0; i < m_workingFields->Count(); ++i) {
      auto entry = m_workingFields->GetItem(i);
      auto* field = entry->GetField();
      const QString column = entry->GetTableNode()->GetAlias() + QLatin1Char('.') + field->NAVN();
      // Picture columns deliver the picture file; one that cannot be read empties its cell, not the
      // whole result.
      if (field->GetDataTypeName() == QLatin1String("ORDIMAGE"))
        columns << QStringLiteral("oxa_felles.listebilde(") + column + QStringLiteral(") AS ") + field->NAVN();
      else columns << column;
    }
  } else {
    // Without a layout the statement selects the root's key column alone, which is what a list of
    // keys needs.
    auto* key = m_root->GetTable()->MustGetSinglePrimaryKeyField(
        QStringLiteral("TOxaQueryBuilder.GetSQLClause_Projection"));
    columns << m_root->GetAlias() + QLatin1Char('.') + key->NAVN();
  }
  return columns.join(QStringLiteral(", "));
}

QString TOxaQueryBuilder::TableList() {
  auto entry = [](const IOxaTableNodePtr& node) -> QString {
    return node->GetTable()->GetFullName() + QLatin1Char(' ') + node->GetAlias();
  };
  bool anyOuter = false;
  for (int i = 0; i < m_joins->Count(); ++i) anyOuter = anyOuter || m_joins->GetItem(i)->GetOuterJoin();
  // With inner joins only, the tables are listed with commas and their order does not matter;
  // Condition then puts the join conditions into WHERE. Both methods make the same test, and if
  // they differed the join conditions would be lost or written twice.
  if (!anyOuter) {
    QStringList tables;
    for (int i = 0; i < m_innerNodes->Count(); ++i) tables << entry(m_innerNodes->GetItem(i));
    for (int i = 0; i < m_columnOnlyNodes->Count(); ++i) tables << entry(m_columnOnlyNodes->GetItem(i));
    return tables.join(QStringLiteral(", "));
  }
  // Outer joins: one join chain down the tree from the root, each node after its parent.
  QString from = entry(m_root);
  // An ON condition can name only tables already in the chain, so the parent-first order of
  // m_joins matters here. GetToNode has to be the child end of the join, as the parent is in the
  // text by then.
  for (int i = 0; i < m_joins->Count(); ++i) {
    auto join = m_joins->GetItem(i);
    from += (join->GetOuterJoin() ? QStringLiteral(" LEFT JOIN ") : QStringLiteral(" JOIN ")) +
            entry(join->GetToNode()) + QStringLiteral(" ON ") + join->GetSQL();
  }
  return from;
}

QString TOxaQueryBuilder::Condition() {
  OXA_ASSERT(m_joins);
  bool anyOuter = false;
  for (int i = 0; i < m_joins->Count(); ++i) anyOuter = anyOuter || m_joins->GetItem(i)->GetOuterJoin();
  // With an outer join in the statement, the join conditions stand in the ON parts. Repeated in
  // WHERE, they would remove the very rows without a match that a LEFT JOIN keeps.
  QString condition = anyOuter ? QString() : m_joins->GetSQL();
  const QString constraints = m_constraints->GetSQL();
  if (!constraints.isEmpty()) {
    if (!condition.isEmpty()) condition += QStringLiteral(" AND ");
    condition += constraints;
  }
  return condition;
}

QString TOxaQueryBuilder::Ordering() {
  switch (m_orderByMode) {
    case 0: return {};
    case 1: {
      auto* table = m_root->GetTable();
      // A view or table without a primary key has no key order: its rows come as the server gives them.
      if (!table->HasPrimaryKey()) return {};
      QStringList parts;
      // A key of two fields A and B on the alias TING gives "TING.A, TING.B".
      for (const auto& name : table->GetPrimaryKey().FieldNames())
        parts << m_root->GetAlias() + QLatin1Char('.') + name;
      return parts.join(QStringLiteral(", "));
    }
    // The field is taken from the root node, so it has to be named without an alias; an empty name
    // means no ORDER BY.
    case 2: return m_orderByField.isEmpty() ? QString() : m_root->GetAlias() + QLatin1Char('.') + m_orderByField;
    default: OXA_ASSERT(false); return {};
  }
}

QString TOxaQueryBuilder::GetSQL() {
  // Has to come before any clause is built, since the aliases and the node and join lists they
  // read are made at level 2.
  SetPreparationLevel(2);
  QStringList parts;
  auto add = [&parts](const QString& keyword, const QString& text) {
    // A clause without text is left out together with its keyword, so a query without conditions
    // has no bare WHERE.
    if (!text.isEmpty()) parts << keyword + QLatin1Char(' ') + text;
  };
  add(QStringLiteral("SELECT"), Projection());
  QString tables = TableList();
  // With neither constraints nor columns no node is used; the root still makes a statement.
  if (tables.isEmpty() && m_root) tables = m_root->GetTable()->GetFullName() + QLatin1Char(' ') + m_root->GetAlias();
  add(QStringLiteral("FROM"), tables);
  add(QStringLiteral("WHERE"), Condition());
  add(QStringLiteral("ORDER BY"), Ordering());
  return parts.join(QLatin1Char(' '));
}

// ---- XML --------------------------------------------------------------------------------------------

QString TOxaQueryBuilder::SaveToXML() {
  // Level 2 is needed because m_innerNodes, which decides the nodes to write, is filled there.
  SetPreparationLevel(2);
  TOxaManualXMLWriter writer;
  writer.SetIndentString(QStringLiteral("   "));
  OXA_ASSERT(m_root);
  writer.WriteStartTag(QStringLiteral("Query"), true, false);
  // A query without constraints still names its root, so that it loads back.
  TOxaTableNodes written;
  // Only nodes on the way to a constraint are written. Nodes used just for columns belong to the
  // layout, which is not part of the document.
  written.AddNodes(m_innerNodes.get(), false);
  if (!written.Contains(m_root.get())) written.Add(m_root);
  WriteTableNodeTreeXML(m_root, writer, written);
  OXA_ASSERT(m_constraints);
  m_constraints->WriteXML(writer);
  writer.WriteEndTag(QStringLiteral("Query"), true, false);
  return QString::fromUtf8(writer.GetText());
}

std::shared_ptr<IOxaQueryConstraint> TOxaQueryBuilder::CreateConstraintFromDomElement(const QDomElement& element) {
  auto readers = QueryConstraintReaders();
  // The registry is null until InitOXA_QuerySystem_Imp has run, so loading a query before start-up
  // is complete ends in this assertion.
  OXA_ASSERT(!element.isNull() && m_mapping && readers);
  const QString where = QStringLiteral("TOxaQueryBuilder.CreateConstraintFromDomElement");
  const QString type = OXA_XDom::GetAttributeValue(element, QStringLiteral("Type"), QString());
  if (type.isEmpty())
    RaiseInternalError(QStringLiteral("Constraint type i <Constraint> element mangler Type attributt."), where);
  auto reader = readers->FindByTypeName(type);
  if (!reader)
    RaiseInternalError(QStringLiteral("Constraint type \"%1\" i <Constraint> element er ukjent.").arg(type), where);
  auto constraint = reader->CreateFromDOMConstraint(element, m_mapping.get());
  OXA_ASSERT(constraint);
  return constraint;
}

void TOxaQueryBuilder::LoadFromXML(const QString& text) {
  OXA_ASSERT(m_root);
  // Needed even though entering level 1 clears the list too: when the builder already stands at
  // level 1, the next call does nothing and old constraints would mix with the loaded ones.
  m_constraints->Clear();
  SetPreparationLevel(1);
  const QDomDocument document = OXA_XDom::ParseDocument(text);
  const QDomElement root = document.documentElement();
  if (root.isNull())
    RaiseInternalError(QStringLiteral("XML spørring mangler hovedelement."),
                       QStringLiteral("TOxaQueryBuilder.LoadFromXML"));
  const QDomNodeList nodes = root.elementsByTagName(QStringLiteral("Node"));
  if (nodes.isEmpty()) {
    // Documents written without a root Node (a query without constraints) still load.
    if (root.elementsByTagName(QStringLiteral("Constraint")).isEmpty()) return;
    RaiseInternalError(QStringLiteral("Manglet Rotnode element"),
                       QStringLiteral("TOxaQueryBuilder.SetupInternalIDMapping"));
  }
  // The nodes come in document order, so the first is the outermost one, the root. The mapping
  // must be filled before the loop below, because each reader is handed it together with its
  // Constraint element.
  m_mapping->ReadFromNodeElement(nodes.at(0).toElement(), m_root);
  const QDomNodeList constraints = root.elementsByTagName(QStringLiteral("Constraint"));
  for (int i = 0; i < constraints.size(); ++i)
    m_constraints->Add(CreateConstraintFromDomElement(constraints.at(i).toElement()));
}

QString BuildSQLFromQueryXML(const std::shared_ptr<IOXAMetaData>& model, int tableID, const QString& queryXML) {
  OXA_ASSERT(model);
  auto* table = model->FindTableByID(tableID);
  if (!table) throw Exception(QStringLiteral("Klarte ikke finne metatabell med id: %1").arg(tableID));
  // No layout is set, so the statement selects only the key column. For a document with neither
  // Node nor Constraint elements the result covers the whole table: SELECT, the key column, FROM
  // and the table with its alias, without WHERE or ORDER BY.
  TOxaQueryBuilder builder(model, table);
  builder.LoadFromXML(queryXML);
  return builder.GetSQL();
}

std::shared_ptr<IOxaQueryBuilder> CreateQueryBuilder(const std::shared_ptr<IOXAMetaData>& model,
                                                     TOxaMetaData_Table* table) {
  return std::make_shared<TOxaQueryBuilder>(model, table);
}

}  // namespace oxa
