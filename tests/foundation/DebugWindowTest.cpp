// The trace client against a trace program of the test's own, reached over a private D-Bus
// connection (and over a private bus where the bus daemon is installed).

#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "L1DebugWindow.h"
#include "L1StopWatch.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusServer>
#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <atomic>

using namespace oxa;
using oxa::test::FakeTrace;
using oxa::test::TraceProgram;
using oxa::test::waitUntil;

namespace {

// With nothing listening, the client must act as an empty shell: it is inactive, reports version 0
// and drops what it is given without raising. Code that traces can therefore call it without
// asking first.
TEST(BasicsDebugWindow, WithoutTheTraceProgramEverythingIsSilentlyNothing) {
  TL1DebugWindow trace;  // the session bus, where no test trace program runs
  EXPECT_FALSE(trace.IsActive());
  EXPECT_EQ(trace.GetMajorVersionNr(), 0);
  EXPECT_NO_THROW(trace.Print(QStringLiteral("p")));
  EXPECT_NO_THROW(trace.Warning(QStringLiteral("w")));
  EXPECT_NO_THROW(trace.xBegin(QStringLiteral("fail")));
  EXPECT_NO_THROW(trace.xEnd(QStringLiteral("fail")));

  // Nothing at the object path on the other side: inactive as well.
  TraceProgram program(2);
  // No socket exists at this path, so Qt hands back a connection object that is not connected. The
  // client has to cope with that in its constructor.
  QDBusConnection empty = QDBusConnection::connectToPeer(QStringLiteral("unix:path=/nonexistent/oxa-trace"),
                                                         QStringLiteral("trace-nowhere"));
  // The service name is empty because a peer connection has no bus daemon with which a service
  // could be registered.
  TL1DebugWindow nowhere(empty, QString());
  EXPECT_FALSE(nowhere.IsActive());
  // Qt keeps connections by name for the whole process, so the name is released here.
  QDBusConnection::disconnectFromPeer(QStringLiteral("trace-nowhere"));
}

// Restores an environment variable when it goes.
class EnvironmentValue {
 public:
  // The old value is read on construction, so the object must be made before the variable is
  // changed.
  explicit EnvironmentValue(const char* name)
      : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
  ~EnvironmentValue() { m_set ? qputenv(m_name, m_value) : qunsetenv(m_name); }
  // A copy would write the old value back a second time, perhaps over a later change.
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  // The pointer is kept, not the text, so the name must outlive the object; the string literals
  // used here do.
  const char* m_name;
  // Needed beside the value, because qgetenv gives an empty array both for an unset variable and
  // for one set to nothing. An unset variable is removed again, not set to empty.
  bool m_set;
  QByteArray m_value;
};

TEST(BasicsDebugWindow, WithoutASessionBusInTheEnvironmentDBusIsLeftAlone) {
  // Without a bus in the environment (as where the tests run unattended), the program's own client
  // made at start-up must not have started Qt's D-Bus thread either: it lives until the process
  // ends.
  const bool hadBus = TL1DebugWindow::SessionBusConfigured();
  // Both guards stand before the first qunsetenv, so they hold the original values, and they put
  // them back even when an ASSERT leaves the test early.
  EnvironmentValue address("DBUS_SESSION_BUS_ADDRESS");
  EnvironmentValue runtime("XDG_RUNTIME_DIR");
  QTemporaryDir runtimeDir;
  ASSERT_TRUE(runtimeDir.isValid());
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_FALSE(TL1DebugWindow::SessionBusConfigured());
  qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
  EXPECT_FALSE(TL1DebugWindow::SessionBusConfigured()) << "a runtime folder without the bus socket";

  // The count from start-up says something only where no bus was configured; with a bus, the
  // program's own client may rightly have started the thread.
  if (!hadBus) {
    EXPECT_EQ(oxa::test::DBusThreadsAtStartUp(), 0) << "started with the modules";
  }
  // The count is compared with itself and not with 0, since an earlier test in this process may
  // already have started the D-Bus thread.
  const int before = oxa::test::DBusThreads();
  {
    TL1DebugWindow trace;
    EXPECT_FALSE(trace.IsActive());
    EXPECT_NO_THROW(trace.xBegin(QStringLiteral("ingen buss")));
  }
  // Counted after the client is gone: a thread it had started would live on and still show here.
  EXPECT_EQ(oxa::test::DBusThreads(), before);

  // An ordinary empty file called "bus" is enough, so the answer depends on the path being there
  // and not on anything listening behind it.
  QFile socket(runtimeDir.filePath(QStringLiteral("bus")));
  ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
  socket.close();
  EXPECT_TRUE(TL1DebugWindow::SessionBusConfigured()) << "the bus socket in the runtime folder";
  // The folder is taken away again so that the address alone decides the last answer.
  qunsetenv("XDG_RUNTIME_DIR");
  // The address leads nowhere, yet counts: the question is whether a bus is configured, not
  // whether it can be reached.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  EXPECT_TRUE(TL1DebugWindow::SessionBusConfigured()) << "a bus address";
}

// Between finalising and initialising, DebugWindow() must still return an object that can be
// called, so that code tracing late in shutdown or early in start-up does no harm.
TEST(BasicsDebugWindow, TheProgramsClientIsHarmlessOutsideItsLife) {
  FinalizeL1DebugWindow();
  EXPECT_FALSE(DebugWindow().IsActive());
  EXPECT_NO_THROW(DebugWindow().xBegin(QStringLiteral("Tidleg.Start")));
  // Puts the program's client back, so that later tests in this process find the module
  // initialised.
  InitL1DebugWindow();
  EXPECT_NO_THROW(DebugWindow().Print(QStringLiteral("x")));
}

// The start-up points what the server says beside its answers (RAISE NOTICE in a routine, a
// warning) at the trace: notices as lines, warnings as warnings.
TEST(BasicsDebugWindow, TheServersNoticesAndWarningsGoToTheTrace) {
  FinalizeL1DebugWindow();
  InitL1DebugWindow();
  oxa::test::ProgramTraced traced;
  // A name of its own keeps the routine clear of others in the database, including one left behind
  // when an ASSERT returned before the drop at the end.
  const QString routine = oxa::test::uniqueName(QStringLiteral("melder"));
  // QString::arg replaces only %1. The bare % in 'Telte %' has no digit after it, so it reaches
  // the server, which fills in n: the argument 5 gives "Telte 5".
  oxa::test::adminExec(QStringLiteral("create function %1(n integer) returns integer language plpgsql as $$ "
                                      "begin raise notice 'Telte %', n; raise warning 'Åtvaring'; return n; end $$")
                           .arg(routine));
  auto session = oxa::test::newSession();
  db::Query q(session.get());
  q.setSql(QStringLiteral("select %1(5) as n").arg(routine));
  q.execute();
  // The row must arrive intact although two messages came with it.
  EXPECT_EQ(q.fieldAsString(0), QStringLiteral("5"));
  // Three calls are awaited: the client's own announcement, the notice and the warning.
  ASSERT_TRUE(traced.program.received(3)) << traced.program.calls().join(u'|').toStdString();
  const QStringList calls = traced.program.calls();
  EXPECT_TRUE(calls.contains(QStringLiteral("Print:Melding fra databasen (NOTICE): Telte 5")))
      << calls.join(u'|').toStdString();
  // Compared only up to the bracket, because a warning ends with the application name in brackets
  // and this test does not set that name. The size of 1 shows that the warning was sent once.
  EXPECT_EQ(calls.filter(QStringLiteral("Warning:Melding fra databasen (WARNING): Åtvaring   [")).size(), 1)
      << calls.join(u'|').toStdString();
  session.reset();
  oxa::test::adminExec(QStringLiteral("drop function %1(integer)").arg(routine));
}

// The stopwatch counts at the processor's speed, as the system describes the first processor, and
// says so in the trace; a machine that does not tell keeps the speed it had.
TEST(BasicsDebugWindow, TheStopwatchTakesTheProcessorsSpeedAndTracesIt) {
  QTemporaryDir dir;
  // Writes the text to a file in the temporary folder and returns its full path. The files stay
  // until the folder goes, and two of them are used again below.
  const auto file = [&](const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
  };
  struct Case {
    QByteArray text;
    // The value 0 stands for a speed that could not be read.
    int speed;
  };
  // The first processor wins over the second, and 2893.204 becomes 2893. Letter case and the
  // spacing before the colon do not matter. A text without the speed line, or with a word in place
  // of the number, gives 0.
  const Case cases[] = {
      {"processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2893.204\n\nprocessor\t: 1\ncpu MHz\t\t: 1200.000\n", 2893},
      {"processor : 0\nCPU MHz: 800\n", 800},
      {"processor\t: 0\nBogoMIPS\t: 50.00\n", 0},
      {"cpu MHz\t: ukjent\n", 0},
  };
  // Names the files "1" to "4" in the order of the table. Files "1" and "3" are used by name
  // further down, so rows must not be moved or put in between.
  int n = 0;
  for (const Case& c : cases)
    EXPECT_EQ(ReadProcessorSpeedMHz(file(QString::number(++n), c.text)), c.speed) << c.text.constData();
  // A file that does not exist reads as an unknown speed and raises nothing.
  EXPECT_EQ(ReadProcessorSpeedMHz(dir.filePath(QStringLiteral("finst-ikkje"))), 0);

  // The stopwatch is started afresh before the trace is attached, so a line printed by its
  // start-up would not be counted among the two expected below.
  FinalizeL1StopWatch();
  InitL1StopWatch();
  oxa::test::ProgramTraced traced;
  SetStopWatchProcessorSpeed(dir.filePath(QStringLiteral("1")));
  EXPECT_EQ(StopWatch().TickDivisor, 2893);
  SetStopWatchProcessorSpeed(dir.filePath(QStringLiteral("3")));
  EXPECT_EQ(StopWatch().TickDivisor, 2893) << "an unknown speed leaves it";
  // Calls reach the trace program asynchronously, hence the wait. Two lines are expected although
  // the second call changed nothing, because the speed in force is traced each time.
  ASSERT_TRUE(waitUntil([&] { return traced.program.calls().filter(QStringLiteral("Stoppeklokke")).size() >= 2; }))
      << traced.program.calls().join(u'|').toStdString();
  EXPECT_EQ(traced.program.calls().filter(QStringLiteral("Stoppeklokke")),
            (QStringList{QStringLiteral("Print:Stoppeklokke er satt med prosessorfart 2893"),
                         QStringLiteral("Print:Stoppeklokke er satt med prosessorfart 2893")}));
  FinalizeL1StopWatch();
}

// The constructor sends "Service running..." before anything else, so that line heads the list.
// The calls after it must arrive unchanged and in the order made, except that a warning gets the
// application name added.
TEST(BasicsDebugWindow, ConstructionAnnouncesItselfAndForwardsEachCall) {
  TraceProgram program(2);
  TL1DebugWindow trace(program.connect(), QString());
  ASSERT_TRUE(trace.IsActive());
  EXPECT_EQ(trace.ApplicationName(), QStringLiteral("Application unspecified"));
  EXPECT_EQ(trace.GetMajorVersionNr(), 2);
  // Set after construction and still used by the warning below, which arrives as "x   [T]"; the
  // name is read when the warning is sent.
  trace.SetApplicationName(QStringLiteral("T"));

  trace.xBegin(QStringLiteral("TOxaObjectViewerBrowser.BrowseObjects"));
  trace.Print(QStringLiteral("linje"));
  trace.Warning(QStringLiteral("x"));
  trace.xEnd(QStringLiteral("TOxaObjectViewerBrowser.BrowseObjects"));
  // The announcement and the four calls above make five.
  ASSERT_TRUE(program.received(5));
  EXPECT_EQ(program.calls(), (QStringList{QStringLiteral("Print:Service running..."),
                                          QStringLiteral("xBegin:TOxaObjectViewerBrowser.BrowseObjects"),
                                          QStringLiteral("Print:linje"), QStringLiteral("Warning:x   [T]"),
                                          QStringLiteral("xEnd:TOxaObjectViewerBrowser.BrowseObjects")}));
}

// Version 1 is below the required 2, so the client stays inactive and reports version 0, not the 1
// it found.
TEST(BasicsDebugWindow, AnOlderProgramIsToldOnceAndLeftAlone) {
  TraceProgram program(1);
  TL1DebugWindow trace(program.connect(), QString());
  EXPECT_FALSE(trace.IsActive());
  EXPECT_EQ(trace.GetMajorVersionNr(), 0);
  trace.Print(QStringLiteral("ikkje sendt"));
  const QString line = QStringLiteral("This version requires major version 2 of DebugWindow (or newer version).");
  // The announcement goes out before the version is judged; the complaint then follows twice, as a
  // line and as a warning. This warning carries no application name, and the exact list also
  // proves that the later Print was dropped.
  ASSERT_TRUE(program.received(3));
  EXPECT_EQ(program.calls(), (QStringList{QStringLiteral("Print:Service running..."), QStringLiteral("Print:") + line,
                                          QStringLiteral("Warning:") + line}));
}

// Disable and Enable move one counter in opposite directions, and the client is active only when
// it stands at zero. Version 3 also shows that a newer program than the required 2 is accepted.
TEST(BasicsDebugWindow, DisableAndEnableBalance) {
  TraceProgram program(3);
  TL1DebugWindow trace(program.connect(), QString());
  ASSERT_TRUE(trace.IsActive());
  EXPECT_EQ(trace.GetMajorVersionNr(), 3);

  // Two Disable calls and one Enable leave one Disable open, so the client is still suspended. The
  // next Enable settles it.
  trace.Disable();
  trace.Disable();
  trace.Enable();
  EXPECT_FALSE(trace.IsActive());
  trace.Print(QStringLiteral("skjult 1"));
  // While suspended the version reads 0, although the trace program is still there and gave 3
  // above.
  EXPECT_EQ(trace.GetMajorVersionNr(), 0);
  trace.Enable();
  EXPECT_TRUE(trace.IsActive());

  // Enable without Disable suspends too, until a matching Disable.
  trace.Enable();
  EXPECT_FALSE(trace.IsActive());
  trace.Print(QStringLiteral("skjult 2"));
  trace.Disable();
  ASSERT_TRUE(trace.IsActive());

  // The marks keep their order with the lines around them.
  trace.xBegin(QStringLiteral("synk"));
  trace.Print(QStringLiteral("etter"));
  ASSERT_TRUE(waitUntil([&] { return program.calls().size() >= 3; }));
  // The exact list proves that neither hidden line was sent, and that they were not saved up and
  // sent later.
  EXPECT_EQ(program.calls(), (QStringList{QStringLiteral("Print:Service running..."), QStringLiteral("xBegin:synk"),
                                          QStringLiteral("Print:etter")}));
}

// A trace program that fails a call, or hangs, neither stops nor holds up the program: nothing
// waits for its answers.
TEST(BasicsDebugWindow, ATraceProgramThatFailsOrHangsStopsNothing) {
  TraceProgram program(2);
  // The client is installed as the program's own because TL1TraceScope is given no client and
  // traces through DebugWindow(). The previous client is kept so that it can be put back.
  auto previous = ReplaceDebugWindow(std::make_unique<TL1DebugWindow>(program.connect(), QString()));
  TL1DebugWindow& trace = DebugWindow();
  ASSERT_TRUE(trace.IsActive());
  EXPECT_NO_THROW(trace.Print(QStringLiteral("fail")));
  EXPECT_NO_THROW(trace.Warning(QStringLiteral("fail")));
  EXPECT_NO_THROW(trace.xBegin(QStringLiteral("fail")));
  EXPECT_NO_THROW(trace.xEnd(QStringLiteral("fail")));
  { TL1TraceScope scope(QStringLiteral("fail")); }
  trace.Print(QStringLiteral("etter"));
  // This line was sent last and calls arrive in order, so once it is seen the earlier ones have
  // been recorded too.
  ASSERT_TRUE(waitUntil([&] { return program.calls().contains(QStringLiteral("Print:etter")); }));
  // One comes from the direct call and one from the TL1TraceScope, which begins on construction
  // and ends when its block closes.
  EXPECT_EQ(program.calls().count(QStringLiteral("xBegin:fail")), 2);
  EXPECT_EQ(program.calls().count(QStringLiteral("xEnd:fail")), 2);
  EXPECT_TRUE(trace.IsActive()) << "a failed call does not end tracing";
  // The test's client comes back as the return value and is destroyed at once, while the trace
  // program it talks to still lives. The reference above is dead from here on.
  ReplaceDebugWindow(std::move(previous));
}

TEST(BasicsDebugWindow, OnABusTheServiceMustBeRegistered) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) GTEST_SKIP() << "no D-Bus daemon installed";
  QProcess bus;
  // With --nofork the daemon stays the process started here, so terminate() reaches it. With
  // --print-address it writes its address to standard output, where it is read below.
  bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  ASSERT_TRUE(bus.waitForStarted());
  // waitForReadyRead lets QProcess fetch output from the pipe, for up to 50 ms a round.
  ASSERT_TRUE(waitUntil([&] { return bus.canReadLine() || bus.waitForReadyRead(50); }));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();

  const QString service = QStringLiteral("org.oxa.DebugWindow.Test%1").arg(QCoreApplication::applicationPid());
  // The trace object gets a thread with its own event loop, so its slots can run while the test
  // thread is waiting.
  QThread thread;
  thread.start();
  auto* fake = new FakeTrace(2);
  fake->moveToThread(&thread);
  // Service and client each have a connection of their own, so the calls really pass through the
  // daemon.
  QDBusConnection serviceSide = QDBusConnection::connectToBus(address, QStringLiteral("trace-service"));
  ASSERT_TRUE(serviceSide.isConnected());
  // The object is registered before the service name, so whoever sees the name also finds the
  // object behind it.
  ASSERT_TRUE(serviceSide.registerObject(QString::fromLatin1(TL1DebugWindow::ObjectPath), fake,
                                         QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serviceSide.registerService(service));
  QDBusConnection clientSide = QDBusConnection::connectToBus(address, QStringLiteral("trace-client"));

  {
    // Nobody registers this name. The object is on the bus all the same, so only the missing
    // service can make this client inactive.
    TL1DebugWindow absent(clientSide, QStringLiteral("org.oxa.DebugWindow.Nobody"));
    EXPECT_FALSE(absent.IsActive());
    TL1DebugWindow present(clientSide, service);
    EXPECT_TRUE(present.IsActive());
    present.xBegin(QStringLiteral("bus"));
  }
  // Marks are sent without waiting for their answer.
  EXPECT_TRUE(waitUntil([&] { return fake->calls().size() >= 2; }));
  EXPECT_EQ(fake->calls(), (QStringList{QStringLiteral("Print:Service running..."), QStringLiteral("xBegin:bus")}))
      << "the absent service was never called";

  // Taken down from the outside in: first the object, so no more calls reach it, then the
  // connections, then the object itself on its own thread, and last the thread and the daemon.
  serviceSide.unregisterObject(QString::fromLatin1(TL1DebugWindow::ObjectPath));
  QDBusConnection::disconnectFromBus(QStringLiteral("trace-client"));
  QDBusConnection::disconnectFromBus(QStringLiteral("trace-service"));
  // A QObject should be deleted on the thread it lives on. The blocking call returns only when
  // that is done, so the thread may be stopped straight after.
  QMetaObject::invokeMethod(
      fake, [fake] { delete fake; }, Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
  bus.terminate();
  bus.waitForFinished();
}

}  // namespace
