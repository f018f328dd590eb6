// A viewer frame of a demo table made through its registered class and taken through a host's
// calling order: create, browser, dock, show, activate, close, release.
#include "OXA_Basis_ImpGUI.h"
#include "ViewerTestSupport.h"

#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis_Imp.h"
#include "OXA_MetaDataModel.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>

using namespace oxa;
using namespace oxa::test;

namespace {

// One log for the whole process, shared by the viewer and the tests. It outlives each frame, so
// calls made during destruction can still be read; a test clears it before each stage it compares.
QStringList& calls() {
  static QStringList log;
  return log;
}

// Writes every call the host makes into the log; refuses to close or to be left when told to.
class RecordingViewer : public TOxaObjectViewerFrame {
 public:
  explicit RecordingViewer(QWidget* parent = nullptr)
      : TOxaObjectViewerFrame(parent, QStringLiteral("RecordingViewer")) {
    calls() << QStringLiteral("construct");
  }
  ~RecordingViewer() override { calls() << QStringLiteral("destroy"); }
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) override {
    calls() << QStringLiteral("view:") + key;
  }
  void SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> browser) override {
    // Logged before the move below, which leaves the pointer empty. A null browser is logged as
    // "browser:none".
    calls() << (browser ? QStringLiteral("browser") : QStringLiteral("browser:none"));
    TOxaObjectViewerFrame::SetBrowser(std::move(browser));
  }
  QWidget* GetControl() override {
    calls() << QStringLiteral("control");
    return TOxaObjectViewerFrame::GetControl();
  }
  void ViewerActivating(bool& allow) override { calls() << QStringLiteral("activating"); }
  void ViewerDeactivating(bool& allow) override {
    calls() << QStringLiteral("deactivating");
    // Overwrites the caller's value both ways, whereas ParentWindowClosing writes its argument
    // only to veto and otherwise leaves the caller's choice standing.
    allow = !refuseLeaving;
  }
  void ParentWindowClosing(TCloseAction& action) override {
    calls() << QStringLiteral("closing");
    if (refuseClosing) action = TCloseAction::caNone;
  }
  // Static, since the frame is made through its class and the test sets the flags from outside.
  // They outlive the frame, so each is put back to false after use.
  static inline bool refuseLeaving = false;
  static inline bool refuseClosing = false;

 protected:
  void InitForTable(TOXA_MetaController* controller, int tableID) override {
    // The base goes first: MetaTable() is read right after it.
    TOxaObjectViewerFrame::InitForTable(controller, tableID);
    // The logged number is the result of the comparison, not an ID: "table:1" means the frame
    // holds the table asked for.
    calls() << QStringLiteral("table:%1").arg(MetaTable()->TABELL_ID() == tableID);
  }
  void ConnectToDatabase() override {
    // Tells whether the services were already within reach at this call; the base version is not
    // called.
    calls() << (GetDBServices() ? QStringLiteral("connect") : QStringLiteral("connect:none"));
  }
};

TEST(ViewerHostTest, AFrameMadeThroughItsClassFollowsTheHostsCallingOrder) {
  ViewerDemo demo;
  ASSERT_NE(demo.thingsTableID, 0);
  calls().clear();
  const TOxaObjectViewerFrameClass frameClass = TOxaObjectViewerFrame::FrameClass<RecordingViewer>(
      QStringLiteral("TRecordingViewer"));
  // Becomes null when the frame is destroyed, which is checked once the inner block has ended the
  // host.
  QPointer<TOxaObjectViewerFrame> viewer;
  {
    ViewerHost host(frameClass, demo.controller.get(), demo.thingsTableID, demo.services, {"1", "2", "3"});
    viewer = host.viewer();
    host.show();
    host.activateWindow();
    // Keyboard focus, needed further down, is given only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    EXPECT_EQ(calls(), (QStringList{"construct", "table:1", "browser", "connect", "control", "view:1"}));
    // The prefix is the name the constructor passes on, without the "T" of the class name.
    EXPECT_TRUE(host.viewer()->objectName().startsWith(QStringLiteral("RecordingViewer")));

    // The user turns to the object page and back, then steps on with Alt+Down in the viewer.
    calls().clear();
    QTabBar* tabs = host.pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(host.pages()->currentIndex(), 1);
    host.viewer()->setFocusPolicy(Qt::StrongFocus);
    host.viewer()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == host.viewer(); }));
    TOxaObjectViewerActionNextObject next(&host);
    // The action works on the widget in focus, so it gets its target before it is tested and
    // triggered. The step goes from row 0 to row 1, whose key is "2", hence "view:2" below.
    next.UpdateTarget(QApplication::focusWidget());
    ASSERT_TRUE(next.isEnabled());
    next.trigger();
    EXPECT_EQ(host.row(), 1);
    RecordingViewer::refuseLeaving = true;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(host.pages()->currentIndex(), 1) << "the viewer refused to be left";
    RecordingViewer::refuseLeaving = false;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(host.pages()->currentIndex(), 0);
    // Two "deactivating" entries: the refused click and the one let through.
    EXPECT_EQ(calls(), (QStringList{"activating", "view:2", "deactivating", "deactivating"}));

    // Closing: a viewer that vetoes keeps the window; then it lets it go.
    calls().clear();
    RecordingViewer::refuseClosing = true;
    host.close();
    EXPECT_TRUE(host.isVisible());
    RecordingViewer::refuseClosing = false;
    host.close();
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(calls(), (QStringList{"closing", "closing"}));
    // Emptied while the host still lives, so that only the calls of its destruction are compared
    // below.
    calls().clear();
  }
  // Release: the browser is taken back before the frame goes with its page.
  EXPECT_EQ(calls(), (QStringList{"browser:none", "destroy"}));
  EXPECT_TRUE(viewer.isNull());
}

TEST(ViewerHostTest, TheClassRefusesATableTheModelDoesNotHold) {
  ViewerDemo demo;
  const auto frameClass = TOxaObjectViewerFrame::FrameClass<RecordingViewer>(QStringLiteral("TRecordingViewer"));
  EXPECT_THROW(frameClass.CreateForTable(nullptr, demo.controller.get(), 987654), EAssertionFailed);
  // The table ID is valid here; the missing controller alone must cause the refusal.
  EXPECT_THROW(frameClass.CreateForTable(nullptr, nullptr, demo.thingsTableID), EAssertionFailed);
  // Made without a parent, so the pointer owns the frame. Declared after the demo, it is destroyed
  // before the controller it was made with.
  std::unique_ptr<TOxaObjectViewerFrame> frame(
      frameClass.CreateForTable(nullptr, demo.controller.get(), demo.thingsTableID));
  ASSERT_TRUE(frame->MetaTable());
  EXPECT_EQ(frame->MetaTable()->TABELL_ID(), demo.thingsTableID);
}

}  // namespace
