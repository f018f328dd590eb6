// The main window on the demo database: menus, MDI children with merged menus, the task bar, the
// layout kept per user, closing, and administration by role.
#include "BrowseWindowFixture.h"
#include "OXAF_FMain_Imp.h"
#include "OXAF_FVersionInfo.h"
#include "OXA_Basis_ImpGUI.h"
#include "Oxa_DBregister.h"
#include "ServerTestSupport.h"
#include "OXA_DoaSessionMonitor.h"
#include "widgets/llTaskBar.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>

using namespace oxa;
using oxa::test::TestViewer;
using oxa::test::waitUntil;

namespace {

QStringList visibleMenuTitles(QMainWindow* w) {
  QStringList titles;
  for (QAction* a : w->menuBar()->actions())
    if (a->isVisible() && a->menu()) titles << a->text();
  return titles;
}

class MainWindowTest : public oxa::test::BrowseWindowTest {
 protected:
  void SetUp() override {
    // The cases share the test user's stored layout: one at a time, also when run side by side.
    lockSession = oxa::test::newSession();
    lockSession->executeRaw("select pg_advisory_lock(25105)");
    BrowseWindowTest::SetUp();
    // A broadcast of a test running beside this one reaches every session of the test database:
    // here it is let pass, not shown in a box that nobody closes.
    SetSessionMonitorUi({[](const QString&, const QString&) { return false; }, [](const QString&, const QString&) {}});
    // Every test starts from a user without a stored layout.
    for (const char* key : {"oxaapplicationmaximized", "oxaapplicationviewstatusbar", "oxaapplicationviewtoolbuttons",
                            "oxaapplicationviewnavigator"})
      oxa::test::adminExec(QStringLiteral("call pk_register.deletefromregister('%1')").arg(QLatin1String(key)));
  }
  void TearDown() override {
    SetDialogResponder([](QDialog& d) { d.setResult(QDialog::Accepted); });
    if (main) {
      for (QMdiSubWindow* w : main->MdiArea()->subWindowList()) delete w;
      delete main;
    }
    BrowseWindowTest::TearDown();
    lockSession.reset();
  }
  TFormMain* makeMain() {
    TOxaMainWindowContext context;
    context.MetaController = controller.get();
    main = new TFormMain(context);
    main->resize(1000, 700);
    main->show();
    main->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(main));
    return main;
  }
  // The table's item of the start menu, as a user picks it: a click on the start button, then on
  // the category and on the table.
  void openFromStartMenu(const QString& caption) {
    QList<QAction*> path;
    std::function<bool(QMenu*)> find = [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        path << a;
        if (a->menu() ? find(a->menu()) : a->text() == caption) return true;
        path.removeLast();
      }
      return false;
    };
    ASSERT_TRUE(find(main->StartMenu())) << "no start menu item " << caption.toStdString();
    QTest::mouseClick(main->StartButton(), Qt::LeftButton);
    QMenu* menu = main->StartMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); })) << "the start button opens the menu";
    for (QAction* step : path) {
      const QPoint at = menu->actionGeometry(step).center();
      QTest::mouseMove(menu, at);
      QTest::mouseClick(menu, Qt::LeftButton, {}, at);
      if (!step->menu()) break;
      menu = step->menu();
      ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); })) << step->text().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return !main->StartMenu()->isVisible(); })) << "the menu closes";
  }
  QPointer<TFormMain> main;
  std::unique_ptr<db::Session> lockSession;
};

