// The main data module on the test database, with the viewer registry and a viewer package
// library (OXATestViewer.so, in this program's folder) that brings the viewer classes
// TOxaTestViewerA and TOxaTestViewerB.
#include "DbTestSupport.h"
#include "F_NyObjektRedigering.h"
#include "OXAF_FDynamicVersionControl.h"
#include "OXA_DynamicModuleVersionControl_Imp.h"
#include "VersionControlTestSupport.h"
#include "OXAF_DMain_Imp.h"
#include "OXAF_UViewerDefinitions_Imp.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DynamicLoadViewers_Imp.h"
#include "OXA_GUIController.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Postoffice.h"
#include "OXA_ProgramModules.h"
#include "db/Query.h"
#include "db/Session.h"
#include "widgets/DataGrid.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QMessageBox>
#include "OXA_CursorsLoad.h"
#include <QtGui/QBitmap>
#include <gtest/gtest.h>

#include <link.h>

namespace oxa::test {
namespace {

// The file itself is OXATestViewer.so; connections and the package list are matched on the name in
// upper case.
const QString kPackage = QStringLiteral("OXATESTVIEWER.SO");

// The files mapped into this process.
QStringList loadedFiles() {
  QStringList files;
  // The lambda captures nothing, because dl_iterate_phdr takes a plain function pointer; the list
  // reaches it through the data argument.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The main program is reported with an empty name and is left out.
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<QStringList*>(data)->append(QString::fromLocal8Bit(info->dlpi_name));
        // Zero asks for the next entry; another value would end the walk early.
        return 0;
      },
      &files);
  return files;
}

