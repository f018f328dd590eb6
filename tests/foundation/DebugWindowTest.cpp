// The trace client against a trace program of the test's own, reached over a private D-Bus
// connection (and over a private bus where the bus daemon is installed).

#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "L1DebugWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusServer>
#include <gtest/gtest.h>

#include <atomic>

using namespace oxa;
using oxa::test::waitUntil;

namespace {

// A trace program: records what it is told; "fail" makes a call fail.
class FakeTrace : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.oxa.DebugWindow")
 public:
  explicit FakeTrace(int version) : m_version(version) {}

  QStringList calls() const {
    QMutexLocker lock(&m_mutex);
    return m_calls;
  }

 public Q_SLOTS:
  void Print(const QString& text) { record(QStringLiteral("Print"), text); }
  void Warning(const QString& text) { record(QStringLiteral("Warning"), text); }
  void xBegin(const QString& text) { record(QStringLiteral("xBegin"), text); }
  void xEnd(const QString& text) { record(QStringLiteral("xEnd"), text); }
  int GetMajorVersionNr() { return m_version; }

 private:
  void record(const QString& what, const QString& text) {
    {
      QMutexLocker lock(&m_mutex);
      m_calls << what + u':' + text;
    }
    if (text == QStringLiteral("fail")) sendErrorReply(QDBusError::Failed, QStringLiteral("the trace failed"));
  }

  const int m_version;
  mutable QMutex m_mutex;
  QStringList m_calls;
};

// The trace program on a thread of its own (the client's calls block the main thread), offering
// itself to whoever connects.
class TraceProgram {
 public:
  explicit TraceProgram(int version) {
    m_thread.start();
    m_anchor.moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        &m_anchor,
        [this, version] {
          m_fake = new FakeTrace(version);
          m_server = new QDBusServer(QStringLiteral("unix:tmpdir=%1").arg(QDir::tempPath()));
          QObject::connect(m_server, &QDBusServer::newConnection, m_fake, [this](const QDBusConnection& c) {
            QDBusConnection(c).registerObject(QString::fromLatin1(TL1DebugWindow::ObjectPath), m_fake,
                                              QDBusConnection::ExportAllSlots);
            m_connected = true;
          });
          m_address = m_server->address();
        },
        Qt::BlockingQueuedConnection);
  }
  ~TraceProgram() {
    for (const QString& name : std::as_const(m_clientNames)) QDBusConnection::disconnectFromPeer(name);
    QMetaObject::invokeMethod(
        &m_anchor,
        [this] {
          delete m_server;
          delete m_fake;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }

  // A client's connection, once the program has registered its object on it.
  QDBusConnection connect() {
    m_connected = false;
    const QString name = QStringLiteral("trace-client-%1").arg(m_clientNames.size());
    m_clientNames << name;
    QDBusConnection c = QDBusConnection::connectToPeer(m_address, name);
    EXPECT_TRUE(c.isConnected()) << c.lastError().message().toStdString();
    EXPECT_TRUE(waitUntil([this] { return m_connected.load(); }));
    return c;
  }

  QStringList calls() const { return m_fake->calls(); }
  // Waits until n calls have arrived (Print and Warning do not wait for their answer).
  bool received(int n) const {
    return waitUntil([&] { return calls().size() >= n; });
  }

 private:
  QThread m_thread;
  QObject m_anchor;
  FakeTrace* m_fake = nullptr;
  QDBusServer* m_server = nullptr;
  QString m_address;
  std::atomic<bool> m_connected{false};
  QStringList m_clientNames;
};

TEST(BasicsDebugWindow, WithoutTheTraceProgramEverythingIsSilentlyNothing) {
  QElapsedTimer timer;
  timer.start();
  TL1DebugWindow trace;  // the session bus, where no test trace program runs
  EXPECT_FALSE(trace.IsActive());
  EXPECT_EQ(trace.GetMajorVersionNr(), 0);
  EXPECT_NO_THROW(trace.Print(QStringLiteral("p")));
  EXPECT_NO_THROW(trace.Warning(QStringLiteral("w")));
  EXPECT_NO_THROW(trace.xBegin(QStringLiteral("fail")));
  EXPECT_NO_THROW(trace.xEnd(QStringLiteral("fail")));
  EXPECT_LT(timer.elapsed(), 2000);

  // Nothing at the object path on the other side: inactive as well.
  TraceProgram program(2);
  QDBusConnection empty = QDBusConnection::connectToPeer(QStringLiteral("unix:path=/nonexistent/oxa-trace"),
                                                         QStringLiteral("trace-nowhere"));
  TL1DebugWindow nowhere(empty, QString());
  EXPECT_FALSE(nowhere.IsActive());
  QDBusConnection::disconnectFromPeer(QStringLiteral("trace-nowhere"));
}

TEST(BasicsDebugWindow, TheProgramsClientIsHarmlessOutsideItsLife) {
  FinalizeL1DebugWindow();
  EXPECT_FALSE(DebugWindow().IsActive());
  EXPECT_NO_THROW(DebugWindow().xBegin(QStringLiteral("Tidleg.Start")));
  InitL1DebugWindow();
  EXPECT_NO_THROW(DebugWindow().Print(QStringLiteral("x")));
}

TEST(BasicsDebugWindow, ConstructionAnnouncesItselfAndForwardsEachCall) {
  TraceProgram program(2);
  TL1DebugWindow trace(program.connect(), QString());
  ASSERT_TRUE(trace.IsActive());
  EXPECT_EQ(trace.ApplicationName(), QStringLiteral("Application unspecified"));
  EXPECT_EQ(trace.GetMajorVersionNr(), 2);
  trace.SetApplicationName(QStringLiteral("T"));

  trace.xBegin(QStringLiteral("TOxaObjectViewerBrowser.BrowseObjects"));
  trace.Print(QStringLiteral("linje"));
  trace.Warning(QStringLiteral("x"));
  trace.xEnd(QStringLiteral("TOxaObjectViewerBrowser.BrowseObjects"));
  ASSERT_TRUE(program.received(5));
  EXPECT_EQ(program.calls(), (QStringList{QStringLiteral("Print:Service running..."),
                                          QStringLiteral("xBegin:TOxaObjectViewerBrowser.BrowseObjects"),
                                          QStringLiteral("Print:linje"), QStringLiteral("Warning:x   [T]"),
                                          QStringLiteral("xEnd:TOxaObjectViewerBrowser.BrowseObjects")}));
}

TEST(BasicsDebugWindow, AnOlderProgramIsToldOnceAndLeftAlone) {
  TraceProgram program(1);
  TL1DebugWindow trace(program.connect(), QString());
  EXPECT_FALSE(trace.IsActive());
  EXPECT_EQ(trace.GetMajorVersionNr(), 0);
  trace.Print(QStringLiteral("ikkje sendt"));
  const QString line = QStringLiteral("This version requires major version 2 of DebugWindow (or newer version).");
  ASSERT_TRUE(program.received(3));
  EXPECT_EQ(program.calls(),
            (QStringList{QStringLiteral("Print:Service running..."), QStringLiteral("Print:") + line,
                         QStringLiteral("Warning:") + line}));
}

TEST(BasicsDebugWindow, DisableAndEnableBalance) {
  TraceProgram program(3);
  TL1DebugWindow trace(program.connect(), QString());
  ASSERT_TRUE(trace.IsActive());
  EXPECT_EQ(trace.GetMajorVersionNr(), 3);

  trace.Disable();
  trace.Disable();
  trace.Enable();
  EXPECT_FALSE(trace.IsActive());
  trace.Print(QStringLiteral("skjult 1"));
  EXPECT_EQ(trace.GetMajorVersionNr(), 0);
  trace.Enable();
  EXPECT_TRUE(trace.IsActive());

  // Enable without Disable suspends too, until a matching Disable.
  trace.Enable();
  EXPECT_FALSE(trace.IsActive());
  trace.Print(QStringLiteral("skjult 2"));
  trace.Disable();
  ASSERT_TRUE(trace.IsActive());

  // xBegin waits for its answer; everything sent before it has arrived by then.
  trace.xBegin(QStringLiteral("synk"));
  EXPECT_EQ(program.calls(), (QStringList{QStringLiteral("Print:Service running..."), QStringLiteral("xBegin:synk")}));
}

TEST(BasicsDebugWindow, BracketErrorsReachTheCallerLineErrorsDoNot) {
  TraceProgram program(2);
  TL1DebugWindow trace(program.connect(), QString());
  ASSERT_TRUE(trace.IsActive());
  EXPECT_NO_THROW(trace.Print(QStringLiteral("fail")));
  EXPECT_NO_THROW(trace.Warning(QStringLiteral("fail")));
  try {
    trace.xBegin(QStringLiteral("fail"));
    ADD_FAILURE() << "xBegin must pass the error on";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("the trace failed"));
  }
  EXPECT_THROW(trace.xEnd(QStringLiteral("fail")), Exception);
  EXPECT_TRUE(trace.IsActive()) << "a failed call does not end tracing";
}

