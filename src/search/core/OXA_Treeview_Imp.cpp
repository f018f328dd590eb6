/*
 * Builds trees whose nodes come from SQL queries kept in the database. TOxaTreeViewSystem loads
 * node types and their parent-child relations from two metadata tables; a node's CreateChildren
 * then walks its type's child types, which make nodes through a relation's children query, through
 * a handler, or as one static node. ReadChildren lets the new nodes share the query's result and
 * pull id, caption and properties from it on first use. Expand buttons are settled by the children
 * statement itself where possible, then by one statement for a group of nodes, then node by node.
 * Tree changes run between BeginUpdate and EndUpdate, and a focus change in between waits for
 * FirePendingChangeNode. The current system is a module global that must be set before
 * GetTreeViewSystem is called.
 */
#include "OXA_Treeview_Imp.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectLists.h"
#include "OXA_StoredSql.h"
#include "db/Query.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace oxa {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// A marked section belongs to the refresh query alone: TreeviewChildrenQuery cuts it out together
// with its markers, TreeviewRefreshQuery keeps the text and drops the markers.
const QString kSectionStart = QStringLiteral("[%%");
const QString kSectionEnd = QStringLiteral("%%]");
// Placeholders of the stored queries. They are matched without regard to case and replaced by
// complete SQL values, quotes included, so a query must not put quotes of its own around them.
const QString kParentID = QStringLiteral("[%ParentID%]");
const QString kID = QStringLiteral("[%ID%]");

// Shares ownership of the current system: set through SetTreeViewSystem, which
// CreateTreeViewSystem also calls, and released by FinalizeOXA_Treeview_Imp.
std::shared_ptr<IOxaTreeViewSystem> g_currentSystem;

// A null node fails the assertion just as a node of another implementation does, since the cast
// gives null for both.
IOxaTreeNodeInternal* internalOf(IOxaTreeNode* node) {
  auto* internal = dynamic_cast<IOxaTreeNodeInternal*>(node);
  OXA_ASSERT(internal);
  return internal;
}

// Recovers the shared owner from a raw pointer; null stays null. The node must already be held by
// a shared_ptr, because shared_from_this throws otherwise, so this cannot be used while a node is
// being constructed.
std::shared_ptr<IOxaTreeNode> sharedOf(IOxaTreeNode* node) {
  if (!node) return nullptr;
  auto* base = dynamic_cast<TOxaTreeNodeBase*>(node);
  OXA_ASSERT(base);
  return std::static_pointer_cast<IOxaTreeNodeInternal>(base->shared_from_this());
}

// A statement's rows read at once: the statement runs whole, in one round trip, instead of as a
// cursor whose first rows come first. The node types' queries are kept in the database and run as
// the user who opens the tree: they run read-only (stored), so that one that writes is refused
// instead of being run again as a change.
enum class Sql { Own, Stored };
// Both query interfaces are reached by a cast across from the services object, so the services
// must implement the one that the kind asks for. Callers may use the result without a null test,
// as a missing query is asserted here.
std::unique_ptr<db::Query> openRows(IOxaDBServices& services, const QString& sql, Sql kind) {
  std::unique_ptr<db::Query> q;
  if (kind == Sql::Stored) {
    auto* stored = dynamic_cast<IOxaStoredSqlQueries*>(&services);
    OXA_ASSERT_MSG(stored, QStringLiteral("Treets databasetjenester kan ikke kjøre lagrede spørringer"));
    q = stored->OpenStoredQuery(sql, true);
  } else {
    auto* queries = dynamic_cast<IOxaOracleDOADBServices*>(&services);
    OXA_ASSERT_MSG(queries, QStringLiteral("Treets databasetjenester kan ikke kjøre spørringer"));
    q = queries->OpenQuery(sql, true);
  }
  OXA_ASSERT(q);
  return q;
}

// Field indexes in a query result; -1 is not found. nodeColumns either returns both set or raises.
struct NodeColumns {
  int id = -1;
  int caption = -1;
};

// The id and caption columns of a node query: NODE_ID, else ID (with a warning in the trace), and
// NODE_CAPTION, else CAPTION; neither of a pair is the internal error naming the node type.
NodeColumns nodeColumns(const db::Query& rows, const QString& query, IOxaTreeNodeType* childType) {
  // The two columns are decided independently: a result with ID and NODE_CAPTION warns about the
  // id and takes the caption without a word.
  auto find = [&](const QString& preferred, const QString& fallback) {
    if (const int i = rows.fieldIndex(preferred); i >= 0) return i;
    if (const int i = rows.fieldIndex(fallback); i >= 0) {
      DebugWindow().Warning(
          QStringLiteral("Trenode henter barn via \"%1\", og ikke \"%2\". Query:").arg(fallback, preferred) + kCrLf +
          query);
      return i;
    }
    RaiseInternalError(QStringLiteral("Klarte ikke finne felt %1 eller %2 i trenode-query: ").arg(preferred, fallback) +
                       kCrLf + kCrLf + query + kCrLf + kCrLf + QStringLiteral("Nodetype: ") +
                       (childType ? childType->GetName() : QString()));
  };
  NodeColumns c;
  c.id = find(QStringLiteral("NODE_ID"), QStringLiteral("ID"));
  c.caption = find(QStringLiteral("NODE_CAPTION"), QStringLiteral("CAPTION"));
  return c;
}

// Fills a node from one row: caption, id, and then the remaining columns as properties under their
// own names. A null id becomes an empty string, which TreeviewSqlLiteral later writes as NULL. The
// default skipColumn of -1 matches no column.
void copyRow(db::Query& rows, int row, const NodeColumns& columns, IOxaTreeNode& node, unsigned int* idTypeOid,
             int skipColumn = -1) {
  rows.setCurrentRow(row);
  node.SetCaption(rows.fieldAsString(columns.caption));
  node.SetID(rows.fieldIsNull(columns.id) ? QString() : rows.fieldAsString(columns.id));
  // Kept so that a later question about several nodes can cast the id back to the type of the
  // column it came from.
  if (idTypeOid) *idTypeOid = rows.fieldTypeOid(columns.id);
  const auto properties = node.GetProperties();
  for (int f = 0; f < rows.fieldCount(); ++f) {
    if (f == columns.id || f == columns.caption || f == skipColumn) continue;
    properties->SetValue(rows.fieldName(f), rows.field(f));
  }
}

// The server's name of a column type that ids of several nodes are cast to when they are asked
// about in one statement; text for any type not listed.
QString castTypeOf(unsigned int oid) {
  // The numbers are PostgreSQL's fixed OIDs for its built-in types. The cast is needed because the
  // ids travel as text: comparing an int8 column with a text value is an error in PostgreSQL,
  // which does not convert between them by itself.
  switch (oid) {
    case 20: return QStringLiteral("int8");
    case 21: return QStringLiteral("int2");
    case 23: return QStringLiteral("int4");
    case 26: return QStringLiteral("oid");
    case 700: return QStringLiteral("float4");
    case 701: return QStringLiteral("float8");
    case 1042: return QStringLiteral("bpchar");
    case 1043: return QStringLiteral("varchar");
    case 1082: return QStringLiteral("date");
    case 1700: return QStringLiteral("numeric");
    default: return QStringLiteral("text");
  }
}

// Appends one element of an array literal inside a quoted SQL text: in double quotes, with
// backslashes and double quotes escaped for the array and single quotes doubled for the text. Ids
// of ten thousand children go through here, so it writes in place.
void appendArrayElement(QString& out, const QString& value) {
  // Without quotes NULL is a null element of the array; within quotes it would be the four-letter
  // text.
  if (value.isEmpty()) {
    out += QLatin1String("NULL");
    return;
  }
  // Example: a'b"c becomes "a''b\"c". The surrounding literal is a plain one, where PostgreSQL by
  // default takes backslashes as they are, so they reach the array parser, which then removes
  // them.
  out += QLatin1Char('"');
  for (const QChar c : value) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
    else if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
    out += c;
  }
  out += QLatin1Char('"');
}

// Characters that can continue an SQL name. They tell an E or a $ that opens a literal from one
// that stands inside a name, as in a$b.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

}  // namespace

// ---- Module ---------------------------------------------------------------------------------------

std::shared_ptr<IOxaTreeViewSystem> GetTreeViewSystem() {
  // Callers get a system or a failed assertion, not null, so a system has to be created or set
  // first.
  OXA_ASSERT_MSG(g_currentSystem, QStringLiteral("Ingen treeview-system er satt"));
  return g_currentSystem;
}

// Null clears the current system. Those who hold the previous one keep it alive for themselves.
void SetTreeViewSystem(std::shared_ptr<IOxaTreeViewSystem> system) { g_currentSystem = std::move(system); }

// The new system becomes current at once and replaces any earlier one for later calls of
// GetTreeViewSystem. Its list of node types is empty until LoadFromDatabase runs; handlers
// registered before that wait in the system.
std::shared_ptr<IOxaTreeViewSystem> CreateTreeViewSystem(IOXAMetaData* model) {
  OXA_ASSERT(model);
  auto system = std::make_shared<TOxaTreeViewSystem>(model);
  SetTreeViewSystem(system);
  return system;
}

// Hooks the maker into the metadata model's table of makers, so the model can have a tree view
// system built without calling this unit directly.
void InitOXA_Treeview_Imp() {
  MetaDataPartMakers().CreateTreeViewSystem = [](IOXAMetaData& model) { return CreateTreeViewSystem(&model); };
}

