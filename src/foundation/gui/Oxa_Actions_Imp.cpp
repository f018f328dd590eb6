/*
 * Runs the edit commands of a menu or toolbar against the focused control. A triggered command
 * walks outward from the focus widget, asks each widget's handler, or failing that its own stock
 * actions, whether it takes the command, and executes on the first that does. The same walk sets
 * the enabled state, driven by a timer and by focus changes. A single module object holds the
 * handlers and live actions, so InitOxa_Actions must run before a handler is made, and an action
 * made earlier misses the automatic updates. Stock actions keep their own enabled flag, which
 * updating writes and execution reads.
 */
#include "Oxa_Actions_Imp.h"

#include "OXA_Basis.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <algorithm>

namespace oxa {

namespace {

// The module's registries: handlers in the order they were made, and the live actions, which
// the idle timer updates.
struct ActionsModule {
  // Plain pointers, not owned: each handler removes itself in its destructor. The order matters,
  // since FindActionHandler returns the first match.
  QList<TOxaActionHandler*> handlers;
  QList<QPointer<TOxaAction>> actions;
  QTimer idle;
  QMetaObject::Connection focusConnection;
  // True while updateAll runs. A handler's UpdateAction processes events, so the idle timer or a
  // focus change can call updateAll again from inside the loop.
  bool updating = false;
};
ActionsModule* g_module = nullptr;

void updateAll() {
  if (!g_module || g_module->updating) return;
  g_module->updating = true;
  // The loop walks a copy, because an update may let events run that create or destroy actions and
  // so change the registry. An action that dies meanwhile turns into a null QPointer and is
  // skipped.
  const QList<QPointer<TOxaAction>> actions = g_module->actions;
  for (const QPointer<TOxaAction>& a : actions)
    if (a) RunHandled([&] { a->Update(); });
  // Events run during the loop may have called FinalizeOxa_Actions, so the module is looked up
  // again before it is written to.
  if (g_module) g_module->updating = false;
}

// The line edit of an editable combo box stands for the box.
QObject* editorOf(QObject* target) {
  // A combo box that is not editable comes back unchanged and therefore does not count as a text
  // editor.
  if (auto* combo = qobject_cast<QComboBox*>(target))
    if (combo->isEditable() && combo->lineEdit()) return combo->lineEdit();
  return target;
}

// No mime data at all counts as no text, and so does a clipboard that holds only a picture; Paste
// is then disabled.
bool clipboardHasText() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime && mime->hasText();
}

}  // namespace

// A second call does nothing. The 250 ms timer picks up changes that move no focus, such as a new
// selection or new clipboard content.
void InitOxa_Actions() {
  if (g_module) return;
  g_module = new ActionsModule;
  // Idle-time updates, as the menus and toolbars expect their commands to follow the focus.
  g_module->idle.setInterval(250);
  QObject::connect(&g_module->idle, &QTimer::timeout, [] { updateAll(); });
  g_module->idle.start();
  if (qApp) g_module->focusConnection = QObject::connect(qApp, &QApplication::focusChanged, [] { updateAll(); });
}

void FinalizeOxa_Actions() {
  if (!g_module) return;
  // The sender of this connection is the application, which outlives the module, so it must be cut
  // by hand. The timer's connection goes with the timer when the module is deleted.
  QObject::disconnect(g_module->focusConnection);
  delete g_module;
  g_module = nullptr;
}

// ---- Stock actions ------------------------------------------------------------------------------

TOxaStockEditAction::TOxaStockEditAction(TOxaEditCommand command, QObject* parent)
    : QObject(parent), m_command(command) {}

bool TOxaStockEditAction::IsTextEditor(QObject* target) {
  target = editorOf(target);
  return qobject_cast<QLineEdit*>(target) || qobject_cast<QTextEdit*>(target) || qobject_cast<QPlainTextEdit*>(target);
}

