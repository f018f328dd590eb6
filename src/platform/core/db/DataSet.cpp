#include "db/DataSet.h"
#include "db/AccessTexts.h"
#include "db/DataSetPrivate.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/SqlBinds.h"

#include <libpq-fe.h>

#include <QtCore/QLocale>
#include <QtCore/QMetaObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>

namespace oxa::db {

namespace {

// Sessions with an open running on a worker thread.
std::mutex g_busyMutex;
std::unordered_set<const Session*>& busySessions() {
  static std::unordered_set<const Session*> s;
  return s;
}

DataType typeOfVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
      return DataType::Integer;
    case QMetaType::Double: case QMetaType::Float: return DataType::Float;
    case QMetaType::QDate: case QMetaType::QDateTime: return DataType::Date;
    case QMetaType::QByteArray: return DataType::Blob;
    case QMetaType::Bool: return DataType::Boolean;
    case QMetaType::QVariantList: return DataType::IntegerArray;
    default: return DataType::Text;
  }
}

constexpr unsigned int DateOid = 1082;

std::atomic<int> g_idleResultTimeout{10 * 60 * 1000};

}  // namespace

QString normalisedName(QString name) {
  name = name.trimmed();
  if (name.startsWith(u':')) name.remove(0, 1);
  return name.toUpper();
}

