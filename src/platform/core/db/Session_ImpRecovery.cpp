// A connection the server ended: the error that tells the user what was lost, the register of
// lost sessions and connecting them again, and the cheap check whether the connection is there.
// Apart because recovery cuts across every other unit and is easiest to trust when read alone.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/Session_Imp.h"

#include <algorithm>

#include <QtCore/QPointer>

#include <poll.h>

namespace oxa::db {

using namespace session_imp;

namespace {

std::mutex g_lostMutex;

std::vector<QPointer<Session>>& lostSessions() {
  static std::vector<QPointer<Session>> s;
  return s;
}

}  // namespace

void Session::Imp::ensureConnected() {
  if (!conn)
    throw DbError(QStringLiteral("Ikke koblet til databasen"), QStringLiteral("08003"), ErrorCode::NotConnected);
  if (PQstatus(conn) == CONNECTION_OK) changeWasPending = transactionOpen();
}

void Session::Imp::raiseConnectionError() {
  const QString msg = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
  ++transactionNumber;
  {
    std::lock_guard lock(g_lostMutex);
    auto& lost = lostSessions();
    lost.erase(std::remove_if(lost.begin(), lost.end(), [this](const QPointer<Session>& p) { return !p || p == &q; }),
               lost.end());
    lost.emplace_back(&q);
  }
  // The client library's own text (English) comes last, for whoever looks into it.
  QString text = QStringLiteral("Forbindelsen til databasen er brutt.\n");
  text += changeWasPending
              ? QStringLiteral("Endringer som ikke var lagret (siden forrige lagring), ble IKKE lagret i databasen.")
              : QStringLiteral("Ingen ulagrede endringer gikk tapt.");
  if (!msg.isEmpty()) text += QStringLiteral("\n\n") + msg;
  throw DbError(text, QStringLiteral("08006"), ErrorCode::ConnectionLost);
}

bool Session::connectionLost() const { return d->conn && PQstatus(d->conn) != CONNECTION_OK; }

bool Session::lostWithChanges() const { return connectionLost() && d->changeWasPending; }

void Session::reconnect() {
  std::lock_guard lock(d->mutex);
  dropReadsSent();
  d->ensureIdle();
  d->dropAllReaders();
  {
    std::lock_guard cl(d->cancelMutex);
    if (PGcancel* c = d->cancel.exchange(nullptr)) PQfreeCancel(c);
  }
  if (d->conn) PQfinish(d->conn);
  d->conn = nullptr;
  d->statements.reset();
  m_backendPid = -1;
  ++d->transactionNumber;
  try {
    d->connectNow();
  } catch (...) {
    if (d->conn) {
      PQfinish(d->conn);
      d->conn = nullptr;
    }
    throw;
  }
  {
    std::lock_guard lost(g_lostMutex);
    auto& l = lostSessions();
    l.erase(std::remove_if(l.begin(), l.end(), [this](const QPointer<Session>& p) { return !p || p == this; }),
            l.end());
  }
  Q_EMIT reconnected();
  if (m_onChange) m_onChange(this);
}

int Session::reconnectLostSessions() {
  std::vector<QPointer<Session>> lost;
  {
    std::lock_guard lock(g_lostMutex);
    lost = lostSessions();
  }
  int n = 0;
  for (const QPointer<Session>& s : lost)
    if (s && s->connectionLost()) {
      s->reconnect();
      ++n;
    }
  return n;
}

void Session::Imp::raiseResultLost() {
  throw DbError(QStringLiteral(
                    "Forbindelsen som leste resultatet ble avsluttet av databasen. "
                    "Radene som er hentet vises, men resultatet er ufullstendig; søk på nytt for å se resten."),
                QStringLiteral("08006"), ErrorCode::ResultLost);
}

bool Session::checkConnection() {
  std::lock_guard lock(d->mutex);
  if (!d->conn || PQstatus(d->conn) != CONNECTION_OK) return false;
  // Reads sent and not yet taken are answered on the connection: it is there.
  if (d->sentReads) return true;
  // Nothing has come since the last answer: a server that ends the connection says so first.
  // Taking the answer to a read's end on its way may have taken what came after it off the
  // socket too: then a statement tells.
  if (!settleReadEnd(d->conn)) {
    pollfd p{PQsocket(d->conn), POLLIN, 0};
    if (poll(&p, 1, 0) == 0) return true;
  }
  try {
    d->runBare("select 1");
    return true;
  } catch (const DbError&) {
    return false;
  }
}

}  // namespace oxa::db
