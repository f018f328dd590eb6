// Ready sessions for windows, on the test database with a user of each test's own (the pool's
// sessions are told apart from everyone else's by it): what a window gets, that no two windows
// share one, what comes back when a window closes, that a session the server ended is never handed
// out, and that the pool leaves nothing logged on.
#include "DbTestSupport.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_SessionPool.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QDateTime>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace oxa;
using oxa::db::Session;
using oxa::test::adminExec;
using oxa::test::uniqueName;
using oxa::test::waitUntil;

namespace {

QString scalar(Session& session, const QString& sql) {
  db::Query q(&session);
  q.setSql(sql);
  q.execute();
  return q.eof() ? QString() : q.fieldAsString(0);
}

// Roles and schema as a failing check shows them.
std::string shown(const TOxaSessionSettings& settings) {
  return QString(settings.Roles + QStringLiteral(" in ") + settings.Schema).toStdString();
}

// One value as the superuser, who sees every session.
QString admin(const QString& sql) {
  auto s = oxa::test::newSession();
  return scalar(*s, sql);
}

class SessionPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user = uniqueName(QStringLiteral("pool"));
    table = uniqueName(QStringLiteral("t_pool"));
    adminExec(
        QStringLiteral("create role %1 login noinherit password 'pw'; grant oxa_bruker, oxa_foto, oxa_kunst to %1; "
                       "create table public.%2 (id integer primary key); grant select, insert on public.%2 to public")
            .arg(user, table));
    // As the program's main session: logged on, the language set on every logon of its clones,
    // the application's roles enabled and a current schema.
    source = oxa::test::newSessionAs(user, QStringLiteral("pw"));
    source->setAfterLogOn([](Session* s) { s->executeRaw("set oxa.nls_language = 'NORWEGIAN'"); });
    source->setRoles(QStringLiteral("OXA_BRUKER"));
    source->setCurrentSchema(QStringLiteral("foto"));
    services = CreateDBServices(source.get(), false);
  }
  void TearDown() override {
    services.reset();
    StopWindowSessions(source.get());
    source.reset();
    EXPECT_TRUE(waitUntil([&] { return backends() == 0; })) << "the pool left sessions logged on";
    adminExec(
        QStringLiteral("drop table if exists public.%2; drop owned by %1 cascade; drop role %1").arg(user, table));
  }

  // What a window opening does for its session.
  std::shared_ptr<IOxaDBServices> openWindow() { return TakeWindowConnection(*services); }
  void startPool(int size = 2) {
    StartWindowSessions(source.get(), size);
    ASSERT_TRUE(WaitForReadyWindowSessions(source.get(), size, 60000));
  }
  bool settled(int count = 2) { return WaitForReadyWindowSessions(source.get(), count, 60000); }
  // The user's server processes: the source's, the pool's sessions and their reading connections
  // (not the alert listener that the session monitor keeps for the database).
  int backends() {
    return admin(QStringLiteral("select count(*) from pg_stat_activity where usename = '%1' "
                                "and application_name <> 'oxa listener'")
                     .arg(user))
        .toInt();
  }
  static bool alive(int pid) {
    return admin(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)).toInt() == 1;
  }
  static QString state(int pid) {
    return admin(QStringLiteral("select state from pg_stat_activity where pid = %1").arg(pid));
  }

  QString user;
  QString table;
  std::unique_ptr<Session> source;
  std::shared_ptr<IOxaOracleDOADBServices> services;
};

