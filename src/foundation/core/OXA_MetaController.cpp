/*
 * Keeps the metadata model of one application and turns browse requests into argument objects for
 * the GUI controller. LoadMetaData comes first, since the lookup by name, the connection and the
 * database services here assert on the model. The ways of browsing meet in BrowseTable;
 * BrowseObject then works on the browser that comes back in the arguments. Table icons are fetched
 * apart from this, at the first request.
 */
#include "OXA_MetaController.h"

#include "D_Oxa_MetaData.h"
#include "L1DOA.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_SessionPool.h"

#include <QtCore/QCoreApplication>

namespace oxa {

namespace {

// Guarded, so that a destroyed controller is not handed out.
QPointer<TOXA_MetaController> g_globalMetaController;

// The model reads over the session of the connection and hands out the connection as its
// database services.
class TOxaConnectionMetaData final : public IOxaMetaDataConnection {
 public:
  explicit TOxaConnectionMetaData(std::shared_ptr<IOXADatabaseConnection> connection)
      : m_connection(std::move(connection)), m_rows(CreateMetaDataConnection(m_connection->GetSession())) {}
  std::unique_ptr<IOxaMetaDataRows> OpenRows(const QString& sql) override { return m_rows->OpenRows(sql); }
  void ReadAhead(const QStringList& sqls) override { m_rows->ReadAhead(sqls); }
  void ForgetReadsAhead() override { m_rows->ForgetReadsAhead(); }
  void ExecuteSQL(const QString& sql) override { m_rows->ExecuteSQL(sql); }
  qint64 SelectInteger(const QString& sql, qint64 defaultValue) override {
    return m_rows->SelectInteger(sql, defaultValue);
  }
  QString SelectString(const QString& sql, const QString& defaultValue) override {
    return m_rows->SelectString(sql, defaultValue);
  }
  db::Session* GetSession() override { return m_connection->GetSession(); }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_connection; }
  std::shared_ptr<IOXADatabaseConnection> GetDatabaseConnection() override { return m_connection; }

 private:
  // Must stay declared before m_rows: members are initialised in declaration order, and m_rows is
  // made from this connection's session.
  std::shared_ptr<IOXADatabaseConnection> m_connection;
  std::shared_ptr<IOxaMetaDataConnection> m_rows;
};

}  // namespace

// Null once the latest controller is destroyed, even if an older one is still alive; the older one
// does not take its place again.
TOXA_MetaController* GlobalMetaController() { return g_globalMetaController; }

// Answers a reference to the one slot, so a module registers by assigning to the result. The slot
// comes into being at the first call, whichever module makes it.
std::shared_ptr<IOxaStandardBrowseImplementation>& StandardBrowseImplementation() {
  static std::shared_ptr<IOxaStandardBrowseImplementation> implementation;
  return implementation;
}

// Without this the registered object would be held until static destruction.
void FinalizeOXA_MetaController() { StandardBrowseImplementation().reset(); }

// ---- Arguments --------------------------------------------------------------------------------------

TOxaBrowseTableArguments::TOxaBrowseTableArguments(TOxaMetaData_Table* table, std::shared_ptr<IOxaDBServices> services)
    : m_table(table), m_services(std::move(services)) {
  OXA_ASSERT(table);
}

// ---- GUI controller ---------------------------------------------------------------------------------

IOXAObjectViewer* TOXAGUIController::CreateViewer(TOxaMetaData_Table*, TObjectViewerState) { return nullptr; }

void TOXAGUIController::CheckMetaController() {
  if (!MetaController)
    RaiseInternalError(QStringLiteral("GUIControlleren mangler MetaController"),
                       QStringLiteral("TOXAGUIController.CheckMetaController"));
}

// ---- Meta controller --------------------------------------------------------------------------------

TOXA_MetaController::TOXA_MetaController(QObject* owner) : QObject(owner) { g_globalMetaController = this; }

TOXA_MetaController::~TOXA_MetaController() = default;

void TOXA_MetaController::SetActive(bool value) {
  if (value == m_active) return;
  // Runs before the flag changes: GetActive still answers false inside the hook, and a hook that
  // raises leaves the controller inactive, so activation can be tried again. Switching off calls
  // no hook.
  if (!m_active) InternalActivate();
  m_active = value;
}

std::shared_ptr<IOxaMetaData_FieldLayoutManager> TOXA_MetaController::GetFieldLayoutManager() {
  // Made at the first request and kept, so later callers share one manager.
  if (!m_layoutManager) m_layoutManager = CreateFieldLayoutManager();
  return m_layoutManager;
}

std::shared_ptr<IOxaDBServices> TOXA_MetaController::GetDBServices() {
  OXA_ASSERT(m_model);
  auto services = m_model->GetDBServices();
  OXA_ASSERT(services);
  return services;
}

void TOXA_MetaController::BrowseObject(TOxaMetaData_Table* table, const QString& objectID,
                                       std::shared_ptr<IOXAObjectViewerArgument> argument) {
  OXA_ASSERT(table);
  if (!argument) argument = CreateObjectViewerArgument();
  // The table is browsed before the browser is tested, so the error below can come after a window
  // was opened. A null browser ends in that error too, as the cast of null gives null.
  auto browser = BrowseTableAndGetBrowser(table);
  auto withView = std::dynamic_pointer_cast<IOXAObjectViewerBrowser_WithViewObjectMethod>(browser);
  if (!withView)
    RaiseInternalError(QStringLiteral("For å kunne vise objektet direkte må vieweren implementere "
                                      "IOXAObjectViewerBrowser_WithViewObjectMethod, men det gjør den ikke."),
                       QStringLiteral("TOXA_MetaController.BrowseObject"));
  withView->ViewObject(objectID, argument);
}

