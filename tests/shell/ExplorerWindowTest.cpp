// The explorer window as a user works it: browsing with the list, the tree, the path box and the
// up button; sorting and view styles; renaming in place; dragging with either button; deleting;
// the open and save dialogs; and the navigator bar.
#include "DbTestSupport.h"
#include "Exception.h"
#include "ExplorerTestModel.h"
#include "OXA_Explorer_ImpOutBar.h"
#include "OXA_Explorer_ImpWindow.h"
#include "OXA_GraphicSymbols.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Sends one mouse event straight to the widget and returns once its handlers have run. `button` is
// the one that changed and `held` the buttons down after the event: a left press passes LeftButton
// for both, its release passes NoButton as held, and a move passes NoButton as the changed button.
// Moves made with a button down need this, since a drag is recognised by the held state.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, keys);
  QApplication::sendEvent(w, &e);
}

// Carries a drag over a point of a widget and drops it there with the keys held, as the mouse
// would.
struct DropPlace {
  // A QPointer, so it turns null if the widget is destroyed between setting the place and using
  // it.
  QPointer<QWidget> target;
  // In the coordinates of `target`, which is usually a viewport and not the view around it.
  QPoint at;
  Qt::KeyboardModifiers keys;
  // Sends enter, move and drop in the order a real drag gives them. The keys held travel with each
  // event, because the operation chosen can depend on them. The data stays the caller's.
  void deliver(QMimeData* data) const {
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, keys);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, keys);
    QApplication::sendEvent(target, &move);
    // Whether the place takes the drag is read from the move event. A refusal is written to the
    // same log as the drops, so a test can tell "refused" from a drop that was taken but ran
    // nothing, which leaves the log empty.
    if (!move.isAccepted()) {
      explorerLog() << QStringLiteral("refused");
      return;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, keys);
    QApplication::sendEvent(target, &drop);
  }
};

// Searches the actions owned by the menu at any depth, so an entry of a submenu such as "Detaljer"
// under "Vis" is found from the top menu. Either the caption or the object name may match, and the
// first match is returned; nullptr means there is none.
QAction* findAction(QMenu* menu, const QString& text) {
  for (QAction* a : menu->findChildren<QAction*>())
    if (a->text() == text || a->objectName() == text) return a;
  return nullptr;
}