TEST_F(SessionPoolTest, AWindowGetsASessionLoggedOnBeforeItAskedWithTheRolesSchemaAndLanguageOfAFreshLogon) {
  startPool();
  const QString asked = admin(QStringLiteral("select clock_timestamp()::text"));
  auto window = openWindow();
  Session* s = MustGetDBSession(window.get());
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->sessionId(), source->sessionId());
  EXPECT_EQ(admin(QStringLiteral("select (backend_start < '%2'::timestamptz)::int from pg_stat_activity where pid = %1")
                      .arg(s->sessionId())
                      .arg(asked)),
            QStringLiteral("1"))
      << "logged on before the window asked for it";
  EXPECT_FALSE(s->transactionBlockOpen());
  EXPECT_EQ(state(s->sessionId()), QStringLiteral("idle"));
  const TOxaSessionSettings settings = ReadSessionSettings(s);
  EXPECT_EQ(settings, ReadSessionSettings(source.get()));
  EXPECT_EQ(settings.Roles, QStringLiteral("OXA_BRUKER"));
  EXPECT_EQ(settings.Schema, QStringLiteral("FOTO"));
  EXPECT_EQ(scalar(*s, QStringLiteral("select current_setting('oxa.nls_language', true)")),
            QStringLiteral("NORWEGIAN"));
  // Its place is filled again in the background.
  EXPECT_TRUE(settled());
}

TEST_F(SessionPoolTest, TwoWindowsNeverShareASessionNorItsTransactions) {
  startPool();
  // More windows than the pool holds ready: the last logs on when it is asked.
  std::vector<std::shared_ptr<IOxaDBServices>> windows{openWindow(), openWindow(), openWindow()};
  std::set<int> pids{source->sessionId()};
  for (const auto& w : windows) pids.insert(MustGetDBSession(w.get())->sessionId());
  EXPECT_EQ(pids.size(), 4u);

  Session* a = MustGetDBSession(windows[0].get());
  Session* b = MustGetDBSession(windows[1].get());
  a->execute(QStringLiteral("insert into public.%1 values (1)").arg(table).toUtf8());
  EXPECT_TRUE(a->transactionBlockOpen());
  EXPECT_FALSE(b->transactionBlockOpen());
  EXPECT_EQ(scalar(*b, QStringLiteral("select count(*) from public.%1").arg(table)), QStringLiteral("0"));
  EXPECT_EQ(state(b->sessionId()), QStringLiteral("idle"));
  a->rollback();
}

TEST_F(SessionPoolTest, AClosedWindowsCleanSessionServesTheNextWindowAsAFreshLogonHasIt) {
  startPool();
  auto window = openWindow();
  Session* s = MustGetDBSession(window.get());
  const int pid = s->sessionId();
  // What a window on a table does: the table's roles and schema, a change committed, a result.
  s->setRoles(QStringLiteral("OXA_BRUKER, OXA_KUNST"));
  s->setCurrentSchema(QStringLiteral("kunst"));
  s->execute(QStringLiteral("insert into public.%1 values (7)").arg(table).toUtf8());
  s->commit();
  EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from verk")).toInt() > 0, true);
  window.reset();
  ASSERT_TRUE(settled());

  auto next = openWindow();
  Session* n = MustGetDBSession(next.get());
  EXPECT_EQ(n->sessionId(), pid) << "the warm session is the next window's first pick";
  EXPECT_FALSE(n->transactionBlockOpen());
  EXPECT_EQ(ReadSessionSettings(n), ReadSessionSettings(source.get()));
  EXPECT_EQ(scalar(*n, QStringLiteral("select current_setting('oxa.nls_language', true)")),
            QStringLiteral("NORWEGIAN"));
  EXPECT_ANY_THROW(scalar(*n, QStringLiteral("select count(*) from kunst.verk"))) << "the closed window's roles went";
}

// A window closed with a change pending: its session is closed (logged off, as a closed window's
// session always was), never handed to another window.
TEST_F(SessionPoolTest, AClosedWindowsPendingChangeNeverReachesTheNextWindow) {
  startPool();
  auto window = openWindow();
  Session* s = MustGetDBSession(window.get());
  const int pid = s->sessionId();
  s->execute(QStringLiteral("insert into public.%1 values (1)").arg(table).toUtf8());
  ASSERT_TRUE(s->transactionBlockOpen());
  window.reset();
  EXPECT_TRUE(waitUntil([&] { return !alive(pid); })) << "the session with the pending change is logged off";
  ASSERT_TRUE(settled());
  for (int i = 0; i < 3; ++i) {
    auto next = openWindow();
    Session* n = MustGetDBSession(next.get());
    EXPECT_NE(n->sessionId(), pid);
    EXPECT_FALSE(n->transactionBlockOpen());
    EXPECT_EQ(state(n->sessionId()), QStringLiteral("idle"));
  }
}

