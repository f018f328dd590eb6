#pragma once
// The main data module's class.

#include "OXAF_DMain.h"
#include "OXA_Application.h"
#include "OXA_Basis.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

namespace oxa {

namespace db {
class Session;
}
class IOXAPostOfficeEx;
class IOxaOracleDOADBServices;
class TOXA_DOAMetaController;
class TOXAStandardGUIController;
class TOxaOraclePackage;
class TOxaModuleVersionControl;
class TOxaDirectoryController;
class TOxaMetaData_Table;

class TOXAFdmMain : public QObject, public IOXAApplication, public IOXAViewerRegistry {
  Q_OBJECT
 public:
  // Makes the components, the post office, the interfaced meta controller, the settings register,
  // the main session's database services and the handler lists; takes the application's idle
  // time.
  explicit TOXAFdmMain(QObject* owner = nullptr);
  // Lets go of the viewers, then of everything holding a session, then of the sessions.
  ~TOXAFdmMain() override;

  // Components.
  db::Session* mainSession = nullptr;
  db::Session* listSession = nullptr;
  TOXA_DOAMetaController* TheMetaController = nullptr;
  TOXAStandardGUIController* GUIController = nullptr;
  TOxaOraclePackage* PackageMetaData = nullptr;
  TOxaModuleVersionControl* OxaModuleVersionControl = nullptr;
  TOxaDirectoryController* OxaDirectoryController = nullptr;

  // The parameters the switches are read from; the program's own unless set.
  QStringList Arguments;

  // The start-up routine; defaultApplicationID is the model's application without the "a" switch.
  void Initialize(int defaultApplicationID);
  // The language statement after every logon of the main session and of its clones.
  void mainSessionAfterLogOn(db::Session* session);
  // The GUI controller's request for a viewer of the table.
  void GUIControllerCreateViewer(TOxaMetaData_Table* table, TObjectViewerState state, IOXAObjectViewer*& viewer);
  // The change-notice alert "object#OPERATION#table#name".
  void OracleEventEvent(QObject* sender, const QString& alertName, const QVariantList& information);
  // The application's idle time: asks every idle handler; answers whether all are done.
  bool ApplicationIdle();

  // IOXAApplication
  std::shared_ptr<IOXAPostOffice> GetPostOffice() override;
  std::shared_ptr<IOXAMetaControllerEx> GetMetaController() override { return m_interfacedMetaController; }
  std::shared_ptr<IOXAMetaData> GetMetaData() override;
  std::shared_ptr<IOxaDirectoryController> GetDirectoryController() override;
  IOXAViewerRegistry* GetViewerRegistry() override { return this; }
  std::shared_ptr<IOxa_DBregister> GetDBRegister() override { return m_register; }
  std::shared_ptr<IOxaDBServices> GetDBServices() override;
  std::shared_ptr<IOXAEventHandlers> GetEventHandlers() override { return m_eventHandlers; }
  std::unique_ptr<db::Session> NewSession() override;
  bool SetOperationHandler(const QString& operationName, std::shared_ptr<IOxaOperationHandler> handler) override;
  void CopyMainSessionLogon(QObject* session) override;
  TOxaHandlerId AddIdleHandler(TOxaIdleHandler handler) override;
  void RemoveIdleHandler(TOxaHandlerId id) override;

  // IOXAViewerRegistry
  IOXAObjectViewer* CreateViewer(QObject* owner, const std::shared_ptr<IOXAMetaControllerEx>& metaController,
                                 const QString& viewerName, int tableID) override;
  std::shared_ptr<IInterface> GetReserved(const std::shared_ptr<IInterface>&) override { return nullptr; }
  void LoadTableViewerConnections() override;
  void UnRegisterViewers() override;

  // The same object as the application interface, not counted (it lives as long as the module).
  std::shared_ptr<IOXAApplication> ApplicationInterface();
  // The main session's post office with the database notices.
  std::shared_ptr<IOXAPostOfficeEx> PostOfficeEx() const { return m_postOffice; }
  const std::shared_ptr<TOxaEventHandlers>& EventHandlers() const { return m_eventHandlers; }

 private:
  bool logOn();
  void checkVersion();
  void enableRoles();
  void watchIdle();

  std::shared_ptr<IOXAPostOfficeEx> m_postOffice;
  std::shared_ptr<IOXAMetaControllerEx> m_interfacedMetaController;
  std::shared_ptr<IOxa_DBregister> m_register;
  std::shared_ptr<IOxaOracleDOADBServices> m_dbServices;
  std::shared_ptr<TOxaEventHandlers> m_eventHandlers;
  QMetaObject::Connection m_idleConnection;
  bool m_idleWakePending = false;
};

}  // namespace oxa
