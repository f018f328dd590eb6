#pragma once
// What database tests share: sessions on the test binary's own copy of the demo database, in the
// private cluster the test run started (PGHOST and PGPORT point at it).
//
// Test cases of one binary may run at the same time as separate processes on that one database:
// a test that makes tables or rows names them after itself (uniqueName) and cleans up after itself.

#include "db/Session.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QImage;
class QWidget;
#include <functional>
#include <memory>

namespace oxa::test {

// The test binary's database.
QString databaseName();
// A connection string for the test database; the user is the superuser unless given.
QString connectionString(const QString& user = {});

// A connected session as the superuser on the test database.
std::unique_ptr<oxa::db::Session> newSession();
// A connected session as a given login role.
std::unique_ptr<oxa::db::Session> newSessionAs(const QString& user, const QString& password);

// Runs SQL as the superuser on a connection of its own, committed at once (run again when the
// server reports that another session changed the same catalogue rows meanwhile).
void adminExec(const QString& sql);
// The first value of a statement run as the superuser, on a connection of its own; empty when it
// finds no row or a null. Whatever the statement changed is rolled back.
QString adminValue(const QString& sql);

// Ends the server processes that a condition on pg_stat_activity picks out, as an administrator or
// a restart would, and answers whether they were gone within the time: the server ends them a
// moment after it is asked, and until then they still answer.
bool terminateBackends(const QString& condition);
bool terminateBackend(int pid);
// Waits until a server process that a condition on pg_stat_activity picks out sleeps in a
// statement, as one that is to be cancelled must: a cancel sent before the statement has reached
// the server stops nothing.
bool waitUntilSleeping(const QString& condition);
// Waits until a server process that a condition on pg_stat_activity picks out waits for a lock.
bool waitUntilLockWaiting(const QString& condition);

// A name unique to this process and call, for tables and rows a test makes.
QString uniqueName(const QString& prefix);
// DDL on a table that other cases of the run write (a trigger made or dropped) waits for their open
// changes and queues every later reader of the table behind itself: a case that holds a change
// while another of its sessions reads the table would wait for ever. A short lock timeout, tried
// again, lets it by.
void ddlOnBusyTable(const QString& ddl);

// Sets an environment variable while it lives, and then puts back what was there before (or
// nothing, when it was not set), also when the test ends early.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const QByteArray& value)
      : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_before(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnvironment() {
    if (m_wasSet) qputenv(m_name, m_before);
    else qunsetenv(m_name);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* m_name;
  bool m_wasSet;
  QByteArray m_before;
};

// A number of the running test's own, drawn from a sequence of the test database when the test
// first asks and the same for the rest of it: ids made from it never meet those of another test,
// also of one that runs beside it in another process.
int testNumber();

// Folder for files a person may look at after the run (screenshots); made when missing.
QString artifactDir();

// How many pixels of the two pictures differ; -1 when their sizes do.
int differingPixels(const QImage& a, const QImage& b);

// Labels and buttons shown in the widget whose text does not fit: what a person could not read.
QStringList cutTexts(QWidget* w);

}  // namespace oxa::test

namespace oxa::test {
// Processes events until the condition holds or the time is up; answers the condition. (QTest's
// QTRY_ macros report through QTest, which GoogleTest does not hear, so they must not be used.)
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
// Lets what is queued by now run: the events posted and the zero-time timers started before the
// call come before the one it starts. So a test sees that a queued step did not do something
// without waiting a while for it.
bool waitForQueued();
}  // namespace oxa::test
