// The logon started ahead (LogOnAhead.h): one connection made on a thread of its own, with the
// first statement every logon runs, kept until the session it was made for takes it or the program
// lets it go. The thread is never waited for by whoever lets it go: a server that does not answer
// keeps only the thread, which closes its connection itself when it is done.
#include "db/LogOnAhead.h"
#include "db/Session_Imp.h"

#include <condition_variable>
#include <thread>
#include <utility>

namespace oxa::db {

using namespace session_imp;

namespace {

struct Ahead {
  QByteArray user, password, database, applicationName;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  PGconn* conn = nullptr;
  PGresult* first = nullptr;
  QString error;

  bool isFor(const QByteArray& u, const QByteArray& p, const QByteArray& d, const QByteArray& a) const {
    return user == u && password == p && database == d && applicationName == a;
  }
  // What was made, closed; under the mutex.
  void close() {
    if (first) PQclear(first);
    if (conn) PQfinish(conn);
    first = nullptr;
    conn = nullptr;
  }
  void forgetPassword() {
    password.fill('\0');
    password.clear();
  }
};

std::mutex g_mutex;
std::shared_ptr<Ahead> g_ahead;

void abandon(const std::shared_ptr<Ahead>& ahead) {
  if (!ahead) return;
  std::lock_guard lock(ahead->mutex);
  ahead->abandoned = true;
  ahead->forgetPassword();
  if (ahead->done) ahead->close();
}

}  // namespace

void startLogOnAhead(const QString& user, const QString& password, const QString& database) {
  auto ahead = std::make_shared<Ahead>();
  ahead->user = user.toUtf8();
  ahead->password = password.toUtf8();
  ahead->database = database.trimmed().toUtf8();
  // As a session without a module name logs on.
  ahead->applicationName = applicationNameOf(QString());
  {
    std::lock_guard lock(g_mutex);
    abandon(g_ahead);
    g_ahead = ahead;
  }
  // The thread logs on with copies of its own: the ahead's are for telling the logon it is made
  // for, and its password is wiped as soon as it is taken or let go of (a deep copy, so that wiping
  // one wipes no buffer the other still shares).
  std::thread([ahead, user = ahead->user, password = QByteArray(ahead->password.constData(), ahead->password.size()),
               database = ahead->database, applicationName = ahead->applicationName]() mutable {
    QString error;
    PGconn* conn = connectWithLogon(user, password, database, applicationName, false, &error);
    password.fill('\0');
    PGresult* first = conn ? PQexec(conn, kFirstStatement) : nullptr;
    std::lock_guard lock(ahead->mutex);
    ahead->conn = conn;
    ahead->first = first;
    ahead->error = error;
    ahead->done = true;
    if (ahead->abandoned) ahead->close();
    ahead->finished.notify_all();
  }).detach();
}

void cancelLogOnAhead() noexcept {
  std::shared_ptr<Ahead> ahead;
  {
    std::lock_guard lock(g_mutex);
    ahead.swap(g_ahead);
  }
  abandon(ahead);
}

bool session_imp::takeLogOnAhead(const QByteArray& user, const QByteArray& password, const QByteArray& database,
                                 const QByteArray& applicationName, LogOnAheadResult* result) {
  std::shared_ptr<Ahead> ahead;
  {
    std::lock_guard lock(g_mutex);
    if (!g_ahead || !g_ahead->isFor(user, password, database, applicationName)) return false;
    ahead.swap(g_ahead);
  }
  std::unique_lock lock(ahead->mutex);
  ahead->finished.wait(lock, [&] { return ahead->done; });
  ahead->forgetPassword();
  result->conn = std::exchange(ahead->conn, nullptr);
  result->first = Result(std::exchange(ahead->first, nullptr));
  result->error = ahead->error;
  return true;
}

}  // namespace oxa::db
