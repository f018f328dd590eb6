#pragma once
// The metadata model: one application's tables, their fields and keys, the foreign keys between
// them and the category tree they are grouped in, filled once from the metadata schema
// (BuildFromDatabaseConnection) and read-only afterwards, except for the field rows each table
// reads on first use and the per-table values cached on first use.
//
// Ownership runs downward: the model owns tables, foreign keys and categories; a table owns its
// fields, key and index of related tables; a field owns its picture settings. References upward
// (table to model, field to table, key to model, category to parent) are plain pointers, so the
// model lives as long as the std::shared_ptr<IOXAMetaData> references to it.

#include "oxa_foundation_core_export.h"
#include "OXA_MetaData.h"

#include <QtCore/QCollator>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <memory_resource>
#include <vector>

namespace oxa {

namespace db {
class DataSet;
}

class TOXAMetaData;
class TOxaMetaData_Table;

// No order given: the sort number of a table without one.
constexpr int kNoSortNumber = 1000000000;

// BOKSTAV_TYPE: how an edit control shows the field's letters.
enum TEditCharCase : quint8 { ecNormal = 0, ecUpperCase = 1, ecLowerCase = 2 };

// ---- Picture settings of a field ----------------------------------------------------------------

class OXA_FOUNDATION_CORE_EXPORT TOxaMetaData_ImageInfoForField {
 public:
  bool HasFormat(const QString& name) const;
  void ReadFromDataset(IOxaMetaDataRows& rows);

  const QString& FORMAT() const { return m_format; }
  int MAKS_BREDDE() const { return m_maxWidth; }
  int MAKS_HOYDE() const { return m_maxHeight; }

 private:
  QString m_format;
  int m_maxWidth = 0;
  int m_maxHeight = 0;
};

// ---- Primary key --------------------------------------------------------------------------------

// The field names of a table's primary key: PRIMAER_NOKKEL_FELT as one name, or none.
class TOxaMetaData_Key {
 public:
  void SetFromText(const QString& primaryKeyField);
  int FieldCount() const { return int(m_fieldNames.size()); }
  const QString& FieldName(int index) const { return m_fieldNames.at(index); }
  const QStringList& FieldNames() const { return m_fieldNames; }

 private:
  QStringList m_fieldNames;
};

// ---- Field ----------------------------------------------------------------------------------------

class OXA_FOUNDATION_CORE_EXPORT TOxaMetaData_Field {
 public:
  TOxaMetaData_Field(TOxaMetaData_Table* table, const QString& name);
  TOxaMetaData_Field(const TOxaMetaData_Field&) = delete;
  TOxaMetaData_Field& operator=(const TOxaMetaData_Field&) = delete;

  // Known without reading the field's full row.
  int FELT_ID() const { return m_id; }
  void SetFELT_ID(int id) { m_id = id; }
  const QString& NAVN() const { return m_name; }
  TOxaMetaData_Table* GetTable() const { return m_table; }
  TOxaMetaData_ImageInfoForField* GetImageInfo() const { return m_imageInfo.get(); }
  // Replaces the picture settings with new empty ones and answers them.
  TOxaMetaData_ImageInfoForField* CreateImageInfo();

  // From the full row; the first of them read the full rows of the whole table.
  int GetDataLength() const;
  TFieldType GetFieldType() const;
  QString GetDataTypeName() const;
  int GetDefaultWidth() const;
  QString GetDisplayName() const;
  bool IsIgnored() const;
  bool IsContextField() const;
  bool IncludeInCopying() const;
  QString GetPopupQuery() const;
  // POPUP_TYPE: 0 none, 1 a list of ids and texts, 2 a list of texts.
  quint8 GetPopupType() const;
  bool ER_OBLIGATORISK() const;
  TEditCharCase GetCharCase() const;
  // DEFAULT_SOEKE_TYPE 0 and 1 give 0, 2 gives 1, 3 gives 2.
  quint8 GetDefaultSearchType() const;
  QString BESKRIVELSE_KORT() const;
  int SORTERINGSNR() const;

  bool IsTextField() const;
  // "(K)" for a context field, else "(%)" for a text field, else empty.
  QString GetMarker() const;
  QString GetDisplayNameWithMarker() const;
  bool HasDefaultWidth() const;
  bool IsFieldInfoRead() const;

