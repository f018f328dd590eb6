#pragma once
// The application shell's services as the rest of the program reaches them: the one application
// object of the main data module, and its lists of idle and size-move handlers. The classes behind
// these contracts are in OXA_Application_Imp.h.

#include "OXA_Basis.h"

#include <QtCore/QtGlobal>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace oxa {

// Returned by the Add... operations; removes exactly the handler it was given for. Never 0, never
// given out twice in a run, so a stale or wrong-list id removes nothing.
using TOxaHandlerId = quint64;

// Told that the user starts or ends moving or sizing the window.
using TOxaSizeMoveHandler = std::function<void(QWidget* window)>;
// Told that the application is idle; clears done when it wants more idle calls soon.
using TOxaIdleHandler = std::function<void(QObject* sender, bool& done)>;

// The holder of the idle, enter-size-move and exit-size-move handler lists. The windows that
// can be moved or sized call the notifications with themselves.
class IOXAEventHandlers : public IInterface {
 public:
  virtual TOxaHandlerId AddIdleHandler(TOxaIdleHandler handler) = 0;
  virtual void RemoveIdleHandler(TOxaHandlerId id) = 0;
  virtual TOxaHandlerId AddEnterSizeMoveHandler(TOxaSizeMoveHandler handler) = 0;
  virtual void RemoveEnterSizeMoveHandler(TOxaHandlerId id) = 0;
  virtual TOxaHandlerId AddExitSizeMoveHandler(TOxaSizeMoveHandler handler) = 0;
  virtual void RemoveExitSizeMoveHandler(TOxaHandlerId id) = 0;
  // Calls every handler of the enter (exit) list with the window, in the order they were added.
  // A handler removed during the round is not called after its removal; one added during the
  // round waits for the next. An error a handler raises reaches the caller, and the handlers after
  // it are not called.
  virtual void NotifyEnterSizeMove(QWidget* window) = 0;
  virtual void NotifyExitSizeMove(QWidget* window) = 0;
};

// The services of the main data module that the other subsystems and the viewer packages use.
class IOXAApplication : public IInterface {
 public:
  virtual std::shared_ptr<IOXAEventHandlers> GetEventHandlers() = 0;
};

// The main data module's application object. Fails its precondition while none is registered.
std::shared_ptr<IOXAApplication> GetApplication();
// Whether one is registered: windows that also run without the shell (in tests, say) ask first.
bool HasApplication();

// Registers the application object; the shell does so once its data module exists, and clears it
// (nullptr) when the data module goes.
void SetApplication(std::shared_ptr<IOXAApplication> application);

}  // namespace oxa
