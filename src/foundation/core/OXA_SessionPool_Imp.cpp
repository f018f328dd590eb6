#include "OXA_SessionPool_Imp.h"

#include "OXA_DoaSessionMonitor.h"
#include "db/DbError.h"
#include "db/OpenAhead.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace oxa {

using db::Session;

namespace {

// The pools by their source's serial (never its address, which a later session may have); used on
// the sources' thread only.
QHash<quint64, TOxaSessionPool*>& pools() {
  static QHash<quint64, TOxaSessionPool*> all;
  return all;
}

QVariant databaseSetting(const QString& key, int byDefault) {
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  settings.beginGroup(QStringLiteral("Software/OXA/Database"));
  return settings.value(key, byDefault);
}

int intSetting(const QString& key, int byDefault) {
  bool ok = false;
  const int v = databaseSetting(key, byDefault).toInt(&ok);
  return ok ? v : byDefault;
}

constexpr int kReadyWindowSessions = 1;
constexpr int kReaderIdleSeconds = 30;

// How long a window waits for a session the worker has in hand before it logs one on itself.
constexpr auto kHandOverWait = std::chrono::seconds(20);
// A hand-out is made good after this pause, not at once: the window that took the session has
// the server to itself for its first search, and a window closed meanwhile gives its session
// back instead of a new logon.
constexpr auto kRefillPause = std::chrono::milliseconds(500);
// How long the job session waits for the next job before it logs off: long enough for the scans
// of a batch, the files of an automatic upload and the writes of a folder tree that follow one
// another, short enough that an idle user holds no connection for jobs.
constexpr auto kJobSessionIdle = std::chrono::seconds(30);

// Opens and closes a small result, so that the session keeps a reading connection with its
// settings ready for the next one.
void warmReadingConnection(Session& session) {
  db::Result first;
  const int cursor = session.openCursor("select generate_series(1, 2)", {}, 1, true, &first);
  session.closeCursor(cursor);
}

}  // namespace

TOxaSessionSettings ReadSessionSettings(Session* session) {
  OXA_ASSERT(session != nullptr);
  db::Query q(session);
  q.setSql(QStringLiteral("select oxa_role_admin.get_enabled_roles() as enabled_roles, "
                          "sys_context('userenv', 'current_schema') as current_schema"));
  q.declareVariable(QStringLiteral("enabled_roles"), db::DataType::Text, db::Direction::Out);
  q.declareVariable(QStringLiteral("current_schema"), db::DataType::Text, db::Direction::Out);
  q.execute();
  return {q.getVariableText(QStringLiteral("enabled_roles")), q.getVariableText(QStringLiteral("current_schema"))};
}

// ---------------------------------------------------------------------------------------------
int ReadyWindowSessionsSetting() {
  return std::max(0, intSetting(QStringLiteral("ReadyWindowSessions"), kReadyWindowSessions));
}

int ReaderIdleSecondsSetting() { return intSetting(QStringLiteral("ReaderIdleSeconds"), kReaderIdleSeconds); }

void ApplyConnectionSettings() {
  const int seconds = ReaderIdleSecondsSetting();
  Session::setReaderIdleTime(seconds < 0 ? -1 : int(std::min(seconds, 24 * 3600)) * 1000);
}

// ---------------------------------------------------------------------------------------------
TOxaSessionPool::TOxaSessionPool(Session* source, int size)
    : QObject(source),
      m_source(source),
      m_sourceSerial(source->serial()),
      m_size(std::max(size, 0)),
      m_logon(std::make_unique<Session>()) {
  pools().insert(m_sourceSerial, this);
  m_jobIdle.setSingleShot(true);
  m_jobIdle.setInterval(kJobSessionIdle);
  connect(&m_jobIdle, &QTimer::timeout, this, [this] { m_job.reset(); });
  // A user who logs off takes his ready sessions with him.
  connect(source, &Session::loggedOff, this, [this] {
    m_settingsReadAt.reset();
    std::unique_lock lock(m_mutex);
    m_known = false;
    ++m_generation;
    forgetReady(lock);
    lock.unlock();
    deleteDiscarded();
    m_jobIdle.stop();
    m_job.reset();
  });
  refreshSettings();
  m_worker = std::thread([this] { run(); });
}

