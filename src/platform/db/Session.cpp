/*
 * Keeps one libpq connection together with its transaction state, search path and roles.
 * Statements enter through execute, which hands transaction commands to commit, rollback and the
 * savepoint methods and the rest to runProtected, where a failing statement is undone without
 * losing earlier work in the transaction. m_inBlock must follow what the server has open, because
 * it decides between BEGIN and SAVEPOINT. captureSettings reads the settings before a rollback and
 * applySettings puts them back afterwards. m_mutex is held during a statement and re-entered by
 * nested calls, while the cancel handle has a lock of its own.
 */
#include "db/Session.h"
#include "db/DbError.h"

#include <libpq-fe.h>

#include <optional>

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <poll.h>

namespace oxa::db {

namespace {

// The parameter type the server is told. Texts are text, so one text bind may stand in several
// places; numbers, dates and arrays are left for the server to type by their context (0), so an
// integer bind fits an integer, bigint or numeric argument alike.
Oid oidFor(DataType t) {
  switch (t) {
    case DataType::Blob: return 17;  // bytea, sent as raw bytes
    case DataType::Text:
    case DataType::Clob: return 25;
    default: return 0;
  }
}

// Stands in for libpq's default processor, which would print server notices to stderr.
void ignoreNotice(void*, const char*) {}

// One hook shared by all sessions in the process; it is created on first use and empty until
// setWaitHook fills it.
std::function<void()>& waitHook() {
  static std::function<void()> hook;
  return hook;
}

// Marks the session busy for one statement.
struct BusyScope {
  // Held by reference, so the session's own flag is cleared also when the statement throws.
  bool& flag;
  explicit BusyScope(bool& f) : flag(f) { flag = true; }
  ~BusyScope() { flag = false; }
};

// Skips leading white space and returns the run of letters and underscores in lower case: "
// COMMIT;" gives "commit", with end at 8.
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
Result& Result::operator=(Result&& o) noexcept {
  // Without this test, assigning a result to itself would free the rows it is meant to keep. The
  // source is emptied below so that one object alone clears the PGresult.
  if (this != &o) {
    if (m_res) PQclear(m_res);
    m_res = o.m_res;
    o.m_res = nullptr;
  }
  return *this;
}

Result::~Result() {
  if (m_res) PQclear(m_res);
}

int Result::rowCount() const { return m_res ? PQntuples(m_res) : 0; }
int Result::columnCount() const { return m_res ? PQnfields(m_res) : 0; }
// PQcmdTuples gives the count as text, "3" after an insert of three rows, and an empty string for
// commands that have none, which becomes 0.
int Result::rowsProcessed() const {
  if (!m_res) return 0;
  const char* t = PQcmdTuples(m_res);
  return (t && *t) ? atoi(t) : 0;
}

// ---------------------------------------------------------------------------------------------
Session::Session(QObject* parent) : QObject(parent) {}

Session::~Session() {
  // logOff commits an open transaction and may throw, which must not leave a destructor.
  try {
    logOff();
  } catch (const DbError&) {
    // A session that can no longer commit has nothing left to save; the connection goes anyway.
  }
  if (m_conn) {
    PQfinish(m_conn);
    m_conn = nullptr;
  }
  if (PGcancel* c = m_cancel.exchange(nullptr)) PQfreeCancel(c);
}

// Reads libpq's local view of the connection without asking the server; checkConnection makes the
// round trip.
bool Session::isConnected() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

void Session::setConnected(bool connected) {
  if (connected && !m_conn) logOn();
  else if (!connected && m_conn) logOff();
}

void Session::logOn() {
  std::lock_guard lock(m_mutex);
  if (m_conn) return;
  // Runs before connectNow reads user, password and database, so what the callback sets on the
  // session is used for this logon.
  if (m_beforeLogOn) m_beforeLogOn(this);
  connectNow();
  if (m_afterLogOn) m_afterLogOn(this);
  Q_EMIT loggedOn();
  if (m_onChange) m_onChange(this);
}

void Session::connectNow() {
  const QByteArray user = m_user.toUtf8();
  const QByteArray password = m_password.toUtf8();
  const QByteArray database = m_database.trimmed().toUtf8();
  const QByteArray appName = (m_moduleName.isEmpty() ? QStringLiteral("oxa") : m_moduleName).toUtf8();

  std::vector<const char*> keys, values;
  // Empty values are left out, so libpq falls back on its own defaults. Only pointers are stored:
  // the byte arrays above must live until the connect call, and the literals passed below have
  // static storage.
  auto add = [&](const char* k, const QByteArray& v) {
    if (!v.isEmpty()) {
      keys.push_back(k);
      values.push_back(v.constData());
    }
  };
  add("user", user);
  add("password", password);
  // Text with an equals sign or a postgres URI prefix is a connection string, as in "host=db1
  // dbname=x"; a bare word such as "prod" is looked up as a service name.
  const bool isConnString = database.contains('=') || database.startsWith("postgres://") ||
                            database.startsWith("postgresql://");
  add(isConnString ? "dbname" : "service", database);
  add("application_name", appName);
  add("client_encoding", QByteArrayLiteral("UTF8"));
  add("connect_timeout", QByteArrayLiteral("15"));
  keys.push_back(nullptr);
  values.push_back(nullptr);

  // The last argument lets libpq expand dbname as a connection string. Later keywords win over
  // earlier ones, so a user in that string replaces the one above it, while application_name and
  // the entries after it replace those in the string.
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), isConnString ? 1 : 0);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    const QString msg = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                             : QStringLiteral("out of memory");
    // A failed attempt still returns an object that must be freed; its message has been copied
    // just before.
    if (conn) PQfinish(conn);
    throw DbError(QStringLiteral("Pålogging til databasen feilet: ") + msg, QStringLiteral("08001"),
                  ErrorCode::NotConnected);
  }
  PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
  m_conn = conn;
  m_inBlock = false;
  m_backendPid = PQbackendPID(conn);
  {
    std::lock_guard cl(m_cancelMutex);
    // Swapping the handle under m_cancelMutex keeps breakExecution from using one that is being
    // freed.
    if (PGcancel* old = m_cancel.exchange(PQgetCancel(conn))) PQfreeCancel(old);
  }
  // to_regprocedure gives null instead of an error when the function is missing, so this works on
  // databases without role support.
  Result r = executeRaw("select current_setting('search_path'), "
                        "to_regprocedure('compat.set_roles(text)') is not null");
  m_baseSearchPath = r.rowCount() > 0 ? QByteArray(PQgetvalue(r.get(), 0, 0)) : QByteArray();
  m_hasRoleSupport = r.rowCount() > 0 && PQgetvalue(r.get(), 0, 1)[0] == 't';
  // A path set before logon, as clone does, is kept; otherwise the server's default becomes the
  // current path.
  if (m_searchPath.isEmpty()) m_searchPath = m_baseSearchPath;
  applySettings();
}

