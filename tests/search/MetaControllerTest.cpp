// The meta controller on the demo database: activation, browse requests through the GUI
// controller, object browsing, saved lists, merging rows, and the interfaced adapter.
#include "QuerySystemTestSupport.h"

#include "DbTestSupport.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOABasis.h"
#include "OXA_GUIController.h"
#include "OXA_InterfacedMetaController.h"
#include "OXA_ObjectLists.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "db/DataSet.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Runs a real meta controller against the demo database, with recorders in place of the windows it
// would open. A browse request goes from the controller to its GUI controller, which gives it to
// an assigned handler or else to the global browse implementation, here one that notes the
// arguments. SetUp leaves the controller inactive, so a test that needs tables must activate it
// first. The browse implementation and the notice sink are global state, which TearDown puts back
// after each test.
class RecordingBrowser final : public IOXAObjectViewerBrowser_WithViewObjectMethod {
 public:
  bool NextObject(bool) override { return false; }
  bool PreviousObject(bool) override { return false; }
  void BrowseObjects(const QStringList&) override {}
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return nullptr; }
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override {
    viewed << key;
    lastArgument = argument;
  }
  QStringList viewed;
  // Kept so that a test can see which argument arrived when the caller gave none.
  std::shared_ptr<IOXAObjectViewerArgument> lastArgument;
};

// Takes the place of the window layer. Without a browser set, the request returns with none, which
// is the error case for BrowseObject.
class RecordingImplementation final : public IOxaStandardBrowseImplementation {
 public:
  void BrowseTable(TOXA_MetaController* controller, const std::shared_ptr<IOxaBrowseTableArguments>& args) override {
    browsed << args;
    // The answer travels back inside the arguments, where BrowseObject finds the browser to show
    // its object in.
    if (browser) args->SetBrowser(browser);
  }
  void ShowList(TOXA_MetaController*, IOxaDBList* list) override { lists << list; }
  QList<std::shared_ptr<IOxaBrowseTableArguments>> browsed;
  // Plain pointers to lists owned by the caller: good for counting, but not to be followed once
  // the test's list is gone.
  QList<IOxaDBList*> lists;
  std::shared_ptr<RecordingBrowser> browser;
};

// A list of table 12, TING in the demo model. The name is what counts here, since the notice to
// the user quotes it.
class NamedList final : public IOxaDBList {
 public:
  QString GetComment() override { return {}; }
  int GetListID() override { return 1; }
  QString GetName() override { return QStringLiteral("Mine ting"); }
  QString GetQueryText() override { return {}; }
  int GetTableID() override { return 12; }
  quint8 GetListKind() override { return 0; }
  bool IsWritable() override { return false; }
  std::shared_ptr<IOxaTableObjectIterator> GetIterator() override { return nullptr; }
  QString GetObjectIDsSQLQuery() override { return {}; }
  void SetQueryText(const QString&) override {}
  void RemoveObjects(int, const QStringList&) override {}
  void AddObjects(int, const QStringList&, QStringList*) override {}
};

class MetaControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demoModel();  // starts the modules
    // The package object outlives a single test, so it is made only when absent.
    if (!PackageMetaDataPakke()) InitOXA_Package_MetaData_Pakke();
    session = newSession();
    controller = std::make_unique<TOXA_DOAMetaController>();
    controller->ApplicationID = 10;
    controller->Session = session.get();
    package = new TOxaOraclePackage(controller.get());
    controller->GenericOperationsPackage = package;
    gui = new TOXAStandardGUIController(controller.get());
    // The two controllers must know each other: the request goes out through GUIController and
    // needs MetaController on the way. Dropping either link raises an error of its own.
    gui->MetaController = controller.get();
    controller->GUIController = gui;
    implementation = std::make_shared<RecordingImplementation>();
    // The function returns a reference to the global pointer, so this assignment installs the
    // recorder for the whole program.
    StandardBrowseImplementation() = implementation;
    notices.clear();
    // The sink captures this fixture and must not outlive it; TearDown replaces it with one that
    // ignores the text.
    SetMetaDataNoticeSink([this](const QString& text) { notices << text; });
  }
  void TearDown() override {
    StandardBrowseImplementation().reset();
    SetMetaDataNoticeSink([](const QString&) {});
  }
  // Searches the loaded model in schema EKS, so the controller must have been opened or activated
  // before.
  TOxaMetaData_Table* table(const char* name) {
    return controller->GetMetaData()->FindTableByName(QString::fromLatin1(name), QStringLiteral("EKS"));
  }
  std::unique_ptr<db::Session> session;
  // Declared after session and therefore destroyed before it, so the session pointer the
  // controller holds stays valid during its destruction.
  std::unique_ptr<TOXA_DOAMetaController> controller;
  TOxaOraclePackage* package = nullptr;
  TOXAStandardGUIController* gui = nullptr;
  std::shared_ptr<RecordingImplementation> implementation;
  QStringList notices;
};

// Constructing a controller is enough to make it the global one; the newer one here is never
// activated.
TEST_F(MetaControllerTest, TheNewestControllerIsTheGlobalOne) {
  EXPECT_EQ(GlobalMetaController(), controller.get());
  TOXA_DOAMetaController newer;
  EXPECT_EQ(GlobalMetaController(), &newer);
}

// A second activation while active keeps the same model. Turning the controller off and on builds
// a new one, so pointers into the old model should not be carried across.
TEST_F(MetaControllerTest, ActivationLoadsTheModelOnceUntilDeactivated) {
  controller->SetActive(true);
  auto first = controller->GetMetaData();
  ASSERT_TRUE(first);
  EXPECT_TRUE(table("TING"));
  EXPECT_EQ(package->PackageName, QStringLiteral("OXA_METADATA.METODER"));
  EXPECT_EQ(PackageMetaDataPakke()->OraclePackage, package);
  controller->SetActive(true);
  EXPECT_EQ(controller->GetMetaData(), first);
  controller->SetActive(false);
  controller->SetActive(true);
  EXPECT_NE(controller->GetMetaData(), first);
}

// The model is loaded before the package is checked, so the error leaves a readable model behind
// while the controller stays inactive.
TEST_F(MetaControllerTest, WithoutPackageTheModelLoadsButStaysInactive) {
  controller->GenericOperationsPackage = nullptr;
  EXPECT_TRUE(
      errorOf([&] { controller->SetActive(true); }).contains(QStringLiteral("Mangler GenericOperationsPackage.")));
  EXPECT_FALSE(controller->GetActive());
  EXPECT_TRUE(controller->GetMetaData());
}

TEST_F(MetaControllerTest, BrowseRequestsGetAClonedSessionUnlessTheyBringOne) {
  controller->Open();
  auto* ting = table("TING");
  // The null second argument means the request brings no database services; the controller then
  // puts a clone into this same object, where the test reads it afterwards.
  auto args = std::make_shared<TOxaBrowseTableArguments>(ting, nullptr);
  controller->BrowseTable(args);
  ASSERT_EQ(implementation->browsed.size(), 1);
  auto cloned = args->GetDBServices();
  ASSERT_TRUE(cloned);
  EXPECT_NE(cloned, controller->GetDBServices());
  EXPECT_EQ(cloned->SelectInteger(QStringLiteral("select count(*) from eks.ting where ting_id = 1"), 0), 1);
  // Different objects could still share one connection, so the backend process numbers on the
  // server are compared as well.
  EXPECT_NE(cloned->SelectInteger(QStringLiteral("select pg_backend_pid()"), 0),
            controller->GetDBServices()->SelectInteger(QStringLiteral("select pg_backend_pid()"), 0))
      << "a session of its own";

  auto own = controller->GetDBServices();
  // Services that come with the request are kept as the same object, with no clone made.
  auto withServices = std::make_shared<TOxaBrowseTableArguments>(ting, own);
  controller->BrowseTable(withServices);
  EXPECT_EQ(withServices->GetDBServices(), own);

  // An assigned handler takes every request.
  int handled = 0;
  gui->OnBrowseTable = [&](const std::shared_ptr<IOxaBrowseTableArguments>&) { ++handled; };
  controller->BrowseTableByName(QStringLiteral("TING"), QStringLiteral("EKS"));
  EXPECT_EQ(handled, 1);
  // Still the two requests from above: the third went to the handler alone.
  EXPECT_EQ(implementation->browsed.size(), 2);
}

