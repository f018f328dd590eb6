#pragma once
// The framework basics every module uses: the internal error, preconditions, the silent abort,
// counted wait tokens, the control disabler, message dialogs that can be told not to ask again,
// command-line switches, and the contracts through which the generic windows and the object
// viewers talk to each other. The classes behind these contracts are in OXA_Basis_Imp.h.

#include "oxa_foundation_core_export.h"
#include "Exception.h"
#include "L1basis.h"

#include <QtCore/QFlags>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace oxa {

namespace db {
class DataSet;
}

// Declared with the database services.
class IOxaDBServices;

// ---- Module start and end ---------------------------------------------------------------------

// Creates the framework's wait manager and clears the current drag object. Called once at start-up,
// after InitL1basis.
OXA_FOUNDATION_CORE_EXPORT void InitOXA_Basis();
// Frees the wait manager and the current drag object.
OXA_FOUNDATION_CORE_EXPORT void FinalizeOXA_Basis();

// ---- Errors -----------------------------------------------------------------------------------

// Raises the general error "Intern feil: ..." with the message and, when given, where it happened
// (by convention "Class.Routine").
[[noreturn]] OXA_FOUNDATION_CORE_EXPORT void RaiseInternalError(const QString& message, const QString& where = {});

// What an operation a subclass must provide raises when it was not provided.
[[noreturn]] OXA_FOUNDATION_CORE_EXPORT void RaiseNotCompletelyImplemented(const QString& className,
                                                                           const QString& methodName);

// Raises the general error saying the feature is not there yet.
[[noreturn]] OXA_FOUNDATION_CORE_EXPORT void RaiseNotImplementedYet(const QString& feature);

// Raises the silent abort ("Operasjon avbrutt.").
[[noreturn]] OXA_FOUNDATION_CORE_EXPORT void RaiseAbort();

// Fails a precondition: raises EAssertionFailed with "<text> (<file>, line <n>)".
[[noreturn]] OXA_FOUNDATION_CORE_EXPORT void RaiseAssertion(const QString& text, const char* file, int line);

// What the program's top-level handler does with an error that reached it: the silent abort is
// swallowed; a lost connection goes to the handler of lost connections (the GUI half's offers to
// log on again); any other error is shown in an error box with its text (as plain text).
OXA_FOUNDATION_CORE_EXPORT void HandleException(const std::exception& error);
// Called on the windows' thread with the error's text when the server ended a connection.
using ConnectionLostHandler = std::function<void(const QString& text)>;
OXA_FOUNDATION_CORE_EXPORT void SetConnectionLostHandler(ConnectionLostHandler handler);
// Runs the action and hands any error it raises to HandleException; answers whether it completed.
// For the edges where errors would otherwise leave the program's hands (slots, queued calls).
OXA_FOUNDATION_CORE_EXPORT bool RunHandled(const std::function<void()>& action);

// A format text with its arguments inserted, in the manner of the messages of old: %s, %d, %u,
// %x, %f, %e, %g, %n, %m, %% with optional "index:", "-", width and ".precision". A directive
// without a fitting argument raises the general error.
OXA_FOUNDATION_CORE_EXPORT QString Format(const QString& format, const QVariantList& args = {});

// ---- Wait tokens --------------------------------------------------------------------------------

// The framework's wait manager. Tokens of this manager and of the library's (TL1WaitCursor) are
// counted apart but share the one screen cursor.
class OXA_FOUNDATION_CORE_EXPORT TOxaWaitManager {
 public:
  // A new token; the hourglass is on from here until its last reference goes. Fails the
  // precondition when the module has ended (or not started).
  static std::shared_ptr<IOxaWaitToken> CreateWait();
  // The module's instance; null outside InitOXA_Basis..FinalizeOXA_Basis.
  static TOxaWaitManager* Instance();

  void TurnOn();
  // Too many offs: the counter goes negative and stays so, and the assertion fails before the
  // cursor is touched.
  void TurnOff();
  void RestoreCursor();
  int Count() const { return m_count; }

