#include "OXA_DoaSessionMonitor.h"

#include "db/DbError.h"
#include "db/Notifications.h"
#include "db/Query.h"
#include "db/Session.h"
#include "db/StatementWait.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <atomic>
#include <deque>
#include <mutex>

namespace oxa {

using db::NotificationListener;
using db::Query;
using db::Session;

namespace {

// A snapshot of a registered session, taken at registration. It is known by its serial, never by
// its address: a question answered minutes later must not reach a later session that happens to
// sit where the registered one was.
struct TOxaDoaSessionHolder {
  QPointer<Session> session;  // not owned; removed from the list when the session goes
  quint64 serial = 0;
  QString sessionId;  // empty unless connected
  QString logonDatabase;
  QString logonUsername;
  bool connected = false;
  QMetaObject::Connection onDestroyed;
};

// What an alert asks the main thread to show.
struct Request {
  enum Kind { Blocked, Broadcast } kind;
  quint64 serial = 0;  // of the session asked about
  QString caption, text;
};

// Without a display there is nobody to ask: the statement keeps waiting, as after "Retry", and a
// broadcast goes to the log.
SessionMonitorUi g_defaultUi;

bool defaultAskBlocked(const QString& caption, const QString& text) {
  if (g_defaultUi.askBlocked) return g_defaultUi.askBlocked(caption, text);
  qWarning("%s", qUtf8Printable(text));
  return false;
}

void defaultShowBroadcast(const QString& caption, const QString& text) {
  if (g_defaultUi.showBroadcast) {
    g_defaultUi.showBroadcast(caption, text);
    return;
  }
  qInfo("%s", qUtf8Printable(text));
}

class TOxaDoaSessionMonitor {
 public:
  TOxaDoaSessionMonitor() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() != app->thread()) {
      m_context.moveToThread(app->thread());  // its queued calls run where the widgets are
      return;
    }
    m_check.setInterval(30 * 1000);
    QObject::connect(&m_check, &QTimer::timeout, &m_context, [this] { checkListeners(); });
    m_check.start();
  }
  ~TOxaDoaSessionMonitor() {
    m_check.stop();
    // Listeners first: their threads may still be handling an alert.
    std::vector<std::unique_ptr<NotificationListener>> listeners;
    {
      std::lock_guard cs(m_cs);
      listeners.swap(m_listeners);
    }
    listeners.clear();
    std::lock_guard cs(m_cs);
    std::lock_guard hl(m_holderLock);
    while (!m_holders.empty()) m_holders.pop_back();
  }

  void Register(Session* session) {
    std::lock_guard cs(m_cs);
    std::lock_guard hl(m_holderLock);
    TOxaDoaSessionHolder* holder = nullptr;
    const quint64 serial = session->serial();
    for (auto& h : m_holders)
      if (h.serial == serial) holder = &h;
    if (!holder) {
      m_holders.push_back({});
      holder = &m_holders.back();
      holder->session = session;
      holder->serial = serial;
      // The monitor's own object is the context: a session that outlives the monitor calls no one.
      holder->onDestroyed = QObject::connect(session, &QObject::destroyed, &m_context,
                                             [this, serial] { Unregister(serial); });
    }
    holder->connected = session->isConnected();
    holder->sessionId = holder->connected ? QString::number(session->sessionId()) : QString();
    holder->logonDatabase = session->logonDatabase();
    holder->logonUsername = session->logonUsername();
    if (holder->connected) EnsureAlertListener(session);
  }

  void Unregister(quint64 serial) {
    std::lock_guard cs(m_cs);
    std::lock_guard hl(m_holderLock);
    for (auto it = m_holders.begin(); it != m_holders.end(); ++it)
      if (it->serial == serial) {
        QObject::disconnect(it->onDestroyed);
        m_holders.erase(it);
        return;
      }
  }

  int listenerCount() {
    std::lock_guard cs(m_cs);
    return int(m_listeners.size());
  }

  // Main thread, during the blocking question.
  bool askedStatementEnded() const { return m_askingAbout != 0 && db::WaitedStatementEnded(m_askingAbout); }

  void setUi(SessionMonitorUi ui) {
    std::lock_guard l(m_queueLock);
    m_ui = std::move(ui);
  }