// Lists just the menu's own level in display order: a submenu appears as its title and a separator
// as "-". Entries inside submenus are left out, unlike in findAction.
QStringList captions(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Googletest builds a new fixture for each test, so tree, controller and window start afresh and a
// test may rename or delete nodes freely. The explorer log, the drag runner and the current drag
// object live outside the fixture and are reset by SetUp and TearDown instead.
class ExplorerWindowTest : public ::testing::Test {
 protected:
  // The order matters: the nodes get their images and the controller its root before the window is
  // given the controller, so that the window has a complete tree to show. The window is then sized
  // and shown, since the tests aim the mouse at real item positions.
  void SetUp() override {
    explorerLog().clear();
    QStyle* style = QApplication::style();
    // Both image lists are filled in the same order, so an index means the same picture in either
    // size: 0 is the directory icon and 1 the detailed view icon.
    for (auto icon : {QStyle::SP_DirIcon, QStyle::SP_FileDialogDetailedView}) {
      small.Add(style->standardIcon(icon).pixmap(16, 16).toImage());
      large.Add(style->standardIcon(icon).pixmap(32, 32).toImage());
    }
    tree.root->SetSmallImages(&small);
    tree.root->SetLargeImages(&large);
    controller.SetRoot(tree.root);
    window = std::make_unique<TOxaDirectoryExplorer>();
    window->SetDirectoryController(&controller);
    window->resize(720, 460);
    window->show();
    viewer = window->ListViewer();
  }
  // Runs after the test body has returned. The drag runner is removed first because the tests'
  // runners capture locals of that body by reference. The current drag object is cleared last, so
  // that it does not carry over into the next test.
  void TearDown() override {
    SetExplorerDragRunner(nullptr);
    window.reset();
    TOxaDragControlObject::ClearCurrent();
  }
  // Asked for anew at each use, because a change of view style can make another widget the current
  // view. A viewport pointer kept across SetViewStyle may be the wrong one.
  QWidget* viewport() const { return viewer->CurrentView()->viewport(); }
  // The middle of the node's item in the current view's viewport.
  QPoint at(TOxaDirectoryContentObject* node) const {
    // ItemRect answers in the viewer's coordinates, while mouse events go to the viewport, hence
    // the mapping. An empty rectangle means the item is not laid out; the expectation then names
    // the node and the test goes on, so look at that failure before later ones.
    const QRect r = viewer->ItemRect(node);
    EXPECT_FALSE(r.isEmpty()) << node->GetName().toStdString();
    return viewport()->mapFrom(viewer, r.center());
  }
  void click(TOxaDirectoryContentObject* node, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mouseClick(viewport(), Qt::LeftButton, keys, at(node));
  }
  // A right click that does not move: the menu opens at the release.
  void rightClick(QPoint point) {
    // The release is queued before the press is sent. If the press handler waits in an event loop
    // of its own for a release or a move, the release reaches it there; if it returns at once,
    // processEvents delivers the release afterwards. Sent in plain order, a waiting handler would
    // have nothing to end its wait.
    QWidget* v = viewport();
    QTimer::singleShot(0, v,
                       [v, point] { mouse(v, QEvent::MouseButtonRelease, point, Qt::RightButton, Qt::NoButton); });
    mouse(v, QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
    QApplication::processEvents();
  }
  // Presses the button on the node's item and moves the mouse away until a drag starts.
  void dragFrom(TOxaDirectoryContentObject* node, Qt::MouseButton button) { dragAt(viewport(), at(node), button); }
  // The same from a point of any viewport.
  static void dragAt(QWidget* v, QPoint start, Qt::MouseButton button) {
    // The distances are built from the application's own drag threshold, so they hold for whatever
    // it is set to. With a threshold of 10 the right button moves 15 pixels, and the left button
    // moves 1, then 15, then 30.
    const int d = QApplication::startDragDistance();
    if (button == Qt::RightButton) {
      // As in rightClick, the move is queued before the press. This branch handles no events
      // itself and its callers look at the result straight after it, so the press handler has to
      // let the timer fire while it decides between a click and a drag.
      QTimer::singleShot(0, v, [v, start, d] {
        mouse(v, QEvent::MouseMove, start + QPoint(d + 5, 0), Qt::NoButton, Qt::RightButton);
      });
      mouse(v, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
      return;
    }
    mouse(v, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The first step stays within the threshold and the second passes it, so the drag begins
    // during a move, as with a real hand, and not at the press.
    for (int step : {1, d + 5, 2 * d + 10})
      mouse(v, QEvent::MouseMove, start + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
    // Ends the press at the point of the last move, so the next gesture begins with no button
    // down.
    mouse(v, QEvent::MouseButtonRelease, start + QPoint(2 * d + 10, 0), Qt::LeftButton, Qt::NoButton);
  }
  // The viewer's one popup menu, used for its context menu as well as for the menu of a
  // right-button drop. The tree has a menu of its own, reached through
  // TreeNavigator()->Operations().
  QMenu* popup() const { return viewer->OperationsImp()->GetPopupMenu(); }

  // The image lists come before the tree, the controller and the window. Members are destroyed in
  // reverse order, so the images outlive the nodes that were given pointers to them.
  TOxaImageListImages small{QSize(16, 16)};
  TOxaImageListImages large{QSize(32, 32)};
  TestTree tree;
  TOxaDirectoryController controller;
  std::unique_ptr<TOxaDirectoryExplorer> window;
  // Belongs to the window and is borrowed here; it must not be used after window.reset().
  TOxaDirectoryContentListViewer* viewer = nullptr;
};

// Follows one listing from the icon view to the report view, through sorting by the column headers
// and on to the menu's "Ny" operation. The starting order is not alphabetical, since "Utstilling
// 2024" stands before "Innkomst"; the sorts further down can therefore be told from the first
// listing.
TEST_F(ExplorerWindowTest, ListsDirectoriesFirstSortsByColumnAndSwitchesViewStyle) {
  // Gives "Innkomst" a value for the sort on column 2 further down. It is set before the directory
  // is shown, so the listing is built with it.
  tree.innkomst->GetValues()[1] = QStringLiteral("admin");
  window->SetDirectory(tree.arbeid);
  EXPECT_EQ(viewer->ItemTexts(), (QStringList{"Arkiv", "Utstilling 2024", "Innkomst"}));
  EXPECT_EQ(viewer->ViewStyle(), TViewStyle::vsIcon);
  // Lets pending layout and painting finish before the picture is taken. The picture is saved for
  // a person to look at and is compared with nothing.
  QApplication::processEvents();
  window->grab().save(artifactDir() + QStringLiteral("/explorer-window-icons.png"));

  // With nothing selected the menu offers the styles.
  rightClick(QPoint(viewport()->width() - 5, viewport()->height() - 5));
  // The click falls 5 pixels in from the bottom right corner, which is clear of the three items,
  // so this is the menu of the directory itself.
  ASSERT_TRUE(popup()->isVisible());
  EXPECT_EQ(captions(popup()), (QStringList{"Vis", "-", "Ordne", "-", "Rydd opp", "-", "Ny"}));
  QAction* details = findAction(popup(), QStringLiteral("Detaljer"));
  ASSERT_NE(details, nullptr);
  details->trigger();
  // trigger() runs an action without closing its popup, as a click in the menu would. The tests
  // hide the menu themselves, so that a later isVisible() speaks of a newly opened one.
  popup()->hide();
  ASSERT_EQ(viewer->ViewStyle(), TViewStyle::vsReport);
  auto* header = static_cast<QTreeView*>(viewer->CurrentView())->header();
  EXPECT_EQ(viewer->Model()->headerData(1, Qt::Horizontal).toString(), QString("Type"));

  const auto clickHeader = [&](int column) {
    // Aims 10 pixels inside the section's left edge, so the press lands on the header's label and
    // not on the boundary where a column is resized.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 10, 5));
  };
  clickHeader(0);  // the sort column again: descending
  EXPECT_EQ(viewer->ItemTexts(), (QStringList{"Utstilling 2024", "Innkomst", "Arkiv"}));
  clickHeader(0);
  EXPECT_EQ(viewer->ItemTexts(), (QStringList{"Arkiv", "Innkomst", "Utstilling 2024"}));
  clickHeader(2);  // another column: ascending
  // "Innkomst" comes before the directory "Arkiv": a sort by a header goes by the column's values
  // and does not keep directories first, as the initial listing does.
  EXPECT_EQ(viewer->ItemTexts(), (QStringList{"Innkomst", "Arkiv", "Utstilling 2024"}));
  EXPECT_TRUE(viewer->SortAscending());
  QApplication::processEvents();
  window->grab().save(artifactDir() + QStringLiteral("/explorer-window-details.png"));

  // "Ny" runs the content controller's operation.
  rightClick(QPoint(viewport()->width() - 5, viewport()->height() - 5));
  QAction* newList = findAction(popup(), QStringLiteral("NyListe"));
  ASSERT_NE(newList, nullptr);
  newList->trigger();
  // The entry names "Arbeid": with nothing selected, the operation is run for the directory on
  // show.
  EXPECT_EQ(explorerLog(), QStringList{"new list in Arbeid"});
  popup()->hide();
}

// A double-click on the list already chosen opens it as on any other, in either view: its first
// click does not start the renaming that a click on a chosen item starts once the double-click
// time is up.
TEST_F(ExplorerWindowTest, ADoubleClickOnTheChosenListOpensItWithoutRenamingIt) {
  // Each round starts with the list already chosen, the state in which a click can start renaming.
  // The log is cleared after that first click, so it holds just what the double-click causes, and
  // one entry shows that the list was opened once.
  window->SetDirectory(tree.arbeid);
  for (const TViewStyle style : {TViewStyle::vsIcon, TViewStyle::vsReport}) {
    SCOPED_TRACE(style == TViewStyle::vsIcon ? "icons" : "details");
    viewer->SetViewStyle(style);
    viewer->ClearSelection();
    click(tree.innkomst);
    explorerLog().clear();
    // As the window system gives a double-click: the second press comes with it, and each press
    // has its release.
    QWidget* v = viewport();
    const QPoint p = at(tree.innkomst);
    mouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    mouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(v, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(explorerLog(), QStringList{QStringLiteral("%1 Innkomst").arg(OxaDirectoryOperationOpen)});
    // Renaming would begin when one double-click interval has passed, so waiting three leaves room
    // for a late timer. With an interval of 400 ms that is 1.2 seconds per view style.
    QTest::qWait(3 * QApplication::doubleClickInterval());
    // An editor object may exist without being shown, so visibility is what tells whether a name
    // is being edited.
    for (auto* editor : viewer->CurrentView()->findChildren<QLineEdit*>())
      EXPECT_FALSE(editor->isVisible()) << "the name is being edited";
    EXPECT_EQ(tree.innkomst->GetName(), QStringLiteral("Innkomst"));
  }
  // A single click on the chosen list still starts its renaming.
  click(tree.innkomst);
  bool editing = false;
  // The editor appears after a delay, so the check is repeated until it shows or the wait gives
  // up. It runs on the report view, the last style of the loop, where "Innkomst" is still
  // selected.
  EXPECT_TRUE(oxa::test::waitUntil([&] {
    for (auto* editor : viewer->CurrentView()->findChildren<QLineEdit*>())
      if (editor->isVisible()) editing = true;
    return editing;
  }));
}

TEST_F(ExplorerWindowTest, RenamingInPlaceWritesTheNewName) {
  window->SetDirectory(tree.arbeid);
  // Renames the way a user does, by F2, typing and Return, and returns false when no editor opens.
  // False therefore means that renaming was not offered; a rename that is refused afterwards still
  // returns true.
  const auto renameTo = [&](TOxaDirectoryContentObject* node, const QString& text) -> bool {
    // With the selection cleared, the click only selects. A click on an item already chosen would
    // start a delayed renaming of its own beside the one F2 starts.
    viewer->ClearSelection();
    click(node);
    QTest::keyClick(viewer->CurrentView(), Qt::Key_F2);
    QLineEdit* editor = nullptr;
    // Editors from earlier renames may still be among the children, so the visible one is picked.
    for (auto* e : viewer->CurrentView()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    if (!editor) return false;
    // Typing replaces the selected text, so the new name does not end up mixed with the old one.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return true;
  };
  ASSERT_TRUE(renameTo(tree.innkomst, QStringLiteral("Innkomst 2025")));
  EXPECT_EQ(explorerLog(), QStringList{"rename Innkomst -> Innkomst 2025"});
  EXPECT_EQ(tree.innkomst->GetName(), QString("Innkomst 2025"));
  EXPECT_EQ(viewer->ItemTexts(), (QStringList{"Arkiv", "Utstilling 2024", "Innkomst 2025"}));

  // A refused rename shows the old name again.
  tree.innkomst->refuseRename = true;
  ASSERT_TRUE(renameTo(tree.innkomst, QStringLiteral("Annet")));
  EXPECT_EQ(explorerLog().last(), QString("rename Innkomst 2025 -> Annet"));
  EXPECT_EQ(viewer->ItemTexts(), (QStringList{"Arkiv", "Utstilling 2024", "Innkomst 2025"}));

  // A node that may not be renamed opens no editor.
  tree.utstilling->renamable = false;
  EXPECT_FALSE(renameTo(tree.utstilling, QStringLiteral("Noe")));
  EXPECT_EQ(tree.utstilling->GetName(), QString("Utstilling 2024"));
}

// Makes a series of drags from the list back onto the same list, changing the button, the keys and
// the target in turn. The runner delivers each drop while the drag is still being made, so the
// outcome can be read as soon as dragFrom returns.
TEST_F(ExplorerWindowTest, DraggingWithTheButtonsAndKeys) {
  window->SetDirectory(tree.arbeid);
  DropPlace place;
  // The runner holds `place` by reference. It is set once, and `onto` decides before each drag
  // where the next drop lands.
  SetExplorerDragRunner([&](QWidget*, QMimeData* data) { place.deliver(data); });
  const auto onto = [&](TOxaDirectoryContentObject* node, Qt::KeyboardModifiers keys) {
    // A null node stands for the free corner of the view. The point is worked out now and not at
    // the drop, so `onto` has to be called again whenever the items may have moved.
    place = {viewport(), node ? at(node) : QPoint(viewport()->width() - 5, viewport()->height() - 5), keys};
  };

  // The left button: the default at once, the one the keys choose.
  onto(tree.arkiv, Qt::NoModifier);
  dragFrom(tree.innkomst, Qt::LeftButton);
  EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationMove on Arkiv: Innkomst"});
  EXPECT_FALSE(popup()->isVisible());
  explorerLog().clear();
  onto(tree.arkiv, Qt::ControlModifier);
  dragFrom(tree.innkomst, Qt::LeftButton);
  EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationCopy on Arkiv: Innkomst"});
  // Where no item is, the shown directory takes the drop.
  explorerLog().clear();
  // "Innkomst" already lies in "Arbeid", yet the drop is still handed to "Arbeid" as a move; the
  // viewer does not filter out a drop on the directory a node came from.
  onto(nullptr, Qt::NoModifier);
  dragFrom(tree.innkomst, Qt::LeftButton);
  EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationMove on Arbeid: Innkomst"});

  // The right button: the menu of what the target offers, its default in bold.
  explorerLog().clear();
  onto(tree.arkiv, Qt::NoModifier);
  dragFrom(tree.utstilling, Qt::RightButton);
  // With the right button the drop just opens the menu. The dragged nodes are kept until a choice
  // is made: the copy triggered further down still knows "Utstilling 2024", although the drag is
  // over by then.
  EXPECT_TRUE(explorerLog().isEmpty()) << "nothing runs before a choice";
  ASSERT_TRUE(popup()->isVisible());
  EXPECT_EQ(captions(popup()), (QStringList{"Flytt hit", "Kopier hit", "Lag snarvei her"}));
  ASSERT_NE(popup()->defaultAction(), nullptr);
  EXPECT_EQ(popup()->defaultAction()->text(), QString("Flytt hit"));
  findAction(popup(), QStringLiteral("Kopier hit"))->trigger();
  popup()->hide();
  EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationCopy on Arkiv: Utstilling 2024"});

  // A target that takes nothing refuses the drag.
  explorerLog().clear();
  // The target now declines during the drag move, so `deliver` logs "refused" and sends no drop.
  tree.arkiv->acceptsDrops = false;
  onto(tree.arkiv, Qt::NoModifier);
  dragFrom(tree.innkomst, Qt::LeftButton);
  EXPECT_EQ(explorerLog(), QStringList{"refused"});
  // The viewer's own drag-over handler has the last word, and hears of the drag's end.
  explorerLog().clear();
  int ended = 0;
  // The handler gets `accept` by reference after the target has answered, and turns its no into a
  // yes. The drop is then sent, which is why "refused" is missing from the log, but "Arkiv" offers
  // no operation and nothing runs. `place` still points at "Arkiv" from the drag before.
  viewer->SetOnDragOver([](QObject*, QObject*, int, int, bool& accept) { accept = true; });
  viewer->SetOnEndDrag([&](QObject*, QObject*) { ++ended; });
  dragFrom(tree.innkomst, Qt::LeftButton);
  EXPECT_TRUE(explorerLog().isEmpty()) << "taken, but the target offers nothing: "
                                       << explorerLog().join(',').toStdString();
  EXPECT_EQ(ended, 1);
}

// Moves through the tree by each navigator in turn and checks that the others follow, then changes
// the nodes themselves and checks that the views hear of it without being told to refresh.
TEST_F(ExplorerWindowTest, NavigatorsFollowTheDirectory) {
  QComboBox* path = window->PathNavigator()->ComboBox();
  QTreeWidget* treeWidget = window->TreeNavigator()->Tree();
  // The box lists the path from the root to the current directory, two more spaces for each level:
  // "  Mine kataloger", "    Arbeid", "      Arkiv". The last entry is the current directory, so
  // index 1 is right for "Arbeid".
  const auto comboTexts = [&] {
    QStringList out;
    for (int i = 0; i < path->count(); ++i) out << path->itemText(i);
    return out;
  };
  ASSERT_EQ(viewer->GetDirectory(), tree.root) << "a new window shows the root";
  EXPECT_EQ(comboTexts(), QStringList{"  Mine kataloger"});

  // Exploring a directory from the list (its default, by a double-click) shows it in place.
  click(tree.arbeid);
  QTest::mouseDClick(viewport(), Qt::LeftButton, {}, at(tree.arbeid));
  ASSERT_EQ(viewer->GetDirectory(), tree.arbeid);
  EXPECT_EQ(comboTexts(), (QStringList{"  Mine kataloger", "    Arbeid"}));
  EXPECT_EQ(path->currentIndex(), 1);
  ASSERT_NE(treeWidget->currentItem(), nullptr);
  EXPECT_EQ(treeWidget->currentItem()->text(0), QString("Arbeid"));
  EXPECT_EQ(window->PathLabel()->text(), QString("Mine kataloger/Arbeid"));

  // The tree shows the chosen directory after its delay.
  treeWidget->setFocus();
  QTest::keyClick(treeWidget, Qt::Key_Right);  // opens "Arbeid"
  // "Arbeid" is open now, so one step down reaches its first child, "Arkiv".
  QTest::keyClick(treeWidget, Qt::Key_Down);
  ASSERT_EQ(treeWidget->currentItem()->text(0), QString("Arkiv"));
  // Neither at once nor with the events already waiting: the change waits for its timer, of half
  // a second.
  EXPECT_EQ(window->TreeNavigator()->ChangeDelay(), 500);
  EXPECT_EQ(viewer->GetDirectory(), tree.arbeid) << "not before the delay";
  // Delivers posted events but fires no timers, so a change that was merely posted would show here
  // while one waiting for its timer does not.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(viewer->GetDirectory(), tree.arbeid) << "not before the delay";
  EXPECT_TRUE(waitUntil([&] { return viewer->GetDirectory() == tree.arkiv; }));
  EXPECT_EQ(comboTexts(), (QStringList{"  Mine kataloger", "    Arbeid", "      Arkiv"}));

  // The up button and the path box.
  QTest::mouseClick(window->UpNavigator()->Button(), Qt::LeftButton);
  EXPECT_EQ(viewer->GetDirectory(), tree.arbeid);
  QTest::mouseClick(window->UpNavigator()->Button(), Qt::LeftButton);
  // One click more than there are levels: the second click already reached the root, and this one
  // has nowhere to go.
  QTest::mouseClick(window->UpNavigator()->Button(), Qt::LeftButton);
  EXPECT_EQ(viewer->GetDirectory(), tree.root) << "at the top the root stays";
  // "Gamle" lies three levels below the root, so the box holds four entries and the current one
  // has index 3.
  window->SetDirectory(tree.gamle);
  EXPECT_EQ(comboTexts().size(), 4);
  path->setFocus();
  // Key up picks the entry before, which is the parent. Unlike the tree, the box changes the
  // directory without a delay.
  QTest::keyClick(path, Qt::Key_Up);
  EXPECT_EQ(viewer->GetDirectory(), tree.arkiv);

  // Change notices: a new name, a new directory, a directory deleted under the viewer.
  window->SetDirectory(tree.gamle);
  QApplication::processEvents();
  tree.arbeid->SetName(QStringLiteral("Arbeid 2"));
  EXPECT_EQ(comboTexts().at(1), QString("    Arbeid 2"));
  // The new name changes an entry above the current one. Updating the box must keep index 3
  // selected, or the viewer would appear to be somewhere else.
  EXPECT_EQ(path->currentIndex(), 3) << "the current directory stays selected";
  EXPECT_EQ(window->TreeNavigator()->ItemOf(tree.arbeid)->text(0), QString("Arbeid 2"));
  // Constructing the node with a parent is all it takes: the tree shows it without any call to the
  // window.
  auto* added = new TestCatalogue(QStringLiteral("Ny katalog"), tree.arbeid);
  ASSERT_NE(window->TreeNavigator()->ItemOf(added), nullptr);
  EXPECT_EQ(window->TreeNavigator()->ItemOf(added)->parent(), window->TreeNavigator()->ItemOf(tree.arbeid));
  // The viewer shows "Gamle", which lies inside "Arkiv" and goes with it. The viewer must
  // therefore climb past both to the nearest directory left, "Arbeid", and not just to the parent
  // of the one it showed.
  controller.DeleteObject(tree.arkiv);
  EXPECT_EQ(viewer->GetDirectory(), tree.arbeid) << "moved off the deleted directory";
  EXPECT_EQ(comboTexts(), (QStringList{"  Mine kataloger", "    Arbeid 2"}));
  EXPECT_EQ(viewer->ItemTexts(), (QStringList{"Ny katalog", "Utstilling 2024", "Innkomst"}));
  QApplication::processEvents();
  // Walks the whole tree, because the item could be left behind at any level. Events are handled
  // first, so a removal that was put off has taken place.
  for (QTreeWidgetItemIterator it(treeWidget); *it; ++it) EXPECT_NE((*it)->text(0), QString("Arkiv"));
}

// There are two ways to a delete, the navigators' own and the window's operation handler, and a
// node must go through one of them. The log counts what reached the nodes and mainWindowCalls what
// reached the handler.
TEST_F(ExplorerWindowTest, ADeletedObjectIsDeletedOnce) {
  // The main window's handler also deletes on the delete command.
  int mainWindowCalls = 0;
  window->SetOnObjectOperation(
      [&](QObject*, TOxaDirectoryContentObject* node, TOxaDirectoryOperation* op, bool& handled) {
        if (op->Name != OxaDirectoryOperationDelete) return;
        ++mainWindowCalls;
        controller.DeleteObject(node);
        handled = true;
      });
  window->SetDirectory(tree.arbeid);
  tree.innkomst->refuseDelete = true;
  // A handle outlives its node, and FindObject() gives nullptr once the node is gone. The raw
  // pointer in `tree` must not be used after the delete.
  const auto utstilling = tree.utstilling->GetInterface();
  click(tree.utstilling);
  click(tree.innkomst, Qt::ControlModifier);
  ASSERT_EQ(window->SelectedCount(), 2);
  // Both nodes are selected and the right click falls on one of them, which keeps the whole
  // selection; on an unselected item it would replace it.
  rightClick(at(tree.innkomst));
  ASSERT_TRUE(popup()->isVisible());
  EXPECT_EQ(captions(popup()), (QStringList{"Åpne", "Slett", "Egenskaper"}));
  findAction(popup(), QStringLiteral("Slett"))->trigger();
  popup()->hide();

  // The two entries come in reverse order of selection: the last one selected is handled first.
  // The refusal of "Innkomst" does not keep "Utstilling 2024" from being deleted.
  EXPECT_EQ(explorerLog().filter(QStringLiteral("delete")), (QStringList{"delete Innkomst", "delete Utstilling 2024"}));
  EXPECT_EQ(utstilling->FindObject(), nullptr);
  EXPECT_EQ(tree.innkomst->deletions, 1) << "a refused delete is not asked again";
  // A delete from the list's menu is carried out without asking the window's handler. The tree's
  // menu further down does ask it.
  EXPECT_EQ(mainWindowCalls, 0);
  EXPECT_TRUE(explorerLog().filter(QStringLiteral("OxaDirectoryOperationDelete")).isEmpty());
  EXPECT_EQ(viewer->ItemTexts(), (QStringList{"Arkiv", "Innkomst"}));

  // From the tree's menu the same handler deletes it, once.
  // The node pressed with the right button shows that it is the one meant, while it is pressed
  // and while its menu is up.
  QApplication::processEvents();
  TOxaDirectoryNavigatorTreeView* navigator = window->TreeNavigator();
  QWidget* tv = navigator->Tree()->viewport();
  QTreeWidgetItem* privatItem = navigator->ItemOf(tree.privat);
  ASSERT_NE(privatItem, nullptr);
  // An item under a collapsed parent has no place on the screen, so its ancestors are opened
  // before its rectangle is read.
  for (QTreeWidgetItem* p = privatItem->parent(); p; p = p->parent()) p->setExpanded(true);
  const QPoint onPrivat = tv->mapFrom(navigator, navigator->ItemRect(tree.privat).center());
  QTreeWidgetItem* whilePressed = nullptr;
  // Runs between press and release, the one moment at which the mark of a pressed node can be
  // read. It captures locals by reference, which holds because processEvents below lets it run
  // before they go out of scope.
  QTimer::singleShot(0, tv, [&] {
    whilePressed = navigator->DropHighlighted();
    mouse(tv, QEvent::MouseButtonRelease, onPrivat, Qt::RightButton, Qt::NoButton);
  });
  mouse(tv, QEvent::MouseButtonPress, onPrivat, Qt::RightButton, Qt::RightButton);
  QApplication::processEvents();
  EXPECT_EQ(whilePressed, privatItem);
  QMenu* menu = navigator->Operations().GetPopupMenu();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(navigator->DropHighlighted(), privatItem);
  const auto privat = tree.privat->GetInterface();
  QAction* slett = findAction(menu, QStringLiteral("Slett"));
  ASSERT_NE(slett, nullptr);
  // A real click is used instead of trigger(), since the menu has to close by itself for the mark
  // to go with it.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(slett).center());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(navigator->DropHighlighted(), nullptr) << "the mark goes with the menu";
  EXPECT_EQ(privat->FindObject(), nullptr);
  EXPECT_EQ(explorerLog().filter(QStringLiteral("delete Privat")).size(), 1);
  EXPECT_EQ(mainWindowCalls, 1);
  // Without a handler that takes it, the tree's own delete goes through the directory controller.
  window->SetOnObjectOperation(nullptr);
  menu = window->TreeNavigator()->BuildContextMenu(window->TreeNavigator()->ItemOf(tree.arbeid));
  const auto arbeid = tree.arbeid->GetInterface();
  // The menu is built here without being shown, so trigger() is enough.
  findAction(menu, QStringLiteral("Slett"))->trigger();
  EXPECT_EQ(arbeid->FindObject(), nullptr);
  EXPECT_EQ(explorerLog().filter(QStringLiteral("delete Arbeid")).size(), 1);
  EXPECT_EQ(viewer->GetDirectory(), tree.root) << "the list moved off the deleted directory";
}

// Execute() blocks until the dialog closes, so what the user does is queued in a timer first and
// runs inside the dialog's own loop. Values needed for the checks are stored in locals there and
// examined after Execute() has returned.
TEST_F(ExplorerWindowTest, OpenAndSaveDialogs) {
  TOxaDirectoryOpenDialog open;
  open.SetDirectoryController(&controller);
  open.SetDirectory(tree.arbeid);
  EXPECT_FALSE(open.Window()->Options().testFlag(eoTreeView));
  EXPECT_EQ(open.Window()->windowTitle(), QString("Åpne"));
  QStringList menuSeen;
  QTimer::singleShot(0, [&] {
    TOxaDirectoryContentListViewer* list = open.Window()->ListViewer();
    QWidget* v = list->CurrentView()->viewport();
    const QPoint p = v->mapFrom(list, list->ItemRect(tree.innkomst).center());
    QTest::mouseClick(v, Qt::LeftButton, {}, p);
    // In the dialog "Velg" stands ahead of the usual operations and takes over as the default,
    // which is why the double-click below chooses the list and closes the dialog instead of
    // opening the list.
    menuSeen = captions(list->BuildContextMenu());
    if (QMenu* menu = list->OperationsImp()->GetPopupMenu(); menu->defaultAction())
      menuSeen << QStringLiteral("default ") + menu->defaultAction()->text();
    QTest::mouseDClick(v, Qt::LeftButton, {}, p);
  });
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(menuSeen, (QStringList{"Velg", "-", "Åpne", "Slett", "Egenskaper", "default Velg"}));
  // The selection is read after the dialog has closed, as its callers do.
  ASSERT_EQ(open.SelectedCount(), 1);
  EXPECT_EQ(open.GetSelected(0), tree.innkomst);
  EXPECT_TRUE(explorerLog().isEmpty()) << "choosing opens nothing";
  QTimer::singleShot(0, [&] { QTest::mouseClick(open.Window()->CancelButton(), Qt::LeftButton); });
  EXPECT_FALSE(open.Execute());

  // Types: the first one added is the current one; another filters the contents, not directories.
  TOxaDirectoryFilter all(QStringLiteral("Alle"), {});
  TOxaDirectoryFilter none(QStringLiteral("Ingen lister"),
                           [](QObject*, TOxaDirectoryContentObject*, bool& accept) { accept = false; });
  open.AddFilter(&all);
  open.AddFilter(&none);
  EXPECT_EQ(open.CurrentFilter(), &all);
  open.SelectFilter(&none);
  // The filter turns down whatever it is asked about, and "Arkiv" is still listed, so directories
  // stay reachable under a filter that accepts nothing.
  EXPECT_EQ(open.Window()->ListViewer()->ItemTexts(), QStringList{"Arkiv"});
  // Never added to the dialog: selecting it must raise an error, and not silently add it.
  TOxaDirectoryFilter stranger(QStringLiteral("Ukjent"), {});
  try {
    open.SelectFilter(&stranger);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QString("Filteret eksisterer ikke"));
  }

  TOxaDirectorySaveDialog save;
  save.SetDirectoryController(&controller);
  save.SetDirectory(tree.arbeid);
  EXPECT_EQ(save.Window()->OkButton()->text(), QString("Lagre"));
  EXPECT_EQ(save.Window()->windowTitle(), QString("Lagre i"));
  TOxaDirectoryContentObject *typedSame = nullptr, *typedOtherCase = nullptr;
  QTimer::singleShot(0, [&] {
    TOxaDirectoryContentListViewer* list = save.Window()->ListViewer();
    QWidget* v = list->CurrentView()->viewport();
    QTest::mouseClick(v, Qt::LeftButton, {}, v->mapFrom(list, list->ItemRect(tree.utstilling).center()));
    // The name box gives the object that bears the typed name. Blanks around the name do not
    // matter, so both "Utstilling 2024 " and "  Utstilling 2024" find the list, but case does:
    // "utstilling 2024" finds nothing.
    typedSame = save.GetSelectedObject();  // "Utstilling 2024 " as the selection put it
    save.Window()->NameEdit()->setText(QStringLiteral("utstilling 2024"));
    typedOtherCase = save.GetSelectedObject();
    save.Window()->NameEdit()->clear();
    QTest::keyClicks(save.Window()->NameEdit(), QStringLiteral("  Utstilling 2024"));
    QTest::mouseClick(save.Window()->OkButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(typedSame, tree.utstilling);
  EXPECT_EQ(typedOtherCase, nullptr);
  EXPECT_EQ(save.GetSelectedObject(), tree.utstilling);

  // The save action: a new name asks its owner to make the list, then the target is served.
  TOxaDirectoryContentObjectSaveAction action;
  action.SetDialog(&save);
  QStringList steps;
  // The file name is read inside the handler, so the entry also shows that the typed name is
  // available by the time the list is to be made.
  action.SetOnNew([&](QObject*) { steps << QStringLiteral("new ") + save.GetFileName(); });
  action.SetOnOpen([&](QObject*) { steps << QStringLiteral("open"); });
  QTimer::singleShot(0, [&] {
    // Leaves nothing selected, so the name typed next is the whole answer and matches no list in
    // "Arbeid".
    save.Window()->ListViewer()->ClearSelection();
    save.Window()->NameEdit()->setText(QStringLiteral("Ny liste"));
    QTest::mouseClick(save.Window()->OkButton(), Qt::LeftButton);
  });
  QWidget target;
  action.ExecuteTarget(&target);
  EXPECT_EQ(steps, (QStringList{"new Ny liste", "open"}));
  // The OnNew handler here merely notes the call and makes no list, so there is no target object,
  // although OnOpen was still called after it.
  EXPECT_EQ(action.GetTargetObject(), nullptr);
  QTimer::singleShot(0, [&] { QTest::mouseClick(save.Window()->CancelButton(), Qt::LeftButton); });
  action.ExecuteTarget(&target);
  EXPECT_EQ(steps.size(), 2) << "a cancelled dialog runs nothing";
}

// One operation on several directories: with browsing in place, the first one visited is shown in
// this window and the other gets a window of its own; without it, both get new windows and this
// one stays where it is.
TEST_F(ExplorerWindowTest, ExploringSeveralDirectories) {
  window->SetDirectory(tree.root);
  click(tree.arbeid);
  click(tree.privat, Qt::ControlModifier);
  TOxaDirectoryOperation explore(OxaDirectoryOperationExplore, QStringLiteral("Utforsk"));
  viewer->ExecuteOperation(&explore);
  EXPECT_EQ(viewer->GetDirectory(), tree.privat) << "the last selected is visited first and shown here";
  // Collects the explorer windows besides the fixture's own. They are found among the
  // application's top-level widgets, since ExecuteOperation does not hand them back.
  const auto others = [&] {
    QList<QPointer<TOxaDirectoryExplorer>> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TOxaDirectoryExplorer*>(w); e && e != window.get()) out << e;
    return out;
  };
  auto opened = others();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first()->Directory(), tree.arbeid);
  // The new windows are deleted at once, so that the next count starts from none.
  qDeleteAll(opened);

  // Takes out browsing in place and adds the path to the caption, leaving the other options as
  // they were.
  window->SetOptions((window->Options() & ~TOxaDirectoryExplorerOptions(eoSingleWindowBrowsing)) | eoPathInCaption);
  window->SetExplorerCaption(QString());
  window->SetDirectory(tree.root);
  EXPECT_EQ(window->windowTitle(), QString("Mine kataloger"));
  click(tree.arbeid);
  click(tree.privat, Qt::ControlModifier);
  viewer->ExecuteOperation(&explore);
  EXPECT_EQ(viewer->GetDirectory(), tree.root) << "without browsing in place the window keeps its directory";
  opened = others();
  EXPECT_EQ(opened.size(), 2);
  qDeleteAll(opened);
  // Selecting two lists and a directory names the lists in the name box.
  window->SetDirectory(tree.arbeid);
  click(tree.arkiv);
  click(tree.utstilling, Qt::ControlModifier);
  click(tree.innkomst, Qt::ControlModifier);
  // A blank follows each list's name, also the last. "Arkiv" was selected first but is a
  // directory, so it is left out.
  EXPECT_EQ(window->NameEdit()->text(), QString("Utstilling 2024 Innkomst "));
}

// The bar has one group per catalogue. Settings made on the bar or from one group's menu have to
// reach the other groups too, so those checks look at group 1 after acting on group 0.
TEST_F(ExplorerWindowTest, NavigatorBar) {
  TOxaDirectoryDCOutBar bar;
  bar.resize(130, 360);
  // Set before any group exists: the groups added below start with the setting, as the first
  // listing shows.
  bar.SetHideDirectories(true);
  QStringList opened;
  const auto handler = [&](QObject*, TOxaDirectoryContentObject* node, TOxaDirectoryOperation* op, bool& handled) {
    opened << op->Name + QLatin1Char(' ') + node->GetName();
    // Marks the operation as handled, so the list does nothing further with it and `opened` tells
    // exactly what was asked for.
    handled = true;
  };
  // The casts give both nodes one common type, which a braced list needs. The groups are numbered
  // in this order: 0 for "Arbeid" and 1 for "Privat".
  for (TOxaDirectoryObject* catalogue :
       {static_cast<TOxaDirectoryObject*>(tree.arbeid), static_cast<TOxaDirectoryObject*>(tree.privat)}) {
    auto* list = qobject_cast<TOxaDirectoryDCOutBarVertListView*>(bar.AddGroup(catalogue->GetName()));
    ASSERT_NE(list, nullptr);
    list->SetDirectoryController(&controller);
    list->SetDirectory(catalogue);
    list->SetOnObjectOperation(handler);
  }
  bar.show();
  TOxaDirectoryDCOutBarVertListView* arbeid = bar.GroupList(0);
  EXPECT_EQ(arbeid->ItemTexts(), (QStringList{"Utstilling 2024", "Innkomst"})) << "no sub-catalogues";
  QApplication::processEvents();
  bar.grab().save(artifactDir() + QStringLiteral("/navigator-bar.png"));

  // One click opens an entry.
  QWidget* v = arbeid->List()->viewport();
  // The rectangle is used in the viewport's coordinates as it is, without the mapping that the
  // explorer's own viewer needs.
  QTest::mouseClick(v, Qt::LeftButton, {}, arbeid->ItemRect(tree.innkomst).center());
  QApplication::processEvents();
  EXPECT_EQ(opened, QStringList{"OxaDirectoryOperationOpen Innkomst"});
  // A double-click (press, release, double-click, release) opens it no more than a click does.
  opened.clear();
  const QPoint entry = arbeid->ItemRect(tree.innkomst).center();
  mouse(v, QEvent::MouseButtonPress, entry, Qt::LeftButton, Qt::LeftButton);
  mouse(v, QEvent::MouseButtonRelease, entry, Qt::LeftButton, Qt::NoButton);
  mouse(v, QEvent::MouseButtonDblClick, entry, Qt::LeftButton, Qt::LeftButton);
  mouse(v, QEvent::MouseButtonRelease, entry, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  // Four mouse events and one entry: the second half of a double-click must not open the list
  // again.
  EXPECT_EQ(opened, QStringList{"OxaDirectoryOperationOpen Innkomst"});
  opened = QStringList{"OxaDirectoryOperationOpen Innkomst"};

  // The right button selects the entry and shows its operations, then "Vis" and "Aktiviser".
  QTest::mouseClick(v, Qt::RightButton, {}, arbeid->ItemRect(tree.utstilling).center());
  QMenu* menu = arbeid->OperationsImp()->GetPopupMenu();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(captions(menu), (QStringList{"Åpne", "Slett", "Egenskaper", "-", "Vis", "Aktiviser"}));
  // The entry lies in the "Vis" submenu. Choosing it in one group makes the sub-catalogue "Arkiv"
  // appear here and changes the other group too.
  findAction(menu, QStringLiteral("Vis kataloger"))->trigger();
  menu->hide();
  EXPECT_EQ(arbeid->ItemTexts(), (QStringList{"Arkiv", "Utstilling 2024", "Innkomst"}));
  EXPECT_FALSE(bar.GroupList(1)->HideDirectories()) << "every group follows";
  // Small icons for one group are small icons for all.
  QTest::mouseClick(v, Qt::RightButton, {}, QPoint(v->width() / 2, v->height() - 5));
  EXPECT_EQ(captions(menu), (QStringList{"-", "Vis", "Aktiviser"})) << "empty space clears the selection";
  findAction(menu, QStringLiteral("Små ikon"))->trigger();
  menu->hide();
  EXPECT_FALSE(bar.GroupList(1)->List()->LargeIcons());
  // A double-click setting: one click then opens nothing.
  bar.SetExecuteOnClick(false);
  opened.clear();
  QTest::mouseClick(v, Qt::LeftButton, {}, arbeid->ItemRect(tree.innkomst).center());
  QApplication::processEvents();
  EXPECT_TRUE(opened.isEmpty());
  QTest::mouseDClick(v, Qt::LeftButton, {}, arbeid->ItemRect(tree.innkomst).center());
  EXPECT_EQ(opened, QStringList{"OxaDirectoryOperationOpen Innkomst"});
  // A drop on the list's free space goes to its catalogue.
  explorerLog().clear();
  // A drag made by hand. The nodes travel in the drag object, while the mime data is created by a
  // static call that is not given them. Constructing the object is enough to make it the current
  // drag, so it is not passed on to `deliver`.
  auto* drag = new TOxaDirectoryObjectDragObject(window.get(), Qt::LeftButton);
  drag->Objects.Add(tree.favoritter->GetInterface());
  // No QDrag takes this data over, so the test owns and frees it.
  const std::unique_ptr<QMimeData> data(TOxaDirectoryObjectDragObject::NewMimeData());
  DropPlace{v, QPoint(v->width() / 2, v->height() - 5), Qt::NoModifier}.deliver(data.get());
  EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationMove on Arbeid: Favoritter"});
  // The bar's lists follow the change notices.
  tree.innkomst->SetName(QStringLiteral("Innkomst 2025"));
  EXPECT_EQ(arbeid->ItemTexts().last(), QString("Innkomst 2025"));
  bar.SetViewStyle(TOxaOutBarViewStyle::vsLargeIcons);
  bar.SetHideDirectories(true);
  QApplication::processEvents();
  bar.grab().save(artifactDir() + QStringLiteral("/navigator-bar-large.png"));
}

}  // namespace

namespace {

// The tree takes a node dragged from the list but refuses another kind of drag. The second half
// checks going down a level, including the error when there is no level below.
TEST_F(ExplorerWindowTest, TheTreeTakesOnlyExplorerNodes) {
  window->SetDirectory(tree.arbeid);
  TOxaDirectoryNavigatorTreeView* navigator = window->TreeNavigator();
  QWidget* v = navigator->Tree()->viewport();
  const QPoint onPrivat = v->mapFrom(navigator, navigator->ItemRect(tree.privat).center());
  // A list dragged from the list onto a catalogue of the tree: its default at once.
  SetExplorerDragRunner([&](QWidget*, QMimeData* data) { DropPlace{v, onPrivat, Qt::ControlModifier}.deliver(data); });
  dragFrom(tree.innkomst, Qt::LeftButton);
  EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationCopy on Privat: Innkomst"});
  // Rows of a search window are not taken.
  explorerLog().clear();
  // Becomes the current drag by being constructed, like the one in the navigator bar test, but it
  // is of the general kind and carries no directory nodes.
  auto* rows = new TOxaDragControlObject(window.get());
  Q_UNUSED(rows);
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("application/x-oxa-table-objects-drag"),
                QByteArray::number(QCoreApplication::applicationPid()));
  DropPlace{v, onPrivat, Qt::NoModifier}.deliver(data.get());
  EXPECT_EQ(explorerLog(), QStringList{"refused"});
  // GoDown: the first sub-catalogue, and an error where there is none.
  window->SetDirectory(tree.arbeid);
  // "Arbeid" holds one sub-catalogue, "Arkiv", so that is the first one.
  window->UpNavigator()->GoDown();
  EXPECT_EQ(viewer->GetDirectory(), tree.arkiv);
  window->SetDirectory(tree.gamle);
  try {
    window->UpNavigator()->GoDown();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QString("Det eksisterer ingen underkataloger for gjeldende katalog"));
  }
  // The failed step leaves the viewer where it was.
  EXPECT_EQ(viewer->GetDirectory(), tree.gamle);
}

// The tree's drag events, each heard from the navigator, in the order of a drag made with the
// mouse from one catalogue of the tree onto another; handlers that take the drop or its operation
// stop what the tree would do.
TEST_F(ExplorerWindowTest, TheTreeRaisesItsDragEventsInOrder) {
  // The tree shows the path to "Arkiv" opened, with "Privat" below it.
  window->SetDirectory(tree.arkiv);
  TOxaDirectoryNavigatorTreeView* navigator = window->TreeNavigator();
  QWidget* v = navigator->Tree()->viewport();
  const auto pointOf = [&](TOxaDirectoryContentObject* node) {
    return v->mapFrom(navigator, navigator->ItemRect(node).center());
  };
  QStringList events;
  // The handlers read these flags when they are called, so each case changes what they do without
  // installing them again.
  bool takeDrop = false, takeOperation = false;
  // Notes an event and, if it does not come from the navigator, the class that sent it; an event
  // raised by an inner widget then fails the comparison and shows where it came from. Repeats in a
  // row are joined: over, over, drop becomes over, drop.
  const auto heard = [&](QObject* sender, const QString& what) {
    const QString entry = sender == navigator ? what
                                              : what + QStringLiteral(" (fra ") +
                                                    QString::fromLatin1(sender->metaObject()->className()) + u')';
    // A drag passes over the target more than once (entering, moving): counted once.
    if (events.isEmpty() || events.last() != entry) events << entry;
  };
  navigator->SetOnStartDrag([&](QObject* sender, QObject*&) { heard(sender, QStringLiteral("start")); });
  navigator->SetOnDragOver([&](QObject* sender, QObject*, int, int, bool&) { heard(sender, QStringLiteral("over")); });
  // The coordinates given are the navigator's and not those of the viewport the drop was sent to,
  // so ObjectAt can be asked without mapping. Setting `handled` ends the matter before any
  // operation is chosen.
  navigator->SetOnDragDrop([&](QObject* sender, QObject* source, int x, int y, bool& handled) {
    heard(sender, QStringLiteral("drop"));
    EXPECT_NE(dynamic_cast<TOxaDirectoryObjectDragObject*>(source), nullptr);
    EXPECT_EQ(navigator->ObjectAt(x, y), tree.privat) << "the point is the navigator's";
    handled = takeDrop;
  });
  // Called after the operation is chosen and before the target runs it, which is why setting
  // `handled` leaves the log empty while the event itself is still heard.
  navigator->SetOnDropObjectOperation([&](QObject* sender, TOxaDirectoryContentObject* target,
                                          const TOxaDroppedObjects& dropped, TOxaDirectoryOperation* operation,
                                          bool& handled) {
    heard(sender, QStringLiteral("operation %1 on %2").arg(operation->Name, target->GetName()));
    EXPECT_EQ(dropped.Nodes.size(), 1u);
    handled = takeOperation;
  });
  navigator->SetOnEndDrag([&](QObject* sender, QObject*) { heard(sender, QStringLiteral("end")); });

  // `events` is what the navigator's handlers should hear and `run` what the target should log, so
  // a case can tell an operation that was announced from one that was carried out.
  const struct {
    const char* name;
    Qt::MouseButton button;
    bool takeDrop, takeOperation;
    QStringList events;
    QStringList run;
    bool menu;
  } cases[] = {
      {"left button: the default runs",
       Qt::LeftButton,
       false,
       false,
       {"start", "over", "drop", "operation OxaDirectoryOperationMove on Privat", "end"},
       {"drop OxaDirectoryOperationMove on Privat: Arkiv"},
       false},
      {"a handled drop stops the rest", Qt::LeftButton, true, false, {"start", "over", "drop", "end"}, {}, false},
      {"a handled operation keeps the target's from running",
       Qt::LeftButton,
       false,
       true,
       {"start", "over", "drop", "operation OxaDirectoryOperationMove on Privat", "end"},
       {},
       false},
      {"right button: the menu, nothing run yet",
       Qt::RightButton,
       false,
       false,
       {"start", "over", "drop", "end"},
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    explorerLog().clear();
    takeDrop = c.takeDrop;
    takeOperation = c.takeOperation;
    // Worked out again in each case, since the drag before may have changed the tree's layout.
    const QPoint onPrivat = pointOf(tree.privat);
    SetExplorerDragRunner([&](QWidget*, QMimeData* data) { DropPlace{v, onPrivat, Qt::NoModifier}.deliver(data); });
    dragAt(v, pointOf(tree.arkiv), c.button);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(explorerLog(), c.run);
    QMenu* menu = navigator->Operations().GetPopupMenu();
    EXPECT_EQ(menu->isVisible(), c.menu);
    // Past this point there is just the right-button case, where the operation is still to be
    // picked from the menu.
    if (!c.menu) continue;
    EXPECT_EQ(captions(menu), (QStringList{"Flytt hit", "Kopier hit", "Lag snarvei her"}));
    EXPECT_EQ(navigator->DropHighlighted(), navigator->ItemOf(tree.privat)) << "the node dropped on is marked";
    // The operation picked from the menu is heard from the navigator too.
    events.clear();
    findAction(menu, QStringLiteral("Kopier hit"))->trigger();
    menu->hide();
    EXPECT_EQ(navigator->DropHighlighted(), nullptr);
    EXPECT_EQ(events, QStringList{"operation OxaDirectoryOperationCopy on Privat"});
    EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationCopy on Privat: Arkiv"});
  }

  // Rows of a search window dropped on the tree: the handlers hear of them (the drag-over handler
  // takes them here), but the tree itself does nothing with them.
  events.clear();
  explorerLog().clear();
  takeDrop = false;
  // Accepts by the name of the source, which also shows that the handler is given the current drag
  // object. Without this yes the tree would refuse the rows and no drop would follow.
  navigator->SetOnDragOver([&](QObject* sender, QObject* source, int, int, bool& accept) {
    heard(sender, QStringLiteral("over"));
    accept = source && source->objectName() == QStringLiteral("rader");
  });
  navigator->SetOnDragDrop([&](QObject* sender, QObject* source, int, int, bool&) {
    heard(sender, QStringLiteral("drop ") + (source ? source->objectName() : QString()));
  });
  auto* rows = new TOxaDragControlObject(window.get());
  rows->setObjectName(QStringLiteral("rader"));
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("application/x-oxa-table-objects-drag"),
                QByteArray::number(QCoreApplication::applicationPid()));
  DropPlace{v, pointOf(tree.privat), Qt::NoModifier}.deliver(data.get());
  // No operation event follows the drop, although the handler left `handled` alone: the rows are
  // no explorer nodes, so the tree has nothing to offer for them.
  EXPECT_EQ(events, (QStringList{"over", "drop rader"}));
  EXPECT_TRUE(explorerLog().isEmpty()) << explorerLog().join(',').toStdString();
  EXPECT_FALSE(navigator->Operations().GetPopupMenu()->isVisible());
}

// The right click replaces a selection that does not include the item under it. The rest looks at
// the two ends of a selection: none at all, and two nodes of different kinds.
TEST_F(ExplorerWindowTest, TheRightButtonSelectsTheItemUnderItAndADoubleClickOnNothingRunsNothing) {
  window->SetDirectory(tree.arbeid);
  click(tree.utstilling);
  rightClick(at(tree.innkomst));
  ASSERT_EQ(window->SelectedCount(), 1);
  EXPECT_EQ(window->Selected(0), tree.innkomst) << "the item under the right button is the only one selected";
  ASSERT_TRUE(popup()->isVisible());
  EXPECT_EQ(popup()->defaultAction()->text(), QString("Åpne"));
  popup()->hide();
  viewer->ClearSelection();
  QTest::mouseDClick(viewport(), Qt::LeftButton, {}, QPoint(viewport()->width() - 5, viewport()->height() - 5));
  EXPECT_TRUE(explorerLog().isEmpty());
  // A list and a catalogue offer only what both do; neither default survives.
  click(tree.arkiv);
  click(tree.innkomst, Qt::ControlModifier);
  // The menu holds the operations common to the selected nodes. The default of a list is to open
  // it and that of a catalogue to explore it; as the two do not share one, the menu is left
  // without a default.
  QMenu* menu = viewer->BuildContextMenu();
  EXPECT_EQ(captions(menu), QStringList{"Slett"});
  EXPECT_EQ(menu->defaultAction(), nullptr);
}

}  // namespace

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>

namespace {

TEST_F(ExplorerWindowTest, AnMdiChildIsFreedWhenClosedAndItsMenuSwitchesItsBars) {
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  // The area must be in place before the explorer is constructed: it joins the area as a child
  // from its constructor, as the next checks show.
  main.setCentralWidget(area);
  main.show();
  // The child is freed on closing, so it is held by a QPointer, which then turns null instead of
  // dangling.
  QPointer<TOxaDirectoryExplorer> child = new TOxaDirectoryExplorer(&main);
  EXPECT_EQ(child->FormStyle(), TOxaFormStyle::fsMDIChild);
  ASSERT_EQ(area->subWindowList().size(), 1);
  child->SetDirectoryController(&controller);
  child->SetOptions(child->Options() | eoMenu);
  // Showing and closing go through Frame(), the window around the child, not through the explorer
  // itself.
  child->Frame()->show();
  EXPECT_EQ(child->Directory(), tree.root);

  // "Utforsker" switches the tool bar and the status bar.
  QMenu* menu = child->MenuBar()->actions().first()->menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(child->MenuBar()->actions().first()->text(), QString("Utforsker"));
  findAction(menu, QStringLiteral("Knapperad"))->trigger();
  // The option is cleared along with the bar, so the setting and what is on show stay the same.
  EXPECT_FALSE(child->Options().testFlag(eoToolBar));
  EXPECT_FALSE(child->PathNavigator()->isVisible());
  findAction(menu, QStringLiteral("Statuslinje"))->trigger();
  EXPECT_FALSE(child->StatusBar()->isVisible());
  EXPECT_FALSE(findAction(menu, QStringLiteral("Statuslinje"))->isChecked());

  child->Frame()->close();
  // Deletion put off with deleteLater waits for an event loop, and none runs here, so those events
  // are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(child.isNull()) << "an MDI child is freed when closed";
  EXPECT_TRUE(area->subWindowList().isEmpty());

  // A window of its own is only hidden.
  EXPECT_EQ(window->FormStyle(), TOxaFormStyle::fsNormal);
  // Closing must not free this window: the fixture still owns it and its directory is read just
  // below.
  window->close();
  QApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->Directory(), tree.root);
}

}  // namespace

namespace {

// The tree loads a level when its parent is opened. Until then it shows an expansion button
// without knowing whether there is anything below, and opening the item settles the question.
TEST_F(ExplorerWindowTest, ACatalogueWithoutSubCataloguesLosesItsExpansionButtonWhenOpened) {
  QTreeWidget* treeWidget = window->TreeNavigator()->Tree();
  EXPECT_EQ(window->TreeNavigator()->ItemOf(tree.privat), nullptr) << "levels load as they are opened";
  treeWidget->expandItem(window->TreeNavigator()->ItemOf(tree.root));
  QTreeWidgetItem* privat = window->TreeNavigator()->ItemOf(tree.privat);
  ASSERT_NE(privat, nullptr);
  EXPECT_EQ(privat->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator) << "not asked before it is opened";
  treeWidget->expandItem(privat);
  EXPECT_EQ(privat->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  QTreeWidgetItem* arbeid = window->TreeNavigator()->ItemOf(tree.arbeid);
  treeWidget->expandItem(arbeid);
  // "Arbeid" also holds two lists, but the tree shows catalogues only, so there is one child.
  ASSERT_EQ(arbeid->childCount(), 1);
  EXPECT_EQ(arbeid->child(0)->text(0), QString("Arkiv"));
}

// The action keeps a handle and not a pointer, so deleting the list leaves the action usable.
// FindObject() answers a missing list with nullptr, while GetObject() throws, so callers that
// cannot be sure the list still exists should use the first.
TEST_F(ExplorerWindowTest, TheSaveButtonsEntryKeepsItsListByHandle) {
  auto action = std::make_unique<TOxaDirectoryContentObjectSaveInObjectAction>();
  action->SetTargetObject(tree.innkomst->GetInterface());
  ASSERT_NE(action->GetTargetObject(), nullptr);
  EXPECT_EQ(action->GetTargetObject()->GetObject(), tree.innkomst);
  controller.DeleteObject(tree.innkomst);
  EXPECT_EQ(action->GetTargetObject()->FindObject(), nullptr) << "a list deleted meanwhile is not reached";
  EXPECT_THROW(action->GetTargetObject()->GetObject(), Exception);
}

}  // namespace
