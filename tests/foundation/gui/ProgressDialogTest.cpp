// The progress dialog of long loops: a loop that never gives the event loop a turn sees the
// user's cancel (click, Esc, Enter, hot key) the next time it touches the dialog, and input for
// other windows waits out the loop unheard, as do timers and the closing of other windows.
#include "DbTestSupport.h"
#include "OXA_ProgressDialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace oxa;

namespace {

// What the window system does when the user acts: the event waits in the queue until someone lets
// the event loop run.
void postMouse(QWidget* target, QEvent::Type type, QPoint local) {
  const QPointF global = target->mapToGlobal(QPointF(local));
  QCoreApplication::postEvent(target,
                              new QMouseEvent(type, QPointF(local), global, Qt::LeftButton,
                                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                              Qt::NoModifier));
}
void postClick(QWidget* target, QPoint releaseAt) {
  postMouse(target, QEvent::MouseButtonPress, target->rect().center());
  postMouse(target, QEvent::MouseButtonRelease, releaseAt);
}
void postKey(QWidget* target, int key, const QString& text = {}) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog.SetCaption(QStringLiteral("Kopierer filer"));
    dialog.SetMessage(QStringLiteral("Kopierer modulane"));
    dialog.SetMin(0);
    dialog.SetMax(100);
    dialog.OnCancel = [this](TOxaProgressDialog* sender) {
      EXPECT_EQ(sender, &dialog);
      ++cancels;
    };
    dialog.SetVisible(true);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    dialog.SetVisible(false);
    QCoreApplication::processEvents();
  }
  // A loop that never processes events: the user acts before step `actAt`; answers the number of
  // steps done before the loop saw the cancel.
  int runLoop(int actAt, const std::function<void()>& act) {
    int done = 0;
    for (int step = 0; step < 50; ++step) {
      if (step == actAt) act();
      ++done;
      dialog.SetPosition(step);  // the dialog looks for the user's cancel here
      if (cancels > 0) break;
    }
    return done;
  }
  TOxaProgressDialog dialog;
  int cancels = 0;
};

TEST_F(ProgressDialogTest, AClickOnCancelStopsTheLoopAtTheNextStep) {
  QPushButton* button = dialog.CancelButton();
  EXPECT_EQ(runLoop(3, [&] { postClick(button, button->rect().center()); }), 4);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(dialog.Position(), 3);
  dialog.Window()->grab().save(oxa::test::artifactDir() + QStringLiteral("/progress-dialog.png"));
}

TEST_F(ProgressDialogTest, ReadingThePositionIsEnoughToSeeTheCancel) {
  postClick(dialog.CancelButton(), dialog.CancelButton()->rect().center());
  EXPECT_EQ(dialog.Position(), 0);
  EXPECT_EQ(cancels, 1);
}

TEST_F(ProgressDialogTest, PressingOnTheButtonAndLettingGoOutsideDoesNotCancel) {
  QPushButton* button = dialog.CancelButton();
  EXPECT_EQ(runLoop(3, [&] { postClick(button, QPoint(button->width() + 20, -10)); }), 50);
  EXPECT_EQ(cancels, 0);
}

struct KeyCase {
  const char* name;
  int key;
  const char* text;
  int cancels;
};

class ProgressDialogKeys : public ProgressDialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ProgressDialogKeys, EachPressOfACancelKeyCancelsOnce) {
  const KeyCase& c = GetParam();
  postKey(dialog.Window(), c.key, QString::fromUtf8(c.text));
  postKey(dialog.Window(), c.key, QString::fromUtf8(c.text));
  dialog.StepBy(5);
  EXPECT_EQ(cancels, c.cancels);
  EXPECT_EQ(dialog.Position(), 5);
}