TEST_F(SessionPoolTest, ASessionWhoseConnectionWasLostIsNeverHandedOut) {
  startPool();
  // The warm one first in line, then ended by the server while it waits.
  auto window = openWindow();
  const int pid = MustGetDBSession(window.get())->sessionId();
  window.reset();
  ASSERT_TRUE(settled());
  ASSERT_TRUE(oxa::test::terminateBackend(pid));
  auto next = openWindow();
  Session* n = MustGetDBSession(next.get());
  EXPECT_NE(n->sessionId(), pid);
  EXPECT_FALSE(n->connectionLost());
  EXPECT_EQ(scalar(*n, QStringLiteral("select 1")), QStringLiteral("1"));

  // Every ready one ended: the window gets one logged on anew.
  ASSERT_TRUE(settled());
  ASSERT_TRUE(oxa::test::terminateBackends(
      QStringLiteral("usename = '%1' and application_name <> 'oxa listener' and pid not in (%2, %3)")
          .arg(user)
          .arg(source->sessionId())
          .arg(n->sessionId())));
  auto last = openWindow();
  EXPECT_EQ(scalar(*MustGetDBSession(last.get()), QStringLiteral("select 1")), QStringLiteral("1"));
  EXPECT_EQ(ReadSessionSettings(MustGetDBSession(last.get())), ReadSessionSettings(source.get()));
}

TEST_F(SessionPoolTest, ThePoolLogsOffEverythingItHoldsAndAWindowsSessionGoesWithTheWindow) {
  startPool();
  auto window = openWindow();
  ASSERT_TRUE(settled());
  EXPECT_GE(backends(), 4);
  StopWindowSessions(source.get());
  // What is left: the source, and the open window's session with its reading connection.
  EXPECT_TRUE(waitUntil([&] { return backends() <= 3; })) << backends();
  EXPECT_EQ(scalar(*MustGetDBSession(window.get()), QStringLiteral("select 1")), QStringLiteral("1"));
  window.reset();
  EXPECT_TRUE(waitUntil([&] { return backends() == 1; })) << backends();
  // Without ready sessions a window logs on its own.
  auto own = openWindow();
  EXPECT_EQ(ReadSessionSettings(MustGetDBSession(own.get())), ReadSessionSettings(source.get()));
}

