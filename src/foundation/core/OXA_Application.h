#pragma once
// The application shell's services as the rest of the program reaches them: the one application
// object of the main data module, and its lists of idle and size-move handlers with the class that
// holds them. The plain application object is in OXA_Application_Imp.h.

#include "oxa_foundation_core_export.h"
#include "OXA_Basis.h"

#include <QtCore/QList>
#include <QtCore/QtGlobal>

#include <functional>
#include <memory>
#include <utility>

class QObject;
class QWidget;

namespace oxa {

namespace db {
class Session;
}
class IOXAPostOffice;
class IOXAMetaControllerEx;
class IOXAMetaData;
class IOxaDirectoryController;
class IOxa_DBregister;
class IOxaDBServices;
class IOxaOperationHandler;
class TOXA_MetaController;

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

// The handler lists behind IOXAEventHandlers, which the shell's data module makes and calls when
// the application is idle.
class OXA_FOUNDATION_CORE_EXPORT TOxaEventHandlers : public IOXAEventHandlers {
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

// Where viewers come from: the tables' viewer connections of the database and the viewer packages
// the program has loaded.
class IOXAViewerRegistry {
 public:
  virtual ~IOXAViewerRegistry() = default;
  // A viewer for the table from the package with the smallest priority that has one (or, with a
  // viewer name, from the connections of that viewer only); null when none. The owner becomes the
  // viewer's parent when it is a widget; the caller docks the viewer's control.
  virtual IOXAObjectViewer* CreateViewer(QObject* owner, const std::shared_ptr<IOXAMetaControllerEx>& metaController,
                                         const QString& viewerName, int tableID) = 0;
  // Reserved; always answers null.
  virtual std::shared_ptr<IInterface> GetReserved(const std::shared_ptr<IInterface>& argument) = 0;
  // Reads the viewer connections of the loaded model's tables anew (the model must be loaded).
  virtual void LoadTableViewerConnections() = 0;
  // Forgets the connections and the packages; the next viewer request reads and loads them again.
  virtual void UnRegisterViewers() = 0;
};

// The services of the main data module that the other subsystems and the viewer packages use. The
// objects it hands out live as long as the data module.
class IOXAApplication : public IInterface {
 public:
  virtual std::shared_ptr<IOXAPostOffice> GetPostOffice() = 0;
  virtual std::shared_ptr<IOXAMetaControllerEx> GetMetaController() = 0;
  // The loaded model; null while none is loaded.
  virtual std::shared_ptr<IOXAMetaData> GetMetaData() = 0;
  virtual std::shared_ptr<IOxaDirectoryController> GetDirectoryController() = 0;
  virtual IOXAViewerRegistry* GetViewerRegistry() = 0;
  // The per-user settings register on the main session.
  virtual std::shared_ptr<IOxa_DBregister> GetDBRegister() = 0;
  // The database services of the main session.
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
  virtual std::shared_ptr<IOXAEventHandlers> GetEventHandlers() = 0;
  // A new session logged on like the main session (logon, schema, roles); the caller owns it.
  virtual std::unique_ptr<db::Session> NewSession() = 0;
  // Gives the handler to every operation of the loaded model with exactly this name; false when
  // none has it.
  virtual bool SetOperationHandler(const QString& operationName, std::shared_ptr<IOxaOperationHandler> handler) = 0;
  // Logs the session (a db::Session, else the precondition fails) on like the main session.
  virtual void CopyMainSessionLogon(QObject* session) = 0;
  virtual TOxaHandlerId AddIdleHandler(TOxaIdleHandler handler) = 0;
  virtual void RemoveIdleHandler(TOxaHandlerId id) = 0;
};

// The main data module's application object. Fails its precondition while none is registered.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOXAApplication> GetApplication();
// Whether one is registered: windows that also run without the shell (in tests, say) ask first.
OXA_FOUNDATION_CORE_EXPORT bool HasApplication();

// A list action that holds the list-open dialog. The search window with the focus tells it the
// table it shows while it updates its actions, so that the dialog offers that table's lists.
class IOxaListDialogAction {
 public:
  virtual ~IOxaListDialogAction() = default;
  virtual void SetListDialogTableId(int tableID) = 0;
};

// Gives the list-open dialog held by the action the table id and makes the dialog active; answers
// false, and does nothing, for an action that holds no such dialog.
OXA_FOUNDATION_CORE_EXPORT bool SetListDialogTableId(QObject* action, int tableID);

// Registers the application object; the shell does so once its data module exists, and clears it
// (nullptr) when the data module goes.
OXA_FOUNDATION_CORE_EXPORT void SetApplication(std::shared_ptr<IOXAApplication> application);

}  // namespace oxa