// Answers from the live state of the editor and leaves the stored flag alone; the UpdateTarget
// methods pass the result to SetEnabled. Copy and Select All stay possible in a read-only editor,
// while the commands that change text do not.
bool TOxaStockEditAction::TextEditorEnabled(QObject* target) const {
  target = editorOf(target);
  if (auto* e = qobject_cast<QLineEdit*>(target)) {
    switch (m_command) {
      // Text shown in another echo mode, such as a password, cannot be copied or cut through these
      // commands.
      case TOxaEditCommand::Copy: return e->hasSelectedText() && e->echoMode() == QLineEdit::Normal;
      case TOxaEditCommand::Cut: return e->hasSelectedText() && !e->isReadOnly() && e->echoMode() == QLineEdit::Normal;
      case TOxaEditCommand::Paste: return !e->isReadOnly() && clipboardHasText();
      case TOxaEditCommand::SelectAll: return !e->text().isEmpty();
      case TOxaEditCommand::Undo: return !e->isReadOnly() && e->isUndoAvailable();
      case TOxaEditCommand::Redo: return !e->isReadOnly() && e->isRedoAvailable();
      // With five characters, caret positions 0 to 4 enable the command and position 5, the end,
      // disables it.
      case TOxaEditCommand::Clear: return !e->isReadOnly() && e->cursorPosition() < e->text().size();
    }
  }
  QTextDocument* doc = nullptr;
  QTextCursor cursor;
  bool readOnly = true;
  if (auto* e = qobject_cast<QTextEdit*>(target)) {
    doc = e->document();
    cursor = e->textCursor();
    readOnly = e->isReadOnly();
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(target)) {
    doc = e->document();
    cursor = e->textCursor();
    readOnly = e->isReadOnly();
  }
  // No document means the target was neither kind of multi-line editor, so nothing is enabled.
  if (!doc) return false;
  switch (m_command) {
    case TOxaEditCommand::Copy: return cursor.hasSelection();
    case TOxaEditCommand::Cut: return cursor.hasSelection() && !readOnly;
    case TOxaEditCommand::Paste: return !readOnly && clipboardHasText();
    case TOxaEditCommand::SelectAll: return !doc->isEmpty();
    case TOxaEditCommand::Undo: return !readOnly && doc->isUndoAvailable();
    case TOxaEditCommand::Redo: return !readOnly && doc->isRedoAvailable();
    case TOxaEditCommand::Clear: return !readOnly && !cursor.atEnd();
  }
  return false;
}

void TOxaStockEditAction::TextEditorExecute(QObject* target) {
  target = editorOf(target);
  // The three editor classes share no base class that declares these edit methods, so a generic
  // lambda is instantiated for each of them.
  auto run = [this](auto* e) {
    switch (m_command) {
      case TOxaEditCommand::Copy: e->copy(); break;
      case TOxaEditCommand::Cut: e->cut(); break;
      case TOxaEditCommand::Paste: e->paste(); break;
      case TOxaEditCommand::SelectAll: e->selectAll(); break;
      case TOxaEditCommand::Undo: e->undo(); break;
      case TOxaEditCommand::Redo: e->redo(); break;
      // A line edit is dealt with before run is called. For the multi-line editors,
      // TOxaDxEditClearFix does the deleting in its own ExecuteTarget.
      case TOxaEditCommand::Clear: break;
    }
  };
  if (auto* e = qobject_cast<QLineEdit*>(target)) {
    if (m_command == TOxaEditCommand::Clear) {
      if (!e->isReadOnly()) e->del();
    } else {
      run(e);
    }
  } else if (auto* e = qobject_cast<QTextEdit*>(target)) {
    run(e);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(target)) {
    run(e);
  }
}

// True for an editor that has an item view somewhere above it. The walk starts at the parent, so a
// view does not count as being inside itself.
bool TOxaDxEditAction::IsInPlaceEditor(QObject* target) {
  auto* w = qobject_cast<QWidget*>(editorOf(target));
  if (!w) return false;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QAbstractItemView*>(p)) return true;
  return false;
}

// Text editors are taken for every command, even one that is disabled at the moment. Item views
// are taken for Copy and Select All only.
bool TOxaDxEditAction::HandlesTarget(QObject* target) const {
  if (IsTextEditor(target)) return true;
  if (qobject_cast<QAbstractItemView*>(target))
    return Command() == TOxaEditCommand::Copy || Command() == TOxaEditCommand::SelectAll;
  return false;
}

