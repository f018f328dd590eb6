// The task bar of an MDI area and the merging of children's menus into the main menu.
#include "widgets/MenuMerge.h"
#include "widgets/llTaskBar.h"

#include "DbTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>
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

// A main window with the bar above an MDI area. Everything is a child of the main window, so the
// raw pointers to the bar and the area are good for as long as it lives.
class TaskBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = std::make_unique<QMainWindow>();
    auto* central = new QWidget(main.get());
    auto* layout = new QVBoxLayout(central);
    bar = new TllTaskBar(central);
    area = new QMdiArea(central);
    layout->addWidget(bar);
    // The stretch gives the area the height that the bar leaves, so a taller bar pushes the area
    // down.
    layout->addWidget(area, 1);
    main->setCentralWidget(central);
    bar->SetMdiArea(area);
    main->resize(800, 500);
    main->show();
  }
  // The area wraps the label in a sub window, and it is this wrapper that is returned and that the
  // bar's buttons refer to. The title is set before the wrapping, so the window has it from the
  // start.
  QMdiSubWindow* open(const QString& title) {
    auto* w = new QLabel(title);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title);
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->show();
    return sub;
  }
  // Waits for the number of buttons instead of reading it at once, as the bar may follow the area
  // a little later. Tests assert on it before they index Buttons(), which would otherwise run past
  // the end.
  bool buttons(int n) {
    return waitUntil([&] { return bar->Buttons().size() == n; });
  }
  std::unique_ptr<QMainWindow> main;
  TllTaskBar* bar = nullptr;
  QMdiArea* area = nullptr;
};

TEST_F(TaskBarTest, OneButtonPerWindowFollowingOpeningClosingAndTitles) {
  QMdiSubWindow* a = open(QStringLiteral("Ting"));
  ASSERT_TRUE(buttons(1));
  QMdiSubWindow* b = open(QStringLiteral("Foto"));
  ASSERT_TRUE(buttons(2));
  // Buttons stand in the order in which the windows were opened, and the window opened last is the
  // current one: index 1, checked and bold.
  EXPECT_EQ(bar->Buttons()[0]->Window(), a);
  EXPECT_EQ(bar->Buttons()[1]->Window(), b);
  EXPECT_EQ(bar->CurrentIndex(), 1);
  EXPECT_TRUE(bar->Buttons()[1]->isChecked());
  EXPECT_TRUE(bar->Buttons()[1]->font().bold());
  EXPECT_FALSE(bar->Buttons()[0]->isChecked());
  // The title is changed on the label inside, not on the sub window, so the change has to travel
  // through the wrapper to reach the button.
  b->widget()->setWindowTitle(QStringLiteral("Fotografi"));
  ASSERT_TRUE(waitUntil([&] { return bar->Buttons()[1]->FullCaption() == QStringLiteral("Fotografi"); }));
  a->close();
  ASSERT_TRUE(buttons(1));
  // The remaining window's button moves from index 1 to index 0.
  EXPECT_EQ(bar->Buttons()[0]->Window(), b);
}

TEST_F(TaskBarTest, ClickingTheCurrentWindowsButtonMinimisesAndHidesItThenRestoresIt) {
  QMdiSubWindow* a = open(QStringLiteral("Ting"));
  QMdiSubWindow* b = open(QStringLiteral("Foto"));
  ASSERT_TRUE(buttons(2));
  // The window opened last is current, so this first click only activates the other one. The
  // second click meets a button whose window is current, and that is what minimises it.
  QTest::mouseClick(bar->Buttons()[0], Qt::LeftButton);
  EXPECT_EQ(area->activeSubWindow(), a);
  EXPECT_EQ(bar->CurrentIndex(), 0);
  QTest::mouseClick(bar->Buttons()[0], Qt::LeftButton);
  // Waited for, as the hide may come only after the minimise has been handled.
  ASSERT_TRUE(waitUntil([&] { return a->isHidden(); })) << "minimised windows are hidden";
  // Hidden and minimised are separate states and both must hold; the third click has to undo both.
  EXPECT_TRUE(a->isMinimized());
  EXPECT_EQ(bar->Buttons().size(), 2) << "the button stays";
  EXPECT_FALSE(bar->Buttons()[0]->isChecked());
  QTest::mouseClick(bar->Buttons()[0], Qt::LeftButton);
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(a->isMinimized());
  EXPECT_EQ(area->activeSubWindow(), a);
  // Shown as icons again when the bar no longer hides them.
  bar->SetHideMinimizedMDI(false);
  // Minimised directly, not through its button, so this also covers windows that are minimised by
  // other means than the bar.
  b->showMinimized();
  ASSERT_TRUE(oxa::test::waitForQueued());  // a hide queued by the minimise has come by now
  EXPECT_TRUE(b->isVisible());
}

