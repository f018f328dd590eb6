// The framework contracts: viewer arguments, property bags, the drag object with its keyboard
// modes, and the actions that step a viewer to the next or previous object.

#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_Basis_ImpGUI.h"
#include "OXA_Basis_Imp.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

using namespace oxa;

namespace {

// ---- Viewer argument -----------------------------------------------------------------------------

struct ViewerSpecific : IInterface {
  QString what = QStringLiteral("kart");
};

TEST(BasicsViewerArgument, StartsEmptyAndKeepsWhatIsSet) {
  auto arg = CreateObjectViewerArgument();
  EXPECT_EQ(arg->GetInteger1(), 0);
  EXPECT_EQ(arg->GetInteger2(), 0);
  EXPECT_FALSE(arg->GetFlag());
  EXPECT_EQ(arg->GetExtraArgument(), nullptr);

  arg->SetInteger1(-5);
  arg->SetInteger2(7);
  arg->SetFlag(true);
  // The temporary pointer is gone after this line, so the argument itself must keep the object
  // alive until it is fetched below.
  arg->SetExtraArgument(std::make_shared<ViewerSpecific>());
  EXPECT_EQ(arg->GetInteger1(), -5);
  EXPECT_EQ(arg->GetInteger2(), 7);
  EXPECT_TRUE(arg->GetFlag());
  // The receiving viewer finds what it knows.
  auto extra = std::dynamic_pointer_cast<ViewerSpecific>(arg->GetExtraArgument());
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->what, QStringLiteral("kart"));
}

// ---- Properties -----------------------------------------------------------------------------------

TEST(BasicsProperties, NamesIgnoreLetterCase) {
  auto bag = CreateProperties();
  bag->SetValue(QStringLiteral("tabell"), 1);
  EXPECT_EQ(bag->GetValue(QStringLiteral("TABELL")), QVariant(1));
  EXPECT_FALSE(bag->IsNull(QStringLiteral("TaBeLl")));
  bag->SetValue(QStringLiteral("TABELL"), 2);
  // Count is reached through the implementing class. The cast is unchecked and holds only as long
  // as CreateProperties returns a TOxaProperties.
  EXPECT_EQ(static_cast<TOxaProperties&>(*bag).Count(), 1) << "the same property, not a second one";
  EXPECT_EQ(bag->GetValue(QStringLiteral("tabell")), QVariant(2));
}

// Reading an unknown name does not raise. The value is a typed null, which differs from a default
// QVariant in being valid.
TEST(BasicsProperties, MissingNamesAreNull) {
  auto bag = CreateProperties();
  EXPECT_TRUE(bag->IsNull(QStringLiteral("aldri")));
  const QVariant v = bag->GetValue(QStringLiteral("aldri"));
  EXPECT_TRUE(v.isValid()) << "Null, not Empty";
  EXPECT_TRUE(v.isNull());
}

TEST(BasicsProperties, AnEmptyValueIsNullButThePropertyStays) {
  TOxaProperties bag;
  bag.SetValue(QStringLiteral("x"), QStringLiteral("a"));
  bag.SetValue(QStringLiteral("x"), QVariant());
  EXPECT_TRUE(bag.IsNull(QStringLiteral("x")));
  ASSERT_NE(bag.FindProperty(QStringLiteral("X"), false), nullptr);
  // Held across the next SetValue: seeing 3 through this pointer proves that the property was
  // updated in place and not replaced.
  auto kept = bag.FindProperty(QStringLiteral("x"), false);
  bag.SetValue(QStringLiteral("X"), 3);
  EXPECT_EQ(bag.Count(), 1);
  EXPECT_EQ(kept->GetValue(), QVariant(3)) << "the later value reuses the property";
  EXPECT_EQ(kept->GetName(), QStringLiteral("x")) << "the name stays as first given";
  EXPECT_FALSE(kept->IsNull());
}