  void EnsureFieldInfoRead() const;
  // Reads the current full row of SKJEMA__FELT.
  void ReadFromDataset(IOxaMetaDataRows& rows);

 private:
  int m_id = 0;
  QString m_name;
  QString m_displayName;
  int m_defaultWidth = 0;
  TOxaMetaData_Table* m_table;
  bool m_ignored = false;
  QString m_dataType;
  int m_dataLength = 0;
  TFieldType m_fieldType = ftUnknown;
  bool m_contextField = false;
  std::unique_ptr<TOxaMetaData_ImageInfoForField> m_imageInfo;
  bool m_includeInCopying = false;
  bool m_required = false;
  TEditCharCase m_charCase = ecNormal;
  quint8 m_defaultSearchType = 0;
  quint8 m_popupType = 0;
  QString m_popupQuery;
  QString m_shortDescription;
  int m_sortNumber = 0;
};

// ---- Category -------------------------------------------------------------------------------------

class OXA_FOUNDATION_CORE_EXPORT TOxaMetaData_TableCategory {
 public:
  TOxaMetaData_TableCategory() = default;
  TOxaMetaData_TableCategory(const TOxaMetaData_TableCategory&) = delete;
  TOxaMetaData_TableCategory& operator=(const TOxaMetaData_TableCategory&) = delete;

  int KATEGORI_ID() const { return m_id; }
  const QString& NAVN() const { return m_name; }
  int SUPER_KATEGORI_ID() const { return m_superID; }
  TOxaMetaData_TableCategory* GetParent() const { return m_parent; }

  TOxaMetaData_TableCategory* GetSubCategory(int index) const;
  int SubCategoryCount() const { return int(m_subCategories.size()); }
  TOxaMetaData_Table* GetTable(int index) const;
  int TableCount() const { return int(m_tables.size()); }
  // True when the category or a sub-category at any depth holds a table.
  bool HasTables() const;
  void ReadFromDataset(IOxaMetaDataRows& rows);

  // Used while the model is built.
  void SetParent(TOxaMetaData_TableCategory* parent) { m_parent = parent; }
  void AddSubCategory(TOxaMetaData_TableCategory* category);
  void AddTable(TOxaMetaData_Table* table);
  // SORTERINGSNR, then DISPLAY_NAVN in upper case, character by character.
  void SortTables();

 private:
  int m_id = 0;
  QString m_name;
  TOxaMetaData_TableCategory* m_parent = nullptr;
  int m_superID = 0;
  std::vector<TOxaMetaData_TableCategory*> m_subCategories;
  std::vector<TOxaMetaData_Table*> m_tables;
};

// ---- Foreign keys -----------------------------------------------------------------------------------

class TOxaMetaData_FieldPair final : public IOxaMetaData_FieldPair {
 public:
  TOxaMetaData_FieldPair(TOxaMetaData_Field* fromField, TOxaMetaData_Field* toField)
      : m_from(fromField), m_to(toField) {}
  TOxaMetaData_Field* GetFromField() override { return m_from; }
  TOxaMetaData_Field* GetToField() override { return m_to; }

 private:
  TOxaMetaData_Field* m_from;
  TOxaMetaData_Field* m_to;
};

class TOxaMetaData_FieldPairs final : public IOxaMetaData_FieldPairs {
 public:
  int Count() override { return int(m_pairs.size()); }
  std::shared_ptr<IOxaMetaData_FieldPair> GetPair(int index) override;
  int Add(std::shared_ptr<IOxaMetaData_FieldPair> pair) override;
  int AddNew(TOxaMetaData_Field* fromField, TOxaMetaData_Field* toField,
             std::shared_ptr<IOxaMetaData_FieldPair>& pair) override;

 private:
  QList<std::shared_ptr<IOxaMetaData_FieldPair>> m_pairs;
};

class TOxaMetaData_ForeignKeys final : public IOxaMetaData_ForeignKeys {
 public:
  int Count() override { return int(m_keys.size()); }
  TOxaMetaData_ForeignKey* GetForeignKey(int index) override;
  int Add(TOxaMetaData_ForeignKey* key) override;