void Session::logOff() {
  std::lock_guard lock(m_mutex);
  if (!m_conn) return;
  // A failing commit must not keep the connection open. The exception is held until everything is
  // closed and the listeners have been told, then thrown again.
  std::exception_ptr failure;
  if (PQstatus(m_conn) == CONNECTION_OK && m_inBlock) {
    try {
      commit();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  {
    std::lock_guard cl(m_cancelMutex);
    if (PGcancel* c = m_cancel.exchange(nullptr)) PQfreeCancel(c);
  }
  PQfinish(m_conn);
  m_conn = nullptr;
  m_inBlock = false;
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

// The mutex does not stop a second call from the same thread, such as one made by the wait hook
// while a statement is running; this check does.
void Session::ensureIdle() const {
  if (m_busy)
    throw DbError(QStringLiteral("Databasesesjonen venter allerede på en annen spørring"), QStringLiteral("55000"));
}

void Session::awaitResult() {
  const auto& hook = waitHook();
  QCoreApplication* app = QCoreApplication::instance();
  // Only the main thread of a running application polls for the hook. Others go straight on to
  // PQgetResult, which blocks.
  if (!hook || !app || QThread::currentThread() != app->thread()) return;  // PQgetResult waits
  const int fd = PQsocket(m_conn);
  while (PQisBusy(m_conn)) {
    pollfd p{fd, POLLIN, 0};
    // Wakes when data arrives or after 100 ms. The hook runs on a timeout only, so an answer that
    // comes within 100 ms does not trigger it.
    const int rc = poll(&p, 1, 100);
    if (rc > 0) {
      if (!PQconsumeInput(m_conn)) return;  // PQgetResult reports the broken connection
    } else if (rc == 0) {
      hook();
    }
  }
}

void Session::ensureConnected() const {
  if (!m_conn)
    throw DbError(QStringLiteral("Ikke koblet til databasen"), QStringLiteral("08003"),
                  ErrorCode::NotConnected);
}

// The transaction died with the connection, so the flag is cleared. m_conn stays until logOff,
// which then skips the commit because the status is no longer OK.
void Session::raiseConnectionError() {
  const QString msg = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
  m_inBlock = false;
  throw DbError(QStringLiteral("Forbindelsen til databasen er brutt") +
                    (msg.isEmpty() ? QString() : QStringLiteral(": ") + msg),
                QStringLiteral("08006"), ErrorCode::ConnectionLost);
}

// A broken connection is reported as such even when a result exists, so callers can tell a lost
// session from a refused statement.
void Session::raiseFrom(const PGresult* r) {
  if (PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
  QString msg = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
  if (msg.isEmpty()) msg = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  if (msg.isEmpty()) msg = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
  const QString state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
  throw DbError(msg, state);
}

// Sends the SQL without a savepoint and without changing m_inBlock, so a caller that opens a
// transaction here must set the flag itself, as savepoint does. An error inside an open
// transaction leaves it aborted on the server. Without parameters the simple protocol is used,
// which accepts several statements in one text; with parameters only one is allowed.
Result Session::executeRaw(const QByteArray& sql, const std::vector<BoundValue>& params) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  BusyScope busy(m_busy);
  PGresult* res;
  if (params.empty()) {
    res = PQexec(m_conn, sql.constData());
  } else {
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const BoundValue& p : params) {
      types.push_back(oidFor(p.type));
      // A null pointer is how libpq is told of SQL NULL. The other pointers refer into params,
      // which outlives the call.
      values.push_back(p.isNull ? nullptr : p.bytes.constData());
      lengths.push_back(int(p.bytes.size()));
      formats.push_back(p.type == DataType::Blob ? 1 : 0);
    }
    res = PQexecParams(m_conn, sql.constData(), int(params.size()), types.data(), values.data(),
                       lengths.data(), formats.data(), 0);
  }
  Result r(res);
  if (!res) raiseConnectionError();
  const auto st = PQresultStatus(res);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) raiseFrom(res);
  return r;
}

Result Session::execute(const QByteArray& sql, const std::vector<BoundValue>& params) {
  // Transaction control goes through the calls that keep our own bookkeeping right.
  qsizetype wordEnd = 0;
  // A cheap first look, so that ordinary statements are not decoded and split just to rule out
  // transaction control.
  const QString word = firstWord(sql, &wordEnd);
  if (params.empty()) {
    if (word == u"commit" && trimmedStatement(sql).compare(u"commit", Qt::CaseInsensitive) == 0) {
      commit();
      return {};
    }
    if (word == u"rollback" || word == u"savepoint") {
      const QStringList parts =
          trimmedStatement(sql).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
      if (word == u"savepoint" && parts.size() == 2) {
        savepoint(parts[1]);
        return {};
      }
      if (word == u"rollback" && parts.size() == 1) {
        rollback();
        return {};
      }
      // The name is the last word in both forms: "rollback to sp1" has three parts and "rollback
      // to savepoint sp1" four.
      if (word == u"rollback" && parts.size() >= 3 && parts[1].compare(u"to", Qt::CaseInsensitive) == 0) {
        rollbackToSavepoint(parts.last());
        return {};
      }
    }
  }
  return runProtected(sql, params);
}

// Sends the statement and its transaction frame in one pipeline, reads the answers back in the
// same order, and undoes only this statement if it fails. With no transaction open, the first
// statement travels as BEGIN plus itself; the next one as SAVEPOINT, itself and RELEASE. If that
// second one fails, the work of the first is still there.
Result Session::runProtected(const QByteArray& sql, const std::vector<BoundValue>& params) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  // Optional so that the mark can be lifted before the function ends, once the answers have been
  // read.
  std::optional<BusyScope> busy(std::in_place, m_busy);
  if (PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();

  std::vector<Oid> types;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const BoundValue& p : params) {
    types.push_back(oidFor(p.type));
    values.push_back(p.isNull ? nullptr : p.bytes.constData());
    lengths.push_back(int(p.bytes.size()));
    formats.push_back(p.type == DataType::Blob ? 1 : 0);
  }

  // One round trip: the statement between a savepoint and its release, or opening the
  // transaction when none is open yet (then a failure simply rolls back the empty transaction).
  const bool opening = !m_inBlock;
  if (!PQenterPipelineMode(m_conn)) raiseConnectionError();
  bool sent = opening ? PQsendQueryParams(m_conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0)
                      : PQsendQueryParams(m_conn, "SAVEPOINT oxa_statement", 0, nullptr, nullptr,
                                          nullptr, nullptr, 0);
  sent = sent && PQsendQueryParams(m_conn, sql.constData(), int(params.size()), types.data(),
                                   values.data(), lengths.data(), formats.data(), 0);
  if (!opening)
    sent = sent && PQsendQueryParams(m_conn, "RELEASE SAVEPOINT oxa_statement", 0, nullptr, nullptr,
                                     nullptr, nullptr, 0);
  sent = sent && PQpipelineSync(m_conn);
  if (!sent) {
    PQexitPipelineMode(m_conn);
    raiseConnectionError();
  }

  // Number of answers to read before the sync: BEGIN and the statement, or SAVEPOINT, the
  // statement and RELEASE. In both cases the statement has index 1, which the loop relies on.
  const int commands = opening ? 2 : 3;
  Result statementResult;
  Result firstError;
  bool lost = false;
  for (int cmd = 0; cmd < commands && !lost; ++cmd) {
    for (;;) {
      awaitResult();
      PGresult* r = PQgetResult(m_conn);
      // In pipeline mode a null result ends the answers of one command, not of the whole pipeline.
      if (!r) break;
      const auto st = PQresultStatus(r);
      // Only the first error is kept. After it the server skips the remaining commands up to the
      // sync, and their aborted results are merely cleared.
      if (st == PGRES_FATAL_ERROR && !firstError) {
        firstError = Result(r);
      } else if (cmd == 1 && (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK ||
                              st == PGRES_EMPTY_QUERY)) {
        statementResult = Result(r);
      } else {
        PQclear(r);
      }
    }
    if (PQstatus(m_conn) != CONNECTION_OK) lost = true;
  }
  if (!lost) {
    // The sync point closes the pipeline.
    for (int spins = 0;; ++spins) {
      PGresult* r = PQgetResult(m_conn);
      if (!r) {
        // Null results are tolerated for a few passes; when the sync marker still has not come,
        // the connection is treated as lost instead of looping on.
        if (PQstatus(m_conn) != CONNECTION_OK || spins > 4) {
          lost = true;
          break;
        }
        continue;
      }
      const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
      PQclear(r);
      if (sync) break;
    }
  }
  if (lost || PQstatus(m_conn) != CONNECTION_OK) raiseConnectionError();
  PQexitPipelineMode(m_conn);

  busy.reset();
  if (firstError) {
    if (opening) {
      PQclear(PQexec(m_conn, "ROLLBACK"));
      m_inBlock = false;
    } else {
      // ROLLBACK TO keeps the savepoint itself, so it must also be released, or one would pile up
      // for each failed statement. The error to report is held in firstError and is not disturbed
      // by these commands.
      PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT oxa_statement; RELEASE SAVEPOINT oxa_statement"));
    }
    raiseFrom(firstError.get());
  }
  // Set only after success, so that a failed first statement leaves no transaction marked as open.
  m_inBlock = true;
  return statementResult;
}