void TOxaDxEditAction::UpdateTarget(QObject* target) {
  if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
    // Select All needs at least one top-level row and a mode that can hold several rows: a list of
    // ten rows in single selection mode leaves it disabled.
    const bool hasRows = view->model() && view->model()->rowCount() > 0;
    if (Command() == TOxaEditCommand::Copy)
      SetEnabled(view->selectionModel() && view->selectionModel()->hasSelection());
    else
      SetEnabled(hasRows && (view->selectionMode() == QAbstractItemView::ExtendedSelection ||
                             view->selectionMode() == QAbstractItemView::MultiSelection));
    return;
  }
  SetEnabled(TextEditorEnabled(target));
}

void TOxaDxEditAction::ExecuteTarget(QObject* target) {
  auto* view = qobject_cast<QAbstractItemView*>(target);
  if (!view) {
    TextEditorExecute(target);
    return;
  }
  if (Command() == TOxaEditCommand::SelectAll) {
    view->selectAll();
    return;
  }
  if (Command() != TOxaEditCommand::Copy || !view->selectionModel()) return;
  QModelIndexList cells = view->selectionModel()->selectedIndexes();
  // The selection model promises no order for its indexes, so they are put in reading order before
  // the text is built.
  std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
    return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
  });
  QString text;
  int row = -1;
  QModelIndex parent;
  for (const QModelIndex& cell : cells) {
    // No separator goes before the first cell, for which row is still -1. Selected cells A and B
    // in row 0 and C in row 1 give A, tab, B, newline, C. The same row number under another parent
    // also starts a new line.
    if (row >= 0) text += (cell.row() == row && cell.parent() == parent) ? QStringLiteral("\t") : QStringLiteral("\n");
    row = cell.row();
    parent = cell.parent();
    text += cell.data(Qt::DisplayRole).toString();
  }
  QGuiApplication::clipboard()->setText(text);
}

// Takes no item views, and leaves Clear to TOxaDxEditClearFix.
bool TOxaStandardEditAction::HandlesTarget(QObject* target) const {
  return IsTextEditor(target) && Command() != TOxaEditCommand::Clear;
}

void TOxaStandardEditAction::UpdateTarget(QObject* target) { SetEnabled(TextEditorEnabled(target)); }

void TOxaStandardEditAction::ExecuteTarget(QObject* target) { TextEditorExecute(target); }

TOxaDxEditClearFix::TOxaDxEditClearFix(QObject* parent) : TOxaDxEditAction(TOxaEditCommand::Clear, parent) {}

bool TOxaDxEditClearFix::HandlesTarget(QObject* target) const { return IsTextEditor(target); }

void TOxaDxEditClearFix::UpdateTarget(QObject* target) {
  // The caret must lie before the end, and an editor in a grid must be changeable; other
  // targets keep the state they had.
  if (IsTextEditor(target)) SetEnabled(TextEditorEnabled(target));
}

// Replaces the inherited version, which deletes nothing in a multi-line editor when the command is
// Clear.
void TOxaDxEditClearFix::ExecuteTarget(QObject* target) {
  target = editorOf(target);
  auto clearIn = [](auto* e) {
    if (e->isReadOnly()) return;
    QTextCursor cursor = e->textCursor();
    // Without a selection the next character is selected and then removed: in "abc" with the caret
    // after a, b goes and "ac" remains. At the end of the document the cursor cannot move, so
    // nothing is removed.
    if (!cursor.hasSelection()) cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // textCursor() returns a copy, so the moved cursor has to be handed back to the editor.
    e->setTextCursor(cursor);
  };
  if (auto* e = qobject_cast<QLineEdit*>(target)) {
    if (e->isReadOnly()) return;
    // del() removes the selection, or the character after the caret when there is none.
    e->del();
  } else if (auto* e = qobject_cast<QTextEdit*>(target)) {
    clearIn(e);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(target)) {
    clearIn(e);
  }
}

// ---- Actions --------------------------------------------------------------------------------------

TOxaAction::TOxaAction(QObject* parent) : QAction(parent) {
  // Without a started module the action still works when triggered, but neither the timer nor a
  // focus change updates it.
  if (g_module) g_module->actions.append(this);
  connect(this, &QAction::triggered, this, [this] { RunHandled([this] { Dispatch(); }); });
}

TOxaAction::~TOxaAction() {
  // FinalizeOxa_Actions may already have run, so actions can be destroyed after the module.
  if (g_module) g_module->actions.removeAll(QPointer<TOxaAction>(this));
}