TEST_F(TaskBarTest, LongTitlesAreCutWithTheWholeTitleAsHint) {
  const QString longTitle = QStringLiteral("Søk i gjenstandar frå kyrkjer og bygdetun i heile fylket");
  open(longTitle);
  ASSERT_TRUE(buttons(1));
  TllTaskButton* b = bar->Buttons()[0];
  EXPECT_TRUE(b->IsCut());
  EXPECT_TRUE(b->text().endsWith(QStringLiteral("...")));
  // Without its three dots the text must be the beginning of the title: characters are dropped
  // from the end only.
  EXPECT_TRUE(longTitle.startsWith(b->text().chopped(3)));
  EXPECT_EQ(b->toolTip(), longTitle);
  QFontMetrics fm(b->font());
  // Starts as true so that the first call is seen to write false and not merely to leave the flag
  // alone.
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
  ASSERT_TRUE(waitUntil([&] { return bar->ScrollBar()->isVisible(); }));
  // Counts the buttons of the first page. It serves again below as the index of the first button
  // that did not fit.
  int shown = 0;
  for (TllTaskButton* b : bar->Buttons()) shown += b->isVisible() ? 1 : 0;
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 12);
  EXPECT_TRUE(bar->Buttons().first()->isVisible());
  // One step moves the page by at least one button. If 4 buttons fit, 0 to 3 are shown at first;
  // at value 1 button 0 is gone and button 4 has come in.
  bar->ScrollBar()->setValue(1);
  EXPECT_FALSE(bar->Buttons().first()->isVisible());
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
  // toY is in the bar's own coordinates, so a negative value lies above its upper edge; rows is
  // the height expected afterwards.
  struct Drag {
    int toY;
    int rows;
  };
  // Down by two rows and a bit, up past the top: whole rows, at least one.
  for (const Drag& d : {Drag{3 * TllTaskBar::kRowHeight + 5, 3}, Drag{-40, 1}}) {
    // Worked out anew for each drag: the second one starts from the lower edge of a bar that is
    // three rows high by then.
    const QPoint from(x, bar->height() - 1);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // Built by hand so that the event says the left button is held during the move, with a global
    // position that agrees with the local one.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, d.toY), bar->mapToGlobal(QPointF(x, d.toY)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, d.toY));
    // A drag to three row heights and 5 pixels gives three rows, the rest being dropped; one to
    // -40 gives one row, the least there is.
    ASSERT_TRUE(waitUntil([&] { return bar->height() == d.rows * TllTaskBar::kRowHeight + TllTaskBar::kGap; }))
        << "to " << d.toY << ": " << bar->height();
    // The area below makes room for the bar.
    ASSERT_TRUE(waitUntil([&] { return area->geometry().top() > bar->geometry().bottom(); }));
    if (d.rows == 3)
      main->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("task_bar_three_rows.png")));
  }
}

// A 4 x 4 tile of loud colours that no style paints, and a picture of one colour.
QImage loudTile() {
  QImage tile(4, 4, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 128, 0), qRgb(0, 255, 0)};
  // Row 0 takes colours 0 1 2 3, row 1 takes 2 3 0 1, and row 2 is as row 0. A pixel thus differs
  // from its neighbours beside, above and below, and a tile drawn one pixel off in either
  // direction matches nowhere.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) tile.setPixel(x, y, colours[(x + 2 * y) % 4]);
  return tile;
}

QImage solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The limits leave room for slight blending at the edge of a scaled picture, while the grey of 200
// used as the bar's colour does not count.
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

