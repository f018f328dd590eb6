#pragma once
// The client of the optional debug-trace program. The trace program is a service on the user's
// session bus that offers Print, Warning, xBegin and xEnd (one string each) and GetMajorVersionNr;
// when it is not there, or older than major version 2, every call here is silently nothing.
//
// Callers bracket a routine with xBegin/xEnd of its qualified name ("Class.Routine"), write lines
// of interest with Print and tolerated surprises with Warning, and call Disable/Enable around a
// burst they do not want to see. Never pass a password or a logon string with one in it.

#include "oxa_foundation_core_export.h"
#include <QtCore/QString>

#include <atomic>
#include <memory>

class QDBusConnection;

namespace oxa {

class OXA_FOUNDATION_CORE_EXPORT TL1DebugWindow {
 public:
  // The trace service on the session bus: "org.oxa.DebugWindow", unless the environment variable
  // OXA_TRACE_SERVICE names another. Without a session bus in the environment it stays inactive
  // and leaves D-Bus alone: libdbus would launch a bus of its own, where no trace program runs,
  // and Qt's D-Bus thread, once started, lives until the process ends.
  TL1DebugWindow();
  // The trace object on a given connection; on a peer-to-peer connection the service is empty.
  TL1DebugWindow(const QDBusConnection& connection, const QString& service);
  ~TL1DebugWindow();
  TL1DebugWindow(const TL1DebugWindow&) = delete;
  TL1DebugWindow& operator=(const TL1DebugWindow&) = delete;

  static QString DefaultService();
  // The environment names a session bus (DBUS_SESSION_BUS_ADDRESS, or the bus socket in
  // XDG_RUNTIME_DIR).
  static bool SessionBusConfigured();
  static const char* const ObjectPath;     // "/DebugWindow"
  static const char* const InterfaceName;  // "org.oxa.DebugWindow"

  // None of these raises or waits for the trace program: a trace must never stop or slow the
  // program, and a mark that waited for its answer cost a round trip (up to the call's time-out
  // when the trace program hung) at every routine it brackets.
  void Print(const QString& text) noexcept;
  // Sends text + "   [" + application name + "]".
  void Warning(const QString& text) noexcept;
  void xBegin(const QString& text) noexcept;
  void xEnd(const QString& text) noexcept;
  // 0 when not active or when the call fails.
  int GetMajorVersionNr();

  void Disable() { --m_enabled; }
  void Enable() { ++m_enabled; }
  // Reached, new enough, and not suspended by Disable.
  bool IsActive() const { return m_active && m_enabled == 0; }

  QString ApplicationName() const;
  void SetApplicationName(const QString& name);

 private:
  void connectTo(const QDBusConnection& connection, const QString& service);

  struct Channel;
  std::unique_ptr<Channel> m_channel;
  // Disable subtracts, Enable adds: tracing runs while the balance is zero.
  std::atomic<int> m_enabled{0};
  std::atomic<bool> m_active{false};
  QString m_applicationName;
};

// Brackets a scope with xBegin and xEnd of one mark; the text is made only when a trace program
// listens.
class OXA_FOUNDATION_CORE_EXPORT TL1TraceScope {
 public:
  explicit TL1TraceScope(const QString& mark) noexcept;
  explicit TL1TraceScope(const char* mark) noexcept : TL1TraceScope(QString::fromUtf8(mark)) {}
  ~TL1TraceScope();
  TL1TraceScope(const TL1TraceScope&) = delete;
  TL1TraceScope& operator=(const TL1TraceScope&) = delete;

 private:
  QString m_mark;
  bool m_begun = false;
};

// The program's trace client. Outside InitL1DebugWindow..FinalizeL1DebugWindow it is an inactive
// one, so tracing early or late in the program's life is harmless.
OXA_FOUNDATION_CORE_EXPORT TL1DebugWindow& DebugWindow();

// Puts another client in the program's place (one on another connection, say) and answers the
// one it replaces.
OXA_FOUNDATION_CORE_EXPORT std::unique_ptr<TL1DebugWindow> ReplaceDebugWindow(std::unique_ptr<TL1DebugWindow> client);

// Makes the program's trace client and names it after the application's title.
OXA_FOUNDATION_CORE_EXPORT void InitL1DebugWindow();
OXA_FOUNDATION_CORE_EXPORT void FinalizeL1DebugWindow();

}  // namespace oxa
