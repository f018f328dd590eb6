// Opening a data set and fetching its rows on demand through a cursor of the session. A partial
// result left untouched for a while lets go of the server; so does one whose reading connection
// the server ends: the rows fetched stay, and the data set tells it is incomplete.
#include "db/DataSet_Imp.h"
#include "db/DbError.h"
#include "db/OpenAhead.h"
#include "db/SqlBinds.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>

namespace oxa::db {

namespace {

std::atomic<int> g_idleResultTimeout{10 * 60 * 1000};

}  // namespace

void DataSet::setIdleResultTimeout(int ms) { g_idleResultTimeout = ms; }
int DataSet::idleResultTimeout() { return g_idleResultTimeout; }

bool DataSet::allFetched() const { return d->cursor.allFetched; }
bool DataSet::incomplete() const { return d->cursor.incomplete; }

// ---------------------------------------------------------------------------------------------
// The cursor

namespace {
// The statement's text as the server gets it.
QByteArray statementText(const ParsedSql& parsed) {
  QByteArray text = parsed.text.trimmed();
  while (text.endsWith(';')) text = text.chopped(1).trimmed();
  return text;
}
}  // namespace

void openDataSetAhead(Session* session, const QString& sql, int readBuffer, bool statementReadOnly) {
  if (!session) return;
  const ParsedSql parsed = parseNamedBinds(sql);
  if (!parsed.names.isEmpty()) return;
  openCursorAhead(session, statementText(parsed), readBuffer, statementReadOnly);
}

std::shared_ptr<DataSetImp::OpenJob> DataSetImp::Cursor::prepare() {
  if (!s.session)
    throw DbError(QStringLiteral("Datasettet har ingen databasesesjon"), QStringLiteral("08003"),
                  ErrorCode::NotConnected);
  if (s.link.master) s.link.applyMasterValues(s.link.masterValues());
  auto job = std::make_shared<OpenJob>();
  const ParsedSql parsed = parseNamedBinds(s.sql);
  job->text = statementText(parsed);
  job->params.reserve(size_t(parsed.names.size()));
  for (const QString& n : parsed.names) {
    const Variable* var = nullptr;
    for (const Variable& v : s.vars)
      if (v.name == n) var = &v;
    if (!var) throw DbError(QStringLiteral("Variabelen :%1 er ikke deklarert").arg(n));
    job->params.push_back(bindVariant(var->value, var->type));
  }
  job->onDemand = !s.queryAll;
  job->readOnly = s.statementReadOnly;
  job->firstFetch = s.readBuffer;
  return job;
}

void DataSetImp::Cursor::run(Session* session, OpenJob& job) {
  if (!job.onDemand) {
    job.first = job.readOnly ? session->executeReadOnly(job.text, job.params) : session->execute(job.text, job.params);
    job.allFetched = true;
    return;
  }
  job.cursor = session->openCursor(job.text, job.params, job.firstFetch, job.readOnly, &job.first);
  job.allFetched = job.cursor == 0;
}

void DataSetImp::Cursor::takeOver(OpenJob& job) {
  openText = job.text;
  openParams = job.params;
  cursor = job.cursor;
  job.cursor = 0;
  allFetched = job.allFetched;
  incomplete = false;
  restartIdleTimer();
}

Result DataSetImp::Cursor::fetch(int rows) {
  Result r;
  bool exhausted = false;
  try {
    if (!cursor) throw DbError(QStringLiteral("Resultatet har ingen åpen markør"));
    r = s.session->fetchCursor(cursor, rows, &exhausted);
  } catch (const DbError& e) {
    // A cursor whose fetch failed cannot run again; keep what was fetched.
    cursor = 0;
    allFetched = true;
    if (idleTimer) idleTimer->stop();
    if (e.code() == ErrorCode::ResultLost) {
      markIncomplete(e.message());
      return {};
    }
    throw;
  }
  if (exhausted) {
    cursor = 0;
    allFetched = true;
  }
  restartIdleTimer();
  return r;
}

void DataSetImp::Cursor::close() noexcept {
  if (idleTimer) idleTimer->stop();
  if (!cursor) return;
  if (s.session) s.session->closeCursor(cursor);
  cursor = 0;
}

void DataSetImp::Cursor::restartIdleTimer() {
  if (!cursor) {
    if (idleTimer) idleTimer->stop();
    return;
  }
  if (!idleTimer) {
    idleTimer = new QTimer(&s.ds);
    idleTimer->setSingleShot(true);
    QObject::connect(idleTimer, &QTimer::timeout, &s.ds, [this] {
      if (!cursor || s.background.opening) return;
      close();
      markIncomplete(QStringLiteral("Resultatet har ligget urørt lenge og er ikke lenger koblet til databasen. "
                                    "Radene som er hentet vises, men resultatet er ufullstendig; søk på nytt for å se resten."));
    });
  }
  idleTimer->start(g_idleResultTimeout.load());
}

void DataSetImp::Cursor::markIncomplete(const QString& message) {
  allFetched = true;
  incomplete = true;
  Q_EMIT s.ds.resultIncomplete(message);
}

// ---------------------------------------------------------------------------------------------
// Opening, closing, fetching

void DataSet::open() {
  if (active()) return;
  d->checkNotOpening();
  if (d->hooks.beforeOpen) d->hooks.beforeOpen(*this);
  auto job = d->cursor.prepare();
  DataSetImp::Cursor::run(d->session, *job);
  d->install(*job, false);
}

void DataSetImp::openNow(bool quiet) {
  auto job = cursor.prepare();
  Cursor::run(session, *job);
  cursor.close();
  install(*job, quiet);
}

void DataSetImp::install(OpenJob& job, bool quiet) {
  clearRows();
  if (fields.setup(job.first)) writer.forgetTable();
  cursor.takeOver(job);
  rows.append(std::move(job.first));
  nav.cur = rows.empty() ? -1 : 0;
  nav.bof = true;
  nav.eof = rows.empty();
  state = DataSetState::Browse;
  lookups.invalidate();
  notifyReset();
  if (!disabled) Q_EMIT ds.stateChanged(state);
  if (!quiet && hooks.afterOpen) hooks.afterOpen(ds);
  scrolled();
}

void DataSetImp::clearRows() {
  rows.clear();
  cache.clear();
  edit.clear();
}

void DataSet::close() {
  if (!active()) return;
  d->checkNotOpening();
  if (d->hooks.beforeClose) d->hooks.beforeClose(*this);
  d->cursor.close();
  d->clearRows();
  d->state = DataSetState::Inactive;
  d->nav.cur = -1;
  d->nav.eof = d->nav.bof = true;
  d->cursor.allFetched = true;
  d->lookups.invalidate();
  d->notifyReset();
  if (!d->disabled) Q_EMIT stateChanged(d->state);
  if (d->hooks.afterClose) d->hooks.afterClose(*this);
  d->link.refreshDetails();
}

void DataSet::refresh() {
  d->checkActive();
  d->checkNotOpening();
  checkBrowseMode();
  if (updatesPending()) throw DbError(QStringLiteral("Datasettet har endringer som ikke er lagret"));
  const int old = d->nav.cur;
  disableControls();
  try {
    d->openNow(true);
    if (old > 0) d->nav.moveTo(old, true);
  } catch (...) {
    enableControls();
    throw;
  }
  d->pendingNotify = true;
  enableControls();
}

int DataSet::fetchMore(int rows) { return d->fetchMore(rows); }

int DataSetImp::fetchMore(int count) {
  checkActive();
  checkNotOpening();
  if (cursor.allFetched) return 0;
  Result r = cursor.fetch(count);
  const int got = r.rowCount();
  if (got > 0) {
    const int first = rows.count();
    if (!disabled) Q_EMIT ds.recordsAboutToBeInserted(first, first + got - 1);
    rows.append(std::move(r));
    lookups.invalidate();
    if (!disabled) Q_EMIT ds.recordsInserted(first, first + got - 1);
    else pendingNotify = true;
  }
  return got;
}

}  // namespace oxa::db