 private:
  QList<TOxaMetaData_ForeignKey*> m_keys;
};

class OXA_FOUNDATION_CORE_EXPORT TOxaMetaData_ForeignKey {
 public:
  explicit TOxaMetaData_ForeignKey(TOXAMetaData* model);
  virtual ~TOxaMetaData_ForeignKey() = default;
  TOxaMetaData_ForeignKey(const TOxaMetaData_ForeignKey&) = delete;
  TOxaMetaData_ForeignKey& operator=(const TOxaMetaData_ForeignKey&) = delete;

  // A line for the trace.
  virtual QString Describe() const;

  int NOKKEL_ID() const { return m_id; }
  const QString& NAVN() const { return m_name; }
  const QString& DISPLAY_NAVN() const { return m_displayName; }
  bool BRUK_INVERS() const { return m_useInverse; }
  TOxaMetaData_Table* GetFromTable() const { return m_fromTable; }
  TOxaMetaData_Table* GetToTable() const { return m_toTable; }
  std::shared_ptr<IOxaMetaData_FieldPairs> GetFieldPairs() const { return m_pairs; }

  void AddFieldPair(TOxaMetaData_Field* fromField, TOxaMetaData_Field* toField,
                    std::shared_ptr<IOxaMetaData_FieldPair>& pair);
  int FieldPairCount() const { return m_pairs->Count(); }
  std::shared_ptr<IOXAMetaData> GetMetaData() const;
  // The tree follows the key from its from-table to its to-table unless BRUK_INVERS is set.
  bool UsesForwardDirection() const { return !m_useInverse; }
  // Reads the current row of SKJEMA__FREMMED_NOKKEL; a row naming a table or field the model
  // lacks raises the general error.
  void ReadFromDataset(IOxaMetaDataRows& rows);

 private:
  TOXAMetaData* m_model;
  int m_id = 0;
  QString m_name;
  TOxaMetaData_Table* m_fromTable = nullptr;
  TOxaMetaData_Table* m_toTable = nullptr;
  std::shared_ptr<IOxaMetaData_FieldPairs> m_pairs;
  QString m_displayName;
  bool m_useInverse = false;
};

// The keys between one table and one related table.
class TOxaMetaData_ForeignKeysToRelatedTable {
 public:
  TOxaMetaData_ForeignKeysToRelatedTable(TOxaMetaData_Table* related, std::shared_ptr<IOxaMetaData_ForeignKeys> keys)
      : RelatedTable(related), Keys(std::move(keys)) {}
  TOxaMetaData_Table* RelatedTable;
  std::shared_ptr<IOxaMetaData_ForeignKeys> Keys;
};

// A table's index of keys by related table, kept sorted by the related table's id and searched
// by bisection.
class TOxaMetaData_ForeignKeysToRelatedTables {
 public:
  void Add(TOxaMetaData_Table* related, std::shared_ptr<IOxaMetaData_ForeignKeys> keys);
  std::shared_ptr<IOxaMetaData_ForeignKeys> Find(TOxaMetaData_Table* related) const;
  int Count() const { return int(m_entries.size()); }

 private:
  struct Entry {
    int key;
    std::unique_ptr<TOxaMetaData_ForeignKeysToRelatedTable> entry;
  };
  std::vector<Entry> m_entries;
};

// ---- Table ---------------------------------------------------------------------------------------------

class OXA_FOUNDATION_CORE_EXPORT TOxaMetaData_Table {
 public:
  TOxaMetaData_Table(TOXAMetaData* model, const QString& name);
  virtual ~TOxaMetaData_Table();
  TOxaMetaData_Table(const TOxaMetaData_Table&) = delete;
  TOxaMetaData_Table& operator=(const TOxaMetaData_Table&) = delete;

  // Reads the current row of the table query.
  virtual void ReadFromDataset(IOxaMetaDataRows& rows);