// Parts are removed from the inside out and not put back. At the end all three are missing, yet
// the error names the GUI controller, which shows that it is checked first, then its link back,
// then the browse implementation.
TEST_F(MetaControllerTest, MissingPartsRaiseTheirErrors) {
  controller->Open();
  EXPECT_TRUE(errorOf([&] {
                controller->BrowseTableByName(QStringLiteral("INGEN"), QStringLiteral("EKS"));
              }).contains(QStringLiteral("Klarte ikke finne tabell med navn: INGEN")));
  StandardBrowseImplementation().reset();
  EXPECT_EQ(errorOf([&] { controller->BrowseTableByName(QStringLiteral("TING"), QStringLiteral("EKS")); }), QString())
      << "without the browse implementation a request does nothing";
  gui->MetaController = nullptr;
  EXPECT_TRUE(errorOf([&] {
                controller->BrowseTableByName(QStringLiteral("TING"), QStringLiteral("EKS"));
              }).contains(QStringLiteral("GUIControlleren mangler MetaController")));
  controller->GUIController = nullptr;
  EXPECT_TRUE(errorOf([&] {
                controller->BrowseTableByName(QStringLiteral("TING"), QStringLiteral("EKS"));
              }).contains(QStringLiteral("MetaControlleren mangler GUIController")));
}

// BrowseObject first makes a table request and then asks the browser it got back to view the key.
// The first call gets no browser and fails; the second sends key 7 on.
TEST_F(MetaControllerTest, BrowseObjectNeedsABrowserThatViewsObjects) {
  controller->Open();
  EXPECT_TRUE(errorOf([&] {
                controller->BrowseObject(table("EIER"), QStringLiteral("3"), nullptr);
              }).contains(QStringLiteral("IOXAObjectViewerBrowser_WithViewObjectMethod, men det gjør den ikke.")));
  implementation->browser = std::make_shared<RecordingBrowser>();
  controller->BrowseObject(table("TING"), QStringLiteral("7"), nullptr);
  EXPECT_EQ(implementation->browser->viewed, QStringList{QStringLiteral("7")});
  EXPECT_TRUE(implementation->browser->lastArgument) << "a default argument";
}

// Without the implementation a list gives a notice, whereas a table request passes silently.
// Comparing the whole notice list also proves that the first ShowList said nothing.
TEST_F(MetaControllerTest, ListsGoToTheImplementationOrTellTheUser) {
  controller->Open();
  NamedList list;
  controller->ShowList(&list);
  ASSERT_EQ(implementation->lists.size(), 1);
  StandardBrowseImplementation().reset();
  controller->ShowList(&list);
  EXPECT_EQ(notices, QStringList{QStringLiteral("Kunne ikke vise lista: Mine ting\r\n\r\nDu må inkludere "
                                                "OXA_StandardBrowseImplementation i prosjektet ditt!")});
}