db::DataSet* TOXA_MetaController::GetOpenDatasetFor(TOxaMetaData_Table*, bool) {
  // The base only raises; a controller that is to offer this overrides it.
  RaiseNotCompletelyImplemented(ClassName(), QStringLiteral("GetOpenDatasetFor"));
}

void TOXA_MetaController::ExecuteMergeEntities(const std::shared_ptr<IOxaDBServices>&, int, const QStringList&,
                                               const QString&) {
  RaiseNotCompletelyImplemented(ClassName(), QStringLiteral("ExecuteMergeEntities"));
}

// Works on the controller's own services, not on the connection of a browse window.
void TOXA_MetaController::ExecuteSQL(const QString& sql) { GetDBServices()->ExecuteSQL(sql, true); }

void TOXA_MetaController::LoadMetaData(const std::shared_ptr<IOXADatabaseConnection>& connection) {
  OXA_ASSERT(connection);
  // The old model is let go before the new one is built, and the new one is stored only when it is
  // complete. If building raises, the controller is left without a model, and calls that need one
  // assert until a later load succeeds.
  m_model.reset();
  auto model = TOXAMetaData::Create();
  // ApplicationID is read here, so it must be set before the load.
  model->BuildFromDatabaseConnection(std::make_shared<TOxaConnectionMetaData>(connection), ApplicationID);
  m_model = model;
}

std::shared_ptr<IOXADatabaseConnection> TOXA_MetaController::GetDatabaseConnection() {
  OXA_ASSERT(m_model);
  // Two steps: the model answers the connection it reads through, and that one answers the
  // database connection it was made over. Null when the model has no connection.
  auto connection = m_model->GetDatabaseConnection();
  return connection ? connection->GetDatabaseConnection() : nullptr;
}

void TOXA_MetaController::CheckGUIController() {
  if (!GUIController)
    RaiseInternalError(QStringLiteral("MetaControlleren mangler GUIController"),
                       QStringLiteral("TOXA_MetaController.CheckGUIController"));
}

void TOXA_MetaController::BrowseTable(const std::shared_ptr<IOxaBrowseTableArguments>& args) {
  CheckGUIController();
  // Each window works, posts and commits on a session of its own unless the caller gave one.
  if (args && !args->GetDBServices()) args->SetDBServices(TakeWindowConnection(*GetDBServices()));
  // The arguments are shared with the GUI side, which can also answer through them, as
  // BrowseTableAndGetBrowser expects.
  GUIController->BrowseTable(args);
}

void TOXA_MetaController::BrowseTableByName(const QString& tableName, const QString& schemaName) {
  OXA_ASSERT(m_model);
  auto* table = m_model->FindTableByName(tableName, schemaName);
  if (!table)
    RaiseInternalError(QStringLiteral("Klarte ikke finne tabell med navn: ") + tableName,
                       ClassName() + QStringLiteral(".BrowseTableByName"));
  auto services = GetDBServices();
  OXA_ASSERT(services);
  // The arguments already carry a connection, so BrowseTable does not take a second one.
  BrowseTable(std::make_shared<TOxaBrowseTableArguments>(table, TakeWindowConnection(*services)));
}

std::shared_ptr<IOXAObjectViewerBrowser> TOXA_MetaController::BrowseTableAndGetBrowser(TOxaMetaData_Table* table) {
  OXA_ASSERT(table);
  auto services = GetDBServices();
  OXA_ASSERT(services);
  auto args = std::make_shared<TOxaBrowseTableArguments>(table, TakeWindowConnection(*services));
  BrowseTable(args);
  // The browser is whatever was stored in the arguments during the call; null when nothing was.
  return args->GetBrowser();
}

void TOXA_MetaController::ShowList(IOxaDBList* list) {
  CheckGUIController();
  GUIController->ShowList(list);
}

void TOXA_MetaController::EnsureImageLists() {
  // Both pointers are set only after the module is initialised, so an initialisation that raises
  // is tried again at the next request.
  if (m_smallImages) return;
  TdmOxaMetadata* module = TdmOxaMetadata::Instance();
  // A new module gets the application object as its parent, which then deletes it. An existing one
  // is shared.
  if (!module) module = new TdmOxaMetadata(QCoreApplication::instance());
  // Runs for an existing module too, so each controller applies its own initialisation to the
  // shared module.
  InitMetaDataModule(module);
  // Points into the module, which keeps ownership; the pointers are good only as long as it lives.
  m_smallImages = &module->metaTableSmallImages;
  m_largeImages = &module->metaTableLargeImages;
}

TOxaImageListImages* TOXA_MetaController::GetSmallTableImages() {
  EnsureImageLists();
  OXA_ASSERT(m_smallImages);
  return m_smallImages;
}

TOxaImageListImages* TOXA_MetaController::GetLargeTableImages() {
  EnsureImageLists();
  OXA_ASSERT(m_largeImages);
  return m_largeImages;
}

}  // namespace oxa