TEST_F(MainWindowTest, StartsWithItsMenusBarsAndTheUsersLogon) {
  makeMain();
  ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }));
  const QStringList titles = visibleMenuTitles(main);
  EXPECT_EQ(titles.mid(0, 3), (QStringList{"&Arkiv", "&Rediger", "V&is"}));
  EXPECT_EQ(titles.mid(titles.size() - 2), (QStringList{"&Vindu", "&Hjelp"}));
  EXPECT_FALSE(titles.contains(QStringLiteral("&Developer")));
  EXPECT_FALSE(titles.contains(QStringLiteral("Inn&stillinger")));
  EXPECT_EQ(main->StatusPanel(2)->text(), session->logonUsername() + QStringLiteral("@") + session->logonDatabase());
  // No stored layout: the window fills the screen, bars and status bar showing, navigator 130 wide.
  EXPECT_TRUE(main->isMaximized());
  EXPECT_EQ(main->frameGeometry().size(), main->screen()->availableGeometry().size());
  EXPECT_TRUE(main->statusBar()->isVisible());
  EXPECT_TRUE(main->ToolBarButtons->isVisible());
  EXPECT_EQ(main->Splitter()->sizes().value(0), TFormMain::kNavigatorWidth);
  EXPECT_TRUE(main->ActionViewNavigator->isChecked());
  // The developer menu comes and goes with Ctrl+Alt+D.
  QTest::keyClick(main, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(visibleMenuTitles(main).contains(QStringLiteral("&Developer")));
  QTest::keyClick(main, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(visibleMenuTitles(main).contains(QStringLiteral("&Developer")));
  // The tables of the model are in the start menu, by category; the start button at the head of
  // the task bar opens it, and Esc closes it with nothing opened.
  EXPECT_GT(main->StartMenu()->actions().size(), 6);
  main->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("main_window_start.png")));
  ASSERT_TRUE(main->StartButton()->isVisible());
  EXPECT_LT(main->StartButton()->mapTo(main, QPoint(0, 0)).x(), main->TaskBar()->mapTo(main, QPoint(0, 0)).x());
  QTest::mouseClick(main->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return main->StartMenu()->isVisible(); }));
  QStringList items;
  for (QAction* a : main->StartMenu()->actions())
    if (!a->isSeparator()) items << a->text();
  EXPECT_TRUE(items.contains(QStringLiteral("Eksempel"))) << items.join(u',').toStdString();
  EXPECT_EQ(items.mid(items.size() - 4), (QStringList{"Utforskar", "Vedlikehald", "Endre &passord", "&Avslutt"}));
  QTest::keyClick(main->StartMenu(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !main->StartMenu()->isVisible(); }));
  EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
  EXPECT_TRUE(main->isVisible());
}

TEST_F(MainWindowTest, AStoredLayoutThatIsNotMaximisedIsKept) {
  auto reg = CreateDBRegister(session.get());
  reg->WriteAsBoolean(QStringLiteral("oxaapplicationmaximized"), false);
  session->commit();
  makeMain();
  EXPECT_FALSE(main->isMaximized());
  EXPECT_EQ(main->size(), QSize(1000, 700));
}

TEST_F(MainWindowTest, ATableOpensASearchWindowAsAChildWhoseMenusMerge) {
  makeMain();
  const QStringList before = visibleMenuTitles(main);
  openFromStartMenu(ting->DISPLAY_NAVN());
  ASSERT_EQ(main->MdiArea()->subWindowList().size(), 1);
  QMdiSubWindow* sub = main->MdiArea()->subWindowList().first();
  auto* w = qobject_cast<TfrmObjektRedigering*>(sub->widget());
  ASSERT_NE(w, nullptr) << "the search window is the MDI child";
  ASSERT_TRUE(waitUntil([&] { return main->MdiArea()->activeSubWindow() == sub; }));
  ASSERT_TRUE(oxa::test::waitForQueued());
  QStringList merged = visibleMenuTitles(main);
  // The window's menus go in after "V&is" (group 3) and before the menus of group 50.
  const int view = merged.indexOf(QStringLiteral("V&is"));
  EXPECT_EQ(merged.value(view + 1), QStringLiteral("Søk"));
  EXPECT_EQ(merged.value(view + 2), QStringLiteral("Eksportere resultat"));
  EXPECT_EQ(merged.last(), QStringLiteral("&Hjelp"));
  EXPECT_FALSE(w->findChild<QMenuBar*>(QStringLiteral("MainMenu1"))->isVisible())
      << "the window's own menu bar gives way";
  // The merged menu runs the window's commands.
  QAction* search = nullptr;
  for (QAction* a : main->menuBar()->actions())
    if (a->text() == QStringLiteral("Søk")) search = a;
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->menu()->actions().contains(w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))));

  // One button per child.
  ASSERT_TRUE(waitUntil([&] { return main->TaskBar()->Buttons().size() == 1; }));
  openFromStartMenu(ting->DISPLAY_NAVN());
  ASSERT_TRUE(waitUntil([&] { return main->TaskBar()->Buttons().size() == 2; }));
  EXPECT_EQ(main->TaskBar()->CurrentIndex(), 1);
  EXPECT_EQ(visibleMenuTitles(main).count(QStringLiteral("Søk")), 1) << "only the active window's menus";
  main->TaskBar()->Buttons().first()->click();
  EXPECT_EQ(main->MdiArea()->activeSubWindow(), sub);
  EXPECT_EQ(main->TaskBar()->CurrentIndex(), 0);
  main->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("main_window_search_windows.png")));

  // Closing the windows takes their buttons and menus away.
  for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
  ASSERT_TRUE(waitUntil([&] { return main->TaskBar()->Buttons().isEmpty(); }));
  ASSERT_TRUE(waitUntil([&] { return visibleMenuTitles(main) == before; }))
      << visibleMenuTitles(main).join(u',').toStdString();
}