QStringList splitNames(const QString& names) {
  QStringList out;
  for (const QString& part : names.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

QByteArray quotedIdentifier(const QString& name) {
  QString n = name;
  n.replace(u'"', QStringLiteral("\"\""));
  return '"' + n.toUtf8() + '"';
}

BoundValue bindVariant(const QVariant& value, DataType type) {
  // The shortest text that reads back as the same double, so a numeric column gets 0.1 and not
  // 0.1000000000000000055...
  if (type == DataType::Float && !value.isNull() && value.isValid() &&
      (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)) {
    BoundValue b;
    b.type = type;
    b.isNull = false;
    b.bytes = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return b;
  }
  return bindValue(value, type == DataType::Clob ? DataType::Text : type);
}

QString textOfValue(const QVariant& v, DataType type, unsigned int typeOid) {
  if (v.isNull() || !v.isValid()) return {};
  switch (type) {
    case DataType::Integer: return QString::number(v.toLongLong());
    case DataType::Float: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case DataType::Date: {
      QDateTime d = v.toDateTime();
      if (!d.isValid()) d = QDateTime(v.toDate(), QTime(0, 0));
      return d.toString(typeOid == DateOid ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case DataType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case DataType::Blob: return QString::fromUtf8(v.toByteArray());
    case DataType::IntegerArray: {
      QStringList parts;
      for (const QVariant& item : v.toList()) parts << QString::number(item.toLongLong());
      return u'{' + parts.join(u',') + u'}';
    }
    default: return v.toString();
  }
}

// ---------------------------------------------------------------------------------------------
// Field

int Field::displayWidth() const {
  if (m_width > 0) return m_width;
  switch (m_type) {
    case DataType::Integer: return 10;
    case DataType::Float: return 15;
    case DataType::Date: return m_typeOid == DateOid ? 10 : 19;
    case DataType::Boolean: return 5;
    case DataType::Blob: case DataType::Clob: return 10;
    default: return m_size > 0 ? std::min(m_size, 255) : 30;
  }
}

bool Field::isNull() const {
  const QVariant v = value();
  return v.isNull() || !v.isValid();
}

QVariant Field::value() const { return m_ds->currentValue(m_index); }

void Field::setValue(const QVariant& v) { m_ds->setFieldValue(*this, v, false); }

QString Field::asString() const {
  if (m_ds->m_applyValues || m_kind != FieldKind::Data || m_ds->m_cur < 0)
    return textOfValue(value(), m_type, m_typeOid);
  return m_ds->textAt(m_ds->m_cur, m_index);
}

qint64 Field::asInteger() const {
  const QVariant v = value();
  if (v.isNull() || !v.isValid()) return 0;
  if (m_type == DataType::Integer) return v.toLongLong();
  bool ok = false;
  const QString s = v.toString().trimmed();
  qint64 n = s.toLongLong(&ok);
  if (ok) return n;
  const double d = s.toDouble(&ok);
  if (!ok) throw DbError(QStringLiteral("'%1' er ikke et gyldig heltall").arg(s));
  return qint64(d);
}

double Field::asFloat() const {
  const QVariant v = value();
  if (v.isNull() || !v.isValid()) return 0.0;
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) throw DbError(QStringLiteral("'%1' er ikke et gyldig tall").arg(v.toString()));
  return d;
}

QDateTime Field::asDate() const {
  const QVariant v = value();
  if (v.isNull() || !v.isValid()) return {};
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  return v.toDateTime();
}

QByteArray Field::asBytes() const {
  const QVariant v = value();
  if (v.isNull() || !v.isValid()) return {};
  if (m_type == DataType::Blob) return v.toByteArray();
  return asString().toUtf8();
}

QVariant Field::oldValue() const {
  if (m_kind != FieldKind::Data || m_ds->m_cur < 0) return value();
  const auto& rec = m_ds->m_records[size_t(m_ds->m_cur)];
  return m_ds->originalValue(rec, m_index);
}

// ---------------------------------------------------------------------------------------------
// Construction, session, SQL, variables

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::DataSet(Session* session, QObject* parent) : QObject(parent) { setSession(session); }

DataSet::~DataSet() {
  if (m_worker.joinable()) {
    if (m_session) m_session->breakExecution();
    m_worker.join();
  }
  if (m_busyRegistered) {
    std::lock_guard lock(g_busyMutex);
    busySessions().erase(m_busySession);
    m_busyRegistered = false;
  }
  closeCursor();
  if (m_master) m_master->m_details.removeAll(QPointer<DataSet>(this));
}

void DataSet::setSession(Session* session) {
  if (m_session == session) return;
  checkNotOpening();
  close();
  if (m_session) disconnect(m_session, nullptr, this, nullptr);
  m_session = session;
}

void DataSet::setSql(const QString& sql) {
  checkNotOpening();
  close();
  m_sql = sql;
  m_table = TableInfo();
}

void DataSet::declareVariable(const QString& name, DataType type) {
  const QString n = normalisedName(name);
  for (Variable& v : m_vars)
    if (v.name == n) {
      v.type = type;
      return;
    }
  m_vars.push_back({n, type, {}});
}

void DataSet::setVariable(const QString& name, const QVariant& value) {
  const QString n = normalisedName(name);
  for (Variable& v : m_vars)
    if (v.name == n) {
      if (v.type == DataType::Unknown && value.isValid() && !value.isNull()) v.type = typeOfVariant(value);
      v.value = value;
      return;
    }
  m_vars.push_back({n, value.isValid() && !value.isNull() ? typeOfVariant(value) : DataType::Unknown, value});
}

QVariant DataSet::getVariable(const QString& name) const {
  const QString n = normalisedName(name);
  for (const Variable& v : m_vars)
    if (v.name == n) return v.value;
  throw DbError(QStringLiteral("Variabelen :%1 er ikke deklarert").arg(n));
}

bool DataSet::hasVariable(const QString& name) const {
  const QString n = normalisedName(name);
  return std::any_of(m_vars.begin(), m_vars.end(), [&](const Variable& v) { return v.name == n; });
}

void DataSet::deleteVariables() { m_vars.clear(); }

void DataSet::setCachedUpdates(bool on) {
  if (on == m_cached) return;
  if (!on && updatesPending())
    throw DbError(QStringLiteral("Datasettet har endringer som ikke er lagret"));
  m_cached = on;
}

void DataSet::setUpdatingTable(const QString& table) {
  m_updatingTable = table.trimmed();
  m_table = TableInfo();
}

void DataSet::setKeyFields(const QString& fields) {
  m_keyFieldNames = fields.trimmed();
  m_table = TableInfo();
}

void DataSet::setSequenceField(const QString& field, const QString& sequence) {
  m_sequenceField = field.trimmed();
  m_sequenceName = sequence.trimmed();
}

void DataSet::checkActive() const {
  if (!active()) throw DbError(QStringLiteral("Datasettet er ikke åpnet"));
}

void DataSet::checkNotOpening() const {
  if (m_opening) throw DbError(QStringLiteral("Datasettet åpnes i bakgrunnen"));
}

// ---------------------------------------------------------------------------------------------
// Opening

std::shared_ptr<DataSet::OpenJob> DataSet::prepareOpen() {
  if (!m_session)
    throw DbError(QStringLiteral("Datasettet har ingen databasesesjon"), QStringLiteral("08003"),
                  ErrorCode::NotConnected);
  if (m_master) {
    const QVariantList values = masterValues();
    applyMasterValues(values);
  }
  auto job = std::make_shared<OpenJob>();
  const ParsedSql parsed = parseNamedBinds(m_sql);
  QByteArray text = parsed.text.trimmed();
  while (text.endsWith(';')) text = text.chopped(1).trimmed();
  job->text = text;
  job->params.reserve(size_t(parsed.names.size()));
  for (const QString& n : parsed.names) {
    const Variable* var = nullptr;
    for (const Variable& v : m_vars)
      if (v.name == n) var = &v;
    if (!var) throw DbError(QStringLiteral("Variabelen :%1 er ikke deklarert").arg(n));
    job->params.push_back(bindVariant(var->value, var->type));
  }
  job->onDemand = !m_queryAll;
  job->readOnly = m_statementReadOnly;
  job->firstFetch = m_readBuffer;
  return job;
}

void DataSet::runOpen(Session* session, OpenJob& job) {
  if (!job.onDemand) {
    job.first = job.readOnly ? session->executeReadOnly(job.text, job.params) : session->execute(job.text, job.params);
    job.allFetched = true;
    return;
  }
  job.cursor = session->openCursor(job.text, job.params, job.firstFetch, job.readOnly, &job.first);
  job.allFetched = job.cursor == 0;
}

void DataSet::open() {
  if (active()) return;
  checkNotOpening();
  if (m_hooks.beforeOpen) m_hooks.beforeOpen(*this);
  auto job = prepareOpen();
  runOpen(m_session, *job);
  installOpen(*job, false);
}

void DataSet::installOpen(OpenJob& job, bool quiet) {
  clearRows();
  setupFields(job.first);
  m_openText = job.text;
  m_openParams = job.params;
  m_cursor = job.cursor;
  job.cursor = 0;
  m_allFetched = job.allFetched;
  m_incomplete = false;
  restartIdleTimer();
  appendBatch(std::move(job.first));
  m_cur = m_records.empty() ? -1 : 0;
  m_bof = true;
  m_eof = m_records.empty();
  m_state = DataSetState::Browse;
  invalidateLookups();
  notifyReset();
  if (!m_disabled) Q_EMIT stateChanged(m_state);
  if (!quiet && m_hooks.afterOpen) m_hooks.afterOpen(*this);
  scrolled();
}

void DataSet::clearRows() {
  m_batches.clear();
  m_records.clear();
  m_rowData.clear();
  m_freeRowData.clear();
  m_changeLog.clear();
  m_deleted.clear();
  m_editRecord = -1;
  m_buffer.clear();
  m_assigned.clear();
  m_modified = false;
}

void DataSet::setupFields(const Result& r) {
  PGresult* res = r.get();
  const int columns = r.columnCount();
  struct Col {
    int column;
    QString name;
    unsigned int oid;
  };
  std::vector<Col> cols;
  m_rowIdColumn = -1;
  for (int c = 0; c < columns; ++c) {
    const QString name = reportedColumnName(PQfname(res, c));
    // The row identity column of old statements is no field of its own.
    if (m_rowIdColumn < 0 && name.compare(u"ROWID", Qt::CaseInsensitive) == 0) {
      m_rowIdColumn = c;
      continue;
    }
    cols.push_back({c, name, PQftype(res, c)});
  }
  bool same = int(cols.size()) == m_dataFields;
  for (size_t i = 0; same && i < cols.size(); ++i)
    same = m_fields[i]->m_typeOid == cols[i].oid && m_fields[i]->m_resultName == PQfname(res, cols[i].column);
  if (!same) {
    std::vector<std::unique_ptr<Field>> extras;
    for (size_t i = size_t(m_dataFields); i < m_fields.size(); ++i) extras.push_back(std::move(m_fields[i]));
    m_fields.clear();
    QHash<QString, int> seen;
    for (const Col& c : cols) {
      // Two columns of one name get distinct field names, the second with _1 and so on.
      QString name = c.name;
      const int n = seen.value(name.toUpper(), 0);
      seen[c.name.toUpper()] = n + 1;
      if (n > 0) name = QStringLiteral("%1_%2").arg(c.name).arg(n);
      auto f = std::unique_ptr<Field>(new Field(this, name, FieldKind::Data, dataTypeForOid(c.oid)));
      m_fields.push_back(std::move(f));
    }
    m_dataFields = int(cols.size());
    for (auto& e : extras) m_fields.push_back(std::move(e));
    m_table = TableInfo();
  }
  for (size_t i = 0; i < cols.size(); ++i) {
    Field& f = *m_fields[i];
    const int c = cols[i].column;
    f.m_column = c;
    f.m_typeOid = cols[i].oid;
    f.m_tableOid = PQftable(res, c);
    f.m_tableColumn = PQftablecol(res, c);
    f.m_resultName = PQfname(res, c);
    const int mod = PQfmod(res, c);
    switch (f.m_typeOid) {
      case 1042: case 1043: f.m_size = mod >= 4 ? mod - 4 : 0; break;   // char(n), varchar(n)
      case 1700: f.m_size = mod >= 4 ? ((mod - 4) >> 16) & 0xffff : 0; break;  // numeric(p, s)
      default: f.m_size = PQfsize(res, c) > 0 ? PQfsize(res, c) : 0; break;
    }
  }
  reindexFields();
}

void DataSet::reindexFields() {
  m_fieldIndex.clear();
  for (size_t i = 0; i < m_fields.size(); ++i) {
    m_fields[i]->m_index = int(i);
    const QString key = m_fields[i]->m_name.toUpper();
    if (!m_fieldIndex.contains(key)) m_fieldIndex.insert(key, int(i));
  }
}

void DataSet::appendBatch(Result&& batch) {
  const int n = batch.rowCount();
  if (n == 0) return;
  const auto b = quint32(m_batches.size());
  m_batches.push_back(std::move(batch));
  const size_t need = m_records.size() + size_t(n);
  if (m_records.capacity() < need) m_records.reserve(std::max(need, m_records.capacity() * 2));
  for (int i = 0; i < n; ++i) m_records.push_back({b, quint32(i), -1, UpdateStatus::Unmodified, 0});
}

void DataSet::close() {
  if (!active()) return;
  checkNotOpening();
  if (m_hooks.beforeClose) m_hooks.beforeClose(*this);
  closeCursor();
  clearRows();
  m_state = DataSetState::Inactive;
  m_cur = -1;
  m_eof = m_bof = true;
  m_allFetched = true;
  invalidateLookups();
  notifyReset();
  if (!m_disabled) Q_EMIT stateChanged(m_state);
  if (m_hooks.afterClose) m_hooks.afterClose(*this);
  refreshDetails();
}

void DataSet::closeCursor() noexcept {
  if (m_idleTimer) m_idleTimer->stop();
  if (!m_cursor) return;
  if (m_session) m_session->closeCursor(m_cursor);
  m_cursor = 0;
}

void DataSet::setIdleResultTimeout(int ms) { g_idleResultTimeout = ms; }
int DataSet::idleResultTimeout() { return g_idleResultTimeout; }

void DataSet::restartIdleTimer() {
  if (!m_cursor) {
    if (m_idleTimer) m_idleTimer->stop();
    return;
  }
  if (!m_idleTimer) {
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
      if (!m_cursor || m_opening) return;
      closeCursor();
      markIncomplete(QStringLiteral("Resultatet har ligget urørt lenge og er ikke lenger koblet til databasen. "
                                    "Radene som er hentet vises, men resultatet er ufullstendig; søk på nytt for å se resten."));
    });
  }
  m_idleTimer->start(g_idleResultTimeout.load());
}

void DataSet::markIncomplete(const QString& message) {
  m_allFetched = true;
  m_incomplete = true;
  Q_EMIT resultIncomplete(message);
}

void DataSet::refresh() {
  checkActive();
  checkNotOpening();
  checkBrowseMode();
  if (updatesPending()) throw DbError(QStringLiteral("Datasettet har endringer som ikke er lagret"));
  const int old = m_cur;
  disableControls();
  try {
    auto job = prepareOpen();
    runOpen(m_session, *job);
    closeCursor();
    installOpen(*job, true);
    if (old > 0) moveTo(old, true);
  } catch (...) {
    enableControls();
    throw;
  }
  m_pendingNotify = true;
  enableControls();
}

int DataSet::fetchMore(int rows) {
  checkActive();
  checkNotOpening();
  if (m_allFetched) return 0;
  Result r;
  bool exhausted = false;
  try {
    if (!m_cursor) throw DbError(QStringLiteral("Resultatet har ingen åpen markør"));
    r = m_session->fetchCursor(m_cursor, rows, &exhausted);
  } catch (const DbError& e) {
    // A cursor whose fetch failed cannot run again; keep what was fetched.
    m_cursor = 0;
    m_allFetched = true;
    if (m_idleTimer) m_idleTimer->stop();
    if (e.code() == ErrorCode::ResultLost) {
      markIncomplete(e.message());
      return 0;
    }
    throw;
  }
  const int got = r.rowCount();
  if (exhausted) {
    m_cursor = 0;
    m_allFetched = true;
  }
  restartIdleTimer();
  if (got > 0) {
    const int first = recordCount();
    if (!m_disabled) Q_EMIT recordsAboutToBeInserted(first, first + got - 1);
    appendBatch(std::move(r));
    invalidateLookups();
    if (!m_disabled) Q_EMIT recordsInserted(first, first + got - 1);
    else m_pendingNotify = true;
  }
  return got;
}

// ---------------------------------------------------------------------------------------------
// Background open

bool DataSet::isSessionBusy(const Session* session) {
  std::lock_guard lock(g_busyMutex);
  return busySessions().count(session) > 0;
}

void DataSet::openInBackground(BackgroundOpenDone done) {
  if (!m_session)
    throw DbError(QStringLiteral("Datasettet har ingen databasesesjon"), QStringLiteral("08003"),
                  ErrorCode::NotConnected);
  checkNotOpening();
  {
    std::lock_guard lock(g_busyMutex);
    if (busySessions().count(m_session) > 0)
      throw DbError(QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
    busySessions().insert(m_session);
  }
  m_busyRegistered = true;
  m_busySession = m_session;
  std::shared_ptr<OpenJob> job;
  try {
    close();
    if (m_hooks.beforeOpen) m_hooks.beforeOpen(*this);
    job = prepareOpen();
  } catch (...) {
    std::lock_guard lock(g_busyMutex);
    busySessions().erase(m_busySession);
    m_busyRegistered = false;
    throw;
  }
  job->done = std::move(done);
  if (m_worker.joinable()) m_worker.join();
  m_opening = true;
  Session* session = m_session;
  m_worker = std::thread([this, session, job] {
    try {
      runOpen(session, *job);
    } catch (const DbError& e) {
      job->failed = true;
      job->databaseError = true;
      job->message = e.message();
      job->code = e.code();
    } catch (const std::exception& e) {
      job->failed = true;
      job->message = QString::fromUtf8(e.what());
    }
    // The rest belongs to the data set's own thread.
    QMetaObject::invokeMethod(this, [this, job] { finishBackgroundOpen(job); }, Qt::QueuedConnection);
  });
}

void DataSet::finishBackgroundOpen(std::shared_ptr<OpenJob> job) {
  if (m_worker.joinable()) m_worker.join();
  m_opening = false;
  if (!job->failed) {
    try {
      installOpen(*job, false);
    } catch (const DbError& e) {
      job->failed = true;
      job->databaseError = true;
      job->message = e.message();
      job->code = e.code();
    } catch (const std::exception& e) {
      // Whatever fails while the rows are taken in (an open hook, a view of the rows) is
      // reported as the outcome, so that the caller always hears the open end.
      job->failed = true;
      job->message = QString::fromUtf8(e.what());
    }
  }
  BackgroundOpenResult result;
  result.failed = job->failed;
  result.databaseError = job->databaseError;
  result.message = job->message;
  result.code = job->code;
  // The session stays busy until the caller has seen the outcome, so a new open started from
  // inside the callback is refused as any other.
  struct Release {
    DataSet* ds;
    ~Release() {
      std::lock_guard lock(g_busyMutex);
      busySessions().erase(ds->m_busySession);
      ds->m_busyRegistered = false;
    }
  } release{this};
  if (job->done) job->done(*this, result);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void DataSet::checkBrowseMode() {
  if (!active()) return;
  for (DataSet* d : details()) d->checkBrowseMode();
  if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
    if (m_modified) post();
    else cancel();
  }
}

bool DataSet::moveTo(int record, bool fetchIfNeeded) {
  checkActive();
  checkNotOpening();
  checkBrowseMode();
  if (fetchIfNeeded)
    while (record >= recordCount() && !m_allFetched) fetchMore(std::max(m_readBuffer, record - recordCount() + 1));
  if (m_records.empty()) {
    m_cur = -1;
    return false;
  }
  record = std::clamp(record, 0, recordCount() - 1);
  if (record == m_cur) return false;
  m_cur = record;
  scrolled();
  return true;
}

void DataSet::first() {
  checkActive();
  moveTo(0, false);
  m_bof = true;
  m_eof = m_records.empty();
}

void DataSet::last() {
  checkActive();
  checkBrowseMode();
  fetchAll();
  moveTo(recordCount() - 1, false);
  m_eof = true;
  m_bof = m_records.empty();
}

void DataSet::next() {
  checkActive();
  checkNotOpening();
  checkBrowseMode();
  if (m_cur + 1 < recordCount() || (!m_allFetched && fetchMore(m_readBuffer) > 0)) {
    ++m_cur;
    m_bof = m_eof = false;
    scrolled();
  } else {
    m_eof = true;
  }
}

void DataSet::prior() {
  checkActive();
  checkNotOpening();
  checkBrowseMode();
  if (m_cur > 0) {
    --m_cur;
    m_bof = m_eof = false;
    scrolled();
  } else {
    m_bof = true;
  }
}

int DataSet::moveBy(int distance) {
  checkActive();
  checkBrowseMode();
  const int from = m_cur;
  int target = m_cur + distance;
  if (distance > 0)
    while (target >= recordCount() && !m_allFetched) fetchMore(std::max(m_readBuffer, target - recordCount() + 1));
  const bool pastEnd = target >= recordCount();
  const bool beforeStart = target < 0;
  moveTo(target, false);
  m_eof = pastEnd || m_records.empty();
  m_bof = beforeStart || m_records.empty();
  return m_cur - from;
}

void DataSet::setRecNo(int record) {
  moveTo(record, true);
  m_eof = m_bof = m_records.empty();
}

QByteArray DataSet::bookmark() const {
  if (m_cur < 0) return {};
  const quint64 id = recordId(m_records[size_t(m_cur)]);
  QByteArray b(12, '\0');
  memcpy(b.data(), &id, 8);
  const qint32 hint = m_cur;
  memcpy(b.data() + 8, &hint, 4);
  return b;
}

int DataSet::recordOfBookmark(const QByteArray& bookmark) const {
  if (bookmark.size() != 12) return -1;
  quint64 id;
  qint32 hint;
  memcpy(&id, bookmark.constData(), 8);
  memcpy(&hint, bookmark.constData() + 8, 4);
  if (hint >= 0 && hint < recordCount() && recordId(m_records[size_t(hint)]) == id) return hint;
  // Inserts and deletes move records by a few places; look near the old place first.
  const int n = recordCount();
  for (int d = 1; d < n; ++d) {
    const int a = hint - d, b = hint + d;
    if (a < 0 && b >= n) break;
    if (a >= 0 && a < n && recordId(m_records[size_t(a)]) == id) return a;
    if (b >= 0 && b < n && recordId(m_records[size_t(b)]) == id) return b;
  }
  return -1;
}

bool DataSet::bookmarkValid(const QByteArray& bookmark) const { return recordOfBookmark(bookmark) >= 0; }

void DataSet::gotoBookmark(const QByteArray& bookmark) {
  const int r = recordOfBookmark(bookmark);
  if (r < 0) throw DbError(QStringLiteral("Fant ikke posten igjen"));
  moveTo(r, false);
  m_eof = m_bof = false;
}

// The text a value is matched by in locate and lookup.
QString DataSet::matchText(const QVariant& v, const Field& f) const {
  if (v.isNull() || !v.isValid()) return QString();
  return textOfValue(v, f.dataType() == DataType::Clob ? DataType::Text : f.dataType(), f.typeOid());
}

bool DataSet::locate(const QString& fields, const QVariantList& values, LocateOptions options) {
  checkActive();
  const QStringList names = splitNames(fields);
  if (names.size() != values.size()) throw DbError(QStringLiteral("Feil antall verdier for søk i datasettet"));
  std::vector<const Field*> fs;
  QStringList wanted;
  for (int i = 0; i < names.size(); ++i) {
    const Field& f = fieldByName(names[i]);
    fs.push_back(&f);
    QVariant v = values[i];
    if (!(options & (CaseInsensitive | PartialKey))) {
      try {
        v = normalise(v, f);
      } catch (const DbError&) {
        return false;  // no record can hold a value that is no value of the type
      }
    }
    wanted << (v.isNull() || !v.isValid() ? QString() : matchText(v, f));
  }
  const Qt::CaseSensitivity cs = options & CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
  for (int r = 0;; ++r) {
    if (r >= recordCount()) {
      if (m_allFetched || fetchMore(std::max(m_readBuffer, 100)) == 0) return false;
    }
    bool match = true;
    for (size_t i = 0; match && i < fs.size(); ++i) {
      const QVariant v = valueAt(r, fs[i]->index());
      const bool isNull = v.isNull() || !v.isValid();
      if (wanted[int(i)].isNull()) {
        match = isNull;
      } else if (isNull) {
        match = false;
      } else {
        const QString have = matchText(v, *fs[i]);
        match = options & PartialKey ? have.startsWith(wanted[int(i)], cs)
                                     : have.compare(wanted[int(i)], cs) == 0;
      }
    }
    if (match) {
      moveTo(r, false);
      m_eof = m_bof = false;
      return true;
    }
  }
}

int DataSet::findRecord(const QString& fields, const QVariantList& values) {
  if (!active()) return -1;
  const QStringList names = splitNames(fields);
  if (names.isEmpty() || names.size() != values.size()) return -1;
  std::vector<const Field*> fs;
  for (const QString& n : names) fs.push_back(&fieldByName(n));
  fetchAll();
  const QString key = names.join(u';').toUpper();
  auto it = m_lookupIndex.find(key);
  if (it == m_lookupIndex.end()) {
    QHash<QString, int> index;
    for (int r = recordCount() - 1; r >= 0; --r) {
      QStringList parts;
      for (const Field* f : fs) parts << matchText(valueAt(r, f->index()), *f);
      index.insert(parts.join(QChar(0x1f)), r);
    }
    it = m_lookupIndex.insert(key, index);
  }
  QStringList parts;
  for (size_t i = 0; i < fs.size(); ++i) {
    QVariant v = values[int(i)];
    try {
      v = normalise(v, *fs[i]);
    } catch (const DbError&) {
      return -1;
    }
    parts << matchText(v, *fs[i]);
  }
  return it->value(parts.join(QChar(0x1f)), -1);
}

QVariant DataSet::lookup(const QString& fields, const QVariantList& values, const QString& resultField) {
  const int r = findRecord(fields, values);
  if (r < 0) return {};
  return valueAt(r, fieldByName(resultField).index());
}

void DataSet::invalidateLookups() { m_lookupIndex.clear(); }

void DataSet::enableControls() {
  if (m_disabled > 0) --m_disabled;
  if (m_disabled == 0 && m_pendingNotify) {
    m_pendingNotify = false;
    Q_EMIT aboutToBeReset();
    Q_EMIT reset();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentChanged(m_cur);
    refreshDetails();
  }
}

void DataSet::notifyReset() {
  if (m_disabled) {
    m_pendingNotify = true;
    return;
  }
  Q_EMIT aboutToBeReset();
  Q_EMIT reset();
}

void DataSet::scrolled() {
  if (m_disabled) {
    m_pendingNotify = true;
  } else {
    Q_EMIT currentChanged(m_cur);
    refreshDetails();
  }
  if (m_hooks.afterScroll) m_hooks.afterScroll(*this);
}

void DataSet::setState(DataSetState s) {
  if (m_state == s) return;
  m_state = s;
  if (m_disabled) m_pendingNotify = true;
  else Q_EMIT stateChanged(s);
}

void DataSet::valuesChanged(int record) {
  invalidateLookups();
  if (m_disabled) {
    m_pendingNotify = true;
    return;
  }
  if (record >= 0 && record < recordCount()) Q_EMIT recordChanged(record);
  if (record == m_cur) refreshDetails();
}

// ---------------------------------------------------------------------------------------------
// Fields and values

Field* DataSet::field(int index) const {
  return index >= 0 && index < fieldCount() ? m_fields[size_t(index)].get() : nullptr;
}

Field* DataSet::findField(const QString& name) const {
  const int i = m_fieldIndex.value(name.trimmed().toUpper(), -1);
  return i >= 0 ? m_fields[size_t(i)].get() : nullptr;
}

Field& DataSet::fieldByName(const QString& name) const {
  Field* f = findField(name);
  if (!f) throw DbError(QStringLiteral("Feltet %1 finnes ikke i datasettet").arg(name.trimmed().toUpper()));
  return *f;
}

QStringList DataSet::fieldNames() const {
  QStringList out;
  for (const auto& f : m_fields) out << f->m_name;
  return out;
}

Field* DataSet::addExtraField(const QString& name, FieldKind kind, DataType type) {
  if (findField(name)) throw DbError(QStringLiteral("Feltet %1 finnes fra før").arg(name.toUpper()));
  auto f = std::unique_ptr<Field>(new Field(this, name.trimmed(), kind, type));
  Field* raw = f.get();
  m_fields.push_back(std::move(f));
  reindexFields();
  if (m_editRecord >= 0) {
    m_buffer.append(QVariant());
    m_assigned.push_back(false);
  }
  if (active()) notifyReset();
  return raw;
}

Field* DataSet::addLookupField(const QString& name, const QString& keyFields, DataSet* lookupDataSet,
                               const QString& lookupKeyFields, const QString& resultField, DataType type) {
  if (!lookupDataSet) throw DbError(QStringLiteral("Oppslagsfeltet %1 mangler datasett").arg(name.toUpper()));
  if (splitNames(keyFields).size() != splitNames(lookupKeyFields).size())
    throw DbError(QStringLiteral("Oppslagsfeltet %1 har ulikt antall nøkkelfelt").arg(name.toUpper()));
  Field* f = addExtraField(name, FieldKind::Lookup, type);
  f->m_keyFields = keyFields;
  f->m_lookupKeys = lookupKeyFields;
  f->m_lookupResult = resultField;
  f->m_lookupDs = lookupDataSet;
  return f;
}

Field* DataSet::addCalculatedField(const QString& name, DataType type, Field::Calculation calc) {
  Field* f = addExtraField(name, FieldKind::Calculated, type);
  f->m_calc = std::move(calc);
  f->m_readOnly = bool(f->m_calc);
  return f;
}

int DataSet::resultColumnOfField(int field) const {
  if (field < 0 || field >= m_dataFields) return -1;
  // The ROWID column is read but makes no field: the fields after it sit one column further on.
  return field + (m_rowIdColumn >= 0 && m_rowIdColumn <= field ? 1 : 0);
}

QString DataSet::rowId() const {
  if (m_cur < 0 || m_rowIdColumn < 0) return {};
  const Record& rec = m_records[size_t(m_cur)];
  if (rec.batch == NoBatch) return {};
  PGresult* res = m_batches[rec.batch].get();
  return QString::fromUtf8(PQgetvalue(res, int(rec.row), m_rowIdColumn));
}

QVariant DataSet::decoded(const Record& rec, int field) const {
  if (rec.batch == NoBatch) return {};
  const Field& f = *m_fields[size_t(field)];
  PGresult* res = m_batches[rec.batch].get();
  const int row = int(rec.row);
  if (PQgetisnull(res, row, f.m_column)) return {};
  const DataType t = f.m_type == DataType::Clob ? DataType::Text : f.m_type;
  return valueFromText(PQgetvalue(res, row, f.m_column), PQgetlength(res, row, f.m_column), t);
}

QVariant DataSet::originalValue(const Record& rec, int field) const {
  return originalValue(rec, rowDataOf(rec), field);
}

QVariant DataSet::originalValue(const Record& rec, const RowData* d, int field) const {
  if (d && !d->base.isEmpty()) return d->base[field];
  return decoded(rec, field);
}

BoundValue DataSet::originalBind(const Record& rec, int field) const {
  return originalBind(rec, rowDataOf(rec), field);
}

BoundValue DataSet::originalBind(const Record& rec, const RowData* d, int field) const {
  const Field& f = *m_fields[size_t(field)];
  if (d && !d->base.isEmpty()) return bindFor(d->base[field], f);
  BoundValue b;
  b.type = DataType::Unknown;  // the server's own text of the value, typed by the column it meets
  if (rec.batch == NoBatch) return b;
  PGresult* res = m_batches[rec.batch].get();
  if (PQgetisnull(res, int(rec.row), f.m_column)) return b;
  b.isNull = false;
  b.bytes = QByteArray(PQgetvalue(res, int(rec.row), f.m_column), PQgetlength(res, int(rec.row), f.m_column));
  return b;
}

QVariant DataSet::storedValue(int record, int field) const {
  const Record& rec = m_records[size_t(record)];
  if (field >= m_dataFields) {
    if (rec.data < 0) return {};
    const QVariantList& extra = m_rowData[size_t(rec.data)].extra;
    const int i = field - m_dataFields;
    return i < extra.size() ? extra[i] : QVariant();
  }
  if (rec.data >= 0) {
    const RowData& d = m_rowData[size_t(rec.data)];
    if (!d.pending.isEmpty()) return d.pending[field];
    if (!d.base.isEmpty()) return d.base[field];
  }
  return decoded(rec, field);
}

QVariant DataSet::valueAt(int record, int field) const {
  if (record < 0 || record >= recordCount() || field < 0 || field >= fieldCount()) return {};
  const Field& f = *m_fields[size_t(field)];
  if (f.m_kind == FieldKind::Lookup) return lookupValueAt(record, f);
  if (f.m_kind == FieldKind::Calculated && f.m_calc) return f.m_calc(*this, record);
  if (record == m_editRecord) return m_buffer[field];
  return storedValue(record, field);
}

QVariant DataSet::currentValue(int field) const {
  if (m_applyValues) {
    const Field& f = *m_fields[size_t(field)];
    if (f.m_kind == FieldKind::Data && field < m_applyValues->size()) return (*m_applyValues)[field];
  }
  return m_cur >= 0 ? valueAt(m_cur, field) : QVariant();
}

QString DataSet::textAt(int record, int field) const {
  if (record < 0 || record >= recordCount() || field < 0 || field >= fieldCount()) return {};
  const Field& f = *m_fields[size_t(field)];
  const Record& rec = m_records[size_t(record)];
  if (f.m_kind != FieldKind::Data || record == m_editRecord || rec.data >= 0 || rec.batch == NoBatch)
    return textOfValue(valueAt(record, field), f.m_type, f.m_typeOid);
  // Straight from the fetched text, without a variant on the way.
  PGresult* res = m_batches[rec.batch].get();
  const int row = int(rec.row);
  if (PQgetisnull(res, row, f.m_column)) return {};
  const char* text = PQgetvalue(res, row, f.m_column);
  const int len = PQgetlength(res, row, f.m_column);
  switch (f.m_type) {
    case DataType::Boolean: return len > 0 && text[0] == 't' ? QStringLiteral("1") : QStringLiteral("0");
    case DataType::Blob: return QString::fromUtf8(valueFromText(text, len, DataType::Blob).toByteArray());
    default: return QString::fromUtf8(text, len);
  }
}

bool DataSet::isNullAt(int record, int field) const {
  if (record < 0 || record >= recordCount() || field < 0 || field >= fieldCount()) return true;
  const Field& f = *m_fields[size_t(field)];
  const Record& rec = m_records[size_t(record)];
  if (f.m_kind == FieldKind::Data && record != m_editRecord && rec.data < 0 && rec.batch != NoBatch)
    return PQgetisnull(m_batches[rec.batch].get(), int(rec.row), f.m_column);
  const QVariant v = valueAt(record, field);
  return v.isNull() || !v.isValid();
}

QVariant DataSet::lookupValueAt(int record, const Field& f) const {
  DataSet* other = f.m_lookupDs.data();
  if (!other) return {};
  QVariantList keys;
  for (const QString& k : splitNames(f.m_keyFields)) {
    const Field* kf = findField(k);
    if (!kf) return {};
    const QVariant v = valueAt(record, kf->index());
    if (v.isNull() || !v.isValid()) return {};
    keys << v;
  }
  try {
    return other->lookup(f.m_lookupKeys, keys, f.m_lookupResult);
  } catch (const DbError&) {
    return {};  // shown empty, as a key without a match is
  }
}

QVariant DataSet::normalise(const QVariant& v, const Field& f) const {
  if (!v.isValid() || v.isNull()) return {};
  const bool isText = v.typeId() == QMetaType::QString;
  const QString s = isText ? v.toString() : QString();
  // The old server stored an empty string as NULL; the program relies on it.
  if (isText && s.isEmpty()) return {};
  switch (f.m_type) {
    case DataType::Integer: {
      if (!isText) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok) return QVariant(n);
      }
      bool ok = false;
      const QString t = (isText ? s : v.toString()).trimmed();
      const qlonglong n = t.toLongLong(&ok);
      if (ok) return QVariant(n);
      const qlonglong m = QLocale::system().toLongLong(t, &ok);
      if (ok) return QVariant(m);
      throw DbError(QStringLiteral("'%1' er ikke et gyldig heltall").arg(t));
    }
    case DataType::Float: {
      bool ok = false;
      if (!isText) {
        const double d = v.toDouble(&ok);
        if (ok) return QVariant(d);
      }
      const QString t = (isText ? s : v.toString()).trimmed();
      double d = t.toDouble(&ok);
      if (!ok) d = QLocale::system().toDouble(t, &ok);
      if (!ok) throw DbError(QStringLiteral("'%1' er ikke et gyldig tall").arg(t));
      return QVariant(d);
    }
    case DataType::Date: {
      if (v.typeId() == QMetaType::QDateTime) return v;
      if (v.typeId() == QMetaType::QDate) return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
      const QString t = v.toString().trimmed();
      QDateTime d = QDateTime::fromString(t.left(19), Qt::ISODate);
      if (!d.isValid()) d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      if (!d.isValid()) d = QDateTime(QDate::fromString(t.left(10), Qt::ISODate), QTime(0, 0));
      if (!d.isValid()) d = QLocale::system().toDateTime(t, QLocale::ShortFormat);
      if (!d.isValid()) d = QDateTime(QLocale::system().toDate(t, QLocale::ShortFormat), QTime(0, 0));
      if (!d.isValid()) throw DbError(QStringLiteral("'%1' er ikke en gyldig dato").arg(t));
      return QVariant(d);
    }
    case DataType::Boolean: {
      if (!isText) return QVariant(v.toBool());
      const QString t = s.trimmed().toLower();
      if (t == u"1" || t == u"t" || t == u"true" || t == u"j" || t == u"y") return QVariant(true);
      if (t == u"0" || t == u"f" || t == u"false" || t == u"n") return QVariant(false);
      throw DbError(QStringLiteral("'%1' er ikke en gyldig boolsk verdi").arg(s));
    }
    case DataType::Blob: return QVariant(v.toByteArray());
    case DataType::IntegerArray: return QVariant(v.toList());
    default: return QVariant(isText ? s : v.toString());
  }
}

