#pragma once
// One set of edit commands (cut, copy, paste, clear, select all, undo, redo, print) for the main
// window's menu and toolbar, acting on whatever control has the focus. A control, or a handler
// bound to one, can claim a command for itself (the search window copies whole objects, a viewer
// prints its page); otherwise the stock edit behaviour of text editors and item views applies.
// The classes are in Oxa_Actions_Imp.h.

class QObject;

namespace oxa {

class TOxaAction;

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

// Starts and ends the registry of action handlers (at start-up, after the clipboard format).
void InitOxa_Actions();
void FinalizeOxa_Actions();

}  // namespace oxa
