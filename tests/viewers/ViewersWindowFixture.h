#pragma once
// The viewers of an application in the search-and-browse window, as a user has them: the user's
// own session and model of the application, whose search windows make their viewers as the
// tables' packages do; a table's window opened through the meta controller as the explorer opens
// it, its rows searched, and a row double-clicked into the viewer; rows of a search window dragged
// and dropped on a viewer.

#include "BrowseWindowFixture.h"
#include "SystemViewersTestSupport.h"

#include "OXA_DynamicLoadViewers_Imp.h"
#include "OXA_ObjectListClasses.h"
#include "db/DbError.h"

#include <QtCore/QLibrary>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <map>

namespace oxa::test {

// A package file of the program's package folder, loaded from there and registered as the program
// registers its packages (RegisterPackage with an application object); viewers are made by the
// package object by class name, as the viewer registry has them made. The library stays loaded.
class LoadedViewerPackage {
 public:
  explicit LoadedViewerPackage(const QString& file)
      : m_library(QDir(QStringLiteral(OXA_TEST_PACKAGE_DIR)).filePath(file)) {
    EXPECT_TRUE(m_library.load()) << m_library.errorString().toStdString();
    auto reg = reinterpret_cast<TOxaRegisterPackageProc>(m_library.resolve(OxaRegisterPackageEntry));
    EXPECT_NE(reg, nullptr) << file.toStdString();
    if (reg) reg(&m_host, &m_package);
  }
  // A frame of the class for the table; null when the package has no such class.
  IOXAObjectViewer* create(const QString& className, TOXA_MetaController* controller, int tableID) {
    IOXAObjectViewer* viewer = nullptr;
    EXPECT_NE(m_package, nullptr);
    if (m_package)
      m_package->CreateViewer(className, std::make_shared<TOxaLoadablePackageViewerData>(controller, tableID, nullptr),
                              viewer);
    EXPECT_NE(viewer, nullptr) << className.toStdString();
    return viewer;
  }

 private:
  QLibrary m_library;
  TOxaApplicationServices m_host;
  std::shared_ptr<IOXADynamicLoadPackage> m_package;
};

class ViewersWindowTest : public BrowseWindowTest {
 protected:
  // The user's model of the application on the session; a search window's viewer is what
  // makeViewer makes for its table.
  void startUser(std::unique_ptr<db::Session> session, int applicationID, TCreateViewerEvent makeViewer) {
    userSession_ = std::move(session);
    user = std::make_unique<TOXA_DOAMetaController>();
    user->ApplicationID = applicationID;
    user->Session = userSession_.get();
    user->GenericOperationsPackage = new TOxaOraclePackage(user.get());
    userGui = new TOXAStandardGUIController(user.get());
    userGui->MetaController = user.get();
    userGui->OnCreateViewer = std::move(makeViewer);
    user->GUIController = userGui;
    user->SetActive(true);
  }
  // The windows go before the model that made them, and the model before its session.
  void TearDown() override {
    for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
    user.reset();
    userSession_.reset();
    BrowseWindowTest::TearDown();
  }

  // The table's search window, shown at the size and active, with the rows of the keys found in
  // the order of their keys; what the dialogs said (said) tells why when the search does not end.
  TfrmObjektRedigering* searchWindow(TOxaMetaData_Table* table, const QStringList& found, QSize size,
                                     const QStringList& said) {
    user->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(table, nullptr));
    EXPECT_FALSE(TfrmObjektRedigering::OpenWindows().isEmpty());
    if (TfrmObjektRedigering::OpenWindows().isEmpty()) return nullptr;
    TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
    w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
    tickAllColumns(w);
    w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->setCurrentIndex(1);
    w->resize(size);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    w->SearchByKeys(found, false);
    EXPECT_TRUE(waitUntil([&] { return searchDone(w) && w->KeyField(); }, 20000)) << said.join(u'\n').toStdString();
    return w;
  }
  TfrmObjektRedigering* searchWindow(TOxaMetaData_Table* table, const QStringList& found, QSize size) {
    return searchWindow(table, found, size, messages);
  }
  // A double-click on the row shows its object in the window's viewer.
  static void showRow(TfrmObjektRedigering* w, int row = 0) {
    QAbstractItemView* grid = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
    const QPoint cell = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  }

  // What a search window's drag of marked rows carries; the drag object becomes the current one.
  static std::unique_ptr<QMimeData> rowsDrag(TOxaMetaData_Table* source, const QStringList& ids) {
    auto* object = new TOxaTableObjectsDragObject(nullptr, source);
    *object->GetObjectIDs() = ids;
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("application/x-oxa-table-objects-drag"),
                  QByteArray::number(QCoreApplication::applicationPid()));
    return data;
  }
  // The platform's events of a drag over the target and a drop; false when it was refused. The
  // question after the drop is answered before this returns.
  static bool dropOn(QWidget* target, const QMimeData& data) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
  }

  std::unique_ptr<db::Session> userSession_;
  std::unique_ptr<TOXA_DOAMetaController> user;
  TOXAStandardGUIController* userGui = nullptr;
};

// A table's search window as the program opens it for a user: the user's own session and model of
// the application, the window opened through the meta controller as the explorer opens it, and
// its viewer of the class the test names for the table, as the table's viewer connection names
// it; the questions answered as the test plans them.
class TableSearchWindowTest : public ViewersWindowTest {
 protected:
  // The search windows of the table show their objects in a viewer of the frame class; the one
  // made last is kept in made.
  template <class Frame>
  void viewerOf(int tableID, QPointer<Frame>& made) {
    m_viewers[tableID] = [this, &made](int id) -> IOXAObjectViewer* {
      made = TOxaObjectViewerFrame::CreateForTable<Frame>(nullptr, user.get(), id);
      return made;
    };
  }
  // ... in a viewer the package makes by its class name, as the viewer registry has it made.
  void viewerOf(int tableID, LoadedViewerPackage& package, const QString& className,
                QPointer<TOxaObjectViewerFrame>& made) {
    m_viewers[tableID] = [this, &package, className, &made](int id) {
      IOXAObjectViewer* viewer = package.create(className, user.get(), id);
      made = dynamic_cast<TOxaObjectViewerFrame*>(viewer);
      return viewer;
    };
  }
  // The user logs on with the session to the application (after the viewers are named).
  void logOn(std::unique_ptr<db::Session> session, int applicationID) {
    startUser(std::move(session), applicationID,
              [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& viewer) {
                const auto make = m_viewers.find(table->TABELL_ID());
                if (make != m_viewers.end()) viewer = make->second(table->TABELL_ID());
              });
    answers.install();
  }
  // The table's search window, shown at the size and active, with the rows of the keys found in
  // the order of their keys.
  TfrmObjektRedigering* openTable(int tableID, const QStringList& found, QSize size) {
    TOxaMetaData_Table* table = user->GetMetaData()->FindTableByID(tableID);
    EXPECT_NE(table, nullptr) << "table " << tableID;
    return table ? searchWindow(table, found, size, answers.seen) : nullptr;
  }
  // The user clicks the result's tab.
  static void showResult(TfrmObjektRedigering* w) {
    auto* pages = w->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
    QWidget* result = w->findChild<QWidget*>(QStringLiteral("tshTableView"));
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pages->indexOf(result)).center());
    ASSERT_EQ(pages->currentWidget(), result);
  }

  DialogAnswers answers;

 private:
  std::map<int, std::function<IOXAObjectViewer*(int)>> m_viewers;
};

}  // namespace oxa::test