BoundValue DataSet::bindFor(const QVariant& v, const Field& f) const {
  // Columns shown as text that are of some other type (uuid, json, an enum...) take the value
  // untyped, so the server reads it as the column's own type.
  if (f.m_type == DataType::Text && f.m_typeOid != 25 && f.m_typeOid != 1042 && f.m_typeOid != 1043 && f.m_typeOid != 0)
    return bindVariant(v, DataType::Unknown);
  return bindVariant(v, f.m_type);
}

// ---------------------------------------------------------------------------------------------
// Master-detail

void DataSet::setMaster(DataSet* master, const QStringList& masterFields, const QStringList& detailVariables) {
  if (masterFields.size() != detailVariables.size())
    throw DbError(QStringLiteral("Ulikt antall masterfelt og detaljvariabler"));
  for (DataSet* m = master; m; m = m->master())
    if (m == this) throw DbError(QStringLiteral("Et datasett kan ikke være sin egen master"));
  if (m_master) m_master->m_details.removeAll(QPointer<DataSet>(this));
  m_master = master;
  m_masterFields = masterFields;
  m_detailVariables = detailVariables;
  m_followedOnce = false;
  if (master) master->m_details.append(QPointer<DataSet>(this));
}

QList<DataSet*> DataSet::details() const {
  QList<DataSet*> out;
  for (const QPointer<DataSet>& d : m_details)
    if (d) out << d.data();
  return out;
}

