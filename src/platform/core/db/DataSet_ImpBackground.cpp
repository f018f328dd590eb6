// Opening a data set on a worker thread while the window stays responsive. At most one such open
// runs per session; the session is busy until the caller has heard how it ended.
#include "db/DataSet_Imp.h"
#include "db/DbError.h"
#include "db/OpenAhead.h"

#include <QtCore/QMetaObject>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThreadPool>

#include <mutex>
#include <unordered_set>

namespace oxa::db {

namespace {

// Sessions with an open running on a worker thread, by their serials: an open that ends after its
// session has gone must not leave a later session at the same address busy, nor free it.
std::mutex g_busyMutex;
std::unordered_set<quint64>& busySessions() {
  static std::unordered_set<quint64> s;
  return s;
}

void noteFailure(DataSetImp::OpenJob& job, const std::exception& e) {
  job.failed = true;
  if (const auto* db = dynamic_cast<const DbError*>(&e)) {
    job.databaseError = true;
    job.message = db->message();
    job.code = db->code();
  } else {
    job.message = QString::fromUtf8(e.what());
  }
}

// The threads that opens run on. They are kept for the next open: starting a thread for each one
// cost a millisecond before the statement even left. An open may wait long on the server, so a
// busy pool makes a thread more rather than queueing the open behind another window's search.
QThreadPool& workers() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(256);
    p->setExpiryTimeout(60 * 1000);
    return p;
  }();
  return *pool;
}

}  // namespace

bool DataSet::isSessionBusy(const Session* session) { return DataSetImp::Background::isSessionBusy(session); }

bool DataSet::isOpeningInBackground() const { return d->background.opening; }

void DataSet::openInBackground(BackgroundOpenDone done) { d->background.start(std::move(done)); }

bool DataSetImp::Background::isSessionBusy(const Session* session) {
  std::lock_guard lock(g_busyMutex);
  return session && busySessions().count(session->serial()) > 0;
}

void DataSetImp::Background::releaseSession() noexcept {
  std::lock_guard lock(g_busyMutex);
  busySessions().erase(m_busySerial);
  m_busyRegistered = false;
}

void DataSetImp::Background::start(DataSet::BackgroundOpenDone done) {
  if (!s.session)
    throw DbError(QStringLiteral("Datasettet har ingen databasesesjon"), QStringLiteral("08003"),
                  ErrorCode::NotConnected);
  s.checkNotOpening();
  {
    std::lock_guard lock(g_busyMutex);
    if (busySessions().count(s.session->serial()) > 0)
      throw DbError(QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
    busySessions().insert(s.session->serial());
  }
  m_busyRegistered = true;
  m_busySerial = s.session->serial();
  std::shared_ptr<OpenJob> job;
  try {
    s.ds.close();
    if (s.hooks.beforeOpen) s.hooks.beforeOpen(s.ds);
    job = s.cursor.prepare();
  } catch (...) {
    releaseSession();
    throw;
  }
  job->done = std::move(done);
  awaitWorker();
  opening = true;
  if (job->onDemand && job->params.empty() && openAheadPending(s.session, job->text, job->firstFetch, job->readOnly)) {
    // Its statement is on its way already: its answer is taken in here when it comes, without a
    // thread to start and to hear back from.
    m_awaited = job;
    m_answer = new QSocketNotifier(openAheadSocket(s.session), QSocketNotifier::Read, &s.ds);
    QObject::connect(m_answer, &QSocketNotifier::activated, &s.ds, [this] { takeAhead(); });
    // It may be in already; the caller hears the outcome from the event loop all the same.
    QMetaObject::invokeMethod(
        &s.ds, [this] { takeAhead(); }, Qt::QueuedConnection);
    return;
  }
  runOnWorker(std::move(job));
}

void DataSetImp::Background::runOnWorker(std::shared_ptr<OpenJob> job) {
  Session* session = s.session;
  DataSet* ds = &s.ds;
  auto task = std::make_shared<std::packaged_task<void()>>([this, ds, session, job] {
    try {
      Cursor::run(session, *job);
    } catch (const std::exception& e) {
      noteFailure(*job, e);
    }
    // The rest belongs to the data set's own thread.
    QMetaObject::invokeMethod(
        ds, [this, job] { finish(job); }, Qt::QueuedConnection);
  });
  m_worker = task->get_future();
  workers().start([task] { (*task)(); });
}

void DataSetImp::Background::awaitWorker() noexcept {
  if (!m_worker.valid()) return;
  m_worker.wait();
  m_worker = std::future<void>();
}

void DataSetImp::Background::takeAhead() {
  if (!m_awaited || !openAheadArrived(s.session)) return;
  delete m_answer;
  m_answer = nullptr;
  std::shared_ptr<OpenJob> job = std::move(m_awaited);
  // Something let it go meanwhile: the statement runs as any other, on the worker.
  if (!openAheadPending(s.session, job->text, job->firstFetch, job->readOnly)) {
    runOnWorker(std::move(job));
    return;
  }
  try {
    Cursor::run(s.session, *job);
  } catch (const std::exception& e) {
    noteFailure(*job, e);
  }
  finish(std::move(job));
}

void DataSetImp::Background::finish(std::shared_ptr<OpenJob> job) {
  awaitWorker();
  opening = false;
  if (!job->failed) {
    try {
      s.install(*job, false);
    } catch (const std::exception& e) {
      // Whatever fails while the rows are taken in (an open hook, a view of the rows) is
      // reported as the outcome, so that the caller always hears the open end.
      noteFailure(*job, e);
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
    Background* b;
    ~Release() { b->releaseSession(); }
  } release{this};
  if (job->done) job->done(s.ds, result);
}

void DataSetImp::Background::stop() noexcept {
  if (m_awaited) {
    delete m_answer;
    m_answer = nullptr;
    m_awaited.reset();
    cancelOpenAhead(s.session);
  }
  if (m_worker.valid()) {
    if (s.session) s.session->breakExecution();
    awaitWorker();
  }
  if (m_busyRegistered) releaseSession();
}

}  // namespace oxa::db