TOxaSessionPool::~TOxaSessionPool() {
  Stop();
  pools().remove(m_sourceSerial);
}

TOxaSessionPool* TOxaSessionPool::Find(Session* source) { return source ? pools().value(source->serial()) : nullptr; }

TOxaSessionPool* TOxaSessionPool::FindForUser(Session* session) {
  if (!session) return nullptr;
  if (TOxaSessionPool* own = Find(session)) return own;
  for (TOxaSessionPool* pool : std::as_const(pools()))
    if (pool->m_source->logonUsername() == session->logonUsername() &&
        pool->m_source->logonDatabase() == session->logonDatabase())
      return pool;
  return nullptr;
}

bool TOxaSessionPool::wantsMore() const {
  return m_known && !m_paused && int(m_ready.size() + m_returned.size()) + m_working < m_size;
}

// Reads the source's logon and settings; ready sessions of other ones are let go. The settings
// cost a round trip on the source, which every window opened one after another paid before its
// first search; they are read again only when something ran on the source's connection since the
// last read (a routine called through plain SQL may have switched roles or schema) or a
// transaction is open on it (whose end may undo a switch).
void TOxaSessionPool::refreshSettings() {
  TOxaSessionSettings now;
  bool known = m_source->isConnected();
  if (known && m_settingsReadAt && !m_source->connectionLost() && !m_source->transactionBlockOpen() &&
      *m_settingsReadAt == m_source->ownConnectionActivity()) {
    std::lock_guard lock(m_mutex);
    now = m_settings;
  } else if (known) {
    m_settingsReadAt.reset();
    try {
      now = ReadSessionSettings(m_source);
      if (!m_source->transactionBlockOpen()) m_settingsReadAt = m_source->ownConnectionActivity();
    } catch (const db::DbError&) {
      // A source that cannot answer is cloned the ordinary way, which reports what is wrong.
      known = false;
    }
  } else {
    m_settingsReadAt.reset();
  }
  std::unique_lock lock(m_mutex);
  const bool sameLogon = m_logon->logonUsername() == m_source->logonUsername() &&
                         m_logon->logonDatabase() == m_source->logonDatabase() &&
                         m_logon->moduleName() == m_source->moduleName();
  m_source->copySettingsTo(*m_logon);
  if (known != m_known || now != m_settings || !sameLogon) {
    m_known = known;
    m_settings = now;
    ++m_generation;
    forgetReady(lock);
  }
  m_paused = false;
  m_changed.notify_all();
}

void TOxaSessionPool::SettingsUntouched(quint64 before, quint64 after) {
  if (m_settingsReadAt && *m_settingsReadAt == before) m_settingsReadAt = after;
}

void TOxaSessionPool::forgetReady(std::unique_lock<std::mutex>&) {
  for (Entry& e : m_ready) m_discarded.push_back(std::move(e.session));
  for (Entry& e : m_returned) m_discarded.push_back(std::move(e.session));
  m_ready.clear();
  m_returned.clear();
}

void TOxaSessionPool::deleteDiscarded() {
  std::vector<std::unique_ptr<Session>> gone;
  {
    std::lock_guard lock(m_mutex);
    gone.swap(m_discarded);
  }
  // Each is clean or lost: its log-off has nothing to commit.
  gone.clear();
}

std::unique_ptr<Session> TOxaSessionPool::Take() {
  deleteDiscarded();
  refreshSettings();
  std::unique_lock lock(m_mutex);
  for (;;) {
    while (!m_ready.empty()) {
      Entry e = std::move(m_ready.front());
      m_ready.pop_front();
      if (e.generation != m_generation) {
        m_discarded.push_back(std::move(e.session));
        continue;
      }
      m_lastTake = std::chrono::steady_clock::now();
      m_changed.notify_all();  // its place is filled again in the background
      lock.unlock();
      // A session the server ended while it waited is no use to anyone.
      if (e.session->checkConnection()) {
        deleteDiscarded();
        return std::move(e.session);
      }
      e.session.reset();
      lock.lock();
    }
    if (m_working == 0 || !m_known) break;
    // One the worker has in hand is nearer than a logon of our own.
    const quint64 generation = m_generation;
    if (!m_changed.wait_for(lock, kHandOverWait,
                            [&] { return !m_ready.empty() || m_working == 0 || m_generation != generation; }))
      break;
  }
  lock.unlock();
  deleteDiscarded();
  auto session = std::make_unique<Session>();
  CloneSession(m_source, session.get());
  return session;
}

