#pragma once
// Plain classes behind the application contracts of OXA_Application.h: the handler lists, and an
// application object that holds nothing but them until the shell needs more.

#include "OXA_Application.h"

#include <QtCore/QList>

#include <utility>

namespace oxa {

class TOxaEventHandlers : public IOXAEventHandlers {
 public:
  TOxaHandlerId AddIdleHandler(TOxaIdleHandler handler) override;
  void RemoveIdleHandler(TOxaHandlerId id) override;
  TOxaHandlerId AddEnterSizeMoveHandler(TOxaSizeMoveHandler handler) override;
  void RemoveEnterSizeMoveHandler(TOxaHandlerId id) override;
  TOxaHandlerId AddExitSizeMoveHandler(TOxaSizeMoveHandler handler) override;
  void RemoveExitSizeMoveHandler(TOxaHandlerId id) override;
  void NotifyEnterSizeMove(QWidget* window) override;
  void NotifyExitSizeMove(QWidget* window) override;

  // Calls every idle handler, in the order they were added, each with a done flag of its own set;
  // answers whether all of them left it set. True when none is registered.
  bool NotifyIdle(QObject* sender = nullptr);

  int IdleHandlerCount() const { return int(m_idle.size()); }
  int EnterSizeMoveHandlerCount() const { return int(m_enterSizeMove.size()); }
  int ExitSizeMoveHandlerCount() const { return int(m_exitSizeMove.size()); }

 private:
  template <typename Handler>
  using List = QList<std::pair<TOxaHandlerId, Handler>>;

  List<TOxaIdleHandler> m_idle;
  List<TOxaSizeMoveHandler> m_enterSizeMove;
  List<TOxaSizeMoveHandler> m_exitSizeMove;
};

// An application object with the handler lists only: what windows that run without the shell (in
// tests, say) are given. Everything else answers null, false or fails its precondition.
class TOxaApplicationServices : public IOXAApplication {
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