// The bounding box of the picture's blue pixels in a grabbed image.
QRect blueBox(const QImage& image) {
  // A null rectangle united with a pixel's rectangle gives the latter, so the box grows from the
  // first blue pixel and stays null when there is none.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (isBlue(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

QImage grabOf(QWidget* w, const QString& file) {
  // In RGB32 a pixel reads as fully opaque, so it can be compared directly with qRgb() values and
  // with the tile's pixels.
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  image.save(QDir(oxa::test::artifactDir()).filePath(file));
  return image;
}

TEST_F(TaskBarTest, TransparentButtonsShowTheTiledBackgroundOthersTheirOwnFace) {
  const QImage tile = loudTile();
  bar->SetBitmap(QPixmap::fromImage(tile));
  open(QStringLiteral("A"));
  open(QStringLiteral("B"));
  open(QStringLiteral("C"));
  ASSERT_TRUE(buttons(3));
  struct Case {
    const char* name;
    bool transparent;
    bool flat;
  };
  // The four combinations of the two switches, run on the same three windows.
  for (const Case& c : {Case{"transparent", true, false}, Case{"transparent_flat", true, true},
                        Case{"opaque", false, false}, Case{"opaque_flat", false, true}}) {
    SCOPED_TRACE(c.name);
    bar->SetButtonTransparent(c.transparent);
    bar->SetFlat(c.flat);
    // Away from the buttons, so that none is drawn hovered.
    QTest::mouseMove(area, QPoint(300, 300));
    const QImage image = grabOf(bar, QStringLiteral("task_bar_buttons_%1.png").arg(QLatin1String(c.name)));
    // The tiling starts at the bar's top-left corner: pixel (5, 2) of the bar must equal pixel (1,
    // 2) of the tile, exactly.
    auto background = [&](int x, int y) { return image.pixel(x, y) == tile.pixel(x % 4, y % 4); };
    // Between the bar's edge and the first button the tiled bitmap shows whatever the buttons are.
    EXPECT_TRUE(background(0, 0));
    EXPECT_TRUE(background(1, bar->height() - 1));
    for (TllTaskButton* b : bar->Buttons()) {
      const QRect g = b->geometry();
      // The sampled band ends 14 pixels from the button's left edge; on a button wider than 40 it
      // stays clear of the one-letter text in the middle.
      ASSERT_GT(g.width(), 40);
      // A band of the face left of the centred text.
      int shown = 0, total = 0;
      // Four pixels are left out at the top, bottom and left, so that the button's edge is not
      // counted as part of its face.
      for (int y = g.top() + 4; y <= g.bottom() - 4; ++y)
        for (int x = g.left() + 4; x < g.left() + 14; ++x, ++total) shown += background(x, y) ? 1 : 0;
      if (c.transparent) {
        EXPECT_EQ(shown, total) << b->text().toStdString() << ": the face lets the bitmap through";
        // The edges stay: always on a raised button, on a flat one only when it is down.
        const bool edge = !c.flat || b->isChecked();
        // Looks at the outermost left pixel halfway down. Raised, all three buttons have an edge
        // there; flat, only the checked one, which belongs to the window opened last.
        EXPECT_EQ(!background(g.left(), g.center().y()), edge) << b->text().toStdString();
      } else {
        EXPECT_EQ(shown, 0) << b->text().toStdString() << ": the button's own face";
      }
    }
  }
  // Transparent buttons still work as buttons.
  bar->SetButtonTransparent(true);
  // The first window is not active, as the last one opened is, so it can only become active
  // through this click.
  QTest::mouseClick(bar->Buttons()[0], Qt::LeftButton);
  EXPECT_EQ(area->activeSubWindow(), bar->Buttons()[0]->Window());
  EXPECT_TRUE(bar->Buttons()[0]->isChecked());
  main->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("task_bar_transparent_main.png")));
}

