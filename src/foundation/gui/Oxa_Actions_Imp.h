#pragma once
// The stock behaviour of the edit commands (Oxa_Actions.h) for the kinds of control: first the
// stock action for editors of grids and forms and for the views themselves, then the standard one
// for text editors. The standard one is never updated against a target: its enabled state is read
// as it stands (so Copy stays offered on a text field).

#include "Oxa_Actions.h"

#include <QtCore/QObject>

namespace oxa {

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

}  // namespace oxa
