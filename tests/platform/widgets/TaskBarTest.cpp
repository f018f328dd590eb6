// The task bar of an MDI area and the merging of children's menus into the main menu.
#include "widgets/MenuMerge.h"
#include "widgets/llTaskBar.h"

#include "DbTestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

using namespace oxa::widgets;
using oxa::test::waitUntil;

namespace {

// Drives the task bar of a shown main window with mouse clicks, scroll bar values and title
// changes, and checks its buttons against the sub-windows of the MDI area below it. SetUp builds
// the window anew for each test, open() adds sub-windows, and buttons() waits for the expected
// count before a test indexes into the button list. The menu merging test at the end stands apart
// from the fixture: it merges a child's menu bar into a main one and takes it out again without
// showing a window.
class TaskBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = std::make_unique<QMainWindow>();
    auto* central = new QWidget(main.get());
    auto* layout = new QVBoxLayout(central);
    bar = new TllTaskBar(central);
    area = new QMdiArea(central);
    layout->addWidget(bar);
    // The stretch gives the spare height to the area, so the bar keeps its own height and the area
    // gives way when the bar grows.
    layout->addWidget(area, 1);
    main->setCentralWidget(central);
    bar->SetMdiArea(area);
    main->resize(800, 500);
    // The window must be shown, since isVisible() is true for a child only when its ancestors are
    // visible too.
    main->show();
  }
  QMdiSubWindow* open(const QString& title) {
    auto* w = new QLabel(title);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title);
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->show();
    return sub;
  }
  // Returns false when the count is not reached in time. Callers assert it, because indexing
  // Buttons() after a failed wait could go out of range.
  bool buttons(int n) { return waitUntil([&] { return bar->Buttons().size() == n; }); }
  // Owns the whole widget tree: bar and area are its descendants, so the two raw pointers below
  // are valid only as long as it lives.
  std::unique_ptr<QMainWindow> main;
  TllTaskBar* bar = nullptr;
  QMdiArea* area = nullptr;
};

TEST_F(TaskBarTest, OneButtonPerWindowFollowingOpeningClosingAndTitles) {
  QMdiSubWindow* a = open(QStringLiteral("Ting"));
  ASSERT_TRUE(buttons(1));
  QMdiSubWindow* b = open(QStringLiteral("Foto"));
  ASSERT_TRUE(buttons(2));
  EXPECT_EQ(bar->Buttons()[0]->Window(), a);
  EXPECT_EQ(bar->Buttons()[1]->Window(), b);
  EXPECT_EQ(bar->CurrentIndex(), 1);
  EXPECT_TRUE(bar->Buttons()[1]->isChecked());
  EXPECT_TRUE(bar->Buttons()[1]->font().bold());
  EXPECT_FALSE(bar->Buttons()[0]->isChecked());
  // The title is set on the inner label. QMdiSubWindow takes it over as its own, and the button's
  // caption has to follow.
  b->widget()->setWindowTitle(QStringLiteral("Fotografi"));
  ASSERT_TRUE(waitUntil([&] { return bar->Buttons()[1]->FullCaption() == QStringLiteral("Fotografi"); }));
  // Closing makes Qt delete the sub-window, so a is not to be used after this. The button of b
  // moves from index 1 to 0.
  a->close();
  ASSERT_TRUE(buttons(1));
  EXPECT_EQ(bar->Buttons()[0]->Window(), b);
}

TEST_F(TaskBarTest, ClickingTheCurrentWindowsButtonMinimisesAndHidesItThenRestoresIt) {
  QMdiSubWindow* a = open(QStringLiteral("Ting"));
  QMdiSubWindow* b = open(QStringLiteral("Foto"));
  ASSERT_TRUE(buttons(2));
  // b was opened last and is the active window, so the first click on a's button only activates a.
  // The second finds a current and minimises it, and the third brings it back.
  QTest::mouseClick(bar->Buttons()[0], Qt::LeftButton);
  EXPECT_EQ(area->activeSubWindow(), a);
  EXPECT_EQ(bar->CurrentIndex(), 0);
  QTest::mouseClick(bar->Buttons()[0], Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return a->isHidden(); })) << "minimised windows are hidden";
  EXPECT_TRUE(a->isMinimized());
  EXPECT_EQ(bar->Buttons().size(), 2) << "the button stays";
  EXPECT_FALSE(bar->Buttons()[0]->isChecked());
  QTest::mouseClick(bar->Buttons()[0], Qt::LeftButton);
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(a->isMinimized());
  EXPECT_EQ(area->activeSubWindow(), a);
  // Shown as icons again when the bar no longer hides them.
  bar->SetHideMinimizedMDI(false);
  b->showMinimized();
  // The condition never holds, so this waits out the whole 50 ms, time enough for a wrong hiding
  // of b to show.
  waitUntil([] { return false; }, 50);
  EXPECT_TRUE(b->isVisible());
}

TEST_F(TaskBarTest, LongTitlesAreCutWithTheWholeTitleAsHint) {
  const QString longTitle = QStringLiteral("Søk i gjenstandar frå kyrkjer og bygdetun i heile fylket");
  open(longTitle);
  ASSERT_TRUE(buttons(1));
  TllTaskButton* b = bar->Buttons()[0];
  EXPECT_TRUE(b->IsCut());
  EXPECT_TRUE(b->text().endsWith(QStringLiteral("...")));
  // Without its three dots the text must be an unchanged beginning of the title.
  EXPECT_TRUE(longTitle.startsWith(b->text().chopped(3)));
  EXPECT_EQ(b->toolTip(), longTitle);
  QFontMetrics fm(b->font());
  // Starts as true so that the check for false proves that CutCaption also writes the flag when
  // nothing is cut.
  bool cut = true;
  EXPECT_EQ(TllTaskBar::CutCaption(fm, QStringLiteral("Ting"), 150, 16, &cut), QStringLiteral("Ting"));
  EXPECT_FALSE(cut);
  EXPECT_EQ(TllTaskBar::CutCaption(fm, QStringLiteral("Ting"), 10, 16, &cut), QStringLiteral("T..."))
      << "at least the first character";
  EXPECT_TRUE(cut);
}

