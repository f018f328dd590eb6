// The framework in a tool without a screen: a plain QCoreApplication, as the command-line tools
// and the measuring programs run. A wait (which every statement of the database services holds)
// leaves the cursor alone, the keyboard state is empty, and a job started afterwards runs to its
// end in the tool's event loop.
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_Job.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <gtest/gtest.h>

using namespace oxa;

namespace {

class CoreApplicationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitL1basis();
    InitOXA_Basis();
  }
};

TEST_F(CoreApplicationTest, TheApplicationHasNoScreen) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  EXPECT_EQ(QCoreApplication::instance()->metaObject()->className(), QByteArray("QCoreApplication"));
}

TEST_F(CoreApplicationTest, AWaitLeavesTheCursorAloneAndTheKeysAreNone) {
  {
    auto outer = TOxaWaitManager::CreateWait();
    auto inner = TOxaWaitManager::CreateWait();
    EXPECT_EQ(TOxaWaitManager::Instance()->Count(), 2) << "counted all the same";
    EXPECT_FALSE(IsScreenCursorHourglass());
    inner->RestoreCursor();
    EXPECT_FALSE(IsScreenCursorHourglass());
  }
  EXPECT_FALSE(IsScreenCursorHourglass());
  const AsyncInputState state = GetAsyncInputState();
  EXPECT_EQ(state.modifiers, Qt::NoModifier);
  EXPECT_EQ(state.buttons, Qt::NoButton);
  EXPECT_FALSE(IsCtrlDown());
}

TEST_F(CoreApplicationTest, AJobStartedUnderAWaitEndsInTheToolsEventLoop) {
  auto wait = TOxaWaitManager::CreateWait();
  TOxaFunctionJob job([](TOxaFunctionJob::Reporter& r) {
    for (int i = 1; i <= 50; ++i) {
      r.checkCancelled();
      r.setStatus(QStringLiteral("Side %1 av 50").arg(i));
      r.setProgress(i, 50);
    }
  });
  qint64 done = 0;
  QString status;
  QObject::connect(&job, &TOxaJob::progressChanged, &job, [&done](qint64 d, qint64) { done = d; });
  QObject::connect(&job, &TOxaJob::statusChanged, &job, [&status](const QString& s) { status = s; });
  QEventLoop loop;
  QObject::connect(&job, &TOxaJob::finished, &loop, &QEventLoop::quit);
  job.start();
  if (job.isRunning()) loop.exec();
  EXPECT_EQ(job.result(), TOxaJob::Result::Done) << job.errorText().toStdString();
  EXPECT_EQ(done, 50);
  EXPECT_EQ(status, QStringLiteral("Side 50 av 50"));
}

}  // namespace

// A plain core application, made before any test: no other application object may exist.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
