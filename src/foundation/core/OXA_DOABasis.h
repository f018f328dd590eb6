#pragma once
// Database services: the one contract through which the program talks to the database, its
// extensions, and the routines every session of the program goes through (cloning, the logon
// switch, the logon string).

#include "oxa_foundation_core_export.h"
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace oxa::db {
class DataSet;
class Query;
class Session;
}  // namespace oxa::db

namespace oxa {

class IOxaDBBackgroundThread;

class IOxaDBServices {
 public:
  virtual ~IOxaDBServices() = default;

  // Cancels, respectively posts, the unposted edits of the data sets of this session below owner.
  virtual void CancelPendingEdits(QObject* owner) = 0;
  virtual void PostPendingEdits(QObject* owner) = 0;
  virtual void ExecuteSQL(const QString& sql, bool withWait = true) = 0;
  virtual int ExecuteSQLRowsProcessed(const QString& sql) = 0;
  virtual void RunInBackground(std::shared_ptr<IOxaDBBackgroundThread> job) = 0;
  virtual void ExecuteSQLInBackground(const QByteArray& sql, const QByteArray& caption,
                                      const QByteArray& description) = 0;
  virtual bool HasPendingChanges(QObject* owner, bool includeTransaction) = 0;
  virtual void AssignConnectionToAll(QObject* component) = 0;
  virtual void AssignConnectionTo(QObject* component) = 0;
  virtual int SelectInteger(const QString& sql, int defaultValue) = 0;
  virtual QString SelectString(const QString& sql, const QString& defaultValue = {}) = 0;
  virtual QVariant SelectValue(const QString& sql, const QVariant& defaultValue) = 0;
  // No row: an invalid QVariant; otherwise a QVariantList with the first row's values.
  virtual QVariant SelectRow(const QString& sql) = 0;
  // A new, opened data set without owner; the caller owns it.
  virtual oxa::db::DataSet* OpenDataSet(const QString& sql) = 0;
  // Appends column 0 of each row to strings and, with objects, column 1 as integer (nullObject
  // where it is null) to objects, kept parallel to strings. Returns the number of rows.
  virtual int FillStrings(const QString& sql, QStringList& strings, bool withObjects, int nullObject,
                          QList<int>* objects = nullptr) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual void Savepoint(const QString& name) = 0;
  virtual void RollbackToSavepoint(const QString& name) = 0;
  virtual bool IsRoleEnabled(const QString& role) = 0;
  virtual QString GetEnabledRoles() = 0;
  virtual std::shared_ptr<IOxaDBServices> CloneConnection() = 0;
  virtual QString GetLogonUsername() = 0;
  virtual QString GetLogonPassword() = 0;
  virtual QString GetLogonDatabase() = 0;
  virtual void ShowLogonDialog() = 0;
  virtual bool IsConnectionAlive() = 0;
  virtual void SetConnected(bool value) = 0;
  virtual void ShowChangePasswordDialog() = 0;
};

class IOxaOracleDBServices : public IOxaDBServices {
 public:
  virtual void SetCurrentSchema(const QString& schema) = 0;
  virtual QString GetCurrentSchema() = 0;
  virtual int GetSessionID() = 0;
  virtual int GetNextSequenceValue(const QString& sequenceName) = 0;
};

class IOxaOracleDOADBServices : public IOxaOracleDBServices {
 public:
  // The wrapped session; the caller must not free it.
  virtual oxa::db::Session* GetSession() = 0;
  // An executed query without owner; the caller owns it.
  virtual std::unique_ptr<oxa::db::Query> OpenQuery(const QString& sql, bool withWait = true) = 0;
  // Runs a query and hands its rows to onRow as they arrive from the server, the query standing
  // on each in turn, instead of after the last; onRestart as db::Query::executeRowByRow tells it.
  // Answers the query after its last row, with its columns and no rows.
  virtual std::unique_ptr<oxa::db::Query> ReadQueryRows(const QString& sql,
                                                        const std::function<void(oxa::db::Query& row)>& onRow,
                                                        const std::function<void()>& onRestart,
                                                        bool withWait = true) = 0;
};

// Keeps an executed query alive as long as something read from it is in use.
class IOxaOracleQueryHolder {
 public:
  virtual ~IOxaOracleQueryHolder() = default;
  virtual oxa::db::Query* GetQuery() = 0;
};

// The session the services run their statements on, for code that talks to the access layer
// itself. Raises the internal error when there are no services, when they are of a kind without a
// session of the access layer, or when they hold none: every caller goes on to use the session.
OXA_FOUNDATION_CORE_EXPORT oxa::db::Session* MustGetDBSession(IOxaDBServices* services);
// The same session, or nullptr in each case where MustGetDBSession raises: for code that goes on
// without a session (does nothing, or asks the server another way).
OXA_FOUNDATION_CORE_EXPORT oxa::db::Session* FindDBSession(IOxaDBServices* services);

// Copies logon, callbacks and mode of source into target, connects target when source is
// connected (asking to retry when that fails), then gives it source's current schema and roles.
OXA_FOUNDATION_CORE_EXPORT void CloneSession(oxa::db::Session* source, oxa::db::Session* target);

// Reads the logon switch (user/password@database) into the session; false when the switch is
// missing or not of that form, leaving the session unchanged.
bool SetLogonFromCommandLine(oxa::db::Session* session, const QString& switchName, const QString& switchChars,
                             bool ignoreCase);
// Parses user/password@database, the user up to the first "/", the database after the last "@"
// (a password may hold both); false when the text is not of that form.
OXA_FOUNDATION_CORE_EXPORT bool ParseLogonString(const QString& value, QString* user, QString* password,
                                                 QString* database);
// user/password@database. It holds the password: hand it over only through a private channel,
// never on a command line or in a log.
OXA_FOUNDATION_CORE_EXPORT QString GetLogonString(oxa::db::Session* session);

// Whether a window's save command has something to save: the owner's pending changes, with the
// session's open transaction. A session whose connection the server ended answers whether changes
// were pending at the end, or an edit not yet posted: they stay the user's until the save tells
// what became of them, where a command that went grey would have said nothing.
// A check that fails otherwise tells the user why and counts as work: the save question is asked
// rather than skipped.
OXA_FOUNDATION_CORE_EXPORT bool SaveHasWork(IOxaDBServices& services, QObject* owner);

// Has onChange called, on the receiver's thread, whenever the pending work of the services'
// session may have changed (a statement, a commit or rollback, a data set's edit begun or ended),
// so that a window's save command follows the work without asking at intervals. The connection
// goes with the receiver; an empty one when the services have no session.
OXA_FOUNDATION_CORE_EXPORT QMetaObject::Connection WatchPendingWork(IOxaDBServices& services, QObject* receiver,
                                                                    std::function<void()> onChange);

// Wraps a session (owned or not) in database services; registers it with the session monitor.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaOracleDOADBServices> CreateDBServices(oxa::db::Session* session,
                                                                                     bool ownsSession);

}  // namespace oxa
