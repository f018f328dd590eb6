#include "DbTestSupport.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_DoaSessionMonitor.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <thread>

using namespace oxa;
using oxa::db::DbError;
using oxa::db::Query;
using oxa::db::Session;
using oxa::test::adminExec;
using oxa::test::uniqueName;

namespace {

// Every test of this binary shares one database, so any of them may hear another's broadcast or
// blocking alert; none of them may wait for a person to answer.
SessionMonitorUi quietUi() {
  return {[](const QString&, const QString&) { return false; }, [](const QString&, const QString&) {}};
}

class QuietMonitor : public ::testing::Environment {
 public:
  void SetUp() override { SetSessionMonitorUi(quietUi()); }
};
[[maybe_unused]] ::testing::Environment* const g_quiet = ::testing::AddGlobalTestEnvironment(new QuietMonitor);

// The server-side watcher that raises the blocking alert, in a connection of its own. A database
// has one watcher at a time and the tests of this binary run side by side on one database, so
// each waits its turn and, when done, stops its own watcher only: stopping every watcher would end
// another test's in the middle of its wait.
class BlockingWatcher {
 public:
  BlockingWatcher() {
    m_thread = std::thread([this] {
      while (!m_done) {
        try {
          // A running watcher holds the watchers' lock: the turn comes when it lets go. (Another
          // test may take the turn first; then the call returns at once, and this one waits again.)
          m_session->executeRaw("select pg_advisory_lock(hashtext('oxa_session_info.watch_blocking'))");
          m_session->executeRaw("select pg_advisory_unlock(hashtext('oxa_session_info.watch_blocking'))");
          m_session->executeRaw(
              "call oxa_session_info.watch_blocking('100 milliseconds', '60 seconds', '200 milliseconds')");
        } catch (const DbError&) {
          return;
        }
      }
    });
    const bool watching = oxa::test::waitUntil(
        [&] {
          return oxa::test::adminValue(
                     QStringLiteral("select count(*) from oxa_session_info.vakt where pid = %1 and not stopp")
                         .arg(m_pid)) == u"1";
        },
        120000);
    EXPECT_TRUE(watching) << "another test's watcher did not give way";
  }
  ~BlockingWatcher() {
    m_done = true;
    adminExec(QStringLiteral("update oxa_session_info.vakt set stopp = true where pid = %1").arg(m_pid));
    m_thread.join();
  }

 private:
  std::unique_ptr<Session> m_session = oxa::test::newSession();
  const int m_pid = m_session->sessionId();
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

TEST(SessionMonitorTest, BlockingAlertAsksAndCancelBreaksTheWaitingStatement) {
  const QString table = uniqueName(QStringLiteral("t_lock"));
  adminExec(
      QStringLiteral("create table %1 (id integer primary key, name text); insert into %1 values (1, 'a')").arg(table));
  BlockingWatcher watcher;

  QStringList asked;
  // Other tests on this database may broadcast meanwhile; those messages are not this test's.
  SetSessionMonitorUi({[&](const QString& caption, const QString& text) {
                         asked << caption << text;
                         return true;  // cancel
                       },
                       [](const QString&, const QString&) {}});
  auto holderServices = CreateDBServices(oxa::test::newSession().release(), true);
  auto waiterServices = CreateDBServices(oxa::test::newSession().release(), true);
  EXPECT_EQ(SessionMonitorListenerCount(), 1) << "sessions of one database share one listener";

  holderServices->ExecuteSQL(QStringLiteral("update %1 set name = 'holder' where id = 1").arg(table));
  try {
    // Waits on the main thread until the question is answered with cancel.
    waiterServices->ExecuteSQL(QStringLiteral("update %1 set name = 'waiter' where id = 1").arg(table));
    FAIL() << "the waiting statement was not broken";
  } catch (const DbError& e) {
    EXPECT_EQ(e.code(), oxa::db::ErrorCode::Cancelled);
  }
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0], QStringLiteral("Blokkert av POSTGRES"));
  EXPECT_EQ(asked[1],
            QStringLiteral("Operasjonen din er blokkert av [POSTGRES]. \nVil du prøve på nytt, eller avbryte?"));
  holderServices->Commit();
  EXPECT_EQ(waiterServices->SelectString(QStringLiteral("select name from %1").arg(table)), QStringLiteral("holder"));
  SetSessionMonitorUi(quietUi());
  holderServices.reset();
  waiterServices.reset();
  adminExec(QStringLiteral("drop table %1").arg(table));
}

