/*
 * Raises the program's errors with their fixed texts, and at the outer edge turns caught ones into
 * a message, a reconnect callback or silence. Around that it formats text from variant arguments,
 * counts wait tokens to drive the hourglass, reads keyboard and mouse state, and finds
 * command-line values. InitOXA_Basis must run before a wait token is made, because the tokens
 * share the one manager it creates. RunHandled is the usual path from an action to
 * HandleException, which is also installed as the error routine for Qt's edges.
 */
#include "OXA_Basis.h"

#include "OXA_Basis_Imp.h"
#include "ErrorRoutine.h"
#include "db/DbError.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>

#include <cerrno>
#include <cstring>

namespace oxa {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Owned here: made by InitOXA_Basis, freed by FinalizeOXA_Basis, and null outside that span, which
// the tokens test for.
TOxaWaitManager* g_waitManager = nullptr;
// When set, it replaces the platform's keyboard and mouse state for all the queries below.
AsyncInputStateSource g_inputSource;
}  // namespace

// ---- Module start and end ---------------------------------------------------------------------

void InitOXA_Basis() {
  // A repeated call keeps the existing manager, and with it the count of the tokens still alive.
  if (!g_waitManager) g_waitManager = new TOxaWaitManager;
  TOxaDragControlObject::ClearCurrent();
}

void FinalizeOXA_Basis() {
  TOxaDragControlObject::ClearCurrent();
  delete g_waitManager;
  // A token may outlive the manager; its destructor sees the null here and leaves the freed object
  // alone.
  g_waitManager = nullptr;
}

// ---- Errors -----------------------------------------------------------------------------------

void RaiseInternalError(const QString& message, const QString& where) {
  QString text = QStringLiteral("Intern feil: ") + kCrLf + kCrLf + message + kCrLf + kCrLf +
                 QStringLiteral("Vennligst kontakt support dersom dette er uventet.");
  if (!where.isEmpty()) text += kCrLf + QStringLiteral("Problemet oppstod i: ") + where;
  throw Exception(text);
}

void RaiseNotCompletelyImplemented(const QString& className, const QString& methodName) {
  throw Exception(QStringLiteral("The following class is not completely implemented: ") + className + kCrLf + kCrLf +
                  QStringLiteral("The following method must be overriden to make the class function as expected:") +
                  kCrLf + methodName + kCrLf + kCrLf + QStringLiteral("This is a bug!") + kCrLf + kCrLf +
                  QStringLiteral("Contact support!"));
}

void RaiseNotImplementedYet(const QString& feature) {
  throw Exception(QStringLiteral("Beklager, denne funksjonen er ikke implementert ennå:") + kCrLf + kCrLf + feature +
                  kCrLf + kCrLf + QStringLiteral("Dersom det ser ut som om vi har glemt denne ") +
                  QStringLiteral("funksjonen fullstendig, kontakt support!"));
}

void RaiseAbort() { throw EAbort(); }

void RaiseAssertion(const QString& text, const char* file, int line) {
  throw EAssertionFailed(
      Format(QStringLiteral("%s (%s, line %d)"), {text, QFileInfo(QString::fromUtf8(file)).fileName(), line}));
}

// ---- Format -------------------------------------------------------------------------------------

