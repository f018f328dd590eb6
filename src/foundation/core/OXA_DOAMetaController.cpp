/*
 * Loads table metadata over a session and builds on it: statements for reading a table, field
 * layouts, and the merging of entities through a server-side package. Activation loads the
 * metadata first and then prepares GenericOperationsPackage, which the package wrapper shares.
 * ExecuteMergeEntities lends the wrapper's package the caller's session for one call. The maker of
 * layout managers is shared by all controllers and has to be set before a layout manager is asked
 * for.
 */
#include "OXA_DOAMetaController.h"

#include "D_Oxa_MetaData.h"
#include "L1DOA_Imp.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QCoreApplication>

namespace oxa {

namespace {
// A static local is created at first use, so the maker can be set during static initialisation of
// another unit as well.
TOxaFieldLayoutManagerMaker& LayoutManagerMaker() {
  static TOxaFieldLayoutManagerMaker maker;
  return maker;
}
}  // namespace

void SetFieldLayoutManagerMaker(TOxaFieldLayoutManagerMaker maker) { LayoutManagerMaker() = std::move(maker); }

std::shared_ptr<IOxaMetaData_FieldLayoutManager> TOXA_DOAMetaController::CreateFieldLayoutManager() {
  // An empty maker, the state until SetFieldLayoutManagerMaker is called, ends here instead of in
  // a call to an empty function.
  if (!LayoutManagerMaker()) RaiseNotCompletelyImplemented(ClassName(), QStringLiteral("CreateFieldLayoutManager"));
  return LayoutManagerMaker()(this);
}

void TOXA_DOAMetaController::InitMetaDataModule(TdmOxaMetadata* module) {
  OXA_ASSERT(module && module == TdmOxaMetadata::Instance());
  OXA_ASSERT(Session);
  module->FillTableImageLists(Session, GetMetaData().get());
}

void TOXA_DOAMetaController::InternalActivate() {
  OXA_ASSERT(Session);
  LoadMetaData(std::make_shared<TOXADatabaseConnection>(Session, false));
  InternalPackageSetup();
}

void TOXA_DOAMetaController::InternalPackageSetup() {
  if (!GenericOperationsPackage)
    RaiseInternalError(QStringLiteral("Mangler GenericOperationsPackage."),
                       ClassName() + QStringLiteral(".InternalPackageSetup"));
  // The wrapper may be absent at this point; ExecuteMergeEntities fills in a package that is still
  // missing.
  if (auto* wrapper = PackageMetaDataPakke()) wrapper->OraclePackage = GenericOperationsPackage;
  // A name set beforehand is kept; only an empty one gets this default.
  if (GenericOperationsPackage->PackageName.isEmpty())
    GenericOperationsPackage->PackageName = QStringLiteral("OXA_METADATA.METODER");
  GenericOperationsPackage->PositionalParameters = true;
}

void TOXA_DOAMetaController::RunSessionInitializationStatements(db::Session* session) {
  OXA_ASSERT(session);
  auto wait = TOxaWaitManager::CreateWait();
  // Runs in list order, each statement in a query of its own; one that raises keeps the rest from
  // running.
  for (const auto& statement : SessionInitializationStatements) {
    db::Query q(session);
    q.setSql(statement);
    q.execute();
  }
}

// The data set is returned with its statement set but not opened, and without a session;
// AssignSessionTo can supply one. Without ownedByApplication it has no parent and the caller must
// delete it.
db::DataSet* TOXA_DOAMetaController::GetOpenDatasetFor(TOxaMetaData_Table* table, bool ownedByApplication) {
  OXA_ASSERT(table);
  auto* dataSet = new db::DataSet(ownedByApplication ? QCoreApplication::instance() : nullptr);
  dataSet->setQueryAllRecords(false);
  // Rows are known by their primary key; ROWID stands for it, as text.
  const QString name = table->NAVN();
  // A missing key or one of several columns gives a null of type text, so the ROWID column exists
  // with the same type in each case.
  const QString key = table->HasPrimaryKey() && table->GetPrimaryKey().FieldCount() == 1
                          ? name + QLatin1Char('.') + table->GetPrimaryKey().FieldName(0) + QStringLiteral("::text")
                          : QStringLiteral("NULL::text");
  // For table KUNDE with the single key ID this becomes SELECT KUNDE.ID::text AS ROWID, KUNDE.*
  // FROM KUNDE.
  dataSet->setSql(QStringLiteral("SELECT %1 AS ROWID, %2.* FROM %2").arg(key, name));
  return dataSet;
}

void TOXA_DOAMetaController::ExecuteMergeEntities(const std::shared_ptr<IOxaDBServices>& services, int tableID,
                                                  const QStringList& keys, const QString& destination) {
  OXA_ASSERT(services && PackageMetaDataPakke());
  OXA_ASSERT(GetMetaData());
  auto* table = GetMetaData()->FindTableByID(tableID);
  OXA_ASSERT(table);
  if (table->SKJEMA().isEmpty())
    RaiseInternalError(QStringLiteral("Table.Schemaname egenskapen må være satt før kall."),
                       ClassName() + QStringLiteral("ExecuteMergeEntities"));
  auto* wrapper = PackageMetaDataPakke();
  if (!wrapper->OraclePackage) wrapper->OraclePackage = GenericOperationsPackage;
  OXA_ASSERT(wrapper->OraclePackage);
  if (wrapper->OraclePackage->PackageName.isEmpty()) wrapper->OraclePackage->PackageName = QStringLiteral("METODER");
  // The merge runs in the caller's transaction, on the caller's session.
  db::Session* remembered = wrapper->OraclePackage->Session;
  wrapper->OraclePackage->Session = MustGetDBSession(services.get());
  // Puts the package's former session back on leaving the method, also when the merge raises;
  // otherwise the shared package would go on pointing at a session that may be closed or freed.
  struct Restore {
    TOxaOraclePackage* package;
    db::Session* session;
    ~Restore() { package->Session = session; }
  } restore{wrapper->OraclePackage, remembered};
  // The keys travel as an array: a key may hold any character, a "#" or blanks included.
  auto wait = TOxaWaitManager::CreateWait();
  wrapper->MergeEntities(table->SKJEMA(), tableID, keys, destination);
}

void TOXA_DOAMetaController::AssignSessionTo(db::DataSet* dataSet) {
  OXA_ASSERT(dataSet);
  dataSet->setSession(Session);
}

}  // namespace oxa