  // Main thread: shows what alerts asked for. Runs from the event loop, and from the wait of a
  // statement that the main thread is blocked in, which is the very case the question is for.
  void processQueue() {
    if (m_processing) return;
    m_processing = true;
    for (;;) {
      Request r;
      SessionMonitorUi ui;
      {
        std::lock_guard l(m_queueLock);
        if (m_queue.empty()) break;
        r = m_queue.front();
        m_queue.pop_front();
        ui = m_ui;
      }
      if (r.kind == Request::Broadcast) {
        (ui.showBroadcast ? ui.showBroadcast : defaultShowBroadcast)(r.caption, r.text);
        continue;
      }
      m_askingAbout = r.serial;
      const bool cancel = (ui.askBlocked ? ui.askBlocked : defaultAskBlocked)(r.caption, r.text);
      m_askingAbout = 0;
      if (!cancel) continue;  // retry: the statement keeps waiting
      std::lock_guard cs(m_cs);
      std::lock_guard hl(m_holderLock);
      for (auto& h : m_holders)
        if (h.serial == r.serial) {
          if (Session* s = h.session.data()) s->breakExecution();
          break;
        }
    }
    m_processing = false;
  }

 private:
  void EnsureAlertListener(Session* session) {
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
      if ((*it)->logonDatabase() == session->logonDatabase()) {
        if ((*it)->isListening()) return;
        // Its connection dropped: a new listener takes its place.
        m_listeners.erase(it);
        break;
      }
    try {
      // Both names in one round trip.
      Query q(session);
      q.declareVariable(QStringLiteral("blocking_signal"), db::DataType::Text, db::Direction::Out);
      q.declareVariable(QStringLiteral("broadcast_signal"), db::DataType::Text, db::Direction::Out);
      q.setSql(QStringLiteral("select oxa_session_info.get_blocking_signal_name() as blocking_signal, "
                              "oxa_session_info.get_broadcast_msg_signal_name() as broadcast_signal"));
      q.execute();
      m_blockingSignal = q.getVariableText(QStringLiteral("blocking_signal"));
      m_broadcastSignal = q.getVariableText(QStringLiteral("broadcast_signal"));
    } catch (const db::DbError&) {
      // A database without the session package has no alerts to listen for.
      return;
    }
    auto* self = this;
    auto holderBox = std::make_shared<NotificationListener*>(nullptr);
    auto listener = std::make_unique<NotificationListener>(*session, NotificationListener::Kind::Alert,
                                                           QStringList{m_blockingSignal, m_broadcastSignal},
                                                           [self, holderBox](const QString& name,
                                                                             const QVariantList& items) {
                                                             self->HandleAlert(*holderBox, name, items);
                                                           });
    *holderBox = listener.get();
    if (m_listensInBackground) {
      // A listener that fails to log on counts as lost: the next registration or check starts
      // another.
      listener->startInBackground([self](const QString& message) { self->ReportStartFailure(message); });
      m_listeners.push_back(std::move(listener));
      return;
    }
    try {
      listener->start();
    } catch (const db::DbError& e) {
      ReportStartFailure(e.message());
      return;
    }
    m_startFailureReported = false;
    m_listeners.push_back(std::move(listener));
  }

  // The program works on without the question (a statement then simply waits); the user is told
  // once, and the next registration or check tries again.
  void ReportStartFailure(const QString& message) {
    if (m_startFailureReported.exchange(true)) return;
    post({Request::Broadcast, 0, QStringLiteral("Låsevarsler er ikke tilgjengelige"),
          QStringLiteral("Programmet fikk ikke startet lytting etter låsevarsler fra databasen: ") + message});
  }

 public:
  void setListensInBackground(bool background) {
    std::lock_guard cs(m_cs);
    m_listensInBackground = background;
  }

 private:
 public:
  // Main thread, now and then: a listener whose connection dropped is started again.
  void checkListeners() {
    std::lock_guard cs(m_cs);
    std::vector<Session*> sessions;
    {
      std::lock_guard hl(m_holderLock);
      for (auto& h : m_holders)
        if (h.connected && h.session && h.session->isConnected()) sessions.push_back(h.session.data());
    }
    for (Session* s : sessions) EnsureAlertListener(s);
  }

