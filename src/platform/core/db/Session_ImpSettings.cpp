// The session's settings: current schema, enabled roles and module name, kept by the session and
// set again on every connection it has, across rollbacks and reconnects. Apart because they are
// state of the session, not of a transaction, and must outlive what the server forgets.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/Session_Imp.h"

#include <functional>

namespace oxa::db {

using namespace session_imp;

namespace {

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

}  // namespace

QByteArray Session::Imp::pathInForce() const { return searchPath.isEmpty() ? baseSearchPath : searchPath; }

QByteArray Session::Imp::searchPathFor(const QString& schema) const {
  if (schema.isEmpty()) return baseSearchPath;
  QByteArray path = quotedIdent(schema.toLower());
  if (!baseSearchPath.isEmpty()) path += ", " + baseSearchPath;
  return path;
}

void Session::Imp::captureSettings() {
  if (!conn || PQstatus(conn) != CONNECTION_OK) return;
  // A transaction the server has given up cannot answer: what was last applied stands.
  if (PQtransactionStatus(conn) == PQTRANS_INERROR) return;
  const QByteArray sql = hasRoleSupport ? "select current_setting('search_path'), compat.enabled_roles()"
                                        : "select current_setting('search_path'), ''";
  // Inside a transaction behind the statement's savepoint: a failure takes nothing with it.
  Result r = transactionOpen() ? runProtected(sql, {}) : runBare(sql);
  if (r.rowCount() == 1) {
    searchPath = PQgetvalue(r.get(), 0, 0);
    const QString roles = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
    if (roles != this->roles) {
      this->roles = roles;
      rolesSet = true;
    }
  }
}

std::vector<BoundValue> Session::Imp::settingsBinds(const QByteArray& searchPath) const {
  std::vector<BoundValue> params(2);
  params[0].type = DataType::Text;
  params[0].bytes = searchPath.isEmpty() ? pathInForce() : searchPath;
  params[0].isNull = params[0].bytes.isEmpty();
  params[1].type = DataType::Text;
  params[1].isNull = false;
  params[1].bytes = (q.m_moduleName.isEmpty() ? QStringLiteral("oxa") : q.m_moduleName).toUtf8();
  return params;
}

std::vector<BoundValue> Session::Imp::rolesBinds() const {
  std::vector<BoundValue> roles;
  if (!rolesSet || !hasRoleSupport) return roles;
  roles.resize(1);
  roles[0].type = DataType::Text;
  roles[0].isNull = false;
  roles[0].bytes = this->roles.isEmpty() ? QByteArray("NONE") : this->roles.toUtf8();
  return roles;
}

void Session::Imp::applySettings() {
  if (!this->conn) return;
  ++settingsVersion;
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
    retried([&] { q.executeRaw(kSetRoles, roles); });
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
    const QByteArray pid = QByteArray::number(q.m_backendPid);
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
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  const QString name = schema.trimmed();
  if (name.isEmpty()) {
    const QByteArray previous = d->searchPath;
    d->searchPath = d->baseSearchPath;
    try {
      d->applySettings();
    } catch (...) {
      d->searchPath = previous;
      throw;
    }
    return;
  }
  // Looked for and put first in the path in one statement: a name that is no schema but the
  // user's own gives the logon's path, one that is neither changes nothing and is refused. The
  // schema is looked up by its exact name through to_regnamespace: a subquery of the catalogue
  // made the server plan the statement anew for every window, which cost it more than running it.
  const QByteArray withSchema = d->searchPathFor(name);
  std::vector<BoundValue> p(4);
  for (BoundValue& v : p) v.type = DataType::Text, v.isNull = false;
  p[0].bytes = name.toLower().toUtf8();
  p[1].bytes = withSchema;
  p[2].bytes = d->baseSearchPath;
  p[2].isNull = d->baseSearchPath.isEmpty();
  p[3].bytes = (m_moduleName.isEmpty() ? QStringLiteral("oxa") : m_moduleName).toUtf8();
  const QByteArray sql = "select to_regnamespace(quote_ident($1)) is not null, lower(session_user) = $1, "
                         "set_config('search_path', case when to_regnamespace(quote_ident($1)) is not null then $2 "
                         "when lower(session_user) = $1 then coalesce($3, current_setting('search_path')) "
                         "else current_setting('search_path') end, false), set_config('application_name', $4, false)";
  Result r = d->transactionOpen() ? d->runProtected(sql, p) : d->runBare(sql, p);
  const bool exists = PQgetvalue(r.get(), 0, 0)[0] == 't';
  const bool isUser = PQgetvalue(r.get(), 0, 1)[0] == 't';
  if (!exists && !isUser) throw DbError(QStringLiteral("Skjemaet %1 finnes ikke").arg(name), QStringLiteral("3F000"));
  const QByteArray before = d->searchPath;
  d->searchPath = exists ? withSchema : d->baseSearchPath;
  // The reading connections follow at their next use; the roles stay as they are.
  if (d->searchPath == before) return;
  ++d->settingsVersion;
  // A result sent ahead with the path the session has now was sent with all of its settings.
  if (d->ahead && !d->ahead->awaitedPath.isEmpty() && d->ahead->awaitedPath == d->searchPath &&
      d->ahead->settingsVersion + 1 == d->settingsVersion) {
    d->ahead->awaitedPath.clear();
    d->ahead->settingsVersion = d->settingsVersion;
    d->ahead->reader->settingsVersion = d->settingsVersion;
  }
}

QString Session::currentSchema() {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  Result r = d->hasRoleSupport ? d->runBare("select compat.current_schema_name()")
                               : d->runBare("select upper(current_schema())");
  return r.rowCount() ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
}

void Session::setRoles(const QString& roles) {
  std::lock_guard lock(d->mutex);
  d->ensureConnected();
  if (!d->hasRoleSupport) throw DbError(QStringLiteral("Databasen kan ikke slå på roller (compat.set_roles mangler)"));
  const QString previous = d->roles;
  const bool previousSet = d->rolesSet;
  d->roles = roles.trimmed();
  d->rolesSet = true;
  try {
    d->applySettings();
  } catch (...) {
    d->roles = previous;
    d->rolesSet = previousSet;
    throw;
  }
}

QStringList Session::enabledRoles() {
  std::lock_guard lock(d->mutex);
  if (d->conn) d->captureSettings();
  QStringList out;
  for (const QString& r : d->roles.split(u',', Qt::SkipEmptyParts)) out << r.trimmed().toUpper();
  return out;
}

void Session::setModuleName(const QString& name) {
  std::lock_guard lock(d->mutex);
  m_moduleName = name;
  if (d->conn) d->applySettings();
}

}  // namespace oxa::db