TEST_F(TaskBarTest, ThePictureTakesItsEndOfTheBarAndTheButtonsTheRest) {
  using A = TllTaskBar::TllPictureAlign;
  // The kind also decides which bar is tested: the fixture's for a horizontal one, a separate one
  // for a vertical one.
  struct Case {
    const char* name;
    TllTaskBar::TllTaskBarKind kind;
    A align;
    int windows;
  };
  for (const Case& c : {Case{"right", TllTaskBar::lltbHorizontal, A::paRightBottom, 3},
                        Case{"left", TllTaskBar::lltbHorizontal, A::paLeftTop, 3},
                        Case{"right_scrolling", TllTaskBar::lltbHorizontal, A::paRightBottom, 40},
                        Case{"vertical_top", TllTaskBar::lltbVertical, A::paLeftTop, 3},
                        Case{"vertical_bottom_scrolling", TllTaskBar::lltbVertical, A::paRightBottom, 12}}) {
    SCOPED_TRACE(c.name);
    // subWindowList() returns a list of its own, so deleting windows does not disturb the loop.
    // The buttons of the round before must be gone before new windows are opened.
    for (QMdiSubWindow* w : area->subWindowList()) delete w;
    ASSERT_TRUE(buttons(0));
    // A vertical bar stands on its own beside the area.
    std::unique_ptr<TllTaskBar> own;
    TllTaskBar* b = bar;
    if (c.kind == TllTaskBar::lltbVertical) {
      // Has no parent, so the pointer owns it and it goes at the end of the round. Until then both
      // bars follow the same area.
      own = std::make_unique<TllTaskBar>();
      b = own.get();
      b->SetKind(c.kind);
      b->SetMdiArea(area);
      b->resize(170, 200);
      b->show();
    }
    b->SetPicture(QPixmap::fromImage(solid(16, 16, qRgb(0, 0, 255))));
    b->SetPictureAlign(c.align);
    QList<QMdiSubWindow*> opened;
    for (int i = 0; i < c.windows; ++i) opened << open(QStringLiteral("Vindauge %1").arg(i));
    // Asks the bar under test; the fixture's buttons() would look at the horizontal bar in the
    // vertical cases too.
    ASSERT_TRUE(waitUntil([&] { return b->Buttons().size() == c.windows; }));
    QTest::mouseMove(area, QPoint(300, 300));
    const QImage image = grabOf(b, QStringLiteral("task_bar_picture_%1.png").arg(QLatin1String(c.name)));
    // Enlarged to fill its 22-pixel area at the chosen end, keeping its square shape.
    const int w = b->width(), h = b->height();
    const bool atStart = c.align == A::paLeftTop;
    // Two pixels of margin and 22 of picture make the 24 taken from the far end. In a vertical bar
    // of 170 x 200 the picture is centred at x = (170 - 22) / 2 = 74, with y = 2 at the top or 200
    // - 24 = 176 at the bottom.
    const QRect expected = c.kind == TllTaskBar::lltbHorizontal ? QRect(atStart ? 2 : w - 24, 2, 22, 22)
                                                                : QRect((w - 22) / 2, atStart ? 2 : h - 24, 22, 22);
    EXPECT_EQ(blueBox(image), expected);
    bool anyShown = false;
    // Buttons scrolled out of view are passed over. The flag makes sure that some button was
    // really checked and the loop did not pass for lack of visible ones.
    for (TllTaskButton* button : b->Buttons()) {
      if (!button->isVisible()) continue;
      anyShown = true;
      EXPECT_FALSE(button->geometry().intersects(expected)) << button->text().toStdString();
      EXPECT_TRUE(b->rect().contains(button->geometry())) << button->text().toStdString();
    }
    ASSERT_TRUE(anyShown);
    // Three windows fit in either bar; the cases with 12 and 40 do not.
    const bool scrolling = c.windows > 10;
    EXPECT_EQ(b->ScrollBar()->isVisible(), scrolling);
    if (scrolling) {
      EXPECT_FALSE(b->ScrollBar()->geometry().intersects(expected));
    }
    // A click on a button beside the picture still activates its window.
    TllTaskButton* first = b->Buttons()[0];
    ASSERT_TRUE(first->isVisible());
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(area->activeSubWindow(), opened[0]);
    // Takes the picture off the fixture's bar again after a horizontal case, as that bar lives on
    // into the next round.
    b->SetPicture(QPixmap());
  }
}