TEST(BasicsDebugWindow, OnABusTheServiceMustBeRegistered) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) GTEST_SKIP() << "no D-Bus daemon installed";
  QProcess bus;
  bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  ASSERT_TRUE(bus.waitForStarted());
  ASSERT_TRUE(waitUntil([&] { return bus.canReadLine() || bus.waitForReadyRead(50); }));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();

  const QString service = QStringLiteral("org.oxa.DebugWindow.Test%1").arg(QCoreApplication::applicationPid());
  QThread thread;
  thread.start();
  auto* fake = new FakeTrace(2);
  fake->moveToThread(&thread);
  QDBusConnection serviceSide = QDBusConnection::connectToBus(address, QStringLiteral("trace-service"));
  ASSERT_TRUE(serviceSide.isConnected());
  ASSERT_TRUE(serviceSide.registerObject(QString::fromLatin1(TL1DebugWindow::ObjectPath), fake,
                                         QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serviceSide.registerService(service));
  QDBusConnection clientSide = QDBusConnection::connectToBus(address, QStringLiteral("trace-client"));

  {
    TL1DebugWindow absent(clientSide, QStringLiteral("org.oxa.DebugWindow.Nobody"));
    EXPECT_FALSE(absent.IsActive());
    TL1DebugWindow present(clientSide, service);
    EXPECT_TRUE(present.IsActive());
    present.xBegin(QStringLiteral("bus"));
  }
  EXPECT_EQ(fake->calls(), (QStringList{QStringLiteral("Print:Service running..."), QStringLiteral("xBegin:bus")}))
      << "the absent service was never called";

  serviceSide.unregisterObject(QString::fromLatin1(TL1DebugWindow::ObjectPath));
  QDBusConnection::disconnectFromBus(QStringLiteral("trace-client"));
  QDBusConnection::disconnectFromBus(QStringLiteral("trace-service"));
  QMetaObject::invokeMethod(fake, [fake] { delete fake; }, Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
  bus.terminate();
  bus.waitForFinished();
}

}  // namespace

#include "DebugWindowTest.moc"
