// Drops on explorer nodes: what runs at once, when the menu of possible operations pops up, and
// what the keys and the button the drag began with choose.
#include "Exception.h"
#include "ExplorerTestModel.h"
#include "OXA_Explorer_ImpDrop.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// A control showing nodes as bands 20 pixels high, one under the other, that hands its drops to
// an operations object as the content viewers do.
class BandTarget : public QWidget, public IOxaDirectoryOperationTarget {
 public:
  // The widget is 40 pixels higher than its bands, so a drop can miss them and still land on the
  // control. With two bands the height is 80, and a drop aimed at band 3 lands at y = 70, below
  // the last band's end at 40.
  explicit BandTarget(std::vector<TOxaDirectoryContentObject*> nodes) : bands(std::move(nodes)) {
    setAcceptDrops(true);
    resize(200, 20 * int(bands.size()) + 40);
    operations = new TOxaDirectoryContentViewerOperationsImp(this);
  }
  TOxaDirectoryContentObject* ObjectAt(int, int y) override {
    // Integer division picks the band: y = 30 gives band 1, while y = 70 gives 3, which is past
    // the end of two bands and answers null. The range check must stay, because DragDrop may ask
    // about points below the bands.
    const size_t i = size_t(y / 20);
    return i < bands.size() ? bands[i] : nullptr;
  }
  void ExecuteObjectOperation(TOxaDirectoryContentObject* node, TOxaDirectoryOperation* operation) override {
    explorerLog() << QStringLiteral("object operation %1 %2").arg(operation->Name, node->GetName());
  }
  void ExecuteOperation(TOxaDirectoryOperation* operation) override {
    explorerLog() << QStringLiteral("operation ") + operation->Name;
  }
  void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    const QPoint p = event->position().toPoint();
    // Qt does not support exceptions that leave an event handler. The test that expects one
    // therefore calls DragDrop itself instead of sending a drop event.
    RunHandled([&] {
      operations->DragDrop(this, DropSourceOf(event->mimeData(), event->source()), p.x(), p.y(),
                           ShiftKeysOf(event->modifiers()));
    });
    event->acceptProposedAction();
  }
  std::vector<TOxaDirectoryContentObject*> bands;
  TOxaDirectoryContentViewerOperationsImp* operations;
};

// Drops the mime data on the control at the band's middle, with the keys held.
void drop(QWidget* target, QMimeData* data, int band, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  // Band 0 is hit at y = 10 and band 1 at y = 30. HandlersThatTakeTheDropStopTheBuiltInBehaviour
  // relies on the 10.
  const QPoint at(50, band * 20 + 10);
  // Qt passes moves and drops on to the widget that accepted the enter event, so the three events
  // must be sent in this order, and the target must accept drops.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, keys);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, keys);
  QApplication::sendEvent(target, &move);
  QDropEvent event(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, keys);
  QApplication::sendEvent(target, &event);
  // The events only point to the mime data, so this function takes ownership of it and the caller
  // must make new data for each drop. A menu opened by the drop is still in use after this, so its
  // operations cannot depend on the mime data.
  delete data;
}

class ExplorerDropTest : public ::testing::Test {
 protected:
  // The log is a static shared by all tests of the program, so entries from an earlier test would
  // otherwise be compared here.
  void SetUp() override { explorerLog().clear(); }
  // The current drag object is reached through static functions and could outlast the test. It is
  // cleared here, before the members go, while the source widget it was made with still exists.
  void TearDown() override { TOxaDragControlObject::ClearCurrent(); }
  // Starts a drag of the nodes with the button, as a viewer does when the drag starts.
  QMimeData* dragOf(std::initializer_list<TOxaDirectoryContentObject*> nodes, Qt::MouseButton button) {
    auto* drag = new TOxaDirectoryObjectDragObject(&source, button);
    // The drag gets handles, not node pointers, so a node may be deleted during the drag and the
    // loss noticed when the handle is resolved.
    for (auto* node : nodes) drag->Objects.Add(node->GetInterface());
    return TOxaDirectoryObjectDragObject::NewMimeData();
  }
  QWidget source;
  TestTree tree;
  // Declared after the tree because it is initialised from tree.root. Deleting the root frees the
  // nodes below it, so the other pointers in the tree own nothing.
  std::unique_ptr<TOxaDirectoryObject> rootOwner{tree.root};
};

