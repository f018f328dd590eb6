#pragma once
// One database session over libpq, with the transaction behaviour the program relies on:
//  - after the first statement a transaction is always open; commit and rollback end it and the
//    next statement opens the next;
//  - a failing statement rolls back only itself (a savepoint around it, in the same round trip);
//  - a normal log-off commits;
//  - session settings (current schema, enabled roles, module name) outlive a rollback.

#include "db/DbTypes.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef struct pg_cancel PGcancel;

namespace oxa::db {

// Owner of one PGresult.
class Result {
 public:
  Result() = default;
  explicit Result(PGresult* r) : m_res(r) {}
  Result(Result&& o) noexcept : m_res(o.m_res) { o.m_res = nullptr; }
  Result& operator=(Result&& o) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result();

  PGresult* get() const { return m_res; }
  explicit operator bool() const { return m_res != nullptr; }
  int rowCount() const;
  int columnCount() const;
  // Affected rows of INSERT, UPDATE, DELETE, MOVE, FETCH or SELECT; 0 when the server gave none.
  int rowsProcessed() const;

 private:
  PGresult* m_res = nullptr;
};

// One bound parameter, ready for libpq.
struct BoundValue {
  DataType type = DataType::Unknown;
  bool isNull = true;
  QByteArray bytes;  // text form, or raw bytes for Blob
};

class Session : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(Session*)>;

  explicit Session(QObject* parent = nullptr);
  ~Session() override;  // logs off, committing

  // Logon data. The database is a service of the user's pg_service.conf or a connection string.
  QString logonUsername() const { return m_user; }
  QString logonPassword() const { return m_password; }
  QString logonDatabase() const { return m_database; }
  void setLogonUsername(const QString& v) { m_user = v; }
  void setLogonPassword(const QString& v) { m_password = v; }
  void setLogonDatabase(const QString& v) { m_database = v; }

  // Callbacks, copied to clones.
  void setBeforeLogOn(Handler h) { m_beforeLogOn = std::move(h); }
  void setAfterLogOn(Handler h) { m_afterLogOn = std::move(h); }
  void setOnChange(Handler h) { m_onChange = std::move(h); }
  const Handler& beforeLogOn() const { return m_beforeLogOn; }
  const Handler& afterLogOn() const { return m_afterLogOn; }
  const Handler& onChange() const { return m_onChange; }

  void logOn();              // connects; raises DbError on failure
  void logOff();             // commits and disconnects; nothing when not connected
  void setConnected(bool connected);
  bool isConnected() const;

  // Serialises use of the session from several threads (a worker opening a result while the main
  // thread stays responsive). Cancel never waits for it.
  void setThreadSafe(bool on) { m_threadSafe = on; }
  bool threadSafe() const { return m_threadSafe; }

  void commit();
  void rollback();
  void savepoint(const QString& name);
  void rollbackToSavepoint(const QString& name);
  // True when the open transaction has written something (the server has given it a transaction
  // id), as Oracle's local transaction id would tell.
  bool inTransaction();
  // True when a transaction block is open at all, written to or not.
  bool transactionBlockOpen() const { return m_inBlock; }

  // A trivial statement without reconnecting; false on any failure.
  bool checkConnection();
  // Cancels the statement running on this session, from any thread.
  void breakExecution();

  // The server process id of the session; -1 when not connected.
  int sessionId() const { return m_backendPid; }

  // The schema that unqualified names resolve in first; empty means the logon default. An unknown
  // schema is refused, except the logon user's own name, which means the logon default.
  void setCurrentSchema(const QString& schema);
  QString currentSchema();
  // Enables exactly these roles (a comma separated list as the role package writes it), through
  // the database's compat.set_roles.
  void setRoles(const QString& roles);
  QStringList enabledRoles();
  void setModuleName(const QString& name);
  QString moduleName() const { return m_moduleName; }

  // A new session with the same logon, callbacks and thread-safe mode, connected when this one is,
  // with this session's current schema and enabled roles.
  std::unique_ptr<Session> clone(QObject* parent = nullptr) const;
  // Copies logon data, callbacks and mode into target (not the connection itself).
  void copySettingsTo(Session& target) const;

  // Runs one statement with positional parameters ($1...) and returns its result. Statements that
  // end or mark the transaction (commit, rollback, savepoint...) are routed to the calls above.
  Result execute(const QByteArray& sql, const std::vector<BoundValue>& params = {});
  // Runs a statement as it is, without savepoint or transaction handling: for the session's own
  // bookkeeping, never for statements that can fail on data.
  Result executeRaw(const QByteArray& sql, const std::vector<BoundValue>& params = {});

  // For code that must hold the session across several calls (a data set fetching its rows).
  std::recursive_mutex& mutex() { return m_mutex; }
  PGconn* handle() const { return m_conn; }

  // Called now and then on the main thread while a statement waits for the server there, so that
  // the program can still answer what must be answered meanwhile (a lock-wait question).
  // Any statement on a session that is already waiting fails at once instead of entering it.
  static void setWaitHook(std::function<void()> hook);

  // A name unique within the session, for cursors and savepoints of our own.
  QByteArray uniqueName(const char* prefix);

 Q_SIGNALS:
  void loggedOn();
  void loggedOff();
  // After commit or rollback; data sets use it to keep their cursors valid.
  void transactionEnded(bool committed);

 private:
  void connectNow();
  void applySettings();
  void captureSettings();
  Result runProtected(const QByteArray& sql, const std::vector<BoundValue>& params);
  [[noreturn]] void raiseFrom(const PGresult* r);
  [[noreturn]] void raiseConnectionError();
  void ensureConnected() const;
  void ensureIdle() const;
  void awaitResult();
  QByteArray searchPathFor(const QString& schema) const;

  PGconn* m_conn = nullptr;
  std::atomic<PGcancel*> m_cancel{nullptr};
  std::mutex m_cancelMutex;
  std::recursive_mutex m_mutex;
  bool m_threadSafe = false;
  bool m_inBlock = false;
  bool m_busy = false;  // a statement is on its way (guards re-entry from a wait hook)
  int m_backendPid = -1;
  quint64 m_nameCounter = 0;

  QString m_user, m_password, m_database;
  Handler m_beforeLogOn, m_afterLogOn, m_onChange;

  // What the session keeps across a rollback, as it stood before it (server routines may change
  // both too, so they are read back from the server before a rollback and before cloning).
  QByteArray m_baseSearchPath;  // the search path the logon gave
  QByteArray m_searchPath;      // the search path in force
  QString m_roles;              // the enabled roles as a list; empty: none
  bool m_rolesSet = false;      // roles were enabled at some point, so "none" must be kept too
  bool m_hasRoleSupport = false;  // the database offers compat.set_roles
  QString m_moduleName;
};

}  // namespace oxa::db