// The other user saves while the question is up: the question closes by itself and the user's
// statement goes through, instead of keeping the session in a transaction, holding the row, until
// somebody clicks. The program's own message box asks.
TEST(SessionMonitorTest, TheBlockingQuestionClosesItselfWhenTheOtherUserLetsGo) {
  const QString table = uniqueName(QStringLiteral("t_lock"));
  adminExec(
      QStringLiteral("create table %1 (id integer primary key, name text); insert into %1 values (1, 'a')").arg(table));
  BlockingWatcher watcher;
  InitDBServicesDialogs();
  SetSessionMonitorUi({{}, [](const QString&, const QString&) {}});
  auto holderServices = CreateDBServices(oxa::test::newSession().release(), true);
  auto waiterServices = CreateDBServices(oxa::test::newSession().release(), true);
  holderServices->ExecuteSQL(QStringLiteral("update %1 set name = 'holder' where id = 1").arg(table));

  QString question;
  bool clickedAway = false;
  QElapsedTimer sinceAsked;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    if (!box) return;
    if (question.isEmpty()) {
      question = box->text();
      sinceAsked.start();
      holderServices->Commit();  // the other user saves while the question is read
    } else if (sinceAsked.elapsed() > 30000) {
      clickedAway = true;  // it did not close: answered here so that the test ends
      box->button(QMessageBox::Retry)->click();
    }
  });
  watch.start(50);
  waiterServices->ExecuteSQL(QStringLiteral("update %1 set name = 'waiter' where id = 1").arg(table));
  watch.stop();
  EXPECT_EQ(question,
            QStringLiteral("Operasjonen din er blokkert av [POSTGRES]. \nVil du prøve på nytt, eller avbryte?"));
  EXPECT_FALSE(clickedAway) << "the question stayed up after the statement had gone through";
  waiterServices->Commit();
  EXPECT_EQ(oxa::test::adminValue(QStringLiteral("select name from %1").arg(table)), QStringLiteral("waiter"));
  SetSessionMonitorUi(quietUi());
  holderServices.reset();
  waiterServices.reset();
  adminExec(QStringLiteral("drop table %1").arg(table));
}

// Waits until the server shows the process waiting on a lock, without handling events meanwhile.
bool waitsOnLock(int pid) {
  for (int i = 0; i < 400; ++i) {
    if (oxa::test::adminValue(
            QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and wait_event_type = 'Lock'")
                .arg(pid)) == u"1")
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A question about a blocked session is answered while the user reads it, which may take minutes:
// by then that session may be gone and another made in its very place. The answer reaches no
// other session than the one it was asked about.
TEST(SessionMonitorTest, AnAnswerAboutASessionThatWentNeverReachesOneMadeInItsPlace) {
  const QString table = uniqueName(QStringLiteral("t_lock"));
  adminExec(
      QStringLiteral("create table %1 (id integer primary key, name text); insert into %1 values (1, 'a')").arg(table));
  BlockingWatcher watcher;
  auto holder = oxa::test::newSession();
  RegisterSession(holder.get());
  const auto update = [&](Session* s, const char* name) {
    return std::async(std::launch::async, [s, name, table] {
      try {
        s->execute(QStringLiteral("update %1 set name = '%2' where id = 1").arg(table, QLatin1String(name)).toUtf8());
        s->commit();
        return 0;
      } catch (const DbError& e) {
        return e.code();
      }
    });
  };
  const auto lock = [&] {
    holder->execute(QStringLiteral("update %1 set name = 'holder' where id = 1").arg(table).toUtf8());
  };

  alignas(Session) unsigned char place[sizeof(Session)];
  Session* first = new (place) Session;
  oxa::test::newSession()->copySettingsTo(*first);
  first->logOn();
  RegisterSession(first);
  lock();
  auto firstWaits = update(first, "first");
  ASSERT_TRUE(waitsOnLock(first->sessionId()));

  Session* later = nullptr;
  std::future<int> laterWaits;
  int questions = 0;
  SetSessionMonitorUi({[&](const QString&, const QString&) {
                         if (++questions > 1) return false;  // retry
                         // While the first question is read: the session asked about ends its wait
                         // and goes, and another is made where it was and waits in turn.
                         holder->commit();
                         EXPECT_EQ(firstWaits.get(), 0);
                         first->~Session();
                         later = new (place) Session;
                         oxa::test::newSession()->copySettingsTo(*later);
                         later->logOn();
                         RegisterSession(later);
                         lock();
                         laterWaits = update(later, "later");
                         EXPECT_TRUE(waitsOnLock(later->sessionId()));
                         return true;  // cancel, meant for the first
                       },
                       [](const QString&, const QString&) {}});
  ASSERT_TRUE(oxa::test::waitUntil([&] { return questions > 0 && laterWaits.valid(); }));
  ASSERT_EQ(static_cast<void*>(later), static_cast<void*>(place));
  // The later session's wait goes on until the lock is let go, and its change is made: a cancel
  // meant for the first would have ended it with the server's cancel.
  holder->commit();
  EXPECT_EQ(laterWaits.get(), 0) << "the answer about the first session broke the later one's statement";
  SetSessionMonitorUi(quietUi());
  EXPECT_EQ(oxa::test::adminValue(QStringLiteral("select name from %1").arg(table)), QStringLiteral("later"));
  later->~Session();
  holder.reset();
  adminExec(QStringLiteral("drop table %1").arg(table));
}

TEST(SessionMonitorTest, BroadcastReachesTheMonitorAsPlainText) {
  QStringList shown;
  SetSessionMonitorUi({[](const QString&, const QString&) { return false; },
                       [&](const QString& caption, const QString& text) {
                         if (text.startsWith(QStringLiteral("Databasen stoppes"))) shown << caption << text;
                       }});
  auto services = CreateDBServices(oxa::test::newSession().release(), true);
  const QString message = QStringLiteral("Databasen stoppes kl. 16 <b>i dag</b> & 'snart'");
  Query q(services->GetSession());
  q.setSql(QStringLiteral("call oxa_session_info.send_broadcast_message(:msg)"));
  q.declareVariable(QStringLiteral("msg"), oxa::db::DataType::Text);
  q.setVariable(QStringLiteral("msg"), message);
  q.execute();
  services->Commit();
  ASSERT_TRUE(oxa::test::waitUntil([&] { return shown.size() == 2; }));
  EXPECT_EQ(shown[0], QStringLiteral("Driftsmelding fra Zuv"));
  EXPECT_EQ(shown[1], message);
  SetSessionMonitorUi(quietUi());
}

}  // namespace
