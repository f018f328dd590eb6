#pragma once
// The operation system of a model: the operations of its tables as the metadata defines them, the
// tests of which apply, the menu entries that offer them, and the built-in handler of operations
// that call a stored procedure once per object.

#include "oxa_foundation_gui_export.h"
#include "OXA_MetaData.h"
#include "OXA_MetaData_Operations.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace oxa {

class OXA_FOUNDATION_GUI_EXPORT TOxaOperationArguments final : public IOxaOperationArguments {
 public:
  TOxaOperationArguments(quint8 kind, std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
                         std::shared_ptr<IOxaTableObjectIterator> targetObjects,
                         std::shared_ptr<IOxaDBServices> services = nullptr);
  std::shared_ptr<IOxaTableObjectIterator> GetSourceObjects() override { return m_sourceObjects; }
  std::shared_ptr<IOxaTableObjectIterator> GetTargetObjects() override { return m_targetObjects; }
  quint8 GetKind() override { return m_kind; }
  std::shared_ptr<IOxaOperation> GetOperation() override { return m_operation; }
  void SetOperation(std::shared_ptr<IOxaOperation> operation) override { m_operation = std::move(operation); }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_services; }

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  std::shared_ptr<IOxaTableObjectIterator> m_sourceObjects;
  std::shared_ptr<IOxaTableObjectIterator> m_targetObjects;
  quint8 m_kind;
  std::shared_ptr<IOxaOperation> m_operation;
};

// One row of SKJEMA__OPERASJON.
class TOxaOperation : public IOxaOperation, public std::enable_shared_from_this<TOxaOperation> {
 public:
  TOxaOperation();

  std::shared_ptr<IOxaOperationHandler> GetHandler() override { return m_handler; }
  void SetHandler(std::shared_ptr<IOxaOperationHandler> handler) override { m_handler = std::move(handler); }
  QString GetCaption() override { return m_caption; }
  void SetCaption(const QString& caption) override { m_caption = caption; }
  QString GetSchemaName() override { return m_schemaName; }
  QString GetTableName() override { return m_tableName; }
  QString GetName() override { return m_name; }
  TOxaMetaData_Table* GetTable() override { return m_table; }
  bool SupportsRowToRow() override { return m_rowToRow; }
  bool SupportsRowToTable() override { return m_rowToTable; }
  bool SupportsOperationOnRow() override { return m_onRows; }
  bool GetAllRowsInResult() override { return m_allRows; }
  bool IsAvailable() override { return true; }
  int GetInternalID() override { return m_internalID; }
  TOxaMetaData_Table* GetSourceTable() override { return m_sourceTable; }
  bool IsDrastic() override { return m_drastic; }
  bool ConfirmAndExecute(std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
                         std::shared_ptr<IOxaTableObjectIterator> targetObjects, quint8 kind,
                         std::shared_ptr<IOxaDBServices> services = nullptr) override;
  void Execute(std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
               std::shared_ptr<IOxaTableObjectIterator> targetObjects, quint8 kind,
               std::shared_ptr<IOxaDBServices> services = nullptr) override;
  bool ConfirmDrastic() override;
  bool Supports(quint8 kind) override;
  void ReadFromDataset(IOxaMetaDataRows& rows, IOXAMetaData& model) override;

 protected:
  // TABELL_ID, NAVN and TITTEL, the table and its names; ER_DRASTISK.
  void ReadCommon(IOxaMetaDataRows& rows, IOXAMetaData& model);

  TOxaMetaData_Table* m_table = nullptr;
  std::shared_ptr<IOxaOperationHandler> m_handler;
  QString m_caption;
  QString m_schemaName;
  QString m_tableName;
  QString m_name;
  bool m_rowToRow = false;
  bool m_rowToTable = false;
  bool m_onRows = false;
  bool m_allRows = false;
  TOxaMetaData_Table* m_sourceTable = nullptr;
  bool m_drastic = false;
  int m_internalID = 0;
};

// A row of the view of single-object procedures: runs on chosen rows, also on all rows, through
// the built-in handler.
class TOxaOperation_OracleSingleObject final : public TOxaOperation {
 public:
  void ReadFromDataset(IOxaMetaDataRows& rows, IOXAMetaData& model) override;
  QString GetProcedureName() const { return m_procedureName; }

 private:
  QString m_procedureName;
};

// Calls the procedure once for each distinct object id on a session of its own, then lets the user
// store or undo the whole run. The ids are taken from the rows first; the calls then run as a job
// with progress and Stopp, so that no event runs while the rows are walked.
class OXA_FOUNDATION_GUI_EXPORT TOxaOperationHandler_OracleSingleObject final : public TOxaOperationBase {
 public:
  // The procedure name must be a plain name, optionally with its schema; anything else is refused
  // here, so that metadata cannot bring other SQL into the call.
  TOxaOperationHandler_OracleSingleObject(std::shared_ptr<IOxaDBServices> services, const QString& caption,
                                          const QString& procedureName);
  void Execute(std::shared_ptr<IOxaOperationArguments> arguments) override;

  // Whether the text names a procedure as the call needs it: identifier or schema.identifier.
  static bool IsProcedureName(const QString& name);
  // The question asked after a run on ids objects over rows rows.
  static QString CommitQuestion(const QString& caption, int ids, int rows);

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  std::shared_ptr<IOxaDBServices> m_clone;
  QString m_procedureName;
  QString m_caption;
  // A run uses the clone on its job's thread; a second run meanwhile is refused.
  bool m_running = false;
};

class TOxaOperations final : public IOxaOperations {
 public:
  int Add(std::shared_ptr<IOxaOperation> operation) override;
  std::shared_ptr<IOxaOperation> GetItem(int index) override;
  int Count() override { return int(m_items.size()); }
  std::shared_ptr<IOxaOperation> FindByName(const QString& schemaName, const QString& tableName,
                                            const QString& name) override;
  std::shared_ptr<IOxaOperation> FindByTableAndName(TOxaMetaData_Table* table, const QString& name) override;
  std::shared_ptr<IOxaOperation> FindByInternalID(int internalID) override;
  bool HasApplicableOperations(std::shared_ptr<IOxaTableObjectIterator> sourceObjects, quint8 kind,
                               TOxaMetaData_Table* table) override;
  std::shared_ptr<IOxaOperations> GetApplicableOperations(std::shared_ptr<IOxaTableObjectIterator> sourceObjects,
                                                          std::shared_ptr<IOxaTableObjectIterator> targetObjects,
                                                          TOxaMetaData_Table* table, quint8 kind) override;
  void BuildMenu(QMenu* menu, bool clearFirst, const TOxaOperationMenuClick& onClick, bool addAllRowsEntries) override;

 private:
  bool Applies(IOxaOperation& operation, TOxaOperationArguments* arguments, TOxaMetaData_Table* table, quint8 kind);
  QList<std::shared_ptr<IOxaOperation>> m_items;
};

class OXA_FOUNDATION_GUI_EXPORT TOxaOperationSystem final : public IOxaOperationSystem {
 public:
  TOxaOperationSystem();
  bool RegisterOperationHandler(const QString& schemaName, const QString& tableName, const QString& operationName,
                                std::shared_ptr<IOxaOperationHandler> handler) override;
  std::shared_ptr<IOxaOperations> GetOperations() override { return m_operations; }
  void LoadFromDatabase(std::shared_ptr<IOxaMetaDataConnection> connection, IOXAMetaData& model,
                        int applicationID) override;

 private:
  std::shared_ptr<TOxaOperations> m_operations;
};

}  // namespace oxa