INSTANTIATE_TEST_SUITE_P(Keys, ProgressDialogKeys,
                         ::testing::Values(KeyCase{"Escape", Qt::Key_Escape, "\x1b", 2},
                                           KeyCase{"Return", Qt::Key_Return, "\r", 2},
                                           KeyCase{"Enter", Qt::Key_Enter, "\r", 2},
                                           KeyCase{"HotKey", Qt::Key_C, "c", 2},
                                           KeyCase{"OtherKey", Qt::Key_X, "x", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressDialogTest, InputForOtherWindowsIsDroppedWhileTheLoopRuns) {
  QLineEdit other;
  other.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(runLoop(2, [&] { postKey(&other, Qt::Key_A, QStringLiteral("a")); }), 50);
  EXPECT_EQ(other.text(), QString());
  EXPECT_EQ(cancels, 0);
  // Once the window is gone, the other window hears the user again.
  dialog.SetVisible(false);
  postKey(&other, Qt::Key_B, QStringLiteral("b"));
  QCoreApplication::processEvents();
  EXPECT_EQ(other.text(), QStringLiteral("b"));
}

TEST_F(ProgressDialogTest, TimersAndTheClosingOfOtherWindowsWaitForTheLoop) {
  QLineEdit other;
  other.show();
  // A window that a queued call of the program closes, as a window closes itself.
  struct CountingEdit : QLineEdit {
    int closes = 0;
    void closeEvent(QCloseEvent* event) override {
      ++closes;
      QLineEdit::closeEvent(event);
    }
  } closedByCall;
  closedByCall.show();
  QCoreApplication::processEvents();
  ASSERT_NE(other.windowHandle(), nullptr);
  int ticks = 0;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  // The program asks the other windows to close while the loop runs.
  EXPECT_EQ(runLoop(2,
                    [&] {
                      QCoreApplication::postEvent(other.windowHandle(), new QCloseEvent);
                      QMetaObject::invokeMethod(
                          &closedByCall, [&] { closedByCall.close(); }, Qt::QueuedConnection);
                    }),
            50);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(other.isVisible());
  EXPECT_TRUE(closedByCall.isVisible());
  // The dialog's own cancel is still heard.
  postKey(dialog.Window(), Qt::Key_Escape, QStringLiteral("\x1b"));
  dialog.StepBy(1);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(ticks, 0);
  // After the loop both happen.
  dialog.SetVisible(false);
  EXPECT_TRUE(oxa::test::waitUntil([&] { return ticks > 0 && !other.isVisible() && !closedByCall.isVisible(); }));
  // Closed once, not once for its window handle and once for itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(closedByCall.closes, 1);
}

TEST_F(ProgressDialogTest, WithoutCancelTheButtonIsGoneAndNothingIsLookedFor) {
  const int withButton = dialog.Window()->height();
  dialog.SetCancelEnabled(false);
  EXPECT_FALSE(dialog.CancelEnabled());
  EXPECT_FALSE(dialog.CancelButton()->isVisible());
  EXPECT_EQ(dialog.Window()->height(), dialog.ProgressBar()->geometry().bottom() + 1 + 20);
  EXPECT_LT(dialog.Window()->height(), withButton);
  postKey(dialog.Window(), Qt::Key_Escape, QStringLiteral("\x1b"));
  EXPECT_EQ(runLoop(0, [] {}), 50);
  EXPECT_EQ(cancels, 0);
  dialog.SetCancelEnabled(true);
  EXPECT_EQ(dialog.Window()->height(), dialog.CancelButton()->geometry().bottom() + 1 + 20);
}

TEST_F(ProgressDialogTest, TheButtonIsCentredAndAWideCaptionWidensIt) {
  QPushButton* button = dialog.CancelButton();
  EXPECT_EQ(button->width(), 75);
  EXPECT_EQ(button->x(), (dialog.Window()->width() - 75) / 2);
  const QString caption = QStringLiteral("&Avbryt kopieringa av alle filene");
  dialog.SetCancelCaption(caption);
  const int textWidth = button->fontMetrics().horizontalAdvance(QStringLiteral("Avbryt kopieringa av alle filene"));
  ASSERT_GT(textWidth, 64);
  EXPECT_EQ(button->width(), textWidth + 10);
  EXPECT_EQ(button->x(), (dialog.Window()->width() - button->width()) / 2);
  EXPECT_EQ(dialog.CancelCaption(), caption);
  // The new hot key cancels; the old one no longer does.
  postKey(dialog.Window(), Qt::Key_C, QStringLiteral("c"));
  dialog.StepBy(1);
  EXPECT_EQ(cancels, 0);
  postKey(dialog.Window(), Qt::Key_A, QStringLiteral("a"));
  dialog.StepBy(1);
  EXPECT_EQ(cancels, 1);
}

TEST_F(ProgressDialogTest, TheWindowShowsItsTextsAndHidesItsLabelWithIt) {
  EXPECT_EQ(dialog.Window()->windowTitle(), QStringLiteral("Kopierer filer"));
  EXPECT_EQ(dialog.MessageLabel()->text(), QStringLiteral("Kopierer modulane"));
  EXPECT_TRUE(dialog.Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(dialog.Width(), 400);
  dialog.SetVisible(false);
  EXPECT_FALSE(dialog.MessageLabel()->isVisibleTo(dialog.Window()));
  EXPECT_FALSE(dialog.Visible());
}

}  // namespace
