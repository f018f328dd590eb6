#include "db/Session.h"
#include "db/AccessTexts.h"
#include "db/DbError.h"
#include "db/Notices.h"
#include "db/OpenAhead.h"
#include "db/Session_Imp.h"
#include "db/StatementWait.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <set>
#include <cstring>
#include <optional>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <poll.h>

namespace oxa::db {

using namespace session_imp;

namespace {

// Set by Session::BinaryResults and taken by the next statement of the thread's user: the
// session's own reads around it stay text, which is how it reads them.
thread_local int t_binaryResults = 0;

// The parameter type the server is told. Texts are text, so one text bind may stand in several
// places; numbers, dates and arrays are left for the server to type by their context (0), so an
// integer bind fits an integer, bigint or numeric argument alike.
Oid oidFor(DataType t) {
  switch (t) {
    case DataType::Blob: return 17;  // bytea, sent as raw bytes
    case DataType::Text:
    case DataType::Clob: return 25;
    case DataType::TextArray: return 1009;  // text[]
    default: return 0;
  }
}

// The statement the main thread waits for while the wait hook runs, so that what the hook shows
// about that wait can tell when it is over.
struct WaitMark {
  quint64 serial;
  PGconn* conn;
};
thread_local const WaitMark* t_waitMark = nullptr;

std::function<void()>& waitHook() {
  static std::function<void()> hook;
  return hook;
}


QString firstWord(const QByteArray& sql, qsizetype* end = nullptr) {
  qsizetype i = 0;
  while (i < sql.size() && QChar::isSpace(uchar(sql[i]))) ++i;
  qsizetype j = i;
  while (j < sql.size() && (QChar::isLetter(uchar(sql[j])) || sql[j] == '_')) ++j;
  if (end) *end = j;
  return QString::fromLatin1(sql.mid(i, j - i)).toLower();
}

QString trimmedStatement(const QByteArray& sql) {
  QString s = QString::fromUtf8(sql).trimmed();
  if (s.endsWith(u';')) s.chop(1);
  return s.trimmed();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
Result::Result(PGresult* r) : m_res(r), m_rows(PQntuples(r)), m_columns(PQnfields(r)) {}

Result& Result::operator=(Result&& o) noexcept {
  if (this != &o) {
    if (m_res) PQclear(m_res);
    m_res = o.m_res;
    m_rows = o.m_rows;
    m_columns = o.m_columns;
    o.m_res = nullptr;
    o.m_rows = o.m_columns = 0;
  }
  return *this;
}

Result::~Result() {
  if (m_res) PQclear(m_res);
}

std::string_view Result::text(int row, int col) const {
  if (row < 0 || row >= m_rows || col < 0 || col >= m_columns) return {};
  const int length = PQgetlength(m_res, row, col);
  // libpq gives a NULL as an empty text: only an empty one needs asking which it is.
  if (length == 0 && PQgetisnull(m_res, row, col)) return {};
  return {PQgetvalue(m_res, row, col), size_t(length)};
}

unsigned int Result::typeOid(int col) const { return col >= 0 && col < m_columns ? PQftype(m_res, col) : 0; }

int Result::rowsProcessed() const {
  if (!m_res) return 0;
  const char* t = PQcmdTuples(m_res);
  return (t && *t) ? atoi(t) : 0;
}

// ---------------------------------------------------------------------------------------------
namespace {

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

// Statements that change data for certain open the transaction at once; every other statement is
// first tried as a read (the connection refuses it if it writes) and only then as a change.
bool certainlyWrites(const QString& word) {
  static const QStringList words{QStringLiteral("insert"),   QStringLiteral("update"), QStringLiteral("delete"),
                                 QStringLiteral("merge"),    QStringLiteral("call"),   QStringLiteral("lock"),
                                 QStringLiteral("truncate"), QStringLiteral("do")};
  return words.contains(word);
}


// SELECT ... FOR UPDATE (or FOR NO KEY UPDATE, FOR SHARE, FOR KEY SHARE), NOWAIT or SKIP LOCKED
// at its very end: the clause of the outermost query.
bool endsInRowLock(const QByteArray& sql) {
  // One per thread: a shared expression takes a lock at every match, and every edit asks.
  thread_local const QRegularExpression clause(
      QStringLiteral(
          "\\bFOR\\s+(NO\\s+KEY\\s+UPDATE|UPDATE|SHARE|KEY\\s+SHARE)(\\s+(NOWAIT|SKIP\\s+LOCKED))?\\s*;?\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  return QString::fromUtf8(sql).contains(clause);
}

// The server's answers when another session changed the same catalogue rows at the same moment
// (role sets are rows of the shared catalogues): an update of a row that another transaction
// updated meanwhile fails with "tuple concurrently updated" as an internal error (XX000), a role
// made at the same moment as another of its name with a unique violation (23505) on
// pg_authid_rolname_index, or with 42710 once that one is committed; a serialisation failure or a
// deadlock says so. Each is worth trying again. The message texts are not looked at: the server
// may speak the user's language.
bool isConcurrentCatalogueChange(const QString& state) {
  return state == u"XX000" || state == u"23505" || state == u"42710" || state == u"40001" || state == u"40P01";
}

bool isTrue(const Result& r) { return r.rowCount() == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't'; }

}  // namespace


Session::Session(QObject* parent) : QObject(parent) {}

QList<DataSet*> Session::dataSets() const {
  const std::lock_guard lock(m_dataSetsMutex);
  return m_dataSets;
}

void Session::addDataSet(DataSet* dataSet) {
  {
    const std::lock_guard lock(m_dataSetsMutex);
    m_dataSets.append(dataSet);
  }
  dataSetWorkChanged();
}

void Session::removeDataSet(DataSet* dataSet) {
  {
    const std::lock_guard lock(m_dataSetsMutex);
    m_dataSets.removeOne(dataSet);
  }
  dataSetWorkChanged();
}

// ---------------------------------------------------------------------------------------------
// Telling of the pending work

Session::WorkState Session::knownWork() const {
  if (!transactionOpen()) return {};
  if (m_workIn == m_transactionNumber) return {1, m_transactionNumber, 0};
  if (m_workAskedIn == m_transactionNumber && m_workAskedAt == m_pipelinesRun)
    return {m_workAsked ? 1 : 2, m_transactionNumber, 0};
  return {3, m_transactionNumber, m_pipelinesRun};
}

bool Session::serverSpoke() const {
  if (!m_conn || m_busy || m_readingOnSession || m_sentReads || readEndOnItsWay(m_conn)) return false;
  pollfd p{PQsocket(m_conn), POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

void Session::dataSetWorkChanged() {
  m_dataSetsTold = true;
  tellLater();
}

void Session::tellLater() {
  // One tell on its way at a time, whatever happens before it comes; without an event loop there
  // is nobody to tell.
  if (!QCoreApplication::instance() || m_tellPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { tellWork(); }, Qt::QueuedConnection);
}

void Session::tellWork() {
  m_tellPosted = false;
  // An operation still holds the session (another thread's, or the one this thread waits in):
  // its end tells again.
  if (!m_mutex.try_lock()) return;
  if (m_mutex.depth() > 1 || m_busy) {
    m_mutex.unlockQuietly();
    return;
  }
  const WorkState now = knownWork();
  m_mutex.unlockQuietly();
  const bool dataSets = m_dataSetsTold.exchange(false);
  if (now == m_told && !dataSets) return;
  m_told = now;
  Q_EMIT pendingWorkChanged();
}

Session::~Session() {
  cancelOpenAhead(this);
  try {
    logOff();
  } catch (const DbError&) {
    // A session that can no longer commit has nothing left to save; the connection goes anyway.
  }
  dropAllReaders();
  if (m_conn) {
    PQfinish(m_conn);
    m_conn = nullptr;
  }
  if (PGcancel* c = m_cancel.exchange(nullptr)) PQfreeCancel(c);
}

bool Session::isConnected() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

bool Session::transactionOpen() const {
  if (!m_conn) return false;
  const auto st = PQtransactionStatus(m_conn);
  // A read-only transaction whose end is on its way is no transaction of the session's.
  if (st == PQTRANS_ACTIVE && !m_busy && readEndOnItsWay(m_conn)) return false;
  return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

bool Session::transactionBlockOpen() const { return !m_readingOnSession && transactionOpen(); }

void Session::setConnected(bool connected) {
  if (connected && !m_conn) logOn();
  else if (!connected && m_conn) logOff();
}

void Session::logOn() {
  std::lock_guard lock(m_mutex);
  if (m_conn) return;
  if (m_beforeLogOn) m_beforeLogOn(this);
  connectNow();
  if (m_afterLogOn) m_afterLogOn(this);
  Q_EMIT loggedOn();
  if (m_onChange) m_onChange(this);
}

QString Session::withoutPassword(const QString& database) {
  QString d = database;
  static const QRegularExpression keyValue(QStringLiteral("(^|\\s)password\\s*=\\s*('([^'\\\\]|\\\\.)*'|\\S*)"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression uriUser(QStringLiteral("^(postgres(ql)?://[^:@/]*):[^@/]*@"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression uriParameter(QStringLiteral("([?&])password=[^&]*&?"),
                                               QRegularExpression::CaseInsensitiveOption);
  d.replace(keyValue, QStringLiteral("\\1"));
  d.replace(uriUser, QStringLiteral("\\1@"));
  d.replace(uriParameter, QStringLiteral("\\1"));
  if (d.endsWith(u'?') || d.endsWith(u'&')) d.chop(1);
  return d.simplified();
}

PGconn* Session::openConnection(bool typedPasswordOnly) const {
  const QByteArray user = m_user.toUtf8();
  const QByteArray password = m_password.toUtf8();
  const QByteArray database = (typedPasswordOnly ? withoutPassword(m_database) : m_database).trimmed().toUtf8();
  const QByteArray appName = (m_moduleName.isEmpty() ? QStringLiteral("oxa") : m_moduleName).toUtf8();

  std::vector<const char*> keys, values;
  auto add = [&](const char* k, const QByteArray& v) {
    if (!v.isEmpty()) {
      keys.push_back(k);
      values.push_back(v.constData());
    }
  };
  // The database first: a connection string there is taken apart in its place, and the typed
  // user and password that follow win over what it holds.
  const bool isConnString = database.contains('=') || database.startsWith("postgres://") ||
                            database.startsWith("postgresql://");
  add(isConnString ? "dbname" : "service", database);
  add("user", user);
  add("password", password);
  add("application_name", appName);
  add("client_encoding", QByteArrayLiteral("UTF8"));
  add("connect_timeout", QByteArrayLiteral("15"));
  // A check of a typed password: no password from anywhere else may stand in for it.
  if (typedPasswordOnly) add("passfile", QByteArrayLiteral("/dev/null"));
  keys.push_back(nullptr);
  values.push_back(nullptr);

  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), isConnString ? 1 : 0);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    const QString msg = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("out of memory");
    if (conn) PQfinish(conn);
    throw DbError(QStringLiteral("Pålogging til databasen feilet: ") + msg, QStringLiteral("08001"),
                  ErrorCode::NotConnected);
  }
  receiveNotices(conn);
  return conn;
}

void Session::connectNow() {
  PGconn* conn = openConnection();
  m_conn = conn;
  m_statements = std::make_unique<Statements>();
  m_backendPid = PQbackendPID(conn);
  {
    std::lock_guard cl(m_cancelMutex);
    if (PGcancel* old = m_cancel.exchange(PQgetCancel(conn))) PQfreeCancel(old);
  }
  // Reads run outside a transaction; a statement that turns out to write is refused by the
  // server and runs again as the first change of a transaction. Literals the program writes
  // double their quotes and nothing else, which is safe only when a backslash is an ordinary
  // character, whatever a database or role says.
  // The statements are a window's searches and an object's reads, most of them read a page at a
  // time: the server's JIT compiling, which it starts on the cost of the whole result (a search
  // of a million photo cards, say), took ten times as long as reading the first rows.
  // One round trip for all of it: every logon waits for it.
  Result r = runBare("select set_config('default_transaction_read_only', 'on', false), "
                     "set_config('standard_conforming_strings', 'on', false), current_setting('search_path'), "
                     "to_regprocedure('compat.set_roles(text)') is not null, set_config('jit', 'off', false)");
  m_baseSearchPath = r.rowCount() > 0 ? QByteArray(PQgetvalue(r.get(), 0, 2)) : QByteArray();
  m_hasRoleSupport = r.rowCount() > 0 && PQgetvalue(r.get(), 0, 3)[0] == 't';
  if (m_searchPath.isEmpty()) m_searchPath = m_baseSearchPath;
  // The logon gave the connection the module name and the database's path already; only a
  // session that had a schema or roles of its own before (connected again) has more to apply.
  if (m_searchPath != m_baseSearchPath || !rolesBinds().empty()) applySettings();
  else ++m_settingsVersion;
}

void Session::logOff() {
  cancelOpenAhead(this);
  dropReadsSent();
  std::lock_guard lock(m_mutex);
  if (!m_conn) return;
  std::exception_ptr failure;
  if (PQstatus(m_conn) == CONNECTION_OK && transactionOpen()) {
    try {
      commit();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  dropAllReaders();
  {
    std::lock_guard cl(m_cancelMutex);
    if (PGcancel* c = m_cancel.exchange(nullptr)) PQfreeCancel(c);
  }
  PQfinish(m_conn);
  m_conn = nullptr;
  m_statements.reset();
  ++m_transactionNumber;
  m_backendPid = -1;
  // A new logon is a new database session: schema and roles start from the logon defaults.
  m_searchPath.clear();
  m_roles.clear();
  m_rolesSet = false;
  Q_EMIT loggedOff();
  if (m_onChange) m_onChange(this);
  if (failure) std::rethrow_exception(failure);
}

void Session::setWaitHook(std::function<void()> hook) { waitHook() = std::move(hook); }

void Session::ensureIdle() const {
  if (m_busy)
    throw DbError(QStringLiteral("Databasesesjonen venter allerede på en annen spørring"), QStringLiteral("55000"));
}

void Session::awaitResult(PGconn* conn) {
  // Rows read one by one are mostly there already.
  if (!PQisBusy(conn)) return;
  // Only the main thread calls the hook, and the main thread is the one that sets it: another
  // thread does not look at the hook at all, since it may be changed meanwhile.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;  // PQgetResult waits
  const auto& hook = waitHook();
  if (!hook) return;
  const int fd = PQsocket(conn);
  while (PQisBusy(conn)) {
    pollfd p{fd, POLLIN, 0};
    const int rc = poll(&p, 1, 100);
    if (rc > 0) {
      if (!PQconsumeInput(conn)) return;  // PQgetResult reports the broken connection
    } else if (rc == 0) {
      const WaitMark mark{m_serial, conn};
      const struct Marked {
        const WaitMark* outer;
        ~Marked() { t_waitMark = outer; }
      } marked{std::exchange(t_waitMark, &mark)};
      hook();
    }
  }
}

bool WaitedStatementEnded(quint64 serial) {
  const WaitMark* mark = t_waitMark;
  if (!mark || mark->serial != serial) return false;
  // A broken connection ends the wait too; the waiting statement reports it.
  if (!PQconsumeInput(mark->conn)) return true;
  return !PQisBusy(mark->conn);
}

void Session::ensureConnected() {
  if (!m_conn)
    throw DbError(QStringLiteral("Ikke koblet til databasen"), QStringLiteral("08003"), ErrorCode::NotConnected);
  if (PQstatus(m_conn) == CONNECTION_OK) m_changeWasPending = transactionOpen();
}

namespace {
std::mutex g_lostMutex;
std::vector<QPointer<Session>>& lostSessions() {
  static std::vector<QPointer<Session>> s;
  return s;
}
}  // namespace

void Session::raiseConnectionError() {
  const QString msg = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QString();
  ++m_transactionNumber;
  {
    std::lock_guard lock(g_lostMutex);
    auto& lost = lostSessions();
    lost.erase(std::remove_if(lost.begin(), lost.end(), [this](const QPointer<Session>& p) { return !p || p == this; }),
               lost.end());
    lost.emplace_back(this);
  }
  // The client library's own text (English) comes last, for whoever looks into it.
  QString text = QStringLiteral("Forbindelsen til databasen er brutt.\n");
  text += m_changeWasPending
              ? QStringLiteral("Endringer som ikke var lagret (siden forrige lagring), ble IKKE lagret i databasen.")
              : QStringLiteral("Ingen ulagrede endringer gikk tapt.");
  if (!msg.isEmpty()) text += QStringLiteral("\n\n") + msg;
  throw DbError(text, QStringLiteral("08006"), ErrorCode::ConnectionLost);
}

bool Session::connectionLost() const { return m_conn && PQstatus(m_conn) != CONNECTION_OK; }

bool Session::lostWithChanges() const { return connectionLost() && m_changeWasPending; }

void Session::reconnect() {
  std::lock_guard lock(m_mutex);
  dropReadsSent();
  ensureIdle();
  dropAllReaders();
  {
    std::lock_guard cl(m_cancelMutex);
    if (PGcancel* c = m_cancel.exchange(nullptr)) PQfreeCancel(c);
  }
  if (m_conn) PQfinish(m_conn);
  m_conn = nullptr;
  m_statements.reset();
  m_backendPid = -1;
  ++m_transactionNumber;
  try {
    connectNow();
  } catch (...) {
    if (m_conn) {
      PQfinish(m_conn);
      m_conn = nullptr;
    }
    throw;
  }
  {
    std::lock_guard lost(g_lostMutex);
    auto& l = lostSessions();
    l.erase(std::remove_if(l.begin(), l.end(), [this](const QPointer<Session>& p) { return !p || p == this; }),
            l.end());
  }
  Q_EMIT reconnected();
  if (m_onChange) m_onChange(this);
}

int Session::reconnectLostSessions() {
  std::vector<QPointer<Session>> lost;
  {
    std::lock_guard lock(g_lostMutex);
    lost = lostSessions();
  }
  int n = 0;
  for (const QPointer<Session>& s : lost)
    if (s && s->connectionLost()) {
      s->reconnect();
      ++n;
    }
  return n;
}

void Session::raiseResultLost() {
  throw DbError(QStringLiteral(
                    "Forbindelsen som leste resultatet ble avsluttet av databasen. "
                    "Radene som er hentet vises, men resultatet er ufullstendig; søk på nytt for å se resten."),
                QStringLiteral("08006"), ErrorCode::ResultLost);
}

namespace {
// The server's error, field by field.
ServerDiagnostics diagnosticsOf(PGconn* conn, const PGresult* r) {
  auto field = [r](int code) { return QString::fromUtf8(PQresultErrorField(r, code)); };
  ServerDiagnostics d;
  d.sqlState = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
  d.message = field(PG_DIAG_MESSAGE_PRIMARY);
  if (d.message.isEmpty()) d.message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  if (d.message.isEmpty() && conn) d.message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
  d.detail = field(PG_DIAG_MESSAGE_DETAIL);
  d.table = field(PG_DIAG_TABLE_NAME);
  d.column = field(PG_DIAG_COLUMN_NAME);
  d.constraint = field(PG_DIAG_CONSTRAINT_NAME);
  return d;
}

// The reason a transaction was lost, as the user is told it.
QString reasonOf(const PGresult* r) { return DbError::textFor(diagnosticsOf(nullptr, r)); }
}  // namespace

void Session::raiseFrom(PGconn* conn, const PGresult* r) {
  if (conn == m_conn && PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
  DbError error(diagnosticsOf(conn, r));
  // The error that left the transaction failed is the reason the commit after it cannot commit.
  // Later statements only hear that the transaction is aborted (25P02).
  if (conn == m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR &&
      (m_brokenBy.isEmpty() || error.sqlState() != u"25P02")) {
    m_brokenBy = error.message();
    m_brokenByState = error.sqlState();
  }
  throw error;
}

namespace {

QByteArray statementKey(const QByteArray& sql, const std::vector<Oid>& types) {
  QByteArray key = sql;
  key.append('\0');
  key.append(reinterpret_cast<const char*>(types.data()), qsizetype(types.size() * sizeof(Oid)));
  return key;
}

// A statement that drops prepared statements on the server (DEALLOCATE, DISCARD ALL), sent by a
// caller of its own: what is known here as prepared may be gone.
bool dropsPrepared(const QByteArray& sql) {
  const QString word = firstWord(sql);
  return word == u"deallocate" || word == u"discard";
}

}  // namespace

// Sends the commands as one round trip, in pipeline mode, without waiting for their answers;
// false when the connection is gone (and out of pipeline mode). With the connection's prepared
// statements, a statement with binds, or a read without, goes by name when it is prepared, and is
// prepared with it when it is sent for the second time; `sent` tells how.
bool Session::sendPipeline(PGconn* conn, const std::vector<Command>& commands, Statements* statements, Sent* sent) {
  if (conn == m_conn) ++m_pipelinesRun;
  if (PQstatus(conn) != CONNECTION_OK || !PQenterPipelineMode(conn)) return false;
  if (!sent) statements = nullptr;
  bool ok = true;
  if (statements) {
    sent->answers.assign(commands.size(), 1);
    sent->preparing.assign(commands.size(), {});
    sent->byName.assign(commands.size(), {});
    sent->names.assign(commands.size(), {});
    if (statements->prepared.size() >= Statements::kMostPrepared) statements->forgetAll();
    const auto st = PQtransactionStatus(conn);
    // A failed transaction would refuse it; a read's end on its way comes first and leaves none.
    if (statements->dropAll && !commands.empty() &&
        (st == PQTRANS_IDLE || st == PQTRANS_INTRANS || (st == PQTRANS_ACTIVE && readEndOnItsWay(conn)))) {
      ok = PQsendQueryParams(conn, "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0);
      statements->dropAll = false;
      sent->droppedAll = true;
    }
  }
  QHash<QByteArray, QByteArray> preparingNow;
  for (size_t i = 0; i < commands.size(); ++i) {
    const Command& c = commands[i];
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    if (c.params)
      for (const BoundValue& p : *c.params) {
        types.push_back(oidFor(p.type));
        values.push_back(p.isNull ? nullptr : p.bytes.constData());
        lengths.push_back(int(p.bytes.size()));
        formats.push_back(p.type == DataType::Blob ? 1 : 0);
      }
    const int n = int(types.size());
    QByteArray name;
    // A cursor's declaration carries the cursor's own name: never the same statement twice. Of
    // the statements without binds only the reads are prepared: a window's opening reads its
    // settings and layouts with the same text every time, and the server planned them anew.
    if (statements && (n > 0 ? firstWord(c.sql) != u"declare" : firstWord(c.sql) == u"select")) {
      const QByteArray key = statementKey(c.sql, types);
      if (auto known = statements->prepared.constFind(key); known != statements->prepared.cend()) {
        name = *known;
        sent->byName[i] = key;
      } else if (auto now = preparingNow.constFind(key); now != preparingNow.cend()) {
        name = *now;
      } else if (statements->seen.remove(key)) {
        name = "oxa_s" + QByteArray::number(++statements->named);
        ok = ok && PQsendPrepare(conn, name.constData(), c.sql.constData(), n, types.data());
        sent->answers[i] = 2;
        sent->preparing[i] = key;
        sent->names[i] = name;
        preparingNow.insert(key, name);
      } else {
        if (statements->seen.size() >= Statements::kMostSeen) statements->seen.clear();
        statements->seen.insert(key);
      }
    }
    ok = ok && (name.isEmpty() ? PQsendQueryParams(conn, c.sql.constData(), n, types.data(), values.data(),
                                                   lengths.data(), formats.data(), c.resultFormat)
                               : PQsendQueryPrepared(conn, name.constData(), n, values.data(), lengths.data(),
                                                     formats.data(), c.resultFormat));
  }
  ok = ok && PQpipelineSync(conn);
  if (!ok) PQexitPipelineMode(conn);
  return ok;
}

Session::Pipeline Session::runPipeline(PGconn* conn, const std::vector<Command>& commands) {
  Pipeline out;
  out.results.resize(commands.size());
  // Sent right behind the end of a read still on its way, whose answer comes first.
  const bool afterReadEnd = readEndOnItsWay(conn);
  Statements* statements = conn == m_conn ? m_statements.get() : nullptr;
  const bool inTransaction = !afterReadEnd && PQtransactionStatus(conn) == PQTRANS_INTRANS;
  Sent sent;
  if (!sendPipeline(conn, commands, statements, &sent) || (afterReadEnd && !takeReadEndAnswer(conn))) {
    out.lost = true;
    return out;
  }
  // Takes one answer, up to the null that ends it, as the command's; answers its last status.
  auto answer = [&](size_t cmd) {
    ExecStatusType last = PGRES_EMPTY_QUERY;
    for (;;) {
      awaitResult(conn);
      PGresult* r = PQgetResult(conn);
      if (!r) break;
      const auto st = last = PQresultStatus(r);
      if (st == PGRES_FATAL_ERROR && out.failedAt < 0) {
        out.failedAt = int(cmd);
        out.error = Result(r);
      } else if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY) {
        out.results[cmd] = Result(r);
      } else {
        PQclear(r);
      }
    }
    if (PQstatus(conn) != CONNECTION_OK) out.lost = true;
    return last;
  };
  if (sent.droppedAll) answer(0);  // its failure is the first command's; its result is overwritten
  for (size_t cmd = 0; cmd < commands.size() && !out.lost; ++cmd) {
    if (statements && sent.answers[cmd] == 2) {
      if (answer(cmd) == PGRES_COMMAND_OK) statements->prepared.insert(sent.preparing[cmd], sent.names[cmd]);
      if (out.lost) break;
    }
    answer(cmd);
  }
  // The sync point closes the pipeline.
  if (!out.lost && !takePipelineSync(conn)) out.lost = true;
  if (!out.lost) PQexitPipelineMode(conn);
  if (!statements) return out;
  for (const Command& c : commands)
    if (dropsPrepared(c.sql)) statements->forgetAll();
  if (out.lost || out.failedAt < 0 || sent.byName[size_t(out.failedAt)].isEmpty()) return out;
  // A prepared statement the server no longer takes: gone from it, or planned for columns that
  // its table's change altered. It is let go, and the round trip runs again when what it did can
  // be undone exactly: a transaction of its own, or a savepoint it opened with.
  const QString state = out.errorState();
  if (state == u"26000") statements->forgetAll();
  else if (state == u"0A000") statements->prepared.remove(sent.byName[size_t(out.failedAt)]);
  else return out;
  const auto now = PQtransactionStatus(conn);
  QByteArray undo;
  if (!inTransaction) {
    if (now == PQTRANS_INERROR || now == PQTRANS_INTRANS) undo = "ROLLBACK";
  } else if (commands.front().sql.startsWith("SAVEPOINT ") && !commands.front().params) {
    const QByteArray name = commands.front().sql.mid(10);
    undo = "ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name;
  } else {
    return out;
  }
  if (!undo.isEmpty()) {
    Result r(PQexec(conn, undo.constData()));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) return out;
  }
  return runPipeline(conn, commands);
}

Session::BinaryResults::BinaryResults() : m_before(std::exchange(t_binaryResults, 1)) {}
Session::BinaryResults::~BinaryResults() { t_binaryResults = m_before; }

Result Session::runBare(const QByteArray& sql, const std::vector<BoundValue>& params) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  Pipeline out;
  {
    BusyScope busy(m_busy);
    out = runPipeline(m_conn, {{sql, &params}});
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0) raiseFrom(m_conn, out.error.get());
  return std::move(out.results[0]);
}

Result Session::executeRaw(const QByteArray& sql, const std::vector<BoundValue>& params) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (transactionOpen()) {
    // It may go back to a savepoint as well as write: whether work is left is asked when it matters.
    m_workIn = kNoTransaction;
    return runBare(sql, params);
  }
  // Outside a transaction the statement runs as the server's own, writes allowed.
  runBare("set default_transaction_read_only = off");
  struct Restore {
    Session* s;
    ~Restore() {
      if (s->isConnected()) PQclear(PQexec(s->m_conn, "set default_transaction_read_only = on"));
    }
  } restore{this};
  if (params.empty()) {
    Result r;
    {
      BusyScope busy(m_busy);
      ++m_pipelinesRun;
      r = Result(PQexec(m_conn, sql.constData()));  // may hold several statements
    }
    // It may drop prepared statements among others.
    const QByteArray lower = sql.toLower();
    if (m_statements && (lower.contains("deallocate") || lower.contains("discard"))) m_statements->forgetAll();
    if (!r) raiseConnectionError();
    const auto st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) raiseFrom(m_conn, r.get());
    return r;
  }
  return runBare(sql, params);
}

Result Session::execute(const QByteArray& sql, const std::vector<BoundValue>& params) {
  // Transaction control goes through the calls that keep our own bookkeeping right.
  qsizetype wordEnd = 0;
  const QString word = firstWord(sql, &wordEnd);
  if (params.empty()) {
    if (word == u"commit" && trimmedStatement(sql).compare(u"commit", Qt::CaseInsensitive) == 0) {
      commit();
      return {};
    }
    if (word == u"rollback" || word == u"savepoint" || word == u"release") {
      const QStringList parts = trimmedStatement(sql).split(QRegularExpression(QStringLiteral("\\s+")),
                                                            Qt::SkipEmptyParts);
      if (word == u"savepoint" && parts.size() == 2) {
        savepoint(parts[1]);
        return {};
      }
      if (word == u"rollback" && parts.size() == 1) {
        rollback();
        return {};
      }
      if (word == u"rollback" && parts.size() >= 3 && parts[1].compare(u"to", Qt::CaseInsensitive) == 0) {
        rollbackToSavepoint(parts.last());
        return {};
      }
      if (word == u"release" &&
          (parts.size() == 2 || (parts.size() == 3 && parts[1].compare(u"savepoint", Qt::CaseInsensitive) == 0))) {
        releaseSavepoint(parts.last());
        return {};
      }
    }
  }
  return runNoting(sql, params);
}

Result Session::executeReadOnly(const QByteArray& sql, const std::vector<BoundValue>& params) {
  return runProtected(sql, params, Access::ReadOnly);
}

Result Session::executeChange(const QByteArray& sql, const std::vector<BoundValue>& params) {
  return runNoting(sql, params, Access::Change);
}

Result Session::executeThenRead(const QByteArray& sql, const std::vector<BoundValue>& params, const QByteArray& readSql,
                                const std::vector<BoundValue>& readParams, Result* read, bool* committed) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
  *read = Result();
  if (committed) *committed = false;
  const bool open = transactionOpen();
  if (!open && !certainlyWrites(firstWord(sql))) {
    // Whether it leaves a transaction open is known only once it has run.
    Result r = execute(sql, params);
    try {
      *read = runProtected(readSql, readParams);
    } catch (const DbError&) {
      *read = Result();  // the statement stands all the same
    }
    return r;
  }
  const Command statement{sql, &params, std::exchange(t_binaryResults, 0)};
  const Command readCommand{readSql, &readParams};
  if (open && onlyRowLockPending()) {
    // Statement and read without savepoints (see onlyRowLockPending), and the commit with them
    // when asked: the row lock and this change are all there is to commit.
    std::vector<Command> cmds{statement, readCommand};
    if (committed) cmds.push_back({"COMMIT"});
    Pipeline out;
    {
      BusyScope busy(m_busy);
      out = runPipeline(m_conn, cmds);
    }
    if (out.lost) {
      if (committed) ++m_transactionNumber;
      raiseConnectionError();
    }
    if (out.failedAt == 0) raiseAfterRelock(out);
    if (out.failedAt == 1) {
      // The failed read took the change with it: the lock is taken again and the change made
      // again alone, and the row as posted stands in for the read.
      relock();
      return runProtected(sql, params);
    }
    if (out.failedAt == 2) {
      // The commit failed and ended the transaction, as a commit of its own does.
      ++m_transactionNumber;
      m_loneLock.clear();
      raiseTransactionLost(reasonOf(out.error.get()), out.errorState());
    }
    *read = std::move(out.results[1]);
    if (committed) {
      ++m_transactionNumber;
      m_loneLock.clear();
      *committed = true;
      Q_EMIT transactionEnded(true);
    }
    return std::move(out.results[0]);
  }
  // The statement, then the read behind a savepoint of its own, so that a failing read takes
  // nothing else with it.
  std::vector<Command> cmds;
  cmds.push_back({open ? "SAVEPOINT oxa_statement" : "BEGIN READ WRITE"});
  cmds.push_back(statement);
  cmds.push_back({"SAVEPOINT oxa_read"});
  cmds.push_back(readCommand);
  cmds.push_back({open ? "RELEASE SAVEPOINT oxa_statement" : "RELEASE SAVEPOINT oxa_read"});
  Pipeline out;
  {
    BusyScope busy(m_busy);
    out = runPipeline(m_conn, cmds);
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0 && out.failedAt < 3) {
    if (open) undoStatement(out);
    else PQclear(PQexec(m_conn, "ROLLBACK"));
    raiseFrom(m_conn, out.error.get());
  }
  if (out.failedAt >= 0) {
    // Only the read goes; the statement before it stands.
    Result r(PQexec(m_conn, open ? "ROLLBACK TO SAVEPOINT oxa_read; RELEASE SAVEPOINT oxa_statement"
                                 : "ROLLBACK TO SAVEPOINT oxa_read; RELEASE SAVEPOINT oxa_read"));
    if (!r) raiseConnectionError();
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      if (PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
      raiseTransactionLost(reasonOf(r.get()), QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)));
    }
  } else {
    *read = std::move(out.results[3]);
  }
  if (!open || certainlyWrites(firstWord(sql))) seenWork();
  return std::move(out.results[1]);
}

// A change made right after the row lock that opened the transaction goes without a savepoint:
// the lock and the change are then the transaction's own, and the server need not record the two
// of them on the row as a group of its transactions (which every later reader of the row must
// look up).
bool Session::onlyRowLockPending() const {
  return !m_loneLock.isEmpty() && m_loneLockAt == m_pipelinesRun && m_loneLockTransaction == m_transactionNumber &&
         PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
}

// A change without a savepoint failed and took the transaction with it, which held nothing but
// the row lock: the lock is taken again in the same round trip as the rollback, so that the failed
// change is all that is undone. False when the row went to another user in the moment between:
// then no transaction is left, as after any failed change that ended it.
bool Session::relock() {
  const QByteArray lockSql = m_loneLock;
  const std::vector<BoundValue> lockParams = m_loneLockParams;
  m_loneLock.clear();
  Pipeline again;
  {
    BusyScope busy(m_busy);
    again = runPipeline(m_conn, {{"ROLLBACK"}, {"BEGIN READ WRITE"}, {lockSql, &lockParams}});
  }
  if (again.lost) raiseConnectionError();
  if (again.failedAt >= 0 || again.results[2].rowCount() == 0) {
    if (transactionOpen()) PQclear(PQexec(m_conn, "ROLLBACK"));
    ++m_transactionNumber;
    Q_EMIT transactionEnded(false);
    return false;
  }
  m_loneLock = lockSql;
  m_loneLockParams = lockParams;
  m_loneLockAt = m_pipelinesRun;
  m_loneLockTransaction = m_transactionNumber;
  return true;
}

void Session::raiseAfterRelock(const Pipeline& failed) {
  relock();
  raiseFrom(m_conn, failed.error.get());
}

Result Session::runProtected(const QByteArray& sql, const std::vector<BoundValue>& params, Access access) {
  const bool readOnly = access == Access::ReadOnly;
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
  const Command statement{sql, &params, std::exchange(t_binaryResults, 0)};

  if (transactionOpen() && !readOnly && onlyRowLockPending()) {
    Pipeline out;
    {
      BusyScope busy(m_busy);
      out = runPipeline(m_conn, {statement});
    }
    if (out.lost) raiseConnectionError();
    if (out.failedAt >= 0) raiseAfterRelock(out);
    return std::move(out.results[0]);
  }
  if (transactionOpen()) {
    std::vector<Command> cmds;
    if (readOnly) cmds.push_back({"SET TRANSACTION READ ONLY"});  // ends with the savepoint
    cmds.push_back(statement);
    Pipeline out = runInStatementSavepoint(cmds);
    if (!readOnly && certainlyWrites(firstWord(sql))) seenWork();
    return std::move(out.results[cmds.size()]);
  }

  if (readOnly) {
    Pipeline out;
    {
      BusyScope busy(m_busy);
      out = runPipeline(m_conn, {{"BEGIN READ ONLY"}, statement, {"COMMIT"}});
    }
    if (out.lost) raiseConnectionError();
    if (out.failedAt >= 0) {
      if (transactionOpen()) PQclear(PQexec(m_conn, "ROLLBACK"));
      raiseFrom(m_conn, out.error.get());
    }
    return std::move(out.results[1]);
  }

  const bool writes = certainlyWrites(firstWord(sql));
  if (!writes && access != Access::Change) {
    // A read: as it is, in the connection's read-only mode.
    Pipeline out;
    {
      BusyScope busy(m_busy);
      out = runPipeline(m_conn, {statement});
    }
    if (out.lost) raiseConnectionError();
    if (out.failedAt < 0) return std::move(out.results[0]);
    if (out.errorState() != u"25006") raiseFrom(m_conn, out.error.get());
    // It wanted to write: the first change of a transaction.
  }
  // A statement that ends in a row-locking clause holds the rows it found locked: when it found
  // any, that is pending work without asking the server.
  const bool locksRows = !writes && endsInRowLock(sql);
  std::vector<Command> cmds{{"BEGIN READ WRITE"}, statement};
  if (!writes && !locksRows) cmds.push_back({kPendingWork});
  Pipeline out;
  {
    BusyScope busy(m_busy);
    out = runPipeline(m_conn, cmds);
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0) {
    PQclear(PQexec(m_conn, "ROLLBACK"));
    raiseFrom(m_conn, out.error.get());
  }
  const bool pending = writes ||
                       (locksRows ? out.results[1].rowCount() > 0 || isTrue(runBare(kPendingWorkBesidesRowLocks))
                                  : isTrue(out.results[2]));
  if (!pending) {
    // Nothing left pending (a sequence value, say): no transaction stays open.
    Result r(PQexec(m_conn, "COMMIT"));
    if (!r) raiseConnectionError();
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) raiseFrom(m_conn, r.get());
    return std::move(out.results[1]);
  }
  seenWork();
  if (locksRows && out.results[1].rowCount() > 0) {
    m_loneLock = sql;
    m_loneLockParams = params;
    m_loneLockAt = m_pipelinesRun;
    m_loneLockTransaction = m_transactionNumber;
  }
  return std::move(out.results[1]);
}

void Session::commit() {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  // A connection the server ended shows no transaction any more: when one was open, with work
  // the user meant to save, the commit says it was lost instead of returning as if it saved it.
  if (PQstatus(m_conn) != CONNECTION_OK && m_changeWasPending) raiseConnectionError();
  ensureIdle();
  if (!transactionOpen()) return;
  Result r(PQexec(m_conn, "COMMIT"));
  ++m_transactionNumber;
  if (!r) raiseConnectionError();
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
    // A deferred constraint, say: the server ended the transaction without saving it.
    if (PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
    raiseTransactionLost(reasonOf(r.get()), QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)));
  }
  // A transaction the server had given up answers COMMIT with an OK status all the same, and the
  // tag ROLLBACK: nothing of it was saved.
  if (qstrcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
    raiseTransactionLost(m_brokenBy, m_brokenByState.isEmpty() ? QStringLiteral("25P02") : m_brokenByState);
  m_brokenBy.clear();
  m_brokenByState.clear();
  Q_EMIT transactionEnded(true);
}

void Session::raiseTransactionLost(QString reason, QString sqlState) {
  ++m_transactionNumber;
  m_brokenBy.clear();
  m_brokenByState.clear();
  m_loneLock.clear();
  if (transactionOpen()) {
    Result r(PQexec(m_conn, "ROLLBACK"));
    if (!r || PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
  }
  // Settings changed inside the transaction went with it; the session keeps them all the same.
  // Should that fail, the lost transaction is still what the caller must hear of, and the next
  // change of a setting applies them all again.
  try {
    applySettings();
  } catch (const DbError&) {
  }
  Q_EMIT transactionLost();
  Q_EMIT transactionEnded(false);
  QString text = QStringLiteral("Endringene ble ikke lagret: databasen rullet transaksjonen tilbake");
  if (!reason.isEmpty()) text += u'\n' + reason;
  DbError lost(text, sqlState.isEmpty() ? QStringLiteral("40000") : sqlState);
  lost.setTransactionLost();
  throw lost;
}

Session::Pipeline Session::runInStatementSavepoint(const std::vector<Command>& commands, bool releasedByCommands) {
  // One round trip: the commands between a savepoint and its release.
  std::vector<Command> cmds{{"SAVEPOINT oxa_statement"}};
  cmds.insert(cmds.end(), commands.begin(), commands.end());
  if (!releasedByCommands) cmds.push_back({"RELEASE SAVEPOINT oxa_statement"});
  Pipeline out;
  {
    BusyScope busy(m_busy);
    out = runPipeline(m_conn, cmds);
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0) {
    undoStatement(out);
    raiseFrom(m_conn, out.error.get());
  }
  return out;
}

void Session::undoStatement(const Pipeline& failed) {
  Pipeline undo;
  {
    BusyScope busy(m_busy);
    undo = runPipeline(m_conn, {{"ROLLBACK TO SAVEPOINT oxa_statement"}, {"RELEASE SAVEPOINT oxa_statement"}});
  }
  if (undo.lost) raiseConnectionError();
  if (undo.failedAt < 0) return;
  // The statement cannot be undone alone (the transaction had failed before it, or the statement
  // did away with the savepoint): nothing of the transaction can be saved any more.
  QString reason = m_brokenBy, state = m_brokenByState;
  if (reason.isEmpty() && failed.error) {
    reason = reasonOf(failed.error.get());
    state = failed.errorState();
  }
  raiseTransactionLost(reason, state);
}

void Session::rollback() {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (!transactionOpen()) return;
  m_brokenBy.clear();
  m_brokenByState.clear();
  if (PQtransactionStatus(m_conn) == PQTRANS_INTRANS) {
    // Settings changed inside the transaction go with it, and the session keeps them all the same.
    // One round trip reads them before and after the rollback; only when the rollback changed
    // them are they applied again. Roles are kept as the list of roles, not as the role the
    // session switched to: a role set made inside the transaction is gone with it, and enabling
    // the list again makes it anew.
    // A session on its logon user's own role has no roles enabled: the list is asked for only
    // when it has switched, for asking costs the server far more than the rollback itself.
    const char* const settings = m_hasRoleSupport
                                     ? "select current_setting('search_path'), current_setting('role'), "
                                       "case when current_user <> session_user then compat.enabled_roles() else '' end"
                                     : "select current_setting('search_path'), current_setting('role'), ''";
    Pipeline out;
    {
      BusyScope busy(m_busy);
      out = runPipeline(m_conn, {{settings}, {"ROLLBACK"}, {settings}});
    }
    if (out.lost) {
      ++m_transactionNumber;
      raiseConnectionError();
    }
    if (out.failedAt < 0 || out.failedAt == 2) {
      ++m_transactionNumber;
      const Result& before = out.results[0];
      const Result& after = out.results[2];
      auto differs = [&](int c) {
        return after.rowCount() != 1 || qstrcmp(PQgetvalue(before.get(), 0, c), PQgetvalue(after.get(), 0, c)) != 0;
      };
      if (before.rowCount() == 1 && (differs(0) || differs(1) || differs(2))) {
        m_searchPath = PQgetvalue(before.get(), 0, 0);
        if (differs(1) || differs(2)) {
          m_roles = QString::fromUtf8(PQgetvalue(before.get(), 0, 2));
          m_rolesSet = true;
        }
        applySettings();
      }
      Q_EMIT transactionEnded(false);
      return;
    }
    // The settings could not be read: the rollback goes on alone, as for a broken transaction.
  }
  captureSettings();
  Result r(PQexec(m_conn, "ROLLBACK"));
  ++m_transactionNumber;
  if (!r) raiseConnectionError();
  // Settings changed inside the transaction went with it; the session keeps them all the same.
  applySettings();
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) raiseFrom(m_conn, r.get());
  Q_EMIT transactionEnded(false);
}

static QByteArray quotedIdent(const QString& name) {
  QString n = name;
  n.replace(u'"', QStringLiteral("\"\""));
  return '"' + n.toUtf8() + '"';
}

void Session::savepoint(const QString& name) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (!transactionOpen()) runBare("BEGIN READ WRITE");
  // Not behind the statement's savepoint, whose release would take this one with it. It fails
  // only in a transaction the server has given up.
  Pipeline out;
  {
    BusyScope busy(m_busy);
    out = runPipeline(m_conn, {{"SAVEPOINT " + quotedIdent(name.toLower())}});
  }
  if (out.lost) raiseConnectionError();
  if (out.failedAt >= 0) {
    raiseTransactionLost(m_brokenBy.isEmpty() ? reasonOf(out.error.get()) : m_brokenBy,
                         m_brokenBy.isEmpty() ? out.errorState() : m_brokenByState);
  }
}

// Rolling back to or releasing a savepoint made before the statement's own ends that one too; a
// name that does not exist fails behind it and is undone alone.
void Session::rollbackToSavepoint(const QString& name) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (!transactionOpen())
    throw DbError(QStringLiteral("savepoint \"%1\" does not exist").arg(name), QStringLiteral("3B001"));
  captureSettings();
  // The work made since the savepoint goes: whether any is left is asked when it matters.
  m_workIn = kNoTransaction;
  runInStatementSavepoint({{"ROLLBACK TO SAVEPOINT " + quotedIdent(name.toLower())}}, true);
  applySettings();
}

void Session::releaseSavepoint(const QString& name) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (!transactionOpen())
    throw DbError(QStringLiteral("savepoint \"%1\" does not exist").arg(name), QStringLiteral("3B001"));
  runInStatementSavepoint({{"RELEASE SAVEPOINT " + quotedIdent(name.toLower())}}, true);
}

