// Every viewer package's viewer as a user first meets it: the program started on a screen of
// 1600 x 1000 as the run command starts it, each package's table opened from the explorer with
// --open and its first object shown with --show-object, so that each search window opens at the
// size the program gives it and shows its viewer under the result grid. At that size every field,
// button and grid of the viewer that is shown lies inside the window, or inside a part of it that
// scrolls, on every tab page of the viewer; every button and tab says what it is, by a caption or
// a picture.
//
// One picture of all the windows as they opened, layout_contact_sheet.png, and one of each
// (layout_<package>.png) are left in the test artifacts to look at; the viewer is then put on its
// own tab page, as a window opened from the explorer shows it, and looked at there the same way
// (layout_<package>_page.png).
#include "DbTestSupport.h"
#include "F_NyObjektRedigering.h"
#include "OXAF_UViewerDefinitions.h"
#include "OXA_ProgramModules.h"
#include "ProgramHome.h"
#include "ProgramPackageList.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <set>

namespace oxa::test {
namespace {

const QString kService = QStringLiteral("oxa_oppsett");
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
// A field or button narrower or lower than this shows nothing a user can read or hit.
constexpr int kSmallest = 10;
// A grid shows its titles and at least one row.
constexpr int kSmallestGrid = 44;
// A scrolling part shows at least this much of what it scrolls.
constexpr int kSmallestScroll = 40;

// What a user types into, picks from, presses or reads rows of; their insides are theirs.
bool isControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w);
}

bool isPressButton(const QWidget* w) {
  return (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w)) &&
         !w->objectName().startsWith(QStringLiteral("qt_"));
}

// A caption says something, in words or signs ("Lagre", "+", "✓"): dots or an "&" alone do not.
bool saysSomething(const QString& text) {
  for (const QChar c : text)
    if (c.isLetterOrNumber() || c.isSymbol()) return true;
  return false;
}

