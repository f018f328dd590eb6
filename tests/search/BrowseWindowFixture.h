#pragma once
// The search-and-browse window opened through the meta controller on the example application,
// with a viewer that records what it is asked, and a saved list held in memory.

#include "QuerySystemTestSupport.h"
#include "DbTestSupport.h"
#include "F_NyObjektRedigering.h"
#include "Fra_ApplicationInfo.h"
#include "Fra_ObjectViewer.h"
#include "OXA_Application_Imp.h"
#include "L1basis.h"
#include "OXA_CursorsLoad.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "Oxa_Actions.h"
#include "OXA_FieldLayout.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_GUIController.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_ObjectLists.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/PropertyGrid.h"
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

namespace oxa::test {

// Presses the left button on the grid's view at `start` and moves the mouse away until the drag of
// the marked rows begins, then lets go; a drag runner set by the test carries the drag meanwhile.
inline void dragMarkedRowsWithTheMouse(QTreeView* view, QPoint start) {
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  for (int step = 1; step <= 3; ++step) {
    const QPoint p = start + QPoint(step * QApplication::startDragDistance(), 0);
    QMouseEvent motion(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &motion);
  }
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
}

// A viewer that records what it is asked to show.
// The shell's size-move handlers for as long as it lives: what they hear of the window, "inn" and
// "ut" (with ", annet vindauge" for any other window).
class SizeMoveListener {
 public:
  explicit SizeMoveListener(QWidget* window) {
    SetApplication(m_application);
    m_application->EventHandlers()->AddEnterSizeMoveHandler([this, window](QWidget* w) {
      heard << (w == window ? QStringLiteral("inn") : QStringLiteral("inn, annet vindauge"));
    });
    m_application->EventHandlers()->AddExitSizeMoveHandler([this, window](QWidget* w) {
      heard << (w == window ? QStringLiteral("ut") : QStringLiteral("ut, annet vindauge"));
    });
  }
  ~SizeMoveListener() { SetApplication(nullptr); }
  QStringList heard;

 private:
  std::shared_ptr<TOxaApplicationServices> m_application = std::make_shared<TOxaApplicationServices>();
};

class TestViewer : public QWidget, public IOXAObjectViewer, public IOxaObjectViewerActivation {
 public:
  TestViewer() { resize(300, 300); }
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) override { shown << key; }
  void ClearObject(bool) override {}
  void ParentWindowClosing(TCloseAction& action) override {
    if (keepOpen) action = TCloseAction::caNone;
  }
  QWidget* GetControl() override { return this; }
  std::shared_ptr<IOXAObjectViewerBrowser> GetBrowser() override { return browser; }
  void SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> b) override { browser = std::move(b); }
  bool NextObject() override { return browser->NextObject(false); }
  bool PreviousObject() override { return browser->PreviousObject(false); }

  void ViewerActivating(bool& allow) override {
    asked << QStringLiteral("activating");
    if (refuse) allow = false;
  }
  void ViewerDeactivating(bool& allow) override {
    asked << QStringLiteral("deactivating");
    if (refuse) allow = false;
  }

  QStringList shown;
  QStringList asked;
  bool refuse = false;
  bool keepOpen = false;
  std::shared_ptr<IOXAObjectViewerBrowser> browser;
};

// A saved list of one table, held in memory.
class TestList final : public IOxaDBList {
 public:
  TestList(int tableID, quint8 kind, QString query) : m_tableID(tableID), m_kind(kind), m_query(std::move(query)) {}
  QString GetComment() override { return {}; }
  int GetListID() override { return 1; }
  QString GetName() override { return QStringLiteral("Mine våpen"); }
  QString GetQueryText() override { return m_query; }
  int GetTableID() override { return m_tableID; }
  quint8 GetListKind() override { return m_kind; }
  bool IsWritable() override { return false; }
  std::shared_ptr<IOxaTableObjectIterator> GetIterator() override { return nullptr; }
  QString GetObjectIDsSQLQuery() override { return m_query; }
  void SetQueryText(const QString&) override {}
  void RemoveObjects(int, const QStringList&) override {}
  void AddObjects(int, const QStringList&, QStringList*) override {}