// The maker goes before the system, so the hook cannot bring in a new current system once the old
// one is released.
void FinalizeOXA_Treeview_Imp() {
  MetaDataPartMakers().CreateTreeViewSystem = nullptr;
  g_currentSystem.reset();
}

// ---- Query text ------------------------------------------------------------------------------------

QString TreeviewChildrenQuery(const QString& storedQuery) {
  // Example: "a [%%b%%] c" gives "a  c" here and "a b c" from TreeviewRefreshQuery. Sections do
  // not nest: the first end marker after a start closes the section.
  QString result;
  QString rest = storedQuery;
  for (;;) {
    const int start = rest.indexOf(kSectionStart);
    if (start < 0) {
      result += rest;
      return result;
    }
    // The end is looked for past the whole start marker. Otherwise "[%%]" would count as a section
    // whose two markers share their percent signs.
    const int end = rest.indexOf(kSectionEnd, start + kSectionStart.size());
    if (end < 0)
      RaiseInternalError(QStringLiteral("Ubalansert [%%...%%] markering i treeview-query: ") + kCrLf + kCrLf +
                         storedQuery);
    result += rest.left(start);
    rest = rest.mid(end + kSectionEnd.size());
  }
}

// Empty means that one node cannot be refreshed alone: without marked text the query reads the
// same for one node as for the whole level. RefreshNode raises on it. An unbalanced section raises
// here too, through TreeviewChildrenQuery.
QString TreeviewRefreshQuery(const QString& storedQuery) {
  QString refresh = storedQuery;
  refresh.remove(kSectionStart).remove(kSectionEnd);
  if (refresh == TreeviewChildrenQuery(storedQuery)) return {};
  return refresh;
}