void TOxaSessionPool::GiveBack(std::unique_ptr<Session> session) {
  if (!session) return;
  // A result started for the window and never taken goes with it.
  db::cancelOpenAhead(session.get());
  UnregisterSession(session.get());
  // Taken in when the window is gone whole: what it still owns (data sets of its viewer) goes
  // first, and must not reach the session once another window has it.
  m_givenBack.push_back(std::move(session));
  if (m_givenBack.size() == 1)
    QTimer::singleShot(0, this, [this] {
      std::vector<std::unique_ptr<Session>> back;
      back.swap(m_givenBack);
      for (auto& s : back) takeBack(std::move(s));
    });
}

void TOxaSessionPool::takeBack(std::unique_ptr<Session> session) {
  // Only a session as a window left it after its last commit or rollback may serve another one:
  // no transaction, and no result read on demand still open (a cursor whose close waits for a
  // statement holds a reading connection in a transaction of its own).
  bool clean = session->isConnected() && !session->connectionLost() && !session->transactionBlockOpen() &&
               !session->resultsOpen();
  std::unique_lock lock(m_mutex);
  clean = clean && m_known && !m_stopping && session->logonUsername() == m_logon->logonUsername() &&
          session->logonDatabase() == m_logon->logonDatabase() && int(m_returned.size()) < m_size;
  if (clean) {
    m_returned.push_back({std::move(session), m_generation});
    m_changed.notify_all();
    return;
  }
  lock.unlock();
  // Logged off as a closed window's session always was: what it still holds ends with it.
  session.reset();
}

int TOxaSessionPool::ReadyCount() const {
  std::lock_guard lock(m_mutex);
  return int(m_ready.size());
}

bool TOxaSessionPool::WaitForReady(int count, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Sessions given back are taken in by the event loop.
    QCoreApplication::processEvents();
    std::unique_lock lock(m_mutex);
    const auto settled = [&] {
      return int(m_ready.size()) >= count && m_returned.empty() && m_working == 0 && m_givenBack.empty();
    };
    if (settled()) return true;
    if (m_stopping || std::chrono::steady_clock::now() >= deadline) return false;
    m_changed.wait_for(lock, std::chrono::milliseconds(20), settled);
  }
}

void TOxaSessionPool::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_changed.notify_all();
  }
  if (m_worker.joinable()) m_worker.join();
  {
    std::unique_lock lock(m_mutex);
    forgetReady(lock);
  }
  m_givenBack.clear();
  deleteDiscarded();
  m_jobIdle.stop();
  m_job.reset();
}

std::unique_ptr<Session> TOxaSessionPool::TakeJob(Session* requester) {
  OXA_ASSERT(requester != nullptr);
  const TOxaSessionSettings wanted = ReadSessionSettings(requester);
  m_jobIdle.stop();
  std::unique_ptr<Session> session = std::move(m_job);
  // One the server ended while it waited, or of another logon, is no use to this job.
  if (session && (session->logonUsername() != requester->logonUsername() ||
                  session->logonDatabase() != requester->logonDatabase() || !session->checkConnection()))
    session.reset();
  if (!session) {
    session = std::make_unique<Session>();
    CloneSession(requester, session.get());
    // Named apart from the windows' sessions, so that an administrator sees what it is.
    const QString name = requester->moduleName();
    const qsizetype at = name.lastIndexOf(QStringLiteral(" - "));
    const QString program = at > 0 ? name.left(at) : name;
    session->setModuleName((program.isEmpty() ? QStringLiteral("oxa") : program) + QStringLiteral(" - Jobbsesjon"));
  } else {
    // The job works where the window that started it works.
    if (m_jobSettings.Schema != wanted.Schema) session->setCurrentSchema(wanted.Schema);
    if (m_jobSettings.Roles != wanted.Roles) session->setRoles(wanted.Roles);
  }
  m_jobSettings = wanted;
  return session;
}