// The program's modules up to the data module, the data module on the test database, then the
// rest (as the program starts them), ended in the reverse order.
class ViewerRegistryTest : public ::testing::Test {
 protected:
  // The responder and the sink are set before the first module starts, so that what the start-up
  // shows or reports is recorded as well.
  void SetUp() override {
    // Dialogs handed to this responder end as Rejected without waiting for a user. The text of a
    // message box is kept first, for the tests to compare.
    SetDialogResponder([this](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) messages << box->text();
      d.setResult(QDialog::Rejected);
    });
    SetPackageReportSink([this](const QString& name, const QString& message) { reports << name + u'|' + message; });
    const auto& modules = ProgramModules();
    // The counter is a member and moves on only after a module's turn is over, so TearDown ends
    // the modules that were passed here and not one whose start threw. Skipped modules count too.
    for (; started < modules.size(); ++started) {
      const QString name = QString::fromLatin1(modules[started].Name);
      if (name == QStringLiteral("OXAF_FSplash")) continue;
      if (name == QStringLiteral("OXAF_DMain")) {
        startDataModule();
        continue;
      }
      // A module may have no Initialize; its turn still counts.
      if (modules[started].Initialize) modules[started].Initialize();
    }
    // A failed ASSERT in SetUp keeps the test body from running, but gtest still calls TearDown.
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->TheMetaController->GetActive()) << messages.join(u'\n').toStdString();
  }

  void startDataModule() {
    module = new TOXAFdmMain(nullptr);
    // The arguments have the shape of a command line, program name first. They are in place before
    // Initialize, and so are the application interface and the viewer definitions.
    module->Arguments = {QStringLiteral("oxa"), QStringLiteral("-u"),
                         QStringLiteral("registrator/registrator@dbname=") + databaseName()};
    SetApplication(module->ApplicationInterface());
    InitializeViewerDefinitions(module);
    module->Initialize(-1);
  }

  // Windows go first, then the modules from last to first, then the rows the test added. The
  // responder and the sink stay until the end, so that dialogs and reports from the finalizers are
  // still caught.
  void TearDown() override {
    for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
    const auto& modules = ProgramModules();
    while (started > 0) {
      // The counter stands one past the last module started, so it is lowered before use: after
      // three modules the indexes are 2, 1, 0.
      --started;
      const QString name = QString::fromLatin1(modules[started].Name);
      if (name == QStringLiteral("OXAF_FSplash")) continue;
      if (name == QStringLiteral("OXAF_DMain")) {
        // The application is unset before the module is deleted, so that it does not point to a
        // deleted object while the earlier modules end.
        SetApplication(nullptr);
        delete module;
        module = nullptr;
        continue;
      }
      if (modules[started].Finalize) modules[started].Finalize();
    }
    for (const QString& sql : cleanup) adminExec(sql);
    // Both callbacks hold this fixture's address and must be replaced before the fixture is
    // destroyed.
    SetPackageReportSink({});
    SetDialogResponder({});
  }

  // Connects the table to a viewer for this test (removed again afterwards).
  void connectViewer(int tableID, const QString& viewer, const QString& package, int priority) {
    // The row is only stored here. A test calls LoadTableViewerConnections afterwards to have the
    // program read it. The smaller the priority number, the stronger the connection.
    adminExec(QStringLiteral("insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) "
                             "values (%1, '%2', '%3', %4)")
                  .arg(tableID)
                  .arg(viewer, package)
                  .arg(priority));
    // The delete names table, viewer and package together, so other connections of the same table
    // stay. TearDown runs it even when the test has failed.
    cleanup << QStringLiteral("delete from oxa_metadata.app__tabell_viewer where tabell_id = %1 and viewer_id = '%2' "
                              "and pakke_id = '%3'")
                   .arg(tableID)
                   .arg(viewer, package);
  }

  // Reads the class name from the control's meta-object, which gives the class the package really
  // made. A null viewer becomes a text, so a comparison fails with a readable message and does not
  // crash.
  QString viewerClass(IOXAObjectViewer* viewer) {
    if (!viewer) return QStringLiteral("(ingen)");
    return QString::fromLatin1(viewer->GetControl()->metaObject()->className());
  }

  // With an empty name the table's connections decide alone; with a name only that viewer's
  // connections count. Returns null when none is usable.
  IOXAObjectViewer* viewerFor(int tableID, const QString& name = {}) {
    IOXAObjectViewer* viewer = module->CreateViewer(module, module->GetMetaController(), name, tableID);
    // The fixture owns the control from here on, so a test must not delete it. Null is not stored,
    // so made.back() is the latest viewer that was really made.
    if (viewer) made.emplace_back(viewer->GetControl());
    return viewer;
  }

  // Reports are kept as "name|message". The bar is part of the prefix compared, so a package whose
  // name merely begins the same way is not counted.
  int reportsOf(const QString& package) const {
    int n = 0;
    for (const QString& r : reports)
      if (r.startsWith(package + u'|')) ++n;
    return n;
  }

  // Number of modules passed so far, and so also the index of the next one to start.
  size_t started = 0;
  TOXAFdmMain* module = nullptr;
  // Texts of message boxes, package reports as "name|message", and SQL statements that TearDown
  // runs in the order they were added.
  QStringList messages, reports, cleanup;
  // Controls handed out by viewerFor. What a test leaves here is deleted with the fixture's
  // members, after TearDown.
  std::vector<std::unique_ptr<QWidget>> made;
};

// The cursors are there without any call in the test, since SetUp has already run the modules'
// start.
TEST_F(ViewerRegistryTest, TheSavedListsCursorsAreRegisteredAtStart) {
  // Numbers 11 and 12, beside the drag cursors; alike in size, and told apart by their shapes.
  const auto add = OxaScreenCursor(crOxaListAdd);
  const auto move = OxaScreenCursor(crOxaListMove);
  // These two must stop the test, because both values are dereferenced below.
  ASSERT_TRUE(add.has_value());
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(crOxaListAdd, 11);
  EXPECT_EQ(crOxaListMove, 12);
  for (const QCursor& c : {*add, *move}) {
    EXPECT_EQ(c.bitmap().size(), QSize(32, 32));
    EXPECT_EQ(c.hotSpot(), QPoint(0, 0));
  }
  // Size and hot spot are equal, so only the images can show that the two numbers do not share one
  // cursor.
  EXPECT_NE(add->bitmap().toImage(), move->bitmap().toImage());
  EXPECT_TRUE(OxaScreenCursor(crOxaDragPlus).has_value());
}

