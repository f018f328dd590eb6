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
#include <exception>

namespace oxa::db {

namespace {

// Opens data sets in three steps: prepare gathers the text and bind values in a job, run reads
// from the server, and install replaces the rows shown. With the job kept apart, a failed read
// leaves the old rows in place, and several data sets can read together before they are installed.
// Further rows come through fetchMore until the cursor is exhausted, fails or is closed by the
// idle timer. A cursor of 0 means that none is held. The timeout here, ten minutes in
// milliseconds, is shared by the data sets.
std::atomic<int> g_idleResultTimeout{10 * 60 * 1000};

}  // namespace

// A timer already running keeps its old time; the new one counts from its next restart.
void DataSet::setIdleResultTimeout(int ms) { g_idleResultTimeout = ms; }
int DataSet::idleResultTimeout() { return g_idleResultTimeout; }

bool DataSet::allFetched() const { return d->cursor.allFetched; }
quint64 DataSet::readCount() const { return d->reads; }
bool DataSet::incomplete() const { return d->cursor.incomplete; }

// ---------------------------------------------------------------------------------------------
// The cursor

namespace {
// The statement's text as the server gets it.
QByteArray statementText(const ParsedSql& parsed) {
  // Blanks and semicolons at the end go even when mixed: "select 1; ;" becomes "select 1".
  QByteArray text = parsed.text.trimmed();
  while (text.endsWith(';')) text = text.chopped(1).trimmed();
  return text;
}
}  // namespace

void openDataSetAhead(Session* session, const QString& sql, int readBuffer, bool statementReadOnly,
                      const QString& schema) {
  if (!session) return;
  const ParsedSql parsed = parseNamedBinds(sql);
  // A statement with binds needs values that are not at hand here, so it is not opened ahead.
  if (!parsed.names.isEmpty()) return;
  openCursorAhead(session, statementText(parsed), readBuffer, statementReadOnly, schema);
}

std::shared_ptr<DataSetImp::OpenJob> DataSetImp::Cursor::prepare() {
  if (!s.session)
    throw DbError(QStringLiteral("Datasettet har ingen databasesesjon"), QStringLiteral("08003"),
                  ErrorCode::NotConnected);
  // Done before the binding loop, so that the variables are bound with the master's current
  // values.
  if (s.link.master) s.link.applyMasterValues(s.link.masterValues());
  auto job = std::make_shared<OpenJob>();
  // Parsed again only when the SQL has changed. Qt holds a null string equal to an empty one, so
  // without isNull() an empty statement would pass as already parsed.
  if (parsedSql.isNull() || parsedSql != s.sql) {
    parsed = parseNamedBinds(s.sql);
    parsedText = statementText(parsed);
    parsedSql = s.sql;
  }
  job->text = parsedText;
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

// Touches the session and the job but no data set, so a failure here leaves what is shown alone.
void DataSetImp::Cursor::run(Session* session, OpenJob& job) {
  if (!job.onDemand) {
    job.first = job.readOnly ? session->executeReadOnly(job.text, job.params) : session->execute(job.text, job.params);
    job.allFetched = true;
    return;
  }
  job.cursor = session->openCursor(job.text, job.params, job.firstFetch, job.readOnly, &job.first);
  // No cursor back means that the first fetch held the whole result.
  job.allFetched = job.cursor == 0;
}

// Overwrites the cursor held so far, so a caller replacing an open result must close that one
// first.
void DataSetImp::Cursor::takeOver(OpenJob& job) {
  openText = job.text;
  openParams = job.params;
  cursor = job.cursor;
  // The cursor has one owner at a time; from here it is the data set's.
  job.cursor = 0;
  allFetched = job.allFetched;
  incomplete = false;
  restartIdleTimer();
}

// Gives an empty result when the server has lost the cursor, after the signal has told of it;
// other failures are thrown.
Result DataSetImp::Cursor::fetch(int rows) {
  Result r;
  bool exhausted = false;
  if (!fetched([&] { r = s.session->fetchCursor(cursor, rows, &exhausted); })) return {};
  if (exhausted) {
    cursor = 0;
    allFetched = true;
  }
  restartIdleTimer();
  return r;
}

std::vector<Result> DataSetImp::Cursor::fetchRest() {
  std::vector<Result> parts;
  if (!fetched([&] { parts = s.session->fetchCursorRest(cursor); })) return {};
  cursor = 0;
  allFetched = true;
  restartIdleTimer();
  return parts;
}

bool DataSetImp::Cursor::fetched(const std::function<void()>& read) {
  try {
    // Thrown inside the try, so that a missing cursor ends in the same state as a failed fetch.
    if (!cursor) throw DbError(QStringLiteral("Resultatet har ingen åpen markør"));
    read();
    return true;
  } catch (const DbError& e) {
    // A cursor whose fetch failed cannot run again; keep what was fetched.
    cursor = 0;
    // Keeps fetchMore() from trying the dead cursor again.
    allFetched = true;
    if (idleTimer) idleTimer->stop();
    if (e.code() == ErrorCode::ResultLost) {
      markIncomplete(e.message());
      return false;
    }
    throw;
  }
}

// Leaves allFetched as it is, so a caller that keeps the rows must set it; otherwise fetchMore()
// would ask for a cursor that is gone.
void DataSetImp::Cursor::close() noexcept {
  if (idleTimer) idleTimer->stop();
  if (!cursor) return;
  if (s.session) s.session->closeCursor(cursor);
  cursor = 0;
}

// Called after an open and after successful fetches, so the time runs from the last read.
void DataSetImp::Cursor::restartIdleTimer() {
  if (!cursor) {
    if (idleTimer) idleTimer->stop();
    return;
  }
  if (!idleTimer) {
    // The data set is the timer's parent, and Qt deletes it along with the data set.
    idleTimer = new QTimer(&s.ds);
    idleTimer->setSingleShot(true);
    QObject::connect(idleTimer, &QTimer::timeout, &s.ds, [this] {
      if (!cursor || s.background.opening) return;
      close();
      markIncomplete(
          QStringLiteral("Resultatet har ligget urørt lenge og er ikke lenger koblet til databasen. "
                         "Radene som er hentet vises, men resultatet er ufullstendig; søk på nytt for å se resten."));
    });
  }
  idleTimer->start(g_idleResultTimeout.load());
}

void DataSetImp::Cursor::markIncomplete(const QString& message) {
  allFetched = true;
  incomplete = true;
  // Sent after both flags are set, so that a slot asking the data set gets the new answer.
  Q_EMIT s.ds.resultIncomplete(message);
}

// ---------------------------------------------------------------------------------------------
// Opening, closing, fetching

void DataSet::open() {
  if (active()) return;
  d->checkNotOpening();
  // Runs before prepare(), so the hook can still change the SQL or the variables.
  if (d->hooks.beforeOpen) d->hooks.beforeOpen(*this);
  auto job = d->cursor.prepare();
  DataSetImp::Cursor::run(d->session, *job);
  d->install(*job, false);
}

void DataSet::openTogether(const QList<DataSet*>& dataSets) { openTogether(dataSets, false); }

void DataSet::reopenTogether(const QList<DataSet*>& dataSets) { openTogether(dataSets, true); }

// Opens in rounds, masters before details. Null entries and duplicates are left out, and so are
// open data sets unless they are to be read again.
void DataSet::openTogether(const QList<DataSet*>& dataSets, bool again) {
  std::vector<DataSetImp*> sets;
  for (DataSet* ds : dataSets)
    if (ds && (again || !ds->active()) && std::find(sets.begin(), sets.end(), ds->d.get()) == sets.end())
      sets.push_back(ds->d.get());
  // A detail reads with its master's values: it waits for a master of the list to be open.
  while (!sets.empty()) {
    std::vector<DataSetImp*> ready, later;
    for (DataSetImp* s : sets) {
      bool waits = false;
      // Looks at the whole chain of masters, so a detail's detail also waits for a master two
      // steps up: M, its detail D and D's detail G take three rounds, whatever their order in the
      // list.
      for (DataSet* m = s->link.master.data(); m && !waits; m = m->master())
        waits = std::find(sets.begin(), sets.end(), m->d.get()) != sets.end();
      (waits ? later : ready).push_back(s);
    }
    // An active data set takes the other branch even when alone, as open() would return at once.
    if (ready.size() == 1 && !ready.front()->active()) {
      ready.front()->ds.open();
    } else {
      // A loop of its own, so that a refusal comes before any edit of this round is cancelled or
      // any hook has run.
      for (DataSetImp* s : ready) s->checkNotOpening();
      for (DataSetImp* s : ready) {
        // Read again as a detail is for its master's next row, and its details with it, as after
        // a close.
        if (s->editing()) s->ds.cancel();
        if (s->active()) s->link.forgetFollowed();
        if (s->hooks.beforeOpen) s->hooks.beforeOpen(s->ds);
      }
      DataSetImp::openAll(ready, false);
    }
    sets = std::move(later);
  }
}

void DataSetImp::openAll(const std::vector<DataSetImp*>& sets, bool quiet) {
  std::vector<std::shared_ptr<OpenJob>> jobs;
  jobs.reserve(sets.size());
  // Those before one that fails open as they would have, one after the other; its error is raised.
  const auto openEarlier = [&](size_t count, bool run) {
    for (size_t i = 0; i < count; ++i) {
      if (run) Cursor::run(sets[i]->session, *jobs[i]);
      sets[i]->cursor.close();
      sets[i]->install(*jobs[i], quiet);
    }
  };
  for (size_t i = 0; i < sets.size(); ++i) {
    try {
      jobs.push_back(sets[i]->cursor.prepare());
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      openEarlier(i, true);
      std::rethrow_exception(failure);
    }
  }

  // The reads of each session together; those that could not be, and the rest, one by one.
  std::vector<bool> read(sets.size(), false);
  for (size_t i = 0; i < sets.size(); ++i) {
    Session* session = sets[i]->session;
    if (read[i] || !jobs[i]->onDemand || !session) continue;
    std::vector<size_t> group;
    std::vector<Session::Read> reads;
    for (size_t j = i; j < sets.size(); ++j)
      if (!read[j] && jobs[j]->onDemand && sets[j]->session == session) {
        group.push_back(j);
        reads.push_back({jobs[j]->text, jobs[j]->params, jobs[j]->firstFetch});
      }
    std::vector<Result> results;
    // When the session declines, the next turn tries again without the first one: after 0, 1, 2
    // comes 1, 2. What is left unread goes to the loop below.
    if (group.size() < 2 || !session->readTogether(reads, &results)) continue;
    for (size_t k = 0; k < group.size(); ++k) {
      OpenJob& job = *jobs[group[k]];
      job.first = std::move(results[k]);
      job.cursor = 0;
      // A result read this way is taken as whole, with no cursor to fetch more from.
      job.allFetched = true;
      read[group[k]] = true;
    }
  }
  for (size_t i = 0; i < sets.size(); ++i) {
    if (read[i]) continue;
    try {
      Cursor::run(sets[i]->session, *jobs[i]);
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      openEarlier(i, false);
      std::rethrow_exception(failure);
    }
  }
  for (size_t i = 0; i < sets.size(); ++i) {
    try {
      // The old cursor is closed only now that the new reads have succeeded.
      sets[i]->cursor.close();
      sets[i]->install(*jobs[i], quiet);
    } catch (...) {
      // These jobs still own their cursors, as no data set has taken them over.
      for (size_t j = i + 1; j < sets.size(); ++j)
        if (jobs[j]->cursor && sets[j]->session) sets[j]->session->closeCursor(jobs[j]->cursor);
      throw;
    }
  }
}

void DataSetImp::openNow(bool quiet) {
  auto job = cursor.prepare();
  Cursor::run(session, *job);
  // Closed after the read, so that a failed one leaves the old rows and their cursor usable.
  cursor.close();
  install(*job, quiet);
}

void DataSetImp::install(OpenJob& job, bool quiet) {
  ++reads;
  clearRows();
  // Has to see the result before it is moved into the rows below.
  if (fields.setup(job.first)) writer.forgetTable();
  cursor.takeOver(job);
  rows.append(std::move(job.first));
  showRows(quiet);
}

void DataSetImp::showNoRows() {
  cursor.close();
  clearRows();
  // With no cursor behind the empty result, fetchMore() must find nothing left to fetch.
  cursor.allFetched = true;
  cursor.incomplete = false;
  showRows(false);
}

// Starts on the first record, or at -1 with both bof and eof set when there is none. Quiet leaves
// out the afterOpen hook; the signals and scrolled() still come.
void DataSetImp::showRows(bool quiet) {
  nav.cur = rows.empty() ? -1 : 0;
  nav.bof = true;
  nav.eof = rows.empty();
  state = DataSetState::Browse;
  tellWork();
  lookups.invalidate();
  notifyReset();
  if (!disabled) Q_EMIT ds.stateChanged(state);
  if (!quiet && hooks.afterOpen) hooks.afterOpen(ds);
  scrolled();
}

// Drops pending cached changes and the open edit without writing them, so a caller that must keep
// them has to check first.
void DataSetImp::clearRows() {
  rows.clear();
  cache.clear();
  edit.clear();
}

void DataSet::close() {
  if (!active()) return;
  d->checkNotOpening();
  // Nothing has been changed yet, so a hook that throws keeps the data set open.
  if (d->hooks.beforeClose) d->hooks.beforeClose(*this);
  d->cursor.close();
  d->clearRows();
  d->state = DataSetState::Inactive;
  d->tellWork();
  d->nav.cur = -1;
  d->nav.eof = d->nav.bof = true;
  d->cursor.allFetched = true;
  d->lookups.invalidate();
  d->notifyReset();
  if (!d->disabled) Q_EMIT stateChanged(d->state);
  if (d->hooks.afterClose) d->hooks.afterClose(*this);
  // Comes last, when the details can see that their master is closed.
  d->link.refreshDetails();
}

void DataSet::refresh() {
  d->checkActive();
  d->checkNotOpening();
  checkBrowseMode();
  // Installing the new result clears the cache, which would lose these changes.
  if (updatesPending()) throw DbError(QStringLiteral("Datasettet har endringer som ikke er lagret"));
  const int old = d->nav.cur;
  disableControls();
  try {
    d->openNow(true);
    // The place is kept by row number, not by key, so another record may be current afterwards.
    // Row 0 needs no move, as showRows() starts there.
    if (old > 0) d->nav.moveTo(old, true);
  } catch (...) {
    // Evens out disableControls() on the failing path too.
    enableControls();
    throw;
  }
  d->pendingNotify = true;
  enableControls();
}

int DataSet::fetchMore(int rows) { return d->fetchMore(rows); }

// A positive count fetches up to that many rows, zero or less fetches the rest. The answer is the
// number of rows added, which is 0 when the result was lost.
int DataSetImp::fetchMore(int count) {
  checkActive();
  checkNotOpening();
  if (cursor.allFetched) return 0;
  std::vector<Result> parts;
  if (count > 0) parts.push_back(cursor.fetch(count));
  else parts = cursor.fetchRest();
  int got = 0;
  for (const Result& r : parts) got += r.rowCount();
  if (got > 0) {
    const int first = rows.count();
    // Announced before the rows change, with both ends included: 50 rows after 100 are 100 to 149.
    if (!disabled) Q_EMIT ds.recordsAboutToBeInserted(first, first + got - 1);
    // Room for all the parts at once: grown part by part, the records of a large rest were copied
    // a dozen times, each time into memory the system had to hand out anew.
    rows.reserveMore(size_t(got));
    for (Result& r : parts) rows.append(std::move(r));
    lookups.invalidate();
    if (!disabled) Q_EMIT ds.recordsInserted(first, first + got - 1);
    else pendingNotify = true;
  }
  return got;
}

}  // namespace oxa::db
