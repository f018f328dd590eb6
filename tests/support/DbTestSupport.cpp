/*
 * Opens superuser sessions for database tests, runs single statements through them, polls the
 * server until it reaches a wanted state, and measures pictures and widgets. adminExec and
 * adminValue each take a fresh session from newSession for every try and drop it on return. The
 * waits on server processes ask pg_stat_activity through adminValue inside waitUntil, which keeps
 * the Qt event loop turning, so the test's own queued slots may run meanwhile. A name counter and
 * the number drawn for the running test are kept between calls, per process.
 */
#include "DbTestSupport.h"

#include "db/DbError.h"
#include "db/Query.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtCore/QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>


namespace oxa::test {

QString databaseName() {
  const QString fromEnv = qEnvironmentVariable("OXA_TEST_DATABASE");
  return fromEnv.isEmpty() ? QStringLiteral("oxa_demo") : fromEnv;
}

QString connectionString(const QString& user) {
  // With user "anna" this gives "dbname=oxa_demo user=anna"; an empty user leaves that part out.
  QString s = QStringLiteral("dbname=") + databaseName();
  if (!user.isEmpty()) s += QStringLiteral(" user=") + user;
  return s;
}

std::unique_ptr<db::Session> newSession() {
  auto s = std::make_unique<db::Session>();
  s->setLogonUsername(QStringLiteral("postgres"));
  s->setLogonDatabase(connectionString());
  s->logOn();
  return s;
}

std::unique_ptr<db::Session> newSessionAs(const QString& user, const QString& password) {
  auto s = std::make_unique<db::Session>();
  s->setLogonUsername(user);
  s->setLogonPassword(password);
  s->setLogonDatabase(connectionString());
  s->logOn();
  return s;
}

void adminExec(const QString& sql) {
  // Roles live in catalogues the whole cluster shares; when another test's session changes the
  // same rows at that moment the server asks for the statement to be run again.
  for (int attempt = 1;; ++attempt) {
    try {
      auto s = newSession();
      s->executeRaw(sql.toUtf8());
      return;
    } catch (const db::DbError& e) {
      // PostgreSQL reports "tuple concurrently updated" under its general internal error code, so
      // the wording tells it apart. The fifth failure goes to the caller, as does any other error
      // at once.
      if (attempt >= 5 || !e.message().contains(QStringLiteral("concurrently"))) throw;
    }
  }
}

bool terminateBackends(const QString& condition) {
  // The condition must not fit the asking session too: the count below would then find itself and
  // never reach 0.
  adminExec(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity where ") + condition);
  return waitUntil([&] {
    return adminValue(QStringLiteral("select count(*) from pg_stat_activity where ") + condition).toInt() == 0;
  });
}

// Waits until a server process that both conditions on pg_stat_activity pick out shows.
static bool waitUntilShown(const QString& waiting, const QString& condition) {
  return waitUntil([&] {
    // The brackets keep an "or" in the condition from slipping past the wait test. Both texts go
    // in with one arg call, so a percent sign followed by a digit in the condition is left alone.
    return adminValue(QStringLiteral("select count(*) from pg_stat_activity where %1 and (%2)").arg(waiting, condition))
               .toInt() > 0;
  });
}

bool waitUntilSleeping(const QString& condition) {
  return waitUntilShown(QStringLiteral("wait_event = 'PgSleep'"), condition);
}

bool waitUntilLockWaiting(const QString& condition) {
  return waitUntilShown(QStringLiteral("wait_event_type = 'Lock'"), condition);
}

bool terminateBackend(int pid) { return terminateBackends(QStringLiteral("pid = %1").arg(pid)); }

QString uniqueName(const QString& prefix) {
  static std::atomic<int> counter{0};
  // In process 812 the first call with "t" gives "t_812_1"; the atomic counter keeps calls from
  // several threads apart.
  return QStringLiteral("%1_%2_%3").arg(prefix).arg(getpid()).arg(++counter);
}

void ddlOnBusyTable(const QString& ddl) {
  for (int attempt = 1;; ++attempt) {
    try {
      auto s = newSession();
      // A try that times out leaves the lock queue, which lets the readers behind it go on. With
      // one lock wait per try, 300 tries come to about a minute before the error is passed on.
      s->executeRaw("set lock_timeout = '200ms'");
      s->executeRaw(ddl.toUtf8());
      return;
    } catch (const db::DbError& e) {
      // Two tests dropping their triggers on one table at once have been seen to deadlock on the
      // table's lock; the one the server picks to give way tries again like one that waited too long.
      const bool busy = e.sqlState() == QLatin1String("55P03") || e.sqlState() == QLatin1String("40P01");
      if (attempt >= 300 || !busy) throw;
    }
  }
}

int testNumber() {
  static const ::testing::TestInfo* drawnFor = nullptr;
  static int number = 0;
  const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a test the running pointer is null, just as drawnFor is at first, so the number must
  // be above 0 too.
  if (number > 0 && drawnFor == running) return number;
  const QString draw = QStringLiteral("select nextval('public.oxa_test_nummer')");
  QString drawn;
  try {
    // adminValue rolls back, but a sequence never takes a drawn number back, so no other caller
    // gets it.
    drawn = adminValue(draw);
  } catch (const db::DbError&) {
    // The first test of the database makes the sequence; one making it at the same moment in
    // another process is no fault.
    try {
      adminExec(QStringLiteral("create sequence if not exists public.oxa_test_nummer"));
    } catch (const db::DbError&) {
    }
    // This draw stands outside the try: if the sequence still cannot be read, the test gets the
    // error, and the remembered pair stays as it was.
    drawn = adminValue(draw);
  }
  drawnFor = running;
  number = drawn.toInt();
  return number;
}

QString artifactDir() {
  QString d = qEnvironmentVariable("OXA_TEST_ARTIFACTS");
  if (d.isEmpty()) d = QDir::temp().filePath(QStringLiteral("oxa-test-artifacts"));
  QDir().mkpath(d);
  return d;
}

int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  // pixel() gives each colour in one common form, so pictures stored in different formats can
  // still compare equal.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

QStringList cutTexts(QWidget* w) {
  QStringList cut;
  // Visibility is asked relative to w, so w itself need not be on screen, but its layout must have
  // set the widths. A label 80 wide that wants 95 is listed; wrapped labels are left out, as they
  // may break lines instead.
  for (QLabel* label : w->findChildren<QLabel*>())
    if (label->isVisibleTo(w) && !label->wordWrap() && !label->text().isEmpty() &&
        label->width() < label->sizeHint().width())
      cut << label->text();
  for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
    if (button->isVisibleTo(w) && !button->text().isEmpty() && button->width() < button->sizeHint().width())
      cut << button->text();
  return cut;
}

}  // namespace oxa::test

namespace oxa::test {
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  // The condition is tried before the clock is read, so it runs at least once even with a timeout
  // of 0.
  while (!condition()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

bool waitForQueued() {
  // The flag is shared because the timer may still fire after the wait has given up and this
  // function has returned.
  auto reached = std::make_shared<bool>(false);
  QTimer::singleShot(0, [reached] { *reached = true; });
  return waitUntil([&] { return *reached; });
}

QString adminValue(const QString& sql) {
  auto s = newSession();
  // Declared after the session, the query is destroyed before the session it points to.
  db::Query q(s.get());
  q.setSql(sql);
  q.execute();
  const QString v = q.eof() || q.fieldIsNull(0) ? QString() : q.fieldAsString(0);
  s->rollback();
  return v;
}

}  // namespace oxa::test