TEST_F(ViewerRegistryTest, TheViewerWithTheSmallestPriorityWins) {
  // The people of the photo collection (101): B with 5, A with 1, and a package the program does
  // not have with 0, which cannot win.
  connectViewer(101, QStringLiteral("TOxaTestViewerB"), kPackage, 5);
  connectViewer(101, QStringLiteral("TOxaTestViewerA"), kPackage, 1);
  // Its 0 would beat the 1 if the choice were made before finding out whether the package can be
  // used.
  connectViewer(101, QStringLiteral("TOxaTestViewerA"), QStringLiteral("OXAMANGLAR.SO"), 0);
  module->LoadTableViewerConnections();
  // Of the priorities 0, 1 and 5, the 0 drops out with its package, and 1 beats 5.
  EXPECT_EQ(viewerClass(viewerFor(101)), QStringLiteral("TOxaTestViewerA"));
  // A viewer asked for by name comes only from that viewer's connections.
  EXPECT_EQ(viewerClass(viewerFor(101, QStringLiteral("toxatestviewerb"))), QStringLiteral("TOxaTestViewerB"));
  // An unknown name gives null and not the table's best viewer. The lower-case name above was
  // found, so viewer names compare without regard to case.
  EXPECT_EQ(viewerFor(101, QStringLiteral("TOxaUkjend")), nullptr);
  // A table without a usable connection gets none (its HTML view's package is not there).
  EXPECT_EQ(viewerFor(102), nullptr);
}

TEST_F(ViewerRegistryTest, OfEqualPrioritiesTheFirstRowWinsAndThePackageNameMustBeUpperCase) {
  // The rows as the connection query gives them, in two orders.
  for (const bool bFirst : {true, false}) {
    // Empties the lists, so that the second round does not find the rows of the first. The rows
    // are then added straight to the list, without the database.
    module->UnRegisterViewers();
    TOxaTableViewerConnectionList* list = OxaTableViewerConnectionList();
    const QString first = bFirst ? QStringLiteral("TOxaTestViewerB") : QStringLiteral("TOxaTestViewerA");
    const QString second = bFirst ? QStringLiteral("TOxaTestViewerA") : QStringLiteral("TOxaTestViewerB");
    // This row stands first but has the weaker priority 4, so position alone cannot win. With
    // bFirst true the usable rows are 4 A, 2 B, 2 A, and B is expected; with false the two rows of
    // priority 2 change places and A is expected.
    list->Add(std::make_unique<TOxaTableViewerConnection>(4, kPackage, QStringLiteral("TOxaTestViewerA"), 103));
    list->Add(std::make_unique<TOxaTableViewerConnection>(2, kPackage, first, 103));
    list->Add(std::make_unique<TOxaTableViewerConnection>(2, kPackage, second, 103));
    // The package named as the file is, not in upper case: never usable, also with the smallest priority.
    list->Add(std::make_unique<TOxaTableViewerConnection>(1, QStringLiteral("OXATestViewer.so"), second, 103));
    EXPECT_EQ(viewerClass(viewerFor(103)), first);
  }
}

TEST_F(ViewerRegistryTest, AMissingPackageIsReportedOnceAndSkipped) {
  // The usable connection has the weaker priority, 3 against 1, so the missing package is
  // considered before this one can win.
  connectViewer(104, QStringLiteral("TOxaTestViewerA"), kPackage, 3);
  connectViewer(104, QStringLiteral("TOxaTestViewerB"), QStringLiteral("OXAIKKJEHER.SO"), 1);
  module->LoadTableViewerConnections();
  EXPECT_EQ(viewerClass(viewerFor(104)), QStringLiteral("TOxaTestViewerA"));
  EXPECT_EQ(viewerClass(viewerFor(104)), QStringLiteral("TOxaTestViewerA"));
  // Empties connections and packages; the next lookup reads them again and meets the missing
  // package once more.
  module->UnRegisterViewers();
  EXPECT_EQ(viewerClass(viewerFor(104)), QStringLiteral("TOxaTestViewerA")) << "after a reload too";
  // Three lookups with a reload between them give one report, so what has been reported is
  // remembered across the reload.
  EXPECT_EQ(reportsOf(QStringLiteral("OXAIKKJEHER.SO")), 1) << reports.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << "no message box: " << messages.join(u'\n').toStdString();
}

