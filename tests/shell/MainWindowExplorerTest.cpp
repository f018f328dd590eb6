// The main window with the explorer on the demo database, as the registrar uses it: tables under
// "Datakilder" and saved lists under "Utvalg" open in search windows inside the main window, the
// focused object shows in its viewer, the navigator's groups and the recently used entries behind
// the open button reopen what was used.
#include "BrowseWindowFixture.h"
#include "Fra_ViewHTML.h"
#include "OXA_ObjectHTML.h"
#include "OXAF_FMain_Imp.h"
#include "OXAF_FSQL.h"
#include "OXA_DBListOpenDialog.h"
#include "OXA_ExplorerDBFilters.h"
#include "OXA_ExplorerDB_Imp.h"
#include "OXA_Explorer_ImpOutBar.h"
#include "OXA_Explorer_ImpViewers.h"
#include "OXA_Explorer_ImpWindow.h"
#include "Oxa_DBregister.h"
#include "ServerTestSupport.h"
#include "db/Query.h"
#include "widgets/llTaskBar.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

using namespace oxa;
using oxa::test::waitUntil;

namespace {

int scalarInt(const QString& sql) {
  auto s = oxa::test::newSession();
  db::Query q(s.get());
  q.setSql(sql);
  q.execute();
  return q.eof() ? -1 : q.fieldAsInteger(0);
}

// The colour of a search window's header where it is painted, at that fraction of its width, along
// its top edge (clear of its text).
QColor headerColourAt(QWidget* w, double fraction) {
  auto* header = w->findChild<QLabel*>(QStringLiteral("Header1"));
  if (!header) return {};
  const QImage image = header->grab().toImage();
  return image.pixelColor(int((image.width() - 1) * fraction), 1);
}

class MainWindowExplorerTest : public oxa::test::BrowseWindowTest {
 protected:
  void SetUp() override {
    // The cases share the registrar's catalogues and settings: one at a time, also when run side
    // by side.
    lockSession = oxa::test::newSession();
    lockSession->executeRaw("select pg_advisory_lock(25108)");
    BrowseWindowTest::SetUp();
    InitOXA_ExplorerDBFilters();
    // The objects show in the HTML view that the program's common viewer package offers for
    // every table, as a user sees them.
    gui->OnCreateViewer = [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& viewer) {
      htmlViewer = TOxaObjectViewerFrame::CreateForTable<TOxaViewHTML>(nullptr, controller.get(), table->TABELL_ID());
      viewer = htmlViewer;
    };
    registrar = oxa::test::newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
    registrar->setRoles(QStringLiteral("OXA_BRUKER, OXA_FOTO, OXA_KUNST, OXA_ARKIV, OXA_EKS"));
    registrar->commit();
    settingsSession = oxa::test::newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
    settings = CreateDBRegister(settingsSession.get());
    // Every test starts with an empty "Sist brukt" and no stored navigator groups.
    clearRecent();
    settings->DeleteFromRegister(QStringLiteral("oxaapplicationnavigatordirectories"));
    settingsSession->commit();
    directories = new TOxaDirectoryController();
    directories->SetRoot(CreateExplorerRoot(controller.get(), registrar.get(), QStringLiteral("OXA")));
  }
  void TearDown() override {
    if (main) {
      for (QMdiSubWindow* w : main->MdiArea()->subWindowList()) delete w;
      delete main;
    }
    delete directories;
    clearRecent();
    FinalizeOXA_ExplorerDBFilters();
    BrowseWindowTest::TearDown();
    lockSession.reset();
  }
  static void clearRecent() {
    oxa::test::adminExec(QStringLiteral("delete from lister.lister__liste where katalog_id = 13"));
  }
  TFormMain* makeMain() {
    TOxaMainWindowContext context;
    context.MetaController = controller.get();
    context.DirectoryController = directories;
    context.ListSession = registrar.get();
    context.Settings = settings;
    main = new TFormMain(context);
    main->resize(1100, 760);
    main->show();
    main->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(main));
    return main;
  }
  // The explorer from the File menu, as the program starts it, with the focus in its list.
  TOxaDirectoryExplorer* openExplorer() {
    main->ActionExplorer->trigger();
    TOxaDirectoryExplorer* e = explorer();
    if (e) e->ListViewer()->CurrentView()->setFocus();
    return e;
  }
  TOxaDirectoryExplorer* explorer() const {
    for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
      if (auto* e = qobject_cast<TOxaDirectoryExplorer*>(w->widget())) return e;
    return nullptr;
  }
  // Picks the entry of the explorer's list by its name, as a user clicks it, and opens it with a
  // double-click or with Enter.
  void openEntry(TOxaDirectoryExplorer* e, const QString& name, bool enter) {
    TOxaDirectoryContentListViewer* viewer = e->ListViewer();
    TOxaDirectoryObject* shown = e->Directory();
    ASSERT_NE(shown, nullptr);
    TOxaDirectoryContentObject* node = nullptr;
    for (int i = 0; i < shown->SubDirectoryCount() && !node; ++i)
      if (shown->SubDirectory(i)->GetName() == name) node = shown->SubDirectory(i);
    for (int i = 0; i < shown->ContentCount() && !node; ++i)
      if (shown->Content(i)->GetName() == name) node = shown->Content(i);
    ASSERT_NE(node, nullptr) << "no entry " << name.toStdString() << " in "
                             << viewer->ItemTexts().join(u',').toStdString();
    QAbstractItemView* view = viewer->CurrentView();
    const QRect rect = viewer->ItemRect(node);
    ASSERT_FALSE(rect.isEmpty()) << name.toStdString();
    const QPoint at = view->viewport()->mapFrom(viewer, rect.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (enter) {
      view->setFocus();
      QTest::keyClick(view, Qt::Key_Return);
    } else {
      QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
  }
  QList<TfrmObjektRedigering*> searchWindows() const {
    QList<TfrmObjektRedigering*> windows;
    for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
      if (auto* s = qobject_cast<TfrmObjektRedigering*>(w->widget())) windows << s;
    return windows;
  }
  QString shot(const QString& name) {
    const QString path = QDir(oxa::test::artifactDir()).filePath(name);
    main->grab().save(path);
    return path;
  }
  // The sub-window lies wholly inside the area.
  void expectInsideArea(QMdiSubWindow* sub) {
    const QRect room = main->MdiArea()->viewport()->rect();
    EXPECT_TRUE(room.contains(sub->geometry())) << sub->windowTitle().toStdString();
  }

  QPointer<TOxaViewHTML> htmlViewer;
  std::unique_ptr<db::Session> lockSession;
  std::unique_ptr<db::Session> registrar;
  std::unique_ptr<db::Session> settingsSession;
  std::shared_ptr<IOxa_DBregister> settings;
  TOxaDirectoryController* directories = nullptr;
  QPointer<TFormMain> main;
};

TEST_F(MainWindowExplorerTest, ATableAndASavedListOpenFromTheExplorerAsChildrenAndTheObjectShowsInItsViewer) {
  makeMain();
  TOxaDirectoryExplorer* e = openExplorer();
  ASSERT_NE(e, nullptr) << "the explorer is an MDI child";
  openEntry(e, QStringLiteral("Datakilder"), true);
  ASSERT_EQ(e->Directory()->GetName(), QStringLiteral("Datakilder"));
  openEntry(e, QStringLiteral("Eksempel"), false);
  openEntry(e, ting->DISPLAY_NAVN(), false);
  ASSERT_EQ(searchWindows().size(), 1) << messages.join(u'\n').toStdString();
  TfrmObjektRedigering* w = searchWindows().first();
  EXPECT_EQ(w->GetTable(), ting);
  QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(main->MdiArea()->activeSubWindow(), sub);
  // A usable size: the search form's labels are whole, and the window keeps inside the area.
  ASSERT_TRUE(oxa::test::waitForQueued());
  EXPECT_GE(sub->width(), main->MdiArea()->viewport()->width() * 3 / 4 - 1);
  EXPECT_LE(sub->width(), main->MdiArea()->viewport()->width());
  EXPECT_EQ(oxa::test::cutTexts(w), QStringList{});
  expectInsideArea(sub);
  ASSERT_TRUE(waitUntil([&] { return main->TaskBar()->Buttons().size() == 2; }, 5000));
  // A table's window has a blue header, lighter to the right.
  const QColor blue = headerColourAt(w, 0), lightBlue = headerColourAt(w, 1);
  EXPECT_TRUE(blue.blue() > 230 && blue.red() < 30 && blue.green() < 30) << blue.name().toStdString();
  EXPECT_GT(lightBlue.lightness(), blue.lightness() + 40) << lightBlue.name().toStdString();

  // A search with F5 in the window, and the found object in the viewer by a double-click.
  w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
  tickAllColumns(w);
  widgets::PropertyGridRow* title = rowOfField(w, QStringLiteral("TITTEL"));
  ASSERT_NE(title, nullptr);
  title->setText(QStringLiteral("Øks"));
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view()->setFocus();
  QTest::keyClick(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view(), Qt::Key_F5);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w) && w->KeyField(); }, 20000)) << messages.join(u'\n').toStdString();
  EXPECT_EQ(columnTexts(w, QStringLiteral("TITTEL")), QStringList{QStringLiteral("Øks")});
  QAbstractItemView* grid = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  // The viewer's page is in front and shows the axe's own page, as the picture shows it.
  ASSERT_NE(htmlViewer, nullptr);
  EXPECT_EQ(htmlViewer->CurrentKey(), QStringLiteral("2"));
  EXPECT_TRUE(
      w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentWidget()->isAncestorOf(htmlViewer.data()));
  QTextBrowser* page = htmlViewer->OxaObjectViewHTML->Browser();
  ASSERT_TRUE(page->isVisible());
  EXPECT_TRUE(htmlViewer->OxaObjectViewHTML->LastError().isEmpty())
      << htmlViewer->OxaObjectViewHTML->LastError().toStdString();
  EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Øks"))) << page->toPlainText().toStdString();
  EXPECT_GT(page->document()->size().height(), 20) << "the page is laid out";
  shot(QStringLiteral("main_window_explorer_search.png"));

  // The registrar's saved list under "Utvalg", opened with Enter, shows its three objects.
  sub = qobject_cast<QMdiSubWindow*>(e->parentWidget());
  ASSERT_NE(sub, nullptr);
  main->MdiArea()->setActiveSubWindow(sub);
  for (int up = 0; up < 5 && e->Directory()->Parent(); ++up)
    QTest::mouseClick(e->UpNavigator()->Button(), Qt::LeftButton);
  ASSERT_EQ(e->Directory()->GetName(), QStringLiteral("OXA"));
  openEntry(e, QStringLiteral("Utvalg"), true);
  openEntry(e, QStringLiteral("Registrator"), true);
  openEntry(e, QStringLiteral("Arbeidslister"), true);
  openEntry(e, QStringLiteral("Våpen til utstillinga"), true);
  ASSERT_EQ(searchWindows().size(), 2) << messages.join(u'\n').toStdString();
  TfrmObjektRedigering* listWindow = searchWindows().last();
  ASSERT_TRUE(waitUntil([&] { return searchDone(listWindow); }, 20000));
  EXPECT_EQ(listWindow->property(OxaShownListIDProperty).toInt(), 14);
  // A list's window has a green one, and the list's name in it.
  const QColor green = headerColourAt(listWindow, 0), lightGreen = headerColourAt(listWindow, 1);
  EXPECT_TRUE(green.green() > 100 && green.green() < 150 && green.red() < 30 && green.blue() < 30)
      << green.name().toStdString();
  EXPECT_GT(lightGreen.lightness(), green.lightness() + 40) << lightGreen.name().toStdString();
  EXPECT_EQ(listWindow->findChild<QLabel*>(QStringLiteral("Header1"))->text(), QStringLiteral("Våpen til utstillinga"));
  EXPECT_EQ(listWindow->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3);
  EXPECT_EQ(oxa::test::cutTexts(listWindow), QStringList{});
  expectInsideArea(qobject_cast<QMdiSubWindow*>(listWindow->parentWidget()));
  expectInsideArea(sub);
  shot(QStringLiteral("main_window_explorer_list.png"));

  // Opening it again brings the same window forward; the recently used catalogue has it once.
  main->MdiArea()->setActiveSubWindow(sub);
  openEntry(e, QStringLiteral("Våpen til utstillinga"), false);
  EXPECT_EQ(searchWindows().size(), 2);
  EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget(), listWindow);
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__liste where katalog_id = 13 and "
                                     "snarvegtype = 'LISTE' and snarveg_til_liste_id = 14")),
            1);
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__liste where katalog_id = 13 and "
                                     "snarvegtype = 'SOKJESKJEMA' and tabell_id = 12")),
            1);
}