// The second argument decides what a missing name means: false gives nullptr, true raises.
TEST(BasicsProperties, ARequiredMissingPropertyIsAnInternalError) {
  TOxaProperties bag;
  EXPECT_EQ(bag.FindProperty(QStringLiteral("farge"), false), nullptr);
  try {
    bag.FindProperty(QStringLiteral("farge"), true);
    // Reached only when nothing was raised. FAIL records the failure and returns, so the handler
    // below does not catch it.
    FAIL();
  } catch (const Exception& e) {
    // The whole text is compared, line breaks included, with the name looked for on a line of its
    // own. A change of wording has to be made here too.
    EXPECT_EQ(e.message(), QStringLiteral("Intern feil: \r\n\r\nForventet å finne en egenskap med navn: \r\nfarge\r\n"
                                          ", men fant ingen slik egenskap.\r\n\r\n"
                                          "Vennligst kontakt support dersom dette er uventet."));
  }
}

// ---- Drag object ----------------------------------------------------------------------------------

class BasicsDragObject : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keys and mouse button come from here and not from the real devices, so the tests do not
    // depend on what is held down while they run.
    SetAsyncInputStateSource([this] { return AsyncInputState{modifiers, Qt::LeftButton}; });
  }
  void TearDown() override {
    // The source captured this fixture, so it must be removed before the fixture is destroyed.
    SetAsyncInputStateSource({});
    // The current drag object is shared by the whole process and would otherwise pass into the
    // next test. This is also why the tests never delete one themselves.
    TOxaDragControlObject::ClearCurrent();
  }
  // Looked up anew at each query, so a test presses or releases keys just by assigning to it.
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Creating a drag object makes it the current one, and the class owns it from then on. QPointer
// turns null when its object is deleted, which lets the test see when that happens.
TEST_F(BasicsDragObject, OnlyOneIsCurrentAndItOutlivesItsDrag) {
  QWidget source;
  QPointer<TOxaDragControlObject> first = new TOxaDragControlObject(&source);
  EXPECT_EQ(TOxaDragControlObject::Current(), first.data());
  EXPECT_EQ(first->Control(), &source);
  EXPECT_EQ(first->Mode(), 0);
  EXPECT_FALSE(first->KeyboardModesAllowed);
  EXPECT_FALSE(first->DropRefused);
  EXPECT_EQ(first->CtrlCursor.shape(), TOxaDragControlObject::crDrag);

  QPointer<TOxaDragControlObject> second = new TOxaDragControlObject(&source);
  EXPECT_TRUE(first.isNull()) << "a new drag frees the previous one";
  EXPECT_EQ(TOxaDragControlObject::Current(), second.data());

  // The module's end (and start) frees it.
  FinalizeOXA_Basis();
  // The module is started again so that later tests find it initialised.
  InitOXA_Basis();
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(TOxaDragControlObject::Current(), nullptr);
}

// The plain mode is 1, Shift adds 1 and Ctrl adds 2, so both together give 4. Alt does not count.
TEST_F(BasicsDragObject, KeyboardModeTable) {
  const std::pair<Qt::KeyboardModifiers, int> cases[] = {
      {Qt::NoModifier, 1},      {Qt::ShiftModifier, 2},
      {Qt::ControlModifier, 3}, {Qt::ShiftModifier | Qt::ControlModifier, 4},
      {Qt::AltModifier, 1},
  };
  for (const auto& [m, mode] : cases) {
    modifiers = m;
    EXPECT_EQ(TOxaDragControlObject::GetKeyboardDragMode(), mode) << int(m);
  }
}

// One request to OnModeChange, noted down so that tests can count the requests and see what each
// one asked.
struct ModeCall {
  QObject* target;
  int mode;
};