QList<DataSet*> DataSet::allDetails() const {
  QList<DataSet*> out;
  QList<const DataSet*> todo{this};
  while (!todo.isEmpty()) {
    const DataSet* ds = todo.takeFirst();
    for (DataSet* d : ds->details())
      if (!out.contains(d)) {
        out << d;
        todo << d;
      }
  }
  return out;
}

QVariantList DataSet::masterValues() const {
  QVariantList out;
  DataSet* m = m_master.data();
  for (const QString& name : m_masterFields) {
    if (!m || !m->active() || m->m_cur < 0) {
      out << QVariant();
      continue;
    }
    out << m->fieldByName(name).value();
  }
  return out;
}

void DataSet::applyMasterValues(const QVariantList& values) {
  DataSet* m = m_master.data();
  for (int i = 0; i < m_detailVariables.size(); ++i) {
    const Field* mf = m ? m->findField(m_masterFields[i]) : nullptr;
    const QString n = normalisedName(m_detailVariables[i]);
    if (!hasVariable(n)) declareVariable(n, mf ? mf->dataType() : DataType::Unknown);
    for (Variable& v : m_vars)
      if (v.name == n && v.type == DataType::Unknown && mf) v.type = mf->dataType();
    setVariable(n, values.value(i));
  }
  m_lastMasterValues = values;
  m_followedOnce = true;
}

void DataSet::followMaster() {
  if (!m_master || m_opening) return;
  const QVariantList values = masterValues();
  if (m_followedOnce && values == m_lastMasterValues) return;
  if (!active()) {
    applyMasterValues(values);
    return;
  }
  // Open again for the master's new row, without passing through an empty state of our own
  // details in between.
  if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) cancel();
  if (m_hooks.beforeOpen) m_hooks.beforeOpen(*this);
  auto job = prepareOpen();
  runOpen(m_session, *job);
  closeCursor();
  installOpen(*job, false);
}

void DataSet::refreshDetails() {
  for (DataSet* d : details()) d->followMaster();
}

void DataSet::setDetailDefaults() {
  if (!m_master) return;
  const QVariantList values = masterValues();
  for (int i = 0; i < m_detailVariables.size(); ++i) {
    Field* f = findField(normalisedName(m_detailVariables[i]));
    if (f && f->m_kind == FieldKind::Data) setFieldValue(*f, values.value(i), true);
  }
}

}  // namespace oxa::db
