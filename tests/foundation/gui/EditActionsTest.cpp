// Edit commands routed to the focused control: the stock behaviour on text fields and grids,
// handlers that claim a control, the order handlers are asked in, and the Clear command.
#include "Exception.h"
#include "OXA_Basis.h"
#include "Oxa_Actions_Imp.h"

#include "DbTestSupport.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace oxa;

namespace {

// A window with a text field, a text area and a grid, the way the search window has them.
class EditActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOxa_Actions();
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    edit = new QLineEdit(QStringLiteral("abcdef"), window.get());
    memo = new QPlainTextEdit(QStringLiteral("linje"), window.get());
    frame = new QWidget(window.get());
    auto* frameLayout = new QVBoxLayout(frame);
    frameEdit = new QLineEdit(QStringLiteral("i ramma"), frame);
    frameLayout->addWidget(frameEdit);
    grid = new QTableView(window.get());
    model = new QStandardItemModel(3, 2, window.get());
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(edit);
    layout->addWidget(memo);
    layout->addWidget(frame);
    layout->addWidget(grid);
    window->show();
    window->activateWindow();
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    window.reset();
    FinalizeOxa_Actions();
  }
  void focus(QWidget* w) {
    w->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == w; })) << "no focus";
  }
  static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

  std::unique_ptr<QWidget> window;
  QLineEdit* edit = nullptr;
  QPlainTextEdit* memo = nullptr;
  QWidget* frame = nullptr;
  QLineEdit* frameEdit = nullptr;
  QTableView* grid = nullptr;
  QStandardItemModel* model = nullptr;
};

TEST_F(EditActionsTest, CommandsReachTheFocusedTextField) {
  TOxaActionCopy copy;
  TOxaActionCut cut;
  TOxaActionPaste paste;
  TOxaActionSelectAll selectAll;
  TOxaActionUndo undo;
  TOxaActionRedo redo;
  focus(edit);
  edit->setSelection(1, 2);  // "bc"
  struct Step {
    TOxaAction* action;
    const char* text;       // the field afterwards
    const char* clipboard;  // the clipboard afterwards
  };
  const Step steps[] = {
      {&copy, "abcdef", "bc"}, {&cut, "adef", "bc"},         {&paste, "abcdef", "bc"}, {&undo, "adef", "bc"},
      {&redo, "abcdef", "bc"}, {&selectAll, "abcdef", "bc"}, {&cut, "", "abcdef"},
  };
  for (const Step& s : steps) {
    s.action->Update();
    EXPECT_TRUE(s.action->isEnabled()) << s.action->text().toStdString();
    EXPECT_EQ(s.action->FindTarget(), edit);
    s.action->trigger();
    EXPECT_EQ(edit->text(), QString::fromUtf8(s.text)) << s.action->text().toStdString();
    EXPECT_EQ(clipboardText(), QString::fromUtf8(s.clipboard)) << s.action->text().toStdString();
  }
  // The same actions act on whatever has the focus next.
  focus(memo);
  selectAll.trigger();
  copy.trigger();
  EXPECT_EQ(clipboardText(), QStringLiteral("linje"));
}

TEST_F(EditActionsTest, GridsCopyTheirMarkedRows) {
  TOxaActionCopy copy;
  TOxaActionPaste paste;
  focus(grid);
  grid->selectRow(0);
  grid->selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  copy.Update();
  EXPECT_TRUE(copy.isEnabled());
  copy.trigger();
  EXPECT_EQ(clipboardText(), QStringLiteral("r0c0\tr0c1\nr2c0\tr2c1"));
  // Paste is nothing a grid does by itself: the window around it is asked, and nobody takes it.
  EXPECT_EQ(paste.FindTarget(), nullptr);
  paste.Update();
  EXPECT_FALSE(paste.isEnabled());
}

TEST_F(EditActionsTest, AHandlerWithAllEventsTakesTheCommandForItsControl) {
  TOxaActionCopy copy;
  QStringList calls;
  TOxaActionHandler handler;
  handler.SetComponent(grid);
  handler.SetOnHandlesAction([&](TOxaAction* a, QObject*, bool& handles) { handles = a == &copy; });
  handler.SetOnUpdate([&](TOxaAction* a, QObject*) {
    calls << QStringLiteral("update");
    a->setEnabled(true);
  });
  handler.SetOnExecute([&](TOxaAction*, QObject* sender) {
    calls << QStringLiteral("execute");
    EXPECT_EQ(sender, grid);
  });
  focus(grid);
  grid->selectRow(1);
  copy.Update();
  copy.trigger();
  // Updates also come from the idle timer; the command ran once, through the handler.
  EXPECT_TRUE(calls.contains(QStringLiteral("update")));
  EXPECT_EQ(calls.count(QStringLiteral("execute")), 1);
  EXPECT_TRUE(clipboardText().isEmpty());  // the grid's own copy did not run
}