// GetDragCursor works out the mode from the keys and asks OnModeChange only when it differs from
// the current mode. On acceptance the mode changes and the drop target is cleared, so
// SetDropTarget is repeated before each step.
TEST_F(BasicsDragObject, CtrlShowsTheCtrlCursorAndReleasingItAsksTheCallbackForPlain) {
  QWidget source, target;
  auto* drag = new TOxaDragControlObject(&source);
  drag->KeyboardModesAllowed = true;
  // Each combination of keys gets a shape of its own, so the returned cursor tells which mode was
  // chosen.
  drag->CtrlCursor = QCursor(Qt::DragCopyCursor);
  drag->ShiftCursor = QCursor(Qt::DragLinkCursor);
  drag->ShiftCtrlCursor = QCursor(Qt::CrossCursor);
  QList<ModeCall> calls;
  bool accept = true;
  drag->OnModeChange = [&](TOxaDragControlObject& sender, QObject* t, int, int, int mode, bool& ok) {
    EXPECT_EQ(&sender, drag);
    EXPECT_FALSE(ok) << "the answer is false until the callback sets it";
    calls.append({t, mode});
    ok = accept;
  };

  modifiers = Qt::ControlModifier;
  drag->SetDropTarget(&target);
  EXPECT_EQ(drag->GetDragCursor(true, 5, 5).shape(), Qt::DragCopyCursor);
  EXPECT_EQ(drag->Mode(), 3);
  EXPECT_EQ(drag->DropTarget(), nullptr) << "an accepted request clears the target";
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].target, &target);
  EXPECT_EQ(calls[0].mode, 3);

  // Same mode again: the callback is not asked.
  drag->SetDropTarget(&target);
  // Ctrl is still held, so the mode worked out is 3 again and equals the current one.
  drag->GetDragCursor(true, 6, 6);
  EXPECT_EQ(calls.size(), 1);

  modifiers = Qt::NoModifier;
  drag->SetDropTarget(&target);
  // Mode 1 is a mode like the others and is asked for; it shows the ordinary drag cursor.
  EXPECT_EQ(drag->GetDragCursor(true, 7, 7).shape(), TOxaDragControlObject::crDrag);
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[1].mode, 1);

  // A refusing callback keeps the mode.
  accept = false;
  // The keys now ask for mode 4. Refused, the drag stays in mode 1 with its cursor; the same
  // request, accepted further down, shows the cross.
  modifiers = Qt::ShiftModifier | Qt::ControlModifier;
  drag->SetDropTarget(&target);
  EXPECT_EQ(drag->GetDragCursor(true, 8, 8).shape(), TOxaDragControlObject::crDrag);
  EXPECT_EQ(drag->Mode(), 1);
  accept = true;
  drag->SetDropTarget(&target);
  EXPECT_EQ(drag->GetDragCursor(true, 8, 8).shape(), Qt::CrossCursor);
  modifiers = Qt::ShiftModifier;
  drag->SetDropTarget(&target);
  EXPECT_EQ(drag->GetDragCursor(true, 8, 8).shape(), Qt::DragLinkCursor);
}

// The first argument of GetDragCursor says whether the position accepts the drop. A refusal takes
// the mode back to 0 and reports it, and further refusals find the mode at 0 already and stay
// silent.
TEST_F(BasicsDragObject, LeavingEveryTargetTellsTheCallbackModeZeroOnce) {
  QWidget source, target;
  auto* drag = new TOxaDragControlObject(&source);
  drag->KeyboardModesAllowed = true;
  QList<ModeCall> calls;
  drag->OnModeChange = [&](TOxaDragControlObject&, QObject* t, int, int, int mode, bool& ok) {
    calls.append({t, mode});
    ok = true;
  };
  drag->SetDropTarget(&target);
  // Brings the drag into mode 1 first, since there is nothing to leave while the mode is 0.
  drag->GetDragCursor(true, 1, 1);
  ASSERT_EQ(drag->Mode(), 1);
  // Drops the request for mode 1, so that only what leaving causes is counted.
  calls.clear();

  drag->SetDropTarget(&target);
  EXPECT_EQ(drag->GetDragCursor(false, 2, 2).shape(), TOxaDragControlObject::crNoDrop);
  EXPECT_EQ(drag->GetDragCursor(false, 3, 3).shape(), TOxaDragControlObject::crNoDrop);
  EXPECT_EQ(drag->GetDragCursor(false, 4, 4).shape(), TOxaDragControlObject::crNoDrop);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].mode, 0);
  EXPECT_EQ(drag->Mode(), 0);
  EXPECT_EQ(drag->DropTarget(), &target) << "a refused position leaves the target set";
}