TEST_F(ViewerRegistryTest, NoPackageIsLoadedFromOutsideThePackageFolder) {
  // A copy of the package outside the folder, named by a path, and reached through a link inside
  // the folder: neither is loaded.
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  // Copied from the real package, so that the copy would load if it were accepted; a broken file
  // would prove nothing.
  const QString source = QDir(OxaPackageDirectory()).filePath(QStringLiteral("OXATestViewer.so"));
  const QString copy = outside.filePath(QStringLiteral("OXAUTANFOR.SO"));
  ASSERT_TRUE(QFile::copy(source, copy));
  // The name is unique because the link lies in the real package folder, where other test runs may
  // be working at the same time.
  const QString link =
      QDir(OxaPackageDirectory()).filePath(uniqueName(QStringLiteral("oxalenkje")) + QStringLiteral(".so"));
  ASSERT_TRUE(QFile::link(copy, link));
  // In upper case, as a usable package name must be. Otherwise the link would be turned down for
  // its spelling and not for where it leads.
  const QString linkKey = QFileInfo(link).fileName().toUpper();
  // The three forbidden ways have priority 0 and name viewer B, while the permitted one has 7 and
  // names A. Should one of the three load, B would win and the test would fail.
  connectViewer(201, QStringLiteral("TOxaTestViewerB"), copy, 0);
  connectViewer(201, QStringLiteral("TOxaTestViewerB"), QStringLiteral("../shell/OXATESTVIEWER.SO"), 0);
  connectViewer(201, QStringLiteral("TOxaTestViewerB"), linkKey, 0);
  connectViewer(201, QStringLiteral("TOxaTestViewerA"), kPackage, 7);
  module->LoadTableViewerConnections();
  EXPECT_EQ(viewerClass(viewerFor(201)), QStringLiteral("TOxaTestViewerA"));
  // The temporary folder removes itself with its content, but the link lies outside it and has to
  // be removed here.
  QFile::remove(link);
  // The viewer's class does not show whether a library was opened and then dropped, so the list of
  // files mapped into the process is checked as well.
  for (const QString& file : loadedFiles()) {
    EXPECT_FALSE(file.startsWith(outside.path())) << file.toStdString();
    EXPECT_FALSE(file.contains(QStringLiteral("oxalenkje"))) << file.toStdString();
  }
  // Each refusal is reported under the name exactly as the connection gave it.
  EXPECT_EQ(reportsOf(copy), 1);
  EXPECT_EQ(reportsOf(QStringLiteral("../shell/OXATESTVIEWER.SO")), 1);
  EXPECT_EQ(reportsOf(linkKey), 1) << reports.join(u'\n').toStdString();
}

TEST_F(ViewerRegistryTest, ThePackageSwitchLeavesOtherPackagesOut) {
  connectViewer(202, QStringLiteral("TOxaTestViewerA"), kPackage, 1);
  // The original arguments are kept, so that the second round replaces the first switch and does
  // not add to it.
  const QStringList arguments = module->Arguments;
  // Names another package, so the table's only connection falls away and the lookup gives null.
  module->Arguments = arguments + QStringList{QStringLiteral("-p"), QStringLiteral("oxaannan.so")};
  module->LoadTableViewerConnections();
  EXPECT_EQ(viewerFor(202), nullptr);
  // The switch works with a slash and in upper case too, and the lower-case file name matches the
  // upper-case key.
  module->Arguments = arguments + QStringList{QStringLiteral("/P"), QStringLiteral("oxatestviewer.so")};
  module->LoadTableViewerConnections();
  EXPECT_EQ(viewerClass(viewerFor(202)), QStringLiteral("TOxaTestViewerA"));
}

