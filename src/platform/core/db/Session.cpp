// The session as its callers see it: its results, its life from construction to destruction, the
// data sets that work through it and its clones. Each concern of the connection lives in a unit
// of its own (Session_Imp*.cpp), sharing the private declarations of Session_Imp.h.
#include "db/Session.h"
#include "db/DbError.h"
#include "db/OpenAhead.h"
#include "db/Session_Imp.h"

namespace oxa::db {

using namespace session_imp;

Result::Result(PGresult* r) : m_res(r), m_rows(PQntuples(r)), m_columns(PQnfields(r)) {}

Result& Result::operator=(Result&& o) noexcept {
  if (this != &o) {
    if (m_res) PQclear(m_res);
    m_res = o.m_res;
    m_rows = o.m_rows;
    m_columns = o.m_columns;
    o.m_res = nullptr;
    o.m_rows = o.m_columns = 0;
  }
  return *this;
}

Result::~Result() {
  if (m_res) PQclear(m_res);
}

std::string_view Result::text(int row, int col) const {
  if (row < 0 || row >= m_rows || col < 0 || col >= m_columns) return {};
  const int length = PQgetlength(m_res, row, col);
  // libpq gives a NULL as an empty text: only an empty one needs asking which it is.
  if (length == 0 && PQgetisnull(m_res, row, col)) return {};
  return {PQgetvalue(m_res, row, col), size_t(length)};
}

unsigned int Result::typeOid(int col) const { return col >= 0 && col < m_columns ? PQftype(m_res, col) : 0; }

int Result::rowsProcessed() const {
  if (!m_res) return 0;
  const char* t = PQcmdTuples(m_res);
  return (t && *t) ? atoi(t) : 0;
}

Session::Session(QObject* parent) : QObject(parent), d(std::make_unique<Imp>(*this)) {}

QList<DataSet*> Session::dataSets() const {
  const std::lock_guard lock(d->dataSetsMutex);
  return d->dataSets;
}

void Session::Imp::addDataSet(DataSet* dataSet) {
  {
    const std::lock_guard lock(dataSetsMutex);
    dataSets.append(dataSet);
  }
  dataSetWorkChanged();
}

void Session::Imp::removeDataSet(DataSet* dataSet) {
  {
    const std::lock_guard lock(dataSetsMutex);
    dataSets.removeOne(dataSet);
  }
  dataSetWorkChanged();
}

Session::~Session() {
  cancelOpenAhead(this);
  try {
    logOff();
  } catch (const DbError&) {
    // A session that can no longer commit has nothing left to save; the connection goes anyway.
  }
  d->dropAllReaders();
  if (d->conn) {
    PQfinish(d->conn);
    d->conn = nullptr;
  }
  if (PGcancel* c = d->cancel.exchange(nullptr)) PQfreeCancel(c);
}

QByteArray Session::uniqueName(const char* prefix) {
  std::lock_guard lock(d->mutex);
  return QByteArray(prefix) + QByteArray::number(++d->nameCounter);
}

void Session::copySettingsTo(Session& target) const {
  target.m_user = m_user;
  target.m_password = m_password;
  target.m_database = m_database;
  target.m_beforeLogOn = m_beforeLogOn;
  target.m_afterLogOn = m_afterLogOn;
  target.m_onChange = m_onChange;
  target.m_threadSafe = m_threadSafe;
  target.m_moduleName = m_moduleName;
}

std::unique_ptr<Session> Session::clone(QObject* parent) const {
  auto s = std::make_unique<Session>(parent);
  copySettingsTo(*s);
  if (isConnected()) {
    d->captureSettings();
    s->d->searchPath = d->searchPath;
    s->d->roles = d->roles;
    s->d->rolesSet = d->rolesSet;
    s->logOn();
  }
  return s;
}

quint64 Session::nextSerial() {
  static std::atomic<quint64> last{0};
  return ++last;
}

}  // namespace oxa::db
