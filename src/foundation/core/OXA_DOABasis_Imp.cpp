/*
 * Carries out the program's database work on one wrapped session, and holds the free routines that
 * clone a session or read its logon. The Select methods, FillStrings and the query openers go
 * through runQuery, which runs a new Query and hands it back; data sets go through openDataSet.
 * The methods of one services object share its session, so a commit, schema change or reconnect
 * made through one is felt by the others. For a window's save command, WatchPendingWork tells when
 * to ask and SaveHasWork gives the answer. CloneConnection makes a second services object on a new
 * session, which CloneSession sets up like the first.
 */
#include "OXA_DOABasis_Imp.h"

#include "OXA_Basis.h"
#include "OXA_DoaSessionMonitor.h"
#include "OXA_DBServicesSupport.h"
#include "OXA_SessionPool.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QCoreApplication>

namespace oxa {

using db::DataSet;
using db::DataSetState;
using db::Query;
using db::Session;

namespace {

// Only in these two states does a data set have a row that can be posted or cancelled.
bool isEditing(const DataSet* ds) { return ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert; }

}  // namespace

// ---------------------------------------------------------------------------------------------
TOXADOADBServices::TOXADOADBServices(Session* session, bool ownsSession)
    : m_session(session), m_ownsSession(ownsSession) {
  OXA_ASSERT(session != nullptr);
  RegisterSession(m_session);
}

TOXADOADBServices::TOXADOADBServices(Session* source, Session* target, bool ownsTarget)
    : m_session(target), m_ownsSession(ownsTarget) {
  OXA_ASSERT(source != nullptr);
  OXA_ASSERT(target != nullptr);
  RegisterSession(m_session);
  // CloneSession can raise, for instance when the user gives up connecting. The destructor does
  // not run for an object whose constructor throws, so an owned target is freed here; a target
  // that is not owned stays with the caller.
  try {
    CloneSession(source, target);
  } catch (...) {
    if (m_ownsSession) {
      delete m_session;
      m_session = nullptr;
    }
    throw;
  }
  // Registered anew once the clone is complete: the first registration saw target before it had
  // source's logon and connection.
  ReRegisterSession(m_session);
}

TOXADOADBServices::~TOXADOADBServices() {
  if (m_ownsSession) delete m_session;
}

void TOXADOADBServices::requireSession() const { OXA_ASSERT(m_session != nullptr); }

// The returned query has been executed and belongs to the caller, who can read its rows after the
// wait cursor has gone. The read-only mark has to be set before execute; OpenStoredQuery asks for
// it, the other callers leave it off.
std::unique_ptr<Query> TOXADOADBServices::runQuery(const QString& sql, bool withWait, bool readOnly) {
  requireSession();
  // A connection the server ended is no fault of the caller: the statement raises the lost
  // connection, which offers to log on again.
  OXA_ASSERT(m_session->isConnected() || m_session->connectionLost());
  WaitCursor wait(withWait);
  auto q = std::make_unique<Query>(m_session);
  q->setSql(sql);
  q->setStatementReadOnly(readOnly);
  q->execute();
  return q;
}

std::unique_ptr<Query> TOXADOADBServices::OpenQuery(const QString& sql, bool withWait) {
  return runQuery(sql, withWait);
}

std::unique_ptr<Query> TOXADOADBServices::OpenStoredQuery(const QString& sql, bool withWait) {
  return runQuery(sql, withWait, true);
}

std::unique_ptr<Query> TOXADOADBServices::ReadQueryRows(const QString& sql,
                                                        const std::function<void(Query& row)>& onRow,
                                                        const std::function<void()>& onRestart, bool withWait) {
  requireSession();
  OXA_ASSERT(m_session->isConnected() || m_session->connectionLost());
  WaitCursor wait(withWait);
  auto q = std::make_unique<Query>(m_session);
  q->setSql(sql);
  // Both callbacks run inside this call, under the same wait cursor, so a slow onRow holds up the
  // caller too.
  q->executeRowByRow(onRow, onRestart);
  return q;
}

void TOXADOADBServices::CancelPendingEdits(QObject* owner) {
  OXA_ASSERT(owner != nullptr);
  requireSession();
  if (auto* ds = qobject_cast<DataSet*>(owner); ds && ds->session() == m_session) {
    // Details are cancelled before their master, so that no detail edit is left standing on a
    // master row already cancelled. A detail need not be a child of the data set, hence this
    // separate walk; one that is both is met again below and is then no longer editing.
    for (DataSet* detail : ds->allDetails()) CancelPendingEdits(detail);
    if (isEditing(ds)) ds->cancel();
  }
  // Children are visited also when owner is no data set or belongs to another session, so that
  // edits nested below a window are found.
  for (QObject* child : owner->children()) CancelPendingEdits(child);
}

void TOXADOADBServices::PostPendingEdits(QObject* owner) {
  OXA_ASSERT(owner != nullptr);
  if (auto* ds = qobject_cast<DataSet*>(owner); ds && ds->session() == m_session) {
    // With cached updates, applyUpdates is called whatever the state; otherwise only an open edit
    // is posted. The data set comes before its children, so a parent's row reaches the server
    // ahead of the rows below it.
    if (ds->cachedUpdates()) ds->applyUpdates();
    else if (isEditing(ds)) ds->post();
  }
  for (QObject* child : owner->children()) PostPendingEdits(child);
}

void TOXADOADBServices::ExecuteSQL(const QString& sql, bool withWait) { runQuery(sql, withWait); }

int TOXADOADBServices::ExecuteSQLRowsProcessed(const QString& sql) { return runQuery(sql, true)->rowsProcessed(); }

void TOXADOADBServices::RunInBackground(std::shared_ptr<IOxaDBBackgroundThread> job) {
  OXA_ASSERT(job != nullptr);
  ShowBackgroundJob(std::move(job), *this);
}

void TOXADOADBServices::ExecuteSQLInBackground(const QByteArray& sql, const QByteArray& caption,
                                               const QByteArray& description) {
  RunInBackground(std::make_shared<TOxaDBSimpleBackgroundThread>(sql, caption, description));
}

bool TOXADOADBServices::hasPendingChangesIn(QObject* owner) {
  // A modified flag left over in browse state is no pending change, and hides what is below such a
  // data set too.
  enum class Pending { None, Yes, Hiding };
  // With cached updates, updatesPending decides alone, even while a row is being edited.
  const auto pendingOf = [](DataSet* ds) {
    if (ds->cachedUpdates()) return ds->updatesPending() ? Pending::Yes : Pending::None;
    if (isEditing(ds)) return Pending::Yes;
    if (!ds->modified()) return Pending::None;
    return ds->state() == DataSetState::Browse ? Pending::Hiding : Pending::Yes;
  };
  // A viewer asks at every step: the session's few data sets are looked at, not the thousands of
  // widgets the viewer holds.
  for (DataSet* ds : m_session->dataSets()) {
    if (pendingOf(ds) != Pending::Yes) continue;
    // Climbs from the pending data set towards owner. Example: a detail is being edited below a
    // master of this session that is in browse state with a leftover modified flag; the climb
    // meets the master, stops, and the detail does not count. Owner is compared after that test,
    // so an owner that itself hides what is below it gives false as well.
    for (QObject* o = ds; o; o = o->parent()) {
      // The starting data set is already known to be pending, and a widget is no data set, so both
      // are spared the cast.
      if (o != ds && !o->isWidgetType()) {
        auto* up = qobject_cast<DataSet*>(o);
        if (up && up->session() == m_session && pendingOf(up) == Pending::Hiding) break;
      }
      if (o == owner) return true;
    }
  }
  return false;
}

bool TOXADOADBServices::HasPendingChanges(QObject* owner, bool includeTransaction) {
  requireSession();
  // An open transaction settles the answer before owner is looked at. The data sets are searched
  // only when there is none, or when the caller leaves the transaction out.
  if (includeTransaction && m_session->inTransaction()) return true;
  OXA_ASSERT(owner != nullptr);
  return hasPendingChangesIn(owner);
}

void TOXADOADBServices::AssignConnectionTo(QObject* component) {
  OXA_ASSERT(component != nullptr);
  if (auto* ds = qobject_cast<DataSet*>(component)) {
    ds->setSession(m_session);
    return;
  }
  // Stricter than AssignConnectionToAll, which passes over an object that is no data set: here the
  // caller named this one object, so a wrong class is an error.
  RaiseInternalError(QStringLiteral("Klarte ikke tilordne TOracleSession til objekt med klasse: ") +
                         QString::fromLatin1(component->metaObject()->className()),
                     className() + QStringLiteral(".AssignConnectionTo"));
}

void TOXADOADBServices::AssignConnectionToAll(QObject* component) {
  OXA_ASSERT(component != nullptr);
  // A data set that had another session is moved to this one; the session it had is not compared
  // first.
  if (auto* ds = qobject_cast<DataSet*>(component)) ds->setSession(m_session);
  for (QObject* child : component->children()) AssignConnectionToAll(child);
}

int TOXADOADBServices::SelectInteger(const QString& sql, int defaultValue) {
  auto q = runQuery(sql, true);
  // No row and a null value both give the default. A caller who must tell them apart needs
  // SelectRow or OpenQuery.
  if (q->eof() || q->fieldIsNull(0)) return defaultValue;
  return int(q->fieldAsInteger(0));
}

QString TOXADOADBServices::SelectString(const QString& sql, const QString& defaultValue) {
  auto q = runQuery(sql, true);
  if (q->eof() || q->fieldIsNull(0)) return defaultValue;
  return q->fieldAsString(0);  // long texts and bytes come whole
}

QVariant TOXADOADBServices::SelectValue(const QString& sql, const QVariant& defaultValue) {
  auto q = runQuery(sql, true);
  if (q->eof() || q->fieldIsNull(0)) return defaultValue;
  return q->field(0);
}

QVariant TOXADOADBServices::SelectRow(const QString& sql) {
  auto q = runQuery(sql, true);
  if (q->eof()) return {};
  // More than one row raises instead of quietly dropping the rest. A single row of three columns
  // gives a list of three values, with a null column keeping its place.
  if (q->rowCount() > 1) throw Exception(QStringLiteral("Spørring returnerer mer enn en rad"));
  QVariantList row;
  for (int c = 0; c < q->fieldCount(); ++c) row << q->field(c);
  return row;
}

DataSet* TOXADOADBServices::OpenDataSet(const QString& sql) { return openDataSet(sql, false); }

DataSet* TOXADOADBServices::OpenStoredDataSet(const QString& sql) { return openDataSet(sql, true); }

DataSet* TOXADOADBServices::openDataSet(const QString& sql, bool readOnly) {
  requireSession();
  // Held by the unique_ptr until open has succeeded, so a statement that fails frees the data set;
  // release then hands it to the caller.
  auto ds = std::make_unique<DataSet>(m_session);
  ds->setSql(sql);
  ds->setQueryAllRecords(false);
  ds->setStatementReadOnly(readOnly);
  WaitCursor wait(true);
  ds->open();
  return ds.release();
}

int TOXADOADBServices::FillStrings(const QString& sql, QStringList& strings, bool withObjects, int nullObject,
                                   QList<int>* objects) {
  // Checked before the query runs, so strings has not been added to when this fails.
  OXA_ASSERT(!withObjects || objects != nullptr);
  auto q = runQuery(sql, true);
  int n = 0;
  // With rows (A, 1) and (B, null) and nullObject 0, strings gains A and B, objects gains 1 and 0,
  // and n ends at 2. It counts this call's rows, not the length of lists that may have held
  // entries before.
  for (; !q->eof(); q->next(), ++n) {
    strings << q->fieldAsString(0);
    if (withObjects) objects->append(q->fieldIsNull(1) ? nullObject : int(q->fieldAsInteger(1)));
  }
  return n;
}

void TOXADOADBServices::Commit() {
  requireSession();
  m_session->commit();
}

void TOXADOADBServices::Rollback() {
  requireSession();
  m_session->rollback();
}

void TOXADOADBServices::Savepoint(const QString& name) {
  requireSession();
  m_session->savepoint(name);
}

void TOXADOADBServices::RollbackToSavepoint(const QString& name) {
  requireSession();
  m_session->rollbackToSavepoint(name);
}

bool TOXADOADBServices::IsRoleEnabled(const QString& role) {
  requireSession();
  WaitCursor wait(true);
  // The role travels as a value, never as SQL text.
  Query q(m_session);
  // Only the caller's text is put in upper case: "les" finds a role stored as LES, but not one
  // stored in lower case.
  q.setSql(QStringLiteral("select role from session_roles where role = upper(:role)"));
  q.declareVariable(QStringLiteral("role"), db::DataType::Text);
  q.setVariable(QStringLiteral("role"), role);
  q.execute();
  return !q.eof();
}

QString TOXADOADBServices::GetEnabledRoles() {
  QStringList roles;
  // The roles come in the order the server gives them; with none enabled the answer is an empty
  // string.
  FillStrings(QStringLiteral("select role from session_roles"), roles, false, 0);
  return roles.join(QStringLiteral(", "));
}

std::shared_ptr<IOxaDBServices> TOXADOADBServices::CloneConnection() {
  requireSession();
  // The clone owns the new session and frees it when it goes. Being another session, it has its
  // own transaction: uncommitted work here is not part of it.
  return std::make_shared<TOXADOADBServices>(m_session, new Session(), true);
}

QString TOXADOADBServices::GetLogonUsername() { return m_session->logonUsername(); }
QString TOXADOADBServices::GetLogonPassword() { return m_session->logonPassword(); }
QString TOXADOADBServices::GetLogonDatabase() { return m_session->logonDatabase(); }

void TOXADOADBServices::ShowLogonDialog() {
  requireSession();
  ShowSessionLogonDialog(m_session);
}

void TOXADOADBServices::ShowChangePasswordDialog() {
  requireSession();
  ShowSessionChangePasswordDialog(m_session);
}

bool TOXADOADBServices::IsConnectionAlive() {
  if (!m_session) return false;
  // A check that raises counts as a dead connection, so callers can ask without a try of their
  // own.
  try {
    return m_session->checkConnection();
  } catch (...) {
    return false;
  }
}

void TOXADOADBServices::SetConnected(bool value) {
  requireSession();
  m_session->setConnected(value);
  // Follows a disconnect as well as a connect, and comes after the change so that the monitor
  // meets the session in its new state.
  ReRegisterSession(m_session);
}

void TOXADOADBServices::SetCurrentSchema(const QString& schema) {
  requireSession();
  WaitCursor wait(true);
  m_session->setCurrentSchema(schema);
}

QString TOXADOADBServices::GetCurrentSchema() {
  return SelectString(QStringLiteral("select sys_context('userenv', 'current_schema') from dual"), QString());
}

int TOXADOADBServices::GetSessionID() {
  // The default of -1 marks a missing row or a null value, which is turned into an error below
  // instead of reaching the caller.
  const int id = SelectInteger(QStringLiteral("select sys_context('userenv', 'sessionid') from dual"), -1);
  if (id == -1)
    RaiseInternalError(QStringLiteral("Klarte ikke finne session ID"), className() + QStringLiteral(".GetSessionID"));
  return id;
}

int TOXADOADBServices::GetNextSequenceValue(const QString& sequenceName) {
  requireSession();
  int value = -1;
  {
    WaitCursor wait(true);
    // The name is looked up as a sequence, never pasted into the statement.
    Query q(m_session);
    // PostgreSQL resolves the text like a relation name: unquoted letters fold to lower case, and
    // a name without schema is sought along the search path. An unknown name makes the cast itself
    // raise, before the test for -1 is reached.
    q.setSql(QStringLiteral("select nextval(cast(:seq as regclass))"));
    q.declareVariable(QStringLiteral("seq"), db::DataType::Text);
    q.setVariable(QStringLiteral("seq"), sequenceName.trimmed());
    q.execute();
    if (!q.eof() && !q.fieldIsNull(0)) value = int(q.fieldAsInteger(0));
  }
  // Tested outside the inner block, so that the wait cursor has ended before the error is raised.
  if (value == -1)
    RaiseInternalError(QStringLiteral("Klarte ikke finne verdi for sekvens: ") + sequenceName,
                       className() + QStringLiteral(".GetNextSequenceValue"));
  return value;
}

// ---------------------------------------------------------------------------------------------
TOxaOracleQueryHolder::TOxaOracleQueryHolder(std::unique_ptr<Query> query) : m_query(std::move(query)) {
  OXA_ASSERT(m_query != nullptr);
}

Session* MustGetDBSession(IOxaDBServices* services) {
  const QString where = QStringLiteral("MustGetDBSession");
  if (!services) RaiseInternalError(QStringLiteral("Databasetjenestene mangler"), where);
  Session* session = FindDBSession(services);
  // FindDBSession gives nullptr both for services of another kind and for services that hold no
  // session, so the two cases share this message.
  if (!session) RaiseInternalError(QStringLiteral("Databasetjenestene har ingen databasesesjon"), where);
  return session;
}

Session* FindDBSession(IOxaDBServices* services) {
  // dynamic_cast gives nullptr for null services as well as for another implementation, so no
  // separate null test is needed.
  auto* own = dynamic_cast<IOxaOracleDOADBServices*>(services);
  return own ? own->GetSession() : nullptr;
}

bool SaveHasWork(IOxaDBServices& services, QObject* owner) {
  Session* session = FindDBSession(&services);
  const auto lost = [session] { return session && session->lostWithChanges(); };
  // Asked before the server too: after a check has met the end, the session shows no transaction
  // any more; the check that meets it raises.
  if (lost()) return true;
  try {
    return services.HasPendingChanges(owner, true);
  } catch (const std::exception& e) {
    // The check just made may be what met the end of the connection, so the question asked above
    // can have a different answer now.
    if (lost()) return true;
    const auto* ownError = dynamic_cast<const Exception*>(&e);
    const auto* dbError = dynamic_cast<const db::DbError*>(&e);
    // Either sign is enough: the code of the error itself, or the session's state when the error
    // is of another type.
    if ((dbError && dbError->code() == db::ErrorCode::ConnectionLost) || (session && session->connectionLost())) {
      // Nothing was pending on the server when it ended the connection; an edit not yet posted
      // is still the user's, and asking for it needs no server.
      try {
        return services.HasPendingChanges(owner, false);
      } catch (const std::exception&) {
        // Not even the local edits could be examined, so they count as work.
        return true;
      }
    }
    // The check could not tell: the user hears why, and the work counts as there, so that the
    // save question is asked rather than skipped. A check asked again while the message is up
    // (the windows still follow the session meanwhile) says nothing more.
    static thread_local bool telling = false;
    if (!telling) {
      telling = true;
      // Its destructor clears the flag when the message closes, also when showing it raises. Left
      // set, the flag would silence later failures on this thread.
      const struct Done {
        ~Done() { telling = false; }
      } done;
      PresentMessage(TL1MessageKind::Error,
                     QStringLiteral("Klarte ikke å finne ut om det finnes endringer som ikke er lagret. "
                                    "Endringene regnes som ulagrede.\n\n") +
                         (dbError    ? dbError->message()
                          : ownError ? ownError->message()
                                     : QString::fromLocal8Bit(e.what())));
    }
    return true;
  }
}

QMetaObject::Connection WatchPendingWork(IOxaDBServices& services, QObject* receiver, std::function<void()> onChange) {
  Session* session = FindDBSession(&services);
  if (!session || !receiver) return {};
  // With receiver as context, Qt queues the call when the signal comes from another thread, and
  // drops the connection when either object is destroyed.
  return QObject::connect(session, &Session::pendingWorkChanged, receiver, std::move(onChange));
}

std::shared_ptr<IOxaOracleDOADBServices> CreateDBServices(Session* session, bool ownsSession) {
  return std::make_shared<TOXADOADBServices>(session, ownsSession);
}

// ---------------------------------------------------------------------------------------------
void CloneSession(Session* source, Session* target) {
  OXA_ASSERT(source != nullptr);
  OXA_ASSERT(target != nullptr);
  // Must come before the logon, which uses the logon data copied here.
  source->copySettingsTo(*target);
  if (source->isConnected() && !target->isConnected()) {
    // A database error from this first attempt is held back so that the user gets the retry
    // question below instead; exceptions of other types pass through.
    try {
      target->logOn();
    } catch (const db::DbError&) {
      // Asked about below.
    }
  } else if (!source->isConnected() && target->isConnected()) {
    target->logOff();
  }
  while (source->isConnected() && !target->isConnected()) {
    // An answer other than 0 gives up, leaving target with source's settings but not connected.
    if (AskRetryConnect() != 0) RaiseAbort();
    target->logOn();
  }
  if (target->isConnected()) {
    // Reading from source is possible here: a connected target implies a connected source, since
    // target was logged off above otherwise.
    const TOxaSessionSettings settings = ReadSessionSettings(source);
    target->setCurrentSchema(settings.Schema);
    // An empty list is not sent, so target then keeps the roles its own logon gave it.
    if (!settings.Roles.isEmpty()) target->setRoles(settings.Roles);
  }
  ReRegisterSession(target);
}

bool ParseLogonString(const QString& value, QString* user, QString* password, QString* database) {
  if (value.isEmpty()) return false;
  // The password may hold "@" and "/", a database name neither: the user ends at the first "/",
  // the database begins after the last "@".
  const qsizetype p1 = value.indexOf(u'/');
  // Example: in "ola/p@ss/1@db" the first "/" is at 3 and the last "@" at 10, which gives user
  // "ola", password "p@ss/1" and database "db".
  const qsizetype p2 = value.lastIndexOf(u'@');
  // "a@b/c" is refused because its only "@" comes before the "/". Empty parts are accepted: "/@"
  // gives three empty strings. The outputs are written only after this test.
  if (p1 < 0 || p2 < 0 || p1 > p2) return false;
  *user = value.left(p1);
  *password = value.mid(p1 + 1, p2 - p1 - 1);
  *database = value.mid(p2 + 1);
  return true;
}

bool SetLogonFromCommandLine(Session* session, const QString& switchName, const QString& switchChars, bool ignoreCase) {
  QString user, password, database;
  if (!ParseLogonString(GetCommandLineSwitchValue(switchName, switchChars, ignoreCase), &user, &password, &database))
    return false;
  session->setLogonUsername(user);
  session->setLogonPassword(password);
  session->setLogonDatabase(database);
  return true;
}

// ParseLogonString reads the result back into the same three parts as long as the user holds no
// "/" and the database no "@".
QString GetLogonString(Session* session) {
  return session->logonUsername() + u'/' + session->logonPassword() + u'@' + session->logonDatabase();
}

TOxaDBSimpleBackgroundThread::TOxaDBSimpleBackgroundThread(QByteArray sql, QByteArray caption, QByteArray description)
    : m_sql(std::move(sql)), m_caption(std::move(caption)), m_description(std::move(description)) {}

void TOxaDBSimpleBackgroundThread::Execute(IOxaDBBackgroundThreadArgument& argument) {
  // Uses the services handed to the job, not those that started it, and shows no wait cursor.
  // Nothing is committed here.
  argument.GetDBServices()->ExecuteSQL(QString::fromUtf8(m_sql), false);
}

}  // namespace oxa