void Session::commit() {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  // Nothing to end, so neither the server call nor the signal is made.
  if (!m_inBlock) return;
  Result r(PQexec(m_conn, "COMMIT"));
  m_inBlock = false;
  if (!r) raiseConnectionError();
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
    // A refused commit undoes settings made inside the transaction, so the stored ones are applied
    // again. m_inBlock is already false, which makes applySettings use executeRaw and open no new
    // transaction.
    applySettings();
    raiseFrom(r.get());
  }
  Q_EMIT transactionEnded(true);
}

void Session::rollback() {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  ensureIdle();
  if (!m_inBlock) return;
  // Must come before the ROLLBACK: afterwards the server would report the values from before the
  // transaction.
  captureSettings();
  Result r(PQexec(m_conn, "ROLLBACK"));
  m_inBlock = false;
  if (!r) raiseConnectionError();
  // Settings changed inside the transaction went with it; the session keeps them all the same.
  applySettings();
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) raiseFrom(r.get());
  Q_EMIT transactionEnded(false);
}

// Doubles inner quotes and wraps the name, so a"b becomes "a""b" and cannot end the identifier
// early.
static QByteArray quotedIdent(const QString& name) {
  QString n = name;
  n.replace(u'"', QStringLiteral("\"\""));
  return '"' + n.toUtf8() + '"';
}