// An empty id stands for no id. Written as NULL it keeps the statement valid, and a comparison
// such as "parent = NULL" is not true for any row. O'Hara becomes 'O''Hara'.
QString TreeviewSqlLiteral(const QString& id) {
  if (id.isEmpty()) return QStringLiteral("NULL");
  QString quoted = id;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Walks the SQL once from left to right. Strings, quoted names, comments and dollar quotes are
// copied as they stand, and placeholders are replaced in the plain SQL between them. Inserted
// values go straight to the output and are not scanned again, so an id that happens to contain the
// text [%ID%] is not expanded, as it would be by one string replacement after another.
QString ReplaceTreeviewPlaceholders(const QString& sql, const QList<QPair<QString, QString>>& replacements) {
  QString out;
  out.reserve(sql.size() + 64);
  const int n = int(sql.size());
  // The value brings its own quotes, so inside a literal it would end that literal early:
  // '[%ParentID%]' with the id 7 would read ''7''. Such a query is refused, not run with another
  // meaning.
  auto refuseInside = [&](int from, int to) {
    const QString quoted = sql.mid(from, to - from);
    for (const auto& r : replacements)
      if (quoted.contains(r.first, Qt::CaseInsensitive))
        RaiseInternalError(QStringLiteral("Plassholderen %1 står inne i en tekst eller et navn i anførselstegn i "
                                          "trenode-query; id-en settes inn som en verdi og kan ikke stå der:")
                               .arg(r.first) +
                           kCrLf + kCrLf + sql);
  };
  int i = 0;
  while (i < n) {
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    if (c == QLatin1Char('\'')) {
      // A string; with E before it (and no name character before that) backslashes escape.
      const bool escapes = i > 0 && (sql[i - 1] == QLatin1Char('e') || sql[i - 1] == QLatin1Char('E')) &&
                           (i < 2 || !isIdentChar(sql[i - 2]));
      // j looks for the closing quote. A doubled quote is one character of the string and is
      // stepped over as a pair.
      int j = i + 1;
      while (j < n) {
        if (escapes && sql[j] == QLatin1Char('\\')) {
          // Steps over the escaped character as well, so that \' does not end an E string.
          j += 2;
          continue;
        }
        if (sql[j] == QLatin1Char('\'')) {
          if (j + 1 < n && sql[j + 1] == QLatin1Char('\'')) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // j is at the closing quote, or at or past n when the string is not closed. An escape as the
      // very last character leaves j at n + 1, which is why the end is clamped.
      const int end = std::min(j + 1, n);
      refuseInside(i, end);
      out += sql.mid(i, end - i);
      i = end;
    } else if (c == QLatin1Char('"')) {
      int j = i + 1;
      // A quoted name has no backslash escapes. The loop stops at a single double quote, so one
      // met inside the loop is the first of a pair and both are skipped.
      while (j < n && !(sql[j] == QLatin1Char('"') && !(j + 1 < n && sql[j + 1] == QLatin1Char('"')))) {
        j += sql[j] == QLatin1Char('"') ? 2 : 1;
      }
      const int end = std::min(j + 1, n);
      refuseInside(i, end);
      out += sql.mid(i, end - i);
      i = end;
    } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
      // Stops in front of the line break, which the plain branch then copies; without it the next
      // line of SQL would become part of the comment. Placeholders in comments are neither
      // replaced nor refused.
      int j = int(sql.indexOf(QLatin1Char('\n'), i));
      const int end = j < 0 ? n : j;
      out += sql.mid(i, end - i);
      i = end;
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      int depth = 0, j = i;
      while (j < n) {
        if (sql[j] == QLatin1Char('/') && j + 1 < n && sql[j + 1] == QLatin1Char('*')) {
          ++depth;
          j += 2;
        } else if (sql[j] == QLatin1Char('*') && j + 1 < n && sql[j + 1] == QLatin1Char('/')) {
          j += 2;
          if (--depth == 0) break;
        } else {
          ++j;
        }
      }
      out += sql.mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char('$') && (i == 0 || !isIdentChar(sql[i - 1])) && !next.isDigit()) {
      // A dollar quote $tag$...$tag$, when the tag closes; else a plain character.
      int j = i + 1;
      while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))) ++j;
      // The tag includes both dollars, and the quote ends at the next copy of the same tag: in $q$
      // ... $$ ... $q$ the inner $$ is content. Without a closing tag the rest of the statement
      // counts as quoted. A parameter such as $1 does not come here, because a digit follows its
      // dollar.
      if (j < n && sql[j] == QLatin1Char('$')) {
        const QString tag = sql.mid(i, j - i + 1);
        const int close = int(sql.indexOf(tag, j + 1));
        const int end = close < 0 ? n : close + int(tag.size());
        refuseInside(i, end);
        out += sql.mid(i, end - i);
        i = end;
      } else {
        out += c;
        ++i;
      }
    } else if (c == QLatin1Char('[')) {
      bool replaced = false;
      for (const auto& r : replacements) {
        // The first replacement that fits at this position wins, in the order the caller gave
        // them.
        if (QStringView(sql).mid(i).startsWith(r.first, Qt::CaseInsensitive)) {
          out += r.second;
          i += int(r.first.size());
          replaced = true;
          break;
        }
      }
      // Another bracket, such as the subscript in a[1], is ordinary SQL.
      if (!replaced) {
        out += c;
        ++i;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// ---- Node-type lists -----------------------------------------------------------------------------------

QString TreeviewHasChildrenBatchSQL(const QString& hasChildrenQuery, const QStringList& parentIDs,
                                    unsigned int idTypeOid) {
  // Gives the 1-based positions of the parents that have rows. For the ids 7 and 9 of type int4
  // and the query "select 1 from t where p = [%ParentID%]" the result is: select oxa_foreldre.n
  // from unnest('{"7","9"}'::text[]) with ordinality as oxa_foreldre(id, n) where exists (select 1
  // from t where p = (oxa_foreldre.id::int4)). Positions come back, not ids, so that empty or
  // equal ids are still told apart.
  QString array;
  qsizetype length = 4;
  // Room for two quotes and a comma per id, and four characters for the opening and closing of the
  // literal. Escapes can still make the string grow.
  for (const QString& id : parentIDs) length += id.size() + 3;
  array.reserve(length);
  array += QLatin1String("'{");
  for (qsizetype i = 0; i < parentIDs.size(); ++i) {
    if (i > 0) array += QLatin1Char(',');
    appendArrayElement(array, parentIDs[i]);
  }
  array += QLatin1String("}'");
  // The query goes inside parentheses, where a closing semicolon would end the statement too
  // early.
  QString inner = hasChildrenQuery.trimmed();
  while (inner.endsWith(QLatin1Char(';'))) inner.chop(1);
  // The parentheses keep the cast in one piece wherever the placeholder stands in the query.
  const QString id = QStringLiteral("(oxa_foreldre.id::%1)").arg(castTypeOf(idTypeOid));
  return QStringLiteral("select oxa_foreldre.n from unnest(") + array +
         QStringLiteral("::text[]) with ordinality as oxa_foreldre(id, n) where exists (") +
         ReplaceTreeviewPlaceholders(inner, {{kParentID, id}}) + QLatin1Char(')');
}

std::shared_ptr<IOxaTreeNodeType> TOxaStronglyReferencedTreeNodeTypeList::GetItem(int index) {
  OXA_ASSERT(index >= 0 && index < Count());
  return m_items[size_t(index)];
}

// This list owns the node types; the name index beside it holds raw pointers to them. The index
// entry is made first, because nodeType is null once it has been moved into m_items. FindByName
// sorts the index when it is next needed.
void TOxaStronglyReferencedTreeNodeTypeList::Add(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  OXA_ASSERT(nodeType);
  m_nameIndex.emplace_back(nodeType->GetName().toCaseFolded(), nodeType.get());
  m_items.push_back(std::move(nodeType));
  m_indexDirty = true;
}

// An unknown id gives null whatever the second argument is, so callers test the result, as
// LoadFromDatabase does.
std::shared_ptr<IOxaTreeNodeType> TOxaStronglyReferencedTreeNodeTypeList::FindByID(int id, bool) {
  for (const auto& t : m_items)
    if (t->GetID() == id) return t;
  return nullptr;
}

// Looks the name up without regard to case, by binary search. Among equal names the type added
// first is found: the sort keeps their order, and lower_bound stops at the first of them.
std::shared_ptr<IOxaTreeNodeType> TOxaStronglyReferencedTreeNodeTypeList::FindByName(const QString& name,
                                                                                     bool mustExist) {
  if (m_indexDirty) {
    // Sorted once, at the first lookup after additions.
    std::stable_sort(m_nameIndex.begin(), m_nameIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_indexDirty = false;
  }
  const QString key = name.toCaseFolded();
  const auto it = std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), key,
                                   [](const auto& entry, const QString& k) { return entry.first < k; });
  if (it != m_nameIndex.end() && it->first == key) {
    // The index knows just the address; the shared owner is found by that address in m_items.
    for (const auto& t : m_items)
      if (t.get() == it->second) return t;
  }
  if (mustExist)
    throw Exception(QStringLiteral("Klarte ikke finne nodeType: \"") + name +
                    QStringLiteral("\". Dette er en intern feil, evt. en metadata feil."));
  return nullptr;
}

// Gives null when the type no longer exists. The links are weak because node types may be children
// of each other or of themselves, and shared links would then keep the whole ring alive.
std::shared_ptr<IOxaTreeNodeType> TOxaWeaklyReferencedTreeNodeTypeList::GetItem(int index) {
  OXA_ASSERT(index >= 0 && index < Count());
  return m_items[size_t(index)].lock();
}

void TOxaWeaklyReferencedTreeNodeTypeList::Add(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  OXA_ASSERT(nodeType);
  m_items.push_back(nodeType);
}

// ---- Node types ---------------------------------------------------------------------------------------

TOxaTreeNodeType::TOxaTreeNodeType(int id, const QString& name, TOxaMetaData_Table* table)
    : m_id(id), m_name(name), m_childTypes(std::make_shared<TOxaWeaklyReferencedTreeNodeTypeList>()), m_table(table) {}

// 0 stands for a type without a table.
int TOxaTreeNodeType::GetTableID() { return m_table ? m_table->TABELL_ID() : 0; }

// The symbol is looked up here, not when a node is drawn, so the symbol provider has to be in
// place before LoadFromDatabase reads a type with an image name. An empty name removes the symbol.
void TOxaTreeNodeType::SetImageName(const QString& name) {
  m_imageName = name;
  if (name.isEmpty()) {
    m_symbol.reset();
    return;
  }
  auto provider = GetGraphicSymbolProvider();
  OXA_ASSERT(provider);
  m_symbol = provider->FindSymbol(name, true);
}

QString TOxaTreeNodeType::GetDisplayName() { return m_displayName.isEmpty() ? m_name : m_displayName; }

// Types are matched by id, not by address, and the first relation added for the id wins.
std::shared_ptr<IOxaTreeNodeTypeRelation> TOxaTreeNodeType::FindChildRelation(IOxaTreeNodeType* childType) {
  OXA_ASSERT(childType);
  const int id = childType->GetID();
  for (const auto& r : std::as_const(m_childRelations))
    if (r->GetChildTypeID() == id) return r;
  return nullptr;
}

void TOxaTreeNodeType::AddChildRelation(std::shared_ptr<IOxaTreeNodeTypeRelation> relation) {
  OXA_ASSERT(relation);
  m_childRelations.append(std::move(relation));
}

// Asked of the child type, with the node that is to get the children. The relation from the
// parent's type comes first and this type's own handler second; null means that the child is a
// static node. A relation without a children query gives no factory, so the handler is used then
// as well.
std::shared_ptr<IOxaTreeNodeChildFactory> TOxaTreeNodeType::GetChildFactory(IOxaTreeNode* parentNode) {
  std::shared_ptr<IOxaTreeNodeChildFactory> factory;
  if (parentNode) {
    auto parentType = parentNode->GetNodeType();
    if (parentType)
      if (auto relation = parentType->FindChildRelation(this)) factory = relation->AsChildFactory();
  }
  if (!factory && m_handler) factory = std::dynamic_pointer_cast<IOxaTreeNodeChildFactory>(m_handler);
  return factory;
}

int TOxaTreeNodeType::CreateNodesUnder(IOxaTreeNode* parentNode) {
  OXA_ASSERT(parentNode);
  if (auto factory = GetChildFactory(parentNode)) return factory->CreateChildren(parentNode, this);
  // A static node: the type's caption, no id, no properties.
  auto node = parentNode->AddChild(shared_from_this());
  node->SetCaption(GetDisplayName());
  // Announced after the caption is set, so that listeners see the finished node.
  if (auto* base = dynamic_cast<TOxaTreeNodeBase*>(node.get())) base->AnnounceNode();
  return 1;
}

// ---- Relations ------------------------------------------------------------------------------------------

TOxaTreeNodeType_ParentChildInfo::TOxaTreeNodeType_ParentChildInfo(IOxaTreeNodeType* parentType,
                                                                   IOxaTreeNodeType* childType,
                                                                   const QString& refreshQuery,
                                                                   const QString& childrenQuery,
                                                                   const QString& hasChildrenQuery)
    : m_parentTypeID(parentType ? parentType->GetID() : 0),
      m_childTypeID(childType ? childType->GetID() : 0),
      m_refreshQuery(refreshQuery),
      m_childrenQuery(childrenQuery),
      m_hasChildrenQuery(hasChildrenQuery) {}

int TOxaTreeNodeType_ParentChildInfo::CreateChildren(IOxaTreeNode* parentNode, IOxaTreeNodeType* childType) {
  OXA_ASSERT(parentNode);
  OXA_ASSERT(!m_childrenQuery.isEmpty());
  // The static_cast requires child types to be TOxaTreeNodeType objects. shared_from_this gives
  // the shared pointer that each new node keeps of its type.
  auto type = childType ? std::dynamic_pointer_cast<IOxaTreeNodeType>(
                              static_cast<TOxaTreeNodeType*>(childType)->shared_from_this())
                        : nullptr;
  // The parent node runs the query, since it knows the id to put in and the database services to
  // use.
  return parentNode->CreateChildrenFromQuery(m_childrenQuery, type);
}

bool TOxaTreeNodeType_ParentChildInfo::HasChildren(IOxaTreeNode* parentNode, IOxaTreeNodeType*) {
  OXA_ASSERT(parentNode);
  // Without a query the answer is yes without asking: better an expand button that opens to
  // nothing than children that cannot be reached.
  if (m_hasChildrenQuery.isEmpty()) return true;
  return parentNode->HasRowsForQuery(m_hasChildrenQuery);
}

// The relation is its own factory, which SetHasChildrenOf relies on when it casts a factory back
// to a relation. Without a children query the null makes GetChildFactory go on to the child type's
// handler.
std::shared_ptr<IOxaTreeNodeChildFactory> TOxaTreeNodeType_ParentChildInfo::AsChildFactory() {
  if (m_childrenQuery.isEmpty()) return nullptr;
  return shared_from_this();
}

// ---- The system -----------------------------------------------------------------------------------------

TOxaTreeViewSystem::TOxaTreeViewSystem(IOXAMetaData* model)
    : m_nodeTypes(std::make_shared<TOxaStronglyReferencedTreeNodeTypeList>()), m_model(model) {}

TOxaTreeViewSystem::~TOxaTreeViewSystem() { TL1TraceScope trace("TOxaTreeViewSystem.Destroy"); }

std::shared_ptr<IOxaTreeNodeType> TOxaTreeViewSystem::FindNodeTypeByID(int id, bool mustExist) {
  OXA_ASSERT(m_nodeTypes);
  return m_nodeTypes->FindByID(id, mustExist);
}

std::shared_ptr<IOxaTreeNodeType> TOxaTreeViewSystem::FindNodeTypeByName(const QString& name, bool mustExist) {
  return m_nodeTypes->FindByName(name, mustExist);
}

// Node types are read before relations, because each relation row looks up both its ends among the
// types already added.
void TOxaTreeViewSystem::LoadFromDatabase(std::shared_ptr<IOxaDBServices> services) {
  OXA_ASSERT(services);
  OXA_ASSERT(m_model);
  // From here on RegisterNodeTypeHandler attaches at once. Handlers that came earlier stay queued
  // until the end of this method, when the types exist.
  m_loaded = true;

  // "select *" promises no column order, so positions are found by name, once per result. A
  // missing column stops the load before a row is used.
  const auto columnOf = [](const db::Query& rows, const QString& name) {
    const int i = rows.fieldIndex(name);
    if (i < 0) throw Exception(QStringLiteral("Feltet %1 finnes ikke i resultatet").arg(name));
    return i;
  };
  // Both tables are read whole, in one round trip each on the services' own session: a cursor
  // would read them on a connection of its own, logged on for them.
  {
    auto rows = openRows(*services, QStringLiteral("select * from oxa_metadata.tre__nodetype"), Sql::Own);
    const int cID = columnOf(*rows, QStringLiteral("NODETYPE_ID"));
    const int cName = columnOf(*rows, QStringLiteral("NAVN"));
    const int cTable = columnOf(*rows, QStringLiteral("TABELL_ID"));
    const int cDisplay = columnOf(*rows, QStringLiteral("DISPLAY_NAVN"));
    const int cImage = columnOf(*rows, QStringLiteral("BILDE_NAVN"));
    for (int r = 0; r < rows->rowCount(); ++r) {
      rows->setCurrentRow(r);
      TOxaMetaData_Table* table = nullptr;
      if (!rows->fieldIsNull(cTable)) table = m_model->FindTableByID(int(rows->fieldAsInteger(cTable)));
      auto type = std::make_shared<TOxaTreeNodeType>(int(rows->fieldAsInteger(cID)), rows->fieldAsString(cName), table);
      type->SetImageName(rows->fieldIsNull(cImage) ? QString() : rows->fieldAsString(cImage));
      // Left unset, the display name falls back to the type's name in GetDisplayName.
      if (!rows->fieldIsNull(cDisplay)) type->SetDisplayName(rows->fieldAsString(cDisplay));
      m_nodeTypes->Add(type);
    }
  }

  {
    // The order is needed twice. It keeps the rows of one parent together, so that the parent is
    // looked up once per group: parents 3, 3, 5 take two lookups. And within a parent it decides
    // the order in which CreateChildren makes the groups of children.
    auto rows = openRows(*services,
                         QStringLiteral("select * from oxa_metadata.tre__barn_for_nodetype order by "
                                        "forelder_nodetype_id, sorteringsnr"),
                         Sql::Own);
    const int cParent = columnOf(*rows, QStringLiteral("FORELDER_NODETYPE_ID"));
    const int cChild = columnOf(*rows, QStringLiteral("BARN_NODETYPE_ID"));
    const int cQuery = columnOf(*rows, QStringLiteral("BARN_QUERY"));
    const int cHasQuery = columnOf(*rows, QStringLiteral("HAR_BARN_QUERY"));
    std::shared_ptr<IOxaTreeNodeType> parent;
    for (int r = 0; r < rows->rowCount(); ++r) {
      rows->setCurrentRow(r);
      const int parentID = int(rows->fieldAsInteger(cParent));
      if (!parent || parent->GetID() != parentID) parent = FindNodeTypeByID(parentID, true);
      OXA_ASSERT_MSG(parent, QStringLiteral("Ukjent foreldre-nodetype %1").arg(parentID));
      const int childID = int(rows->fieldAsInteger(cChild));
      auto child = FindNodeTypeByID(childID, true);
      OXA_ASSERT_MSG(child, QStringLiteral("Ukjent barne-nodetype %1").arg(childID));
      parent->GetChildTypes()->Add(child);
      const QString stored = rows->fieldIsNull(cQuery) ? QString() : rows->fieldAsString(cQuery);
      const QString hasChildren = rows->fieldIsNull(cHasQuery) ? QString() : rows->fieldAsString(cHasQuery);
      // The child type is already listed above, so a row without queries still counts: with no
      // relation, GetChildFactory falls back to the child type's handler, or the child becomes a
      // static node.
      if (stored.isEmpty() && hasChildren.isEmpty()) continue;
      // Both queries come from the one stored text. An unbalanced section in any row stops the
      // load with an internal error.
      const QString childrenQuery = TreeviewChildrenQuery(stored);
      const QString refreshQuery = TreeviewRefreshQuery(stored);
      parent->AddChildRelation(std::make_shared<TOxaTreeNodeType_ParentChildInfo>(parent.get(), child.get(),
                                                                                  refreshQuery, childrenQuery,
                                                                                  hasChildren));
    }
  }

  // Swapped out first, so the queue is empty afterwards even if attaching one of the handlers
  // throws.
  std::vector<WaitingHandler> waiting;
  waiting.swap(m_waiting);
  for (auto& w : waiting) AttachHandler(w.nodeTypeName, std::move(w.handler));
}

void TOxaTreeViewSystem::RegisterNodeTypeHandler(const QString& nodeTypeName,
                                                 std::shared_ptr<IOxaTreeNodeTypeHandler> handler) {
  OXA_ASSERT(handler);
  // Before the load there are no types to attach to, so the handler waits together with the name
  // of its type.
  if (m_loaded) AttachHandler(nodeTypeName, std::move(handler));
  else m_waiting.push_back({nodeTypeName, std::move(handler)});
}

// An unknown name gives a warning in the trace and the handler is let go, so a handler for a type
// that the metadata lacks does not stop the load.
void TOxaTreeViewSystem::AttachHandler(const QString& nodeTypeName, std::shared_ptr<IOxaTreeNodeTypeHandler> handler) {
  if (auto type = m_nodeTypes->FindByName(nodeTypeName, false)) type->SetHandler(std::move(handler));
  else DebugWindow().Warning(QStringLiteral("Klarte ikke å finne nodetype med navn: ") + nodeTypeName);
}

// For types that have no row in the metadata: the id is -1 and there is no table. Look such a type
// up by its name, since they all share that id.
std::shared_ptr<IOxaTreeNodeType> TOxaTreeViewSystem::AddNodeType(const QString& name) {
  auto type = std::make_shared<TOxaTreeNodeType>(-1, name, nullptr);
  m_nodeTypes->Add(type);
  return type;
}

// ---- Events ---------------------------------------------------------------------------------------------

void TOxaTreeviewEventSystem::AddHandler(std::shared_ptr<IOxaTreeviewEventHandler> handler) {
  OXA_ASSERT(handler);
  // Entries are shared objects, so the copy of the list that a running event works on sees the
  // removed flag too. A handler added twice has two entries and is called twice.
  auto entry = std::make_shared<Entry>();
  entry->handler = std::move(handler);
  m_entries.push_back(std::move(entry));
}

bool TOxaTreeviewEventSystem::RemoveHandler(IOxaTreeviewEventHandler* handler) {
  OXA_ASSERT(handler);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    // The flag matters beside the erase: an event under way goes through its own copy of the list
    // and would otherwise still call a handler that has left. One call removes one entry.
    if ((*it)->handler.get() == handler) {
      (*it)->removed = true;
      m_entries.erase(it);
      return true;
    }
  }
  return false;
}

// Runs the action on all handlers even when some of them throw. The first exception is thrown
// again at the end and later ones are dropped. Handlers added during the event are not in the copy
// and are first called for the next one. "after" hears, per handler, whether it threw.
void TOxaTreeviewEventSystem::ForEachHandler(const std::function<void(IOxaTreeviewEventHandler&)>& action,
                                             const std::function<void(bool raised)>& after) {
  // A copy: handlers may subscribe or leave while the event runs.
  const auto entries = m_entries;
  std::exception_ptr firstError;
  for (const auto& entry : entries) {
    if (entry->removed) continue;
    // Holds the handler while it runs, also when it removes itself.
    const auto handler = entry->handler;
    bool raised = false;
    try {
      action(*handler);
    } catch (...) {
      raised = true;
      if (!firstError) firstError = std::current_exception();
    }
    // Outside the try block: an exception from "after" leaves the loop at once and is not gathered
    // with those of the handlers.
    if (after) after(raised);
  }
  if (firstError) std::rethrow_exception(firstError);
}

void TOxaTreeviewEventSystem::FireClick(IOxaTreeview* treeview, QObject* sender) {
  OXA_ASSERT(treeview);
  ForEachHandler([&](IOxaTreeviewEventHandler& h) { h.OnClick(treeview, sender); });
}

void TOxaTreeviewEventSystem::FireChangeNode(IOxaTreeview* treeview, QObject* sender,
                                             IOxaTreeview_ChangeNodeEventArgs* args, bool forced) {
  OXA_ASSERT(treeview);
  auto* internal = dynamic_cast<IOxaTreeview_Internal*>(treeview);
  OXA_ASSERT(internal);
  // Suppression is used up by the event it stops. It is tested before the update, so a silent
  // focus change during an update leaves nothing pending.
  if (internal->IsChangeNodeSuppressed()) {
    internal->SetChangeNodeSuppressed(false);
    return;
  }
  // During an update the event is just noted. FirePendingChangeNode later compares the focus
  // before and after and fires at most once, however many changes there were. A forced event does
  // not wait.
  if (!forced && internal->IsUpdating()) {
    internal->SetChangeNodePending();
    return;
  }
  ForEachHandler([&](IOxaTreeviewEventHandler& h) { h.OnChangeNode(treeview, sender, args); });
}

void TOxaTreeviewEventSystem::FireStartDrag(IOxaTreeview* treeview, QObject* sender,
                                            IOxaTreeview_StartDragEventArgs* args) {
  OXA_ASSERT(treeview);
  ForEachHandler([&](IOxaTreeviewEventHandler& h) { h.OnStartDrag(treeview, sender, args); });
}

void TOxaTreeviewEventSystem::FireDragOver(IOxaTreeview* treeview, QObject* sender,
                                           IOxaTreeview_DragOverEventArgs* args) {
  OXA_ASSERT(treeview);
  OXA_ASSERT(args);
  // The handlers share one argument object, so Accept is reset to true before each and the answers
  // are gathered here. One acceptance is enough: a refusal followed by an acceptance gives true. A
  // handler that leaves Accept alone thereby accepts, and without handlers the answer is false.
  bool accepted = false;
  try {
    ForEachHandler(
        [&](IOxaTreeviewEventHandler& h) {
          args->SetAccept(true);
          h.OnDragOver(treeview, sender, args);
        },
        // A handler that failed refuses.
        [&](bool raised) {
          if (!raised && args->GetAccept()) accepted = true;
        });
  } catch (...) {
    // The gathered answer is stored also when a handler threw, so one failure does not undo
    // another handler's acceptance.
    args->SetAccept(accepted);
    throw;
  }
  args->SetAccept(accepted);
}

void TOxaTreeviewEventSystem::FireDragDrop(IOxaTreeview* treeview, QObject* sender,
                                           IOxaTreeview_DragDropEventArgs* args) {
  OXA_ASSERT(treeview);
  OXA_ASSERT(args);
  ForEachHandler([&](IOxaTreeviewEventHandler& h) { h.OnDragDrop(treeview, sender, args); });
}

void TOxaTreeviewEventSystem::FireNodeAdded(IOxaTreeview* treeview, QObject* sender,
                                            IOxaTreeview_NodeAddedEventArgs* args) {
  OXA_ASSERT(treeview);
  ForEachHandler([&](IOxaTreeviewEventHandler& h) { h.OnNodeAdded(treeview, sender, args); });
}

TOxaTreeview_NodeAddedEventArgs::TOxaTreeview_NodeAddedEventArgs(std::shared_ptr<IOxaTreeNode> node)
    : m_node(std::move(node)) {
  OXA_ASSERT(m_node);
}

// Null when the drag comes from something other than a tree view, or has no source.
IOxaTreeview* TOxaTreeview_DragArgsBase::SourceTreeview() const {
  auto* dragObject = dynamic_cast<IOxaTreeviewDragObject*>(m_source);
  return dragObject ? dragObject->GetTreeview() : nullptr;
}

// Null when the source holds no object lists, so those who take a drop test the result first. The
// same goes for MultiTypeObjects.
std::shared_ptr<IOxaSingleTypeObjectList> TOxaTreeview_DragArgsBase::SingleTypeObjects() const {
  auto* holder = dynamic_cast<IOxaObjectListHolder*>(m_source);
  return holder ? holder->GetSingleTypeObjectList() : nullptr;
}

std::shared_ptr<IOxaMultiTypeObjectList> TOxaTreeview_DragArgsBase::MultiTypeObjects() const {
  auto* holder = dynamic_cast<IOxaObjectListHolder*>(m_source);
  return holder ? holder->GetMultiTypeObjectList() : nullptr;
}

// ---- Node list ------------------------------------------------------------------------------------------

std::shared_ptr<IOxaTreeNode> TOxaTreeNodeList::GetItem(int index) {
  OXA_ASSERT(index >= 0 && index < Count());
  return m_items[size_t(index)];
}

void TOxaTreeNodeList::Add(std::shared_ptr<IOxaTreeNode> node) {
  OXA_ASSERT(node);
  m_items.push_back(std::move(node));
}

// ---- Tree view --------------------------------------------------------------------------------------------

TOxaTreeview::TOxaTreeview()
    : m_eventSystem(std::make_shared<TOxaTreeviewEventSystem>()), m_provider(GetGraphicSymbolProvider()) {
  // The symbol provider has to be set before the first tree view is made.
  OXA_ASSERT_MSG(m_provider, QStringLiteral("Ingen leverandør av grafiske symboler"));
}

TOxaTreeview::~TOxaTreeview() {
  // An exception that leaves a destructor ends the program, so a failure in the trace is swallowed
  // here.
  try {
    DebugWindow().Print(QStringLiteral("TOxaTreeview.Destroy"));
  } catch (...) {
  }
}

std::shared_ptr<IOxaTreeviewEventSystem> TOxaTreeview::GetEventSystem() {
  OXA_ASSERT(m_eventSystem);
  return m_eventSystem;
}

void TOxaTreeview::SetRootNodeType(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  OXA_ASSERT(nodeType);
  if (m_rootNode) m_rootNode->DeleteChildren();
  auto root = CreateRootNode(nodeType);
  OXA_ASSERT(root);
  // Reads the root's own children. Deeper levels are asked about for their expand buttons, but
  // their nodes are not made by this call.
  root->ReloadChildren();
}

// Updates nest. The focus is remembered by the outermost one alone, because that is the state
// FirePendingChangeNode compares with.
void TOxaTreeview::BeginUpdate() {
  if (m_updateCount == 0) m_focusedAtUpdateStart = GetFocusedNode();
  ++m_updateCount;
}

// Just counts down: the pending focus event is fired by FirePendingChangeNode, which does nothing
// until the count is back at zero. A call without its BeginUpdate fails the assertion.
void TOxaTreeview::EndUpdate() {
  --m_updateCount;
  OXA_ASSERT(m_updateCount >= 0);
}

void TOxaTreeview::FirePendingChangeNode() {
  if (m_updateCount > 0) return;
  // The remembered node and the pending flag are both taken out before the event is fired, since a
  // handler may start an update of its own that sets them anew.
  auto remembered = std::move(m_focusedAtUpdateStart);
  m_focusedAtUpdateStart.reset();
  if (!m_changeNodePending) return;
  m_changeNodePending = false;
  auto focused = GetFocusedNode();
  // A focus that moved from A to B and back to A during the update gives no event.
  if (focused != remembered) {
    TOxaTreeview_ChangeNodeEventArgs args(remembered, focused);
    GetEventSystem()->FireChangeNode(this, nullptr, &args, false);
  }
}

void TOxaTreeview::FocusNodeSilently(IOxaTreeNode* node) {
  OXA_ASSERT(node);
  // The flag is cleared again on both ways out. Setting the focus may raise no event, as when the
  // node already has it, and a flag left standing would swallow the next real change.
  m_changeNodeSuppressed = true;
  try {
    SetFocusedNode(node);
  } catch (...) {
    m_changeNodeSuppressed = false;
    throw;
  }
  m_changeNodeSuppressed = false;
}

// ---- Nodes --------------------------------------------------------------------------------------------------

// The values of one level's children query that its nodes read their properties from when they
// are first asked for them: the columns other than the id, the caption and the answer column, as
// the server's text. The level keeps the query's whole result, which came in one piece: a level of
// ten thousand rows is made without copying a value, and only the rows shown are ever read.
struct TOxaTreeLevelRows {
  // field is the column's index in the query's result, while id, caption and properties below are
  // positions in columns. Example: for the result NAME, NODE_ID, NODE_CAPTION the kept columns
  // have the fields 1, 2, 0, with id 0, caption 1 and properties 2.
  struct Column {
    int field;
    QString name;
    db::DataType type;
  };
  // The kept columns: the id and the caption first where they wait here, then the properties.
  std::vector<Column> columns;
  int id = -1;  // the positions of the id and the caption among them; -1: not kept
  int caption = -1;
  size_t properties = 0;  // the position of the first property among them
  // Shared by the nodes of the level: the result stays in memory as long as one of them still has
  // a value waiting in it.
  std::shared_ptr<const db::Query> rows;

  // A view without data is the database's null and gives an invalid QVariant. An empty text has
  // data and length zero, and goes through the conversion.
  QVariant Value(int row, size_t column) const {
    const std::string_view text = rows->result().text(row, columns[column].field);
    if (!text.data()) return {};
    return db::valueFromText(text.data(), int(text.size()), columns[column].type);
  }
  // Null gives an empty string here, so a null id is written as NULL in later queries.
  QString Text(int row, size_t column) const {
    const std::string_view text = rows->result().text(row, columns[column].field);
    return text.data() ? QString::fromUtf8(text.data(), qsizetype(text.size())) : QString();
  }
};

TOxaTreeNodeBase::TOxaTreeNodeBase(std::shared_ptr<IOxaTreeNodeType> nodeType) : m_nodeType(std::move(nodeType)) {
  OXA_ASSERT(m_nodeType);
}

// The first call fills the properties from the level's rows. m_properties is set after the loop,
// so an exception during a conversion leaves the values waiting and the next call starts afresh.
std::shared_ptr<IOxaProperties> TOxaTreeNodeBase::GetProperties() {
  if (!m_properties) {
    auto properties = CreateProperties();
    if (m_levelProperties)
      for (size_t c = m_levelRows->properties; c < m_levelRows->columns.size(); ++c)
        properties->SetValue(m_levelRows->columns[c].name, m_levelRows->Value(m_levelRow, c));
    m_properties = std::move(properties);
    m_levelProperties = false;
    ReleaseLevel();
  }
  return m_properties;
}

// The first call moves the id from the level's rows into the node; after that the node no longer
// needs the rows for it.
QString TOxaTreeNodeBase::GetID() {
  if (m_levelID) {
    m_id = m_levelRows->Text(m_levelRow, size_t(m_levelRows->id));
    m_levelID = false;
    ReleaseLevel();
  }
  return m_id;
}

// An id that is set replaces one still waiting in the level. Without clearing the flag, the next
// GetID would write the old id over it.
void TOxaTreeNodeBase::SetID(const QString& id) {
  m_id = id;
  m_levelID = false;
  ReleaseLevel();
}

// Gives the waiting caption away once and then answers false, so the caller has to keep the text
// it gets.
bool TOxaTreeNodeBase::TakeLevelCaption(QString* caption) {
  if (!m_levelCaption) return false;
  *caption = m_levelRows->Text(m_levelRow, size_t(m_levelRows->caption));
  m_levelCaption = false;
  ReleaseLevel();
  return true;
}

// Lets go of the level when neither id, caption nor properties wait in it. Callers clear their
// flag first; otherwise the node would hold on to the whole result.
void TOxaTreeNodeBase::ReleaseLevel() {
  if (!m_levelID && !m_levelCaption && !m_levelProperties) m_levelRows.reset();
}

// A symbol of the node's own goes before that of its type. -1 means no image.
int TOxaTreeNodeBase::GetImageIndex() {
  auto symbol = m_symbol ? m_symbol : m_nodeType->GetGraphicSymbol();
  if (!symbol) return -1;
  IOxaTreeview* treeview = GetTreeview();
  OXA_ASSERT(treeview);
  auto images = treeview->GetImageList();
  OXA_ASSERT(images);
  return images->FindImageIndex(symbol.get(), false);
}

void TOxaTreeNodeBase::SetGraphicSymbol(std::shared_ptr<IOXAGraphicSymbol> symbol) {
  m_symbol = std::move(symbol);
  Invalidate();
}

// Names the node's own symbol alone, so a node that shows its type's image gives an empty name.
QString TOxaTreeNodeBase::GetImageName() { return m_symbol ? m_symbol->GetName() : QString(); }

void TOxaTreeNodeBase::SetImageName(const QString& name) {
  // The same name in other letter case changes nothing and saves a lookup and a redraw. An empty
  // name, further down, takes the node back to its type's symbol.
  if (name.compare(GetImageName(), Qt::CaseInsensitive) == 0) return;
  if (name.isEmpty()) {
    m_symbol.reset();
  } else {
    auto provider = GetGraphicSymbolProvider();
    OXA_ASSERT(provider);
    m_symbol = provider->FindSymbol(name, true);
  }
  Invalidate();
}

int TOxaTreeNodeBase::GetTableID() {
  OXA_ASSERT(m_nodeType);
  return m_nodeType->GetTableID();
}

TOxaMetaData_Table* TOxaTreeNodeBase::GetTable() { return m_nodeType ? m_nodeType->GetTable() : nullptr; }

// The event arguments hold the node through a shared pointer, so it stays alive while the handlers
// run even if one of them deletes it from the tree.
void TOxaTreeNodeBase::AnnounceNode() {
  IOxaTreeview* treeview = GetTreeview();
  OXA_ASSERT(treeview);
  TOxaTreeview_NodeAddedEventArgs args(sharedOf(this));
  treeview->GetEventSystem()->FireNodeAdded(treeview, nullptr, &args);
}

void TOxaTreeNodeBase::MaybeFireChangeNodeEvent(const std::shared_ptr<IOxaTreeNode>& oldFocused,
                                                const std::shared_ptr<IOxaTreeNode>& newFocused) {
  DebugWindow().xBegin(QStringLiteral("TOxaTreeNodeBase.MaybeFireChangeNodeEvent"));
  DebugWindow().xEnd(QStringLiteral("TOxaTreeNodeBase.MaybeFireChangeNodeEvent"));
  // Focusing the focused node again is no change. A real change is sent unforced, so it waits if
  // the tree is being updated.
  if (oldFocused == newFocused) return;
  IOxaTreeview* treeview = GetTreeview();
  OXA_ASSERT(treeview);
  TOxaTreeview_ChangeNodeEventArgs args(oldFocused, newFocused);
  treeview->GetEventSystem()->FireChangeNode(treeview, nullptr, &args, false);
}

int TOxaTreeNodeBase::CreateChildren() {
  OXA_ASSERT(m_nodeType);
  const auto wait = TOxaWaitManager::CreateWait();
  const int before = ChildCount();
  IOxaTreeview* treeview = GetTreeview();
  OXA_ASSERT(treeview);
  int made = 0;
  treeview->BeginUpdate();
  try {
    // ReadChildren adds to this count each child whose expand button its own row decided. With ten
    // new children and ten settled, no further statement is run below.
    m_settledChildren = 0;
    const auto childTypes = m_nodeType->GetChildTypes();
    // The child types run in their sorted order, so children of one type stand together under the
    // node.
    for (int k = 0; k < childTypes->Count(); ++k) made += childTypes->GetItem(k)->CreateNodesUnder(this);
    // Children whose expand button came with their rows are left out; often that is all of them.
    if (m_settledChildren < ChildCount() - before) {
      std::vector<std::shared_ptr<IOxaTreeNode>> added;
      added.reserve(size_t(std::max(0, ChildCount() - before - m_settledChildren)));
      for (int i = before; i < ChildCount(); ++i) {
        auto child = GetChild(i);
        auto* base = dynamic_cast<TOxaTreeNodeBase*>(child.get());
        // Nodes of another implementation cannot tell how they were made, so they are asked about
        // like the unsettled ones.
        if (!base || !base->m_madeWithHasChildren) added.push_back(std::move(child));
      }
      SetHasChildrenOf(added);
    }
    m_settledChildren = 0;
  } catch (...) {
    // A failure while ending the update must not hide the exception that brought us here.
    try {
      treeview->EndUpdate();
    } catch (...) {
    }
    throw;
  }
  treeview->EndUpdate();
  return made;
}

// Decides the expand buttons of many nodes with few statements. Within a group of one node type
// the child types are tried in order; a node leaves "pending" at its first yes, and one that gets
// a no from all child types ends without a button. ComputeHasChildren follows the same rules for a
// single node, so a change to them belongs in both.
void TOxaTreeNodeBase::SetHasChildrenOf(const std::vector<std::shared_ptr<IOxaTreeNode>>& children) {
  // Children of one node type, in order of first appearance.
  std::vector<std::pair<IOxaTreeNodeType*, std::vector<IOxaTreeNode*>>> groups;
  for (const auto& child : children) {
    IOxaTreeNodeType* type = child->GetNodeType().get();
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == type; });
    if (it == groups.end()) {
      // Sized for all at once: a level of ten thousand nodes must not grow it step by step.
      groups.push_back({type, {}});
      groups.back().second.reserve(children.size());
      groups.back().second.push_back(child.get());
    } else {
      it->second.push_back(child.get());
    }
  }
  for (auto& [type, nodes] : groups) {
    OXA_ASSERT(type);
    std::vector<char> answer(nodes.size(), 0);
    std::vector<size_t> pending;
    pending.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      // A node that already has children needs no question.
      if (nodes[i]->ChildCount() > 0) answer[i] = 1;
      else pending.push_back(i);
    }
    const auto childTypes = type->GetChildTypes();
    for (int k = 0; k < childTypes->Count() && !pending.empty(); ++k) {
      const auto childType = childTypes->GetItem(k);
      // Answers that came with the nodes' own rows are taken, once.
      std::vector<size_t> known;
      std::vector<size_t> unknown;
      known.reserve(pending.size());
      unknown.reserve(pending.size());
      for (size_t i : pending) {
        auto* base = dynamic_cast<TOxaTreeNodeBase*>(nodes[i]);
        if (base && base->m_answeredChildType == childType.get()) {
          base->m_answeredChildType = nullptr;
          if (base->m_answeredHasChildren) answer[i] = 1;
          else known.push_back(i);
        } else {
          unknown.push_back(i);
        }
      }
      // The noes that came with the rows cover all the nodes still waiting, so this child type
      // costs no statement.
      if (unknown.empty()) {
        pending.swap(known);
        continue;
      }
      // Nodes with a known no are left out of the question about this child type, but return to
      // "pending" below, as the next child type may still give a yes.
      pending.swap(unknown);
      // The factory follows from the parent's type (its relation) or the child type's handler:
      // the same for every node of the group.
      const auto factory = childType->GetChildFactory(nodes[pending.front()]);
      std::vector<size_t> still;
      if (!factory) {
        for (size_t i : pending) answer[i] = 1;  // a static child will appear
      } else if (auto relation = std::dynamic_pointer_cast<IOxaTreeNodeTypeRelation>(factory);
                 relation && pending.size() > 1 && !relation->GetHasChildrenQuery().isEmpty()) {
        // The cast above tells a factory that asks by a query from a handler, which answers in its
        // own way. A single node goes directly to HasChildren, where one statement does anyway.
        std::vector<IOxaTreeNode*> asked;
        for (size_t i : pending) asked.push_back(nodes[i]);
        std::vector<char> yes;
        if (HasRowsForQueryBatch(relation->GetHasChildrenQuery(), asked, yes)) {
          for (size_t p = 0; p < pending.size(); ++p) {
            if (yes[p]) answer[pending[p]] = 1;
            else still.push_back(pending[p]);
          }
        } else {
          // The nodes could not be asked together, so the same question is put for one node at a
          // time.
          for (size_t i : pending) {
            if (factory->HasChildren(nodes[i], childType.get())) answer[i] = 1;
            else still.push_back(i);
          }
        }
      } else {
        for (size_t i : pending) {
          if (factory->HasChildren(nodes[i], childType.get())) answer[i] = 1;
          else still.push_back(i);
        }
      }
      // The known noes go back in and the order of the nodes is restored: with 0 and 4 still
      // waiting and 1 and 3 known, the next child type gets 0, 1, 3, 4.
      still.insert(still.end(), known.begin(), known.end());
      std::sort(still.begin(), still.end());
      pending.swap(still);
    }
    // Set once per node at the end, after all child types, so a button does not flicker between
    // answers.
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->SetHasChildren(answer[i] != 0);
  }
}

