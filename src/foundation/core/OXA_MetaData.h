#pragma once
// Contracts of the metadata model: the model of one application (IOXAMetaData), the lists of its
// foreign keys and field pairs, the reading of the metadata schema, and the contracts of the parts
// a model holds that other modules implement (operations, reports).
//
// The entities themselves (TOxaMetaData_Table, TOxaMetaData_Field, ...) are plain classes that
// every subsystem calls directly; they are in OXA_MetaDataModel.h.

#include "oxa_foundation_core_export.h"
#include "L1DBMisc.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace oxa {

namespace db {
class Session;
}

// Declared with the database services.
class IOxaDBServices;
class IOXADatabaseConnection;

class TOxaMetaData_Table;
class TOxaMetaData_Field;
class TOxaMetaData_ForeignKey;
class TOxaMetaData_TableCategory;
class IOxaGraphicSymbolProvider;
class IOxaTreeViewSystem;
class IOxaOperationSystem;
class IOxaReports;

// ---- Reading the metadata schema ----------------------------------------------------------------

// The rows of one statement, read forward from the first. Columns are found by name without
// regard to case; a column the statement does not have raises the database error.
class IOxaMetaDataRows {
 public:
  virtual ~IOxaMetaDataRows() = default;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
  virtual bool HasField(const QString& name) const = 0;
  virtual bool IsNull(const QString& name) const = 0;
  // Null gives an empty text.
  virtual QString AsString(const QString& name) const = 0;
  // Null gives 0; a value that is no whole number raises the database error.
  virtual qint64 AsInteger(const QString& name) const = 0;
  // The bytes of a binary column; null gives none.
  virtual QByteArray AsBytes(const QString& name) const = 0;
};

// What the model reads and writes the metadata schema through: the connection it was built from.
class IOxaMetaDataConnection {
 public:
  virtual ~IOxaMetaDataConnection() = default;
  // Runs the statement and answers its rows.
  virtual std::unique_ptr<IOxaMetaDataRows> OpenRows(const QString& sql) = 0;
  // The statements OpenRows is to be given next, in this order: a connection may send them at
  // once, so that the server works on the later ones while the first are used. Anything else
  // asked of it lets go of those not yet opened, as ForgetReadsAhead does.
  virtual void ReadAhead(const QStringList& sqls) { Q_UNUSED(sqls); }
  virtual void ForgetReadsAhead() {}
  virtual void ExecuteSQL(const QString& sql) = 0;
  // The first column of the first row; the default when there is no row or the value is null.
  virtual qint64 SelectInteger(const QString& sql, qint64 defaultValue) = 0;
  virtual QString SelectString(const QString& sql, const QString& defaultValue) = 0;
  virtual db::Session* GetSession() = 0;
  // The database services over the same session, for the parts that take them; null when the
  // connection was made over a bare session.
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
  virtual std::shared_ptr<IOXADatabaseConnection> GetDatabaseConnection() = 0;
};

// ---- Foreign keys -------------------------------------------------------------------------------

class IOxaMetaData_FieldPair {
 public:
  virtual ~IOxaMetaData_FieldPair() = default;
  virtual TOxaMetaData_Field* GetFromField() = 0;
  virtual TOxaMetaData_Field* GetToField() = 0;
};

class IOxaMetaData_FieldPairs {
 public:
  virtual ~IOxaMetaData_FieldPairs() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOxaMetaData_FieldPair> GetPair(int index) = 0;
  virtual int Add(std::shared_ptr<IOxaMetaData_FieldPair> pair) = 0;
  virtual int AddNew(TOxaMetaData_Field* fromField, TOxaMetaData_Field* toField,
                     std::shared_ptr<IOxaMetaData_FieldPair>& pair) = 0;
};

// A list of foreign keys that does not own them.
class IOxaMetaData_ForeignKeys {
 public:
  virtual ~IOxaMetaData_ForeignKeys() = default;
  virtual int Count() = 0;
  virtual TOxaMetaData_ForeignKey* GetForeignKey(int index) = 0;
  virtual int Add(TOxaMetaData_ForeignKey* key) = 0;
};

// ---- The model ------------------------------------------------------------------------------------

// The metadata model of one application. Lookups named Find... answer null when nothing matches;
// ...ByID, ...ByName and Must... raise the internal error.
class IOXAMetaData {
 public:
  virtual ~IOXAMetaData() = default;