TEST_F(ViewerRegistryTest, ASearchWindowShowsItsFocusedObjectInThePackagesViewer) {
  // 12 is the number of the table EKS.TING, which is looked up by name below.
  connectViewer(12, QStringLiteral("TOxaTestViewerB"), kPackage, 1);
  module->LoadTableViewerConnections();
  TOxaMetaData_Table* ting = module->GetMetaData()->FindTableByName(QStringLiteral("TING"), QStringLiteral("EKS"));
  ASSERT_NE(ting, nullptr);
  // Opens the search window as the program does; the test then takes it from the list of open
  // windows.
  module->TheMetaController->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(ting, nullptr));
  ASSERT_EQ(TfrmObjektRedigering::OpenWindows().size(), 1);
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().first();
  w->show();
  ASSERT_NE(w->GetViewer(), nullptr) << messages.join(u'\n').toStdString();
  QWidget* viewer = w->GetViewer()->GetControl();
  EXPECT_EQ(QString::fromLatin1(viewer->metaObject()->className()), QStringLiteral("TOxaTestViewerB"));

  // The table's own search form, whatever stored set-up is its default.
  w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->setCurrentIndex(0);
  // Several keys are given because the move below needs at least two rows in the result.
  w->SearchByKeys({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, false);
  // The search goes on after the call returns, so the test waits, at most 20000 ms.
  ASSERT_TRUE(waitUntil([&] { return !w->IsSearching(); }, 20000));
  // The records in the order shown, which need not be the order they were fetched in. The first
  // one has a row below it for the Down key to reach.
  const QList<int> order = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->recordsInViewOrder(false);
  ASSERT_GE(order.size(), 2) << messages.join(u'\n').toStdString();
  // Emptied so that an object shown while the result came in does not end the wait below.
  viewer->setProperty("viewedKeys", QStringList());
  // The user moves down one row in the result.
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->setFocusedRecord(order[0]);
  // The key press goes to the grid's inner view, so that is what gets the focus.
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view()->setFocus();
  QTest::keyClick(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view(), Qt::Key_Down);
  ASSERT_TRUE(waitUntil([&] { return !viewer->property("viewedKeys").toStringList().isEmpty(); }));
  const int keyColumn =
      w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->findColumnByField(QStringLiteral("TING_ID"));
  ASSERT_GE(keyColumn, 0);
  // The last key is compared, since the viewer may have been given more than one object since the
  // list was emptied.
  EXPECT_EQ(viewer->property("viewedKeys").toStringList().last(),
            w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))
                ->cellText(keyColumn, w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->focusedRecord()));
  // The comparison above would also hold if the focus had stayed on the first row, so the move is
  // checked by itself.
  EXPECT_NE(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->focusedRecord(), order[0])
      << "the row moved";
}

TEST_F(ViewerRegistryTest, AfterAReloadTheTablesKeepTheirViewers) {
  connectViewer(203, QStringLiteral("TOxaTestViewerA"), kPackage, 1);
  module->LoadTableViewerConnections();
  ASSERT_NE(viewerFor(203), nullptr);
  // FindByName gives an index, so 0 is a hit and a negative number means not found.
  ASSERT_GE(OxaLoadablePackageList()->FindByName(kPackage), 0);
  // The viewer made above is still alive in the made list while both lists are emptied.
  module->UnRegisterViewers();
  EXPECT_EQ(OxaLoadablePackageList()->Count(), 0);
  EXPECT_EQ(OxaTableViewerConnectionList()->Count(), 0);
  // No LoadTableViewerConnections here: the lookup itself has to bring the connections back.
  EXPECT_EQ(viewerClass(viewerFor(203)), QStringLiteral("TOxaTestViewerA")) << "the connections and packages come back";
}

TEST_F(ViewerRegistryTest, EverySessionOfTheProgramGetsTheUsersLanguage) {
  // A default-constructed QLocale is a copy of the current default. That default holds for the
  // whole process, so it is put back at the end for the tests that follow.
  const QLocale before;
  for (const auto& [language, name] :
       {std::pair{QLocale::NorwegianBokmal, "NORWEGIAN"}, std::pair{QLocale::English, "ENGLISH"},
        std::pair{QLocale::Swedish, "SWEDISH"}}) {
    QLocale::setDefault(QLocale(language));
    // The locale is changed first, because the session gets its language when it is made.
    std::unique_ptr<db::Session> clone = module->NewSession();
    ASSERT_TRUE(clone->isConnected());
    db::Query q(clone.get());
    // With true as second argument, current_setting gives null for a setting that does not exist,
    // and the comparison fails without an SQL error.
    q.setSql(QStringLiteral("select current_setting('oxa.nls_language', true)"));
    q.execute();
    EXPECT_EQ(q.fieldAsString(0), QString::fromLatin1(name));
    // PostgreSQL takes back a setting made in a transaction that is rolled back, so the language
    // must have been set outside the one ended here.
    clone->rollback();
    db::Query again(clone.get());
    again.setSql(QStringLiteral("select current_setting('oxa.nls_language', true)"));
    again.execute();
    EXPECT_EQ(again.fieldAsString(0), QString::fromLatin1(name)) << "a rollback keeps it";
  }
  QLocale::setDefault(before);
}