bool Session::inTransaction() {
  std::lock_guard lock(m_mutex);
  const WorkState known = knownWork();
  // A server that ends the connection says so before it goes: only when something has come since
  // the last answer is the server asked, and the question meets the end as any statement would.
  if (known.known == 0) return false;
  if (known.known != 3 && !serverSpoke()) return known.known == 1;
  const bool work = isTrue(runBare(kPendingWork));
  m_workAskedIn = m_transactionNumber;
  m_workAskedAt = m_pipelinesRun;
  m_workAsked = work;
  if (work) seenWork();
  return work;
}

bool Session::checkConnection() {
  std::lock_guard lock(m_mutex);
  if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) return false;
  // Reads sent and not yet taken are answered on the connection: it is there.
  if (m_sentReads) return true;
  // Nothing has come since the last answer: a server that ends the connection says so first.
  // Taking the answer to a read's end on its way may have taken what came after it off the
  // socket too: then a statement tells.
  if (!settleReadEnd(m_conn)) {
    pollfd p{PQsocket(m_conn), POLLIN, 0};
    if (poll(&p, 1, 0) == 0) return true;
  }
  try {
    runBare("select 1");
    return true;
  } catch (const DbError&) {
    return false;
  }
}

void Session::breakExecution() {
  std::lock_guard cl(m_cancelMutex);
  char err[256];
  if (PGcancel* c = m_cancel.load()) PQcancel(c, err, sizeof err);
  for (const auto& r : m_readers)
    if (r->inUse && r->cancel) PQcancel(r->cancel, err, sizeof err);
}

