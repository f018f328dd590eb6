// Connection and logon: opening the session's connection with the typed logon and the user's
// service file, setting it up, logging off (which commits) and changing the password. Apart from
// the statements because a connection's life has rules of its own: the password never written
// anywhere, the logon handlers, the state a new logon starts from.
#include "db/Session.h"
#include "db/AccessTexts.h"
#include "db/DbError.h"
#include "db/Notices.h"
#include "db/OpenAhead.h"
#include "db/Session_Imp.h"

#include <cstring>

#include <QtCore/QRegularExpression>

namespace oxa::db {

using namespace session_imp;

bool Session::isConnected() const { return d->conn && PQstatus(d->conn) == CONNECTION_OK; }

void Session::setConnected(bool connected) {
  if (connected && !d->conn) logOn();
  else if (!connected && d->conn) logOff();
}

void Session::logOn() {
  std::lock_guard lock(d->mutex);
  if (d->conn) return;
  if (m_beforeLogOn) m_beforeLogOn(this);
  d->connectNow();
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

QByteArray session_imp::applicationNameOf(const QString& moduleName) {
  return (moduleName.isEmpty() ? QStringLiteral("oxa") : moduleName).toUtf8();
}

PGconn* session_imp::connectWithLogon(const QByteArray& user, const QByteArray& password, const QByteArray& database,
                                      const QByteArray& applicationName, bool typedPasswordOnly, QString* error) {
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
  add("application_name", applicationName);
  add("client_encoding", QByteArrayLiteral("UTF8"));
  add("connect_timeout", QByteArrayLiteral("15"));
  // A check of a typed password: no password from anywhere else may stand in for it.
  if (typedPasswordOnly) add("passfile", QByteArrayLiteral("/dev/null"));
  keys.push_back(nullptr);
  values.push_back(nullptr);

  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), isConnString ? 1 : 0);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    *error = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("out of memory");
    if (conn) PQfinish(conn);
    return nullptr;
  }
  return conn;
}

namespace {

DbError logonFailed(const QString& why) {
  return DbError(QStringLiteral("Pålogging til databasen feilet: ") + why, QStringLiteral("08001"),
                 ErrorCode::NotConnected);
}

}  // namespace

PGconn* Session::Imp::openConnection(bool typedPasswordOnly) const {
  const QByteArray database = (typedPasswordOnly ? q.withoutPassword(q.m_database) : q.m_database).trimmed().toUtf8();
  QString error;
  PGconn* conn = connectWithLogon(q.m_user.toUtf8(), q.m_password.toUtf8(), database, applicationNameOf(q.m_moduleName),
                                  typedPasswordOnly, &error);
  if (!conn) throw logonFailed(error);
  receiveNotices(conn);
  return conn;
}

void Session::Imp::connectNow() {
  // A logon the program started ahead for exactly this one is taken, connection or failure.
  LogOnAheadResult ahead;
  PGconn* conn = nullptr;
  if (takeLogOnAhead(q.m_user.toUtf8(), q.m_password.toUtf8(), q.m_database.trimmed().toUtf8(),
                     applicationNameOf(q.m_moduleName), &ahead)) {
    if (!ahead.conn) throw logonFailed(ahead.error);
    conn = ahead.conn;
    receiveNotices(conn);
  } else {
    conn = openConnection();
  }
  this->conn = conn;
  this->statements = std::make_unique<Statements>();
  q.m_backendPid = PQbackendPID(conn);
  {
    std::lock_guard cl(cancelMutex);
    if (PGcancel* old = cancel.exchange(PQgetCancel(conn))) PQfreeCancel(old);
  }
  // Reads run outside a transaction; a statement that turns out to write is refused by the
  // server and runs again as the first change of a transaction. Literals the program writes
  // double their quotes and nothing else, which is safe only when a backslash is an ordinary
  // character, whatever a database or role says.
  // The statements are a window's searches and an object's reads, most of them read a page at a
  // time: the server's JIT compiling, which it starts on the cost of the whole result (a search
  // of a million photo cards, say), took ten times as long as reading the first rows.
  // One round trip for all of it: every logon waits for it, unless the logon made ahead ran it.
  Result r = ahead.first && PQresultStatus(ahead.first.get()) == PGRES_TUPLES_OK ? std::move(ahead.first)
                                                                                 : runBare(kFirstStatement);
  baseSearchPath = r.rowCount() > 0 ? QByteArray(PQgetvalue(r.get(), 0, 2)) : QByteArray();
  hasRoleSupport = r.rowCount() > 0 && PQgetvalue(r.get(), 0, 3)[0] == 't';
  if (searchPath.isEmpty()) searchPath = baseSearchPath;
  // The logon gave the connection the module name and the database's path already; only a
  // session that had a schema or roles of its own before (connected again) has more to apply.
  if (searchPath != baseSearchPath || !rolesBinds().empty()) applySettings();
  else ++settingsVersion;
}

void Session::logOff() {
  cancelOpenAhead(this);
  dropReadsSent();
  std::lock_guard lock(d->mutex);
  if (!d->conn) return;
  std::exception_ptr failure;
  if (PQstatus(d->conn) == CONNECTION_OK && d->transactionOpen()) {
    try {
      commit();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  d->dropAllReaders();
  {
    std::lock_guard cl(d->cancelMutex);
    if (PGcancel* c = d->cancel.exchange(nullptr)) PQfreeCancel(c);
  }
  PQfinish(d->conn);
  d->conn = nullptr;
  d->statements.reset();
  ++d->transactionNumber;
  m_backendPid = -1;
  // A new logon is a new database session: schema and roles start from the logon defaults.
  d->searchPath.clear();
  d->roles.clear();
  d->rolesSet = false;
  Q_EMIT loggedOff();
  if (m_onChange) m_onChange(this);
  if (failure) std::rethrow_exception(failure);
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
    conn = own.d->openConnection(true);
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
  std::lock_guard lock(d->mutex);
  m_password = newPassword;
}

}  // namespace oxa::db
