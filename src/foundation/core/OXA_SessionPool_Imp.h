#pragma once

#include "OXA_DOABasis_Imp.h"
#include "OXA_SessionPool.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace oxa {

// The ready sessions of one source session (the main session of a user). A child of the source:
// it goes with it. Take, GiveBack and Stop are called on the source's thread; one worker thread
// logs sessions on and makes returned ones clean.
class TOxaSessionPool : public QObject {
 public:
  TOxaSessionPool(oxa::db::Session* source, int size);
  ~TOxaSessionPool() override;

  static TOxaSessionPool* Find(oxa::db::Session* source);
  // The pool of session's user: session's own, or the one of a source with the same logon (a
  // window's session is a clone of its user's main session).
  static TOxaSessionPool* FindForUser(oxa::db::Session* session);

  // A session of the source's logon with its current roles and schema: a ready one when there is
  // one (or one being made ready), else a clone logged on here.
  std::unique_ptr<oxa::db::Session> Take();
  // A window is done with the session: kept when clean and there is room, else logged off.
  void GiveBack(std::unique_ptr<oxa::db::Session> session);
  int ReadyCount() const;
  bool WaitForReady(int count, int timeoutMs);
  // Prepares no more and logs off every session held.
  void Stop();

  // The job session, with the current schema and roles of requester's session: the one kept from
  // the last job when there is one, else a clone of requester logged on here. On the source's
  // thread; raises what the logon raises.
  std::unique_ptr<oxa::db::Session> TakeJob(oxa::db::Session* requester);
  // A job is done with it: kept for the next job when clean and no other is kept, else logged off.
  void GiveBackJob(std::unique_ptr<oxa::db::Session> session);
  bool JobSessionWaiting() const { return m_job != nullptr; }
  // What ran on the source's connection from activity before to after left its settings as they
  // were: when they were read at before, they still hold at after.
  void SettingsUntouched(quint64 before, quint64 after);

 private:
  struct Entry {
    std::unique_ptr<oxa::db::Session> session;
    quint64 generation = 0;
  };
  void takeBack(std::unique_ptr<oxa::db::Session> session);
  void refreshSettings();
  void forgetReady(std::unique_lock<std::mutex>& lock);
  void run();
  bool prepare(oxa::db::Session& session, const TOxaSessionSettings& settings);
  bool makeClean(oxa::db::Session& session, const TOxaSessionSettings& settings);
  void discard(std::unique_ptr<oxa::db::Session> session);
  void deleteDiscarded();
  bool wantsMore() const;

  oxa::db::Session* m_source;
  const quint64 m_sourceSerial;  // the registry's key: a later session at the same address is another
  const int m_size;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  // Guarded by m_mutex:
  std::unique_ptr<oxa::db::Session> m_logon;  // never connected: the source's logon and handlers
  TOxaSessionSettings m_settings;
  bool m_known = false;       // the source is logged on and its settings were read
  quint64 m_generation = 0;   // counts changes of the source's logon and settings
  std::deque<Entry> m_ready;  // the most recently given back first
  std::deque<Entry> m_returned;
  std::vector<std::unique_ptr<oxa::db::Session>> m_discarded;  // logged off, deleted on our thread
  int m_working = 0;                                           // sessions the worker has in hand
  bool m_paused = false;                                       // a logon failed: no more until a window asks again
  bool m_stopping = false;
  std::chrono::steady_clock::time_point m_lastTake;
  // On the source's thread only: the source's own-connection activity when its settings were last
  // read with no transaction open; none when they must be read at the next hand-out.
  std::optional<quint64> m_settingsReadAt;
  std::thread m_worker;
  std::vector<std::unique_ptr<oxa::db::Session>> m_givenBack;  // ours, taken in once the loop comes round
  // On the source's thread only: the job session between two jobs, its roles and schema, and the
  // time it may wait for the next job.
  std::unique_ptr<oxa::db::Session> m_job;
  TOxaSessionSettings m_jobSettings;
  QTimer m_jobIdle;
};

// Services over the job session: the session goes back to the pool with the services.
class TOxaJobDBServices : public TOXADOADBServices {
 public:
  TOxaJobDBServices(std::unique_ptr<oxa::db::Session> session, TOxaSessionPool* pool);
  ~TOxaJobDBServices() override;

 private:
  QPointer<TOxaSessionPool> m_pool;
};

// Services over a session of the pool: the session goes back to the pool with the services.
class TOxaPooledDBServices : public TOXADOADBServices {
 public:
  TOxaPooledDBServices(std::unique_ptr<oxa::db::Session> session, TOxaSessionPool* pool);
  ~TOxaPooledDBServices() override;

 private:
  QPointer<TOxaSessionPool> m_pool;
};

}  // namespace oxa