TEST_F(ViewerRegistryTest, OperationHandlersGoToEveryOperationOfTheirName) {
  struct Handler : TOxaOperationBase {
    void Execute(std::shared_ptr<IOxaOperationArguments>) override {}
  };
  auto handler = std::make_shared<Handler>();
  auto operations = module->GetMetaData()->GetOperationSystem()->GetOperations();
  ASSERT_GT(operations->Count(), 0);
  const QString name = operations->GetItem(0)->GetName();
  // Several operations may share a name, so those with the first one's name are counted before the
  // handler is given out.
  int withName = 0;
  for (int i = 0; i < operations->Count(); ++i)
    if (operations->GetItem(i)->GetName() == name) ++withName;
  EXPECT_TRUE(module->SetOperationHandler(name, handler));
  int given = 0;
  for (int i = 0; i < operations->Count(); ++i)
    if (operations->GetItem(i)->GetHandler() == handler) ++given;
  // Equal counts show that no operation of that name was passed over and that none of another name
  // got the handler.
  EXPECT_EQ(given, withName);
  EXPECT_FALSE(module->SetOperationHandler(name.toUpper() + QStringLiteral("_INGEN"), handler));
  // Only a name with a lower-case letter can show this; one already in upper case would be found.
  if (name != name.toUpper()) {
    EXPECT_FALSE(module->SetOperationHandler(name.toUpper(), handler)) << "names compare with case";
  }
}

TEST_F(ViewerRegistryTest, TheChangeNoticeAlertReachesThePostOffice) {
  struct Mailbox : IOXAMailbox {
    void ReceiveMessage(IOXAMailbox*, int, int, const QString&, TOXAPostOfficeOperation) override {}
    void ReceiveDatabaseMessage(IOXAMailbox*, int objectID, int tableID, const QString& name,
                                TOXAPostOfficeOperation op) override {
      // Object, table, name and operation number in one text, so that a single list comparison
      // covers both the content and the number of messages.
      got << QStringLiteral("%1/%2/%3/%4").arg(objectID).arg(tableID).arg(name).arg(int(op));
    }
    QStringList got;
  };
  auto mailbox = std::make_shared<Mailbox>();
  // Registered with 12, the table number in the alerts below.
  module->GetPostOffice()->RegisterMailbox(mailbox, 12);
  // The fields are object, operation, table and name: "7#update#12#Stol" arrives as object 7,
  // table 12, name Stol and operation 1, kept as "7/12/Stol/1".
  module->OracleEventEvent(nullptr, QStringLiteral("oxa_postoffice_alert"), {QStringLiteral("7#update#12#Stol")});
  // Three fields here and five in the next alert: both are dropped without an exception and
  // without a message to the mailbox.
  module->OracleEventEvent(nullptr, QStringLiteral("oxa_postoffice_alert"), {QStringLiteral("7#update#12")});
  module->OracleEventEvent(nullptr, QStringLiteral("oxa_postoffice_alert"), {QStringLiteral("7#update#12#a#b")});
  // An alert with the right number of fields but an unknown operation throws instead.
  EXPECT_THROW(module->OracleEventEvent(nullptr, QString(), {QStringLiteral("7#MERGE#12#Stol")}), Exception);
  EXPECT_EQ(mailbox->got, QStringList{QStringLiteral("7/12/Stol/1")});
  // Taken off here, so that the post office has no mailbox of this test when TearDown ends the
  // modules.
  module->GetPostOffice()->UnregisterMailbox(mailbox.get());
}