TEST_F(ExplorerDropTest, TheButtonAndKeysChooseWhatADropDoes) {
  // With the left button the keys pick the default operation, which runs at once. With the right
  // button the same default is only marked in the menu. The middle button has neither text: only
  // the empty log is checked for it.
  const struct {
    Qt::MouseButton button;
    Qt::KeyboardModifiers keys;
    QString ran;  // empty: nothing runs at once
    QString menuDefault;
  } cases[] = {
      {Qt::LeftButton, Qt::NoModifier, "drop OxaDirectoryOperationMove on Privat: Innkomst,Utstilling 2024", {}},
      {Qt::LeftButton, Qt::ControlModifier, "drop OxaDirectoryOperationCopy on Privat: Innkomst,Utstilling 2024", {}},
      {Qt::LeftButton, Qt::ShiftModifier, "drop OxaDirectoryOperationShortcut on Privat: Innkomst,Utstilling 2024", {}},
      {Qt::RightButton, Qt::NoModifier, {}, "Flytt hit"},
      {Qt::RightButton, Qt::ControlModifier, {}, "Kopier hit"},
      {Qt::MiddleButton, Qt::NoModifier, {}, {}},
  };
  for (const auto& c : cases) {
    // Names the failing case by number: the left button with Ctrl gives 1 * 100 + 4 = 104, the
    // right button alone gives 200.
    SCOPED_TRACE(int(c.button) * 100 + int(c.keys >> 24));
    // A new target for each case, so a menu left by the previous case cannot be taken for this
    // one's.
    BandTarget target({tree.arbeid, tree.privat});
    explorerLog().clear();
    drop(&target, dragOf({tree.innkomst, tree.utstilling}, c.button), 1, c.keys);
    QMenu* menu = target.operations->GetPopupMenu();
    if (!c.ran.isEmpty()) {
      EXPECT_EQ(explorerLog(), QStringList{c.ran});
      EXPECT_FALSE(menu->isVisible()) << "a default runs without a menu";
    } else {
      EXPECT_TRUE(explorerLog().isEmpty()) << explorerLog().join('\n').toStdString();
    }
    if (c.menuDefault.isEmpty()) continue;
    // The drop has returned while the menu is still up, so the menu has to be shown without
    // waiting for a choice. The assertion stops the test before the actions are indexed.
    ASSERT_TRUE(menu->isVisible());
    QStringList captions;
    for (QAction* a : menu->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Flytt hit", "Kopier hit", "Lag snarvei her"}));
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->text(), c.menuDefault) << "the default shows in bold";
    // Choosing from the menu runs that operation on the node the drop was aimed at.
    menu->actions().at(2)->trigger();
    // The shortcut is the default in neither menu case, so this also shows that the choice wins
    // over the default and over a Ctrl key held at the drop.
    EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationShortcut on Privat: Innkomst,Utstilling 2024"});
    // Triggering an action from code does not close its menu.
    menu->hide();
  }
}

TEST_F(ExplorerDropTest, WithoutADefaultTheMenuPopsUpAndWithoutOperationsNothingHappens) {
  BandTarget target({tree.arbeid, tree.privat});
  // The catalogue still offers its three operations but marks none of them, so even a left-button
  // drop has to ask.
  tree.privat->noDefault = true;
  drop(&target, dragOf({tree.favoritter}, Qt::LeftButton), 1);
  EXPECT_TRUE(explorerLog().isEmpty());
  ASSERT_TRUE(target.operations->GetPopupMenu()->isVisible());
  EXPECT_EQ(target.operations->GetPopupMenu()->defaultAction(), nullptr);
  // Hidden so that the visibility check after the next drop tells about that drop and not this
  // one.
  target.operations->GetPopupMenu()->hide();

  // The catalogue now refuses the drop and also adds no operations, so the right button has
  // nothing to list.
  tree.privat->acceptsDrops = false;
  drop(&target, dragOf({tree.favoritter}, Qt::RightButton), 1);
  EXPECT_TRUE(explorerLog().isEmpty());
  EXPECT_FALSE(target.operations->GetPopupMenu()->isVisible()) << "an empty menu does not pop up";

  // Below the last band there is no node: nothing runs.
  drop(&target, dragOf({tree.favoritter}, Qt::LeftButton), 3);
  EXPECT_TRUE(explorerLog().isEmpty());
  EXPECT_FALSE(target.operations->GetPopupMenu()->isVisible());
}

TEST_F(ExplorerDropTest, AForeignDragCountsAsALeftButtonDrag) {
  BandTarget target({tree.arbeid});
  // Rows of another window: the program's current drag object, announced in the mime data.
  auto* rows = new TOxaDragControlObject(&source);
  // The catalogue logs a foreign drag by its object name in angle brackets, which is how the
  // expected "<rader>" comes about.
  rows->setObjectName(QStringLiteral("rader"));
  auto* data = new QMimeData;
  data->setData(QStringLiteral("application/x-oxa-table-objects-drag"),
                QByteArray::number(QCoreApplication::applicationPid()));
  // The base drag object is made without a button. Ctrl still makes copying run at once, as in a
  // left-button drag.
  drop(&target, data, 0, Qt::ControlModifier);
  EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationCopy on Arbeid: <rader>"});

  // The same rows announced by another program are not taken for ours.
  explorerLog().clear();
  // The first mime data was deleted by drop. This one carries a process id other than ours, so the
  // drop goes ahead with neither nodes nor a drag object, and the logged list is empty.
  data = new QMimeData;
  data->setData(QStringLiteral("application/x-oxa-table-objects-drag"), QByteArray("1"));
  drop(&target, data, 0);
  EXPECT_EQ(explorerLog(), QStringList{"drop OxaDirectoryOperationMove on Arbeid: "});
}