  int TABELL_ID() const { return m_id; }
  const QString& NAVN() const { return m_name; }
  const QString& DISPLAY_NAVN() const { return m_displayName; }
  // TABELL_TYPE minus 1: 0 an ordinary table, 1 a reference table; 255 when it was null.
  quint8 GetTableType() const { return m_tableType; }
  int DEFAULT_FELT_OPPSETT_ID() const { return m_defaultFieldLayoutID; }
  int DEFAULT_SOEKE_OPPSETT_ID() const { return m_defaultSearchLayoutID; }
  bool NORMALISERING() const { return m_normalisation; }
  const QString& OBJEKTVISER_FLAPP_TITTEL() const { return m_viewerTabTitle; }
  const QString& SKJEMA() const { return m_schema; }
  int KATEGORI_ID() const { return m_categoryID; }
  int ImageIndex() const { return m_imageIndex; }
  void SetImageIndex(int index) { m_imageIndex = index; }
  const QString& LISTE_QUERY() const { return m_listQuery; }
  const QString& SEKVENS() const { return m_sequence; }
  int SORTERINGSNR() const { return m_sortNumber; }
  const QString& BESKRIVELSE_KORT() const { return m_shortDescription; }
  const QString& PRIMAER_SOEKE_FELT() const { return m_primarySearchField; }
  const TOxaMetaData_Key& GetPrimaryKey() const { return m_primaryKey; }

  // Fields.
  TOxaMetaData_Field* AddField(const QString& name);
  TOxaMetaData_Field* GetField(int index) const;
  int FieldCount() const { return int(m_fields.size()); }
  TOxaMetaData_Field* FindFieldByID(int id) const;
  TOxaMetaData_Field* FindFieldByName(QStringView name) const;
  TOxaMetaData_Field* MustFindFieldByName(const QString& name) const;
  bool HasPrimaryKey() const { return m_primaryKey.FieldCount() > 0; }
  TOxaMetaData_Field* GetSinglePrimaryKeyField() const;
  TOxaMetaData_Field* MustGetSinglePrimaryKeyField(const QString& where) const;

  std::shared_ptr<IOXAMetaData> GetMetaData() const;
  TOXAMetaData* GetModel() const { return m_model; }
  // With an empty schema NAVN equals the name; otherwise the name without schema equals the name
  // and SKJEMA the schema. Letter case does not count.
  bool MatchesName(const QString& name, const QString& schema) const;
  std::shared_ptr<IOxaDBServices> GetDBServices() const;
  // The connection of the model; the table must have a model with a connection.
  IOxaMetaDataConnection& GetConnection() const;

  // Lazy reading of the full field rows.
  bool IsFieldInfoRead() const { return m_fieldsRead; }
  void ReadFieldMetaData();
  void ReadFieldsFromDataset(IOxaMetaDataRows& rows);

  // Foreign keys.
  void AddRelatedForeignKey(TOxaMetaData_Table* otherTable, TOxaMetaData_ForeignKey* key);
  // The keys between this table and the related one, either way; null when there are none.
  std::shared_ptr<IOxaMetaData_ForeignKeys> GetForeignKeysToRelatedTable(TOxaMetaData_Table* relatedTable) const;
  // Every key with this table at either end.
  std::shared_ptr<IOxaMetaData_ForeignKeys> GetForeignKeys() const { return m_foreignKeys; }

  // Names.
  QString GetNameWithoutSchema() const;
  QString GetSchemaQualifiedName() const;
  // The name used in SQL and in messages.
  QString GetFullName() const;
  QString PrimaryKeyFieldName() const;
  // "ObjectType:" and the full name: the name of the table's icon among the graphic symbols.
  const QString& GetGraphicSymbolKey() const;

  // The two defaults a user may change; written back to the metadata schema (not committed).
  void SetDefaultFieldLayoutID(int id);
  void SetDefaultSearchLayoutID(int id);
  // The same on another connection than the model's, for a caller that commits it itself.
  void SetDefaultFieldLayoutID(int id, IOxaMetaDataConnection& connection);
  void SetDefaultSearchLayoutID(int id, IOxaMetaDataConnection& connection);
  // Appends (NAVN, SOEKE_OPPSETT_ID) of the stored search set-ups; answers the number of rows.
  int GetSearchLayouts(QList<QPair<QString, int>>& list);
  int GetInitObjectLayouts(QList<QPair<QString, int>>& list);
  TOxaMetaData_Field* GetPrimarySearchField() const;

  // Read from the metadata schema on first use, then held.
  int GetPersonUniverseForMediaCard();
  TOxaMetaData_Table* GetRepresentedTable();
  TOxaMetaData_Table* GetFinalRepresentedTable();
  bool UsesInitLayout();
  std::shared_ptr<IOxaReportsForObjectType> GetReportsForObjectType();

  // Set while the model is built and in tests of the model itself.
  void SetTABELL_ID(int id);

