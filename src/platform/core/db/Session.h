#pragma once
// One database session over libpq, with the transaction behaviour the program relies on:
//  - a transaction opens at the first change (INSERT, UPDATE, DELETE, a row lock, a routine that
//    writes) and ends at commit or rollback. Reads outside it run as they are, one statement, and
//    leave no transaction open: a session that only reads is idle between statements. The
//    connection is read-only by default, so a read that turns out to write (a routine that
//    changes data) fails at once and runs again as the first change of a transaction; a sequence
//    value alone leaves no transaction open;
//  - inside a transaction a failing statement rolls back only itself (a savepoint around it, in
//    the same round trip);
//  - results read on demand (cursors) hold at most a read-only transaction of their own, on a
//    reading connection of the session, until they are fully read or closed; a commit or rollback
//    of the session's change leaves them alone. A cursor opened while a change is pending lives
//    in the change's transaction, so it sees the change; when that transaction ends the cursor is
//    declared again on a reading connection and skips what was read;
//  - the state comes from the server (PQtransactionStatus), never from the words of the SQL;
//  - a normal log-off commits;
//  - session settings (current schema, enabled roles, module name) outlive a rollback;
//  - a statement with binds, or a read without, sent again on the session's own connection is prepared on the server
//    and from then on executed by name (at most 200 at a time). One the server no longer takes
//    (its table's columns changed, a DEALLOCATE) is prepared anew, and its round trip runs again
//    where its work can be undone exactly.

#include "oxa_platform_core_export.h"
#include "db/DbTypes.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

class QTimer;

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef struct pg_cancel PGcancel;

namespace oxa::db {

class DataSet;

// Owner of one PGresult.

class OXA_PLATFORM_CORE_EXPORT Result {
 public:
  Result() = default;
  explicit Result(PGresult* r);
  Result(Result&& o) noexcept : m_res(o.m_res), m_rows(o.m_rows), m_columns(o.m_columns) {
    o.m_res = nullptr;
    o.m_rows = o.m_columns = 0;
  }
  Result& operator=(Result&& o) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result();

  PGresult* get() const { return m_res; }
  explicit operator bool() const { return m_res != nullptr; }
  int rowCount() const { return m_rows; }
  int columnCount() const { return m_columns; }
  // Affected rows of INSERT, UPDATE, DELETE, MOVE, FETCH or SELECT; 0 when the server gave none.
  int rowsProcessed() const;
  // A value's bytes as the server sent them, not copied, valid while the result is: for readers
  // of many rows that parse or keep the values themselves. NULL, and a cell outside the result,
  // give a view whose data() is null; an empty text gives an empty view that is not.
  std::string_view text(int row, int col) const;
  // The server's type of a column (0 outside the result), finer than a DataType: a picture's
  // bytea apart from other large values, say.
  unsigned int typeOid(int col) const;

 private:
  PGresult* m_res = nullptr;
  // A result never changes once the server has sent it: its size is asked once, as every cell
  // read checks it.
  int m_rows = 0;
  int m_columns = 0;
};

// One bound parameter, ready for libpq.
struct BoundValue {
  DataType type = DataType::Unknown;
  bool isNull = true;
  QByteArray bytes;  // text form, or raw bytes for Blob
};

class OXA_PLATFORM_CORE_EXPORT Session : public QObject {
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

  void logOn();  // connects; raises DbError on failure
  // Connects again after the server ended the connection: the same logon, schema, roles and
  // module name. Results read on demand are gone; what was not committed is lost.
  void reconnect();
  // True when the server ended the connection (a statement found it gone).
  bool connectionLost() const;
  // True when the server ended the connection while a transaction was open on it: the changes in
  // it were not saved. Once a statement has found the end, the connection shows no transaction.
  bool lostWithChanges() const;
  // Connects again every session whose connection was found lost; answers how many.
  static int reconnectLostSessions();
  // Commits and disconnects; nothing when not connected. A commit that did not commit raises
  // DbError as commit() does, after the connection is closed.
  void logOff();
  void setConnected(bool connected);
  bool isConnected() const;