  virtual std::shared_ptr<IOxaReports> GetReports() = 0;
  virtual std::shared_ptr<IOxaGraphicSymbolProvider> GetGraphicSymbolProvider() = 0;
  virtual int GetApplicationID() = 0;
  virtual TOxaMetaData_Table* AddTable(const QString& name) = 0;
  virtual void BuildFromDatabaseConnection(std::shared_ptr<IOxaMetaDataConnection> connection, int applicationID) = 0;
  virtual TOxaMetaData_Table* FindTableByID(int id) = 0;
  virtual TOxaMetaData_Table* TableByName(const QString& name, const QString& schema) = 0;
  virtual TOxaMetaData_Table* FindTableByName(const QString& name, const QString& schema) = 0;
  virtual TOxaMetaData_Table* FindFirstTableByName(const QString& name, const QString& schema) = 0;
  virtual int TableCount() = 0;
  virtual TOxaMetaData_Table* GetTable(int index) = 0;
  virtual TOxaMetaData_ForeignKey* GetForeignKey(int index) = 0;
  virtual int ForeignKeyCount() = 0;
  virtual TOxaMetaData_Table* FindTableOfFieldID(int fieldID) = 0;
  virtual TOxaMetaData_ForeignKey* FindForeignKeyOfField(TOxaMetaData_Field* field) = 0;
  virtual TOxaMetaData_TableCategory* FindCategoryByID(int id) = 0;
  virtual TOxaMetaData_TableCategory* CategoryByID(int id, const QString& where) = 0;
  // Appends every table's name with the table, in list order; answers the number of tables.
  virtual int GetTableNames(QList<QPair<QString, TOxaMetaData_Table*>>& list) = 0;
  // Appends the keys to the table (only those used inversely when asked); answers how many.
  virtual int GetForeignKeysToTable(int tableID, QList<TOxaMetaData_ForeignKey*>& list, bool onlyInverse) = 0;
  virtual TOxaMetaData_ForeignKey* MustFindSingleForeignKeyRelatingTables(int fromTableID, int toTableID,
                                                                          const QString& where) = 0;
  virtual TOxaMetaData_Field* FindFieldByID(int fieldID) = 0;
  virtual TOxaMetaData_Field* FieldByID(int fieldID, const QString& where) = 0;
  virtual std::shared_ptr<IOxaMetaDataConnection> GetDatabaseConnection() = 0;
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
  virtual TOxaMetaData_TableCategory* GetRootCategory() = 0;
  virtual int CategoryCount() = 0;
  virtual TOxaMetaData_TableCategory* GetCategory(int index) = 0;
  virtual std::shared_ptr<IOxaOperationSystem> GetOperationSystem() = 0;
  virtual std::shared_ptr<IOxaTreeViewSystem> GetTreeViewSystem() = 0;
};

// The model constructed last; it stays alive until a newer one replaces it or the module ends.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOXAMetaData> GetCurrentMetaData();

// ---- Operations ---------------------------------------------------------------------------------

class IOxaOperationHandler;
class IOxaOperations;
class IOxaOperation;
class IOxaTableObjectIterator;
class IOxaTableObjectIteratorProvider;

// How an operation is used: rows dropped onto a row, rows dropped onto a table, or a run on rows
// chosen in a result.
enum TOxaOperationKind : quint8 { okRowToRow = 0, okRowToTable = 1, okOperationOnRows = 2 };

// The arguments of one run or one applicability test.
class IOxaOperationArguments {
 public:
  virtual ~IOxaOperationArguments() = default;
  // The objects brought to the operation (as by a drop); may be null.
  virtual std::shared_ptr<IOxaTableObjectIterator> GetSourceObjects() = 0;
  // The objects the operation acts on; may be null.
  virtual std::shared_ptr<IOxaTableObjectIterator> GetTargetObjects() = 0;
  virtual quint8 GetKind() = 0;
  virtual std::shared_ptr<IOxaOperation> GetOperation() = 0;
  virtual void SetOperation(std::shared_ptr<IOxaOperation> operation) = 0;
  // The database services of the window that runs the operation (its session); null when it runs
  // outside one. A handler works on these, not on the services of whoever attached it.
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
};

// What does the work of an operation; attached to it by name.
class IOxaOperationHandler {
 public:
  virtual ~IOxaOperationHandler() = default;
  virtual void Execute(std::shared_ptr<IOxaOperationArguments> arguments) = 0;
  virtual bool CanHandle(std::shared_ptr<IOxaOperationArguments> arguments) = 0;
  virtual int GetRefCount() = 0;
};

// The base of handlers: it can handle anything unless a subclass says otherwise.
class TOxaOperationBase : public IOxaOperationHandler, public std::enable_shared_from_this<TOxaOperationBase> {
 public:
  bool CanHandle(std::shared_ptr<IOxaOperationArguments>) override { return true; }
  int GetRefCount() override { return int(weak_from_this().use_count()); }
};