// False means that the nodes could not be asked together; "yes" is then left as it was and the
// caller asks one by one. On true it has one entry per node, in the order of "nodes".
bool TOxaTreeNodeBase::HasRowsForQueryBatch(const QString& query, const std::vector<IOxaTreeNode*>& nodes,
                                            std::vector<char>& yes) {
  // One statement for all: the query under EXISTS for each id of an array, the ids cast to the
  // type of the column they were read from, which is what a quoted id becomes where it stands.
  // Nodes of other services or ids of other types are asked one by one.
  OXA_ASSERT(!nodes.empty());
  auto services = nodes.front()->GetDBServices();
  OXA_ASSERT(services);
  unsigned int oid = 0;
  QStringList ids;
  for (size_t i = 0; i < nodes.size(); ++i) {
    auto* base = dynamic_cast<TOxaTreeNodeBase*>(nodes[i]);
    // The statement runs on one services object and casts all ids to one type, so the first node
    // sets both and the others must match it.
    if (!base || nodes[i]->GetDBServices() != services) return false;
    if (i == 0) oid = base->IDTypeOid();
    else if (base->IDTypeOid() != oid) return false;
    ids << nodes[i]->GetID();
  }
  const QString sql = TreeviewHasChildrenBatchSQL(query, ids, oid);
  QStringList found;
  try {
    const auto rows = openRows(*services, sql, Sql::Stored);
    for (; !rows->eof(); rows->next()) found << rows->fieldAsString(0);
  } catch (const EAbort&) {
    // An abort or a failed assertion says nothing about the query, so it goes on to the caller and
    // does not set off one statement per node.
    throw;
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception& e) {
    // A query that cannot stand under EXISTS, or that takes the id as another type: asked one by one.
    DebugWindow().Warning(QStringLiteral("Har-barn-query kunne ikke spørres for flere noder samlet: ") + e.message());
    return false;
  }
  yes.assign(nodes.size(), 0);
  for (const QString& n : std::as_const(found)) {
    // Positions count from 1: "3" marks yes[2]. Text that is not a number converts to 0, becomes
    // index -1 and is ignored.
    const int index = n.toInt() - 1;
    if (index >= 0 && index < int(nodes.size())) yes[size_t(index)] = 1;
  }
  return true;
}

