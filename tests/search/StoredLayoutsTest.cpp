/*
 * Drives the field layout manager against its database table: layouts are saved, read back, listed
 * and deleted, while other connections look at the rows or change them directly. SetUp prepares a
 * controller, activates it and takes the manager from it. A test then hands the manager info
 * objects, which carry the id back after the first save. The names start with a prefix of the
 * test's own, and TearDown removes the rows by that prefix.
 */
#include "QuerySystemTestSupport.h"

#include "DbTestSupport.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "OXA_MetaData_Layouts.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "db/Query.h"

#include <gtest/gtest.h>

using namespace oxa;
using oxa::test::demoModel;
using oxa::test::errorOf;

namespace {

// A controller on a session of its own, with the example application loaded; each test works on a
// table id of its own so that tests running side by side do not see each other's layouts.
class StoredLayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demoModel();  // starts the modules
    // The package object outlives a single test, so it is made only if no earlier test in the
    // process has done so.
    if (!PackageMetaDataPakke()) InitOXA_Package_MetaData_Pakke();
    InitOXA_DOAMetaControllerLayouts();
    session = oxa::test::newSession();
    controller = std::make_unique<TOXA_DOAMetaController>();
    controller->ApplicationID = 10;
    controller->Session = session.get();
    controller->GenericOperationsPackage = new TOxaOraclePackage(controller.get());
    // Activated last, when application, session and package are in place; the manager is fetched
    // from the active controller.
    controller->SetActive(true);
    manager = controller->GetFieldLayoutManager();
    ASSERT_NE(manager, nullptr);
    tableID = demoModel().ting->TABELL_ID();
  }
  void TearDown() override {
    // QString::arg replaces %1 and leaves the two percent signs as they are: a prefix lay7 gives
    // like 'lay7%%', which matches the same names as a single percent sign would.
    oxa::test::adminExec(
        QStringLiteral("delete from oxa_metadata.skjema__felt_oppsett where navn like '%1%%'").arg(prefix));
  }
  std::shared_ptr<IOxaMetaData_FieldLayoutInfo> newInfo(const QString& name) {
    auto info = std::make_shared<TOxaMetaData_FieldLayoutInfo>();
    info->SetName(prefix + name);
    info->SetTableID(tableID);
    // Holds both kinds of quotes and an entity, so the comparison after loading shows that the
    // text is stored exactly as given, neither unescaped nor cut at a quote.
    info->SetContent(QStringLiteral("<Layout><Field Name=\"NAVN\" Caption='Navn &amp; \"ting\"'/></Layout>"));
    info->SetShowAll(false);
    info->SetSorting(QStringLiteral(".NONE."));
    return info;
  }
  QString prefix = oxa::test::uniqueName(QStringLiteral("lay"));
  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  std::shared_ptr<IOxaMetaData_FieldLayoutManager> manager;
  int tableID = 0;
};