// Ctrl is held throughout, so a mode taken from the keys alone would be 3. Both calls must still
// give the ordinary cursor and mode 0.
TEST_F(BasicsDragObject, WithoutKeyboardModesOrTargetTheModeStaysZero) {
  QWidget source, target;
  auto* drag = new TOxaDragControlObject(&source);
  modifiers = Qt::ControlModifier;
  drag->SetDropTarget(&target);
  EXPECT_EQ(drag->GetDragCursor(true, 1, 1).shape(), TOxaDragControlObject::crDrag);
  EXPECT_EQ(drag->Mode(), 0) << "keyboard modes not allowed";
  drag->KeyboardModesAllowed = true;
  EXPECT_EQ(drag->GetDragCursor(true, 1, 1).shape(), TOxaDragControlObject::crDrag);
  EXPECT_EQ(drag->Mode(), 0) << "no drop target announced";
}

// ---- Viewer actions --------------------------------------------------------------------------------

class FakeBrowser : public IOXAObjectViewerBrowser {
 public:
  // The position moves before it is compared. With last at 1, the first step goes from 0 to 1 and
  // succeeds; the second goes to 2 and fails, and the position stays at 2.
  bool NextObject(bool) override { return ++position <= last; }
  // Moves before comparing as well: from 1 to 0 succeeds, from 0 to -1 fails.
  bool PreviousObject(bool) override { return --position >= 0; }
  void BrowseObjects(const QStringList&) override {}
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return nullptr; }
  int position = 0;
  int last = 1;
};

// Both a widget and a viewer, so it can be found from a control inside it. Its steps are passed on
// to the browser, which decides whether there is another object.
class FakeViewer : public QWidget, public IOXAObjectViewer {
 public:
  explicit FakeViewer(QWidget* parent = nullptr) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    layout->addWidget(edit);
  }
  void ViewObject(const QString&, std::shared_ptr<IOXAObjectViewerArgument>) override {}
  void ClearObject(bool) override {}
  void ParentWindowClosing(TCloseAction&) override {}
  QWidget* GetControl() override { return control; }
  std::shared_ptr<IOXAObjectViewerBrowser> GetBrowser() override { return browser; }
  void SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> b) override { browser = std::move(b); }
  // Needs a browser to have been set; there is no check for null here.
  bool NextObject() override { return browser->NextObject(false); }
  bool PreviousObject() override { return browser->PreviousObject(false); }

  QLineEdit* edit;
  // The viewer is its own control unless a test puts another one, or none, in its place.
  QWidget* control = this;
  std::shared_ptr<IOXAObjectViewerBrowser> browser;
};