TEST_F(MainWindowTest, ASearchFindsRowsAndTheFocusedObjectShowsInItsViewer) {
  withViewer = true;
  makeMain();
  openFromStartMenu(ting->DISPLAY_NAVN());
  ASSERT_EQ(main->MdiArea()->subWindowList().size(), 1);
  auto* w = qobject_cast<TfrmObjektRedigering*>(main->MdiArea()->subWindowList().first()->widget());
  ASSERT_NE(w, nullptr);
  w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
  tickAllColumns(w);
  widgets::PropertyGridRow* title = rowOfField(w, QStringLiteral("TITTEL"));
  ASSERT_NE(title, nullptr);
  title->setText(QStringLiteral("Sverd"));
  // "Utfør søk" of the window's menu, merged into the main menu.
  QAction* searchMenu = nullptr;
  for (QAction* a : main->menuBar()->actions())
    if (a->text() == QStringLiteral("Søk") && a->isVisible()) searchMenu = a;
  ASSERT_NE(searchMenu, nullptr);
  ASSERT_TRUE(searchMenu->menu()->actions().contains(w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))));
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w) && w->KeyField(); }, 20000)) << messages.join(u'\n').toStdString();
  EXPECT_EQ(columnTexts(w, QStringLiteral("TITTEL")), QStringList{QStringLiteral("Sverd")});
  ASSERT_NE(lastViewer, nullptr);
  // A double click on the row, as a user opens the object.
  QAbstractItemView* view = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  const QModelIndex cell = view->model()->index(0, 0);
  view->scrollTo(cell);
  const QPoint at = view->visualRect(cell).center();
  ASSERT_TRUE(view->viewport()->rect().contains(at)) << "the row is in sight";
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  ASSERT_FALSE(lastViewer->shown.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(lastViewer->shown.last(), w->KeyField()->asString());
  EXPECT_TRUE(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentWidget()->isAncestorOf(lastViewer));
}

