#pragma once
// A viewer of the photo archive in the search-and-browse window, as a registrar has it: the
// table's window with the test's own rows, the first double-clicked into the viewer, and the
// user's keys in the viewer's title, its tool bar "Knapperad" and its questions.

#include "ViewersWindowFixture.h"

#include "OXA_Application_Imp.h"
#include "OXA_DOABasis.h"
#include "OXA_DynamicLoadViewers_Imp.h"
#include "OXA_ObjectListClasses.h"

#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolBar>

#include <map>

namespace oxa::test {

template <class Viewer>
class PhotoArchiveViewerTest : public ViewersWindowTest {
 protected:
  static constexpr int kFotoarkivet = 40;

  // The viewer shows the rows of the table of the schema.
  PhotoArchiveViewerTest(const char* table, const char* schema)
      : m_table(QString::fromLatin1(table)), m_schema(QString::fromLatin1(schema)) {}

  // A registrar of the photo archive, whose windows show the viewer; the questions' standard
  // buttons are pressed by their meaning, whatever language the buttons speak. With a package file,
  // the viewer comes from that package in the program's package folder, loaded and registered as
  // the program does it, and made by its class name; without, straight from its class.
  void startRegistrar(const QString& packageFile = {}, const QString& viewerClass = {}) {
    std::shared_ptr<IOXADynamicLoadPackage> package;
    if (!packageFile.isEmpty()) {
      package = loadPackage(packageFile);
      ASSERT_NE(package, nullptr) << packageFile.toStdString();
      ASSERT_TRUE(package->HasViewer(viewerClass)) << viewerClass.toStdString();
    }
    startUser(userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_FOTO")), kFotoarkivet,
              [this, package, viewerClass](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& made) {
                if (package) {
                  IOXAObjectViewer* viewer = nullptr;
                  package->CreateViewer(viewerClass,
                                        std::make_shared<TOxaLoadablePackageViewerData>(user.get(), table->TABELL_ID(),
                                                                                        nullptr),
                                        viewer);
                  shownViewer = viewer ? dynamic_cast<Viewer*>(viewer->GetControl()) : nullptr;
                } else {
                  shownViewer = TOxaObjectViewerFrame::CreateForTable<Viewer>(nullptr, user.get(), table->TABELL_ID());
                }
                made = shownViewer;
              });
    answers.hook = [this](QDialog& dialog) { return pressStandard(dialog); };
    answers.install();
  }
  // The standard button the next planned answer names ("&Yes" or "&No") in a box; false otherwise.
  bool pressStandard(QDialog& dialog) { return answers.pressStandard(dialog); }

  // The table's search window, shown and active, with the rows of the keys found, and the first
  // row double-clicked into the viewer, which shows it.
  Viewer* openViewer(const QStringList& found) {
    TOxaMetaData_Table* table = user->GetMetaData()->FindTableByName(m_table, m_schema);
    EXPECT_NE(table, nullptr);
    if (!table) return nullptr;
    window = searchWindow(table, found, QSize(1200, 1000), answers.seen);
    if (!window) return nullptr;
    showRow(window);
    EXPECT_NE(shownViewer, nullptr) << answers.seen.join(u'\n').toStdString();
    if (!shownViewer) return nullptr;
    EXPECT_TRUE(waitUntil([&] { return shownKey() == found.at(0); }, 10000)) << shownKey().toStdString();
    return shownViewer;
  }
  // As openViewer, in a window large enough to show the photographs' lists whole.
  Viewer* openViewerLarge(const QStringList& found) {
    Viewer* viewer = openViewer(found);
    if (viewer) {
      window->resize(1250, 1000);
      QCoreApplication::processEvents();
    }
    return viewer;
  }
  QString shownKey() {
    if (!shownViewer) return {};
    QString key;
    shownViewer->GetCurrentObjectID(key);
    return key;
  }
  // The session the viewer's window works on (its own, not the user's main session): whether it
  // holds work that was not committed.
  bool windowInTransaction() {
    auto services = shownViewer ? std::dynamic_pointer_cast<IOxaOracleDOADBServices>(shownViewer->GetDBServices())
                                : nullptr;
    EXPECT_NE(services, nullptr);
    return services && services->GetSession()->inTransaction();
  }
  // The focus in the title, the window in front again, as after a dialog the user closed.
  void focusTitle() {
    shownViewer->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(shownViewer->window()));
    child<QLineEdit>(shownViewer, "edtTittel")->setFocus();
  }
  // Alt and the key in the title: the row of the expected key shows.
  void step(Qt::Key key, const QString& expected) {
    focusTitle();
    pressKey(key, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return shownKey() == expected; }, 5000)) << shownKey().toStdString() << "\n"
                                                                         << answers.seen.join(u'\n').toStdString();
  }
  // A click on the action's button in the viewer's tool bar "Knapperad".
  void clickTool(QAction* action) {
    auto* bar = child<QToolBar>(shownViewer, "tbKnapperad");
    ASSERT_NE(bar, nullptr);
    QWidget* button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr) << action->text().toStdString();
    ASSERT_TRUE(button->isEnabled()) << action->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Ctrl+S in the title.
  void save() {
    focusTitle();
    pressKey(Qt::Key_S, Qt::ControlModifier);
  }

  // The package object of a package file of the program's package folder, loaded and registered
  // once for the run, as the program keeps its packages.
  static std::shared_ptr<IOXADynamicLoadPackage> loadPackage(const QString& file) {
    static std::map<QString, std::shared_ptr<IOXADynamicLoadPackage>> loaded;
    static TOxaApplicationServices host;
    auto& package = loaded[file];
    if (package) return package;
    QLibrary library(QDir(QStringLiteral(OXA_TEST_PACKAGE_DIR)).filePath(file));
    if (!library.load()) {
      ADD_FAILURE() << library.errorString().toStdString();
      return nullptr;
    }
    auto registerPackage = reinterpret_cast<TOxaRegisterPackageProc>(library.resolve(OxaRegisterPackageEntry));
    if (!registerPackage) return nullptr;
    registerPackage(&host, &package);
    return package;
  }

  QString marker;
  QStringList keys;
  DialogAnswers answers;
  QPointer<Viewer> shownViewer;
  TfrmObjektRedigering* window = nullptr;

 private:
  QString m_table;
  QString m_schema;
};

}  // namespace oxa::test