 private:
  int ReadLayoutList(const QString& sql, QList<QPair<QString, int>>& list);
  void SetDefaultLayoutID(const QString& column, int id, int& held, IOxaMetaDataConnection& connection);

  // Owned: made in the model's field memory (or on the heap for a table without model) and
  // destroyed with the table.
  std::vector<TOxaMetaData_Field*> m_fields;
  std::unique_ptr<TOxaMetaData_ForeignKeysToRelatedTables> m_related;
  std::shared_ptr<IOxaMetaData_ForeignKeys> m_foreignKeys;
  bool m_fieldsRead = false;
  int m_id = 0;
  QString m_name;
  QString m_displayName;
  quint8 m_tableType = 0;
  int m_defaultFieldLayoutID = 0;
  int m_defaultSearchLayoutID = 0;
  bool m_normalisation = false;
  QString m_viewerTabTitle;
  QString m_schema;
  int m_categoryID = 0;
  int m_imageIndex = 7;
  TOXAMetaData* m_model;
  QString m_listQuery;
  QString m_sequence;
  int m_sortNumber = 0;
  int m_personUniverse = -2;
  QString m_shortDescription;
  QString m_primarySearchField;
  TOxaMetaData_Key m_primaryKey;
  std::shared_ptr<IOxaReportsForObjectType> m_reports;
  TOxaMetaData_Table* m_representedTable = nullptr;
  TOxaMetaData_Table* m_finalRepresentedTable = nullptr;
  quint8 m_initLayoutFlag = 0;  // 0 not read, 1 yes, 2 no
  mutable QString m_symbolKey;  // made on first use; the names do not change once read
};

// ---- The model ------------------------------------------------------------------------------------------

class OXA_FOUNDATION_CORE_EXPORT TOXAMetaData final : public IOXAMetaData,
                                                      public std::enable_shared_from_this<TOXAMetaData> {
 public:
  // A new, empty model. It becomes the current model, and its symbol provider the current one.
  static std::shared_ptr<TOXAMetaData> Create();
  ~TOXAMetaData() override;

  std::shared_ptr<IOxaReports> GetReports() override { return m_reports; }
  std::shared_ptr<IOxaGraphicSymbolProvider> GetGraphicSymbolProvider() override { return m_provider; }
  int GetApplicationID() override { return m_applicationID; }
  TOxaMetaData_Table* AddTable(const QString& name) override;
  void BuildFromDatabaseConnection(std::shared_ptr<IOxaMetaDataConnection> connection, int applicationID) override;
  TOxaMetaData_Table* FindTableByID(int id) override;
  TOxaMetaData_Table* TableByName(const QString& name, const QString& schema) override;
  TOxaMetaData_Table* FindTableByName(const QString& name, const QString& schema) override;
  TOxaMetaData_Table* FindFirstTableByName(const QString& name, const QString& schema) override;
  int TableCount() override { return int(m_tables.size()); }
  TOxaMetaData_Table* GetTable(int index) override;
  TOxaMetaData_ForeignKey* GetForeignKey(int index) override;
  int ForeignKeyCount() override { return int(m_foreignKeys.size()); }
  TOxaMetaData_Table* FindTableOfFieldID(int fieldID) override;
  TOxaMetaData_ForeignKey* FindForeignKeyOfField(TOxaMetaData_Field* field) override;
  TOxaMetaData_TableCategory* FindCategoryByID(int id) override;
  TOxaMetaData_TableCategory* CategoryByID(int id, const QString& where) override;
  int GetTableNames(QList<QPair<QString, TOxaMetaData_Table*>>& list) override;
  int GetForeignKeysToTable(int tableID, QList<TOxaMetaData_ForeignKey*>& list, bool onlyInverse) override;
  TOxaMetaData_ForeignKey* MustFindSingleForeignKeyRelatingTables(int fromTableID, int toTableID,
                                                                  const QString& where) override;
  TOxaMetaData_Field* FindFieldByID(int fieldID) override;
  TOxaMetaData_Field* FieldByID(int fieldID, const QString& where) override;
  std::shared_ptr<IOxaMetaDataConnection> GetDatabaseConnection() override { return m_connection; }
  std::shared_ptr<IOxaDBServices> GetDBServices() override;
  TOxaMetaData_TableCategory* GetRootCategory() override { return m_root.get(); }
  int CategoryCount() override { return int(m_categories.size()); }
  TOxaMetaData_TableCategory* GetCategory(int index) override;
  std::shared_ptr<IOxaOperationSystem> GetOperationSystem() override { return m_operationSystem; }
  std::shared_ptr<IOxaTreeViewSystem> GetTreeViewSystem() override { return m_treeViewSystem; }

  // Adds a foreign key the model takes over, under its NAVN.
  void AddForeignKey(std::unique_ptr<TOxaMetaData_ForeignKey> key);
  // A table's TABELL_ID changed: the index by id is made again at the next lookup.
  void TableIDsChanged() { m_tableByIDValid = false; }
  // Memory for the fields of the model's tables: they are many and live exactly as long as the
  // model, so they are taken from large blocks and given back all at once.
  std::pmr::memory_resource* FieldMemory() { return &m_fieldMemory; }

 private:
  TOXAMetaData();

  QCollatorSortKey SortKey(const QString& name) const;
  void CreateTablesFromDataset(IOxaMetaDataRows& rows);
  void CreateMinimalFields(IOxaMetaDataRows& rows);
  void CreateForeignKeysFromDataset(IOxaMetaDataRows& rows);
  void CreateTableCategoriesFromDataset(IOxaMetaDataRows& rows);
  void BuildCategoryHierarchy();
  void ConnectForeignKeysToTables();
  void ReadImageFields(IOxaMetaDataRows& rows);

  // The name-keyed lists keep each key's collation key, so that keeping them sorted and
  // searching them compares bytes instead of collating the names again.
  struct TableEntry {
    QString key;
    QCollatorSortKey sortKey;
    std::unique_ptr<TOxaMetaData_Table> table;
  };
  struct KeyEntry {
    QString key;
    QCollatorSortKey sortKey;
    std::unique_ptr<TOxaMetaData_ForeignKey> foreignKey;
  };

  std::pmr::monotonic_buffer_resource m_fieldMemory;  // outlives the tables
  std::vector<TableEntry> m_tables;
  std::vector<KeyEntry> m_foreignKeys;
  std::shared_ptr<IOxaMetaDataConnection> m_connection;
  std::vector<std::unique_ptr<TOxaMetaData_TableCategory>> m_categories;
  std::unique_ptr<TOxaMetaData_TableCategory> m_root;
  std::shared_ptr<IOxaOperationSystem> m_operationSystem;
  std::shared_ptr<IOxaTreeViewSystem> m_treeViewSystem;
  std::shared_ptr<IOxaGraphicSymbolProvider> m_provider;
  int m_applicationID = 0;
  std::shared_ptr<IOxaReports> m_reports;
  // The order of the name-keyed lists: case-insensitive, in the user's language.
  QCollator m_collator;
  bool m_built = false;
  // The first table in list order of each id; FindTableByID answers from it.
  QHash<int, TOxaMetaData_Table*> m_tableByID;
  bool m_tableByIDValid = false;
};

// Releases the current model (at shut-down).
OXA_FOUNDATION_CORE_EXPORT void FinalizeOXA_MetaData();

// ---- Module routines of the table helpers ----------------------------------------------------------------

// Enables the database roles of the table for the session (when a window opens the table).
OXA_FOUNDATION_CORE_EXPORT void EnableRolesForMetaTable(IOxaMetaDataConnection& connection, TOxaMetaData_Table* table);
// Sends the read EnableRolesForMetaTable starts with, so that its answer is on its way while the
// caller works on other sessions; EnableRolesForMetaTable given the same connection next takes it.
OXA_FOUNDATION_CORE_EXPORT void ReadRolesForMetaTableAhead(IOxaMetaDataConnection& connection,
                                                           TOxaMetaData_Table* table);
// Every column of the data set named as a field of the table is required when the field is.
OXA_FOUNDATION_CORE_EXPORT void ApplyRequiredFlags(db::DataSet* dataSet, TOxaMetaData_Table* table);
// Every column of the data set named as a field of the table gets the field's caption.
OXA_FOUNDATION_CORE_EXPORT void ApplyDisplayLabels(db::DataSet* dataSet, TOxaMetaData_Table* table);

// ---- Reading over a session ---------------------------------------------------------------------------------

// A connection over a bare session: statements run as queries of the access layer.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaMetaDataConnection> CreateMetaDataConnection(db::Session* session);

}  // namespace oxa