  // Serialises use of the session from several threads (a worker opening a result while the main
  // thread stays responsive). Cancel never waits for it.
  void setThreadSafe(bool on) { m_threadSafe = on; }
  bool threadSafe() const { return m_threadSafe; }

  // The data sets that read and write through the session now: a window asks what it has pending
  // among them rather than by walking every widget it holds.
  QList<DataSet*> dataSets() const;

  // A commit the server did not carry out (a deferred constraint refused it, or a statement had
  // broken the transaction, when the server answers COMMIT with ROLLBACK) raises DbError, saying
  // that the changes were not saved and why, and emits transactionEnded(false): no transaction is
  // left open and the session's settings stand as after a rollback.
  void commit();
  void rollback();
  // Ends the transaction when a row lock taken for an edit opened it and is all it holds (reads
  // since leave nothing behind), so that a cancelled or refused edit lets go of its row at once.
  // Answers whether it rolled back; with anything else pending the lock stays with that work. While
  // another read holds the connection, the lock goes as soon as that read ends.
  bool releaseLoneLock();
  // Savepoints of the caller's own. Rolling back to or releasing one that does not exist raises
  // and undoes only itself: the transaction stays as it was.
  void savepoint(const QString& name);
  void rollbackToSavepoint(const QString& name);
  void releaseSavepoint(const QString& name);
  // True when the open transaction holds real pending work: a written or locked row, a table
  // changed, a lock taken. A sequence value alone is no change. Where the session saw the work
  // made (a write, a row lock) it knows without asking the server; otherwise it asks once and
  // keeps the answer until the next statement. Asked again and again it costs the server nothing.
  bool inTransaction();
  // True when a transaction block is open at all, written to or not (from the server's own
  // account of the connection).
  bool transactionBlockOpen() const;

  // Changes the logon user's password. The old one is checked by a logon of its own (the session's
  // logon handlers have no business there); the server's own hashing is used, so the clear text
  // never reaches the server. Later logons of this session use the new one.
  void changePassword(const QString& oldPassword, const QString& newPassword);
  // The database part of a logon with any password it holds taken out (a connection string's
  // password=, a URI's user:password@), for what is shown or kept.
  static QString withoutPassword(const QString& database);
  // Waits up to timeoutMs for notifications of channels this session listens to; answers false
  // when the connection is gone.
  bool waitForNotifications(int timeoutMs, std::vector<std::pair<QString, QString>>* received);

  // A trivial statement without reconnecting; false on any failure.
  bool checkConnection();
  // Cancels the statement running on this session, from any thread.
  void breakExecution();

  // The server process id of the session; -1 when not connected.
  int sessionId() const { return m_backendPid; }
  // A number of this session object that no other session of the process ever has, not even one
  // made later at the same address: registries that outlive a session key it by this, so that an
  // answer that comes late never reaches another session.
  quint64 serial() const { return m_serial; }
  // Moves whenever a statement was sent on the session's own connection, a transaction of it
  // ended, or the connection or its settings were made anew. What a caller read of the
  // connection's own state (its roles, its schema) still holds while this stays the same and no
  // transaction is open: nothing can have changed it, not even a routine called through SQL.
  quint64 ownConnectionActivity();

  // How long a reading connection is kept once no result uses it, in milliseconds (for every
  // session of the process); negative keeps it for ever. It is closed on the session's own
  // thread when the time is up, or at the session's next result, whichever comes first.
  static void setReaderIdleTime(int ms);
  static int readerIdleTime();
  // The reading connections the session holds now, in use or idle.
  int readerCount();
  // Whether a result read on demand is open (or its close waits for a statement of the session
  // to end): such a session still holds a reading connection or a cursor on the server.
  bool resultsOpen();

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