// When a search window's search started (its "Stopp" enabled), and what its grid showed each time
// it was painted: when, and how many rows it had then; on one clock.
struct OpeningWatch : QObject {
  struct Paint {
    qint64 atMs;
    int rows;
  };
  OpeningWatch() {
    clock.start();
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::EnabledChange && !view && o->objectName() == u"btnTerminateQuery" &&
        static_cast<QWidget*>(o)->isEnabled())
      searchStartedAtMs = clock.elapsed();
    if (e->type() == QEvent::Paint && view && o == view->viewport())
      paints.append({clock.elapsed(), view->model()->rowCount()});
    return false;
  }
  QElapsedTimer clock;
  qint64 searchStartedAtMs = -1;
  QPointer<QAbstractItemView> view;
  QList<Paint> paints;
};

// A list window is painted once, with its first rows, when they come at once; held up on the
// server, they do not keep the window from showing: it is painted without them after a moment,
// searching, and takes them when they come.
TEST_F(MainWindowExplorerTest, AListWindowShowsWithItsFirstRowsAndDoesNotWaitLongForThem) {
  makeMain();
  TOxaDirectoryExplorer* e = openExplorer();
  ASSERT_NE(e, nullptr);
  for (const QString& catalogue :
       {QStringLiteral("Utvalg"), QStringLiteral("Registrator"), QStringLiteral("Arbeidslister")})
    openEntry(e, catalogue, true);
  // The window, once made, waits this long for its rows before it is painted without them.
  constexpr qint64 kWaitMs = 60;
  for (const bool heldUp : {false, true}) {
    SCOPED_TRACE(heldUp ? "rows held up" : "rows at once");
    std::unique_ptr<db::Session> locker;
    if (heldUp) {
      locker = oxa::test::newSession();
      locker->executeRaw("begin; lock table eks.ting in access exclusive mode");
    }
    OpeningWatch watch;
    openEntry(e, QStringLiteral("Våpen til utstillinga"), true);
    ASSERT_EQ(searchWindows().size(), 1) << messages.join(u'\n').toStdString();
    ASSERT_GE(watch.searchStartedAtMs, 0);
    TfrmObjektRedigering* w = searchWindows().first();
    auto* grid = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"));
    watch.view = grid->view();
    qint64 rowsAtMs = grid->viewModel()->rowCount() > 0 ? watch.clock.elapsed() : -1;
    QObject tap;
    QObject::connect(grid->viewModel(), &QAbstractItemModel::modelReset, &tap, [&] {
      if (rowsAtMs < 0 && grid->viewModel()->rowCount() > 0) rowsAtMs = watch.clock.elapsed();
    });
    if (heldUp) {
      ASSERT_TRUE(waitUntil([&] { return !watch.paints.isEmpty(); }, 5000));
      // Not before the window has waited a moment for its rows, and then without them.
      EXPECT_GE(watch.paints.first().atMs - watch.searchStartedAtMs, kWaitMs);
      EXPECT_EQ(watch.paints.first().rows, 0);
      // Searching, and the user can stop it.
      EXPECT_FALSE(searchDone(w));
      EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("btnTerminateQuery"))->isEnabled());
      shot(QStringLiteral("list_window_rows_held_up.png"));
      locker->executeRaw("commit");
    }
    ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000)) << messages.join(u'\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !watch.paints.isEmpty() && watch.paints.last().rows == 3; }, 5000));
    EXPECT_EQ(messages, QStringList{});
    // Rows that came within the wait are in the window's first paint.
    if (!heldUp && rowsAtMs >= 0 && rowsAtMs - watch.searchStartedAtMs < kWaitMs) {
      EXPECT_EQ(watch.paints.first().rows, 3);
    }
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    ASSERT_TRUE(waitUntil([&] { return searchWindows().isEmpty(); }, 5000));
  }
}

