/*
 * Keeps an in-memory model of database tables with their fields, foreign keys and categories, and
 * answers lookups on it. The model owns tables, keys and categories; the lists in tables and
 * categories hold plain pointers into it, so those lists may not outlive it. Tables and keys are
 * inserted in name order, which lets a lookup by name bisect, while lookups by id use a map
 * rebuilt after a change. A field starts with little more than name and id; the first getter that
 * needs more makes its table read the full rows of all its fields. Creating a model also makes it
 * the current one.
 */
#include "OXA_MetaDataModel.h"

#include "L1DebugWindow.h"
#include "L1String.h"
#include "OXA_Basis.h"
#include "OXA_GraphicSymbols_Imp.h"
#include "OXA_Treeview.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace oxa {

namespace {

// A shared owner: a model stays alive here after its creator lets go, until another model is
// created or FinalizeOXA_MetaData runs.
std::shared_ptr<IOXAMetaData> g_currentModel;

bool sameText(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

}  // namespace

// Returned by reference so that a caller can put a service in. It is made at the first call and is
// null until then assigned.
std::shared_ptr<IOxaReportService>& ReportServiceReference() {
  static std::shared_ptr<IOxaReportService> service;
  return service;
}

// The makers have to be filled in before a model is created, since the constructor and Create ask
// for them once. An empty maker leaves its part of the model null.
TOxaMetaDataPartMakers& MetaDataPartMakers() {
  static TOxaMetaDataPartMakers makers;
  return makers;
}

std::shared_ptr<IOXAMetaData> GetCurrentMetaData() { return g_currentModel; }

// Gives up this reference only: a model that someone else still holds lives on, but
// GetCurrentMetaData returns null from here.
void FinalizeOXA_MetaData() { g_currentModel.reset(); }

// TOxaMetaData_ImageInfoForField ----------------------------------------------------------------------------

bool TOxaMetaData_ImageInfoForField::HasFormat(const QString& name) const { return sameText(m_format, name); }

// TOxaMetaData_Key ------------------------------------------------------------------------------------------

void TOxaMetaData_Key::SetFromText(const QString& primaryKeyField) {
  // The text is taken whole as one field name, never split. An empty text leaves a key without
  // fields, for which GetSinglePrimaryKeyField returns null.
  m_fieldNames.clear();
  if (!primaryKeyField.isEmpty()) m_fieldNames.append(primaryKeyField);
}

// TOxaMetaData_Field ----------------------------------------------------------------------------------------

TOxaMetaData_Field::TOxaMetaData_Field(TOxaMetaData_Table* table, const QString& name) : m_name(name), m_table(table) {
  // The getters follow m_table without testing it, so a field cannot exist without a table.
  OXA_ASSERT(table);
}

// The field owns the info. A second call frees the first one, and pointers handed out earlier then
// dangle.
TOxaMetaData_ImageInfoForField* TOxaMetaData_Field::CreateImageInfo() {
  m_imageInfo = std::make_unique<TOxaMetaData_ImageInfoForField>();
  return m_imageInfo.get();
}

// The flag belongs to the table, so the first getter called on one field fills in all fields of
// that table with a single query. After a read that failed the flag is still set, and the getters
// return whatever the members held before.
void TOxaMetaData_Field::EnsureFieldInfoRead() const {
  if (!m_table->IsFieldInfoRead()) m_table->ReadFieldMetaData();
}

// This getter and those like it may run a query on the first call, so the table needs a model with
// an open connection by then.
int TOxaMetaData_Field::GetDataLength() const {
  EnsureFieldInfoRead();
  return m_dataLength;
}

TFieldType TOxaMetaData_Field::GetFieldType() const {
  EnsureFieldInfoRead();
  return m_fieldType;
}

QString TOxaMetaData_Field::GetDataTypeName() const {
  EnsureFieldInfoRead();
  return m_dataType;
}

int TOxaMetaData_Field::GetDefaultWidth() const {
  EnsureFieldInfoRead();
  return m_defaultWidth;
}

QString TOxaMetaData_Field::GetDisplayName() const {
  EnsureFieldInfoRead();
  return m_displayName;
}

bool TOxaMetaData_Field::IsIgnored() const {
  EnsureFieldInfoRead();
  return m_ignored;
}

bool TOxaMetaData_Field::IsContextField() const {
  EnsureFieldInfoRead();
  return m_contextField;
}

bool TOxaMetaData_Field::IncludeInCopying() const {
  EnsureFieldInfoRead();
  return m_includeInCopying;
}

QString TOxaMetaData_Field::GetPopupQuery() const {
  EnsureFieldInfoRead();
  return m_popupQuery;
}

// Within 0 to 2, which ReadFromDataset asserts when it takes the value from the row.
quint8 TOxaMetaData_Field::GetPopupType() const {
  EnsureFieldInfoRead();
  return m_popupType;
}

bool TOxaMetaData_Field::ER_OBLIGATORISK() const {
  EnsureFieldInfoRead();
  return m_required;
}

TEditCharCase TOxaMetaData_Field::GetCharCase() const {
  EnsureFieldInfoRead();
  return m_charCase;
}

// Not the number in the database: ReadFromDataset stores 0 for both 0 and 1, and one less for the
// rest, so 2 becomes 1 and 3 becomes 2.
quint8 TOxaMetaData_Field::GetDefaultSearchType() const {
  EnsureFieldInfoRead();
  return m_defaultSearchType;
}

QString TOxaMetaData_Field::BESKRIVELSE_KORT() const {
  EnsureFieldInfoRead();
  return m_shortDescription;
}

int TOxaMetaData_Field::SORTERINGSNR() const {
  EnsureFieldInfoRead();
  return m_sortNumber;
}

bool TOxaMetaData_Field::IsTextField() const {
  // Of the text types of data sets, the type names of the metadata give these three.
  switch (GetFieldType()) {
    case ftString:
    case ftMemo:
    case ftOraClob: return true;
    default: return false;
  }
}

// The order decides: a context field that is also a text field gets "(K)", not "(%)".
QString TOxaMetaData_Field::GetMarker() const {
  if (IsContextField()) return QStringLiteral("(K)");
  if (IsTextField()) return QStringLiteral("(%)");
  return {};
}

// Without a marker the name comes back with no trailing space; a text field shown as "Navn"
// becomes "Navn (%)".
QString TOxaMetaData_Field::GetDisplayNameWithMarker() const {
  const QString marker = GetMarker();
  if (marker.isEmpty()) return GetDisplayName();
  return GetDisplayName() + QLatin1Char(' ') + marker;
}

// Zero and negative widths count as not set; a null column is read as 0 and so ends up here too.
bool TOxaMetaData_Field::HasDefaultWidth() const { return GetDefaultWidth() > 0; }

// Asks without causing a read, unlike the getters above.
bool TOxaMetaData_Field::IsFieldInfoRead() const { return m_table->IsFieldInfoRead(); }

// TOxaMetaData_TableCategory -------------------------------------------------------------------------------

TOxaMetaData_TableCategory* TOxaMetaData_TableCategory::GetSubCategory(int index) const {
  OXA_ASSERT(index >= 0 && index < SubCategoryCount());
  return m_subCategories[index];
}

TOxaMetaData_Table* TOxaMetaData_TableCategory::GetTable(int index) const {
  OXA_ASSERT(index >= 0 && index < TableCount());
  return m_tables[index];
}

// Looks at the category's own tables first and then goes down depth first, stopping at the first
// table found. The recursion ends only because the categories form a tree.
bool TOxaMetaData_TableCategory::HasTables() const {
  if (!m_tables.empty()) return true;
  for (const TOxaMetaData_TableCategory* sub : m_subCategories)
    if (sub->HasTables()) return true;
  return false;
}

// Stores a plain pointer, as the model owns the categories. The parent of the added category is
// not set here: BuildCategoryHierarchy calls SetParent itself.
void TOxaMetaData_TableCategory::AddSubCategory(TOxaMetaData_TableCategory* category) {
  OXA_ASSERT(category);
  m_subCategories.push_back(category);
}

void TOxaMetaData_TableCategory::AddTable(TOxaMetaData_Table* table) {
  OXA_ASSERT(table);
  m_tables.push_back(table);
}

void TOxaMetaData_TableCategory::SortTables() {
  // Each name in upper case once, not once per comparison: a sort compares each table many times.
  const QLocale locale = QLocale::system();
  // The pointer travels with its two sort values, so the order can be written back once sorting is
  // done.
  struct Entry {
    int sortNumber;
    QString upper;
    TOxaMetaData_Table* table;
  };
  std::vector<Entry> entries;
  entries.reserve(m_tables.size());
  for (TOxaMetaData_Table* t : m_tables) entries.push_back({t->SORTERINGSNR(), locale.toUpper(t->DISPLAY_NAVN()), t});
  // Sort number first, then upper-case name compared by character code. Tables (2, "A"), (1, "b"),
  // (1, "a") come out as a, b, A. Being stable, the sort leaves tables that tie on both in the
  // order they were added.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.sortNumber != b.sortNumber) return a.sortNumber < b.sortNumber;
    return QString::compare(a.upper, b.upper, Qt::CaseSensitive) < 0;
  });
  // There is one entry per table, so the slots are overwritten in place and none is left over.
  for (size_t i = 0; i < entries.size(); ++i) m_tables[i] = entries[i].table;
}