QByteArray Session::searchPathFor(const QString& schema) const {
  if (schema.isEmpty()) return m_baseSearchPath;
  QByteArray path = quotedIdent(schema.toLower());
  if (!m_baseSearchPath.isEmpty()) path += ", " + m_baseSearchPath;
  return path;
}

void Session::captureSettings() {
  if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) return;
  // A transaction the server has given up cannot answer: what was last applied stands.
  if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) return;
  const QByteArray sql = m_hasRoleSupport ? "select current_setting('search_path'), compat.enabled_roles()"
                                          : "select current_setting('search_path'), ''";
  // Inside a transaction behind the statement's savepoint: a failure takes nothing with it.
  Result r = transactionOpen() ? runProtected(sql, {}) : runBare(sql);
  if (r.rowCount() == 1) {
    m_searchPath = PQgetvalue(r.get(), 0, 0);
    const QString roles = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
    if (roles != m_roles) {
      m_roles = roles;
      m_rolesSet = true;
    }
  }
}

std::vector<BoundValue> Session::settingsBinds(const QByteArray& searchPath) const {
  std::vector<BoundValue> params(2);
  params[0].type = DataType::Text;
  params[0].bytes = searchPath.isEmpty() ? pathInForce() : searchPath;
  params[0].isNull = params[0].bytes.isEmpty();
  params[1].type = DataType::Text;
  params[1].isNull = false;
  params[1].bytes = (m_moduleName.isEmpty() ? QStringLiteral("oxa") : m_moduleName).toUtf8();
  return params;
}