TEST_F(MainWindowExplorerTest, TheSearchWindowsHeaderKeepsEveryTextWholeAtAnyWidth) {
  makeMain();
  main->ActionExplorer->trigger();
  OpenExplorerPath(main, QStringLiteral("Utvalg/Registrator/Arbeidslister/Våpen til utstillinga"));
  ASSERT_EQ(searchWindows().size(), 1) << messages.join(u'\n').toStdString();
  TfrmObjektRedigering* w = searchWindows().first();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  if (sub->isMaximized()) sub->showNormal();
  QWidget* header = w->findChild<QWidget*>(QStringLiteral("Panel5"));
  ASSERT_NE(header, nullptr);
  const QList<QToolButton*> buttons = w->findChild<QWidget*>(QStringLiteral("Panel3"))->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 4);
  struct Case {
    int width;
    bool oneRow;
  };
  for (const Case& c : {Case{1200, true}, Case{760, true}, Case{420, false}}) {
    SCOPED_TRACE(c.width);
    sub->resize(c.width, 600);
    ASSERT_TRUE(oxa::test::waitForQueued());  // the layout it asked for
    EXPECT_EQ(oxa::test::cutTexts(header), QStringList{});
    // Every button whole and inside the window's header; the rows one under the other.
    QSet<int> rows;
    for (QToolButton* b : buttons) {
      const QRect at(b->mapTo(header, QPoint(0, 0)), b->size());
      EXPECT_TRUE(header->rect().contains(at)) << b->text().toStdString();
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
      rows << at.top();
    }
    EXPECT_EQ(rows.size() == 1, c.oneRow) << "rows " << rows.size();
    EXPECT_EQ(header->height() > 41, !c.oneRow);
    shot(QStringLiteral("search_window_header_%1.png").arg(c.width));
  }
}