// Asks for this node alone, with at most one has-children call per child type, and stops at the
// first yes. Answers that came with the node's row are not used here; the factories are asked
// directly.
bool TOxaTreeNodeBase::ComputeHasChildren() {
  if (ChildCount() > 0) return true;
  OXA_ASSERT(m_nodeType);
  const auto childTypes = m_nodeType->GetChildTypes();
  for (int k = 0; k < childTypes->Count(); ++k) {
    const auto childType = childTypes->GetItem(k);
    const auto factory = childType->GetChildFactory(this);
    if (!factory) return true;
    if (factory->HasChildren(this, childType.get())) return true;
  }
  return false;
}

namespace {
// The alias that TreeviewChildrenWithAnswerSQL gives the answer and ReadChildren looks for; it is
// kept out of the nodes' properties.
const QString kAnswerColumn = QStringLiteral("OXA_HAR_BARN");

// The children's first child type when the children query can answer, row by row, whether each
// child has children of it: that type's relation is asked by a has-children query.
IOxaTreeNodeType* answerableChildTypeOf(IOxaTreeNodeType* childType, QString* hasChildrenQuery) {
  const auto grandTypes = childType->GetChildTypes();
  if (!grandTypes || grandTypes->Count() == 0) return nullptr;
  const auto grandType = grandTypes->GetItem(0);
  const auto relation = childType->FindChildRelation(grandType.get());
  // All three are needed. Without a relation or its factory, the child is static or made by a
  // handler, which SQL cannot answer for. Without a has-children query the answer is yes with
  // nothing to ask.
  if (!relation || !relation->AsChildFactory() || relation->GetHasChildrenQuery().trimmed().isEmpty()) return nullptr;
  *hasChildrenQuery = relation->GetHasChildrenQuery();
  // The raw pointer stays good after the local shared pointer is gone, because the system's own
  // list owns the node types.
  return grandType.get();
}

// Trims again after each semicolon, so "select 1 ; ;" also comes out as "select 1". The text is
// placed inside parentheses, where a semicolon is a syntax error.
QString withoutTrailingSemicolons(const QString& sql) {
  QString out = sql.trimmed();
  while (out.endsWith(QLatin1Char(';'))) {
    out.chop(1);
    out = out.trimmed();
  }
  return out;
}
}  // namespace