// Field pairs and key lists ----------------------------------------------------------------------------------

std::shared_ptr<IOxaMetaData_FieldPair> TOxaMetaData_FieldPairs::GetPair(int index) {
  OXA_ASSERT(index >= 0 && index < m_pairs.size());
  return m_pairs.at(index);
}

// Returns the index of the new pair, 0 for the first, which GetPair accepts.
int TOxaMetaData_FieldPairs::Add(std::shared_ptr<IOxaMetaData_FieldPair> pair) {
  OXA_ASSERT(pair);
  m_pairs.append(std::move(pair));
  return int(m_pairs.size()) - 1;
}

int TOxaMetaData_FieldPairs::AddNew(TOxaMetaData_Field* fromField, TOxaMetaData_Field* toField,
                                    std::shared_ptr<IOxaMetaData_FieldPair>& pair) {
  // The caller's pointer and the list share the same pair. The fields are not tested: the reading
  // of a foreign key adds the pair first, then throws if either field is null, and the whole key
  // is dropped.
  pair = std::make_shared<TOxaMetaData_FieldPair>(fromField, toField);
  return Add(pair);
}

TOxaMetaData_ForeignKey* TOxaMetaData_ForeignKeys::GetForeignKey(int index) {
  OXA_ASSERT(index >= 0 && index < m_keys.size());
  return m_keys.at(index);
}