  // While one lives, the next statement this thread runs through execute(), executeReadOnly(),
  // executeChange() or executeThenRead() asks for its rows in binary form: a large bytea then
  // travels as itself, not as hex text twice its size that must be decoded again. Only for a
  // statement whose reader decodes binary values (Query does, for the common scalar types).
  class BinaryResults {
   public:
    BinaryResults();
    ~BinaryResults();
    BinaryResults(const BinaryResults&) = delete;
    BinaryResults& operator=(const BinaryResults&) = delete;

   private:
    int m_before;
  };

  // Runs one statement with positional parameters ($1...) and returns its result. Statements that
  // end or mark the transaction (commit, rollback, savepoint, rollback to and release of a
  // savepoint) are routed to the calls above.
  Result execute(const QByteArray& sql, const std::vector<BoundValue>& params = {});
  // Runs a statement in a read-only transaction of its own (or, while a change is pending, in a
  // read-only part of its transaction, so it sees the change): it can never write, whatever
  // routine it calls.
  Result executeReadOnly(const QByteArray& sql, const std::vector<BoundValue>& params = {});
  // Runs a statement as a change from the start: a routine that may write (a package routine)
  // must never first meet the read-only mode, which it could catch in its own handler and carry
  // on without writing. When it leaves nothing pending no transaction stays open.
  Result executeChange(const QByteArray& sql, const std::vector<BoundValue>& params = {});
  // Runs a statement as execute() does and then a read, in one round trip when the statement
  // writes for certain (INSERT, UPDATE, DELETE...) or a change is pending already. A failing
  // statement raises DbError and the read does not run. A failing read rolls back only itself and
  // leaves *read empty; the statement before it stands. With committed, the transaction is
  // committed in the same round trip when the statement and a row lock taken just before it are
  // all it holds; *committed tells whether it was.
  Result executeThenRead(const QByteArray& sql, const std::vector<BoundValue>& params, const QByteArray& readSql,
                         const std::vector<BoundValue>& readParams, Result* read, bool* committed = nullptr);
  // Runs a statement as it is, without savepoint or transaction handling (outside a transaction
  // it may write and is committed at once): for the session's own bookkeeping and for setting up,
  // never for statements of the program's users.
  Result executeRaw(const QByteArray& sql, const std::vector<BoundValue>& params = {});

  // Results read on demand. openCursor runs the statement as a cursor and fetches its first rows
  // (all when firstRows <= 0) into first. It answers the cursor's number, or 0 when the whole
  // result came at once: it had no more rows, or it locks or writes as it starts (SELECT ... FOR
  // UPDATE), which makes it a change of the session's transaction. readOnly: the statement may
  // never write, not even through a routine it calls.
  int openCursor(const QByteArray& sql, const std::vector<BoundValue>& params, int firstRows, bool readOnly,
                 Result* first);
  // Several reads, each as openCursor would read it (all its rows when firstRows <= 0), in one
  // round trip and one read-only transaction: a viewer showing a record reads some of them at a
  // time, and each read of its own costs a round trip. It is done when no transaction is open and
  // each statement came whole with its first rows the time before, as such reads are read on the
  // session's own connection anyway. False, with nothing read and the session as it was, when
  // that cannot be, or one read failed or has more rows than its first fetch now: each is then to
  // be opened on its own, which tells its error.
  struct Read {
    QByteArray sql;
    std::vector<BoundValue> params;
    int firstRows = 0;
  };
  bool readTogether(const std::vector<Read>& reads, std::vector<Result>* results);
  // The next rows of a cursor (all when rows <= 0). The cursor is closed, and exhausted set, when
  // they are its last. A cursor whose reading connection the server ended (or that was closed)
  // raises DbError with the code ResultLost.
  Result fetchCursor(int cursor, int rows, bool* exhausted);
  // All the rows a cursor has left, read now, in the parts they came in; the cursor is closed.
  // Raises as fetchCursor does.
  std::vector<Result> fetchCursorRest(int cursor);
  void closeCursor(int cursor) noexcept;