QString TreeviewChildrenWithAnswerSQL(const QString& childrenSql, const QString& hasChildrenQuery) {
  // The result has the form: select oxa_barn.*, exists (H) as OXA_HAR_BARN from (C) oxa_barn. In H
  // the parent id becomes the row's own node_id. C arrives with its placeholders already replaced
  // and is not scanned again, so the id values in it stay as they are.
  const QString inner = ReplaceTreeviewPlaceholders(withoutTrailingSemicolons(hasChildrenQuery),
                                                    {{kParentID, QStringLiteral("(oxa_barn.node_id)")}});
  // The closing parentheses on lines of their own: a query may end with a comment.
  return QStringLiteral("select oxa_barn.*, exists (") + inner + QStringLiteral("\n) as ") + kAnswerColumn +
         QStringLiteral(" from (") + withoutTrailingSemicolons(childrenSql) + QStringLiteral("\n) oxa_barn");
}

int TOxaTreeNodeBase::CreateChildrenFromQuery(const QString& query, std::shared_ptr<IOxaTreeNodeType> childType) {
  OXA_ASSERT(childType);
  // This node's id is the parent id of the children being read.
  const QString sql = ReplaceTreeviewPlaceholders(query, {{kParentID, TreeviewSqlLiteral(GetID())}});
  auto services = GetDBServices();
  OXA_ASSERT(services);
  // Each child's expand button in the same statement as the children: the has-children query of
  // the children's first child type under EXISTS for each row, the row's own id (of its own
  // column type) in place of the parent id. A children query that does not name its id column
  // NODE_ID, or an id the has-children query cannot compare, is read alone, and the children are
  // asked as a level afterwards.
  QString hasChildrenQuery;
  if (IOxaTreeNodeType* answered = answerableChildTypeOf(childType.get(), &hasChildrenQuery)) {
    try {
      // The stored query goes along beside the SQL that is run: it is the text shown if a column
      // is missing.
      return ReadChildren(*services, TreeviewChildrenWithAnswerSQL(sql, hasChildrenQuery), query, childType, answered);
    } catch (const EAbort&) {
      throw;
    } catch (const EAssertionFailed&) {
      throw;
    } catch (const Exception& e) {
      // ReadChildren has removed the nodes it made before it threw, so the plain read below starts
      // from the same children and none appears twice.
      DebugWindow().Warning(QStringLiteral("Barn-query kunne ikke svare for barnas barn: ") + e.message());
    }
  }
  return ReadChildren(*services, sql, query, childType, nullptr);
}