void TOxaAction::SetStockActions(TOxaStockEditAction* first, TOxaStockEditAction* second) {
  m_first = first;
  m_second = second;
}

TOxaStockEditAction* TOxaAction::FirstStockAction() const { return m_first; }
TOxaStockEditAction* TOxaAction::SecondStockAction() const { return m_second; }

TOxaActionHandler* TOxaAction::FindActionHandler(QObject* component) {
  // A null component must not get past here: it would match a handler whose own component is unset
  // or already destroyed.
  if (!g_module || !component) return nullptr;
  for (TOxaActionHandler* h : g_module->handlers)
    if (h->Component() == component) return h;
  return nullptr;
}

// The cast has to be dynamic_cast, because IOxaActionHandler is not a QObject. A control's own
// implementation wins over handlers bound to it.
IOxaActionHandler* TOxaAction::HandlerOf(QObject* target) {
  if (!target) return nullptr;
  if (auto* own = dynamic_cast<IOxaActionHandler*>(target)) return own;
  return FindActionHandler(target);
}

// A handler's refusal is final for this target: the stock actions are not asked, and FindTarget
// moves on to the next control outward.
bool TOxaAction::HandlesTarget(QObject* target) {
  if (!target) return false;
  if (IOxaActionHandler* h = HandlerOf(target)) return h->HandlesAction(this, target);
  if (!m_first) return false;
  if (m_first->HandlesTarget(target)) return true;
  return m_second && m_second->HandlesTarget(target);
}

void TOxaAction::UpdateTarget(QObject* target) {
  if (!target) return;
  if (IOxaActionHandler* h = HandlerOf(target)) {
    h->UpdateAction(this, target);
    // UpdateAction may have let other events run, so nothing of the action is touched after it.
    return;
  }
  bool enabled = false;
  if (m_first && m_first->HandlesTarget(target)) {
    m_first->UpdateTarget(target);
    enabled = m_first->Enabled() || (m_second && m_second->HandlesTarget(target) && m_second->Enabled());
  }
  setEnabled(enabled);
}

// The stock actions are chosen by the enabled flags they already hold; nothing here refreshes
// them. The second one runs only when the first is missing or disabled.
void TOxaAction::ExecuteTarget(QObject* target) {
  if (IOxaActionHandler* h = HandlerOf(target)) {
    h->ExecuteAction(this, target);
    return;
  }
  if (m_first && m_first->Enabled()) m_first->ExecuteTarget(target);
  else if (m_second && m_second->Enabled()) m_second->ExecuteTarget(target);
}

QWidget* TOxaAction::GetTargetControl(QObject* target) {
  auto* control = qobject_cast<QWidget*>(target);
  if (!control) throw Exception(QStringLiteral("Invalid class typecast"));
  return control;
}

QList<QObject*> TOxaAction::Candidates() {
  QList<QObject*> candidates;
  // The window itself is the last candidate, so a command given in a dialog does not reach the
  // main window behind it. Without a focus widget the list is empty.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
    candidates.append(w);
  return candidates;
}

// Handling a command is not the same as having it enabled: a read-only line edit is still the
// target for Cut, which then shows as disabled instead of passing to an outer control.
QObject* TOxaAction::FindTarget() {
  for (QObject* c : Candidates())
    if (HandlesTarget(c)) return c;
  return nullptr;
}

void TOxaAction::Update() {
  if (m_onExecute) {
    setEnabled(true);
    return;
  }
  if (QObject* target = FindTarget()) UpdateTarget(target);
  else setEnabled(false);
}

bool TOxaAction::Dispatch() {
  if (m_onExecute) {
    m_onExecute(this);
    return true;
  }
  QObject* target = FindTarget();
  if (!target) return false;
  ExecuteTarget(target);
  // True says that a target was found, not that the command changed anything there.
  return true;
}

namespace {
// The stock action becomes a child of the command and is deleted with it, which is why the
// commands hold only QPointers.
template <class Stock>
Stock* stock(TOxaEditCommand command, QObject* owner) {
  return new Stock(command, owner);
}
}  // namespace