  // Runs a read as execute() does, handing its rows over as they arrive instead of after the
  // last: onRows gets the rows in order, in results of one row or more, each with the columns,
  // and last the end of the result (without rows when they came one by one). The session is busy
  // meanwhile: onRows may not run statements on it. A read inside a transaction, one that writes
  // or locks rows, comes in one result. Should a read turn out to write, it runs again as the
  // first change of a transaction: onRestart is told first when rows came already (without
  // onRestart that is the error), and the rows come again from the first. An error of onRows
  // cancels the statement and is raised; a database error raises DbError after the rows before it.
  void readRowByRow(const QByteArray& sql, const std::vector<BoundValue>& params,
                    const std::function<void(Result&& rows)>& onRows, const std::function<void()>& onRestart = {});

  // Called now and then on the main thread while a statement waits for the server there, so that
  // the program can still answer what must be answered meanwhile (a lock-wait question).
  // Any statement on a session that is already waiting fails at once instead of entering it.
  static void setWaitHook(std::function<void()> hook);

  // A name unique within the session, for cursors and savepoints of our own.
  QByteArray uniqueName(const char* prefix);

  // Whole reads sent at once, each a statement of its own on the session's own connection, so
  // that the server works on the later ones while the first are taken and used (a model of many
  // reads, say). Until the last is taken or they are let go the session is busy: any other
  // statement fails as on a session waiting for one. False, with nothing sent, when the session
  // is not idle outside a transaction.
  bool sendReads(const std::vector<QByteArray>& sqls);
  // Whether the next read sent and not yet taken is sql.
  bool nextReadSentIs(const QByteArray& sql);
  // The next read's rows, waiting for them; raises its error, and the others stay to be taken.
  Result takeReadSent();
  // Reads the answers of the reads not taken, and lets them go: the session is idle again.
  void dropReadsSent() noexcept;
  // Takes in, without waiting, what the server has answered of the reads sent so far. The server
  // writes its answers into a connection that holds only so much; called now and then while the
  // first answers are used, it keeps the server from waiting for room before it starts the next.
  void receiveReadsSent() noexcept;

  // A result sent ahead of its open (db/OpenAhead.h has the contract).
  void startAhead(const QByteArray& sql, int firstRows, bool readOnly, const QString& schema = {});
  void cancelAhead() noexcept;
  bool aheadPending(const QByteArray& sql, int firstRows, bool readOnly);
  int aheadSocket();
  bool pollAhead();

 Q_SIGNALS:
  void loggedOn();
  void loggedOff();
  // After reconnect().
  void reconnected();
  // After commit or rollback; data sets use it to keep their cursors valid.
  void transactionEnded(bool committed);
  // The pending work of the session may have changed: a statement, a commit or a rollback changed
  // what its transaction holds, or one of its data sets changed its state or its cached updates.
  // Told on the session's thread once the change is done, never while a statement is on its way,
  // so that a listener may at once ask inTransaction() and the data sets what is pending: windows
  // follow the work as it changes instead of asking at intervals.
  void pendingWorkChanged();
  // Just before transactionEnded(false) when the transaction ended without being asked to: a
  // commit the server refused, or a failure that could not be undone alone. Nothing of it was
  // saved; data sets make what they applied in it pending again.
  void transactionLost();

 private:
  struct Command;
  struct Pipeline;
  struct Reader;
  struct Cursor;
  struct Ahead;
  struct Statements;
  struct Sent;
  struct SentReads;
  struct Imp;
  class UseLock;
  struct WorkState;
  static quint64 nextSerial();

  bool m_threadSafe = false;
  // A data set joins and leaves its session, and tells it when its pending work changed, through
  // the session's state behind this face (from any thread: a worker thread may make a data set too).
  friend class DataSet;
  friend struct DataSetImp;
  // The session behind this face: what it keeps of its work, its connections and its settings,
  // and the routines of each concern (Session_Imp.h).
  std::unique_ptr<Imp> d;
  const quint64 m_serial = nextSerial();
  int m_backendPid = -1;
  QString m_user, m_password, m_database;
  Handler m_beforeLogOn, m_afterLogOn, m_onChange;
  QString m_moduleName;
};

}  // namespace oxa::db