TEST_F(MainWindowExplorerTest, TheNavigatorShowsItsGroupsAndReopensWhatWasUsed) {
  // Stored groups: empty, a word and negative parts are passed over, the rest in order.
  settings->WriteAsString(QStringLiteral("oxaapplicationnavigatordirectories"), QStringLiteral("##11#ord#-3#10#999"));
  settingsSession->commit();
  makeMain();
  TOxaDirectoryDCOutBar* bar = main->OutBar();
  QStringList captions;
  for (int i = 0; i < bar->GroupCount(); ++i) captions << bar->GroupCaption(i);
  EXPECT_EQ(captions, (QStringList{"Navigator", "Arbeidslister", "Registrator", "Sist brukt", "Verktøy"}));

  // The tools group: one click on "SQL-vindu" opens the SQL window as a child.
  bar->SetCurrentGroup(4);
  TOxaDirectoryDCOutBarVertListView* tools = bar->GroupList(4);
  ASSERT_TRUE(tools->ItemTexts().contains(QStringLiteral("SQL-vindu"))) << tools->ItemTexts().join(u',').toStdString();
  ASSERT_TRUE(oxa::test::waitForQueued());  // the page shown, its rows laid out
  QListWidget* list = tools->List();
  QListWidgetItem* sqlItem = list->findItems(QStringLiteral("SQL-vindu"), Qt::MatchExactly).value(0);
  ASSERT_NE(sqlItem, nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(sqlItem).center());
  ASSERT_TRUE(waitUntil([&] { return main->MdiArea()->subWindowList().size() == 1; }, 5000));
  EXPECT_NE(qobject_cast<TOXAFormSQL*>(main->MdiArea()->subWindowList().first()->widget()), nullptr);
  EXPECT_TRUE(main->MdiArea()->subWindowList().first()->isMaximized()) << "the first child fills the area";

  // A list opened from the "Arbeidslister" group lands in "Sist brukt"; closed, the open button's
  // drop-down opens it again.
  bar->SetCurrentGroup(1);
  QListWidget* work = bar->GroupList(1)->List();
  ASSERT_TRUE(oxa::test::waitForQueued());  // the page shown, its rows laid out
  QListWidgetItem* weapons = work->findItems(QStringLiteral("Våpen til utstillinga"), Qt::MatchExactly).value(0);
  ASSERT_NE(weapons, nullptr) << bar->GroupList(1)->ItemTexts().join(u',').toStdString();
  QTest::mouseClick(work->viewport(), Qt::LeftButton, {}, work->visualItemRect(weapons).center());
  ASSERT_TRUE(waitUntil([&] { return searchWindows().size() == 1; }, 10000)) << messages.join(u'\n').toStdString();
  ASSERT_TRUE(
      waitUntil([&] { return bar->GroupList(3)->ItemTexts().contains(QStringLiteral("Våpen til utstillinga")); }, 5000))
      << bar->GroupList(3)->ItemTexts().join(u',').toStdString();
  searchWindows().first()->close();
  ASSERT_TRUE(waitUntil([&] { return searchWindows().isEmpty(); }, 5000));
  main->PMOpenedLists()->popup(main->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(waitUntil([&] { return main->PMOpenedLists()->isVisible(); }, 5000));
  QAction* again = nullptr;
  for (QAction* a : main->PMOpenedLists()->actions())
    if (a->text() == QStringLiteral("Våpen til utstillinga")) again = a;
  ASSERT_NE(again, nullptr);
  main->PMOpenedLists()->hide();
  again->trigger();
  ASSERT_EQ(searchWindows().size(), 1);
  EXPECT_EQ(searchWindows().first()->property(OxaShownListIDProperty).toInt(), 14);
  ASSERT_TRUE(waitUntil([&] { return searchDone(searchWindows().first()); }, 20000));
  EXPECT_EQ(searchWindows().first()->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3);
  // The save button's drop-down offers the static list.
  main->PMSavedListsPopup();
  QStringList saveInto;
  for (QAction* a : main->PMSavedLists()->actions()) saveInto << a->text();
  EXPECT_EQ(saveInto, QStringList{QStringLiteral("Våpen til utstillinga")});
  shot(QStringLiteral("main_window_navigator.png"));

  // The menu of the bar removes a stored group; closing keeps the rest in order.
  QMenu* popup = main->OutBarPopupMenuPopup();
  QStringList removals;
  for (QAction* a : popup->actions()) removals << a->text();
  EXPECT_EQ(removals, (QStringList{"&Fjern «Arbeidslister» fra navigator", "&Fjern «Registrator» fra navigator"}));
  popup->actions().first()->trigger();
  for (QMdiSubWindow* w : main->MdiArea()->subWindowList()) w->close();
  EXPECT_TRUE(main->close());
  ASSERT_TRUE(waitUntil([&] { return main.isNull(); }, 5000));
  auto other = oxa::test::newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
  EXPECT_EQ(CreateDBRegister(other.get())->ReadAsString(QStringLiteral("oxaapplicationnavigatordirectories")),
            QStringLiteral("#10"));
}

TEST_F(MainWindowExplorerTest, TheNavigatorCommandTakesNewStandardShortcutsOnlyOnce) {
  // A standard shortcut the administrator adds after the registrar's navigator was last changed.
  const QString inNavigator = QStringLiteral(
      "select count(*) from lister.lister__liste where katalog_id = 12 and snarvegtype = 'SOKJESKJEMA' and tabell_id = 12");
  auto cleanUp = [] {
    oxa::test::adminExec(QStringLiteral("delete from lister.lister__liste where katalog_id in (12, 31) and "
                                        "snarvegtype = 'SOKJESKJEMA' and tabell_id = 12"));
  };
  cleanUp();
  makeMain();
  ASSERT_TRUE(main->ActionNavigatorPreferences->isEnabled());
  ASSERT_TRUE(main->MenuSettings->actions().contains(main->ActionNavigatorPreferences));
  TOxaDirectoryDCOutBarVertListView* group = main->OutBar()->GroupList(0);
  ASSERT_EQ(main->OutBar()->GroupCaption(0), QStringLiteral("Navigator"));
  oxa::test::adminExec(QStringLiteral(
      "insert into lister.lister__liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, snarvegtype, endra) "
      "values (31, 'Søk i ting', 'ADMINISTRATOR', 3, 4, 12, 'SOKJESKJEMA', localtimestamp(0) + interval '1 day')"));
  EXPECT_FALSE(group->ItemTexts().contains(QStringLiteral("Søk i ting")));

  // The command of the settings menu brings it in; run again, it takes nothing twice.
  for (int round = 0; round < 2; ++round) {
    messages.clear();
    main->ActionNavigatorPreferences->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(scalarInt(inNavigator), 1) << "round " << round;
  }
  ASSERT_TRUE(waitUntil([&] { return group->ItemTexts().count(QStringLiteral("Søk i ting")) == 1; }, 5000))
      << group->ItemTexts().join(u',').toStdString();
  // The user sees it in the group.
  QListWidgetItem* item = group->List()->findItems(QStringLiteral("Søk i ting"), Qt::MatchExactly).value(0);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(
      waitUntil([&] { return group->List()->viewport()->rect().intersects(group->List()->visualItemRect(item)); },
                5000));
  shot(QStringLiteral("main_window_navigator_synchronised.png"));
  cleanUp();
}

TEST_F(MainWindowExplorerTest, DroppedCataloguesBecomeGroupsOnceAndOtherObjectsNone) {
  makeMain();
  TOxaDirectoryDCOutBar* bar = main->OutBar();
  auto captions = [bar] {
    QStringList c;
    for (int i = 0; i < bar->GroupCount(); ++i) c << bar->GroupCaption(i);
    return c;
  };
  ASSERT_EQ(captions(), (QStringList{"Navigator", "Sist brukt", "Verktøy"}));
  TOxaDBSelectionRootDirectoryObject* root = main->SelectionRoot();
  TOxaDBSelectionDirectoryObject* home = root->FindCatalogue(10);
  TOxaDBSelectionDirectoryObject* work = root->FindCatalogue(11);
  TOxaDBSelectionObject* list = root->FindListObject(14);
  ASSERT_TRUE(home && work && list);
  main->OxaDirectoryDCOutBarDragDrop({list, work});
  EXPECT_EQ(captions(), (QStringList{"Navigator", "Sist brukt", "Verktøy"})) << "not every object is a catalogue";
  main->OxaDirectoryDCOutBarDragDrop({home, work});
  EXPECT_EQ(captions(), (QStringList{"Navigator", "Registrator", "Arbeidslister", "Sist brukt", "Verktøy"}));
  EXPECT_EQ(bar->CurrentGroup(), 1);
  main->OxaDirectoryDCOutBarDragDrop({work});
  EXPECT_EQ(bar->GroupCount(), 5) << "a catalogue a group shows already";
  // The new group lists the catalogue's contents.
  ASSERT_TRUE(
      waitUntil([&] { return bar->GroupList(2)->ItemTexts().contains(QStringLiteral("Våpen til utstillinga")); },
                5000));
}

TEST_F(MainWindowExplorerTest, TheEleventhEntryOfRecentlyUsedTakesThePlaceOfTheOldest) {
  // Ten entries with their times one minute apart; the second oldest is the search form of the
  // things, which stays; the oldest goes.
  for (int i = 0; i < 10; ++i)
    oxa::test::adminExec(
        QStringLiteral("insert into lister.lister__liste (liste_id, katalog_id, namn, usr, modus, tabell_id, "
                       "snarvegtype, endra) values (%1, 13, 'Sist %2', 'REGISTRATOR', 1, %3, '%4', "
                       "now() - interval '%5 minutes')")
            .arg(900 + i)
            .arg(i)
            .arg(i == 1 ? 12 : 40)
            .arg(QStringLiteral("SOKJESKJEMA"))
            .arg(100 - i));
  makeMain();
  // "Ting" again only moves forward; "Fotokort"... not in this model; the list is the eleventh.
  TOxaDBSelectionDirectoryObject* recent = main->RecentCatalogue();
  ASSERT_NE(recent, nullptr);
  main->RememberSearchFormInRecent(ting);
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__liste where katalog_id = 13")), 10);
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__liste where liste_id = 901 and "
                                     "endra > now() - interval '1 minute'")),
            1);
  TOxaDBSelectionObject* list = main->SelectionRoot()->FindListObject(14);
  ASSERT_NE(list, nullptr);
  main->RememberListInRecent(*list->GetDBList());
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__liste where katalog_id = 13")), 10);
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__liste where liste_id = 900")), 0)
      << "the oldest went";
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__liste where katalog_id = 13 and "
                                     "snarveg_til_liste_id = 14")),
            1);
}