// Jobs one after another work on one job session of the user's, from the main session or from a
// window, each with the schema and roles of whoever started it; a job that starts while another runs
// gets a session of its own, which ends with it; what a job leaves open is undone and its session
// logged off. None of them is a window's.
TEST_F(SessionPoolTest, JobsOneAfterAnotherShareOneSessionWithTheSettingsOfWhoeverStartedThem) {
  startPool(1);
  auto window = openWindow();
  Session* w = MustGetDBSession(window.get());
  w->setRoles(QStringLiteral("OXA_BRUKER, OXA_KUNST"));
  w->setCurrentSchema(QStringLiteral("kunst"));
  ASSERT_TRUE(settled(1));

  struct Step {
    const char* who;
    bool fromWindow;
  };
  int jobPid = 0;
  int row = 10;
  for (const Step& step : {Step{"main", false}, Step{"window", true}, Step{"main again", false}}) {
    SCOPED_TRACE(step.who);
    auto job = TakeJobConnection(step.fromWindow ? *window : *services);
    Session* j = MustGetDBSession(job.get());
    ASSERT_NE(j, nullptr);
    if (jobPid == 0) jobPid = j->sessionId();
    EXPECT_EQ(j->sessionId(), jobPid) << "one logon for the jobs";
    EXPECT_NE(j->sessionId(), source->sessionId());
    EXPECT_NE(j->sessionId(), w->sessionId());
    EXPECT_EQ(ReadSessionSettings(j), ReadSessionSettings(step.fromWindow ? w : source.get()));
    j->execute(QStringLiteral("insert into public.%1 values (%2)").arg(table).arg(++row).toUtf8());
    j->commit();
    job.reset();
    EXPECT_TRUE(JobSessionWaiting(source.get()));
  }
  EXPECT_EQ(ReadyWindowSessionCount(source.get()), 1);
  EXPECT_NE(MustGetDBSession(openWindow().get())->sessionId(), jobPid) << "the job session is no window's";
  EXPECT_EQ(admin(QStringLiteral("select application_name from pg_stat_activity where pid = %1").arg(jobPid)),
            QStringLiteral("oxa - Jobbsesjon"));

  // Two at once: the second gets one of its own, and only one stays for the next job.
  auto first = TakeJobConnection(*services);
  auto second = TakeJobConnection(*services);
  const int firstPid = MustGetDBSession(first.get())->sessionId(),
            secondPid = MustGetDBSession(second.get())->sessionId();
  EXPECT_EQ(firstPid, jobPid);
  EXPECT_NE(secondPid, firstPid);
  second.reset();
  first.reset();
  EXPECT_TRUE(waitUntil([&] { return alive(firstPid) != alive(secondPid); })) << "only one job session stays";

  // Left with a change pending: undone, and the session logged off.
  auto left = TakeJobConnection(*services);
  const int leftPid = MustGetDBSession(left.get())->sessionId();
  MustGetDBSession(left.get())->execute(QStringLiteral("insert into public.%1 values (1)").arg(table).toUtf8());
  left.reset();
  EXPECT_FALSE(JobSessionWaiting(source.get()));
  EXPECT_TRUE(waitUntil([&] { return !alive(leftPid); }));
  EXPECT_EQ(admin(QStringLiteral("select count(*) from public.%1 where id = 1").arg(table)), QStringLiteral("0"));
  EXPECT_EQ(admin(QStringLiteral("select count(*) from public.%1").arg(table)), QStringLiteral("3"));
  auto next = TakeJobConnection(*services);
  EXPECT_NE(MustGetDBSession(next.get())->sessionId(), leftPid);
  EXPECT_FALSE(MustGetDBSession(next.get())->transactionBlockOpen());
}

// The source's roles and schema are read again for a window only when something ran on the
// source since they were last read; each way of changing them reaches the next window.
TEST_F(SessionPoolTest, TheNextWindowHasTheSourcesRolesAndSchemaHoweverTheyWereChanged) {
  struct Change {
    const char* how;
    std::function<void(Session&)> make;
  };
  const std::vector<Change> changes{
      {"roles switched by the program", [](Session& s) { s.setRoles(QStringLiteral("OXA_BRUKER, OXA_KUNST")); }},
      {"schema set by the program", [](Session& s) { s.setCurrentSchema(QStringLiteral("kunst")); }},
      {"roles switched by a routine called through SQL and committed",
       [](Session& s) {
         s.execute("select compat.set_roles('OXA_BRUKER,OXA_FOTO')");
         if (s.transactionBlockOpen()) s.commit();
       }},
      {"search path set through SQL",
       [](Session& s) {
         s.execute("select set_config('search_path', 'kunst, ' || current_setting('search_path'), false)");
       }},
  };
  startPool(1);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.how);
    const TOxaSessionSettings before = ReadSessionSettings(source.get());
    auto first = openWindow();
    ASSERT_EQ(ReadSessionSettings(MustGetDBSession(first.get())), before);
    ASSERT_TRUE(settled(1));
    c.make(*source);
    ASSERT_FALSE(source->transactionBlockOpen());
    const TOxaSessionSettings after = ReadSessionSettings(source.get());
    ASSERT_NE(after, before) << "the case changes nothing";
    auto next = openWindow();
    EXPECT_EQ(shown(ReadSessionSettings(MustGetDBSession(next.get()))), shown(after));
    // Back as the fixture set the source up, for the next case.
    source->setRoles(QStringLiteral("OXA_BRUKER"));
    source->setCurrentSchema(QStringLiteral("foto"));
    ASSERT_TRUE(settled(1));
  }
}