std::vector<BoundValue> Session::rolesBinds() const {
  std::vector<BoundValue> roles;
  if (!m_rolesSet || !m_hasRoleSupport) return roles;
  roles.resize(1);
  roles[0].type = DataType::Text;
  roles[0].isNull = false;
  roles[0].bytes = m_roles.isEmpty() ? QByteArray("NONE") : m_roles.toUtf8();
  return roles;
}

void Session::applySettings() {
  if (!m_conn) return;
  ++m_settingsVersion;
  // Outside a transaction the settings take at once; inside one they must not be able to spoil it
  // when refused (an unknown role, say), and a later rollback is followed by applying them again.
  const std::vector<BoundValue> params = settingsBinds();
  if (transactionOpen()) runProtected(kSetSettings, params);
  else runBare(kSetSettings, params);
  const std::vector<BoundValue> roles = rolesBinds();
  if (roles.empty()) return;
  // A role switch is a setting of the session, never part of the user's change: whatever it
  // writes on the server (the session's role set, made the first time or brought in line with
  // other roles) is committed at once and on its own, and leaves no transaction open.
  //  - Outside a transaction it runs as the server's own statement, committed as it ends; one
  //    that fails undoes itself, the roles stay as they were.
  //  - Inside one (the user's change is pending) it must neither leave the set's catalogue rows
  //    and their locks uncommitted behind the user's back nor commit the change. So it runs there
  //    read-only, behind a savepoint: a switch to a set made before only reads. One whose set
  //    must be written first has it written by compat.prepare_role_set on a connection of its
  //    own, committed at once, and then switches read-only as well. The set is the session's
  //    own (named after its server process), so no one else is changing it meanwhile.
  // Role sets are catalogue rows the whole cluster shares; when another session's statement
  // changes the same rows at the same moment the server asks for the statement to be tried again.
  auto retried = [](const std::function<void()>& run) {
    for (int attempt = 1;; ++attempt) {
      try {
        run();
        return;
      } catch (const DbError& e) {
        if (attempt >= 3 || !isConcurrentCatalogueChange(e.sqlState())) throw;
      }
    }
  };
  if (!transactionOpen()) {
    retried([&] { executeRaw(kSetRoles, roles); });
    return;
  }
  try {
    runProtected(kSetRoles, roles, Access::ReadOnly);
    return;
  } catch (const DbError& e) {
    // 25006: the switch wanted to write its set, which the read-only part refused.
    if (e.sqlState() != u"25006") throw;
  }
  // The set made on a connection of its own, committed as its statement ends.
  const auto prepareApart = [this, &roles] {
    PGconn* conn = openConnection();
    struct Close {
      PGconn* c;
      ~Close() { PQfinish(c); }
    } closing{conn};
    // Writes allowed whatever the logon's defaults; a lock it would wait for long is given up
    // rather than waited for (the switch says why, the roles stay as they were).
    Result setUp(PQexec(conn, "set default_transaction_read_only = off; set lock_timeout = '2s'"));
    if (!setUp || PQresultStatus(setUp.get()) != PGRES_COMMAND_OK) raiseFrom(conn, setUp.get());
    const QByteArray pid = QByteArray::number(m_backendPid);
    const char* values[2] = {pid.constData(), roles[0].bytes.constData()};
    Result r(
        PQexecParams(conn, "select compat.prepare_role_set($1::integer, $2)", 2, nullptr, values, nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) raiseFrom(conn, r.get());
  };
  try {
    retried(prepareApart);
  } catch (const DbError& e) {
    // 55P03: the set is being written by this very transaction (a routine of the user's switched
    // roles in it), for which the other connection waited while the session waited for that one.
    // Its rows are uncommitted in the user's transaction already; the switch goes with them.
    if (e.sqlState() != u"55P03") throw;
    runProtected(kSetRoles, roles);
    return;
  }
  runProtected(kSetRoles, roles, Access::ReadOnly);
}

void Session::setCurrentSchema(const QString& schema) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  const QString name = schema.trimmed();
  if (name.isEmpty()) {
    const QByteArray previous = m_searchPath;
    m_searchPath = m_baseSearchPath;
    try {
      applySettings();
    } catch (...) {
      m_searchPath = previous;
      throw;
    }
    return;
  }
  // Looked for and put first in the path in one statement: a name that is no schema but the
  // user's own gives the logon's path, one that is neither changes nothing and is refused. The
  // schema is looked up by its exact name through to_regnamespace: a subquery of the catalogue
  // made the server plan the statement anew for every window, which cost it more than running it.
  const QByteArray withSchema = searchPathFor(name);
  std::vector<BoundValue> p(4);
  for (BoundValue& v : p) v.type = DataType::Text, v.isNull = false;
  p[0].bytes = name.toLower().toUtf8();
  p[1].bytes = withSchema;
  p[2].bytes = m_baseSearchPath;
  p[2].isNull = m_baseSearchPath.isEmpty();
  p[3].bytes = (m_moduleName.isEmpty() ? QStringLiteral("oxa") : m_moduleName).toUtf8();
  const QByteArray sql = "select to_regnamespace(quote_ident($1)) is not null, lower(session_user) = $1, "
                         "set_config('search_path', case when to_regnamespace(quote_ident($1)) is not null then $2 "
                         "when lower(session_user) = $1 then coalesce($3, current_setting('search_path')) "
                         "else current_setting('search_path') end, false), set_config('application_name', $4, false)";
  Result r = transactionOpen() ? runProtected(sql, p) : runBare(sql, p);
  const bool exists = PQgetvalue(r.get(), 0, 0)[0] == 't';
  const bool isUser = PQgetvalue(r.get(), 0, 1)[0] == 't';
  if (!exists && !isUser) throw DbError(QStringLiteral("Skjemaet %1 finnes ikke").arg(name), QStringLiteral("3F000"));
  const QByteArray before = m_searchPath;
  m_searchPath = exists ? withSchema : m_baseSearchPath;
  // The reading connections follow at their next use; the roles stay as they are.
  if (m_searchPath == before) return;
  ++m_settingsVersion;
  // A result sent ahead with the path the session has now was sent with all of its settings.
  if (m_ahead && !m_ahead->awaitedPath.isEmpty() && m_ahead->awaitedPath == m_searchPath &&
      m_ahead->settingsVersion + 1 == m_settingsVersion) {
    m_ahead->awaitedPath.clear();
    m_ahead->settingsVersion = m_settingsVersion;
    m_ahead->reader->settingsVersion = m_settingsVersion;
  }
}

