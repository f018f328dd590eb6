// The object-viewer frame base: names, the browser and what it leads to, the base's messages and
// refusals, and the preconditions of stepping through the host's objects.
#include "MetaDataTestSupport.h"
#include "ViewerTestSupport.h"

#include "Exception.h"
#include "Fra_ObjectViewer.h"
#include "L1basis.h"
#include "OXA_MetaDataModel.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// A browser that records what the viewer asks of it.
class RecordingBrowser : public IOXAObjectViewerBrowser {
 public:
  bool NextObject(bool skipSameId) override {
    // The flag is written as a number, so a call without skipping is recorded as "next:0" and one
    // with it as "next:1".
    calls << QStringLiteral("next:%1").arg(skipSameId);
    return answer;
  }
  bool PreviousObject(bool skipSameId) override {
    calls << QStringLiteral("previous:%1").arg(skipSameId);
    return answer;
  }
  void BrowseObjects(const QStringList&) override {}
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return services; }

  QStringList calls;
  bool answer = true;
  // Null until a test sets it, so a viewer given this browser gets no services by default.
  std::shared_ptr<IOxaDBServices> services;
};

// A viewer that counts its connections, as the concrete viewers open their data there.
class CountingViewer : public TOxaObjectViewerFrame {
 public:
  explicit CountingViewer(QWidget* parent = nullptr)
      : TOxaObjectViewerFrame(parent, QStringLiteral("CountingViewer")) {}
  int connections = 0;

 protected:
  void ConnectToDatabase() override { ++connections; }
};

class ObjectViewerFrameTest : public ::testing::Test {
 protected:
  // The metadata modules are started before a test creates its first frame.
  void SetUp() override { startMetaDataModules(); }
  void TearDown() override { SetDialogResponder({}); }
};

TEST_F(ObjectViewerFrameTest, FramesAreNamedWithTheRunningNumberOfAllFrames) {
  // The number runs on through all frames made in this process, also by earlier tests, so the
  // expected names are relative to it. With 7 frames before, the three below get 8, 9 and 10.
  const int before = TOxaObjectViewerFrame::InstanceCount();
  QWidget owner;
  auto* a = new TOxaObjectViewerFrame(&owner);
  // A frame with another base name takes its number from the same sequence, so c continues after b
  // and not after a.
  auto* b = new CountingViewer(&owner);
  auto* c = new TOxaObjectViewerFrame(&owner);
  EXPECT_EQ(a->objectName(), QStringLiteral("OxaObjectViewerFrame%1").arg(before + 1));
  EXPECT_EQ(b->objectName(), QStringLiteral("CountingViewer%1").arg(before + 2));
  EXPECT_EQ(c->objectName(), QStringLiteral("OxaObjectViewerFrame%1").arg(before + 3));
  delete a;  // the number is not given back
  // This frame is on the stack but has a parent. It must be declared after owner, so that it is
  // destroyed first and removes itself from the parent's children; otherwise owner would delete
  // it.
  TOxaObjectViewerFrame d(&owner);
  EXPECT_EQ(d.objectName(), QStringLiteral("OxaObjectViewerFrame%1").arg(before + 4));
  EXPECT_EQ(d.GetControl(), &d);
  EXPECT_EQ(d.MetaTable(), nullptr);
}

TEST_F(ObjectViewerFrameTest, SettingABrowserConnectsEachTimeClearingItDoesNot) {
  CountingViewer viewer;
  auto browser = std::make_shared<RecordingBrowser>();
  struct Step {
    std::shared_ptr<IOXAObjectViewerBrowser> browser;
    int connections;
  };
  // The same browser is set twice in a row and must connect again, giving 2. Clearing leaves the
  // count at 2, and setting the browser once more brings it to 3.
  const Step steps[] = {{browser, 1}, {browser, 2}, {nullptr, 2}, {browser, 3}};
  for (const Step& s : steps) {
    viewer.SetBrowser(s.browser);
    EXPECT_EQ(viewer.connections, s.connections);
    EXPECT_EQ(viewer.GetBrowser(), s.browser);
  }
}