// Windows opened one after another with nothing run on the user's main session in between cost it
// no round trip: its settings read for the first still hold.
TEST_F(SessionPoolTest, AWindowOpenedWhenNothingRanOnTheSourceSendsItNothing) {
  startPool(1);
  auto first = openWindow();
  ASSERT_TRUE(settled(1));
  // The start of the last statement of each of the user's processes (the source's own connection
  // and its reading connections among them).
  const auto lastStatements = [&] {
    std::map<QString, QString> out;
    const QString rows = admin(
        QStringLiteral("select string_agg(pid || '=' || coalesce(query_start::text, '-'), ',') from pg_stat_activity "
                       "where usename = '%1' and application_name <> 'oxa listener'")
            .arg(user));
    for (const QString& row : rows.split(u',', Qt::SkipEmptyParts)) out[row.section(u'=', 0, 0)] = row.section(u'=', 1);
    return out;
  };
  const int readers = source->readerCount();
  const auto before = lastStatements();
  ASSERT_TRUE(before.count(QString::number(source->sessionId())));
  auto next = openWindow();
  const auto after = lastStatements();
  const QString taken = QString::number(MustGetDBSession(next.get())->sessionId());
  for (const auto& [pid, start] : before) {
    if (pid == taken || !after.count(pid)) continue;
    EXPECT_EQ(after.at(pid).toStdString(), start.toStdString())
        << "a statement ran on process " << pid.toStdString()
        << (pid == QString::number(source->sessionId()) ? " (the source's own)" : "");
  }
  EXPECT_EQ(source->readerCount(), readers) << "a reading connection was opened for the source";
  EXPECT_EQ(ReadSessionSettings(MustGetDBSession(next.get())), ReadSessionSettings(source.get()));
}

// A read that the program says leaves the settings (a window's opening read of its layouts, also
// when it was sent ahead of its use) does not send the next window to read the source's settings
// again; the same read without the say,
// or anything more run besides it, does, and the next window has what the source has.
TEST_F(SessionPoolTest, OnlyAReadSaidToLeaveTheSettingsSparesTheNextWindowTheirRead) {
  const QString read = QStringLiteral("select count(*) from oxa_metadata.skjema__tabell");
  struct Case {
    const char* what;
    std::function<void(Session&)> run;
    bool settingsReadAgain;
  };
  const std::vector<Case> cases{
      {"a read said to leave the settings",
       [&](Session& s) {
         TOxaSettingsUntouched untouched(&s);
         scalar(s, read);
       },
       false},
      {"a read sent ahead and taken later, said to leave the settings before it went",
       [&](Session& s) {
         TOxaSettingsUntouched untouched(&s);
         const std::shared_ptr<IOxaMetaDataConnection> model = CreateMetaDataConnection(&s);
         model->ReadAhead({read});
         const std::unique_ptr<IOxaMetaDataRows> rows = model->OpenRows(read);
         ASSERT_FALSE(rows->Eof());
       },
       false},
      {"the same read, not said to", [&](Session& s) { scalar(s, read); }, true},
      {"the read and a switch of the search path, said to leave the settings",
       [&](Session& s) {
         TOxaSettingsUntouched untouched(&s);
         scalar(s, read);
         s.execute("select set_config('search_path', 'kunst, ' || current_setting('search_path'), false)");
       },
       true},
  };
  // When the source's own process last started a statement.
  const auto lastStart = [&] {
    return admin(
        QStringLiteral("select query_start::text from pg_stat_activity where pid = %1").arg(source->sessionId()));
  };
  startPool(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Whatever the last case ran is read, so that the case starts from settings that hold.
      auto window = openWindow();
    }
    ASSERT_TRUE(settled(1));
    c.run(*source);
    ASSERT_FALSE(source->transactionBlockOpen());
    const QString before = lastStart();
    auto next = openWindow();
    EXPECT_EQ(lastStart() != before, c.settingsReadAgain) << "before: " << before.toStdString();
    EXPECT_EQ(shown(ReadSessionSettings(MustGetDBSession(next.get()))), shown(ReadSessionSettings(source.get())));
    next.reset();
    source->setCurrentSchema(QStringLiteral("foto"));
    ASSERT_TRUE(settled(1));
  }
}