TEST_F(EditActionsTest, OnceAControlHasAHandlerOnlyTheHandlerAnswers) {
  struct Case {
    const char* what;
    bool onHandles, onUpdate, onExecute;
    bool claimed, enabled;
  };
  const Case cases[] = {
      {"all three", true, true, true, true, true},
      {"no execute", true, true, false, false, false},
      {"no update", true, false, true, true, false},
      // Updating asks no OnHandlesAction: the handler's update runs, though it never claims.
      {"no handles", false, true, true, false, true},
  };
  TOxaActionCopy copy;
  focus(edit);
  edit->selectAll();
  for (const Case& c : cases) {
    TOxaActionHandler handler;
    handler.SetComponent(edit);
    if (c.onHandles) handler.SetOnHandlesAction([](TOxaAction*, QObject*, bool& h) { h = true; });
    if (c.onUpdate) handler.SetOnUpdate([](TOxaAction* a, QObject*) { a->setEnabled(true); });
    if (c.onExecute) handler.SetOnExecute([](TOxaAction*, QObject*) {});
    EXPECT_EQ(copy.HandlesTarget(edit), c.claimed) << c.what;
    copy.setEnabled(!c.enabled);
    copy.UpdateTarget(edit);
    EXPECT_EQ(copy.isEnabled(), c.enabled) << c.what;
  }
  // With the handler gone the stock copy serves the field again.
  EXPECT_EQ(TOxaAction::FindActionHandler(edit), nullptr);
  EXPECT_TRUE(copy.HandlesTarget(edit));
}

TEST_F(EditActionsTest, TheFirstHandlerMadeServes) {
  TOxaActionHandler first, second;
  first.SetComponent(grid);
  second.SetComponent(grid);
  EXPECT_EQ(TOxaAction::FindActionHandler(grid), &first);
  {
    TOxaActionHandler* early = new TOxaActionHandler;
    early->SetComponent(memo);
    TOxaActionHandler late;
    late.SetComponent(memo);
    EXPECT_EQ(TOxaAction::FindActionHandler(memo), early);
    delete early;  // freed handlers leave the registry
    EXPECT_EQ(TOxaAction::FindActionHandler(memo), &late);
  }
  EXPECT_EQ(TOxaAction::FindActionHandler(memo), nullptr);
}

TEST_F(EditActionsTest, PrintIsTakenOnlyByAHandlerAroundTheFocus) {
  TOxaActionPrint print;
  focus(frameEdit);
  EXPECT_EQ(print.FindTarget(), nullptr);
  print.Update();
  EXPECT_FALSE(print.isEnabled());
  // A viewer frame's handler takes it while a control inside the frame has the focus.
  int printed = 0;
  TOxaActionHandler handler;
  handler.SetComponent(frame);
  handler.SetOnHandlesAction([&](TOxaAction* a, QObject*, bool& h) { h = a == &print; });
  handler.SetOnUpdate([](TOxaAction* a, QObject*) { a->setEnabled(true); });
  handler.SetOnExecute([&](TOxaAction*, QObject*) { ++printed; });
  EXPECT_EQ(print.FindTarget(), frame);
  print.Update();
  EXPECT_TRUE(print.isEnabled());
  print.trigger();
  EXPECT_EQ(printed, 1);
  // But the copy command still goes to the focused field itself.
  TOxaActionCopy copy;
  EXPECT_EQ(copy.FindTarget(), frameEdit);
  // An execute handler of the action's own takes every trigger.
  int own = 0;
  print.SetOnExecute([&](TOxaAction*) { ++own; });
  print.trigger();
  EXPECT_EQ(own, 1);
  EXPECT_EQ(printed, 1);
}

TEST_F(EditActionsTest, ClearDeletesTheCharacterAfterTheCaretLikeTheDeleteKey) {
  TOxaActionClear clear;
  struct Case {
    int caret, selectionLength;
    const char* after;
    bool enabled;
  };
  const Case cases[] = {
      {2, 0, "abdef", true},  // nothing selected: the character after the caret
      {1, 3, "aef", true},    // a selection goes
      {0, 0, "bcdef", true},
      {6, 0, "abcdef", false},  // at the end there is nothing to clear
  };
  focus(edit);
  for (const Case& c : cases) {
    edit->setText(QStringLiteral("abcdef"));
    if (c.selectionLength > 0) edit->setSelection(c.caret, c.selectionLength);
    else edit->setCursorPosition(c.caret);
    clear.Update();
    EXPECT_EQ(clear.isEnabled(), c.enabled) << c.caret;
    clear.trigger();
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.after)) << c.caret;
  }
  // A read-only field is not cleared.
  edit->setReadOnly(true);
  edit->setCursorPosition(0);
  clear.Update();
  EXPECT_FALSE(clear.isEnabled());
  // In a text area, likewise.
  focus(memo);
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(1);
  memo->setTextCursor(cursor);
  clear.Update();
  EXPECT_TRUE(clear.isEnabled());
  clear.trigger();
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("lnje"));
}

TEST_F(EditActionsTest, RedoServesTextFieldsThroughItsOneStockAction) {
  TOxaActionRedo redo;
  EXPECT_EQ(redo.SecondStockAction(), nullptr);
  focus(edit);
  EXPECT_TRUE(redo.HandlesTarget(edit));
  redo.Update();
  EXPECT_FALSE(redo.isEnabled());  // nothing undone yet
  edit->selectAll();
  edit->insert(QStringLiteral("ny"));
  edit->undo();
  redo.Update();
  EXPECT_TRUE(redo.isEnabled());
  redo.trigger();
  EXPECT_EQ(edit->text(), QStringLiteral("ny"));
  EXPECT_THROW(redo.GetTargetControl(&redo), Exception);
  EXPECT_EQ(redo.GetTargetControl(edit), edit);
}

}  // namespace