 private:
  int m_count = 0;
};

// ---- Control disabler ---------------------------------------------------------------------------

// Greys out a window around one control; made by TOXAControlDisabler (OXA_Basis_Imp.h).
class IOXAControlDisabler {
 public:
  virtual ~IOXAControlDisabler() = default;
  // Enables every control it disabled (also those that were disabled before) and forgets them.
  virtual void EnableControls() = 0;
  // From the control up to the form: keeps each level enabled and disables its siblings.
  virtual void DisableAllExcept(QWidget* form, QWidget* control) = 0;
};

// ---- Small shared routines -------------------------------------------------------------------------

// A plain object holding one string, for the entries of lists and combo boxes.
class OXA_FOUNDATION_CORE_EXPORT TOxaStringObject : public QObject {
  Q_OBJECT
 public:
  explicit TOxaStringObject(const QString& value = {}, QObject* parent = nullptr) : QObject(parent), Value(value) {}
  QString Value;
};

// "1" for true, "0" for false.
inline QString BoolTo01(bool flag) { return flag ? QStringLiteral("1") : QStringLiteral("0"); }

// The temporary folder with a trailing separator; raises the system's error when it is missing.
OXA_FOUNDATION_CORE_EXPORT QString GetTempDirectory();

enum TShiftStateFlag { ssShift = 0x01, ssAlt = 0x02, ssCtrl = 0x04, ssLeft = 0x08, ssRight = 0x10, ssMiddle = 0x20 };
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)

// True while the Ctrl key is held down.
OXA_FOUNDATION_CORE_EXPORT bool IsCtrlDown();
// Shift, Alt, Ctrl and the left, right and middle buttons as they are now (buttons as the user's
// settings map them).
OXA_FOUNDATION_CORE_EXPORT TShiftState GetCurrentShiftState();

// The keyboard and mouse state the routines above read. Tests and scripted runs replace it; an
// empty source reads the real state.
struct AsyncInputState {
  Qt::KeyboardModifiers modifiers;
  Qt::MouseButtons buttons;
};
using AsyncInputStateSource = std::function<AsyncInputState()>;
OXA_FOUNDATION_CORE_EXPORT void SetAsyncInputStateSource(AsyncInputStateSource source);
OXA_FOUNDATION_CORE_EXPORT AsyncInputState GetAsyncInputState();

// ---- Message dialogs with memory (shown by OXA_BasisDialogs.h) ----------------------------------

// The kind of a message dialog; it chooses the icon. The numbers are part of remembered answers.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// The key every caller uses for remembered answers (a settings group of the same path).
inline const QString kHiddenMessagesKey = QStringLiteral("\\Software\\OXA\\HiddenMessages");

// ---- Command-line switches ------------------------------------------------------------------------

// The value of a switch: the parameter after one made of a switch character and the name, unless
// that parameter is itself a switch; empty when the switch is absent or has no value. The system
// calls it with the switch characters "-/" and ignoreCase set, for "u" (logon), "a" (application
// id) and "p" (package id).
OXA_FOUNDATION_CORE_EXPORT QString GetCommandLineSwitchValue(const QString& switchName, const QString& switchChars,
                                                             bool ignoreCase);
// The same over given parameters (index 0 is the program).
OXA_FOUNDATION_CORE_EXPORT QString GetCommandLineSwitchValue(const QStringList& parameters, const QString& switchName,
                                                             const QString& switchChars, bool ignoreCase);

// ---- Framework contracts ----------------------------------------------------------------------------

// The root of objects passed through untyped (the extra argument of a viewer); the receiver finds
// what it knows with std::dynamic_pointer_cast.
class IInterface {
 public:
  virtual ~IInterface() = default;
};

// What a viewer shows.
enum class TObjectViewerState { vsViewingNothing, vsEditingNew, vsViewingExisting };

