/*
 * Sends trace lines over D-Bus to a separate trace program and stays silent when there is none.
 * The constructor connects: connectTo() looks for the service, opens a channel and asks for the
 * version, and the client stays active if that is 2 or higher. Print, Warning, xBegin and xEnd
 * then send without waiting for an answer. Callers reach the client through DebugWindow(), which
 * InitL1DebugWindow() fills and FinalizeL1DebugWindow() empties; with no client set, they get an
 * inactive one.
 */
#include "L1DebugWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtGui/QGuiApplication>

#include "Exception.h"
#include "db/Notices.h"

namespace oxa {

const char* const TL1DebugWindow::ObjectPath = "/DebugWindow";
const char* const TL1DebugWindow::InterfaceName = "org.oxa.DebugWindow";

namespace {

// A blocking call must not hang the program when the trace program does.
constexpr int kCallTimeoutMs = 3000;

const QString kVersionLine = QStringLiteral("This version requires major version 2 of DebugWindow (or newer version).");

std::unique_ptr<TL1DebugWindow> g_debugWindow;

}  // namespace

struct TL1DebugWindow::Channel {
  QDBusConnection connection;
  QString service;

  QDBusMessage message(const char* method, const QVariantList& args) const {
    QDBusMessage m = QDBusMessage::createMethodCall(service, QString::fromLatin1(TL1DebugWindow::ObjectPath),
                                                    QString::fromLatin1(TL1DebugWindow::InterfaceName),
                                                    QString::fromLatin1(method));
    // A trace program that is not running is not to be started for us.
    m.setAutoStartService(false);
    m.setArguments(args);
    return m;
  }
  // Fire and forget: the order on the connection is kept, errors are dropped.
  void send(const char* method, const QString& text) const { connection.send(message(method, {text})); }
  // A timeout comes back as an error message, not as an exception, so the caller has to test the
  // message type.
  QDBusMessage call(const char* method, const QVariantList& args = {}) const {
    return connection.call(message(method, args), QDBus::Block, kCallTimeoutMs);
  }
};

TL1DebugWindow::TL1DebugWindow() : m_applicationName(QStringLiteral("Application unspecified")) {
  if (SessionBusConfigured()) connectTo(QDBusConnection::sessionBus(), DefaultService());
}

TL1DebugWindow::TL1DebugWindow(const QDBusConnection& connection, const QString& service)
    : m_applicationName(QStringLiteral("Application unspecified")) {
  connectTo(connection, service);
}

TL1DebugWindow::~TL1DebugWindow() { m_active = false; }

// The session bus is asked for only when this holds. Without the address variable, a runtime
// directory of /run/user/1000 counts when /run/user/1000/bus exists.
bool TL1DebugWindow::SessionBusConfigured() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

QString TL1DebugWindow::DefaultService() {
  const QString named = qEnvironmentVariable("OXA_TRACE_SERVICE");
  return named.isEmpty() ? QStringLiteral("org.oxa.DebugWindow") : named;
}

// An empty service name skips the lookup on the bus, for a direct connection that has no service
// names. A return before the channel is made leaves the client inactive.
void TL1DebugWindow::connectTo(const QDBusConnection& connection, const QString& service) {
  m_active = false;
  try {
    if (!connection.isConnected()) return;
    // On a bus, an absent service is simply no trace program; ask before calling it.
    if (!service.isEmpty()) {
      QDBusConnectionInterface* bus = connection.interface();
      if (!bus || !bus->isServiceRegistered(service).value()) return;
    }
    m_channel = std::make_unique<Channel>(Channel{connection, service});
    m_channel->send("Print", QStringLiteral("Service running..."));
    // Must be set before the version is asked for: GetMajorVersionNr() answers 0 while the client
    // is inactive, and the test below would then always switch it off.
    m_active = true;
    if (GetMajorVersionNr() < 2) {
      m_channel->send("Print", kVersionLine);
      m_channel->send("Warning", kVersionLine);
      m_active = false;
    }
  } catch (...) {
    m_active = false;
  }
}

// Exceptions are swallowed here and in the methods below, so that a failing trace cannot disturb
// the code being traced.
void TL1DebugWindow::Print(const QString& text) noexcept {
  if (!IsActive()) return;
  try {
    m_channel->send("Print", text);
  } catch (...) {
  }
}

// The application name is appended: "Disk full" from an application named Foto is sent as "Disk
// full   [Foto]".
void TL1DebugWindow::Warning(const QString& text) noexcept {
  if (!IsActive()) return;
  try {
    m_channel->send("Warning", text + QStringLiteral("   [") + ApplicationName() + QStringLiteral("]"));
  } catch (...) {
  }
}

void TL1DebugWindow::xBegin(const QString& text) noexcept {
  if (!IsActive()) return;
  try {
    m_channel->send("xBegin", text);
  } catch (...) {
  }
}

void TL1DebugWindow::xEnd(const QString& text) noexcept {
  if (!IsActive()) return;
  try {
    m_channel->send("xEnd", text);
  } catch (...) {
  }
}

// The mark is copied so that the end line carries the same text as the begin line. m_begun is set
// after the copy has succeeded; if the copy fails, neither line is sent.
TL1TraceScope::TL1TraceScope(const QString& mark) noexcept {
  TL1DebugWindow& trace = DebugWindow();
  if (!trace.IsActive()) return;
  try {
    m_mark = mark;
    m_begun = true;
  } catch (...) {
    return;
  }
  trace.xBegin(m_mark);
}

TL1TraceScope::~TL1TraceScope() {
  // A scope that began while tracing was inactive sends no end line, even if a client has become
  // active since.
  if (m_begun) DebugWindow().xEnd(m_mark);
}

// An error reply, an empty reply and a value that is no integer all give 0, which connectTo()
// treats as too old.
int TL1DebugWindow::GetMajorVersionNr() {
  if (!IsActive()) return 0;
  try {
    const QDBusMessage reply = m_channel->call("GetMajorVersionNr");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
    bool ok = false;
    const int version = reply.arguments().constFirst().toInt(&ok);
    return ok ? version : 0;
  } catch (...) {
    return 0;
  }
}

QString TL1DebugWindow::ApplicationName() const { return m_applicationName; }

void TL1DebugWindow::SetApplicationName(const QString& name) { m_applicationName = name; }

// The fallback object is created on first need and never deleted, so a reference to it stays valid
// even while statics are being destroyed.
TL1DebugWindow& DebugWindow() {
  if (g_debugWindow) return *g_debugWindow;
  // Before start-up and after the end: a client that never reached anything.
  static TL1DebugWindow* const inactive = new TL1DebugWindow(QDBusConnection(QString()), QString());
  return *inactive;
}

// After the swap, client holds the previous object, which passes to the caller. Passing null makes
// DebugWindow() answer the inactive fallback.
std::unique_ptr<TL1DebugWindow> ReplaceDebugWindow(std::unique_ptr<TL1DebugWindow> client) {
  std::swap(g_debugWindow, client);
  return client;
}

// The title is read once, so the application's names must be set before this call to appear in
// warnings.
void InitL1DebugWindow() {
  g_debugWindow = std::make_unique<TL1DebugWindow>();
  QString title = QGuiApplication::applicationDisplayName();
  if (title.isEmpty()) title = QCoreApplication::applicationName();
  g_debugWindow->SetApplicationName(title);
  // What the server says beside a statement's answer (RAISE NOTICE in a routine, a warning) is
  // worth seeing in the trace; warnings as warnings, the rest as lines.
  db::setNoticeHook([](const QString& severity, const QString& message) {
    // Both texts go in with one arg() call, so a "%2" or the like inside the server's message
    // stays as it is. The client is looked up for each notice, so one set by ReplaceDebugWindow()
    // gets the later ones.
    const QString text = QStringLiteral("Melding fra databasen (%1): %2").arg(severity, message);
    if (severity == QLatin1String("WARNING")) DebugWindow().Warning(text);
    else DebugWindow().Print(text);
  });
}

void FinalizeL1DebugWindow() {
  // The hook goes first, so that no notice is passed on while the client is being destroyed.
  db::setNoticeHook({});
  g_debugWindow.reset();
}

}  // namespace oxa
