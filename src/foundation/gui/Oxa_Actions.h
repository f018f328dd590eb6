#pragma once
// One set of edit commands (cut, copy, paste, clear, select all, undo, redo, print) for the main
// window's menu and toolbar, acting on whatever control has the focus. A control, or a handler
// bound to one, can claim a command for itself (the search window copies whole objects, a viewer
// prints its page); otherwise the stock edit behaviour of text editors and item views applies.
//
// An action offers itself to the focused control first and then to each control around it, up to
// the window; the first that it handles is its target. For a target with a handler (the control's
// own, or the first TOxaActionHandler bound to it) only the handler answers. Otherwise the action's
// stock behaviour answers (Oxa_Actions_Imp.h).

#include "oxa_foundation_gui_export.h"
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QAction>

#include <functional>
#include <utility>

class QWidget;

namespace oxa {

class TOxaAction;
class TOxaActionHandler;
class TOxaStockEditAction;

// Implemented by controls that handle edit commands themselves, and by TOxaActionHandler.
class IOxaActionHandler {
 public:
  virtual ~IOxaActionHandler() = default;
  // Whether the handler takes this action for this target.
  virtual bool HandlesAction(TOxaAction* action, QObject* target) = 0;
  // Sets the action's enabled state (and text) for the target.
  virtual void UpdateAction(TOxaAction* action, QObject* target) = 0;
  virtual void ExecuteAction(TOxaAction* action, QObject* target) = 0;
};

// An edit command. Triggered, it runs its own execute handler when it has one, else it finds its
// target (see above) and carries itself out there. Update() sets its enabled state the same way;
// it runs when the focus moves and when the program is idle.
class OXA_FOUNDATION_GUI_EXPORT TOxaAction : public QAction {
  Q_OBJECT
 public:
  explicit TOxaAction(QObject* parent = nullptr);
  ~TOxaAction() override;

  // The first registered handler bound to the component; null when none.
  static TOxaActionHandler* FindActionHandler(QObject* component);
  // The target's own handler interface, else the first handler bound to it; null when none.
  static IOxaActionHandler* HandlerOf(QObject* target);

  virtual bool HandlesTarget(QObject* target);
  virtual void UpdateTarget(QObject* target);
  virtual void ExecuteTarget(QObject* target);
  // The target as a control; raises the general error for a target that is none.
  virtual QWidget* GetTargetControl(QObject* target);

  // An execute handler of the action's own takes every trigger (a viewer's print command).
  void SetOnExecute(std::function<void(TOxaAction*)> handler) { m_onExecute = std::move(handler); }
  bool HasOnExecute() const { return bool(m_onExecute); }

  // The candidates in the order they are offered the action: the focused control, then each
  // control around it up to its window.
  static QList<QObject*> Candidates();
  // The first candidate the action handles; null when none.
  QObject* FindTarget();
  // Sets the enabled state for the current target (disabled when there is none).
  void Update();
  // What a trigger does; answers whether a target (or the action's own handler) took it.
  bool Dispatch();

  TOxaStockEditAction* FirstStockAction() const;
  TOxaStockEditAction* SecondStockAction() const;

 protected:
  // For the command classes' constructors.
  void SetStockActions(TOxaStockEditAction* first, TOxaStockEditAction* second);

 private:
  QPointer<TOxaStockEditAction> m_first;
  QPointer<TOxaStockEditAction> m_second;
  std::function<void(TOxaAction*)> m_onExecute;
};

class OXA_FOUNDATION_GUI_EXPORT TOxaActionCopy : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionCopy(QObject* parent = nullptr);
};
class OXA_FOUNDATION_GUI_EXPORT TOxaActionCut : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionCut(QObject* parent = nullptr);
};
class OXA_FOUNDATION_GUI_EXPORT TOxaActionPaste : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionPaste(QObject* parent = nullptr);
};
class OXA_FOUNDATION_GUI_EXPORT TOxaActionSelectAll : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionSelectAll(QObject* parent = nullptr);
};
class OXA_FOUNDATION_GUI_EXPORT TOxaActionUndo : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionUndo(QObject* parent = nullptr);
};
class OXA_FOUNDATION_GUI_EXPORT TOxaActionRedo : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionRedo(QObject* parent = nullptr);
};
class OXA_FOUNDATION_GUI_EXPORT TOxaActionClear : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionClear(QObject* parent = nullptr);
};
// Acts only through handlers or its own execute handler.
class OXA_FOUNDATION_GUI_EXPORT TOxaActionPrint : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionPrint(QObject* parent = nullptr);
};

// A handler placed on a form and bound to one component; the events decide. It registers itself
// when made and leaves the registry when freed.
class OXA_FOUNDATION_GUI_EXPORT TOxaActionHandler : public QObject, public IOxaActionHandler {
  Q_OBJECT
 public:
  using HandlesEvent = std::function<void(TOxaAction* action, QObject* sender, bool& handles)>;
  using ActionEvent = std::function<void(TOxaAction* action, QObject* sender)>;

  explicit TOxaActionHandler(QObject* owner = nullptr);
  ~TOxaActionHandler() override;

  QObject* Component() const { return m_component; }
  void SetComponent(QObject* component) { m_component = component; }
  void SetOnHandlesAction(HandlesEvent e) { m_onHandles = std::move(e); }
  void SetOnUpdate(ActionEvent e) { m_onUpdate = std::move(e); }
  void SetOnExecute(ActionEvent e) { m_onExecute = std::move(e); }

  bool HandlesAction(TOxaAction* action, QObject* target) override;
  void UpdateAction(TOxaAction* action, QObject* target) override;
  void ExecuteAction(TOxaAction* action, QObject* target) override;

 private:
  QPointer<QObject> m_component;
  HandlesEvent m_onHandles;
  ActionEvent m_onUpdate;
  ActionEvent m_onExecute;
};

// Starts and ends the registry of action handlers (at start-up, after the clipboard format).
OXA_FOUNDATION_GUI_EXPORT void InitOxa_Actions();
OXA_FOUNDATION_GUI_EXPORT void FinalizeOxa_Actions();

}  // namespace oxa