// The widget named for a failure: its path of names below the viewer, its class and its text.
QString describe(const QWidget* w, const QWidget* viewer) {
  QStringList path;
  for (const QWidget* p = w; p && p != viewer; p = p->parentWidget())
    if (!p->objectName().isEmpty() && !p->objectName().startsWith(QStringLiteral("qt_"))) path.prepend(p->objectName());
  QString text;
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  return QStringLiteral("%1 (%2%3)")
      .arg(path.join(u'/'), QString::fromLatin1(w->metaObject()->className()),
           text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
}

// Where the widget is cut off on its way up to the top (the MDI area's viewport): the name of the
// first parent that does not show it whole, or nothing when the user sees all of it or reaches it
// by scrolling. A scrolled widget is reached in full however far down it lies in what scrolls;
// the scrolling part itself must then be shown whole, and large enough to scroll in.
QString cutOffBy(QWidget* w, QWidget* top) {
  QRect r = w->rect();
  QWidget* child = w;
  QWidget* p = w->parentWidget();
  while (p) {
    r.translate(child->pos());
    auto* scroll = qobject_cast<QScrollArea*>(p->parentWidget());
    if (scroll && scroll->viewport() == p) {
      if (p->width() < kSmallestScroll || p->height() < kSmallestScroll)
        return describe(scroll, nullptr) + QStringLiteral(" too small to scroll in");
      if (scroll == top) return {};
      r = scroll->rect();
      child = scroll;
      p = scroll->parentWidget();
      continue;
    }
    if (!p->rect().adjusted(-2, -2, 2, 2).contains(r)) return describe(p, nullptr);
    if (p == top) return {};
    child = p;
    p = p->parentWidget();
  }
  return {};
}

// The faults a user meets in what the viewer shows now, added to faults.
void lookAt(QWidget* viewer, QWidget* top, std::set<QString>& faults) {
  const std::function<void(QWidget*)> visit = [&](QWidget* w) {
    for (QObject* o : w->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      if (!child || child->isWindow() || !child->isVisibleTo(viewer)) continue;
      if (auto* bar = qobject_cast<QTabBar*>(child)) {
        for (int i = 0; i < bar->count(); ++i)
          if (bar->isTabVisible(i) && !saysSomething(bar->tabText(i)) && bar->tabIcon(i).isNull())
            faults.insert(
                QStringLiteral("tab %1 of %2 has neither title nor picture").arg(i).arg(describe(bar, viewer)));
        continue;
      }
      if (!isControl(child)) {
        visit(child);
        continue;
      }
      const QString what = describe(child, viewer);
      if (isPressButton(child)) {
        auto* button = qobject_cast<QAbstractButton*>(child);
        if (!saysSomething(button->text()) && button->icon().isNull())
          faults.insert(what + QStringLiteral(" has neither caption nor picture"));
      }
      const bool grid = qobject_cast<QAbstractItemView*>(child) != nullptr;
      const int smallest = grid ? kSmallestGrid : kSmallest;
      if (child->width() < smallest || child->height() < smallest)
        faults.insert(QStringLiteral("%1 squeezed to %2 x %3").arg(what).arg(child->width()).arg(child->height()));
      const QString cut = cutOffBy(child, top);
      if (!cut.isEmpty()) faults.insert(what + QStringLiteral(" cut off by ") + cut);
    }
  };
  visit(viewer);
}

// The tab page of each tab widget above the widget brought forward, as a user's clicks do.
void bringForward(QWidget* w, QWidget* viewer) {
  for (QWidget* p = w; p && p != viewer; p = p->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
      if (tabs->indexOf(p) >= 0) tabs->setCurrentWidget(p);
}

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The viewer looked at on each page of each of its tab widgets, the first pages brought back after.
std::set<QString> faultsOnEveryPage(QWidget* viewer, QWidget* top) {
  std::set<QString> faults;
  lookAt(viewer, top, faults);
  const QList<QTabWidget*> tabWidgets = viewer->findChildren<QTabWidget*>();
  for (QTabWidget* tabs : tabWidgets) {
    if (!tabs->isVisibleTo(viewer)) {
      bringForward(tabs, viewer);
      settle();
      if (!tabs->isVisibleTo(viewer)) continue;
    }
    const int first = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
      tabs->setCurrentIndex(i);
      settle();
      lookAt(viewer, top, faults);
    }
    tabs->setCurrentIndex(first);
    settle();
  }
  for (QTabWidget* tabs : tabWidgets) tabs->setCurrentIndex(0);
  settle();
  return faults;
}

QString listed(const std::set<QString>& faults) {
  QStringList lines(faults.begin(), faults.end());
  return lines.join(u'\n');
}

// The pictures side by side, four to a row, each under its name.
QImage contactSheet(const QList<QPair<QString, QImage>>& pictures) {
  constexpr int kColumns = 4, kWidth = 600, kCaption = 22, kGap = 8;
  int height = 0;
  for (const auto& p : pictures) height = std::max(height, p.second.height() * kWidth / std::max(1, p.second.width()));
  const int rows = int((pictures.size() + kColumns - 1) / kColumns);
  QImage sheet(kColumns * (kWidth + kGap) + kGap, rows * (height + kCaption + kGap) + kGap, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (qsizetype i = 0; i < pictures.size(); ++i) {
    const int x = kGap + int(i % kColumns) * (kWidth + kGap);
    const int y = kGap + int(i / kColumns) * (height + kCaption + kGap);
    painter.drawText(QRect(x, y, kWidth, kCaption), Qt::AlignLeft | Qt::AlignVCenter, pictures[i].first);
    painter.drawImage(QPoint(x, y + kCaption), pictures[i].second.scaledToWidth(kWidth, Qt::SmoothTransformation));
  }
  return sheet;
}

class ViewerLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.make(kService, QStringLiteral("registrator"));
    // A screen of the size users have, and the program's own start-up on it.
    const QString config = screenDir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("{\"screens\": [{\"name\": \"Skjerm\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2}]}")
                .arg(kScreenWidth)
                .arg(kScreenHeight)
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + config).toLocal8Bit());
  }
  void TearDown() override { qputenv("QT_QPA_PLATFORM", "offscreen"); }
  ProgramHome home;
  QTemporaryDir screenDir;
};