void TOxaSessionPool::GiveBackJob(std::unique_ptr<Session> session) {
  if (!session) return;
  UnregisterSession(session.get());
  // Only a session that a job left as a fresh one is: what a job left open is its own.
  const bool clean = session->isConnected() && !session->connectionLost() && !session->transactionBlockOpen() &&
                     !session->resultsOpen();
  bool stopping = false;
  {
    std::lock_guard lock(m_mutex);
    stopping = m_stopping;
  }
  if (clean && !stopping && !m_job) {
    m_job = std::move(session);
    m_jobIdle.start();
    return;
  }
  // A second one that ran beside the job session, or one left unclean, ends with its job; what a
  // job left open is not saved by its end.
  if (session->transactionBlockOpen()) {
    try {
      session->rollback();
    } catch (const std::exception&) {
      // A lost connection has taken the transaction with it.
    }
  }
  session.reset();
}

void TOxaSessionPool::discard(std::unique_ptr<Session> session) {
  if (!session) return;
  // The connection ends here; the object belongs to the pool's thread, which deletes it.
  try {
    session->logOff();
  } catch (const std::exception&) {
    // A session that cannot log off cleanly has nothing left to save: it was clean or lost.
  }
  std::lock_guard lock(m_mutex);
  m_discarded.push_back(std::move(session));
}

void TOxaSessionPool::run() {
  QThread* home = thread();
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] { return m_stopping || !m_returned.empty() || wantsMore(); });
    if (m_stopping) break;
    if (m_returned.empty()) {
      const auto due = m_lastTake + kRefillPause;
      if (std::chrono::steady_clock::now() < due) {
        m_changed.wait_until(lock, due, [&] { return m_stopping || !m_returned.empty(); });
        continue;
      }
    }
    Entry e;
    const bool fresh = m_returned.empty();
    if (fresh) {
      e.session = std::make_unique<Session>();
      e.session->moveToThread(home);
      m_logon->copySettingsTo(*e.session);
      e.generation = m_generation;
    } else {
      e = std::move(m_returned.front());
      m_returned.pop_front();
    }
    const TOxaSessionSettings settings = m_settings;
    const bool current = e.generation == m_generation;
    ++m_working;
    lock.unlock();
    bool ok = false;
    try {
      ok = current && (fresh ? prepare(*e.session, settings) : makeClean(*e.session, settings));
    } catch (const std::exception&) {
      ok = false;
    }
    lock.lock();
    --m_working;
    if (ok && e.generation == m_generation && !m_stopping && (!fresh || int(m_ready.size()) < m_size)) {
      if (fresh) {
        m_ready.push_back(std::move(e));
      } else {
        // Warm: the next window's first pick; a cold one makes room for it.
        m_ready.push_front(std::move(e));
        if (int(m_ready.size()) > m_size) {
          std::unique_ptr<Session> cold = std::move(m_ready.back().session);
          m_ready.pop_back();
          lock.unlock();
          discard(std::move(cold));
          lock.lock();
        }
      }
    } else {
      if (!ok && fresh) m_paused = true;  // the server refuses logons: a window asks again
      lock.unlock();
      discard(std::move(e.session));
      lock.lock();
    }
    m_changed.notify_all();
  }
}

// A new session as a clone of the source gets it: the logon (whose handlers set the session's
// language), the schema, the roles, and a reading connection for its first result.
bool TOxaSessionPool::prepare(Session& session, const TOxaSessionSettings& settings) {
  session.logOn();
  session.setCurrentSchema(settings.Schema);
  if (!settings.Roles.isEmpty()) session.setRoles(settings.Roles);
  warmReadingConnection(session);
  return true;
}

// A returned session is put back as a fresh logon would have it: the source's roles and schema.
// One that holds anything the session cannot put back (a lock of its own, a listened channel, a
// temporary table) is not used again.
bool TOxaSessionPool::makeClean(Session& session, const TOxaSessionSettings& settings) {
  if (!session.isConnected() || session.transactionBlockOpen() || session.resultsOpen()) return false;
  db::Query q(&session);
  q.setSql(QStringLiteral("select oxa_role_admin.get_enabled_roles() as enabled_roles, "
                          "sys_context('userenv', 'current_schema') as current_schema, "
                          "(exists(select 1 from pg_locks where pid = pg_backend_pid() and locktype = 'advisory') "
                          "or exists(select 1 from pg_listening_channels()) "
                          "or exists(select 1 from pg_class where relnamespace = pg_my_temp_schema()))::int as held"));
  q.declareVariable(QStringLiteral("enabled_roles"), db::DataType::Text, db::Direction::Out);
  q.declareVariable(QStringLiteral("current_schema"), db::DataType::Text, db::Direction::Out);
  q.declareVariable(QStringLiteral("held"), db::DataType::Integer, db::Direction::Out);
  q.execute();
  if (q.getVariableText(QStringLiteral("held")) != u"0") return false;
  if (q.getVariableText(QStringLiteral("current_schema")) != settings.Schema) session.setCurrentSchema(settings.Schema);
  if (q.getVariableText(QStringLiteral("enabled_roles")) != settings.Roles) session.setRoles(settings.Roles);
  if (session.transactionBlockOpen()) return false;
  warmReadingConnection(session);
  return true;
}