namespace {

[[noreturn]] void badFormat(const QString& format) {
  throw Exception(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// Goes by the stored type, not by whether a conversion would work: a bool or a string holding "5"
// is not integral, so %d and %x refuse it.
bool isIntegral(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
  }
}

bool isNumeric(const QVariant& v) {
  const int id = v.metaType().id();
  return isIntegral(v) || id == QMetaType::Double || id == QMetaType::Float;
}

}  // namespace

// Copies plain text and replaces each specifier with the next argument, converted by its type
// letter. A malformed specifier, a missing argument or one of the wrong kind raises an error
// instead of leaving a gap; surplus arguments are ignored.
QString Format(const QString& format, const QVariantList& args) {
  QString out;
  int next = 0;
  const int n = int(format.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = format[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i + 1 < n && format[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // %[index:][-][width][.precision]type
    int j = i + 1;
    // Reads digits from j onward and tells whether there were any. The value is set to 0 even when
    // there were none, so "%.f" means precision 0, not the default.
    auto readNumber = [&](int& value) {
      const int start = j;
      value = 0;
      while (j < n && format[j].isDigit()) value = value * 10 + format[j++].digitValue();
      return j > start;
    };
    int number = 0;
    int index = -1;
    bool left = false;
    int width = 0;
    int precision = -1;
    // Leading digits are an index only if a colon follows. In "%1:5d" the 1 is the index and the 5
    // the width; in "%5d" no colon comes, so the position goes back and the 5 is read again as the
    // width.
    const int save = j;
    if (readNumber(number) && j < n && format[j] == u':') {
      index = number;
      ++j;
    } else {
      j = save;
    }
    if (j < n && format[j] == u'-') {
      left = true;
      ++j;
    }
    readNumber(width);
    if (j < n && format[j] == u'.') {
      ++j;
      readNumber(precision);
    }
    // The text ended before a type letter, as with a single percent sign at the end.
    if (j >= n) badFormat(format);
    const QChar type = format[j].toLower();
    // An explicit index, counted from 0, also moves the running position: "%1:s %s" with a, b, c
    // gives "b c".
    if (index >= 0) next = index;
    if (next >= args.size()) badFormat(format);
    const QVariant& arg = args[next++];
    QString piece;
    switch (type.unicode()) {
      case u's':
        piece = arg.toString();
        // For strings the precision is a maximum length: "%.2s" with "abcd" gives "ab".
        if (precision >= 0) piece = piece.left(precision);
        break;
      case u'd':
      case u'u': {
        if (!isIntegral(arg)) badFormat(format);
        piece = QString::number(arg.toLongLong());
        // For integers the precision is a minimum number of digits. The sign is set aside so that
        // the zeros come after it: -42 with "%.5d" gives "-00042".
        if (precision > 0) {
          const bool negative = piece.startsWith(u'-');
          QString digits = negative ? piece.mid(1) : piece;
          digits = digits.rightJustified(precision, u'0');
          piece = negative ? QStringLiteral("-") + digits : digits;
        }
        break;
      }
      case u'x':
        if (!isIntegral(arg)) badFormat(format);
        piece = QString::number(arg.toULongLong(), 16).toUpper();
        if (precision > 0) piece = piece.rightJustified(precision, u'0');
        break;
      case u'f':
      case u'e':
      case u'g':
      case u'n':
      case u'm': {
        if (!isNumeric(arg)) badFormat(format);
        const double v = arg.toDouble();
        if (type == u'e') {
          piece = QString::number(v, 'E', precision < 0 ? 15 : precision);
        } else if (type == u'g') {
          piece = QString::number(v, 'g', precision < 0 ? 15 : precision);
        } else {
          // The f, n and m types default to two decimals, where e and g default to 15. Only n and
          // m follow the default locale's separators; f writes a plain point.
          const int digits = precision < 0 ? 2 : precision;
          piece = type == u'f' ? QString::number(v, 'f', digits) : QLocale().toString(v, 'f', digits);
        }
        break;
      }
      default: badFormat(format);
    }
    // The width only pads with spaces and does not cut, so a longer piece stays whole.
    if (piece.size() < width) piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
    out += piece;
    // Continues after the type letter, once the loop has added its one.
    i = j;
  }
  return out;
}

// ---- Wait tokens --------------------------------------------------------------------------------

std::shared_ptr<IOxaWaitToken> TOxaWaitManager::CreateWait() { return std::make_shared<TOxaWait>(); }

TOxaWaitManager* TOxaWaitManager::Instance() { return g_waitManager; }

void TOxaWaitManager::TurnOn() {
  ++m_count;
  SetScreenCursorHourglass();
}

// The count drops before it is tested, so an unmatched call fails the check before the cursor is
// touched. With two tokens alive the first end leaves 1 and the hourglass stays; the second leaves
// 0 and restores the default.
void TOxaWaitManager::TurnOff() {
  --m_count;
  if (m_count < 0)
    OXA_ASSERT_MSG(false, QStringLiteral("TOxaWaitManager.TurnOff, unbalanced On Off") + kCrLf +
                              QStringLiteral("(Too many offs)"));
  if (m_count <= 0) SetScreenCursorDefault();
}

// Leaves the count alone, so the tokens still alive end in balance later.
void TOxaWaitManager::RestoreCursor() { SetScreenCursorDefault(); }

// The thread is asked once and the answer kept, so the destructor undoes exactly what the
// constructor did. If the check below raises, the object was never completed and its destructor
// does not run.
TOxaWait::TOxaWait() : m_counted(IsGuiThread()) {
  OXA_ASSERT_MSG(g_waitManager != nullptr, QStringLiteral("TOxaWaitManager exists (InitOXA_Basis has run)"));
  if (m_counted) g_waitManager->TurnOn();
}

TOxaWait::~TOxaWait() {
  if (!g_waitManager || !m_counted) return;
  try {
    g_waitManager->TurnOff();
  } catch (const std::exception& e) {
    // A destructor must not raise; an unbalanced count is a bug worth seeing in the log.
    qWarning("%s", e.what());
  }
}

void TOxaWait::RestoreCursor() {
  OXA_ASSERT_MSG(g_waitManager != nullptr, QStringLiteral("TOxaWaitManager exists (InitOXA_Basis has run)"));
  if (m_counted) g_waitManager->RestoreCursor();
}

// ---- Small shared routines -------------------------------------------------------------------------

QString GetTempDirectory() {
  const QString path = QDir::tempPath();
  if (!QFileInfo(path).isDir())
    throw Exception(QString::fromLocal8Bit(std::strerror(ENOENT)) + QStringLiteral(": ") + path);
  // Callers can append a file name directly; a path that already ends in a slash, such as a root,
  // does not get a second one.
  return path.endsWith(u'/') ? path : path + u'/';
}

void SetAsyncInputStateSource(AsyncInputStateSource source) { g_inputSource = std::move(source); }

AsyncInputState GetAsyncInputState() {
  if (g_inputSource) return g_inputSource();
  // A tool on a plain QCoreApplication has no keyboard or mouse to ask (qGuiApp would name an
  // object that is not a QGuiApplication).
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  // The platform's own idea of the keys now, not the state of the last event handled.
  return {QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons()};
}

bool IsCtrlDown() { return GetAsyncInputState().modifiers.testFlag(Qt::ControlModifier); }

TShiftState GetCurrentShiftState() {
  // One snapshot serves all the tests below, so keys and buttons belong to the same reading.
  const AsyncInputState state = GetAsyncInputState();
  TShiftState result;
  if (state.modifiers.testFlag(Qt::ShiftModifier)) result |= ssShift;
  if (state.modifiers.testFlag(Qt::AltModifier)) result |= ssAlt;
  if (state.modifiers.testFlag(Qt::ControlModifier)) result |= ssCtrl;
  // Qt reports the buttons as the user's settings map them, so a swapped mouse needs nothing more.
  if (state.buttons.testFlag(Qt::LeftButton)) result |= ssLeft;
  if (state.buttons.testFlag(Qt::RightButton)) result |= ssRight;
  if (state.buttons.testFlag(Qt::MiddleButton)) result |= ssMiddle;
  return result;
}

// ---- Errors at the program's edges -----------------------------------------------------------------

namespace {
// A function-local static is built on first use, so the handler can be set or read during static
// initialization too.
ConnectionLostHandler& connectionLostHandler() {
  static ConnectionLostHandler handler;
  return handler;
}
}  // namespace

void SetConnectionLostHandler(ConnectionLostHandler handler) { connectionLostHandler() = std::move(handler); }

void HandleException(const std::exception& error) {
  // An abort ends an action quietly, so it is sorted out before any text is made or shown.
  if (dynamic_cast<const EAbort*>(&error)) return;
  const auto* own = dynamic_cast<const Exception*>(&error);
  const QString text = own ? own->message() : QString::fromLocal8Bit(error.what());
  const auto* dbError = dynamic_cast<const db::DbError*>(&error);
  // The handler takes over only when one is set and this is the windows' thread; otherwise a lost
  // connection is reported like other errors.
  if (dbError && dbError->code() == db::ErrorCode::ConnectionLost && connectionLostHandler() && IsGuiThread()) {
    connectionLostHandler()(text);
    return;
  }
  PresentMessage(TL1MessageKind::Error, text);
}

namespace {
// What the platform's widgets stop at Qt's edges reaches the user as every other error does.
[[maybe_unused]] const bool g_errorRoutineSet = (SetErrorRoutine(&HandleException), true);
}  // namespace

// False covers a silent abort as well as a reported error. Something thrown that does not derive
// from std::exception passes through to the caller.
bool RunHandled(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    HandleException(e);
  }
  return false;
}

// ---- Command-line switches ------------------------------------------------------------------------

QString GetCommandLineSwitchValue(const QString& switchName, const QString& switchChars, bool ignoreCase) {
  return GetCommandLineSwitchValue(QCoreApplication::arguments(), switchName, switchChars, ignoreCase);
}

QString GetCommandLineSwitchValue(const QStringList& parameters, const QString& switchName, const QString& switchChars,
                                  bool ignoreCase) {
  // An empty parameter is no switch, so it can be returned as a value.
  auto isSwitch = [&](const QString& p) { return !p.isEmpty() && switchChars.contains(p.front()); };
  const QString wanted = ignoreCase ? switchName.toUpper() : switchName;
  int i = 0;
  while (i < parameters.size()) {
    const QString& p = parameters[i];
    ++i;
    if (!isSwitch(p)) continue;
    // Just one leading character is removed: with "-" as switch character, "--db" becomes "-db"
    // and does not match "db".
    const QString current = ignoreCase ? p.mid(1).toUpper() : p.mid(1);
    // The next parameter is the value when this is the wanted switch and it is no switch itself;
    // otherwise the search goes on from that parameter.
    if (i < parameters.size() && current == wanted && !isSwitch(parameters[i])) return parameters[i];
  }
  // A switch that is absent and one without a value give the same null string.
  return {};
}

// ---- Framework contracts ----------------------------------------------------------------------------

std::shared_ptr<IOXAObjectViewerArgument> CreateObjectViewerArgument() {
  return std::make_shared<TOXAObjectViewerArgument>();
}

std::shared_ptr<IOxaProperties> CreateProperties() { return std::make_shared<TOxaProperties>(); }

}  // namespace oxa
