// The upload log: its lines and sections, and its window as the user opens, clears and closes it.

#include "DbTestSupport.h"
#include "OXA_LoggingGUI.h"
#include "OXA_Logging_Imp.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

// Texts in failures as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#include <functional>
#include <thread>

using namespace oxa;

namespace {

// GetLines appends, so starting from an empty list gives exactly what the log holds at this
// moment.
QStringList linesOf(IOxaLogging& log) {
  QStringList lines;
  log.GetLines(lines);
  return lines;
}

// Runs the check while the log's window is shown modally, as ShowLog shows it; the window is
// closed afterwards whatever the check did, so a failing check cannot leave the test waiting.
void whileShown(IOxaLogging& log, const std::function<void(TfrmLogViewer&)>& check) {
  bool ran = false;
  // ShowLog does not return until the window closes, so the check has to be queued before the
  // call. The zero timer fires once the window's own event loop runs, and the captured references
  // stay valid because ShowLog is still on the stack.
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<TfrmLogViewer*>(QApplication::activeModalWidget());
    // Set before the window is looked up: it tells that the timer fired, not that the check
    // passed.
    ran = true;
    if (!window) {
      ADD_FAILURE() << "no log window";
      return;
    }
    check(*window);
    // A failed ASSERT in the check returns only from the check itself, so control still reaches
    // this line. A check that closed the window itself leaves nothing to reject.
    if (window->isVisible()) window->reject();
  });
  log.ShowLog();
  // Without this, a ShowLog that returned before the timer fired would skip the check and the test
  // would still pass.
  EXPECT_TRUE(ran);
}

}  // namespace

// BeginSection writes its line at the current level and then raises it; EndSection lowers the
// level first and then writes. So "Fil" opens and closes at level 1 (three blanks), and the file
// name between stands at level 2 (six).
TEST(UploadLog, NestedSectionsIndentThreeBlanksALevel) {
  TOxaLogging log;
  log.BeginSection(QStringLiteral("Opplasting"));
  log.BeginSection(QStringLiteral("Fil"));
  log.Log(QStringLiteral("IMG_0412.tif"));
  log.EndSection(QStringLiteral("Fil"));
  log.EndSection(QStringLiteral("Opplasting"));
  EXPECT_EQ(linesOf(log), (QStringList{QStringLiteral("<Opplasting>"), QStringLiteral("   <Fil>"),
                                       QStringLiteral("      IMG_0412.tif"), QStringLiteral("   </Fil>"),
                                       QStringLiteral("</Opplasting>")}));
  EXPECT_EQ(log.Level(), 0);
}

TEST(UploadLog, WarningsAndBugsAreMarkedAtTheCurrentLevel) {
  TOxaLogging log;
  log.BeginSection(QStringLiteral("Fil"));
  log.LogWarning(QStringLiteral("fila er tom"));
  log.LogBug(QStringLiteral("ukjent tilstand"), QStringLiteral("TMediaBase.Flytt"));
  EXPECT_EQ(linesOf(log), (QStringList{QStringLiteral("<Fil>"), QStringLiteral("   Advarsel: fila er tom"),
                                       QStringLiteral("   BUG!! ukjent tilstand [TMediaBase.Flytt]")}));
  // GetLines appends to what the list holds.
  QStringList lines{QStringLiteral("før")};
  log.GetLines(lines);
  // The one line already there plus the log's three.
  EXPECT_EQ(lines.size(), 4);
  EXPECT_EQ(lines.first(), QStringLiteral("før"));
}

// The level really goes below zero instead of stopping there. Had it stopped at 0, "B" would have
// raised it to 1 and "y" would have three blanks; here it takes two sections to reach "z" at level
// 1.
TEST(UploadLog, AnExtraEndSectionIndentsNothingUntilEnoughSectionsAreOpen) {
  TOxaLogging log;
  log.EndSection(QStringLiteral("A"));  // level -1
  log.Log(QStringLiteral("x"));
  log.BeginSection(QStringLiteral("B"));  // written at -1, then level 0
  log.Log(QStringLiteral("y"));
  log.BeginSection(QStringLiteral("C"));  // level 1
  log.Log(QStringLiteral("z"));
  EXPECT_EQ(linesOf(log), (QStringList{QStringLiteral("</A>"), QStringLiteral("x"), QStringLiteral("<B>"),
                                       QStringLiteral("y"), QStringLiteral("<C>"), QStringLiteral("   z")}));
}

// Clear drops the lines but not the count of open sections, so "b" is still indented as inside
// "Fil".
TEST(UploadLog, ClearingKeepsTheLevel) {
  TOxaLogging log;
  log.BeginSection(QStringLiteral("Fil"));
  log.Log(QStringLiteral("a"));
  log.Clear();
  EXPECT_TRUE(linesOf(log).isEmpty());
  log.Log(QStringLiteral("b"));
  EXPECT_EQ(linesOf(log), QStringList{QStringLiteral("   b")});
}