TEST_F(MainWindowTest, AltRightAndAltLeftStepTheViewerThatHoldsTheFocus) {
  withViewer = true;
  makeMain();
  openFromStartMenu(ting->DISPLAY_NAVN());
  auto* w = qobject_cast<TfrmObjektRedigering*>(main->MdiArea()->subWindowList().value(0)->widget());
  ASSERT_NE(w, nullptr);
  TestViewer* viewer = lastViewer;
  ASSERT_NE(viewer, nullptr);
  w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
  tickAllColumns(w);
  w->SearchByKeys({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}, true);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  auto* grid = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"));
  const QList<int> order = grid->recordsInViewOrder(false);
  ASSERT_EQ(order.size(), 3);
  ASSERT_EQ(grid->focusedRecord(), order[0]);
  // The user clicks into the viewer and steps with the window's keys.
  viewer->setFocusPolicy(Qt::StrongFocus);
  QTest::mouseClick(viewer, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == viewer; }));
  struct Step {
    Qt::Key key;
    int record;  // index into the rows in view order after the key
    bool beeps;
  };
  const Step steps[] = {{Qt::Key_Right, 1, false}, {Qt::Key_Right, 2, false}, {Qt::Key_Right, 2, true},
                        {Qt::Key_Left, 1, false},  {Qt::Key_Left, 0, false},  {Qt::Key_Left, 0, true}};
  int beeps = 0;
  for (QAction* a : {main->ActionNextObject, main->ActionPreviousObject})
    QObject::connect(static_cast<TOxaObjectViewerAction*>(a), &TOxaObjectViewerAction::beeped, [&] { ++beeps; });
  for (const Step& step : steps) {
    const int before = beeps;
    QTest::keyClick(viewer, step.key, Qt::AltModifier);
    EXPECT_EQ(grid->focusedRecord(), order[step.record]) << (step.key == Qt::Key_Right ? "Alt+Right" : "Alt+Left");
    EXPECT_EQ(beeps - before, step.beeps ? 1 : 0) << "at the end of the rows the key beeps";
  }
  main->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("main_window_viewer_steps.png")));

  // With the focus outside a viewer the keys do nothing to the rows.
  grid->view()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != viewer; }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(grid->focusedRecord(), order[0]);
  EXPECT_FALSE(main->ActionNextObject->isEnabled());
}

TEST_F(MainWindowTest, TheAboutWindowShowsTheProgramsPictureUnderItsTitle) {
  makeMain();
  ASSERT_TRUE(main->MenuHelp->actions().contains(main->ActionVersionInfo));
  QString title;
  QImage picture;
  SetDialogResponder([&](QDialog& d) {
    if (auto* info = qobject_cast<TFormVersionInfo*>(&d)) {
      title = info->windowTitle();
      info->show();
      picture = info->Image()->pixmap().toImage();
      info->grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("main_window_about.png")));
    }
    d.setResult(QDialog::Accepted);
  });
  main->ActionVersionInfo->trigger();
  EXPECT_EQ(title, main->Context().ApplicationTitle);
  ASSERT_FALSE(picture.isNull());
  // The program's picture: its corner is see-through, its field dark, unlike the window.
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
  const QColor field = picture.pixelColor(picture.width() / 2, 20);
  EXPECT_EQ(field.alpha(), 255);
  EXPECT_LT(field.lightness(), 100);
}

TEST_F(MainWindowTest, MovingAndSizingTheWindowTellTheShellWhenARunBeginsAndEnds) {
  makeMain();
  oxa::test::SizeMoveListener listener(main);
  QStringList& heard = listener.heard;
  // A first start fills the screen; the user brings the window to its normal size to drag it.
  main->showNormal();
  main->setGeometry(50, 50, 900, 600);
  // The showing and sizing of the window were a run of their own; it ends first.
  ASSERT_TRUE(waitUntil([&] { return !heard.isEmpty() && heard.last() == QStringLiteral("ut"); }));
  ASSERT_TRUE(waitUntil([&] { return heard.isEmpty() || heard.last() == QStringLiteral("ut"); }));
  heard.clear();
  // The user drags the frame: a run of resizes and moves, begun once and ended after a pause.
  main->resize(main->width() - 20, main->height() - 20);
  main->move(main->x() + 5, main->y() + 5);
  main->resize(main->width() - 20, main->height());
  EXPECT_EQ(heard, QStringList{QStringLiteral("inn")}) << "one run, begun once";
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (QStringList{QStringLiteral("inn"), QStringLiteral("ut")}));
}