// ---------------------------------------------------------------------------------------------
TOxaPooledDBServices::TOxaPooledDBServices(std::unique_ptr<Session> session, TOxaSessionPool* pool)
    : TOXADOADBServices(session.release(), false), m_pool(pool) {}

TOxaPooledDBServices::~TOxaPooledDBServices() {
  std::unique_ptr<Session> session(GetSession());
  if (m_pool && QThread::currentThread() == m_pool->thread()) m_pool->GiveBack(std::move(session));
}

TOxaJobDBServices::TOxaJobDBServices(std::unique_ptr<Session> session, TOxaSessionPool* pool)
    : TOXADOADBServices(session.release(), false), m_pool(pool) {}

TOxaJobDBServices::~TOxaJobDBServices() {
  std::unique_ptr<Session> session(GetSession());
  if (m_pool && QThread::currentThread() == m_pool->thread()) m_pool->GiveBackJob(std::move(session));
}

// ---------------------------------------------------------------------------------------------
void StartWindowSessions(Session* source, int size) {
  OXA_ASSERT(source != nullptr);
  if (size < 0) size = ReadyWindowSessionsSetting();
  // Also without ready window sessions: the pool keeps the user's job session.
  if (!TOxaSessionPool::Find(source)) new TOxaSessionPool(source, size);
}

void StopWindowSessions(Session* source) { delete TOxaSessionPool::Find(source); }

int ReadyWindowSessionCount(Session* source) {
  TOxaSessionPool* pool = TOxaSessionPool::Find(source);
  return pool ? pool->ReadyCount() : 0;
}

bool WaitForReadyWindowSessions(Session* source, int count, int timeoutMs) {
  TOxaSessionPool* pool = TOxaSessionPool::Find(source);
  return pool && pool->WaitForReady(count, timeoutMs);
}

TOxaSettingsUntouched::TOxaSettingsUntouched(Session* source) : m_source(source) {
  if (m_source && TOxaSessionPool::Find(m_source)) m_before = m_source->ownConnectionActivity();
  else m_source = nullptr;
}

TOxaSettingsUntouched::~TOxaSettingsUntouched() {
  if (!m_source) return;
  TOxaSessionPool* pool = TOxaSessionPool::Find(m_source);
  // The activity moves by one for each statement run on the connection: by one, the read was all.
  const quint64 after = m_source->ownConnectionActivity();
  if (pool && after == m_before + 1 && !m_source->transactionBlockOpen()) pool->SettingsUntouched(m_before, after);
}

std::shared_ptr<IOxaDBServices> TakeWindowConnection(IOxaDBServices& services) {
  TOxaSessionPool* pool = TOxaSessionPool::Find(FindDBSession(&services));
  if (!pool) return services.CloneConnection();
  return std::make_shared<TOxaPooledDBServices>(pool->Take(), pool);
}

std::shared_ptr<IOxaDBServices> TakeJobConnection(IOxaDBServices& services) {
  Session* session = FindDBSession(&services);
  TOxaSessionPool* pool = session && session->isConnected() ? TOxaSessionPool::FindForUser(session) : nullptr;
  if (!pool || QThread::currentThread() != pool->thread()) return services.CloneConnection();
  return std::make_shared<TOxaJobDBServices>(pool->TakeJob(session), pool);
}

bool JobSessionWaiting(Session* source) {
  TOxaSessionPool* pool = TOxaSessionPool::FindForUser(source);
  return pool && pool->JobSessionWaiting();
}

}  // namespace oxa
