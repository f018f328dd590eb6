// What the session's units share: the session's state behind its public face (Session::Imp), the
// round trip's commands and answers, the reading connections, cursors and results sent ahead, the
// bookkeeping of results read on the session's own connection, and the few helpers more than one
// unit needs.
#pragma once

#include "oxa_platform_core_export.h"
#include "db/Session.h"

#include <libpq-fe.h>

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace oxa::db {

// One command of a round trip, and what the round trip brought back.
struct OXA_PLATFORM_CORE_EXPORT Session::Command {
  QByteArray sql;
  const std::vector<BoundValue>* params = nullptr;
  int resultFormat = 0;  // 1: rows in binary form
};

struct OXA_PLATFORM_CORE_EXPORT Session::Pipeline {
  std::vector<Result> results;  // per command
  int failedAt = -1;            // the first command that failed
  Result error;
  bool lost = false;  // the connection is gone
  QString errorState() const {
    return error ? QString::fromLatin1(PQresultErrorField(error.get(), PG_DIAG_SQLSTATE)) : QString();
  }
};

// The statements with binds that the session's own connection sends again and again (a data
// set's row lock, update and read-back at every edit), and the reads without binds (a window's
// settings and layouts at every opening), are prepared on the server the second time they are
// sent, and from then on only executed: the server parses and plans each of them once, not every
// time. A statement's text and its binds' types make its key.
struct OXA_PLATFORM_CORE_EXPORT Session::Statements {
  static constexpr int kMostPrepared = 200;
  static constexpr int kMostSeen = 1000;
  QHash<QByteArray, QByteArray> prepared;  // key -> name on the server
  QSet<QByteArray> seen;                   // sent once, unprepared
  quint64 named = 0;                       // names are never used twice on one connection
  // The server may hold statements no longer known here; they go at the next chance.
  bool dropAll = false;
  void forgetAll() {
    dropAll = dropAll || !prepared.isEmpty();
    prepared.clear();
  }
};

// How the commands of a round trip went out: which were prepared with it and which executed by
// name, and how many answers each has (a command prepared now has the preparation's first).
struct OXA_PLATFORM_CORE_EXPORT Session::Sent {
  bool droppedAll = false;                    // DEALLOCATE ALL went ahead of the commands
  std::vector<int> answers;                   // per command
  std::vector<QByteArray> preparing, byName;  // per command: the key, or empty
  std::vector<QByteArray> names;              // per command being prepared: its name
};

// A connection of the session for results read on demand: each cursor has one to itself while it
// is open, in a read-only transaction that ends when the cursor does.
struct OXA_PLATFORM_CORE_EXPORT Session::Reader {
  PGconn* conn = nullptr;
  PGcancel* cancel = nullptr;
  quint64 settingsVersion = 0;
  // Set and cleared under the session's mutex by the thread that reads, and looked at under the
  // cancel mutex alone by a thread that breaks a running statement: hence atomic.
  std::atomic<bool> inUse{false};
  // The end of its last transaction may still be on its way (see sendReadEnd): the connection is
  // then in pipeline mode, and its next round trip takes that answer first.
  // When no result used it any more; it is closed once it has been idle for the reader idle time.
  std::chrono::steady_clock::time_point idleSince = std::chrono::steady_clock::now();
};

struct OXA_PLATFORM_CORE_EXPORT Session::Cursor {
  QByteArray name;
  QByteArray sql;
  std::vector<BoundValue> params;
  bool readOnly = false;
  bool readWrite = false;         // reads in a transaction that may write (a sequence value per row)
  Reader* reader = nullptr;       // null: in the session's own transaction
  quint64 transactionNumber = 0;  // of the session's transaction it was declared in
  qint64 rows = 0;                // taken so far

  // Reading on the session's own connection (see below).
  static Result readOnSession(Session& s, Cursor& c, int firstRows, int* failedAt);
  static Result readDeclared(Session& s, Cursor& c, int firstRows, int* failedAt);
  static QByteArray limitedRead(const QByteArray& sql, int firstRows);
  static void moveToReader(Session& s, Cursor& c, qint64 skip);
};

// ---- Results started ahead of their open ----------------------------------------------------------

// Reads sent together on the session's own connection, each with a sync point of its own; their
// answers are taken in order.
struct OXA_PLATFORM_CORE_EXPORT Session::SentReads {
  std::vector<QByteArray> sqls;
  size_t next = 0;  // the first not taken
};

// A result sent ahead on a reading connection of its own, without waiting: the settings the
// connection lacks, the read-only transaction, the declaration and the first fetch go in one
// round trip, and their answers are taken in as they come, on whichever thread asks.
struct OXA_PLATFORM_CORE_EXPORT Session::Ahead {
  QByteArray sql;
  int firstRows = 0;
  Reader* reader = nullptr;
  std::unique_ptr<Cursor> cursor;
  quint64 settingsVersion = 0;  // of the session when it was sent
  // Sent with the search path of a schema the session is about to be set to: it is not the one to
  // take until the session has that path (and nothing else changed meanwhile).
  QByteArray awaitedPath;
  std::vector<BoundValue> settings, roles;
  int commands = 0;       // sent in the round trip
  int beginAt = 0;        // the transaction's start among them; settings before it
  int fetchAt = 0;        // the first fetch among them
  int current = 0;        // the command whose answer comes next
  bool complete = false;  // the round trip's end has come (or the connection went)
  Pipeline out;
};

// ---- The session's state ------------------------------------------------------------------------

// The session's lock, held by every operation (on one thread at a time, again and again by the
// same). When an operation lets go of it for the last time, the session tells later whether its
// pending work changed.
class OXA_PLATFORM_CORE_EXPORT Session::UseLock {
 public:
  explicit UseLock(Session& session) : m_session(session) {}
  void lock() {
    m_mutex.lock();
    ++m_depth;
  }
  bool try_lock() {
    if (!m_mutex.try_lock()) return false;
    ++m_depth;
    return true;
  }
  void unlock();
  void unlockQuietly() {
    --m_depth;
    m_mutex.unlock();
  }
  // How often the holder holds it; only the holder may ask.
  int depth() const { return m_depth; }

 private:
  Session& m_session;
  std::recursive_mutex m_mutex;
  int m_depth = 0;
};

// Telling of the pending work: the state last told.
struct OXA_PLATFORM_CORE_EXPORT Session::WorkState {
  int known = 0;  // 0 no transaction, 1 work, 2 none in an open transaction, 3 not known
  quint64 transaction = 0;
  quint64 at = 0;
  bool operator==(const WorkState&) const = default;
};

// The session behind its public face: its state, and the work the face hands on, each concern in
// a unit of its own (named below). Its routines reach the face through q for what the face itself
// offers (a commit, the signals, the logon).
struct OXA_PLATFORM_CORE_EXPORT Session::Imp {
  explicit Imp(Session& session) : q(session), mutex(session) {}

  // ---- Connection and logon (Session_ImpConnection.cpp) ----
  PGconn* openConnection(bool typedPasswordOnly = false) const;
  void connectNow();

  // ---- Statements and round trips (Session_ImpPipeline.cpp, Session_ImpStatements.cpp) ----
  enum class Access { AsWritten, ReadOnly, Change };
  Result runProtected(const QByteArray& sql, const std::vector<BoundValue>& params, Access access = Access::AsWritten);
  Result runNoting(const QByteArray& sql, const std::vector<BoundValue>& params, Access access = Access::AsWritten);
  Result runBare(const QByteArray& sql, const std::vector<BoundValue>& params = {});
  Pipeline runPipeline(PGconn* conn, const std::vector<Command>& commands);
  bool sendPipeline(PGconn* conn, const std::vector<Command>& commands, Statements* statements = nullptr,
                    Sent* sent = nullptr);
  [[noreturn]] void raiseFrom(PGconn* conn, const PGresult* r);
  void ensureIdle() const;
  void awaitResult(PGconn* conn);

  // ---- Transactions (Session_ImpTransactions.cpp) ----
  // Runs commands inside the open transaction behind the statement's savepoint, in one round trip,
  // and answers the pipeline; a failure is undone by undoStatement and raised. With releasedByCommands the
  // commands end the savepoint themselves (rolling back to or releasing one made before it).
  Pipeline runInStatementSavepoint(const std::vector<Command>& commands, bool releasedByCommands = false);
  // Rolls back to the statement's savepoint after the statement behind it failed. When that fails
  // the transaction is broken: it is rolled back and the failure raised (raiseTransactionLost).
  void undoStatement(const Pipeline& failed);
  // The open transaction could not be kept (or a commit did not commit): it is rolled back, the
  // settings applied again, transactionEnded(false) emitted, and DbError raised with the reason.
  [[noreturn]] void raiseTransactionLost(QString reason, QString sqlState);
  bool onlyRowLockPending() const;
  bool relock();
  [[noreturn]] void raiseAfterRelock(const Pipeline& failed);
  bool transactionOpen() const;
  void seenWork();

  // ---- Settings: search path, roles, module name (Session_ImpSettings.cpp) ----
  void applySettings();
  void captureSettings();
  // The search path the session's connections are to have.
  QByteArray pathInForce() const;
  std::vector<BoundValue> settingsBinds(const QByteArray& searchPath = {}) const;
  std::vector<BoundValue> rolesBinds() const;
  QByteArray searchPathFor(const QString& schema) const;

  // ---- Reading connections (Session_ImpReaders.cpp) ----
  Reader& takeReader();
  void releaseReader(Reader& r);
  void dropReader(Reader& r);
  void dropAllReaders();
  void dropIdleReaders();
  void watchIdleReaders();
  void checkIdleReaders();

  // ---- Cursors read on demand (Session_ImpCursors.cpp) and results sent ahead (Session_ImpAhead.cpp) ----
  void closeLater(int cursor);
  void closeCursorsLeft() noexcept;
  Cursor& cursorToFetch(int cursor);
  Result declareCursor(Cursor& c, int firstRows, qint64 skip, int* failedAt);
  void finishCursor(Cursor& c) noexcept;
  void awaitAhead();
  int takeAhead(const QByteArray& sql, const std::vector<BoundValue>& params, int firstRows, bool readOnly,
                Result* first);

  // ---- Lost connections (Session_ImpRecovery.cpp) ----
  void ensureConnected();
  [[noreturn]] void raiseConnectionError();
  [[noreturn]] void raiseResultLost();

  // ---- Telling of the pending work (Session_ImpNotices.cpp, Session.cpp) ----
  WorkState knownWork() const;
  // Whether something came from the server since its last answer, without taking it in.
  bool serverSpoke() const;
  void tellLater();
  void tellWork();
  // A data set of the session changed its state or its cached updates (from any thread).
  void dataSetWorkChanged();
  void addDataSet(DataSet* dataSet);
  void removeDataSet(DataSet* dataSet);

  // ---- State ----
  Session& q;

  PGconn* conn = nullptr;
  std::unique_ptr<Statements> statements;  // prepared on conn
  // The statements whose last result came whole with its first rows, so that the next one is read
  // on the session's own connection without waking a reading connection for it (under mutex).
  std::set<QByteArray> fewRows;
  // A result is being read on the session's own connection: its transaction is none of the session's.
  std::atomic<bool> readingOnSession{false};
  std::atomic<PGcancel*> cancel{nullptr};
  std::mutex cancelMutex;
  UseLock mutex;
  // What the session knows of its pending work without asking the server: the transaction in
  // which it saw work made (only going back to a savepoint takes work away before its end), and
  // the last answer of the server, good until the next statement.
  static constexpr quint64 kNoTransaction = ~quint64(0);
  quint64 workIn = kNoTransaction;
  quint64 workAskedIn = kNoTransaction;
  quint64 workAskedAt = 0;
  bool workAsked = false;
  // Telling of the pending work: the state last told, whether a tell is on its way, and whether a
  // data set has changed since the last.
  WorkState told;
  std::atomic<bool> tellPosted{false};
  std::atomic<bool> dataSetsTold{false};
  mutable std::mutex dataSetsMutex;
  QList<DataSet*> dataSets;
  bool changeWasPending = false;  // a transaction was open when the last statement started
  // Why the server gave up the open transaction: the error that left it failed, for the commit
  // that then cannot commit.
  QString brokenBy, brokenByState;
  quint64 transactionNumber = 0;  // counts the ends of the session's transactions
  // The row lock that opened the transaction and is all it holds as long as nothing else has run
  // on the connection since (pipelinesRun has not moved): a change then needs no savepoint, and
  // one that fails is undone by rolling back and taking the lock again.
  QByteArray loneLock;
  std::vector<BoundValue> loneLockParams;
  quint64 loneLockAt = 0;
  quint64 loneLockTransaction = 0;
  // The lone lock's release was asked for while a read held the connection: it goes as soon as
  // the session is free again (see Session::tellLater).
  std::atomic<bool> loneLockReleaseOwed{false};
  quint64 pipelinesRun = 0;
  quint64 settingsVersion = 0;                   // counts the settings applied, for the reading connections
  std::vector<std::unique_ptr<Reader>> readers;  // changed under both mutexes
  std::map<int, std::unique_ptr<Cursor>> cursors;
  // Cursors closed while a statement of the session was on its way (from a wait hook on the same
  // thread): closed as soon as it has ended.
  std::vector<int> cursorsToClose;
  QTimer* readerTimer = nullptr;         // on the session's thread: closes idle reading connections
  std::atomic<bool> readerWatch{false};  // a look at the idle reading connections is due
  std::unique_ptr<Ahead> ahead;          // a result sent ahead of its open, on a reading connection
  std::unique_ptr<SentReads> sentReads;  // reads sent together on the session's own connection
  int cursorCounter = 0;
  bool busy = false;  // a statement is on its way (guards re-entry from a wait hook)
  quint64 nameCounter = 0;

  // What the session keeps across a rollback, as it stood before it (server routines may change
  // both too, so they are read back from the server before a rollback and before cloning).
  QByteArray baseSearchPath;    // the search path the logon gave
  QByteArray searchPath;        // the search path in force
  QString roles;                // the enabled roles as a list; empty: none
  bool rolesSet = false;        // roles were enabled at some point, so "none" must be kept too
  bool hasRoleSupport = false;  // the database offers compat.set_roles
};

inline void Session::UseLock::unlock() {
  const bool last = --m_depth == 0;
  m_mutex.unlock();
  if (last) m_session.d->tellLater();
}

namespace session_imp {

// The parameter type the server is told for a bind (Session_ImpPipeline.cpp).
Oid oidFor(DataType t);
// A statement's first word in lower case; end, when given, is where it stops.
QString firstWord(const QByteArray& sql, qsizetype* end = nullptr);
// The reason a transaction was lost, as the user is told it.
QString reasonOf(const PGresult* r);
// A result of one row whose first column is true.
bool isTrue(const Result& r);
// A name as a quoted identifier.
QByteArray quotedIdent(const QString& name);
// Whether a connection kept idle is still there: a server that ended it has said so on the socket.
bool stillConnected(PGconn* conn);

// Whether the open transaction holds pending work: a lock that only a change takes, whatever
// tables the statements read.
#define OXA_PENDING_WORK(tableLocks)                                                  \
  "select exists(select 1 from pg_locks l left join pg_class c on c.oid = l.relation" \
  " where l.pid = pg_backend_pid() and l.granted and ((l.locktype = 'relation'"       \
  " and l.mode not in (" tableLocks ") and coalesce(c.relkind, 'r') <> 'S')"          \
  " or l.locktype in ('tuple', 'advisory', 'object')))"
const char* const kPendingWork = OXA_PENDING_WORK("'AccessShareLock'");
// After a row-locking statement that found no rows: the table lock it took is no pending work,
// but a row that a routine of the statement locked or changed gave the transaction its id.
const char* const kPendingWorkBesidesRowLocks = OXA_PENDING_WORK(
    "'AccessShareLock', 'RowShareLock'") " or pg_current_xact_id_if_assigned() is not null";
#undef OXA_PENDING_WORK


// A connection made with a logon as the session makes its own (Session::openConnection), or null
// with what libpq said in *error.
PGconn* connectWithLogon(const QByteArray& user, const QByteArray& password, const QByteArray& database,
                         const QByteArray& applicationName, bool typedPasswordOnly, QString* error);
// The name the server is given for a session's connections.
QByteArray applicationNameOf(const QString& moduleName);
// The first statement of every logon, on its own round trip (Session::connectNow).
inline constexpr const char* kFirstStatement =
    "select set_config('default_transaction_read_only', 'on', false), "
    "set_config('standard_conforming_strings', 'on', false), current_setting('search_path'), "
    "to_regprocedure('compat.set_roles(text)') is not null, set_config('jit', 'off', false)";

// The logon started ahead (LogOnAhead.h) for exactly this logon, once it is done: its connection
// with the first statement's result, or a null connection and why. False when none was started
// for it; it is then left as it is.
struct LogOnAheadResult {
  PGconn* conn = nullptr;
  Result first;
  QString error;
};
bool takeLogOnAhead(const QByteArray& user, const QByteArray& password, const QByteArray& database,
                    const QByteArray& applicationName, LogOnAheadResult* result);

// The session's settings and roles, set again on every connection of the session.
// A reading connection also plans without JIT, as the session's own connection does (see
// Session::connectNow).
inline constexpr const char* kSetSettings =
    "select set_config('search_path', coalesce($1, current_setting('search_path')), false), "
    "set_config('application_name', $2, false), set_config('jit', 'off', false)";
inline constexpr const char* kSetRoles = "select compat.set_roles($1)";

// Marks the session busy for one statement.
struct BusyScope {
  bool& flag;
  explicit BusyScope(bool& f) : flag(f) { flag = true; }
  ~BusyScope() { flag = false; }
};

// Reads past the results left to the pipeline's next sync point and takes it; false when the
// connection is gone.
bool takePipelineSync(PGconn* conn) noexcept;

// The end of the read-only transaction of a result read on the session's own connection, or on a
// reading connection, is sent in pipeline mode without waiting for its answer, and the connection
// stays in pipeline mode until its next round trip, which goes right behind the end and takes its
// answer first. False when the connection is gone.
bool sendReadEnd(PGconn* conn) noexcept;
inline bool readEndOnItsWay(PGconn* conn) { return PQpipelineStatus(conn) != PQ_PIPELINE_OFF; }
// Takes the answer to the end up to its sync point, leaving the connection in pipeline mode; false
// when the connection is gone.
bool takeReadEndAnswer(PGconn* conn) noexcept;
// Takes the answer and leaves pipeline mode, for a use of the connection outside a round trip;
// false when there was none to take.
bool settleReadEnd(PGconn* conn) noexcept;

// The rows of a cursor's FETCH answers: a part is kept well within what the socket holds (some
// 200 KB). A bigger one holds the server at its send until we have read it, and the server then
// works on the next part only after, not while we read this one, which made a rest read in parts
// take 1.5 times as long as the rows read whole. The first parts fit rows of up to 200 bytes; the
// next are sized from the rows seen so far.
class PartSizer {
 public:
  static constexpr size_t kPartsARoundTrip = 16;
  int rows() const { return m_rows; }
  // Takes the width of the first rows of a part.
  void saw(const PGresult* part);

 private:
  int m_rows = 500;
  qint64 m_rowsSeen = 0, m_bytesSeen = 0;
};

inline QByteArray fetchStatement(const QByteArray& cursor, int rows) {
  return rows > 0 ? QByteArray("FETCH FORWARD " + QByteArray::number(rows) + " FROM " + cursor)
                  : QByteArray("FETCH ALL FROM " + cursor);
}

// Marks the session as reading a result on its own connection (see Cursor::readOnSession).
struct ReadingOnSession {
  std::atomic<bool>& flag;
  explicit ReadingOnSession(std::atomic<bool>& f) : flag(f) { flag = true; }
  ~ReadingOnSession() { flag = false; }
};

}  // namespace session_imp

}  // namespace oxa::db