void Session::savepoint(const QString& name) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  // A savepoint needs a transaction around it. The flag is set only once BEGIN has succeeded.
  if (!m_inBlock) {
    executeRaw("BEGIN");
    m_inBlock = true;
  }
  // Quoted names keep their case, so the name is lowered first, the way the server folds unquoted
  // ones. rollbackToSavepoint does the same, and SP1 and sp1 therefore match.
  executeRaw("SAVEPOINT " + quotedIdent(name.toLower()));
}

void Session::rollbackToSavepoint(const QString& name) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  if (!m_inBlock)
    throw DbError(QStringLiteral("savepoint \"%1\" does not exist").arg(name), QStringLiteral("3B001"));
  captureSettings();
  executeRaw("ROLLBACK TO SAVEPOINT " + quotedIdent(name.toLower()));
  // The transaction is still open here, so the settings go through runProtected, and a refusal
  // does not abort it.
  applySettings();
}

// Tells whether the open transaction has been given a transaction id, which PostgreSQL does at the
// first write. A block that has only run selects therefore answers false, though m_inBlock is
// true.
bool Session::inTransaction() {
  std::lock_guard lock(m_mutex);
  if (!m_conn || !m_inBlock) return false;
  Result r = executeRaw("select txid_current_if_assigned() is not null");
  return r.rowCount() == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't';
}