TEST(UploadLog, WithoutTheWindowShowingTheLogIsTheInternalError) {
  // The shower is set for the program, not for one log, so the window tests each call
  // InitOXA_LoggingGUI first and do not depend on the order the tests run in.
  SetLogWindowShower({});
  auto log = CreateOxaLogging();
  try {
    log->ShowLog();
    ADD_FAILURE() << "shown without a window";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("Loggvinduet er ikke tilgjengelig."))) << e.what();
  }
}

TEST(UploadLogWindow, ShowsTheLinesClearsTheLogAndCloses) {
  InitOXA_LoggingGUI();
  auto log = CreateOxaLogging();
  log->BeginSection(QStringLiteral("Fil: /data/fremkalt/IMG_0412.tif"));
  log->Log(QStringLiteral("Flyttet til /data/lastet_opp/IMG_0412.tif"));
  log->Log(QStringLiteral("Registrert på fotokort 1042"));
  // The name is written as given and not matched with the one that opened the section; only the
  // level counts.
  log->EndSection(QStringLiteral("Fil"));
  // Left open on purpose: the level is 1 when the log is cleared, which the line logged after
  // closing relies on.
  log->BeginSection(QStringLiteral("Fil: /data/fremkalt/IMG_0413.tif"));
  log->LogWarning(QStringLiteral("fila er låst av et annet program, prøver igjen"));
  log->LogBug(QStringLiteral("fila forsvant under flytting"), QStringLiteral("TMediaBase.FlyttFil"));
  // Taken before the window opens, since the check empties the log.
  const QStringList before = linesOf(*log);

  whileShown(*log, [&](TfrmLogViewer& window) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Logg"));
    auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("memLogg"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), before.join(QLatin1Char('\n')));
    ASSERT_TRUE(window.grab().save(test::artifactDir() + QStringLiteral("/upload_log.png")));

    auto* clear = window.findChild<QPushButton*>(QStringLiteral("btnTomLogg"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("Tøm logg"));
    // QTest delivers the click before it returns, so the results can be read at once.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    // The button empties the log itself, not just the text on show.
    EXPECT_TRUE(linesOf(*log).isEmpty());
    EXPECT_TRUE(window.isVisible());

    auto* close = window.findChild<QPushButton*>(QStringLiteral("btnLukk"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Lukk"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
  });
  // The section left open before "Tøm logg" still indents.
  log->Log(QStringLiteral("etter"));
  EXPECT_EQ(linesOf(*log), QStringList{QStringLiteral("   etter")});

  // Each request makes a window of its own, showing what the log holds then; Enter closes it.
  whileShown(*log, [&](TfrmLogViewer& window) {
    auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("memLogg"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("   etter"));
    // With no focused widget the key goes to the window itself.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
  });
}

TEST(UploadLogWindow, ShowsLinesAsTheyAreWrittenWhileItIsOpen) {
  InitOXA_LoggingGUI();
  auto log = CreateOxaLogging();
  log->Log(QStringLiteral("Startet..."));
  whileShown(*log, [&](TfrmLogViewer& window) {
    auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("memLogg"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Startet..."));
    // A transfer writes from a thread of its own while the user reads; the window shows each line
    // once, in order, as it comes.
    QStringList expected{QStringLiteral("Startet...")};
    // The writer shares only the log with this thread; the expected lines are built separately
    // here.
    std::thread writer([&log] {
      log->BeginSection(QStringLiteral("Laster opp: /data/fremkalt/IMG_0500.tif"));
      for (int i = 0; i < 200; ++i) log->Log(QStringLiteral("linje %1").arg(i));
      log->EndSection(QStringLiteral("Laster opp: /data/fremkalt/IMG_0500.tif"));
    });
    expected << QStringLiteral("<Laster opp: /data/fremkalt/IMG_0500.tif>");
    for (int i = 0; i < 200; ++i) expected << QStringLiteral("   linje %1").arg(i);
    expected << QStringLiteral("</Laster opp: /data/fremkalt/IMG_0500.tif>");
    // The whole text is compared, so a missing, doubled or swapped line fails. The result is kept
    // until after the join, because leaving the scope with the thread unjoined would end the
    // program.
    const bool all = test::waitUntil([&] { return memo->toPlainText() == expected.join(QLatin1Char('\n')); });
    writer.join();
    EXPECT_TRUE(all) << memo->toPlainText().right(300).toStdString();
    // After "Tøm logg" new lines show alone.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnTomLogg")), Qt::LeftButton);
    // The writer closed its section, so the level is back at 0 and this line has no blanks.
    log->Log(QStringLiteral("Ferdig overført"));
    EXPECT_TRUE(test::waitUntil([&] { return memo->toPlainText() == QStringLiteral("Ferdig overført"); }))
        << memo->toPlainText().toStdString();
  });
  // Closed, the window hears nothing more; the log goes on.
  log->Log(QStringLiteral("etter"));
  EXPECT_EQ(linesOf(*log), (QStringList{QStringLiteral("Ferdig overført"), QStringLiteral("etter")}));
}