// One operation of a table, as the metadata defines it.
class IOxaOperation {
 public:
  virtual ~IOxaOperation() = default;
  virtual std::shared_ptr<IOxaOperationHandler> GetHandler() = 0;
  virtual void SetHandler(std::shared_ptr<IOxaOperationHandler> handler) = 0;
  virtual QString GetCaption() = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual QString GetSchemaName() = 0;
  virtual QString GetTableName() = 0;
  virtual QString GetName() = 0;
  virtual TOxaMetaData_Table* GetTable() = 0;
  virtual bool SupportsRowToRow() = 0;
  virtual bool SupportsRowToTable() = 0;
  virtual bool SupportsOperationOnRow() = 0;
  virtual bool GetAllRowsInResult() = 0;
  virtual bool IsAvailable() = 0;
  virtual int GetInternalID() = 0;
  virtual TOxaMetaData_Table* GetSourceTable() = 0;
  virtual bool IsDrastic() = 0;
  // Asks the user (the drastic or the ordinary question), then runs; answers the user's answer.
  // services: those of the window that runs it, handed to the handler (see IOxaOperationArguments).
  virtual bool ConfirmAndExecute(std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
                                 std::shared_ptr<IOxaTableObjectIterator> targetObjects, quint8 kind,
                                 std::shared_ptr<IOxaDBServices> services = nullptr) = 0;
  virtual void Execute(std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
                       std::shared_ptr<IOxaTableObjectIterator> targetObjects, quint8 kind,
                       std::shared_ptr<IOxaDBServices> services = nullptr) = 0;
  virtual bool ConfirmDrastic() = 0;
  virtual bool Supports(quint8 kind) = 0;
  virtual void ReadFromDataset(IOxaMetaDataRows& rows, IOXAMetaData& model) = 0;
};

// The menu entries of operations call this with the entry chosen; its data is the operation's
// internal id.
using TOxaOperationMenuClick = std::function<void(QAction* item)>;

// An ordered list of operations.
class IOxaOperations {
 public:
  virtual ~IOxaOperations() = default;
  virtual int Add(std::shared_ptr<IOxaOperation> operation) = 0;
  virtual std::shared_ptr<IOxaOperation> GetItem(int index) = 0;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOxaOperation> FindByName(const QString& schemaName, const QString& tableName,
                                                    const QString& name) = 0;
  virtual std::shared_ptr<IOxaOperation> FindByTableAndName(TOxaMetaData_Table* table, const QString& name) = 0;
  virtual std::shared_ptr<IOxaOperation> FindByInternalID(int internalID) = 0;
  virtual bool HasApplicableOperations(std::shared_ptr<IOxaTableObjectIterator> sourceObjects, quint8 kind,
                                       TOxaMetaData_Table* table) = 0;
  virtual std::shared_ptr<IOxaOperations> GetApplicableOperations(
      std::shared_ptr<IOxaTableObjectIterator> sourceObjects, std::shared_ptr<IOxaTableObjectIterator> targetObjects,
      TOxaMetaData_Table* table, quint8 kind) = 0;
  // One entry per operation (two with addAllRowsEntries for those that may run on all rows).
  virtual void BuildMenu(QMenu* menu, bool clearFirst, const TOxaOperationMenuClick& onClick,
                         bool addAllRowsEntries) = 0;
};

// The table operations of one application, loaded with the model.
class IOxaOperationSystem {
 public:
  virtual ~IOxaOperationSystem() = default;
  virtual bool RegisterOperationHandler(const QString& schemaName, const QString& tableName,
                                        const QString& operationName,
                                        std::shared_ptr<IOxaOperationHandler> handler) = 0;
  virtual std::shared_ptr<IOxaOperations> GetOperations() = 0;
  virtual void LoadFromDatabase(std::shared_ptr<IOxaMetaDataConnection> connection, IOXAMetaData& model,
                                int applicationID) = 0;
};

// ---- Reports ------------------------------------------------------------------------------------

class IOxaReportFormat {
 public:
  virtual ~IOxaReportFormat() = default;
  virtual QString GetFormatName() = 0;
  virtual QString GetStylesheetName() = 0;
};

class IOxaReportFormats {
 public:
  virtual ~IOxaReportFormats() = default;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOxaReportFormat> GetFormat(int index) = 0;
  virtual void Load(std::shared_ptr<IOxaDBServices> services, const QString& sql) = 0;
};

class IOxaReport {
 public:
  virtual ~IOxaReport() = default;
  virtual QString GetName() = 0;
  virtual QString GetTitle() = 0;
  virtual QString GetImplementation() = 0;
  virtual std::shared_ptr<IOxaReportFormats> GetFormats() = 0;
  virtual TOxaMetaData_Table* GetTable() = 0;
};

class IOxaReportStylesheet {
 public:
  virtual ~IOxaReportStylesheet() = default;
  virtual QString GetName() = 0;
  virtual QString GetDisplayName() = 0;
  virtual QString GetURL() = 0;
  virtual bool GetLandscape() = 0;
};

