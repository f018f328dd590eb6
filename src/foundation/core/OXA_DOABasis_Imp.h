/*
 * Declares the services object that carries out the database contract on one session, with two
 * small helpers beside it. Its public methods pass queries and data sets through private routines
 * that can mark a statement read-only, which the stored-statement openers make use of. The
 * background job keeps its statement as bytes until it is executed, and then sends it through the
 * services it is given.
 */
#pragma once

#include "oxa_foundation_core_export.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_StoredSql.h"

namespace oxa {

class OXA_FOUNDATION_CORE_EXPORT TOXADOADBServices : public virtual IOxaOracleDOADBServices,
                                                     public IOxaStoredSqlQueries {
 public:
  // The session must not be null. Without ownsSession the caller keeps it alive for as long as
  // this object is in use.
  TOXADOADBServices(oxa::db::Session* session, bool ownsSession);
  // Wraps target, clones source into it, registers it anew with the session monitor.
  TOXADOADBServices(oxa::db::Session* source, oxa::db::Session* target, bool ownsTarget);
  ~TOXADOADBServices() override;

  void CancelPendingEdits(QObject* owner) override;
  void PostPendingEdits(QObject* owner) override;
  void ExecuteSQL(const QString& sql, bool withWait = true) override;
  int ExecuteSQLRowsProcessed(const QString& sql) override;
  void RunInBackground(std::shared_ptr<IOxaDBBackgroundThread> job) override;
  void ExecuteSQLInBackground(const QByteArray& sql, const QByteArray& caption, const QByteArray& description) override;
  bool HasPendingChanges(QObject* owner, bool includeTransaction) override;
  void AssignConnectionToAll(QObject* component) override;
  void AssignConnectionTo(QObject* component) override;
  int SelectInteger(const QString& sql, int defaultValue) override;
  QString SelectString(const QString& sql, const QString& defaultValue = {}) override;
  QVariant SelectValue(const QString& sql, const QVariant& defaultValue) override;
  QVariant SelectRow(const QString& sql) override;
  oxa::db::DataSet* OpenDataSet(const QString& sql) override;
  int FillStrings(const QString& sql, QStringList& strings, bool withObjects, int nullObject,
                  QList<int>* objects = nullptr) override;
  void Commit() override;
  void Rollback() override;
  void Savepoint(const QString& name) override;
  void RollbackToSavepoint(const QString& name) override;
  bool IsRoleEnabled(const QString& role) override;
  QString GetEnabledRoles() override;
  std::shared_ptr<IOxaDBServices> CloneConnection() override;
  QString GetLogonUsername() override;
  QString GetLogonPassword() override;
  QString GetLogonDatabase() override;
  void ShowLogonDialog() override;
  bool IsConnectionAlive() override;
  void SetConnected(bool value) override;
  void ShowChangePasswordDialog() override;

  void SetCurrentSchema(const QString& schema) override;
  QString GetCurrentSchema() override;
  int GetSessionID() override;
  int GetNextSequenceValue(const QString& sequenceName) override;

  // When the session is owned, the pointer is good only while this object lives, since the
  // destructor deletes the session.
  oxa::db::Session* GetSession() override { return m_session; }
  // Differs from OpenQuery only in that the statement is marked read-only before it runs.
  std::unique_ptr<oxa::db::Query> OpenStoredQuery(const QString& sql, bool withWait = true) override;
  // As with OpenDataSet, the caller owns the result and must delete it.
  oxa::db::DataSet* OpenStoredDataSet(const QString& sql) override;
  std::unique_ptr<oxa::db::Query> OpenQuery(const QString& sql, bool withWait = true) override;
  std::unique_ptr<oxa::db::Query> ReadQueryRows(const QString& sql,
                                                const std::function<void(oxa::db::Query& row)>& onRow,
                                                const std::function<void()>& onRestart, bool withWait = true) override;

 protected:
  // The class name errors report as their location.
  virtual QString className() const { return QStringLiteral("TOXADOADBServices"); }
  // Called before m_session is used, so that a null session stops there and not at a later
  // dereference.
  void requireSession() const;

 private:
  // readOnly is off by default because ExecuteSQL sends writing statements through here too.
  std::unique_ptr<oxa::db::Query> runQuery(const QString& sql, bool withWait, bool readOnly = false);
  oxa::db::DataSet* openDataSet(const QString& sql, bool readOnly);
  // Looks at data sets only, not at the transaction, and relies on HasPendingChanges having
  // checked the session.
  bool hasPendingChangesIn(QObject* owner);

  // Stays the same object after construction; a reconnect through SetConnected works on it in
  // place, so data sets assigned to it need no new assignment.
  oxa::db::Session* m_session;
  // Read by the destructor and by the cloning constructor when it fails. Only one services object
  // may own a given session, or it would be deleted twice.
  bool m_ownsSession;
};

class TOxaOracleQueryHolder : public IOxaOracleQueryHolder {
 public:
  // Takes the query over; it must not be null.
  explicit TOxaOracleQueryHolder(std::unique_ptr<oxa::db::Query> query);
  // The holder remains the owner, so the pointer must not be used after the holder is gone.
  oxa::db::Query* GetQuery() override { return m_query.get(); }

 private:
  std::unique_ptr<oxa::db::Query> m_query;
};

// Runs one statement as a job.
class TOxaDBSimpleBackgroundThread : public IOxaDBBackgroundThread {
 public:
  // sql must be UTF-8, because Execute decodes it as such.
  TOxaDBSimpleBackgroundThread(QByteArray sql, QByteArray caption, QByteArray description);
  QByteArray GetCaption() override { return m_caption; }
  QByteArray GetDescription() override { return m_description; }
  void Execute(IOxaDBBackgroundThreadArgument& argument) override;

 private:
  QByteArray m_sql, m_caption, m_description;
};


}  // namespace oxa
