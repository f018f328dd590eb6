// Search windows opened as the shell opens them, with ready sessions of the meta controller's
// user: each window has a session of its own, logged on before it was asked for, and a closed
// window's session serves the next window.
#include "BrowseWindowFixture.h"

#include "OXA_SessionPool.h"
#include "db/Query.h"

#include <QtCore/QPointer>

namespace oxa::test {
namespace {

db::Session* sessionOf(TfrmObjektRedigering* w) { return MustGetDBSession(w->GetDBServices().get()); }

class WindowSessionsTest : public BrowseWindowTest {
 protected:
  void SetUp() override {
    BrowseWindowTest::SetUp();
    // Two stand ready, one for each window the tests open before either asks (a user's setting
    // keeps one by default).
    StartWindowSessions(session.get(), 2);
    ASSERT_TRUE(WaitForReadyWindowSessions(session.get(), 2, 60000));
  }
  void TearDown() override {
    BrowseWindowTest::TearDown();
    StopWindowSessions(session.get());
  }
};

TEST_F(WindowSessionsTest, EachWindowHasAReadySessionOfItsOwnAndAClosedWindowsServesTheNext) {
  const QString asked = adminValue(QStringLiteral("select clock_timestamp()::text"));
  TfrmObjektRedigering* first = openThings();
  TfrmObjektRedigering* second = openThings();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const int a = sessionOf(first)->sessionId();
  const int b = sessionOf(second)->sessionId();
  EXPECT_NE(a, b);
  EXPECT_NE(a, session->sessionId());
  EXPECT_NE(b, session->sessionId());
  EXPECT_EQ(adminValue(
                QStringLiteral("select count(*) from pg_stat_activity where pid in (%1, %2) and backend_start < '%3'")
                    .arg(a)
                    .arg(b)
                    .arg(asked)),
            QStringLiteral("2"))
      << "both were logged on before the windows asked";

  // Each searches on its own session, and the first one's result is its own.
  first->SearchByKeys({QStringLiteral("1"), QStringLiteral("2")}, false);
  ASSERT_TRUE(waitUntil([&] { return searchDone(first); }, 20000));
  EXPECT_EQ(first->findChild<db::DataSet*>(QStringLiteral("OracleDataSet1"))->session(), sessionOf(first));
  EXPECT_EQ(adminValue(QStringLiteral("select state from pg_stat_activity where pid = %1").arg(b)),
            QStringLiteral("idle"));

  // The user closes the first window: its session comes back and is the next window's.
  QPointer<TfrmObjektRedigering> closing(first);
  first->close();
  ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }));
  ASSERT_TRUE(WaitForReadyWindowSessions(session.get(), 2, 60000));
  TfrmObjektRedigering* third = openThings();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(sessionOf(third)->sessionId(), a);
  EXPECT_FALSE(sessionOf(third)->transactionBlockOpen());
  EXPECT_NE(sessionOf(third)->sessionId(), b);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
}  // namespace oxa::test