// The list does not own the key. The same pointer sits in the lists of both tables it joins, while
// the model holds the owning one.
int TOxaMetaData_ForeignKeys::Add(TOxaMetaData_ForeignKey* key) {
  OXA_ASSERT(key);
  m_keys.append(key);
  return int(m_keys.size()) - 1;
}

// TOxaMetaData_ForeignKey ------------------------------------------------------------------------------------

TOxaMetaData_ForeignKey::TOxaMetaData_ForeignKey(TOXAMetaData* model)
    : m_model(model), m_pairs(std::make_shared<TOxaMetaData_FieldPairs>()) {}

QString TOxaMetaData_ForeignKey::Describe() const {
  // The texts go in through one call with several arguments, which replaces all places in a single
  // pass. Chained calls would take a "%4" inside a name for a place to fill. A missing table
  // prints as empty text.
  return QStringLiteral("ID: %1 Navn: %2 DisplayNavn: %3, FraTabell: %4 TilTabell: %5 BrukInvers: %6")
      .arg(m_id)
      .arg(m_name, m_displayName, m_fromTable ? m_fromTable->NAVN() : QString(),
           m_toTable ? m_toTable->NAVN() : QString(), m_useInverse ? QStringLiteral("Ja") : QStringLiteral("Nei"));
}

void TOxaMetaData_ForeignKey::AddFieldPair(TOxaMetaData_Field* fromField, TOxaMetaData_Field* toField,
                                           std::shared_ptr<IOxaMetaData_FieldPair>& pair) {
  m_pairs->AddNew(fromField, toField, pair);
}

// Null when there is no model, when no shared pointer owns it, or when its destruction has begun,
// because the weak pointer can no longer be locked then.
std::shared_ptr<IOXAMetaData> TOxaMetaData_ForeignKey::GetMetaData() const {
  return m_model ? std::shared_ptr<IOXAMetaData>(m_model->weak_from_this().lock()) : nullptr;
}