TEST_F(ObjectViewerFrameTest, DatabaseServicesComeFromTheBrowser) {
  TOxaObjectViewerFrame viewer;
  // Without a browser both getters answer null and do not throw, unlike the stepping methods.
  EXPECT_EQ(viewer.GetDBServices(), nullptr);
  EXPECT_EQ(viewer.GetBrowserDBServices(), nullptr);
  auto browser = std::make_shared<RecordingBrowser>();
  // The viewer follows the session of the services it is given (to tell changes a lost
  // connection took): services over a real session.
  ViewerDemo demo;
  std::shared_ptr<IOxaDBServices> services = demo.services;
  browser->services = services;
  viewer.SetBrowser(browser);
  EXPECT_EQ(viewer.GetDBServices(), services);
  viewer.SetBrowser(nullptr);
  // The viewer does not hold on to the services of the browser it had: they are gone as soon as
  // the browser is cleared.
  EXPECT_EQ(viewer.GetDBServices(), nullptr);
}

TEST_F(ObjectViewerFrameTest, NextAndPreviousAskTheBrowserWithoutSkipping) {
  TOxaObjectViewerFrame viewer;
  // Without a browser: a failed precondition, whichever way.
  EXPECT_THROW(viewer.NextObject(), EAssertionFailed);
  EXPECT_THROW(viewer.PreviousObject(), EAssertionFailed);
  auto browser = std::make_shared<RecordingBrowser>();
  viewer.SetBrowser(browser);
  // Both answers are tried, to show that the browser's result is passed on unchanged.
  for (bool answer : {true, false}) {
    browser->answer = answer;
    EXPECT_EQ(viewer.NextObject(), answer);
    EXPECT_EQ(viewer.PreviousObject(), answer);
  }
  // Two rounds of two calls, in order; each 0 says that skipSameId was false.
  EXPECT_EQ(browser->calls, (QStringList{"next:0", "previous:0", "next:0", "previous:0"}));
}

TEST_F(ObjectViewerFrameTest, TheBaseSaysItIsNotFinishedAndRefusesNothing) {
  TOxaObjectViewerFrame viewer;
  QStringList shown;
  SetDialogResponder([&](QDialog& dialog) {
    // Only message boxes are recorded, but any dialog is rejected below, so that ViewObject
    // returns.
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      shown << box->text();
      // Plain text keeps markup in a key from being interpreted: the second key below must be
      // shown with its tags, as typed.
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
    }
    dialog.reject();
  });
  const struct {
    QString key;
    QString text;
  } cases[] = {
      {QStringLiteral("42"), QStringLiteral("Skal vise objekt: 42, men vieweren er ikke ferdig ennå.")},
      {QStringLiteral("<b>7</b>"), QStringLiteral("Skal vise objekt: <b>7</b>, men vieweren er ikke ferdig ennå.")},
  };
  for (const auto& c : cases) viewer.ViewObject(c.key, nullptr);
  // Stops here if a message is missing, as the loop below reads both entries by index.
  ASSERT_EQ(shown.size(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(shown[i], cases[i].text);

  TCloseAction action = TCloseAction::caFree;
  // The action is passed by reference; the base must leave the caller's value as it was.
  viewer.ParentWindowClosing(action);
  EXPECT_EQ(action, TCloseAction::caFree);
  // Starting from true alone could not tell a value left untouched from one set to true, so both
  // are tried.
  for (bool start : {true, false}) {
    bool allow = start;
    viewer.ViewerActivating(allow);
    EXPECT_EQ(allow, start);
    viewer.ViewerDeactivating(allow);
    EXPECT_EQ(allow, start);
  }
  try {
    viewer.ClearObject(true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("ClearObject er ikke implemntert for denne fremviser"));
  }
  // Through the interfaces the most derived class answers.
  IOxaObjectViewerActivation* activation = &viewer;
  bool allow = true;
  activation->ViewerActivating(allow);
  EXPECT_TRUE(allow);
}

}  // namespace