TEST_F(ViewerRegistryTest, IdleHandlersTellTheApplicationWhetherTheyAreDone) {
  // Only a running loop is idle: it ends when the handler is done.
  QEventLoop loop;
  int calls = 0;
  // Leaves done false until its third call, then ends the loop. It refers to local variables, so
  // it must be removed before the test returns.
  const TOxaHandlerId keepGoing = module->AddIdleHandler([&](QObject*, bool& done) {
    ++calls;
    done = calls >= 3;
    if (done) loop.quit();
  });
  // Does not touch done, which counts as finished. It is added last, so its answer must not hide
  // that the other handler wants another round.
  const TOxaHandlerId finished = module->AddIdleHandler([](QObject*, bool&) {});
  EXPECT_FALSE(module->ApplicationIdle());
  // The loop gives the handler that is not done another round without other events. (The limit
  // only keeps a failing test from hanging.)
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(calls, 3) << "asked again until it was done";
  module->RemoveIdleHandler(keepGoing);
  module->RemoveIdleHandler(finished);
  // Without handlers nothing is left to do, so the answer is true.
  EXPECT_TRUE(module->ApplicationIdle());
}

// Run by PackageEndTest in a process of its own, which then ends: with the viewer of the test
// package still shown (OXA_PACKAGE_END=open), or closed first.
QWidget* g_viewerLeftOpen = nullptr;

// Because of the DISABLED_ prefix gtest leaves this out of ordinary runs; it has to be asked for
// with --gtest_also_run_disabled_tests.
TEST_F(ViewerRegistryTest, DISABLED_EndsWithAViewerOfThePackage) {
  // Each way of ending connects a table of its own: the two run at the same time, and the
  // connection one makes and removes is not the other's.
  const bool leftOpen = qEnvironmentVariable("OXA_PACKAGE_END") == QStringLiteral("open");
  const int table = leftOpen ? 302 : 303;
  // The priority -1 beats a connection of the same table with 0 or more.
  connectViewer(table, QStringLiteral("TOxaTestViewerA"), kPackage, -1);
  module->LoadTableViewerConnections();
  ASSERT_EQ(viewerClass(viewerFor(table)), QStringLiteral("TOxaTestViewerA"));
  // release() takes the viewer from the fixture, which would otherwise delete it after TearDown.
  // In the other case the viewer is deleted at once, before the modules end.
  if (leftOpen) g_viewerLeftOpen = made.back().release();
  else made.clear();
}

// The administrator registers a package file in the version window: the file's version and the
// viewer classes the package registers are stored in one transaction, a viewer stored before keeps
// its row, and the program's next reading of the connections gives a table connected to the new
// viewer that viewer from the package.
class PackageRegistrationTest : public ViewerRegistryTest {
 protected:
  // The base starts the program's modules first. The control then works on a session of its own,
  // apart from the program's, and gets the test keys for signing and checking.
  void SetUp() override {
    ViewerRegistryTest::SetUp();
    m_admin = newSession();
    m_control.SetApplicationFile(QCoreApplication::applicationFilePath());
    m_control.SetSession(m_admin.get());
    useTestKeys(m_control);
  }

  // Chooses the file in the window's open dialog and clicks "Registrer pakker".
  void registerFromWindow(const QString& file) {
    TVersionControlDlg dlg(nullptr, &m_control);
    // The chooser ignores its argument and answers with the one file, so no file dialog opens. It
    // refers to the parameter, which outlives the dialog.
    dlg.SetFileChooser([&](const QString&) { return QStringList{QDir(OxaPackageDirectory()).filePath(file)}; });
    dlg.show();
    // A failure here leaves only this helper; the calling test goes on and fails at its check of
    // the messages.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The button is on the second page, which must be in front for the click to reach it.
    dlg.Pages()->setCurrentIndex(1);
    QTest::mouseClick(dlg.RegisterPackagesButton(), Qt::LeftButton);
    // The window answers again after the error.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.RegisterPackagesButton()->isEnabled());
    dlg.reject();
  }

  // Declared before the control, which holds a bare pointer to it: members are destroyed in
  // reverse order, so the session outlives the control.
  std::unique_ptr<db::Session> m_admin;
  TOxaModuleVersionControl m_control;
};