TEST_F(MainWindowExplorerTest, TheSaveButtonSavesTheSelectedObjectsIntoANewListAndRemembersIt) {
  makeMain();
  TfrmObjektRedigering* w = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3);
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view()->setFocus();
  ASSERT_TRUE(waitUntil(
      [&] {
        return QApplication::focusWidget() == w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
      },
      10000));
  QTest::keyClick(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view(), Qt::Key_A,
                  Qt::ControlModifier);
  const QString name = oxa::test::uniqueName(QStringLiteral("lagra"));
  // The user types a new name in the save dialog and presses "Lagre".
  bool typed = false;
  QTimer typing;
  QObject::connect(&typing, &QTimer::timeout, [&] {
    TOxaDirectoryExplorer* dialog = main->SaveDialog()->Window();
    if (typed || !dialog->isVisible()) return;
    typed = true;
    dialog->NameEdit()->setText(name);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  typing.start(50);
  main->ActionSaveInList->trigger();
  typing.stop();
  ASSERT_TRUE(typed) << "the save dialog showed";
  const int id = scalarInt(QStringLiteral("select liste_id from lister.lister__liste where namn = '%1'").arg(name));
  ASSERT_GT(id, 0) << messages.join(u'\n').toStdString();
  EXPECT_EQ(scalarInt(QStringLiteral("select katalog_id from lister.lister__liste where liste_id = %1").arg(id)), 10)
      << "in the user's own catalogue, where the dialog starts";
  EXPECT_EQ(scalarInt(QStringLiteral("select tabell_id from lister.lister__liste where liste_id = %1").arg(id)), 12);
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__listedata where liste_id = %1").arg(id)), 3);
  EXPECT_EQ(scalarInt(QStringLiteral("select count(*) from lister.lister__liste where katalog_id = 13 and "
                                     "snarveg_til_liste_id = %1")
                          .arg(id)),
            1)
      << "and it is among the recently used";
  oxa::test::adminExec(QStringLiteral("delete from lister.lister__liste where liste_id = %1").arg(id));
}

// Marked rows of a search window dragged with the mouse onto a catalogue in the explorer: the
// catalogue's default for rows, "Ny liste", makes one list of them there.
TEST_F(MainWindowExplorerTest, RowsDraggedOntoACatalogueInTheExplorerBecomeOneNewList) {
  makeMain();
  TOxaDirectoryExplorer* e = openExplorer();
  ASSERT_NE(e, nullptr);
  openEntry(e, QStringLiteral("Utvalg"), true);
  openEntry(e, QStringLiteral("Registrator"), false);
  ASSERT_EQ(e->Directory()->GetName(), QStringLiteral("Registrator"));
  TOxaDirectoryContentObject* work = nullptr;
  for (int i = 0; i < e->Directory()->SubDirectoryCount(); ++i)
    if (e->Directory()->SubDirectory(i)->GetName() == u"Arbeidslister") work = e->Directory()->SubDirectory(i);
  ASSERT_NE(work, nullptr);
  const QString listsThere = QStringLiteral("select count(*) from lister.lister__liste where katalog_id = 11");
  const int before = scalarInt(listsThere);

  TfrmObjektRedigering* w = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(w, nullptr);
  QTreeView* view = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  view->setFocus();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == view; }, 10000));
  // The first and the last row marked with Ctrl and the mouse.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    view->visualRect(view->model()->index(2, 0)).center());
  QStringList marked;
  OxaExpressGrid_AddIDsOfSelectedRecords(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1")),
                                         w->KeyField()->fieldName(), &marked);
  marked.sort();
  ASSERT_EQ(marked.size(), 2);

  // The mouse carries the rows over the catalogue's entry and lets go there.
  SetAsyncInputStateSource([] { return AsyncInputState{Qt::NoModifier, Qt::LeftButton}; });
  bool dropped = false;
  TfrmObjektRedigering::SetDragRunner([&](QWidget*, QMimeData* data) {
    TOxaDirectoryContentListViewer* viewer = e->ListViewer();
    QWidget* target = viewer->CurrentView()->viewport();
    const QPoint at = target->mapFrom(viewer, viewer->ItemRect(work).center());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    dropped = drop.isAccepted();
    return dropped ? Qt::CopyAction : Qt::IgnoreAction;
  });
  const QPoint start = view->visualRect(view->model()->index(2, 0)).center();
  oxa::test::dragMarkedRowsWithTheMouse(view, start);
  TfrmObjektRedigering::SetDragRunner(nullptr);
  SetAsyncInputStateSource(nullptr);

  EXPECT_TRUE(dropped) << messages.join(u'\n').toStdString();
  ASSERT_EQ(scalarInt(listsThere), before + 1) << "one new list in the catalogue";
  const int id = scalarInt(QStringLiteral("select max(liste_id) from lister.lister__liste where katalog_id = 11"));
  const QString members = oxa::test::adminValue(
      QStringLiteral("select string_agg(objekt_id::text, ',' order by objekt_id::text) from lister.lister__listedata "
                     "where liste_id = %1")
          .arg(id));
  EXPECT_EQ(members, marked.join(u','));
  EXPECT_FALSE(registrar->transactionBlockOpen()) << "nothing left open on the list session";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  oxa::test::adminExec(QStringLiteral("delete from lister.lister__liste where liste_id = %1").arg(id));
}