class IOxaReportStylesheets {
 public:
  virtual ~IOxaReportStylesheets() = default;
  // Null when there is none of that name.
  virtual std::shared_ptr<IOxaReportStylesheet> Find(const QString& name) = 0;
};

// The report registry of one model.
class IOxaReports {
 public:
  virtual ~IOxaReports() = default;
  virtual std::shared_ptr<IOxaReportStylesheets> GetStylesheets() = 0;
  virtual void Initialize(std::shared_ptr<IOxaDBServices> services) = 0;
};

// The reports of one table.
class IOxaReportsForObjectType {
 public:
  virtual ~IOxaReportsForObjectType() = default;
  virtual TOxaMetaData_Table* GetTable() = 0;
  virtual void Load() = 0;
  virtual int Count() = 0;
  virtual std::shared_ptr<IOxaReport> GetReport(int index) = 0;
};

// Reports from templates the user makes: a service a package may register. The search window
// offers its entries only while one is registered.
class IOxaReportService {
 public:
  virtual ~IOxaReportService() = default;
  // A report of the objects (all rows of the result or the marked ones).
  virtual void MakeReport(IOxaTableObjectIteratorProvider& objects, bool allRows) = 0;
  virtual void EditTemplates() = 0;
};
// The program's report service; empty until one registers.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaReportService>& ReportServiceReference();

// ---- Notices -------------------------------------------------------------------------------------

// The loader tells the user of the rows it leaves out (a foreign key it cannot read, a picture
// without data) and goes on. The notices go to a message box unless a sink is set; batch runs and
// tests set their own.
using TOxaNoticeSink = std::function<void(const QString& text)>;
OXA_FOUNDATION_CORE_EXPORT void SetMetaDataNoticeSink(TOxaNoticeSink sink);
OXA_FOUNDATION_CORE_EXPORT void ShowMetaDataNotice(const QString& text);

// ---- Parts other modules make -----------------------------------------------------------------------

// The model's operation system, tree-view system and report registry, and the reports of a table,
// are made by modules that build on this library. Each registers its maker in its init call; a part
// whose maker is not registered stays null, and the loader skips it.
struct TOxaMetaDataPartMakers {
  std::function<std::shared_ptr<IOxaOperationSystem>()> CreateOperationSystem;
  // Also makes the new system the process-wide current one.
  std::function<std::shared_ptr<IOxaTreeViewSystem>(IOXAMetaData& model)> CreateTreeViewSystem;
  std::function<std::shared_ptr<IOxaReports>()> CreateReports;
  std::function<std::shared_ptr<IOxaReportsForObjectType>(TOxaMetaData_Table& table)> CreateReportsForObjectType;
};
OXA_FOUNDATION_CORE_EXPORT TOxaMetaDataPartMakers& MetaDataPartMakers();


// ---- Picking objects ----------------------------------------------------------------------------------

// Asks the user to pick one or several objects (rows) of a table and answers their primary-key
// values. The selector holds the settings and the result; the dialog is registered by the module
// that shows it.
class IOXAObjectSelector {
 public:
  virtual ~IOXAObjectSelector() = default;
  virtual bool GetReadOnly() = 0;
  // Read-only: the dialog offers no editing of the table.
  virtual void SetReadOnly(bool value) = 0;
  virtual bool GetMultiSelect() = 0;
  virtual void SetMultiSelect(bool value) = 0;
  virtual QString GetText() = 0;
  virtual void SetText(const QString& text) = 0;
  virtual TOxaMetaData_Table* GetTable() = 0;
  virtual void SetTable(TOxaMetaData_Table* table) = 0;
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
  virtual void SetDBServices(const std::shared_ptr<IOxaDBServices>& services) = 0;
  // The keys picked, still the selector's; null after ExtractSelectedIDs.
  virtual QStringList* GetSelectedIDs() = 0;
  // The keys picked, now the caller's; the selector keeps none afterwards.
  virtual std::unique_ptr<QStringList> ExtractSelectedIDs() = 0;
  // Runs the dialog; true when the user confirmed a choice, whose keys are then appended to the
  // selected ids (those of an earlier run stay). Anything else leaves the list as it was.
  virtual bool Execute() = 0;
};

// A selector for the table, working through the services (null: those of the current meta
// controller).
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOXAObjectSelector> CreateObjectSelector(
    TOxaMetaData_Table* table, const std::shared_ptr<IOxaDBServices>& services);

// The dialog behind Execute: shows the selector's table, puts the picked keys into its list and
// answers whether the user confirmed. Registered by the module that shows it.
using TOxaObjectSelectionDialog = std::function<bool(IOXAObjectSelector& selector)>;
OXA_FOUNDATION_CORE_EXPORT void SetObjectSelectionDialog(TOxaObjectSelectionDialog dialog);

}  // namespace oxa