bool Session::checkConnection() {
  std::lock_guard lock(m_mutex);
  if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) return false;
  try {
    // The local status can still look fine after the server has gone, so a small query is sent to
    // find out.
    executeRaw("select 1");
    return true;
  } catch (const DbError&) {
    return false;
  }
}

// Takes only m_cancelMutex. The running statement holds m_mutex, so waiting for that here would
// delay the cancel until there was nothing left to cancel.
void Session::breakExecution() {
  std::lock_guard cl(m_cancelMutex);
  if (PGcancel* c = m_cancel.load()) {
    char err[256];
    PQcancel(c, err, sizeof err);
  }
}

// Puts the schema ahead of the logon path: with a base of public, "Sales" gives "sales", public
// with the first name quoted. An empty schema gives the base path alone.
QByteArray Session::searchPathFor(const QString& schema) const {
  if (schema.isEmpty()) return m_baseSearchPath;
  QByteArray path = quotedIdent(schema.toLower());
  if (!m_baseSearchPath.isEmpty()) path += ", " + m_baseSearchPath;
  return path;
}

void Session::captureSettings() {
  if (!m_conn) return;
  try {
    // Both variants return two columns, so the reading below is the same with and without role
    // support.
    Result r = m_hasRoleSupport ? executeRaw("select current_setting('search_path'), compat.enabled_roles()")
                                : executeRaw("select current_setting('search_path'), ''");
    if (r.rowCount() == 1) {
      m_searchPath = PQgetvalue(r.get(), 0, 0);
      const QString roles = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
      // An unchanged list leaves m_rolesSet as it was, so roles nobody has changed are not sent by
      // applySettings.
      if (roles != m_roles) {
        m_roles = roles;
        m_rolesSet = true;
      }
    }
  } catch (const DbError&) {
    // A transaction already broken cannot answer; what was last applied stands.
  }
}