TEST_F(ExplorerDropTest, HandlersThatTakeTheDropStopTheBuiltInBehaviour) {
  BandTarget target({tree.arbeid, tree.privat});
  QStringList seen;
  // The handler runs before any operation is chosen and gets widget coordinates. Setting handled
  // ends the drop there, which the right button shows best, since it would otherwise open a menu.
  target.operations->SetOnDragDrop([&](QObject*, QObject* source, int, int y, bool& handled) {
    seen << QStringLiteral("drag drop %1 %2").arg(y).arg(source != nullptr);
    handled = true;
  });
  drop(&target, dragOf({tree.favoritter}, Qt::RightButton), 0);
  EXPECT_EQ(seen, QStringList{"drag drop 10 1"});
  EXPECT_TRUE(explorerLog().isEmpty());
  EXPECT_FALSE(target.operations->GetPopupMenu()->isVisible()) << "not even the menu";

  // This handler would take the next drop too, and the second handler would never be reached.
  target.operations->SetOnDragDrop(nullptr);
  // Called later than the first one, when the operation is already chosen, so it receives both the
  // operation and the dropped nodes. The left button gets there without a menu.
  target.operations->SetOnDropObjectOperation([&](QObject*, TOxaDirectoryContentObject* node,
                                                  const TOxaDroppedObjects& dropped, TOxaDirectoryOperation* op,
                                                  bool& handled) {
    seen << QStringLiteral("%1 on %2 (%3)").arg(op->Name, node->GetName()).arg(dropped.Nodes.size());
    handled = true;
  });
  drop(&target, dragOf({tree.favoritter}, Qt::LeftButton), 0);
  EXPECT_EQ(seen.last(), QString("OxaDirectoryOperationMove on Arbeid (1)"));
  EXPECT_TRUE(explorerLog().isEmpty()) << "the node's own drop did not run";
}

TEST_F(ExplorerDropTest, ANodeThatWentWhileDraggedStopsTheDrop) {
  BandTarget target({tree.arbeid});
  QMimeData* data = dragOf({tree.favoritter, tree.innkomst}, Qt::LeftButton);
  // The drag keeps only a handle to this node. From here on tree.innkomst is stale and must not be
  // used.
  delete tree.innkomst;
  explorerLog().clear();
  QString error;
  auto* drag = dynamic_cast<TOxaDirectoryObjectDragObject*>(TOxaDragControlObject::Current());
  try {
    target.operations->DragDrop(&target, drag, 10, 10, {});
  } catch (const Exception& e) {
    error = e.message();
  }
  // The drop helper is not used here, so the test frees the mime data itself.
  delete data;
  EXPECT_EQ(error, OxaObjectGoneText);
  // The first dragged node still exists, yet nothing is done with it: one missing node stops the
  // whole drop.
  EXPECT_TRUE(explorerLog().isEmpty()) << "nothing was run";
}

TEST_F(ExplorerDropTest, TheContextMenuRunsItsOperationOnlyWithAHandler) {
  BandTarget target({tree.arbeid});
  TOxaDirectoryContentViewerOperationsImp& ops = *target.operations;
  ops.SetOperations(tree.innkomst->GetOperations());
  // The menu only reports the chosen item. Passing it to OperationMenuClick is what lets the
  // handler and the target decide what runs.
  ops.BuildOperationMenu(ops.GetOperations(), [&](QAction* item) { ops.OperationMenuClick(item); });
  QMenu* menu = ops.GetPopupMenu();
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions().at(0)->objectName(), OxaDirectoryOperationOpen);
  EXPECT_EQ(menu->defaultAction(), menu->actions().at(0));
  menu->actions().at(1)->trigger();
  EXPECT_TRUE(explorerLog().isEmpty()) << "no handler, nothing runs";

  // The handler leaves handled untouched, so the built-in behaviour goes on. That a handler is set
  // at all is what lets the operation run.
  ops.SetOnObjectOperation([](QObject*, TOxaDirectoryContentObject*, TOxaDirectoryOperation*, bool&) {});
  menu->actions().at(1)->trigger();
  EXPECT_EQ(explorerLog(), QStringList{"operation OxaDirectoryOperationDelete"}) << "no target: the viewer's own";
  // With a target the click goes to ExecuteObjectOperation with that node, instead of to
  // ExecuteOperation.
  ops.SetTarget(tree.innkomst);
  menu->actions().at(0)->trigger();
  EXPECT_EQ(explorerLog().last(), QString("object operation OxaDirectoryOperationOpen Innkomst"));
  ops.Clear();
  EXPECT_TRUE(menu->actions().isEmpty());
  EXPECT_EQ(ops.GetTarget(), nullptr);
  EXPECT_EQ(ops.GetOperations().Count(), 0);
}

}  // namespace