QString Session::currentSchema() {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  Result r = m_hasRoleSupport ? runBare("select compat.current_schema_name()")
                              : runBare("select upper(current_schema())");
  return r.rowCount() ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
}

void Session::setRoles(const QString& roles) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  if (!m_hasRoleSupport) throw DbError(QStringLiteral("Databasen kan ikke slå på roller (compat.set_roles mangler)"));
  const QString previous = m_roles;
  const bool previousSet = m_rolesSet;
  m_roles = roles.trimmed();
  m_rolesSet = true;
  try {
    applySettings();
  } catch (...) {
    m_roles = previous;
    m_rolesSet = previousSet;
    throw;
  }
}

QStringList Session::enabledRoles() {
  std::lock_guard lock(m_mutex);
  if (m_conn) captureSettings();
  QStringList out;
  for (const QString& r : m_roles.split(u',', Qt::SkipEmptyParts)) out << r.trimmed().toUpper();
  return out;
}

void Session::setModuleName(const QString& name) {
  std::lock_guard lock(m_mutex);
  m_moduleName = name;
  if (m_conn) applySettings();
}

void Session::readRowByRow(const QByteArray& sql, const std::vector<BoundValue>& params,
                           const std::function<void(Result&& rows)>& onRows, const std::function<void()>& onRestart) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
  // Only a plain read outside a transaction runs as one statement on its own; the others need the
  // round trips around it that execute() gives them.
  if (transactionOpen() || certainlyWrites(firstWord(sql)) || endsInRowLock(sql)) {
    onRows(runProtected(sql, params));
    return;
  }
  // The row-by-row mode takes the first answer still to come: a read's end on its way goes first.
  settleReadEnd(m_conn);
  std::vector<Oid> types;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const BoundValue& p : params) {
    types.push_back(oidFor(p.type));
    values.push_back(p.isNull ? nullptr : p.bytes.constData());
    lengths.push_back(int(p.bytes.size()));
    formats.push_back(p.type == DataType::Blob ? 1 : 0);
  }
  ++m_pipelinesRun;
  bool delivered = false;
  Result failure;
  std::exception_ptr stopped;
  bool lost = false;
  {
    BusyScope busy(m_busy);
    // In a pipeline of its own, as every other statement: the row-by-row mode then ends with the
    // statement, where outside one it would hold on into the next.
    if (!PQenterPipelineMode(m_conn)) raiseConnectionError();
    if (!PQsendQueryParams(m_conn, sql.constData(), int(types.size()), types.data(), values.data(), lengths.data(),
                           formats.data(), 0) ||
        !PQpipelineSync(m_conn)) {
      PQexitPipelineMode(m_conn);
      raiseConnectionError();
    }
    // Should the mode not take, the rows come whole at the end, which is read the same way.
    PQsetSingleRowMode(m_conn);
    for (;;) {
      awaitResult(m_conn);
      Result r(PQgetResult(m_conn));
      if (!r) break;
      const auto st = PQresultStatus(r.get());
      if (st == PGRES_FATAL_ERROR) {
        if (!failure) failure = std::move(r);
        continue;
      }
      if (failure || stopped) continue;
      delivered = delivered || r.rowCount() > 0;
      try {
        onRows(std::move(r));
      } catch (...) {
        // The rest is not wanted: the server stops, and what it sent meanwhile is read away.
        stopped = std::current_exception();
        std::lock_guard cl(m_cancelMutex);
        char err[256];
        if (PGcancel* c = m_cancel.load()) PQcancel(c, err, sizeof err);
      }
    }
    // The sync point closes the pipeline.
    lost = !takePipelineSync(m_conn);
    if (!lost) PQexitPipelineMode(m_conn);
  }
  if (lost || PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
  if (stopped) std::rethrow_exception(stopped);
  if (!failure) return;
  const QString state = QString::fromLatin1(PQresultErrorField(failure.get(), PG_DIAG_SQLSTATE));
  if (state != u"25006" || (delivered && !onRestart)) raiseFrom(m_conn, failure.get());
  // It wanted to write: the first change of a transaction.
  if (delivered) onRestart();
  onRows(runProtected(sql, params, Access::Change));
}