// A report in the explorer, handled as a user handles it: dragged with the mouse onto another
// catalogue it moves there once "Flytt" is picked; "Slett" in its context menu deletes it. A report
// that another user deleted meanwhile is said to be so, and the explorer stays usable.
TEST_F(MainWindowExplorerTest, AReportIsMovedByDraggingAndDeletedFromItsMenu) {
  const QString name = oxa::test::uniqueName(QStringLiteral("rapport"));
  const QString gone = oxa::test::uniqueName(QStringLiteral("rapport"));
  for (const QString& n : {name, gone})
    oxa::test::adminExec(QStringLiteral("insert into lister.rapporter__rapport (folder_id, item_name, skjema_navn, "
                                        "tabell_navn, usr, modus) values (10, '%1', 'EKS', 'TING', 'REGISTRATOR', 1)")
                             .arg(n));
  const auto folderOf = [](const QString& n) {
    return scalarInt(QStringLiteral("select coalesce(max(folder_id), -1) from lister.rapporter__rapport "
                                    "where item_name = '%1'")
                         .arg(n));
  };
  makeMain();
  main->ActionExplorer->trigger();
  TOxaDirectoryExplorer* e = explorer();
  ASSERT_NE(e, nullptr);
  QAbstractItemView* view = e->ListViewer()->CurrentView();
  view->setFocus();
  openEntry(e, QStringLiteral("Utvalg"), true);
  openEntry(e, QStringLiteral("Registrator"), false);
  ASSERT_NE(e->Directory(), nullptr);
  ASSERT_EQ(e->Directory()->GetName(), QStringLiteral("Registrator"));
  const auto entry = [&](const QString& n) -> TOxaDirectoryContentObject* {
    TOxaDirectoryObject* d = e->Directory();
    for (int i = 0; i < d->SubDirectoryCount(); ++i)
      if (d->SubDirectory(i)->GetName() == n) return d->SubDirectory(i);
    for (int i = 0; i < d->ContentCount(); ++i)
      if (d->Content(i)->GetName() == n) return d->Content(i);
    return nullptr;
  };
  const auto at = [&](TOxaDirectoryContentObject* node) {
    return view->viewport()->mapFrom(e->ListViewer(), e->ListViewer()->ItemRect(node).center());
  };
  TOxaDirectoryContentObject* report = entry(name);
  TOxaDirectoryContentObject* work = entry(QStringLiteral("Arbeidslister"));
  ASSERT_TRUE(report && work) << e->ListViewer()->ItemTexts().join(u',').toStdString();

  // Dragged with the left button onto "Arbeidslister".
  const QPoint target = at(work);
  QString dragged;
  SetExplorerDragRunner([&](QWidget*, QMimeData* data) {
    dragged = QStringLiteral("started");
    QWidget* v = view->viewport();
    QDragEnterEvent enter(target, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &enter);
    QDragMoveEvent move(target, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &move);
    if (!move.isAccepted()) {
      dragged = QStringLiteral("refused by the target");
      return;
    }
    QDropEvent drop(QPointF(target), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &drop);
    dragged = drop.isAccepted() ? QStringLiteral("dropped") : QStringLiteral("drop refused");
  });
  const QPoint start = at(report);
  const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent ev(type, QPointF(p), QPointF(view->viewport()->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &ev);
  };
  const int d = QApplication::startDragDistance();
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  for (int step : {1, d + 5, 2 * d + 10})
    send(QEvent::MouseMove, start + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + QPoint(2 * d + 10, 0), Qt::LeftButton, Qt::NoButton);
  SetExplorerDragRunner(nullptr);
  EXPECT_EQ(dragged, QStringLiteral("dropped"));
  // A report has no default there: the menu of what the catalogue offers pops up, and the user
  // picks "Flytt".
  QMenu* offered = e->ListViewer()->OperationsImp()->GetPopupMenu();
  ASSERT_TRUE(offered->isVisible());
  QAction* moveHere = nullptr;
  for (QAction* a : offered->actions())
    if (a->text() == u"Flytt") moveHere = a;
  ASSERT_NE(moveHere, nullptr);
  EXPECT_EQ(folderOf(name), 10) << "nothing moves before the choice";
  QTest::mouseClick(offered, Qt::LeftButton, {}, offered->actionGeometry(moveHere).center());
  EXPECT_FALSE(offered->isVisible());
  EXPECT_EQ(folderOf(name), 11) << messages.join(u'\n').toStdString();
  EXPECT_FALSE(registrar->transactionBlockOpen());

  // A report is deleted from its context menu.
  const auto deleteFromMenu = [&](TOxaDirectoryContentObject* node) {
    QWidget* v = view->viewport();
    const QPoint p = at(node);
    QTimer::singleShot(0, v, [v, p] {
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(v->mapToGlobal(p)), Qt::RightButton,
                          Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(v, &release);
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(v->mapToGlobal(p)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(v, &press);
    QApplication::processEvents();
    QMenu* menu = e->ListViewer()->OperationsImp()->GetPopupMenu();
    ASSERT_TRUE(menu->isVisible());
    QAction* del = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == u"Slett") del = a;
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(del).center());
  };
  // Still in "Registrator": the other report goes behind the user's back, and its delete is refused
  // with the reason.
  TOxaDirectoryContentObject* other = entry(gone);
  ASSERT_NE(other, nullptr);
  oxa::test::adminExec(QStringLiteral("delete from lister.rapporter__rapport where item_name = '%1'").arg(gone));
  deleteFromMenu(other);
  EXPECT_TRUE(messages.join(u'\n').contains(QStringLiteral("Kan ikke slette rapport")))
      << messages.join(u'\n').toStdString();
  EXPECT_FALSE(registrar->transactionBlockOpen());
  messages.clear();

  // The explorer goes on working: in "Arbeidslister" the moved report is deleted the same way.
  openEntry(e, QStringLiteral("Arbeidslister"), false);
  ASSERT_EQ(e->Directory()->GetName(), QStringLiteral("Arbeidslister"));
  report = entry(name);
  ASSERT_NE(report, nullptr) << e->ListViewer()->ItemTexts().join(u',').toStdString();
  deleteFromMenu(report);
  EXPECT_EQ(folderOf(name), -1) << "deleted: " << messages.join(u'\n').toStdString();
  EXPECT_EQ(entry(name), nullptr) << "and gone from the explorer";
  EXPECT_FALSE(registrar->transactionBlockOpen());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// The list action of the search window: the dialog offers the lists of the window's table, the
// user goes down to a catalogue with double-clicks, picks a list and opens it.
TEST_F(MainWindowExplorerTest, TheListActionOfASearchWindowOpensAListOfItsTableFromTheDialog) {
  makeMain();
  TfrmObjektRedigering* w = thingsWithKeys({"1"});
  ASSERT_NE(w, nullptr);
  QAbstractItemView* grid = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  grid->setFocus();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == grid; }, 10000));
  ASSERT_TRUE(main->MenuFile->actions().contains(main->ActionOpenListDialog));
  ASSERT_TRUE(waitUntil([&] { return main->ActionOpenListDialog->isEnabled(); }, 5000))
      << "the search window with the focus takes the action";
  TOxaDBListOpenDialog* dialog = main->ListOpenDialog();
  ASSERT_NE(dialog, nullptr);
  auto dClick = [&](const QString& name) {
    QTreeWidget* view = dialog->ListView();
    const QList<QTreeWidgetItem*> found = view->findItems(name, Qt::MatchExactly);
    if (found.size() != 1) {
      QStringList texts;
      for (int i = 0; i < view->topLevelItemCount(); ++i) texts << view->topLevelItem(i)->text(0);
      ADD_FAILURE() << "no " << name.toStdString() << " among " << texts.join(u',').toStdString() << " in "
                    << dialog->LookIn()->currentText().toStdString();
      return false;
    }
    const QPoint at = view->visualItemRect(found.first()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
  };
  QSet<int> tablesShown;
  int narrowedTo = -1;
  bool picked = false;
  // The user at the dialog: shown as it runs, so that the clicks land where a user's would.
  SetDialogResponder([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      messages << box->text();
      return;
    }
    if (&d != dialog->Form()) return;
    picked = true;
    d.show();
    QApplication::processEvents();
    narrowedTo = dialog->TypeBox()->currentData().toInt();
    if (!dClick(QStringLiteral("Registrator")) || !dClick(QStringLiteral("Arbeidslister"))) return d.hide();
    QTreeWidget* view = dialog->ListView();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      if (auto list = ListOfItem(view->topLevelItem(i))) tablesShown << list->GetTableID();
    const QList<QTreeWidgetItem*> found = view->findItems(QStringLiteral("Våpen til utstillinga"), Qt::MatchExactly);
    if (found.size() != 1) return d.hide();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(found.first()).center());
    d.grab().save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("list-action-dialog.png")));
    QTest::mouseClick(dialog->OpenButton(), Qt::LeftButton);
  });
  main->ActionOpenListDialog->trigger();
  ASSERT_TRUE(picked) << "the dialog showed";
  EXPECT_EQ(narrowedTo, ting->TABELL_ID()) << "the type box stands on the window's table";
  EXPECT_EQ(tablesShown, QSet<int>{ting->TABELL_ID()}) << "only the lists of the things";
  EXPECT_EQ(dialog->NameEdit()->text(), QStringLiteral("Våpen til utstillinga"));
  ASSERT_EQ(searchWindows().size(), 2) << messages.join(u'\n').toStdString();
  TfrmObjektRedigering* opened = nullptr;
  for (TfrmObjektRedigering* s : searchWindows())
    if (s != w) opened = s;
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->property(OxaShownListIDProperty).toInt(), 14);
  EXPECT_EQ(opened->GetTable(), ting);
  ASSERT_TRUE(waitUntil([&] { return searchDone(opened); }, 20000));
  EXPECT_EQ(opened->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(),
            scalarInt(QStringLiteral("select count(*) from lister.lister__listedata where liste_id = 14")));
  shot(QStringLiteral("list-action-opened.png"));
}