TEST_F(ViewerLayoutTest, EveryViewerShowsAllItsFieldsAtTheSizeItsWindowOpensWith) {
  QStringList arguments = {QStringLiteral("oxa"), QStringLiteral("-u"), QStringLiteral("registrator/@") + kService};
  QList<const Package*> shown;
  for (const Package& p : packages())
    if (built(p) && inExplorer(p)) {
      arguments << QStringLiteral("--open") << QString::fromUtf8(p.path);
      shown << &p;
    }
  arguments << QStringLiteral("--show-object") << QStringLiteral("--main-window-check");
  bool checked = false;
  SetMainWindowCheckHook([&](QMainWindow* main) {
    checked = true;
    auto* area = main->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QWidget* top = area->viewport();
    EXPECT_GT(top->width(), kScreenWidth / 2);
    const QList<TfrmObjektRedigering*> opened = TfrmObjektRedigering::OpenWindows();
    ASSERT_EQ(opened.size(), shown.size());
    QList<QPair<QString, QImage>> pictures;
    for (qsizetype i = 0; i < opened.size(); ++i) {
      const QString file = QString::fromLatin1(shown[i]->file);
      SCOPED_TRACE(file.toStdString());
      TfrmObjektRedigering* w = opened[i];
      auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
      ASSERT_NE(sub, nullptr);
      // It opens over the work area, as the first window does by being maximised.
      EXPECT_TRUE(sub->isMaximized() || (sub->size() == area->maximumViewportSize() && sub->pos() == QPoint(0, 0)))
          << sub->width() << " x " << sub->height() << " at " << sub->x() << ", " << sub->y() << " in "
          << area->maximumViewportSize().width() << " x " << area->maximumViewportSize().height();
      area->setActiveSubWindow(sub);
      settle();
      IOXAObjectViewer* viewer = w->GetViewer();
      ASSERT_NE(viewer, nullptr);
      QWidget* control = viewer->GetControl();
      ASSERT_NE(control, nullptr);
      ASSERT_EQ(w->GetVisningsmodus(), 1) << "the viewer under the grid";
      ASSERT_TRUE(control->isVisible());
      const QImage picture = sub->grab().toImage();
      picture.save(QDir(artifactDir()).filePath(QStringLiteral("layout_%1.png").arg(QFileInfo(file).baseName())));
      pictures << qMakePair(QStringLiteral("%1 – %2").arg(QFileInfo(file).baseName(), w->windowTitle()), picture);

      const std::set<QString> faults = faultsOnEveryPage(control, top);
      EXPECT_TRUE(faults.empty()) << listed(faults).toStdString();

      // The same viewer on a tab page of its own, as a window opened from the explorer shows it
      // until the user puts it under the grid: the button, then a click on the viewer's tab.
      auto* mode = w->findChild<QToolButton*>(QStringLiteral("btnVisningsModus"));
      ASSERT_NE(mode, nullptr);
      QTest::mouseClick(mode, Qt::LeftButton);
      ASSERT_EQ(w->GetVisningsmodus(), 0);
      auto* pages = w->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
      ASSERT_NE(pages, nullptr);
      QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
      settle();
      ASSERT_TRUE(control->isVisible()) << "the viewer's tab is in front";
      sub->grab().toImage().save(
          QDir(artifactDir()).filePath(QStringLiteral("layout_%1_page.png").arg(QFileInfo(file).baseName())));
      const std::set<QString> pageFaults = faultsOnEveryPage(control, top);
      EXPECT_TRUE(pageFaults.empty()) << "on its own page:\n" << listed(pageFaults).toStdString();
    }
    contactSheet(pictures).save(QDir(artifactDir()).filePath(QStringLiteral("layout_contact_sheet.png")));
  });
  int exitCode = -1;
  QString errors;
  {
    ErrorOutput output;
    exitCode = RunProgramWith(arguments);
    errors = output.text();
  }
  SetMainWindowCheckHook({});
  EXPECT_TRUE(checked) << "the main window showed what it was asked to";
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(errors.contains(QStringLiteral("dialog:"))) << "no window asks or reports anything:\n"
                                                           << errors.toStdString();
}

}  // namespace
}  // namespace oxa::test
