#pragma once
// The edit commands and their handlers.
//
// An action offers itself to the focused control first and then to each control around it, up to
// the window; the first that it handles is its target. For a target with a handler (the control's
// own, or the first TOxaActionHandler bound to it) only the handler answers. Otherwise the action's
// stock behaviour answers: first the stock action for editors of grids and forms and for the views
// themselves, then the standard one for text editors. The standard one is never updated against a
// target: its enabled state is read as it stands (so Copy stays offered on a text field).

#include "Oxa_Actions.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QAction>

#include <functional>
#include <memory>

class QWidget;

namespace oxa {

class TOxaActionHandler;

// The edit commands a stock action can carry out.
enum class TOxaEditCommand { Copy, Cut, Paste, SelectAll, Undo, Redo, Clear };

// Stock behaviour of one edit command for a kind of control, with its own enabled state.
class TOxaStockEditAction : public QObject {
  Q_OBJECT
 public:
  TOxaStockEditAction(TOxaEditCommand command, QObject* parent);
  TOxaEditCommand Command() const { return m_command; }
  virtual bool HandlesTarget(QObject* target) const = 0;
  virtual void UpdateTarget(QObject* target) = 0;
  virtual void ExecuteTarget(QObject* target) = 0;
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool on) { m_enabled = on; }

 protected:
  // The shared text-editor behaviour (line edits, text edits, plain text edits, spin boxes).
  static bool IsTextEditor(QObject* target);
  bool TextEditorEnabled(QObject* target) const;
  void TextEditorExecute(QObject* target);

 private:
  TOxaEditCommand m_command;
  bool m_enabled = true;
};

// Text editors, those working inside an item view (the grid's and the inspector's cells) as well as
// those on forms, and item views themselves for Copy (the marked cells as tab-separated lines) and
// Select all.
class TOxaDxEditAction : public TOxaStockEditAction {
  Q_OBJECT
 public:
  using TOxaStockEditAction::TOxaStockEditAction;
  bool HandlesTarget(QObject* target) const override;
  void UpdateTarget(QObject* target) override;
  void ExecuteTarget(QObject* target) override;
  // Whether the control is an editor opened inside an item view.
  static bool IsInPlaceEditor(QObject* target);
};

// Text editors anywhere.
class TOxaStandardEditAction : public TOxaStockEditAction {
  Q_OBJECT
 public:
  using TOxaStockEditAction::TOxaStockEditAction;
  bool HandlesTarget(QObject* target) const override;
  void UpdateTarget(QObject* target) override;
  void ExecuteTarget(QObject* target) override;
};

// Clear for text editors, in place or not: with nothing selected it deletes the character after
// the caret, as the Delete key does; enabled while the caret is before the end of the text (and,
// in place, while the editor may be changed).
class TOxaDxEditClearFix : public TOxaDxEditAction {
  Q_OBJECT
 public:
  explicit TOxaDxEditClearFix(QObject* parent);
  bool HandlesTarget(QObject* target) const override;
  void UpdateTarget(QObject* target) override;
  void ExecuteTarget(QObject* target) override;
};

// An edit command. Triggered, it runs its own execute handler when it has one, else it finds its
// target (see above) and carries itself out there. Update() sets its enabled state the same way;
// it runs when the focus moves and when the program is idle.
class TOxaAction : public QAction {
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

  TOxaStockEditAction* FirstStockAction() const { return m_first; }
  TOxaStockEditAction* SecondStockAction() const { return m_second; }

 protected:
  // For the command classes' constructors.
  void SetStockActions(TOxaStockEditAction* first, TOxaStockEditAction* second);

 private:
  QPointer<TOxaStockEditAction> m_first;
  QPointer<TOxaStockEditAction> m_second;
  std::function<void(TOxaAction*)> m_onExecute;
};

class TOxaActionCopy : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionCopy(QObject* parent = nullptr);
};
class TOxaActionCut : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionCut(QObject* parent = nullptr);
};
class TOxaActionPaste : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionPaste(QObject* parent = nullptr);
};
class TOxaActionSelectAll : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionSelectAll(QObject* parent = nullptr);
};
class TOxaActionUndo : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionUndo(QObject* parent = nullptr);
};
class TOxaActionRedo : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionRedo(QObject* parent = nullptr);
};
class TOxaActionClear : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionClear(QObject* parent = nullptr);
};
// Acts only through handlers or its own execute handler.
class TOxaActionPrint : public TOxaAction {
  Q_OBJECT
 public:
  explicit TOxaActionPrint(QObject* parent = nullptr);
};

// A handler placed on a form and bound to one component; the events decide. It registers itself
// when made and leaves the registry when freed.
class TOxaActionHandler : public QObject, public IOxaActionHandler {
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

}  // namespace oxa