// What a closing window does; a viewer may change it (caNone keeps the window open).
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class IOXAObjectViewerBrowser;

// An argument handed to a viewer with the object to show. Callers fill only what the receiving
// viewer understands.
class IOXAObjectViewerArgument : public IInterface {
 public:
  virtual std::shared_ptr<IInterface> GetExtraArgument() = 0;
  virtual int GetInteger1() = 0;
  virtual int GetInteger2() = 0;
  virtual bool GetFlag() = 0;
  virtual void SetExtraArgument(std::shared_ptr<IInterface> argument) = 0;
  virtual void SetInteger1(int value) = 0;
  virtual void SetInteger2(int value) = 0;
  virtual void SetFlag(bool value) = 0;
};
// A new, empty argument.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOXAObjectViewerArgument> CreateObjectViewerArgument();

// An object viewer. Implemented by the viewer frames (widgets) and not counted: a frame lives with
// the window it is docked in.
class IOXAObjectViewer {
 public:
  virtual ~IOXAObjectViewer() = default;
  // Shows the object with this primary key; the argument may be empty.
  virtual void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) = 0;
  // Clears the viewer; with newObject, prepares a new object.
  virtual void ClearObject(bool newObject) = 0;
  // The hosting window is closing; the viewer may change the action.
  virtual void ParentWindowClosing(TCloseAction& action) = 0;
  // The control to dock into the host (the frame itself).
  virtual QWidget* GetControl() = 0;
  virtual std::shared_ptr<IOXAObjectViewerBrowser> GetBrowser() = 0;
  virtual void SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> browser) = 0;
  // Ask the browser for the next (previous) object; false when there is none.
  virtual bool NextObject() = 0;
  virtual bool PreviousObject() = 0;
};

// Asked by the host when the user moves to or away from the viewer's page. Allow comes in true;
// a viewer refuses by clearing it or by raising an error.
class IOxaObjectViewerActivation {
 public:
  virtual ~IOxaObjectViewerActivation() = default;
  virtual void ViewerActivating(bool& allow) = 0;
  virtual void ViewerDeactivating(bool& allow) = 0;
};

// What hosts a viewer offers it.
class IOXAObjectViewerBrowser : public IInterface {
 public:
  // Moves the host's current object to the next one; with skipSameId, rows whose key equals the
  // current key are passed over. False when there is no next object.
  virtual bool NextObject(bool skipSameId) = 0;
  virtual bool PreviousObject(bool skipSameId) = 0;
  // Makes the host show exactly the objects with these primary keys.
  virtual void BrowseObjects(const QStringList& keys) = 0;
  // The database services the viewer must use for its own reads and writes.
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
};

// A browser that can also switch its host to the viewer and show an object there.
class IOXAObjectViewerBrowser_WithViewObjectMethod : public IOXAObjectViewerBrowser {
 public:
  virtual void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) = 0;
};

// What a viewer may ask of its host's browser beyond IOXAObjectViewerBrowser. The search window's
// browser answers all of these; a viewer asks for them with dynamic_cast on the browser it was given.
class IOxaObjectViewerBrowserEx {
 public:
  virtual ~IOxaObjectViewerBrowserEx() = default;
  virtual bool IsViewerVisible() = 0;
  // True shows the viewer, false the result table.
  virtual void ShowViewer(bool show) = 0;
};

class IOxaObjectViewerBrowserRemove {
 public:
  virtual ~IOxaObjectViewerBrowserRemove() = default;
  // Takes the current object out of the result (and out of the list a list window shows).
  virtual void RemoveCurrentObject() = 0;
};

// Called with the key of the object the host is to delete.
using TOxaDeleteObjectHandler = std::function<void(const QString& key)>;

