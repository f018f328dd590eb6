#pragma once
// The floor of the in-house utility library: preconditions of the older, message-box form, the
// library's counted wait cursor, the do-nothing base of progress reporters, how modal dialogs are
// run (so that scripted runs and tests can answer them), and small list and variant helpers.
//
// The internal error and the not-implemented errors live in OXA_Basis.h; both libraries use that
// one routine.

#include "oxa_foundation_core_export.h"
#include "Exception.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class QDialog;
class QObject;

namespace oxa {

// ---- Modules' start and end ----------------------------------------------------------------

// Creates the library's wait cursor. Called once at start-up, before any window.
OXA_FOUNDATION_CORE_EXPORT void InitL1basis();
// Frees it; tokens taken afterwards fail their precondition.
OXA_FOUNDATION_CORE_EXPORT void FinalizeL1basis();

// ---- Preconditions (library form) -----------------------------------------------------------

// When the condition is false: RaisePreconditionViolated(where, "The following condition was not
// satisfied:" CR LF + text).
OXA_FOUNDATION_CORE_EXPORT void Require(bool condition, const QString& where, const QString& text);

// Shows "Precondition violated in: <where> ..." in an error box, then raises it as the general
// error, so the user sees it even when a caller catches the error.
[[noreturn]] void RaisePreconditionViolated(const QString& where, const QString& text);

// Shows the "not implemented yet" text for the feature in an information box; answers false.
OXA_FOUNDATION_CORE_EXPORT bool ShowNotImplementedYet(const QString& feature);

// ---- Modal dialogs --------------------------------------------------------------------------

// Instead of a person, a responder may answer the program's modal dialogs: it gets each dialog
// fully built but not shown, presses its buttons (and ticks its boxes) as a person would, and the
// dialog's result stands as if it had been shown. Scripted runs and tests use it; an empty
// responder shows dialogs again.
using DialogResponder = std::function<void(QDialog&)>;
OXA_FOUNDATION_CORE_EXPORT void SetDialogResponder(DialogResponder responder);
bool HasDialogResponder();

// The responder of this moment (empty when dialogs are shown); ExecModalDialog (L1misc.h) asks it.
OXA_FOUNDATION_CORE_EXPORT DialogResponder GetDialogResponder();

// A plain message with OK: no icon, the program's name as caption, the text never read as markup.
OXA_FOUNDATION_CORE_EXPORT void ShowMessage(const QString& text);

// ---- Messages to the user -------------------------------------------------------------------------

// How a message looks: the icon of its box.
enum class TL1MessageKind { Plain, Information, Warning, Error };

// Shows messages to the user. The GUI half installs one that shows message boxes on the windows'
// thread; without it (a program with no display) and off that thread, messages go to the log.
// An empty caption means the program's name.
using MessagePresenter = std::function<void(TL1MessageKind kind, const QString& caption, const QString& text)>;
OXA_FOUNDATION_CORE_EXPORT void SetMessagePresenter(MessagePresenter presenter);
// True when a presenter is installed (the program has windows).
bool HasMessagePresenter();
OXA_FOUNDATION_CORE_EXPORT void PresentMessage(TL1MessageKind kind, const QString& text,
                                               const QString& caption = QString());

// True on the thread that runs the windows (also when no application exists yet).
OXA_FOUNDATION_CORE_EXPORT bool IsGuiThread();

// ---- The screen cursor ------------------------------------------------------------------------

// The program has one screen cursor shared by both wait managers: the hourglass, or the default
// (no override). Kept as one entry of the application's override-cursor stack, so that other
// overrides (a drag) are not disturbed.
void SetScreenCursorHourglass();
void SetScreenCursorDefault();
OXA_FOUNDATION_CORE_EXPORT bool IsScreenCursorHourglass();

// ---- Wait cursors -------------------------------------------------------------------------------

// A counted wait token. While any token of a manager lives, that manager keeps the hourglass on;
// tokens nest, and the hourglass goes when the last one ends. Held by std::shared_ptr: copies of
// the pointer share the one token. The cursor belongs to the windows' thread: a token taken on
// another thread counts nothing and shows nothing.
class IOxaWaitToken {
 public:
  virtual ~IOxaWaitToken() = default;
  // Shows the default cursor although the token still lives; the next token shows the hourglass.
  virtual void RestoreCursor() = 0;
};

// The library's wait cursor. One instance, made by InitL1basis.
class OXA_FOUNDATION_CORE_EXPORT TL1WaitCursor {
 public:
  // A new token; the hourglass is on from here until its last reference goes. Fails the
  // precondition when the module has ended (or not started).
  static std::shared_ptr<IOxaWaitToken> CreateProcess();
  // The module's instance; null outside InitL1basis..FinalizeL1basis.
  static TL1WaitCursor* Instance();

  void TurnOn();
  // Too many offs: the counter goes negative and stays so, and the precondition error is shown
  // and raised before the cursor is touched.
  void TurnOff();
  void RestoreCursor();
  int Count() const { return m_count; }

 private:
  int m_count = 0;
};

// The library's token.
class TL1WaitCursorProcess final : public IOxaWaitToken {
 public:
  TL1WaitCursorProcess();
  ~TL1WaitCursorProcess() override;
  TL1WaitCursorProcess(const TL1WaitCursorProcess&) = delete;
  TL1WaitCursorProcess& operator=(const TL1WaitCursorProcess&) = delete;
  void RestoreCursor() override;

 private:
  const bool m_counted;
};

// ---- Progress reporters ---------------------------------------------------------------------------

// The base of progress reporters; every operation does nothing here.
class OXA_FOUNDATION_CORE_EXPORT TL1StatusReporter {
 public:
  virtual ~TL1StatusReporter() = default;
  virtual void SetPosition(int position);
  virtual int GetPosition();
  virtual void SetMessage(const QString& text);
  virtual QString GetMessage();
  virtual void Start(int count);
  virtual void Finish();
};

// ---- Lists and variants -------------------------------------------------------------------------

// A string list whose entries may each carry an object, as list and combo-box entries do. The list
// does not own the objects: FreeStringListAndObjects and ClearStringListObjects free them.
class OXA_FOUNDATION_CORE_EXPORT TStringList {
 public:
  int Add(const QString& text, QObject* object = nullptr);
  int Count() const { return int(m_items.size()); }
  const QString& Strings(int index) const;
  QObject* Objects(int index) const;
  void SetObject(int index, QObject* object);
  int IndexOf(const QString& text) const;
  void Clear() { m_items.clear(); }
  QStringList Texts() const;

 private:
  QList<QPair<QString, QObject*>> m_items;
};

// True when the variant is neither Null nor Empty.
OXA_FOUNDATION_CORE_EXPORT bool VarHasValue(const QVariant& v);
// False for Null and Empty; otherwise whether the value compares equal to the string "1".
OXA_FOUNDATION_CORE_EXPORT bool VarIsOneString(const QVariant& v);

// Frees every item (first to last), then the list; nothing for an absent list.
template <class T>
void FreeObjectsAndList(QList<T*>* list) {
  if (!list) return;
  for (T* item : *list) delete item;
  delete list;
}

// Frees the object of every entry (first to last), then the list; nothing for an absent list.
OXA_FOUNDATION_CORE_EXPORT void FreeStringListAndObjects(TStringList* list);
// Frees the object of every entry, then empties the list, which survives.
OXA_FOUNDATION_CORE_EXPORT void ClearStringListObjects(TStringList* list);

// a when the flag is set, else b.
inline QString Iif(bool flag, const QString& a, const QString& b) { return flag ? a : b; }

}  // namespace oxa