// Sends the stored path, module name and roles to the server. Callers change the members first and
// then call this; setCurrentSchema and setRoles put the old values back if it throws.
void Session::applySettings() {
  if (!m_conn) return;
  std::vector<BoundValue> params(2);
  params[0].type = DataType::Text;
  params[0].isNull = false;
  params[0].bytes = m_searchPath.isEmpty() ? m_baseSearchPath : m_searchPath;
  params[1].type = DataType::Text;
  params[1].isNull = false;
  params[1].bytes = (m_moduleName.isEmpty() ? QStringLiteral("oxa") : m_moduleName).toUtf8();
  // Outside a transaction the settings take at once; inside one they must not be able to spoil it
  // when refused (an unknown role, say), and a later rollback is followed by applying them again.
  auto run = [this](const QByteArray& sql, const std::vector<BoundValue>& p) {
    if (m_inBlock) runProtected(sql, p);
    else executeRaw(sql, p);
  };
  // A null path makes coalesce fall back on the current setting, so an unknown path is not
  // replaced by an empty one.
  if (params[0].bytes.isEmpty()) params[0].isNull = true;
  run("select set_config('search_path', coalesce($1, current_setting('search_path')), false), "
      "set_config('application_name', $2, false)",
      params);
  if (m_rolesSet && m_hasRoleSupport) {
    std::vector<BoundValue> roles(1);
    roles[0].type = DataType::Text;
    roles[0].isNull = false;
    // An empty list means that no roles are to be enabled, and is passed on as the word NONE.
    roles[0].bytes = m_roles.isEmpty() ? QByteArray("NONE") : m_roles.toUtf8();
    // Role sets are shared catalogue rows; when another session changes them at the same moment
    // the server asks for the statement to be tried again.
    for (int attempt = 1;; ++attempt) {
      try {
        run("select compat.set_roles($1)", roles);
        break;
      } catch (const DbError& e) {
        // Gives up after the third attempt, and at once for errors that do not mention a
        // concurrent change.
        if (attempt >= 3 || !e.message().contains(QStringLiteral("concurrently"))) throw;
      }
    }
  }
}

void Session::setCurrentSchema(const QString& schema) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  const QString name = schema.trimmed();
  QByteArray path = m_baseSearchPath;
  if (!name.isEmpty()) {
    std::vector<BoundValue> p(1);
    p[0].type = DataType::Text;
    p[0].isNull = false;
    p[0].bytes = name.toLower().toUtf8();
    // Inside a transaction the lookup is protected by a savepoint, so a failure here does not
    // abort the caller's work.
    Result r = m_inBlock ? runProtected("select exists(select 1 from pg_namespace where nspname = $1), "
                                        "lower(session_user) = $1",
                                        p)
                         : executeRaw("select exists(select 1 from pg_namespace where nspname = $1), "
                                      "lower(session_user) = $1",
                                      p);
    const bool exists = PQgetvalue(r.get(), 0, 0)[0] == 't';
    const bool isUser = PQgetvalue(r.get(), 0, 1)[0] == 't';
    // The user's own name is accepted even when no such schema exists; the path then stays at the
    // logon default.
    if (!exists && !isUser)
      throw DbError(QStringLiteral("Skjemaet %1 finnes ikke").arg(name), QStringLiteral("3F000"));
    if (exists) path = searchPathFor(name);
  }
  const QByteArray previous = m_searchPath;
  m_searchPath = path;
  try {
    applySettings();
  } catch (...) {
    m_searchPath = previous;
    throw;
  }
}

QString Session::currentSchema() {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  Result r = m_hasRoleSupport ? executeRaw("select compat.current_schema_name()")
                              : executeRaw("select upper(current_schema())");
  return r.rowCount() ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
}

void Session::setRoles(const QString& roles) {
  std::lock_guard lock(m_mutex);
  ensureConnected();
  if (!m_hasRoleSupport)
    throw DbError(QStringLiteral("Databasen kan ikke slå på roller (compat.set_roles mangler)"));
  // Kept so that a refused role list does not linger in the members and get sent again by a later
  // applySettings.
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
  // Reads the roles from the server when logged on, since SQL may have changed them; otherwise the
  // stored list is used. A list such as "a, b" comes back as A and B.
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

// Appends a counter that is raised under the lock, so one prefix does not give the same name twice
// in this session: with the counter at 4, "c" gives "c5".
QByteArray Session::uniqueName(const char* prefix) {
  std::lock_guard lock(m_mutex);
  return QByteArray(prefix) + QByteArray::number(++m_nameCounter);
}

// Copies logon data, callbacks and module name, but not the connection, the transaction state or
// the current path and roles; clone adds those last two itself.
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
    // Picks up path and roles as the server has them now, including changes made through plain
    // SQL.
    const_cast<Session*>(this)->captureSettings();
    s->m_searchPath = m_searchPath;
    s->m_roles = m_roles;
    s->m_rolesSet = m_rolesSet;
    // Comes after the members are set, because connectNow applies them to the new connection. The
    // clone has its own transaction and does not see uncommitted work of this session.
    s->logOn();
  }
  return s;
}

}  // namespace oxa::db