TEST_F(TaskBarTest, PictureOptionsDecideHowThePictureFillsItsArea) {
  // A known colour for the bar, looked for below in the places that the picture leaves free.
  bar->SetColor(QColor(200, 200, 200));
  struct Case {
    const char* name;
    QImage picture;
    // Changes made on top of the settings that the loop restores before each case.
    std::function<void(TllTaskBar*)> set;
    QRect blue;  // within the 22 x 22 area
    bool redShows;
  };
  // A blue square on red, red in the bottom-left corner: the see-through colour of a transparent
  // picture without alpha.
  QImage framed = solid(16, 16, qRgb(255, 0, 0));
  {
    // The painter is confined to this block so that it has finished before the image is copied
    // into the cases.
    QPainter p(&framed);
    // Leaves a red border 4 pixels wide. Unscaled, the 16-pixel picture sits (22 - 16) / 2 = 3
    // pixels into the area, so the blue starts at 3 + 4 = 7.
    p.fillRect(4, 4, 8, 8, QColor(0, 0, 255));
  }
  // The expected boxes follow from the 22-pixel area. A bevel takes one pixel on each side,
  // leaving 20. A 40 x 10 picture kept in ratio becomes 22 wide and 22 * 10 / 40 = 5.5, cut to 5,
  // high, and starts at (22 - 5) / 2 = 8. An 8-pixel one is centred at (22 - 8) / 2 = 7.
  const std::vector<Case> cases = {
      {"maximized", solid(16, 16, qRgb(0, 0, 255)), [](TllTaskBar*) {}, QRect(0, 0, 22, 22), false},
      {"bevel", solid(16, 16, qRgb(0, 0, 255)), [](TllTaskBar* b) { b->SetPictureBevel(true); }, QRect(1, 1, 20, 20),
       false},
      {"wide_ratio", solid(40, 10, qRgb(0, 0, 255)), [](TllTaskBar*) {}, QRect(0, 8, 22, 5), false},
      {"wide_stretched", solid(40, 10, qRgb(0, 0, 255)), [](TllTaskBar* b) { b->SetPictureRatio(false); },
       QRect(0, 0, 22, 22), false},
      {"small_centred", solid(8, 8, qRgb(0, 0, 255)), [](TllTaskBar* b) { b->SetPictureMaximize(false); },
       QRect(7, 7, 8, 8), false},
      {"small_corner", solid(8, 8, qRgb(0, 0, 255)),
       [](TllTaskBar* b) {
         b->SetPictureMaximize(false);
         b->SetPictureCentered(false);
       },
       QRect(0, 0, 8, 8), false},
      {"opaque", framed, [](TllTaskBar* b) { b->SetPictureMaximize(false); }, QRect(7, 7, 8, 8), true},
      {"transparent", framed,
       [](TllTaskBar* b) {
         b->SetPictureMaximize(false);
         b->SetPictureTransparent(true);
       },
       QRect(7, 7, 8, 8), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All five options go back to the same start before a case sets its own; otherwise the bevel
    // of one case would shrink the pictures of those after it.
    bar->SetPictureBevel(false);
    bar->SetPictureRatio(true);
    bar->SetPictureMaximize(true);
    bar->SetPictureCentered(true);
    bar->SetPictureTransparent(false);
    c.set(bar);
    bar->SetPicture(QPixmap::fromImage(c.picture));
    const QImage image = grabOf(bar, QStringLiteral("task_bar_picture_option_%1.png").arg(QLatin1String(c.name)));
    const QRect area = bar->PictureArea();
    // Asserted, as the checks that follow measure from this corner and would say nothing useful if
    // the area were elsewhere.
    ASSERT_EQ(area, QRect(bar->width() - 24, 2, 22, 22));
    EXPECT_EQ(blueBox(image), c.blue.translated(area.topLeft()));
    // Counts pure red only. The opaque picture has 16 * 16 - 8 * 8 = 192 such pixels; with
    // transparency none may be left.
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) red += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    EXPECT_EQ(red > 0, c.redShows) << red;
    // Where the picture is not, the bar's colour shows; a bevel darkens the area's top-left edge.
    const QRgb corner = image.pixel(area.topLeft());
    // Compared as a std::string, since comparing two char pointers would compare addresses and not
    // the text.
    if (c.name == std::string("bevel")) {
      EXPECT_EQ(corner, bar->palette().color(QPalette::Dark).rgb());
    } else if (!c.blue.contains(0, 0) && !c.redShows) {
      // Reached by the pictures that leave the corner free: the wide one in ratio, the small
      // centred one and the transparent one.
      EXPECT_EQ(corner, qRgb(200, 200, 200));
    }
  }
}

TEST(MenuMergeTest, ChildMenusGoInByGroupAndReplaceTheirGroup) {
  QMenuBar mainMenu;
  auto add = [](QMenuBar& bar, const char* title, int group) {
    QMenu* m = bar.addMenu(QString::fromUtf8(title));
    // The group decides where a child's menu goes and which menus of the main window it stands in
    // for.
    SetMenuMergeGroup(m, group);
    return m;
  };
  add(mainMenu, "Arkiv", 0);
  add(mainMenu, "Rediger", 1);
  add(mainMenu, "Vis", 3);
  add(mainMenu, "Vindu", 50);
  add(mainMenu, "Hjelp", 50);
  // Takes visible menus only, so one that is merely hidden during a merge counts as gone.
  auto titles = [&] {
    QStringList t;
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

  // Declared after both menu bars, so it is destroyed while they still exist.
  TMenuMerger merger(&mainMenu);
  merger.Merge(childMenu);
  // Endre takes the place of Rediger, both being in group 1. Eksportere (40) goes between Vis (3)
  // and the two menus in group 50, and Søk, with the default group, lands just before it. Groups
  // the child does not have keep their menus.
  EXPECT_EQ(titles(), (QStringList{"Arkiv", "Endre", "Vis", "Søk", "Eksportere", "Vindu", "Hjelp"}));
  EXPECT_TRUE(childMenu->isHidden());
  // A null menu bar undoes the merge: Rediger is back in its old place and the child has its own
  // bar again.
  merger.Merge(nullptr);
  EXPECT_EQ(titles(), (QStringList{"Arkiv", "Rediger", "Vis", "Vindu", "Hjelp"}));
  EXPECT_FALSE(childMenu->isHidden());
}

}  // namespace
