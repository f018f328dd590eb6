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

class TOxaApplicationServices : public IOXAApplication {
 public:
  TOxaApplicationServices();
  std::shared_ptr<IOXAEventHandlers> GetEventHandlers() override { return m_eventHandlers; }
  // The same holder, with the operations only the shell uses.
  const std::shared_ptr<TOxaEventHandlers>& EventHandlers() const { return m_eventHandlers; }

 private:
  std::shared_ptr<TOxaEventHandlers> m_eventHandlers;
};

}  // namespace oxa
