#include "L1basis.h"

#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QtGlobal>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace oxa {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

TL1WaitCursor* g_waitCursor = nullptr;

// The metadata model, query results and grids are built, dropped and built again (a reload, a new
// search). Handing freed memory back to the system at once makes every rebuild fault all its pages
// in again, which on a virtual machine costs as much as reading the rows; a program of this size
// keeps what it once needed.
void KeepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}
DialogResponder g_responder;
MessagePresenter g_presenter;
bool g_cursorPushed = false;

// The application when it has a screen. A tool on a plain QCoreApplication has no cursor to set,
// and qGuiApp would then name an object that is not a QGuiApplication.
QGuiApplication* guiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

}  // namespace

void InitL1basis() {
  if (!g_waitCursor) g_waitCursor = new TL1WaitCursor;
  KeepFreedMemory();
}

void FinalizeL1basis() {
  delete g_waitCursor;
  g_waitCursor = nullptr;
}

// ---- Preconditions --------------------------------------------------------------------------

void Require(bool condition, const QString& where, const QString& text) {
  if (!condition)
    RaisePreconditionViolated(where, QStringLiteral("The following condition was not satisfied:") + kCrLf + text);
}

void RaisePreconditionViolated(const QString& where, const QString& text) {
  const QString message = QStringLiteral("Precondition violated in: ") + where + kCrLf + kCrLf + text + kCrLf + kCrLf +
                          QStringLiteral("This is most likely a bug!") + kCrLf + kCrLf +
                          QStringLiteral("Contact support if this event is utterly surprising!");
  // A box can only be shown by the GUI thread; elsewhere the error alone must do.
  if (g_presenter && IsGuiThread()) PresentMessage(TL1MessageKind::Error, message);
  throw Exception(message);
}

bool ShowNotImplementedYet(const QString& feature) {
  PresentMessage(TL1MessageKind::Information, QStringLiteral("Beklager, denne funksjonen er ikke implementert ennå:") +
                                                  kCrLf + kCrLf + feature + kCrLf + kCrLf +
                                                  QStringLiteral("Dersom det ser ut som om vi har glemt denne ") +
                                                  QStringLiteral("funksjonen fullstendig, kontakt support!"));
  return false;
}

// ---- Modal dialogs --------------------------------------------------------------------------

void SetDialogResponder(DialogResponder responder) { g_responder = std::move(responder); }

bool HasDialogResponder() { return bool(g_responder); }

DialogResponder GetDialogResponder() { return g_responder; }

void ShowMessage(const QString& text) { PresentMessage(TL1MessageKind::Plain, text); }

// ---- Messages to the user -------------------------------------------------------------------------

void SetMessagePresenter(MessagePresenter presenter) { g_presenter = std::move(presenter); }

bool HasMessagePresenter() { return bool(g_presenter); }

void PresentMessage(TL1MessageKind kind, const QString& text, const QString& caption) {
  if (g_presenter && IsGuiThread()) {
    g_presenter(kind, caption, text);
    return;
  }
  if (kind == TL1MessageKind::Error || kind == TL1MessageKind::Warning) qWarning("%s", qUtf8Printable(text));
  else qInfo("%s", qUtf8Printable(text));
}

bool IsGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// ---- The screen cursor ------------------------------------------------------------------------

void SetScreenCursorHourglass() {
  if (!guiApplication()) return;
  if (g_cursorPushed) {
    QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    g_cursorPushed = true;
  }
}

void SetScreenCursorDefault() {
  if (!guiApplication() || !g_cursorPushed) return;
  QGuiApplication::restoreOverrideCursor();
  g_cursorPushed = false;
}

bool IsScreenCursorHourglass() { return g_cursorPushed; }

// ---- The library's wait cursor ----------------------------------------------------------------

std::shared_ptr<IOxaWaitToken> TL1WaitCursor::CreateProcess() { return std::make_shared<TL1WaitCursorProcess>(); }

TL1WaitCursor* TL1WaitCursor::Instance() { return g_waitCursor; }

void TL1WaitCursor::TurnOn() {
  ++m_count;
  SetScreenCursorHourglass();
}

void TL1WaitCursor::TurnOff() {
  --m_count;
  if (m_count < 0)
    Require(false, QStringLiteral("TL1WaitCursor.TurnOff"),
            QStringLiteral("unbalanced On Off") + kCrLf + QStringLiteral("(Too many offs)"));
  if (m_count <= 0) SetScreenCursorDefault();
}

void TL1WaitCursor::RestoreCursor() { SetScreenCursorDefault(); }

TL1WaitCursorProcess::TL1WaitCursorProcess() : m_counted(IsGuiThread()) {
  Require(g_waitCursor != nullptr, QStringLiteral("TL1WaitCursorProcess.Create"),
          QStringLiteral("The wait cursor of L1basis exists (InitL1basis has run)"));
  if (m_counted) g_waitCursor->TurnOn();
}

TL1WaitCursorProcess::~TL1WaitCursorProcess() {
  if (!g_waitCursor || !m_counted) return;
  try {
    g_waitCursor->TurnOff();
  } catch (const std::exception& e) {
    // The precondition box has told the user already; a destructor must not raise.
    qWarning("%s", e.what());
  }
}

void TL1WaitCursorProcess::RestoreCursor() {
  Require(g_waitCursor != nullptr, QStringLiteral("TL1WaitCursorProcess.RestoreCursor"),
          QStringLiteral("The wait cursor of L1basis exists (InitL1basis has run)"));
  if (m_counted) g_waitCursor->RestoreCursor();
}

// ---- Progress reporters ---------------------------------------------------------------------------

void TL1StatusReporter::SetPosition(int) {}
int TL1StatusReporter::GetPosition() { return 0; }
void TL1StatusReporter::SetMessage(const QString&) {}
QString TL1StatusReporter::GetMessage() { return {}; }
void TL1StatusReporter::Start(int) {}
void TL1StatusReporter::Finish() {}

// ---- Lists and variants -------------------------------------------------------------------------

int TStringList::Add(const QString& text, QObject* object) {
  m_items.append({text, object});
  return int(m_items.size()) - 1;
}

const QString& TStringList::Strings(int index) const { return m_items.at(index).first; }

QObject* TStringList::Objects(int index) const { return m_items.at(index).second; }

void TStringList::SetObject(int index, QObject* object) { m_items[index].second = object; }

int TStringList::IndexOf(const QString& text) const {
  for (int i = 0; i < m_items.size(); ++i)
    if (m_items[i].first.compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QStringList TStringList::Texts() const {
  QStringList texts;
  texts.reserve(m_items.size());
  for (const auto& item : m_items) texts.append(item.first);
  return texts;
}

bool VarHasValue(const QVariant& v) {
  // An invalid variant is Empty; a typed null (a database NULL) is Null.
  return v.isValid() && !v.isNull();
}

bool VarIsOneString(const QVariant& v) {
  if (!VarHasValue(v)) return false;
  return v.toString() == QStringLiteral("1");
}

void FreeStringListAndObjects(TStringList* list) {
  if (!list) return;
  ClearStringListObjects(list);
  delete list;
}

void ClearStringListObjects(TStringList* list) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    delete list->Objects(i);
    list->SetObject(i, nullptr);
  }
  list->Clear();
}

}  // namespace oxa