TEST_F(PackageRegistrationTest, TheRegisteredViewersAreThereAndGiveTheirTableTheViewerAtTheNextLoad) {
  const QString package = QStringLiteral("OXAREGISTRERINGTEST.SO");
  // Queued before anything is stored, so the rows are removed also when a check below fails.
  cleanup << QStringLiteral("delete from oxa_metadata.app__viewer where viewer_namn in ('TOxaRegistreringA', "
                            "'TOxaRegistreringB')")
          << QStringLiteral("delete from oxa_metadata.app__pakke where pakke_id = '%1'").arg(package);
  // The second viewer was stored before, with a priority of its own.
  adminExec(
      QStringLiteral("insert into oxa_metadata.app__viewer (viewer_namn, prioritet) values ('TOxaRegistreringB', 7)"));

  registerFromWindow(QStringLiteral("OXARegistreringTest.so"));
  // The whole list is compared, so a further message box, from the start-up as well, would fail
  // the test.
  EXPECT_EQ(messages, QStringList{QStringLiteral("Registrering av moduler er utført")});
  // Procedure, folder and versions in one text. The versions are joined with commas, so a second
  // stored version would show; one is expected, 1 << 48 = 281474976710656.
  EXPECT_EQ(adminValue(QStringLiteral(
                           "select reg_prosedyre || ' ' || katalog || ' ' || (select string_agg(versjon::text, ',') "
                           "from oxa_metadata.app__pakke_versjonar v where v.pakke_id = p.pakke_id) "
                           "from oxa_metadata.app__pakke p where pakke_id = '%1'")
                           .arg(package)),
            QStringLiteral("RegisterPackage {app} %1").arg(qint64(1) << 48));
  // The left join keeps viewers without a package, shown as "-". The new A has priority 1 and the
  // package; B keeps its 7 and gets no package. The underscore in the pattern stands for exactly
  // one character, so the TOxaRegistreringFeil names do not match.
  EXPECT_EQ(adminValue(QStringLiteral("select string_agg(v.viewer_id || ' ' || v.prioritet || ' ' || "
                                      "coalesce(p.pakke_id, '-'), ', ' order by v.viewer_id) "
                                      "from oxa_metadata.app__viewer v left join oxa_metadata.app__viewer_pakke p "
                                      "on p.viewer_id = v.viewer_id where v.viewer_namn like 'TOxaRegistrering_'")),
            QStringLiteral("TOxaRegistreringA 1 %1, TOxaRegistreringB 7 -").arg(package));

  // The administrator connects a table to the new viewer; the program reads the connections anew.
  adminExec(QStringLiteral("insert into oxa_metadata.app__viewer_tabell (viewer_id, tabell_id) "
                           "values ('TOxaRegistreringA', 205)"));
  module->LoadTableViewerConnections();
  IOXAObjectViewer* viewer = viewerFor(205);
  // The registered name is TOxaRegistreringA, but the control the package makes for it is of class
  // TOxaTestViewerA.
  EXPECT_EQ(viewerClass(viewer), QStringLiteral("TOxaTestViewerA"));
  EXPECT_GE(OxaLoadablePackageList()->FindByName(package), 0);
  EXPECT_EQ(reportsOf(package), 0) << reports.join(u'\n').toStdString();
}

TEST_F(PackageRegistrationTest, APackageWhoseViewersCannotBeStoredLeavesNothingAndSaysWhy) {
  const QString package = QStringLiteral("OXAREGISTRERINGFEIL.SO");
  cleanup << QStringLiteral("delete from oxa_metadata.app__viewer where viewer_namn like 'TOxaRegistreringFeil%'")
          << QStringLiteral("delete from oxa_metadata.app__pakke where pakke_id = '%1'").arg(package);

  registerFromWindow(QStringLiteral("OXARegistreringFeil.so"));
  // Must stop the test, because the first message is read next.
  ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(
      messages[0].startsWith(QStringLiteral("Kan ikke registrere framvisarane i pakken [OXARegistreringFeil.so]: ")))
      << messages[0].toStdString();
  // The sum of three counts is 0 only when package, versions and viewers are all absent, so what
  // was stored before the failure has been taken back too.
  EXPECT_EQ(adminValue(
                QStringLiteral("select (select count(*) from oxa_metadata.app__pakke where pakke_id = '%1') + "
                               "(select count(*) from oxa_metadata.app__pakke_versjonar where pakke_id = '%1') + "
                               "(select count(*) from oxa_metadata.app__viewer where viewer_namn like "
                               "'TOxaRegistreringFeil%')")
                    .arg(package)),
            QStringLiteral("0"));
}

}  // namespace
}  // namespace oxa::test