void Session::changePassword(const QString& oldPassword, const QString& newPassword) {
  const AccessTexts& texts = currentAccessTexts();
  if (oldPassword.isEmpty()) throw DbError(texts.oldPasswordMissing, QStringLiteral("28P01"));
  // The server would take an empty password as "no password" and lock the user out.
  if (newPassword.isEmpty()) throw DbError(texts.newPasswordMissing, QStringLiteral("28P01"));
  Session own;
  own.setLogonUsername(m_user);
  own.setLogonDatabase(m_database);
  own.setLogonPassword(oldPassword);
  PGconn* conn = nullptr;
  try {
    conn = own.openConnection(true);
  } catch (const DbError& e) {
    // The server turned the old password down at authentication (SQLSTATE 28P01, which libpq
    // reports only in the message of a failed connection).
    if (e.message().contains(QLatin1String("password authentication failed")))
      throw DbError(texts.oldPasswordWrong, QStringLiteral("28P01"));
    throw DbError(texts.passwordNotChanged + e.message(), e.sqlState(), e.code());
  }
  struct Finish {
    PGconn* c;
    ~Finish() { PQfinish(c); }
  } finish{conn};
  // Neither password is ever part of a statement's text: only the server's hash of the new one
  // travels, so nothing the server logs or traces shows either.
  auto refused = [&](const PGresult* r) {
    QString reason = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    if (reason.isEmpty()) reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return DbError(texts.passwordNotChanged + reason, QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)));
  };
  Result who(PQexec(conn, "select session_user"));
  if (PQresultStatus(who.get()) != PGRES_TUPLES_OK) throw refused(who.get());
  const QByteArray user = PQgetvalue(who.get(), 0, 0);
  const QByteArray clear = newPassword.toUtf8();
  char* encrypted = PQencryptPasswordConn(conn, clear.constData(), user.constData(), nullptr);
  if (!encrypted) throw DbError(texts.passwordNotChanged + QString::fromUtf8(PQerrorMessage(conn)).trimmed());
  char* literal = PQescapeLiteral(conn, encrypted, strlen(encrypted));
  PQfreemem(encrypted);
  if (!literal) throw DbError(texts.passwordNotChanged + QString::fromUtf8(PQerrorMessage(conn)).trimmed());
  const QByteArray sql = "ALTER ROLE SESSION_USER PASSWORD " + QByteArray(literal);
  PQfreemem(literal);
  Result r(PQexec(conn, sql.constData()));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) throw refused(r.get());
  std::lock_guard lock(m_mutex);
  m_password = newPassword;
}