// Cancelled, nothing opens; without a search window in front the action is not offered at all.
TEST_F(MainWindowExplorerTest, TheListActionOpensNothingWhenCancelledAndNeedsASearchWindow) {
  makeMain();
  ASSERT_TRUE(waitUntil([&] { return !main->ActionOpenListDialog->isEnabled(); }, 5000));
  bool shown = false;
  SetDialogResponder([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      messages << box->text();
      return;
    }
    shown = &d == main->ListOpenDialog()->Form();
    d.show();
    for (QPushButton* button : d.findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("&Avbryt")) QTest::mouseClick(button, Qt::LeftButton);
  });
  main->ActionOpenListDialog->trigger();
  EXPECT_FALSE(shown) << "no search window, no dialog";
  TfrmObjektRedigering* w = thingsWithKeys({"1"});
  ASSERT_NE(w, nullptr);
  QAbstractItemView* grid = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  main->activateWindow();
  grid->setFocus();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == grid; }, 10000));
  ASSERT_TRUE(waitUntil([&] { return main->ActionOpenListDialog->isEnabled(); }, 10000));
  main->ActionOpenListDialog->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(searchWindows().size(), 1) << "cancelled: no window more";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MainWindowExplorerTest, ACatalogueShortcutWhoseCatalogueIsGoneIsToldAndTheWindowStaysUsable) {
  makeMain();
  TOxaDBSelectionDirectoryObject* work = main->SelectionRoot()->FindCatalogue(11);
  ASSERT_NE(work, nullptr);
  TOxaDBSelectionObject* shortcut = CreateCatalogueShortcut(work, 10, QStringLiteral("Til Registrator"));
  ASSERT_NE(shortcut, nullptr);
  const int shortcutID = shortcut->ListId();
  // Opened: the catalogue shows in an explorer window.
  bool handled = false;
  TOxaDirectoryOperation open(OxaDirectoryOperationOpen);
  main->OnObjectOperation(nullptr, shortcut, &open, handled);
  EXPECT_TRUE(handled);
  ASSERT_NE(explorer(), nullptr);
  EXPECT_EQ(explorer()->Directory()->GetName(), QStringLiteral("Registrator"));
  // Pointing at a catalogue that has gone since it was read: the user is told, nothing else opens.
  TOxaDBSelectionObject* broken = shortcut;
  broken->SetLoading(true);
  broken->SetShortcut(QStringLiteral("KATALOG"), 0, 987654);
  broken->SetLoading(false);
  messages.clear();
  const int before = int(main->MdiArea()->subWindowList().size());
  EXPECT_FALSE(RunHandled([&] { main->OpenDirectoryObject(broken, true); }));
  EXPECT_EQ(messages.join(u'\n').contains(QStringLiteral("Kan ikke finne katalogen som snarvegen peker på")), true)
      << messages.join(u'\n').toStdString();
  EXPECT_EQ(int(main->MdiArea()->subWindowList().size()), before);
  oxa::test::adminExec(QStringLiteral("delete from lister.lister__liste where liste_id = %1").arg(shortcutID));
}

