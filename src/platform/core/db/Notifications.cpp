#include "db/Notifications.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <libpq-fe.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <chrono>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace oxa::db {

namespace {
// Item kinds dbms_pipe reports for the next item of a received message (its own numbering:
// 9 number, 11 text, 12 date, 13 timestamp).
constexpr int PipeItemNone = 0;
constexpr int PipeItemNumber = 9;

QByteArray quotedChannel(const QString& name) {
  QString n = name;
  n.replace(u'"', QStringLiteral("\"\""));
  return '"' + n.toUtf8() + '"';
}
}  // namespace

NotificationListener::NotificationListener(const Session& logonFrom, Kind kind, QStringList names, Handler handler,
                                           Delivery delivery)
    : m_kind(kind),
      m_names(std::move(names)),
      m_handler(std::move(handler)),
      m_delivery(delivery),
      m_logonDatabase(logonFrom.logonDatabase()),
      m_session(std::make_unique<Session>()) {
  m_session->setLogonUsername(logonFrom.logonUsername());
  m_session->setLogonPassword(logonFrom.logonPassword());
  m_session->setLogonDatabase(logonFrom.logonDatabase());
  m_session->setModuleName(QStringLiteral("oxa listener"));
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake >= 0) m_session->setProperty("notificationWakeFd", m_wake);
}

NotificationListener::~NotificationListener() {
  stop();
  if (m_wake >= 0) close(m_wake);
}

// A stop of an earlier run is forgotten.
static void drain(int fd) {
  eventfd_t value;
  if (fd >= 0) eventfd_read(fd, &value);
}

void NotificationListener::start() {
  if (m_thread.joinable()) return;
  drain(m_wake);
  m_stop = false;
  m_lost = false;
  listen();
  if (m_kind == Kind::Alert) {
    m_thread = std::thread([this] { runAlerts(); });
  } else {
    m_thread = std::thread([this] { runPipes(); });
  }
}

void NotificationListener::startInBackground(std::function<void(const QString& message)> onFailure) {
  if (m_thread.joinable()) return;
  drain(m_wake);
  m_stop = false;
  m_lost = false;
  m_thread = std::thread([this, onFailure = std::move(onFailure)] {
    try {
      listen();
    } catch (const DbError& e) {
      if (onFailure) onFailure(e.message());
      m_lost = true;
      return;
    }
    if (m_stop) return;
    if (m_kind == Kind::Alert) runAlerts();
    else runPipes();
  });
}

void NotificationListener::listen() {
  if (!m_session->isConnected()) m_session->logOn();
  if (m_kind == Kind::Alert)
    for (const QString& n : m_names) m_session->executeRaw("LISTEN " + quotedChannel(n));
}

void NotificationListener::stop() {
  if (!m_thread.joinable()) return;
  m_stop = true;
  // A pipe wait is a statement, which the cancel ends at once. An alert wait sleeps on the
  // connection's socket until the server sends something, and on the eventfd, which wakes it here:
  // a cancel request would cost the server a process of its own, and the program's end would wait
  // for it.
  if (m_kind == Kind::Pipe) m_session->breakExecution();
  else if (m_wake >= 0) eventfd_write(m_wake, 1);
  m_thread.join();
  m_session->logOff();
}

void NotificationListener::deliver(const QString& name, const QVariantList& items) {
  if (!m_handler) return;
  if (m_delivery == Delivery::ListenerThread || !QCoreApplication::instance()) {
    m_handler(name, items);
    return;
  }
  Handler h = m_handler;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [h, name, items] { h(name, items); }, Qt::QueuedConnection);
}

void NotificationListener::runAlerts() {
  // Named, so that the process's threads show which one waits for alerts.
  pthread_setname_np(pthread_self(), "oxa listener");
  while (!m_stop) {
    std::vector<std::pair<QString, QString>> got;
    // Without an eventfd (the system refused one) the wait looks now and then whether to stop.
    if (!m_session->waitForNotifications(m_wake >= 0 ? -1 : 200, &got)) {
      m_lost = true;  // the connection is gone: whoever started the listener starts a new one
      break;
    }
    if (m_stop) break;
    for (const auto& [name, payload] : got) {
      deliver(name, QVariantList{payload});
      // A handler that asked the database opened a transaction; notifications wait for its end.
      try {
        m_session->commit();
      } catch (const DbError&) {
      }
    }
  }
}

void NotificationListener::runPipes() {
  Query receive(m_session.get());
  receive.setSql(QStringLiteral("select dbms_pipe.receive_message(:pipe, 1) as status"));
  receive.declareVariable(QStringLiteral("pipe"), DataType::Text);
  Query nextType(m_session.get());
  nextType.setSql(QStringLiteral("select dbms_pipe.next_item_type()"));
  Query unpackText(m_session.get());
  unpackText.setSql(QStringLiteral("select dbms_pipe.unpack_message_text()"));
  Query unpackNumber(m_session.get());
  unpackNumber.setSql(QStringLiteral("select dbms_pipe.unpack_message_number()"));

  bool reported = false;
  while (!m_stop) {
    for (const QString& pipe : m_names) {
      if (m_stop) break;
      try {
        receive.setVariable(QStringLiteral("pipe"), pipe);
        receive.execute();
        if (receive.fieldAsInteger(0) != 0) {  // time-out: nothing arrived
          m_session->commit();
          continue;
        }
        QVariantList items;
        for (;;) {
          nextType.execute();
          const int type = int(nextType.fieldAsInteger(0));
          if (type == PipeItemNone) break;
          if (type == PipeItemNumber) {
            unpackNumber.execute();
            items << unpackNumber.field(0);
          } else {
            unpackText.execute();
            items << unpackText.fieldAsString(0);
          }
        }
        m_session->commit();
        deliver(pipe, items);
      } catch (const DbError& e) {
        if (m_stop) return;
        if (e.code() == ErrorCode::ConnectionLost || e.code() == ErrorCode::NotConnected) {
          m_lost = true;
          return;
        }
        // A cancelled or failed wait: tried again after a pause (a lasting error must not spin),
        // the pipe keeps its messages.
        if (e.code() != ErrorCode::Cancelled) {
          if (!reported) qWarning("Lesing fra databaserøret feilet: %s", qUtf8Printable(e.message()));
          reported = true;
          for (int i = 0; i < 10 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    }
  }
}

}  // namespace oxa::db