bool Session::waitForNotifications(int timeoutMs, std::vector<std::pair<QString, QString>>* received) {
  int fd;
  {
    std::lock_guard lock(m_mutex);
    if (!isConnected()) return false;
    fd = PQsocket(m_conn);
  }
  // A listener that waits without a time-out names a descriptor that ends the wait when it becomes
  // readable (its stop writes to it), in the dynamic property "notificationWakeFd", set before the
  // first wait and left alone while one runs.
  bool named = false;
  const int wakeFd = property("notificationWakeFd").toInt(&named);
  const bool wakes = named && wakeFd >= 0;
  pollfd p[2] = {{fd, POLLIN, 0}, {wakes ? wakeFd : -1, POLLIN, 0}};
  if (poll(p, wakes ? 2 : 1, timeoutMs) < 0) return true;  // interrupted: the caller asks again
  std::lock_guard lock(m_mutex);
  if (!m_conn || !PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK) return false;
  while (PGnotify* n = PQnotifies(m_conn)) {
    received->emplace_back(QString::fromUtf8(n->relname), QString::fromUtf8(n->extra));
    PQfreemem(n);
  }
  return true;
}

QByteArray Session::uniqueName(const char* prefix) {
  std::lock_guard lock(m_mutex);
  return QByteArray(prefix) + QByteArray::number(++m_nameCounter);
}