namespace {
// A column's value as text: read straight from the server's text where that is what the query
// would give.
QString textOf(const db::Query& rows, int column, bool plain) {
  // "plain" has to come from isPlainText for the column's own type; a null gives an empty string
  // in the direct reading.
  if (!plain) return rows.fieldAsString(column);
  const std::string_view text = rows.fieldText(column);
  return text.data() ? QString::fromUtf8(text.data(), qsizetype(text.size())) : QString();
}

// Blobs and booleans take the slower way through fieldAsString, because the server has its own way
// of writing them: PostgreSQL sends a boolean as t or f.
bool isPlainText(db::DataType type) { return type != db::DataType::Blob && type != db::DataType::Boolean; }
}  // namespace

int TOxaTreeNodeBase::ReadChildren(IOxaDBServices& services, const QString& sql, const QString& query,
                                   const std::shared_ptr<IOxaTreeNodeType>& childType, IOxaTreeNodeType* answered) {
  // Children before this index come from earlier child types and are left alone. Those after it
  // belong to this read, which is all or nothing: on a failure they are removed again.
  const int before = ChildCount();
  // An answer of the row settles the child's expand button when the answered type is its only
  // child type; otherwise a no leaves the other child types to be asked.
  const auto grandTypes = childType->GetChildTypes();
  const bool answerSettles = answered && grandTypes && grandTypes->Count() == 1;
  // What is the same for every row is found once for the level, from its first row: the columns,
  // the property columns and their names, and the id's column type. A level may have ten thousand
  // rows; the nodes are made as the rows arrive, and each reads its properties from the level's
  // values when it is asked for them.
  struct Level {
    bool ready = false;
    NodeColumns columns;
    int answerColumn = -1;
    bool answerIsBoolean = false;
    bool plainCaption = true;
    bool plainID = true;
    unsigned int idTypeOid = 0;
    std::shared_ptr<TOxaTreeLevelRows> values;
    int settled = 0;
  } level;
  // The rows, which the level keeps for its nodes' values.
  std::shared_ptr<db::Query> childRows;
  // Needs childRows to be set, since the level takes its share of the query here.
  auto setUp = [&](const db::Query& rows) {
    level.columns = nodeColumns(rows, query, childType.get());
    level.answerColumn = answered ? rows.fieldIndex(kAnswerColumn) : -1;
    level.answerIsBoolean = level.answerColumn >= 0 && rows.fieldType(level.answerColumn) == db::DataType::Boolean;
    level.plainCaption = isPlainText(rows.fieldType(level.columns.caption));
    level.plainID = isPlainText(rows.fieldType(level.columns.id));
    level.idTypeOid = rows.fieldTypeOid(level.columns.id);
    // The id and the caption wait with the properties where they are text as the server sent it.
    auto values = std::make_shared<TOxaTreeLevelRows>();
    if (level.plainID) {
      values->id = int(values->columns.size());
      values->columns.push_back({level.columns.id, QString(), db::DataType::Text});
    }
    if (level.plainCaption) {
      values->caption = int(values->columns.size());
      values->columns.push_back({level.columns.caption, QString(), db::DataType::Text});
    }
    values->properties = values->columns.size();
    for (int f = 0; f < rows.fieldCount(); ++f)
      if (f != level.columns.id && f != level.columns.caption && f != level.answerColumn)
        values->columns.push_back({f, rows.fieldName(f), rows.fieldType(f)});
    // Nodes ask for their values by row number, so it does not matter to them that the query's
    // current row moves on.
    values->rows = childRows;
    // With nothing to wait for, as when both id and caption need converting and there are no other
    // columns, the nodes hold no level at all.
    if (!values->columns.empty()) level.values = std::move(values);
    level.ready = true;
  };
  auto addRow = [&](db::Query& rows) {
    if (!level.ready) setUp(rows);
    TOxaTreeNodeBase* base = AddChildNode(childType);
    IOxaTreeNode* node = base;
    TOxaTreeLevelRows* values = level.values.get();
    // Waiting values are read when the properties are first created. A node that already has its
    // properties by now would never fetch them, so it takes the other branch and gets everything
    // set at once.
    if (values && !base->m_properties) {
      base->m_levelRows = level.values;
      base->m_levelRow = rows.currentRow();
      base->m_levelID = values->id >= 0;
      base->m_levelCaption = values->caption >= 0;
      base->m_levelProperties = values->properties < values->columns.size();
    } else {
      // From here null means that nothing waits and all values are set directly.
      values = nullptr;
    }
    // A caption or id that needs converting is set now, while the query stands on its row.
    if (!values || values->caption < 0) node->SetCaption(textOf(rows, level.columns.caption, level.plainCaption));
    if (!values || values->id < 0) node->SetID(textOf(rows, level.columns.id, level.plainID));
    base->m_idTypeOid = level.idTypeOid;
    if (!values && level.values && level.values->properties < level.values->columns.size()) {
      const auto properties = node->GetProperties();
      for (size_t c = level.values->properties; c < level.values->columns.size(); ++c)
        properties->SetValue(level.values->columns[c].name, rows.field(level.values->columns[c].field));
    }
    if (level.answerColumn >= 0) {
      // PostgreSQL sends the boolean as t or f. If the column was read as another type, the text
      // "1" is the yes.
      const bool yes = level.answerIsBoolean ? rows.fieldText(level.answerColumn).substr(0, 1) == "t"
                                             : rows.fieldAsString(level.answerColumn) == u"1";
      if (yes || answerSettles) {
        node->SetHasChildren(yes);
        base->m_madeWithHasChildren = true;
        ++level.settled;
      } else {
        // A no for the first of several child types is remembered, so that SetHasChildrenOf asks
        // just about the others. With child types A and B, a no for A leaves only B to be asked.
        base->m_answeredChildType = answered;
        base->m_answeredHasChildren = false;
      }
    }
  };
  try {
    // The children's query is kept in the database: it runs read-only, and its rows come whole.
    childRows = openRows(services, sql, Sql::Stored);
    for (childRows->setCurrentRow(0); !childRows->eof(); childRows->next()) addRow(*childRows);
    // An empty result is set up too, so a query without an id or caption column is reported also
    // when the parent has no children.
    if (!level.ready) setUp(*childRows);
  } catch (...) {
    DropChildrenFrom(before);
    throw;
  }
  // Added after the whole read has succeeded, so a first try that failed does not count its
  // children as settled.
  m_settledChildren += level.settled;
  // Those who listen for added nodes hear of them once the rows are read, when the session is
  // free for what they may ask of it.
  IOxaTreeview* treeview = GetTreeview();
  OXA_ASSERT(treeview);
  const auto events = treeview->GetEventSystem();
  const auto* ownEvents = dynamic_cast<const TOxaTreeviewEventSystem*>(events.get());
  // The known event system can tell that nobody listens, which saves going through a long level.
  // Any other event system is told in every case.
  if (!ownEvents || ownEvents->HandlerCount() > 0)
    for (int i = before; i < ChildCount(); ++i)
      if (auto* base = dynamic_cast<TOxaTreeNodeBase*>(GetChild(i).get())) base->AnnounceNode();
  return ChildCount() - before;
}