TEST_F(MainWindowExplorerTest, ANavigatorCatalogueInALoopOfParentsIsToldAndLeftAsItIs) {
  const QString count = QStringLiteral(
      "select count(*) || ' ' || coalesce(max(katalog_id), 0) from lister.lister__katalog where usr = 'REGISTRATOR'");
  const QString before = oxa::test::adminValue(count);
  // The navigator below its own "Sist brukt", which lies below it: neither reaches the root.
  oxa::test::adminExec(QStringLiteral("update lister.lister__katalog set forelder_id = 13 where katalog_id = 12"));
  struct Restore {
    ~Restore() {
      oxa::test::adminExec(QStringLiteral("update lister.lister__katalog set forelder_id = 10 where katalog_id = 12"));
    }
  } restore;
  messages.clear();
  makeMain();
  // Told once for the navigator and once for its "Sist brukt", and nothing made beside them.
  ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("«Navigator» (katalog 12)"))) << messages[0].toStdString();
  EXPECT_TRUE(messages[1].contains(QStringLiteral("«Sist brukt» (katalog 13)"))) << messages[1].toStdString();
  EXPECT_EQ(oxa::test::adminValue(count), before);
  EXPECT_EQ(oxa::test::adminValue(
                QStringLiteral("select forelder_id from lister.lister__katalog where katalog_id = 12")),
            QStringLiteral("13"));
  // The window goes on with what is sound: the tools.
  TOxaDirectoryDCOutBar* bar = main->OutBar();
  QStringList captions;
  for (int i = 0; i < bar->GroupCount(); ++i) captions << bar->GroupCaption(i);
  EXPECT_EQ(captions, QStringList{QStringLiteral("Verktøy")});
  EXPECT_TRUE(main->isVisible());
}

}  // namespace