// Objects a viewer has inserted, put into the host's result without searching again.
class IOxaObjectViewerBrowserInserts {
 public:
  virtual ~IOxaObjectViewerBrowserInserts() = default;
  virtual void BeginInserts() = 0;
  virtual void AddInsert(const QString& key, const QString& rowID) = 0;
  // mode 0: before the current row; 1: after it; 2: in place of it, which is deleted through the
  // handler first. inOrder keeps the list's order when the rows are inserted one by one before
  // the current row.
  virtual void EndInserts(bool inOrder, quint8 mode, const TOxaDeleteObjectHandler& deleteHandler) = 0;
};

// Told by a viewer that it has read the object it shows again from the server ("Oppfrisk", an
// edit refused because another user had changed the row): the host's row of the object (of its
// current row, for an empty key) is to show what the server holds now, as the viewer does. (What a
// viewer saves the host learns from its session's commits.)
class IOxaObjectViewerBrowserRefresh {
 public:
  virtual ~IOxaObjectViewerBrowserRefresh() = default;
  virtual void ObjectReadAgain(const QString& key) = 0;
};

// A file name; implemented by the picture code of the viewers.
class IOXAFilename : public IInterface {
 public:
  virtual QString GetFileName() = 0;  // name and extension of the full path
  virtual QString GetFullPath() = 0;
  virtual QString GetFileNameWithoutExtension() = 0;
  virtual void SetFullPath(const QString& path) = 0;
};

// Copies rows between data sets, column by column.
class IOxaRowDuplicator : public IInterface {
 public:
  // The live list of the columns to copy: callers add names to it.
  virtual QStringList& GetColumnNames() = 0;
  virtual void ReadCurrentRow(db::DataSet& dataSet) = 0;
  virtual void ReadAllRows(db::DataSet& dataSet) = 0;
  // Writes the stored rows into the data set; answers how many there were.
  virtual int WriteTo(db::DataSet& dataSet) = 0;
  virtual void AddColumns(const QStringList& columns) = 0;
};
// A new row duplicator; defined with the row duplicator itself.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaRowDuplicator> CreateRowDuplicator(bool editSingleRow);

// One named value of a property bag.
class IOxaProperty : public IInterface {
 public:
  virtual QString GetName() = 0;
  virtual QVariant GetValue() = 0;
  // True when the value is Null or Empty.
  virtual bool IsNull() = 0;
  virtual void SetValue(const QVariant& value) = 0;
};

// A bag of named values; names compare without regard to letter case.
class IOxaProperties : public IInterface {
 public:
  // The value, or Null when no property has that name.
  virtual QVariant GetValue(const QString& name) = 0;
  // Sets the value, adding the property when none has that name.
  virtual void SetValue(const QString& name, const QVariant& value) = 0;
  // True when the value is Null or Empty, or no property has that name.
  virtual bool IsNull(const QString& name) = 0;
};
// A new, empty bag.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaProperties> CreateProperties();


// ---- Background database jobs ------------------------------------------------------------------

class IOxaDBBackgroundThreadArgument {
 public:
  virtual ~IOxaDBBackgroundThreadArgument() = default;
  // The job's own connection.
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
  // The database pipe the job reports its progress on.
  virtual QByteArray GetPipeName() = 0;
};

// A long database operation run on a worker thread with a progress window. Execute runs on the
// worker and may use only the argument's database services.
class IOxaDBBackgroundThread {
 public:
  virtual ~IOxaDBBackgroundThread() = default;
  virtual QByteArray GetCaption() = 0;
  virtual QByteArray GetDescription() = 0;
  virtual void Execute(IOxaDBBackgroundThreadArgument& argument) = 0;
};

}  // namespace oxa

Q_DECLARE_OPERATORS_FOR_FLAGS(oxa::TShiftState)

// A precondition, always evaluated. OXA_ASSERT(cond) uses the text "Assertion failure".
#define OXA_ASSERT_MSG(cond, text)                                  \
  do {                                                              \
    if (!(cond)) ::oxa::RaiseAssertion((text), __FILE__, __LINE__); \
  } while (false)
#define OXA_ASSERT(cond) OXA_ASSERT_MSG(cond, QStringLiteral("Assertion failure"))
