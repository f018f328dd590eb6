#pragma once
// The plain application object behind the contracts of OXA_Application.h: it holds nothing but the
// handler lists until the shell needs more.

#include "oxa_foundation_core_export.h"
#include "OXA_Application.h"

#include <utility>

namespace oxa {

// An application object with the handler lists only: what windows that run without the shell (in
// tests, say) are given. Everything else answers null, false or fails its precondition.
class OXA_FOUNDATION_CORE_EXPORT TOxaApplicationServices : public IOXAApplication {
 public:
  TOxaApplicationServices();
  std::shared_ptr<IOXAPostOffice> GetPostOffice() override { return nullptr; }
  std::shared_ptr<IOXAMetaControllerEx> GetMetaController() override { return nullptr; }
  std::shared_ptr<IOXAMetaData> GetMetaData() override { return nullptr; }
  std::shared_ptr<IOxaDirectoryController> GetDirectoryController() override { return nullptr; }
  IOXAViewerRegistry* GetViewerRegistry() override { return nullptr; }
  std::shared_ptr<IOxa_DBregister> GetDBRegister() override { return nullptr; }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return nullptr; }
  std::shared_ptr<IOXAEventHandlers> GetEventHandlers() override { return m_eventHandlers; }
  std::unique_ptr<db::Session> NewSession() override;
  bool SetOperationHandler(const QString&, std::shared_ptr<IOxaOperationHandler>) override { return false; }
  void CopyMainSessionLogon(QObject* session) override;
  TOxaHandlerId AddIdleHandler(TOxaIdleHandler handler) override {
    return m_eventHandlers->AddIdleHandler(std::move(handler));
  }
  void RemoveIdleHandler(TOxaHandlerId id) override { m_eventHandlers->RemoveIdleHandler(id); }
  // The same holder, with the operations only the shell uses.
  const std::shared_ptr<TOxaEventHandlers>& EventHandlers() const { return m_eventHandlers; }

 private:
  std::shared_ptr<TOxaEventHandlers> m_eventHandlers;
};

}  // namespace oxa