// TOxaMetaData_ForeignKeysToRelatedTables ---------------------------------------------------------------------

void TOxaMetaData_ForeignKeysToRelatedTables::Add(TOxaMetaData_Table* related,
                                                  std::shared_ptr<IOxaMetaData_ForeignKeys> keys) {
  OXA_ASSERT(related);
  // The id is copied into the entry. Giving the table another id afterwards would not move the
  // entry, and Find would miss it.
  Entry e{related->TABELL_ID(), std::make_unique<TOxaMetaData_ForeignKeysToRelatedTable>(related, std::move(keys))};
  // Inserts after entries with an equal or smaller id, which keeps the list sorted as the
  // bisection in Find requires.
  auto it = std::upper_bound(m_entries.begin(), m_entries.end(), e.key,
                             [](int k, const Entry& x) { return k < x.key; });
  m_entries.insert(it, std::move(e));
}

std::shared_ptr<IOxaMetaData_ForeignKeys> TOxaMetaData_ForeignKeysToRelatedTables::Find(
    TOxaMetaData_Table* related) const {
  OXA_ASSERT(related);
  const int key = related->TABELL_ID();
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, [](const Entry& x, int k) { return x.key < k; });
  // The bisection stops at the first id that is not smaller: among 3 and 9, a search for 5 lands
  // on 9, so equality must be tested. Null means that no key relates the tables.
  if (it != m_entries.end() && it->key == key) return it->entry->Keys;
  return nullptr;
}

// TOxaMetaData_Table ------------------------------------------------------------------------------------------

TOxaMetaData_Table::TOxaMetaData_Table(TOXAMetaData* model, const QString& name)
    : m_related(std::make_unique<TOxaMetaData_ForeignKeysToRelatedTables>()),
      m_foreignKeys(std::make_shared<TOxaMetaData_ForeignKeys>()),
      m_name(name),
      m_model(model) {}

// Fields are built by placement new in AddField, so their destructors have to be called by hand.
TOxaMetaData_Table::~TOxaMetaData_Table() {
  for (TOxaMetaData_Field* field : m_fields) {
    field->~TOxaMetaData_Field();
    // Memory from the model's FieldMemory is not given back one field at a time. Only a table
    // without a model took it from operator new. The test must match the one in AddField.
    if (!m_model) ::operator delete(field);
  }
}

// FindTableByID answers from a map keyed by id, so the model has to hear of a new id or it would
// go on using the old one.
void TOxaMetaData_Table::SetTABELL_ID(int id) {
  m_id = id;
  if (m_model) m_model->TableIDsChanged();
}

TOxaMetaData_Field* TOxaMetaData_Table::AddField(const QString& name) {
  // The model must outlive the table in this case, since the field lies in the model's memory.
  void* memory = m_model ? m_model->FieldMemory()->allocate(sizeof(TOxaMetaData_Field), alignof(TOxaMetaData_Field))
                         : ::operator new(sizeof(TOxaMetaData_Field));
  // Fields keep the order in which they are added, and a repeated name is not refused; the lookups
  // return the first match.
  m_fields.push_back(new (memory) TOxaMetaData_Field(this, name));
  return m_fields.back();
}

TOxaMetaData_Field* TOxaMetaData_Table::GetField(int index) const {
  OXA_ASSERT(index >= 0 && index < FieldCount());
  return m_fields[index];
}

TOxaMetaData_Field* TOxaMetaData_Table::FindFieldByID(int id) const {
  for (TOxaMetaData_Field* f : m_fields)
    if (f->FELT_ID() == id) return f;
  return nullptr;
}