TEST_F(MainWindowTest, ClosingAsksEveryChildAndKeepsTheLayoutCommitted) {
  withViewer = true;
  makeMain();
  openFromStartMenu(ting->DISPLAY_NAVN());
  TestViewer* keeping = lastViewer;
  ASSERT_NE(keeping, nullptr);
  openFromStartMenu(ting->DISPLAY_NAVN());
  ASSERT_EQ(main->MdiArea()->subWindowList().size(), 2);
  main->ActionViewNavigator->trigger();
  EXPECT_FALSE(main->ActionViewNavigator->isChecked());

  // A child that will not close keeps the main window open, and says so.
  keeping->keepOpen = true;
  messages.clear();
  EXPECT_FALSE(main->close());
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(messages, QStringList{QStringLiteral("Kan ikke lukke alle vindu")});
  EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1) << "the other child was asked and closed";

  keeping->keepOpen = false;
  EXPECT_TRUE(main->close());
  ASSERT_TRUE(waitUntil([&] { return main.isNull(); }));
  // The layout was committed on the register's own session: another session reads it.
  auto other = oxa::test::newSession();
  auto reg = CreateDBRegister(other.get());
  ASSERT_TRUE(reg->PropertyExists(QStringLiteral("oxaapplicationviewnavigator")));
  EXPECT_FALSE(reg->ReadAsBoolean(QStringLiteral("oxaapplicationviewnavigator")));
  EXPECT_TRUE(reg->ReadAsBoolean(QStringLiteral("oxaapplicationviewstatusbar")));
  // The next start shows no navigator; the command brings it back at 130.
  makeMain();
  EXPECT_EQ(main->Splitter()->sizes().value(0), 0);
  main->ActionViewNavigator->trigger();
  EXPECT_EQ(main->Splitter()->sizes().value(0), TFormMain::kNavigatorWidth);
}

// Administration by role, against the demo users.
class MainWindowRolesTest : public MainWindowTest {};

TEST_F(MainWindowRolesTest, AdministrationIsOfferedByRoleAndTheBroadcastIsBound) {
  // The registrator: no administration menu, and the server refuses the broadcast.
  {
    auto user = oxa::test::registrator();
    user->executeRaw("call oxa_role_admin.enable_roles_for_meta_appl()");
    auto services = CreateDBServices(user.get(), false);
    TOxaMainWindowContext context;
    context.MetaController = controller.get();
    context.DBServices = services;
    TFormMain window(context);
    EXPECT_FALSE(window.MenuAdministration->menuAction()->isVisible());
    EXPECT_THROW(SendBroadcastMessage(*services, QStringLiteral("hei")), std::exception);
  }
  auto admin = oxa::test::administrator();
  admin->executeRaw("call oxa_role_admin.enable_roles_for_meta_appl()");
  auto services = CreateDBServices(admin.get(), false);
  TOxaMainWindowContext context;
  context.MetaController = controller.get();
  context.DBServices = services;
  TFormMain window(context);
  EXPECT_TRUE(window.MenuAdministration->menuAction()->isVisible());
  // Every running client shows the broadcast; here the session monitor of this program does.
  static QStringList shown;
  shown.clear();
  SetSessionMonitorUi({[](const QString&, const QString&) { return false; },
                       [](const QString&, const QString& text) { shown << text; }});
  // Blanks send nothing; a quote travels as it is.
  EXPECT_FALSE(SendBroadcastMessage(*services, QStringLiteral("   ")));
  const QString text = QStringLiteral("Tenaren stansar kl. 17'); drop table eks.ting; --");
  SetDialogResponder([&](QDialog& d) {
    if (auto* b = qobject_cast<TBroadcastMessageDialog*>(&d))
      b->Message->setPlainText(QStringLiteral("  ") + text + QStringLiteral("\n"));
    d.setResult(QDialog::Accepted);
  });
  window.ActionAdminSendBroadcastMessage->trigger();
  ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 10000));
  EXPECT_EQ(shown, QStringList{text});
  EXPECT_FALSE(admin->inTransaction()) << "nothing was written on the main session";
  EXPECT_EQ(oxa::test::firstColumn(*session, QStringLiteral("select count(*) from eks.ting")).value(0).toInt() > 0,
            true);
}

}  // namespace