TEST_F(StoredLayoutsTest, SaveInsertsThenUpdatesAndReadsBack) {
  // The apostrophes would end an SQL literal that was not escaped, and the guillemets test
  // characters outside ASCII.
  auto info = newInfo(QStringLiteral(" O'Brien's «utvalg»"));
  manager->SaveLayoutInfo(info);
  const int id = info->GetID();
  EXPECT_GT(id, 0) << "a new layout takes the next sequence value";
  auto other = oxa::test::newSession();
  EXPECT_EQ(oxa::test::firstColumn(
                *other, QStringLiteral("select navn from oxa_metadata.skjema__felt_oppsett where felt_oppsett_id = %1")
                            .arg(id)),
            QStringList{info->GetName()})
      << "the save is committed on a connection of its own";

  std::shared_ptr<IOxaMetaData_FieldLayoutInfo> loaded;
  manager->LoadLayoutInfo(id, loaded);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetID(), id);
  EXPECT_EQ(loaded->GetTableID(), tableID);
  EXPECT_EQ(loaded->GetName(), info->GetName());
  EXPECT_EQ(loaded->GetContent(), info->GetContent());
  EXPECT_FALSE(loaded->GetShowAll());
  EXPECT_EQ(loaded->GetSorting(), QStringLiteral(".NONE."));

  info->SetName(prefix + QStringLiteral(" nytt navn"));
  info->SetShowAll(true);
  manager->SaveLayoutInfo(info);
  EXPECT_EQ(info->GetID(), id) << "saving again updates the same row";
  manager->LoadLayoutInfo(id, loaded);
  EXPECT_EQ(loaded->GetName(), prefix + QStringLiteral(" nytt navn"));
  EXPECT_TRUE(loaded->GetShowAll());

  QStringList names;
  // Both lists start with one entry, so the number reported must equal the growth of the list
  // (size less one), and an id and its name must still share an index.
  QList<int> ids{-1};
  names << QStringLiteral("før");
  // Other tests of this database store layouts of the same table meanwhile: the answer is what
  // was added to the lists, not a count taken at another moment.
  const int listed = manager->ListLayouts(tableID, names, ids);
  EXPECT_EQ(listed, ids.size() - 1);
  EXPECT_EQ(names.size(), ids.size());
  EXPECT_EQ(names.first(), QStringLiteral("før")) << "the list is not cleared";
  EXPECT_TRUE(ids.contains(id));
  EXPECT_EQ(names[ids.indexOf(id)], prefix + QStringLiteral(" nytt navn"));

  manager->DeleteLayout(id);
  // LayoutExists is asked of the concrete manager class, because the pointer held here is the
  // interface.
  EXPECT_FALSE(dynamic_cast<TOxaMetaData_OracleFieldLayoutManager*>(manager.get())->LayoutExists(id));
  EXPECT_EQ(errorOf([&] { manager->DeleteLayout(id); }),
            QStringLiteral("Ble bedt om å slette layout med ID=%1, men ingen slik layout finnes i databasen. Derfor "
                           "ingenting slettet.")
                .arg(id));
}

TEST_F(StoredLayoutsTest, NullsReadAsShowAllAndKeySortingAndMissingRowsAsEmpty) {
  auto info = newInfo(QStringLiteral("nulls"));
  manager->SaveLayoutInfo(info);
  // Written directly to the row, because the info object always carries a value for both columns;
  // loading must then supply the defaults.
  oxa::test::adminExec(QStringLiteral("update oxa_metadata.skjema__felt_oppsett set vis_alle = null, sortering = null "
                                      "where felt_oppsett_id = %1")
                           .arg(info->GetID()));
  std::shared_ptr<IOxaMetaData_FieldLayoutInfo> loaded;
  manager->LoadLayoutInfo(info->GetID(), loaded);
  EXPECT_TRUE(loaded->GetShowAll());
  EXPECT_EQ(loaded->GetSorting(), QStringLiteral(".PK."));

  // The pointer still holds the layout just read. A missing row must leave an info object with
  // defaults in it, not null and not the earlier values.
  manager->LoadLayoutInfo(987654321, loaded);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetTableID(), 0);
  EXPECT_TRUE(loaded->GetName().isEmpty());
  EXPECT_TRUE(loaded->GetShowAll());
  EXPECT_EQ(loaded->GetSorting(), QStringLiteral(".PK."));

  QStringList names;
  QList<int> ids;
  EXPECT_EQ(manager->ListLayouts(987654, names, ids), 0);
  EXPECT_TRUE(names.isEmpty());

  // An id given but without a row is kept for the new row.
  auto again = newInfo(QStringLiteral("gjenbrukt"));
  // Far above the id just taken, so that no row is expected there; the save must then insert under
  // this id and not draw a new one.
  const int reused = info->GetID() + 100000;
  again->SetID(reused);
  manager->SaveLayoutInfo(again);
  EXPECT_EQ(again->GetID(), reused);
  manager->LoadLayoutInfo(reused, loaded);
  EXPECT_EQ(loaded->GetName(), prefix + QStringLiteral("gjenbrukt"));
}

}  // namespace