TEST_F(MetaControllerTest, MergeRunsInTheCallersTransaction) {
  controller->Open();
  // A connection of its own is needed: in the controller's session the uncommitted merge would be
  // visible, and the later check that two things still belong to 12 and 13 would fail. Table 40 is
  // the owners' table.
  auto services = controller->GetDBServices()->CloneConnection();
  // Owners 12 and 13 merge into 11: their things then belong to 11.
  controller->ExecuteMergeEntities(services, 40, {QStringLiteral("12"), QStringLiteral("13")}, QStringLiteral("11"));
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select count(*) from eks.ting where eier_id in (12, 13)"), -1), 0);
  EXPECT_EQ(package->Session, nullptr) << "the package's own session is given back";
  EXPECT_EQ(controller->GetDBServices()->SelectInteger(
                QStringLiteral("select count(*) from eks.ting where eier_id in (12, 13)"), -1),
            2)
      << "not committed";
  // Undoes the merge, so the things of owners 12 and 13 are unchanged for other tests.
  services->Rollback();
}

TEST_F(MetaControllerTest, OpenDatasetForATableSelectsTheKeyAsRowId) {
  controller->Open();
  // The caller owns the returned data set. Its SQL gives the key twice, first as text under the
  // name ROWID and then among the table's own columns.
  std::unique_ptr<db::DataSet> dataSet(controller->GetOpenDatasetFor(table("TING"), false));
  EXPECT_EQ(dataSet->sql(), QStringLiteral("SELECT EKS.TING.TING_ID::text AS ROWID, EKS.TING.* FROM EKS.TING"));
  // This hands over the controller's own session, not a clone as browse requests get.
  controller->AssignSessionTo(dataSet.get());
  EXPECT_EQ(dataSet->session(), session.get());
}

TEST_F(MetaControllerTest, TableIconListsAreFilledOnce) {
  controller->Open();
  auto* small = controller->GetSmallTableImages();
  ASSERT_TRUE(small);
  EXPECT_EQ(controller->GetImageList(), small);
  ASSERT_TRUE(controller->GetLargeTableImages());
  EXPECT_NE(controller->GetLargeTableImages(), small);
  // Asked for again after the large list was fetched, the small list is still the same object, so
  // pointers to it held by widgets stay good.
  EXPECT_EQ(controller->GetSmallTableImages(), small);
}

// Asking for the controller is allowed while none is set and gives null, but GetActive raises.
// Once a controller is set, activation, the GUI controller and browse requests pass through to it.
TEST_F(MetaControllerTest, TheInterfacedAdapterForwardsOnlyWithAController) {
  auto adapter = CreateInterfacedMetaController();
  EXPECT_EQ(adapter->GetMetaController(), nullptr);
  EXPECT_TRUE(errorOf([&] { adapter->GetActive(); }).contains(QStringLiteral("Ingen MetaController tilordna")));
  adapter->SetMetaController(controller.get());
  // GetImageList raises even with a controller set, although the controller itself answers that
  // call.
  EXPECT_TRUE(
      errorOf([&] {
        adapter->GetImageList();
      }).contains(QStringLiteral("Egenskapen skal ikke brukes. Kontakt programleverandør for oppgradert versjon")));
  adapter->SetActive(true);
  EXPECT_TRUE(adapter->GetActive());
  // A second GUI controller with a counting handler shows that the adapter's setter reaches the
  // real controller: the request for EIER lands here and not in gui.
  auto* other = new TOXAStandardGUIController(controller.get());
  other->MetaController = controller.get();
  int handled = 0;
  other->OnBrowseTable = [&](const std::shared_ptr<IOxaBrowseTableArguments>&) { ++handled; };
  adapter->SetGUIController(other);
  EXPECT_EQ(adapter->GetGUIController(), other);
  adapter->BrowseTableByName(QStringLiteral("EIER"), QStringLiteral("EKS"));
  EXPECT_EQ(handled, 1);
  // The counting handler takes this request too but sets no browser, so the controller's error
  // comes out through the adapter.
  EXPECT_TRUE(errorOf([&] {
                adapter->BrowseObject(table("EIER"), QStringLiteral("1"), nullptr);
              }).contains(QStringLiteral("men det gjør den ikke.")));
}

}  // namespace