// The sessions kept ready are a setting of the user's, one by default: each is a server connection,
// and a server serves a fixed number of them.
TEST_F(SessionPoolTest, TheUsersSettingSaysHowManySessionsStandReadyOneByDefault) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
  const QString key = QStringLiteral("Software/OXA/Database/ReadyWindowSessions");
  struct Case {
    QVariant setting;  // null: not set
    int ready;
  };
  for (const Case& c : {Case{QVariant(), 1}, Case{3, 3}, Case{0, 0}, Case{QStringLiteral("mange"), 1}}) {
    {
      QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
      if (c.setting.isNull()) settings.remove(key);
      else settings.setValue(key, c.setting);
    }
    SCOPED_TRACE(c.setting.toString().toStdString());
    EXPECT_EQ(ReadyWindowSessionsSetting(), c.ready);
    StartWindowSessions(source.get());
    if (c.ready > 0) {
      ASSERT_TRUE(settled(c.ready));
    }
    EXPECT_EQ(ReadyWindowSessionCount(source.get()), c.ready);
    // A window taken and given back: its place was filled, and the warm one replaces a cold one.
    auto window = openWindow();
    EXPECT_EQ(ReadSessionSettings(MustGetDBSession(window.get())), ReadSessionSettings(source.get()));
    if (c.ready > 0) {
      ASSERT_TRUE(settled(c.ready));
    }
    EXPECT_EQ(ReadyWindowSessionCount(source.get()), c.ready);
    window.reset();
    if (c.ready > 0) {
      ASSERT_TRUE(settled(c.ready));
    }
    EXPECT_EQ(ReadyWindowSessionCount(source.get()), c.ready);
    StopWindowSessions(source.get());
    EXPECT_TRUE(waitUntil([&] { return backends() == 1; })) << backends();
  }
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString());
}

// A window that leaves a result read on demand open (its cursor's close waiting for a statement,
// or never made) leaves a reading connection in a transaction of its own: its session is no clean
// one, and is logged off instead of handed on.
TEST_F(SessionPoolTest, ASessionWithAResultStillOpenIsNeverHandedOn) {
  startPool(1);
  auto window = openWindow();
  Session* s = MustGetDBSession(window.get());
  const int pid = s->sessionId();
  db::Result first;
  const int cursor = s->openCursor("select generate_series(1, 1000)", {}, 10, true, &first);
  ASSERT_GT(cursor, 0);
  EXPECT_TRUE(s->resultsOpen());
  EXPECT_FALSE(s->transactionBlockOpen()) << "the session's own connection is clean";
  window.reset();
  EXPECT_TRUE(waitUntil([&] { return !alive(pid); })) << "the session with the open result is logged off";
  ASSERT_TRUE(settled(1));
  auto next = openWindow();
  EXPECT_NE(MustGetDBSession(next.get())->sessionId(), pid);
  EXPECT_FALSE(MustGetDBSession(next.get())->resultsOpen());
}

// The pools are known by their source's serial: a session made later where a source was (here
// in the very same place) has no ready sessions of the old one's.
TEST_F(SessionPoolTest, ASessionMadeWhereASourceWasFindsNoPool) {
  alignas(Session) unsigned char place[sizeof(Session)];
  auto* old = new (place) Session;
  source->copySettingsTo(*old);
  old->logOn();
  StartWindowSessions(old, 1);
  ASSERT_TRUE(WaitForReadyWindowSessions(old, 1, 60000));
  const quint64 oldSerial = old->serial();
  old->~Session();
  EXPECT_TRUE(waitUntil([&] { return backends() == 1; })) << "the pool went with its source";
  auto* later = new (place) Session;
  EXPECT_NE(later->serial(), oldSerial);
  EXPECT_EQ(ReadyWindowSessionCount(later), 0);
  EXPECT_FALSE(WaitForReadyWindowSessions(later, 1, 0));
  later->~Session();
}

TEST_F(SessionPoolTest, AUserWhoLogsOffLeavesNoReadySessionsBehind) {
  startPool();
  ASSERT_GE(backends(), 3);
  source->logOff();
  EXPECT_TRUE(waitUntil([&] { return backends() == 0; })) << backends();
  EXPECT_EQ(ReadyWindowSessionCount(source.get()), 0);
}

}  // namespace