TEST_F(TaskBarTest, MoreWindowsThanFitShowTheScrollBarThatPagesThroughThem) {
  main->resize(300, 400);
  for (int i = 0; i < 12; ++i) open(QStringLiteral("Vindauge %1").arg(i));
  ASSERT_TRUE(buttons(12));
  waitUntil([] { return false; }, 50);
  EXPECT_TRUE(bar->ScrollBar()->isVisible());
  int shown = 0;
  for (TllTaskButton* b : bar->Buttons()) shown += b->isVisible() ? 1 : 0;
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 12);
  EXPECT_TRUE(bar->Buttons().first()->isVisible());
  bar->ScrollBar()->setValue(1);
  EXPECT_FALSE(bar->Buttons().first()->isVisible());
  // How many buttons fit depends on font and style, so the count is measured. If 4 are shown,
  // indexes 0 to 3, then the value 1 must hide button 0 and bring in button 4.
  EXPECT_TRUE(bar->Buttons()[shown]->isVisible());
  main->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("task_bar_scrolling.png")));
}

TEST_F(TaskBarTest, DraggingTheLowerEdgeResizesTheBarInWholeRows) {
  open(QStringLiteral("Ting"));
  ASSERT_TRUE(buttons(1));
  ASSERT_TRUE(waitUntil([&] { return bar->height() == TllTaskBar::kRowHeight + TllTaskBar::kGap; }));
  // Near the lower edge the cursor is the size arrow; in the middle it is not.
  const int x = bar->width() - 10;
  QTest::mouseMove(bar, QPoint(x, bar->height() / 2));
  EXPECT_NE(bar->cursor().shape(), Qt::SizeVerCursor);
  QTest::mouseMove(bar, QPoint(x, bar->height() - 1));
  EXPECT_EQ(bar->cursor().shape(), Qt::SizeVerCursor);
  struct Drag {
    // In the bar's own coordinates, so -40 lies above its top edge.
    int toY;
    int rows;
  };
  // Down by two rows and a bit, up past the top: whole rows, at least one.
  for (const Drag& d : {Drag{3 * TllTaskBar::kRowHeight + 5, 3}, Drag{-40, 1}}) {
    // Taken anew in each pass, since the first drag has moved the lower edge: the second one
    // starts from a bar of three rows.
    const QPoint from(x, bar->height() - 1);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // Built by hand so that it carries the left button as held during the move. sendEvent delivers
    // it at once, before the release below.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, d.toY), bar->mapToGlobal(QPointF(x, d.toY)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, d.toY));
    ASSERT_TRUE(waitUntil([&] { return bar->height() == d.rows * TllTaskBar::kRowHeight + TllTaskBar::kGap; }))
        << "to " << d.toY << ": " << bar->height();
    // The area below makes room for the bar.
    ASSERT_TRUE(waitUntil([&] { return area->geometry().top() > bar->geometry().bottom(); }));
    if (d.rows == 3) main->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("task_bar_three_rows.png")));
  }
}

TEST(MenuMergeTest, ChildMenusGoInByGroupAndReplaceTheirGroup) {
  QMenuBar mainMenu;
  auto add = [](QMenuBar& bar, const char* title, int group) {
    QMenu* m = bar.addMenu(QString::fromUtf8(title));
    SetMenuMergeGroup(m, group);
    return m;
  };
  add(mainMenu, "Arkiv", 0);
  add(mainMenu, "Rediger", 1);
  add(mainMenu, "Vis", 3);
  add(mainMenu, "Vindu", 50);
  add(mainMenu, "Hjelp", 50);
  auto titles = [&] {
    QStringList t;
    // Counts only visible actions, so a replaced menu may stay in the bar as a hidden one.
    for (QAction* a : mainMenu.actions())
      if (a->isVisible()) t << a->text();
    return t;
  };
  QWidget child;
  auto* childMenu = new QMenuBar(&child);
  childMenu->addMenu(QStringLiteral("Søk"));  // no group: the default
  add(*childMenu, "Eksportere", 40);
  add(*childMenu, "Endre", 1);
  EXPECT_EQ(WindowMenuBar(&child), childMenu);

  TMenuMerger merger(&mainMenu);
  merger.Merge(childMenu);
  // Endre has group 1 and takes the place of Rediger. Eksportere, 40, goes between Vis, 3, and
  // Vindu, 50. Søk has the default group, which sorts after 3 and not after 40.
  EXPECT_EQ(titles(), (QStringList{"Arkiv", "Endre", "Vis", "Søk", "Eksportere", "Vindu", "Hjelp"}));
  EXPECT_TRUE(childMenu->isHidden());
  merger.Merge(nullptr);
  EXPECT_EQ(titles(), (QStringList{"Arkiv", "Rediger", "Vis", "Vindu", "Hjelp"}));
  // The child is never shown, so isVisible() would be false both during and after the merge.
  // isHidden() tells the two states apart.
  EXPECT_FALSE(childMenu->isHidden());
}

}  // namespace
