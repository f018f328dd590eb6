#pragma once
// Listeners for signals from the database, each on a connection and a thread of its own:
//  - alerts: named signals with one text message, delivered when the sender commits
//    (LISTEN/NOTIFY);
//  - pipes: messages of text and number items, delivered at once (dbms_pipe).

#include "oxa_platform_core_export.h"
#include "db/Session.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace oxa::db {

class OXA_PLATFORM_CORE_EXPORT NotificationListener {
 public:
  enum class Kind { Alert, Pipe };
  enum class Delivery { ListenerThread, MainThread };
  // name: the alert or pipe; items: the alert's message as one text, or the pipe message's items.
  using Handler = std::function<void(const QString& name, const QVariantList& items)>;

  // Listens with the logon data of the given session (not on that session).
  NotificationListener(const Session& logonFrom, Kind kind, QStringList names, Handler handler,
                       Delivery delivery = Delivery::ListenerThread);
  ~NotificationListener();  // stops
  NotificationListener(const NotificationListener&) = delete;
  NotificationListener& operator=(const NotificationListener&) = delete;

  // Connects and starts listening; a failure to connect raises DbError here.
  void start();
  // Starts at once and connects on the listener's own thread, so that the caller does not wait for
  // the logon; what is signalled before the listener listens is not heard. A failure to connect
  // goes to onFailure (on the listener's thread), after which the listener counts as lost.
  void startInBackground(std::function<void(const QString& message)> onFailure);
  void stop();
  bool isRunning() const { return m_thread.joinable(); }
  // False once the listener's connection is gone (it hears nothing more and must be started anew).
  bool isListening() const { return m_thread.joinable() && !m_lost; }

  Kind kind() const { return m_kind; }
  const QStringList& names() const { return m_names; }
  QString logonDatabase() const { return m_logonDatabase; }
  // The listener's own connection, for handlers that run on the listener thread and must ask the
  // database something while the signal is handled.
  Session& connection() { return *m_session; }

 private:
  void listen();
  void runAlerts();
  void runPipes();
  void deliver(const QString& name, const QVariantList& items);

  Kind m_kind;
  QStringList m_names;
  Handler m_handler;
  Delivery m_delivery;
  QString m_logonDatabase;
  std::unique_ptr<Session> m_session;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_lost{false};
  int m_wake = -1;  // an eventfd: written by stop, it ends the alert wait on the connection's socket
};

}  // namespace oxa::db