// The shared pointer from AddChild is let go here; the returned pointer relies on the parent
// holding its child.
TOxaTreeNodeBase* TOxaTreeNodeBase::AddChildNode(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  auto* node = dynamic_cast<TOxaTreeNodeBase*>(AddChild(std::move(nodeType)).get());
  OXA_ASSERT_MSG(node, QStringLiteral("Treets noder er ikke av samme slag"));
  return node;
}

// Goes from the last child down, so the positions of the children to be kept do not move.
void TOxaTreeNodeBase::DropChildrenFrom(int first) {
  while (ChildCount() > first) DeleteChild(GetChild(ChildCount() - 1).get(), false);
}

bool TOxaTreeNodeBase::HasRowsForQuery(const QString& query) {
  const QString sql = ReplaceTreeviewPlaceholders(query, {{kParentID, TreeviewSqlLiteral(GetID())}});
  auto services = GetDBServices();
  OXA_ASSERT(services);
  // Any row is a yes, whatever it holds. A query such as "select count(*)" thus answers yes also
  // when the count is 0, just as it does under EXISTS.
  return openRows(*services, sql, Sql::Stored)->rowsProcessed() > 0;
}

void TOxaTreeNodeBase::RefreshNode() {
  auto parent = GetParent();
  // A root cannot be refreshed: the query belongs to the relation between a parent's type and this
  // one.
  OXA_ASSERT(parent);
  const QString names = parent->GetNodeType()->GetName() + QStringLiteral(" og ") + m_nodeType->GetName();
  auto relation = parent->GetNodeType()->FindChildRelation(m_nodeType.get());
  if (!relation)
    RaiseInternalError(
        QStringLiteral("Problem under treenode.RefreshNode: Klarte ikke finne relasjon mellom nodetypene: ") + names);
  if (relation->GetRefreshQuery().isEmpty())
    RaiseInternalError(
        QStringLiteral("Problem under treenode.RefreshNode: Ingen refresh-query på relasjon mellom nodetypene: ") +
        names);
  const QString sql = ReplaceTreeviewPlaceholders(relation->GetRefreshQuery(),
                                                  {{kParentID, TreeviewSqlLiteral(parent->GetID())},
                                                   {kID, TreeviewSqlLiteral(GetID())}});
  auto services = GetDBServices();
  OXA_ASSERT(services);
  auto rows = openRows(*services, sql, Sql::Stored);
  // With no row the error comes before the node is touched, so it keeps its old caption, id and
  // properties.
  if (rows->rowCount() == 0)
    RaiseInternalError(QStringLiteral("Problem under treenode.RefreshNode: Refresh-query ga ingen rader, skulle ha "
                                      "gitt én rad: ") +
                       kCrLf + kCrLf + sql);
  const NodeColumns columns = nodeColumns(*rows, sql, m_nodeType.get());
  // Properties that the refresh query has no column for keep their values. The first row is taken
  // in before a result of several rows is reported as an error.
  copyRow(*rows, 0, columns, *this, &m_idTypeOid);
  if (rows->rowCount() > 1)
    RaiseInternalError(QStringLiteral("Problem under treenode.RefreshNode: Refresh-query ga multiple rader: ") + kCrLf +
                       kCrLf + sql);
}

void TOxaTreeNodeBase::ReloadChildren() {
  IOxaTreeview* treeview = GetTreeview();
  OXA_ASSERT(treeview);
  // Read before the children go, since deleting them may collapse the node.
  const bool expanded = IsExpanded();
  // CreateChildren begins an update of its own. This outer one joins the deletion and the reading,
  // so a focus change is judged across both.
  treeview->BeginUpdate();
  try {
    DeleteChildren();
    CreateChildren();
    if (expanded) SetExpanded(true);
  } catch (...) {
    try {
      treeview->EndUpdate();
    } catch (...) {
    }
    throw;
  }
  treeview->EndUpdate();
}

void TOxaTreeNodeBase::FocusSilently() {
  auto* treeview = dynamic_cast<IOxaTreeview_Internal*>(GetTreeview());
  OXA_ASSERT(treeview);
  treeview->FocusNodeSilently(this);
}

void TOxaTreeNodeBase::Delete() {
  // A root has no parent to take it out of, so deleting it empties it.
  if (auto parent = GetParent()) parent->DeleteChild(this, true);
  else DeleteChildren();
}

void TOxaTreeNodeBase::DeleteChildren() { Internal_DeleteChildren(true); }

// Marks the node and everything below it. The flag is set before going down, and a node already
// marked ends the walk, as its subtree was marked with it.
void TOxaTreeNodeBase::MarkDeleted() {
  if (m_deleted) return;
  m_deleted = true;
  MarkChildrenDeleted();
}

void TOxaTreeNodeBase::MarkChildrenDeleted() {
  for (int i = 0; i < ChildCount(); ++i) internalOf(GetChild(i).get())->MarkDeleted();
}

// A deleted node can live on through shared pointers held elsewhere. This turns its further use
// into an internal error in place of silent work on a node that is out of the tree.
void TOxaTreeNodeBase::VerifyNotDeleted() {
  if (m_deleted)
    RaiseInternalError(QStringLiteral("Trenode brukes, men som er slettet"),
                       QStringLiteral("TOxaTreeNodeBase.VerifyNotDeleted"));
}

}  // namespace oxa