 private:
  int m_tableID;
  quint8 m_kind;
  QString m_query;
};

class BrowseWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demoModel();  // starts the modules
    oxa::test::startQuerySystem(true);
    if (!PackageMetaDataPakke()) InitOXA_Package_MetaData_Pakke();
    InitOxa_StandardBrowseImplementation();
    InitOXA_DOAMetaControllerLayouts();
    InitOxa_Actions();
    session = oxa::test::newSession();
    controller = std::make_unique<TOXA_DOAMetaController>();
    controller->ApplicationID = 10;
    controller->Session = session.get();
    controller->GenericOperationsPackage = new TOxaOraclePackage(controller.get());
    gui = new TOXAStandardGUIController(controller.get());
    gui->MetaController = controller.get();
    gui->OnCreateViewer = [this](TOxaMetaData_Table*, TObjectViewerState, IOXAObjectViewer*& viewer) {
      if (!withViewer) return;
      lastViewer = new TestViewer;
      viewer = lastViewer;
    };
    controller->GUIController = gui;
    controller->SetActive(true);
    ting = controller->GetMetaData()->FindTableByName(QStringLiteral("TING"), QStringLiteral("EKS"));
    ASSERT_NE(ting, nullptr);
    SetDialogResponder([this](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) messages << box->text();
      d.setResult(QDialog::Accepted);
    });
  }
  void TearDown() override {
    for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
    SetDialogResponder({});
    FinalizeOxa_StandardBrowseImplementation();
  }

  // Opens a window on the things through the meta controller, as the shell does.
  TfrmObjektRedigering* openThings() {
    const int before = TfrmObjektRedigering::OpenWindows().size();
    controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(ting, nullptr));
    const auto windows = TfrmObjektRedigering::OpenWindows();
    EXPECT_EQ(windows.size(), before + 1);
    if (windows.isEmpty()) return nullptr;
    // The table's own search form, whatever stored set-up is its default.
    windows.last()->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
    tickAllColumns(windows.last());
    return windows.last();
  }
  // A window on the things showing exactly these keys, ordered by key.
  TfrmObjektRedigering* thingsWithKeys(const QStringList& keys) {
    TfrmObjektRedigering* w = openThings();
    if (!w) return nullptr;
    w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->setCurrentIndex(1);
    w->SearchByKeys(keys, false);
    EXPECT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
    EXPECT_NE(w->KeyField(), nullptr) << messages.join(u'\n').toStdString();
    return w;
  }
  // What a user does in the column tree when no stored layout is there: every field of the table
  // ticked.
  static void tickAllColumns(TfrmObjektRedigering* w) {
    w->FieldLayout()->GetFields()->AddAllFieldsOfNode(w->FieldLayout()->GetRootNode());
    w->FieldLayoutEditor()->LoadFromLayout(w->FieldLayout());
  }
  static widgets::PropertyGridRow* rowOfField(TfrmObjektRedigering* w, const QString& fieldName) {
    for (widgets::PropertyGridRow* row :
         w->findChild<oxa::widgets::PropertyGrid*>(QStringLiteral("dxInspector1"))->rows()) {
      if (!OXA_InspectorRowHasNodeField(row)) continue;
      auto nodeField = OXA_GetInspectorRowNodeField(row);
      if (nodeField && nodeField->GetField()->NAVN().compare(fieldName, Qt::CaseInsensitive) == 0) return row;
    }
    return nullptr;
  }
  static bool searchDone(TfrmObjektRedigering* w) { return !w->IsSearching(); }
  // The texts of a grid column bound to the field, in the order shown.
  static QStringList columnTexts(TfrmObjektRedigering* w, const QString& fieldName) {
    const int column = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->findColumnByField(fieldName);
    QStringList texts;
    if (column < 0) return texts;
    for (int record : w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->recordsInViewOrder(true))
      texts << w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->cellText(column, record);
    return texts;
  }

  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  TOXAStandardGUIController* gui = nullptr;
  TOxaMetaData_Table* ting = nullptr;
  bool withViewer = false;
  TestViewer* lastViewer = nullptr;
  QStringList messages;
};

}  // namespace oxa::test