// Takes a view so that a piece of a longer text can be looked up without a copy, as is done with
// the names between "#" in the field pairs of a foreign key.
TOxaMetaData_Field* TOxaMetaData_Table::FindFieldByName(QStringView name) const {
  // Names of another length differ whatever their case: most fields are passed by that alone.
  for (TOxaMetaData_Field* f : m_fields)
    if (f->NAVN().size() == name.size() && QStringView(f->NAVN()).compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

// For callers that cannot go on without the field: a missing one raises an internal error naming
// field and table, where FindFieldByName returns null.
TOxaMetaData_Field* TOxaMetaData_Table::MustFindFieldByName(const QString& name) const {
  TOxaMetaData_Field* field = FindFieldByName(name);
  if (!field)
    RaiseInternalError(
        QStringLiteral("Forventet å finne feltet: %1 i tabellen: %2, men gjorde det ikke").arg(name, m_name),
        QStringLiteral("TOxaMetaData_Table.MustFindFieldByName"));
  return field;
}

// Null has two causes: the key does not have exactly one field, or its name is not among the
// table's fields.
TOxaMetaData_Field* TOxaMetaData_Table::GetSinglePrimaryKeyField() const {
  if (m_primaryKey.FieldCount() != 1) return nullptr;
  return FindFieldByName(m_primaryKey.FieldName(0));
}

// Both causes of null give the same error text; where tells which caller needed the key.
TOxaMetaData_Field* TOxaMetaData_Table::MustGetSinglePrimaryKeyField(const QString& where) const {
  TOxaMetaData_Field* field = GetSinglePrimaryKeyField();
  if (!field)
    RaiseInternalError(QStringLiteral("Systemet krever at det er en primærnøkkel bestående av ett felt i tabellen: ") +
                           m_name + QStringLiteral(" men dette var ikke tilfelle"),
                       where);
  return field;
}

std::shared_ptr<IOXAMetaData> TOxaMetaData_Table::GetMetaData() const {
  return m_model ? std::shared_ptr<IOXAMetaData>(m_model->weak_from_this().lock()) : nullptr;
}

// Without a schema the whole stored name must match, so a table stored as "S.T" is found by "S.T"
// but not by "T". With a schema, the bare name and m_schema are compared apart. Letter case is
// ignored either way.
bool TOxaMetaData_Table::MatchesName(const QString& name, const QString& schema) const {
  if (schema.isEmpty()) return sameText(m_name, name);
  return sameText(GetNameWithoutSchema(), name) && sameText(m_schema, schema);
}

std::shared_ptr<IOxaDBServices> TOxaMetaData_Table::GetDBServices() const {
  OXA_ASSERT(m_model);
  return m_model->GetDBServices();
}

IOxaMetaDataConnection& TOxaMetaData_Table::GetConnection() const {
  OXA_ASSERT(m_model);
  // This local pointer ends with the call, so the returned reference relies on the model keeping
  // its connection.
  std::shared_ptr<IOxaMetaDataConnection> connection = m_model->GetDatabaseConnection();
  OXA_ASSERT(connection);
  return *connection;
}

// ConnectForeignKeysToTables calls this once from each end of a key, so both tables learn of it. A
// key from a table to itself is therefore entered twice in that table's lists.
void TOxaMetaData_Table::AddRelatedForeignKey(TOxaMetaData_Table* otherTable, TOxaMetaData_ForeignKey* key) {
  OXA_ASSERT(otherTable);
  OXA_ASSERT(key);
  // The key must join exactly these two tables, in either direction.
  OXA_ASSERT(key->GetFromTable() == this || key->GetToTable() == this);
  OXA_ASSERT(key->GetFromTable() == otherTable || key->GetToTable() == otherTable);
  std::shared_ptr<IOxaMetaData_ForeignKeys> keys = m_related->Find(otherTable);
  if (!keys) {
    keys = std::make_shared<TOxaMetaData_ForeignKeys>();
    // The list is shared with the map, so the key added below is seen through both.
    m_related->Add(otherTable, keys);
  }
  keys->Add(key);
  // This list mixes keys that leave the table with keys that point to it; who wants one direction
  // has to test GetFromTable.
  m_foreignKeys->Add(key);
}

// Gives null, not an empty list, when no key relates the tables.
std::shared_ptr<IOxaMetaData_ForeignKeys> TOxaMetaData_Table::GetForeignKeysToRelatedTable(
    TOxaMetaData_Table* relatedTable) const {
  OXA_ASSERT(relatedTable);
  return m_related->Find(relatedTable);
}

// TOXAMetaData ------------------------------------------------------------------------------------------------

TOXAMetaData::TOXAMetaData() : m_root(std::make_unique<TOxaMetaData_TableCategory>()), m_collator(QLocale::system()) {
  m_collator.setCaseSensitivity(Qt::CaseInsensitive);
  auto provider = std::make_shared<TOxaGraphicSymbolProvider>();
  // BuildFromDatabaseConnection later casts this provider to the symbol loader and asserts that it
  // succeeds.
  m_provider = provider;
  SetGraphicSymbolProvider(provider);
  if (MetaDataPartMakers().CreateOperationSystem) m_operationSystem = MetaDataPartMakers().CreateOperationSystem();
}

std::shared_ptr<TOXAMetaData> TOXAMetaData::Create() {
  // A shared pointer owns the model from the start, which GetMetaData of tables and keys depends
  // on.
  std::shared_ptr<TOXAMetaData> model(new TOXAMetaData());
  // Made here and not in the constructor, because the maker receives the model, which is fully
  // constructed by now.
  if (MetaDataPartMakers().CreateTreeViewSystem)
    model->m_treeViewSystem = MetaDataPartMakers().CreateTreeViewSystem(*model);
  if (MetaDataPartMakers().CreateReports) model->m_reports = MetaDataPartMakers().CreateReports();
  // Replaces the model that was current; the old one is destroyed at this point if nobody else
  // holds it.
  g_currentModel = model;
  DebugWindow().Print(QStringLiteral("++TOxaMetadata.Create++"));
  return model;
}

TOXAMetaData::~TOXAMetaData() {
  TL1TraceScope trace("TOxaMetadata.Destroy");
  // Keys and categories refer to tables: they go first.
  m_foreignKeys.clear();
  m_categories.clear();
  m_root.reset();
  // The map holds plain pointers to tables and is emptied before they are freed.
  m_tableByID.clear();
  // Runs the destructors of the fields, which still need the memory they got from the model.
  m_tables.clear();
  m_operationSystem.reset();
  m_treeViewSystem.reset();
}

QCollatorSortKey TOXAMetaData::SortKey(const QString& name) const {
  // Folded first: a collator's keys keep letter case apart whatever its case setting.
  return m_collator.sortKey(L1String::CaseFolded(name));
}

TOxaMetaData_Table* TOXAMetaData::AddTable(const QString& name) {
  // The key is computed once and kept in the entry, so later insertions and searches compare keys
  // without calling the collator again.
  TableEntry entry{name, SortKey(name), std::make_unique<TOxaMetaData_Table>(this, name)};
  // Taken before the entry is moved. The table itself stays in place when entries shift, so this
  // pointer remains good.
  TOxaMetaData_Table* table = entry.table.get();
  // Kept sorted: the entry goes after every entry whose key does not sort after it.
  auto it = std::upper_bound(m_tables.begin(), m_tables.end(), entry.sortKey,
                             [](const QCollatorSortKey& k, const TableEntry& e) { return k.compare(e.sortKey) < 0; });
  m_tables.insert(it, std::move(entry));
  // The new table is not in the map by id, so the next FindTableByID has to rebuild it.
  m_tableByIDValid = false;
  return table;
}

void TOXAMetaData::AddForeignKey(std::unique_ptr<TOxaMetaData_ForeignKey> key) {
  OXA_ASSERT(key);
  // The place in the list follows the name the key has now, so the key must have been read from
  // its row before it is added.
  const QString name = key->NAVN();
  KeyEntry entry{name, SortKey(name), std::move(key)};
  auto it = std::upper_bound(m_foreignKeys.begin(), m_foreignKeys.end(), entry.sortKey,
                             [](const QCollatorSortKey& k, const KeyEntry& e) { return k.compare(e.sortKey) < 0; });
  m_foreignKeys.insert(it, std::move(entry));
}

TOxaMetaData_Table* TOXAMetaData::FindTableByID(int id) {
  if (!m_tableByIDValid) {
    // From the end, so that of tables sharing an id the first in list order stays.
    m_tableByID.clear();
    // Inserting an id again replaces the earlier value: with tables A and B both having id 5, B
    // goes in first and A then takes its place.
    for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it)
      m_tableByID.insert(it->table->TABELL_ID(), it->table.get());
    m_tableByIDValid = true;
  }
  return m_tableByID.value(id, nullptr);
}

// As FindTableByName, but a missing table raises an error, with the schema put before the name
// when one is given.
TOxaMetaData_Table* TOXAMetaData::TableByName(const QString& name, const QString& schema) {
  TOxaMetaData_Table* table = FindTableByName(name, schema);
  if (!table)
    RaiseInternalError(
        QStringLiteral("Meta-tabellen %1 ikke funnet.").arg(schema.isEmpty() ? name : schema + QLatin1Char('.') + name),
        QStringLiteral("TOxaMetaData.TableByName"));
  return table;
}

// Returns null when nothing matches, and raises an error when the name fits more than one table.
TOxaMetaData_Table* TOXAMetaData::FindTableByName(const QString& name, const QString& schema) {
  const QString where = QStringLiteral("TOxaMetaData.FindTableByName");
  if (!schema.isEmpty()) {
    TOxaMetaData_Table* found = nullptr;
    // The list is sorted by the whole name, which does not help a search by schema and bare name,
    // so every table is tested. The loop goes on after a hit to find out whether there is a
    // second.
    for (const TableEntry& e : m_tables) {
      if (!e.table->MatchesName(name, schema)) continue;
      if (found)
        RaiseInternalError(QStringLiteral("Tabellnavnet [%1] er ikke unikt.").arg(schema + QLatin1Char('.') + name),
                           where);
      found = e.table.get();
    }
    return found;
  }
  // The list is sorted by name: bisection to the first entry with this key.
  const QCollatorSortKey probe = SortKey(name);
  auto it = std::lower_bound(m_tables.begin(), m_tables.end(), probe,
                             [](const TableEntry& e, const QCollatorSortKey& k) { return e.sortKey.compare(k) < 0; });
  // The bisection also stops at the next larger name when the wanted one is absent, hence the
  // comparison for equality.
  if (it == m_tables.end() || it->sortKey.compare(probe) != 0) return nullptr;
  // Entries before this one have smaller keys and need no look; a later one with the same name
  // makes the answer ambiguous.
  for (auto later = it + 1; later != m_tables.end(); ++later)
    if (later->table->MatchesName(name, QString()))
      RaiseInternalError(QStringLiteral("Tabellnavnet [%1] er ikke unikt.").arg(name), where);
  return it->table.get();
}

// Takes the first match in list order and raises no error for a name that occurs twice, unlike
// FindTableByName.
TOxaMetaData_Table* TOXAMetaData::FindFirstTableByName(const QString& name, const QString& schema) {
  for (const TableEntry& e : m_tables)
    if (e.table->MatchesName(name, schema)) return e.table.get();
  return nullptr;
}

// The index follows name order, so adding a table can shift the index of others.
TOxaMetaData_Table* TOXAMetaData::GetTable(int index) {
  OXA_ASSERT(index >= 0 && index < TableCount());
  return m_tables[index].table.get();
}

TOxaMetaData_ForeignKey* TOXAMetaData::GetForeignKey(int index) {
  OXA_ASSERT(index >= 0 && index < ForeignKeyCount());
  return m_foreignKeys[index].foreignKey.get();
}

// Goes through the fields of one table after another with no map to help, so its cost grows with
// the whole model.
TOxaMetaData_Field* TOXAMetaData::FindFieldByID(int fieldID) {
  for (const TableEntry& e : m_tables)
    if (TOxaMetaData_Field* f = e.table->FindFieldByID(fieldID)) return f;
  return nullptr;
}

TOxaMetaData_Field* TOXAMetaData::FieldByID(int fieldID, const QString& where) {
  TOxaMetaData_Field* field = FindFieldByID(fieldID);
  if (!field) RaiseInternalError(QStringLiteral("Unable to find field with ID: ") + QString::number(fieldID), where);
  return field;
}

TOxaMetaData_Table* TOXAMetaData::FindTableOfFieldID(int fieldID) {
  TOxaMetaData_Field* field = FindFieldByID(fieldID);
  return field ? field->GetTable() : nullptr;
}

TOxaMetaData_ForeignKey* TOXAMetaData::FindForeignKeyOfField(TOxaMetaData_Field* field) {
  OXA_ASSERT(field);
  TOxaMetaData_Table* table = field->GetTable();
  OXA_ASSERT(table);
  // Accepts only keys that start at this table and consist of one field pair; a field that is part
  // of a longer key does not count.
  auto refers = [table, field](TOxaMetaData_ForeignKey* key) {
    if (key->GetFromTable() != table || key->FieldPairCount() != 1) return false;
    return key->GetFieldPairs()->GetPair(0)->GetFromField() == field;
  };
  TOxaMetaData_ForeignKey* found = nullptr;
  std::shared_ptr<IOxaMetaData_ForeignKeys> own = table->GetForeignKeys();
  for (int i = 0; i < own->Count() && !found; ++i)
    if (refers(own->GetForeignKey(i))) found = own->GetForeignKey(i);
  // The table's own list and the model's list must agree.
  TOxaMetaData_ForeignKey* inModel = nullptr;
  for (const KeyEntry& e : m_foreignKeys)
    if (refers(e.foreignKey.get())) {
      inModel = e.foreignKey.get();
      break;
    }
  // Both searches stop at the first match, and they meet the same key first because
  // ConnectForeignKeysToTables fills the tables' lists in the order of the model's list. A key
  // added to the model without being connected would break this.
  OXA_ASSERT(found == inModel);
  return found;
}

// The root category is kept apart from this list and is not found here.
TOxaMetaData_TableCategory* TOXAMetaData::FindCategoryByID(int id) {
  for (const auto& c : m_categories)
    if (c->KATEGORI_ID() == id) return c.get();
  return nullptr;
}

TOxaMetaData_TableCategory* TOXAMetaData::CategoryByID(int id, const QString& where) {
  TOxaMetaData_TableCategory* category = FindCategoryByID(id);
  if (!category) RaiseInternalError(QStringLiteral("Unable to find category with ID: ") + QString::number(id), where);
  return category;
}

TOxaMetaData_TableCategory* TOXAMetaData::GetCategory(int index) {
  OXA_ASSERT(index >= 0 && index < CategoryCount());
  return m_categories[index].get();
}

// Appends without clearing, and returns the number of tables in the model: a list of 2 with 3
// tables in the model ends with 5 entries, and the result is 3.
int TOXAMetaData::GetTableNames(QList<QPair<QString, TOxaMetaData_Table*>>& list) {
  for (const TableEntry& e : m_tables) list.append(qMakePair(e.table->NAVN(), e.table.get()));
  return TableCount();
}

// Appends to the list in key name order and returns how many were added, leaving earlier entries
// alone.
int TOXAMetaData::GetForeignKeysToTable(int tableID, QList<TOxaMetaData_ForeignKey*>& list, bool onlyInverse) {
  int added = 0;
  for (const KeyEntry& e : m_foreignKeys) {
    TOxaMetaData_ForeignKey* key = e.foreignKey.get();
    if (key->GetToTable()->TABELL_ID() != tableID) continue;
    if (onlyInverse && !key->BRUK_INVERS()) continue;
    list.append(key);
    ++added;
  }
  return added;
}

// Direction counts: a key from table 2 to table 1 is no match when asked for 1 to 2.
TOxaMetaData_ForeignKey* TOXAMetaData::MustFindSingleForeignKeyRelatingTables(int fromTableID, int toTableID,
                                                                              const QString& where) {
  TOxaMetaData_ForeignKey* found = nullptr;
  int count = 0;
  for (const KeyEntry& e : m_foreignKeys) {
    TOxaMetaData_ForeignKey* key = e.foreignKey.get();
    if (key->GetFromTable()->TABELL_ID() == fromTableID && key->GetToTable()->TABELL_ID() == toTableID) {
      found = key;
      // Counting goes on past the first match, so that the error can say how many keys there were;
      // none and several are both refused.
      ++count;
    }
  }
  if (count != 1)
    RaiseInternalError(QStringLiteral("Systemet forventet å finne nøyaktig én fremmednøkkel mellom tabellene med ID "
                                      "%1 og %2, men istedet ble %3 nøkler funnet")
                           .arg(fromTableID)
                           .arg(toTableID)
                           .arg(count),
                       where.isEmpty() ? QStringLiteral("TOXAMetaData.MustFindSingleForeignKeyRelatingTables") : where);
  return found;
}

std::shared_ptr<IOxaDBServices> TOXAMetaData::GetDBServices() {
  // The connection is set when the model is built from a database, so this cannot be called
  // earlier. The services can still be null, as a connection over a bare session has none.
  OXA_ASSERT(m_connection);
  return m_connection->GetDBServices();
}

}  // namespace oxa