 private:
  // Listener thread.
  void HandleAlert(NotificationListener* listener, const QString& name, const QVariantList& items) {
    std::lock_guard cs(m_cs);
    const QString message = items.value(0).toString();
    if (name == m_blockingSignal) {
      std::lock_guard hl(m_holderLock);
      for (auto& h : m_holders) {
        if (!h.connected) continue;
        if (!message.isEmpty() && !message.contains(u'#' + h.sessionId + u'#')) continue;
        QString user;
        try {
          Query q(&listener->connection());
          q.setSql(QStringLiteral("select oxa_session_info.username_of_blocking_session(:sid) as blocking_user"));
          q.declareVariable(QStringLiteral("sid"), db::DataType::Integer);
          q.declareVariable(QStringLiteral("blocking_user"), db::DataType::Text, db::Direction::Out);
          q.setVariable(QStringLiteral("sid"), h.sessionId.toLongLong());
          q.execute();
          user = q.getVariableText(QStringLiteral("blocking_user"));
          listener->connection().commit();
        } catch (const db::DbError&) {
          continue;
        }
        if (user.isEmpty()) continue;
        post({Request::Blocked, h.serial, QStringLiteral("Blokkert av ") + user,
              QStringLiteral("Operasjonen din er blokkert av [") + user + QStringLiteral("]. ") + u'\n' +
                  QStringLiteral("Vil du prøve på nytt, eller avbryte?")});
        return;  // one question per alert
      }
    } else if (name == m_broadcastSignal) {
      post({Request::Broadcast, 0, QStringLiteral("Driftsmelding fra Zuv"), message});
    }
  }

  // The question is not asked here: widgets live on the main thread, and a listener thread that
  // waited for it there while holding the locks would dead-lock against a registration.
  void post(Request r) {
    {
      std::lock_guard l(m_queueLock);
      m_queue.push_back(std::move(r));
    }
    // Queued to the monitor's own object: a call still queued when the monitor goes is dropped.
    QMetaObject::invokeMethod(
        &m_context, [this] { processQueue(); }, Qt::QueuedConnection);
  }

  std::recursive_mutex m_cs;  // taken first
  std::mutex m_holderLock;    // then this
  std::vector<TOxaDoaSessionHolder> m_holders;
  std::vector<std::unique_ptr<NotificationListener>> m_listeners;
  QString m_blockingSignal, m_broadcastSignal;

  std::mutex m_queueLock;
  std::deque<Request> m_queue;
  SessionMonitorUi m_ui;
  bool m_processing = false;  // main thread only
  quint64 m_askingAbout = 0;  // main thread only: the session the blocking question is about
  std::atomic<bool> m_startFailureReported{false};
  bool m_listensInBackground = false;
  QObject m_context;  // context of the monitor's connections and queued calls (main thread)
  QTimer m_check;
};

std::unique_ptr<TOxaDoaSessionMonitor>& monitorSlot() {
  static std::unique_ptr<TOxaDoaSessionMonitor> monitor;
  return monitor;
}

TOxaDoaSessionMonitor& monitor() {
  if (!monitorSlot()) InitSessionMonitor();
  return *monitorSlot();
}

}  // namespace

void InitSessionMonitor() {
  if (monitorSlot()) return;
  monitorSlot() = std::make_unique<TOxaDoaSessionMonitor>();
  Session::setWaitHook([] {
    if (auto& m = monitorSlot()) m->processQueue();
  });
  if (QCoreApplication::instance()) qAddPostRoutine(FinalizeSessionMonitor);
}

void FinalizeSessionMonitor() {
  Session::setWaitHook({});
  monitorSlot().reset();
}

void RegisterSession(Session* session) {
  if (session) monitor().Register(session);
}

void UnregisterSession(Session* session) {
  if (session && monitorSlot()) monitorSlot()->Unregister(session->serial());
}

void ReRegisterSession(Session* session) {
  UnregisterSession(session);
  RegisterSession(session);
}

void SetSessionMonitorUi(SessionMonitorUi ui) { monitor().setUi(std::move(ui)); }

void SetSessionMonitorDefaultUi(SessionMonitorUi ui) { g_defaultUi = std::move(ui); }

bool BlockedStatementHasEnded() { return monitorSlot() && monitorSlot()->askedStatementEnded(); }

void SetSessionMonitorListensInBackground(bool background) { monitor().setListensInBackground(background); }

int SessionMonitorListenerCount() { return monitorSlot() ? monitorSlot()->listenerCount() : 0; }

}  // namespace oxa