// The viewer is looked up from the control given as the target. An action serves that target only
// if a viewer surrounds it and the viewer has a browser.
TEST(BasicsViewerActions, ServeTheViewerAroundTheTargetWhenItHasABrowser) {
  QWidget window;
  auto* viewer = new FakeViewer(&window);
  // In the same window but beside the viewer, so sharing a window with a viewer is not enough.
  auto* outside = new QLineEdit(&window);
  TOxaObjectViewerActionNextObject next;

  EXPECT_EQ(TOxaObjectViewerAction::FindTargetViewer(viewer->edit), viewer);
  EXPECT_EQ(TOxaObjectViewerAction::FindTargetViewer(outside), nullptr);
  EXPECT_EQ(TOxaObjectViewerAction::FindTargetViewer(&next), nullptr) << "no control";
  EXPECT_FALSE(next.HandlesTarget(viewer->edit)) << "no browser yet";

  viewer->SetBrowser(std::make_shared<FakeBrowser>());
  EXPECT_TRUE(next.HandlesTarget(viewer->edit));
  EXPECT_FALSE(next.HandlesTarget(outside));
  // UpdateTarget turns the answer of HandlesTarget into the enabled state of the action.
  next.UpdateTarget(viewer->edit);
  EXPECT_TRUE(next.isEnabled());
  next.UpdateTarget(outside);
  EXPECT_FALSE(next.isEnabled()) << "disabled, the shortcut falls through";
}

TEST(BasicsViewerActions, ShortcutsAndStepsWithABeepAtTheEnd) {
  TOxaObjectViewerActionNextObject next;
  TOxaObjectViewerActionPreviousObject previous;
  EXPECT_EQ(next.shortcut(), QKeySequence(Qt::ALT | Qt::Key_Down));
  EXPECT_EQ(previous.shortcut(), QKeySequence(Qt::ALT | Qt::Key_Up));

  FakeViewer viewer;
  auto browser = std::make_shared<FakeBrowser>();
  viewer.SetBrowser(browser);
  // The signal stands for the audible beep, which a test could not observe.
  QSignalSpy nextBeeps(&next, &TOxaObjectViewerAction::beeped);
  QSignalSpy previousBeeps(&previous, &TOxaObjectViewerAction::beeped);

  next.ExecuteTarget(viewer.edit);
  EXPECT_EQ(browser->position, 1);
  EXPECT_EQ(nextBeeps.count(), 0);
  next.ExecuteTarget(viewer.edit);  // past the last row
  EXPECT_EQ(nextBeeps.count(), 1);

  // The failed step left the position at 2, so it is set back to the last row before stepping the
  // other way.
  browser->position = 1;
  previous.ExecuteTarget(viewer.edit);
  EXPECT_EQ(browser->position, 0);
  // From 0 the step goes to -1, which the browser answers with false, and the action beeps.
  previous.ExecuteTarget(viewer.edit);
  EXPECT_EQ(previousBeeps.count(), 1);
}

TEST(BasicsViewerActions, AltDownInAShownWindowStepsTheFocusedViewer) {
  QMainWindow window;
  auto* viewer = new FakeViewer;
  window.setCentralWidget(viewer);
  auto* next = new TOxaObjectViewerActionNextObject(&window);
  // The window must hold the action, or its shortcut would not be heard there.
  window.addAction(next);
  auto browser = std::make_shared<FakeBrowser>();
  viewer->SetBrowser(browser);
  window.show();
  window.activateWindow();
  // Shortcuts and keyboard focus work only in the active window, and the window system activates
  // it in its own time.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  viewer->edit->setFocus();
  // A disabled action ignores its shortcut, so the key may be sent only after the action has
  // noticed the focus.
  ASSERT_TRUE(oxa::test::waitUntil([&] { return next->isEnabled(); })) << "the action follows the focus";
  QTest::keyClick(viewer->edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(browser->position, 1);
}

// The name is taken from what GetControl returns and not from the viewer, so a QLineEdit as
// control gives "QLineEdit". A missing viewer and a missing control are both assertion failures.
TEST(BasicsViewerActions, ViewerClassName) {
  FakeViewer viewer;
  auto* frame = new QLineEdit(&viewer);
  viewer.control = frame;
  EXPECT_EQ(GetViewerClassName(&viewer), QStringLiteral("QLineEdit"));
  EXPECT_THROW(GetViewerClassName(nullptr), EAssertionFailed);
  viewer.control = nullptr;
  EXPECT_THROW(GetViewerClassName(&viewer), EAssertionFailed);
}

}  // namespace
