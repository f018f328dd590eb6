#pragma once
// A meta controller on all tables of the test database, as the object viewers of
// photo cards have it, with its database services.

#include "QuerySystemTestSupport.h"

#include "DbTestSupport.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_MetaData.h"
#include "OXA_Package_MetaData_Pakke.h"

#include <gtest/gtest.h>

namespace oxa::test {

class PhotoControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demoModel();  // starts the modules
    if (!PackageMetaDataPakke()) InitOXA_Package_MetaData_Pakke();
    notices.clear();
    SetMetaDataNoticeSink([this](const QString& text) { notices << text; });
    session = newSession();
    controller = std::make_unique<TOXA_DOAMetaController>();
    controller->ApplicationID = -1;  // every table of the database
    controller->Session = session.get();
    controller->GenericOperationsPackage = new TOxaOraclePackage(controller.get());
    controller->SetActive(true);
    services = controller->GetDBServices();
  }
  void TearDown() override {
    services.reset();
    controller.reset();
    session.reset();
    SetMetaDataNoticeSink([](const QString&) {});
  }
  TOxaMetaData_Table* table(const char* name) {
    return controller->GetMetaData()->FindTableByName(QString::fromLatin1(name), QStringLiteral("FOTO"));
  }
  // A set-up of the type (1: photo cards) with this XML, under a name of this test; answers its id.
  int storeSetup(const QString& xml, int typeID = 1) {
    const int id = int(
        services->SelectInteger(QStringLiteral("select nextval('oxa_metadata.kopi_oppsett__oppsett_seq')"), 0));
    adminExec(
        QStringLiteral("insert into oxa_metadata.kopi_oppsett__oppsett (kopi_oppsett_id, type_id, navn, "
                       "kopi_oppsett_innhold) values (%1, %4, '%2', %3)")
            .arg(id)
            .arg(uniqueName(QStringLiteral("oppsett")))
            .arg(xml.isNull() ? QStringLiteral("null") : QStringLiteral("'") + QString(xml).replace("'", "''") + "'")
            .arg(typeID));
    madeSetups << id;
    return id;
  }
  void dropSetups() {
    for (int id : madeSetups)
      adminExec(QStringLiteral("delete from oxa_metadata.kopi_oppsett__oppsett where kopi_oppsett_id = %1").arg(id));
    madeSetups.clear();
  }

  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  std::shared_ptr<IOxaDBServices> services;
  QStringList notices;
  QList<int> madeSetups;
};

}  // namespace oxa::test