void Session::copySettingsTo(Session& target) const {
  target.m_user = m_user;
  target.m_password = m_password;
  target.m_database = m_database;
  target.m_beforeLogOn = m_beforeLogOn;
  target.m_afterLogOn = m_afterLogOn;
  target.m_onChange = m_onChange;
  target.m_threadSafe = m_threadSafe;
  target.m_moduleName = m_moduleName;
}

std::unique_ptr<Session> Session::clone(QObject* parent) const {
  auto s = std::make_unique<Session>(parent);
  copySettingsTo(*s);
  if (isConnected()) {
    const_cast<Session*>(this)->captureSettings();
    s->m_searchPath = m_searchPath;
    s->m_roles = m_roles;
    s->m_rolesSet = m_rolesSet;
    s->logOn();
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Letting go of a lone row lock

namespace {
// Whether the transaction holds nothing but row locks: no table lock beyond reading and locking
// rows (a write takes one, and so does a routine's DDL), and no other lock of the kinds that stay
// until the end.
const char* const kOnlyRowLocks =
    "select not exists(select 1 from pg_locks l left join pg_class c on c.oid = l.relation"
    " where l.pid = pg_backend_pid() and l.granted and ((l.locktype = 'relation'"
    " and l.mode not in ('AccessShareLock', 'RowShareLock') and coalesce(c.relkind, 'r') <> 'S')"
    " or l.locktype in ('tuple', 'advisory', 'object')))";
}  // namespace

// Runs a statement as runProtected does, noting a row lock that joins the transaction of a lone
// one: the server cannot tell two row locks of one transaction from one, so the session must.
Result Session::runNoting(const QByteArray& sql, const std::vector<BoundValue>& params, Access access) {
  std::lock_guard lock(m_mutex);
  const bool loneBefore = !m_loneLock.isEmpty() && m_loneLockTransaction == m_transactionNumber && transactionOpen();
  Result r = runProtected(sql, params, access);
  if (loneBefore && m_loneLockTransaction == m_transactionNumber && r.rowCount() > 0 && endsInRowLock(sql))
    m_loneLock.clear();
  return r;
}

bool Session::releaseLoneLock() {
  std::lock_guard lock(m_mutex);
  if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || m_busy || m_readingOnSession) return false;
  if (m_loneLock.isEmpty() || m_loneLockTransaction != m_transactionNumber ||
      PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
    return false;
  // Statements ran since the lock (the row read again, a lookup): reads leave nothing behind, and
  // the server tells whether anything else did. Another row lock taken meanwhile was noted by
  // runNoting.
  if (m_loneLockAt != m_pipelinesRun && !isTrue(runBare(kOnlyRowLocks))) return false;
  m_loneLock.clear();
  rollback();
  return true;
}

}  // namespace oxa::db