// The first stock action covers item views as well as text editors; the second accepts only text
// editors.
TOxaActionCopy::TOxaActionCopy(QObject* parent) : TOxaAction(parent) {
  setText(QStringLiteral("Kopier"));
  setShortcut(QKeySequence::Copy);
  SetStockActions(stock<TOxaDxEditAction>(TOxaEditCommand::Copy, this),
                  stock<TOxaStandardEditAction>(TOxaEditCommand::Copy, this));
}
TOxaActionCut::TOxaActionCut(QObject* parent) : TOxaAction(parent) {
  setText(QStringLiteral("Klipp ut"));
  setShortcut(QKeySequence::Cut);
  SetStockActions(stock<TOxaDxEditAction>(TOxaEditCommand::Cut, this),
                  stock<TOxaStandardEditAction>(TOxaEditCommand::Cut, this));
}
TOxaActionPaste::TOxaActionPaste(QObject* parent) : TOxaAction(parent) {
  setText(QStringLiteral("Lim inn"));
  setShortcut(QKeySequence::Paste);
  SetStockActions(stock<TOxaDxEditAction>(TOxaEditCommand::Paste, this),
                  stock<TOxaStandardEditAction>(TOxaEditCommand::Paste, this));
}
TOxaActionSelectAll::TOxaActionSelectAll(QObject* parent) : TOxaAction(parent) {
  setText(QStringLiteral("Merk alt"));
  setShortcut(QKeySequence::SelectAll);
  SetStockActions(stock<TOxaDxEditAction>(TOxaEditCommand::SelectAll, this),
                  stock<TOxaStandardEditAction>(TOxaEditCommand::SelectAll, this));
}
TOxaActionUndo::TOxaActionUndo(QObject* parent) : TOxaAction(parent) {
  setText(QStringLiteral("Angre"));
  setShortcut(QKeySequence::Undo);
  SetStockActions(stock<TOxaDxEditAction>(TOxaEditCommand::Undo, this),
                  stock<TOxaStandardEditAction>(TOxaEditCommand::Undo, this));
}
TOxaActionRedo::TOxaActionRedo(QObject* parent) : TOxaAction(parent) {
  setText(QStringLiteral("Gjer om"));
  setShortcut(QKeySequence::Redo);
  SetStockActions(stock<TOxaDxEditAction>(TOxaEditCommand::Redo, this), nullptr);
}
TOxaActionClear::TOxaActionClear(QObject* parent) : TOxaAction(parent) {
  setText(QStringLiteral("Slett"));
  setShortcut(QKeySequence::Delete);
  SetStockActions(new TOxaDxEditClearFix(this), nullptr);
}
// With no stock actions, HandlesTarget refuses a control that has no handler.
TOxaActionPrint::TOxaActionPrint(QObject* parent) : TOxaAction(parent) {
  setText(QStringLiteral("Skriv ut"));
  setShortcut(QKeySequence::Print);
}

// ---- Handlers -------------------------------------------------------------------------------------

TOxaActionHandler::TOxaActionHandler(QObject* owner) : QObject(owner) {
  // Unlike an action, a handler cannot do without the registry, since being found there is what
  // makes it work for its component.
  OXA_ASSERT_MSG(g_module != nullptr, QStringLiteral("Oxa_Actions is not started"));
  g_module->handlers.append(this);
}

TOxaActionHandler::~TOxaActionHandler() {
  if (g_module) g_module->handlers.removeAll(this);
}

bool TOxaActionHandler::HandlesAction(TOxaAction* action, QObject* target) {
  // An execute event and a handles event are both required, and the answer stays false unless the
  // handles event sets it.
  if (target == this || target != m_component || !m_onExecute || !m_onHandles) return false;
  bool handles = false;
  m_onHandles(action, target, handles);
  return handles;
}

void TOxaActionHandler::UpdateAction(TOxaAction* action, QObject* target) {
  if (target == m_component && m_onExecute && m_onUpdate) m_onUpdate(action, target);
  else action->setEnabled(false);
  // Lets pending events such as repaints and timers run, but holds back mouse and keyboard input.
  // Other code can therefore run before this returns.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TOxaActionHandler::ExecuteAction(TOxaAction* action, QObject* target) {
  if (target == m_component && m_onExecute) m_onExecute(action, target);
}

}  // namespace oxa
