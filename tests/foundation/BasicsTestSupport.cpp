/*
 * Starts the modules once for the whole test run, answers dialogs in the user's place and plays
 * the trace program at the far end of a D-Bus connection. The answerer hooks into the modules'
 * dialog responder, so a dialog is described, then ticked, then clicked. The trace program lives
 * on its own thread; its server and recording object are created and deleted there, and tests
 * reach the recorded calls through a mutex. A traced-program object swaps in a client of that
 * program and swaps the old one back.
 */
#include "BasicsTestSupport.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"

#include "DbTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusServer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace oxa::test {

namespace {

int g_dbusThreadsAtStartUp = 0;

// Runs work on the thread of the context object and waits until it has ended. The two threads
// meet on a mutex of ours rather than through Qt's blocking queued call, whose semaphore lives
// inside Qt where the thread checker cannot see it: what the work touched (the trace program's
// members on the caller's stack) would be reported as racing with what the caller does next.
void runOnThreadOf(QObject* context, const std::function<void()>& work) {
  // The caller holds the mutex from before the call is queued until it waits, so the notification
  // cannot be missed. Calling this from the context's own thread would wait forever, as the queued
  // call could not run.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::unique_lock lock(mutex);
  QMetaObject::invokeMethod(
      context,
      [&] {
        // Taken once the caller waits: all it did before the call is seen here.
        std::lock_guard held(mutex);
        work();
        done = true;
        // Notified with the mutex held, so the caller cannot return and destroy the condition
        // variable during this call.
        ended.notify_all();
      },
      Qt::QueuedConnection);
  ended.wait(lock, [&] { return done; });
}

// Starts the modules in the program's order and keeps the user's settings out of the real home.
class BasicsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(m_settings.isValid());
    // Both formats are redirected before the modules start, because setPath does not affect
    // QSettings objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    InitL1basis();
    InitOXA_Basis();
    InitL1DebugWindow();
    g_dbusThreadsAtStartUp = DBusThreads();
  }
  // Ends the modules in the reverse of their starting order.
  void TearDown() override {
    FinalizeL1DebugWindow();
    FinalizeOXA_Basis();
    FinalizeL1basis();
  }

 private:
  QTemporaryDir m_settings;
};

// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(
    new BasicsEnvironment);

QString stripMnemonic(QString s) { return s.remove(u'&'); }

}  // namespace

// Linux cuts a thread's name to 15 characters, which is just the length of the name compared here.
// A thread that ends between the listing and the open is skipped.
int DBusThreads() {
  int count = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(tasks.filePath(task) + QStringLiteral("/comm"));
    if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "QDBusConnection") ++count;
  }
  return count;
}

int DBusThreadsAtStartUp() { return g_dbusThreadsAtStartUp; }

SeenDialog describe(QDialog& dialog) {
  SeenDialog seen;
  seen.className = QString::fromLatin1(dialog.metaObject()->className());
  seen.title = dialog.windowTitle();
  seen.size = dialog.size();
  // A message box is read through its own interface and returns early, so hasCheckBox stays false
  // for it. Other dialogs are read by the object names of their children.
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    seen.text = box->text();
    seen.hasIcon = box->icon() != QMessageBox::NoIcon;
    for (QAbstractButton* b : box->buttons()) seen.buttons << stripMnemonic(b->text());
    if (box->defaultButton()) seen.defaultButton = stripMnemonic(box->defaultButton()->text());
    return seen;
  }
  if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("Message"))) seen.text = label->text();
  seen.hasIcon = dialog.findChild<QLabel*>(QStringLiteral("Image")) != nullptr;
  seen.hasCheckBox = dialog.findChild<QCheckBox*>() != nullptr;
  // Buttons are looked up as Button0, Button1 and so on; the first missing number ends the list.
  for (int i = 0;; ++i) {
    auto* b = dialog.findChild<QPushButton*>(QStringLiteral("Button%1").arg(i));
    if (!b) break;
    seen.buttons << b->text();
    if (b->isDefault()) seen.defaultButton = b->text();
  }
  return seen;
}

DialogAnswerer::DialogAnswerer(QString button, bool tick) : m_button(std::move(button)), m_tick(tick) {
  SetDialogResponder([this](QDialog& dialog) {
    // Recorded before the tick and the click, so the entry shows the dialog as it was presented.
    m_seen.append(describe(dialog));
    if (m_tick)
      if (auto* box = dialog.findChild<QCheckBox*>()) box->setChecked(true);
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
      // A check box is an abstract button too and must not be taken for the answer.
      if (qobject_cast<QCheckBox*>(b)) continue;
      if (b->text() == m_button || stripMnemonic(b->text()) == m_button) {
        b->click();
        return;
      }
    }
    ADD_FAILURE() << "no button " << m_button.toStdString() << " in dialog " << m_seen.last().text.toStdString();
  });
}

// The responder holds a pointer to this object, so it has to go before the object does.
DialogAnswerer::~DialogAnswerer() { SetDialogResponder({}); }

void DialogAnswerer::answerWith(QString button, bool tick) {
  m_button = std::move(button);
  m_tick = tick;
}

QStringList FakeTrace::calls() const {
  QMutexLocker lock(&m_mutex);
  return m_calls;
}

void FakeTrace::Print(const QString& text) { record(QStringLiteral("Print"), text); }
void FakeTrace::Warning(const QString& text) { record(QStringLiteral("Warning"), text); }
void FakeTrace::xBegin(const QString& text) { record(QStringLiteral("xBegin"), text); }
void FakeTrace::xEnd(const QString& text) { record(QStringLiteral("xEnd"), text); }

void FakeTrace::record(const QString& what, const QString& text) {
  {
    QMutexLocker lock(&m_mutex);
    m_calls << what + u':' + text;
  }
  // Sent after the lock is released. The failing call has already been recorded by then.
  if (text == QStringLiteral("fail")) sendErrorReply(QDBusError::Failed, QStringLiteral("the trace failed"));
}

TraceProgram::TraceProgram(int version) {
  m_thread.start();
  m_anchor.moveToThread(&m_thread);
  // Created on the trace thread, so that the server's signals and the slots of the fake run there.
  runOnThreadOf(&m_anchor, [this, version] {
    m_fake = new FakeTrace(version);
    m_server = new QDBusServer(QStringLiteral("unix:tmpdir=%1").arg(QDir::tempPath()));
    QObject::connect(m_server, &QDBusServer::newConnection, m_fake, [this](const QDBusConnection& c) {
      QDBusConnection(c).registerObject(QString::fromLatin1(TL1DebugWindow::ObjectPath), m_fake,
                                        QDBusConnection::ExportAllSlots);
      // Set after the object is registered, so a connect() that has seen the flag hands out a
      // connection on which calls find it.
      m_connected = true;
    });
    m_address = m_server->address();
  });
}

TraceProgram::~TraceProgram() {
  for (const QString& name : std::as_const(m_clientNames)) QDBusConnection::disconnectFromPeer(name);
  // The thread must still run its event loop here, since the deletion is queued to it; quit comes
  // afterwards.
  runOnThreadOf(&m_anchor, [this] {
    delete m_server;
    delete m_fake;
  });
  m_thread.quit();
  m_thread.wait();
}

QDBusConnection TraceProgram::connect() {
  m_connected = false;
  // The counter is shared by all trace programs, because connectToPeer hands back the existing
  // connection when a name is reused.
  static int serial = 0;
  const QString name = QStringLiteral("trace-client-%1").arg(++serial);
  m_clientNames << name;
  QDBusConnection c = QDBusConnection::connectToPeer(m_address, name);
  EXPECT_TRUE(c.isConnected()) << c.lastError().message().toStdString();
  EXPECT_TRUE(waitUntil([this] { return m_connected.load(); }));
  return c;
}

bool TraceProgram::received(int n) const {
  return waitUntil([&] { return calls().size() >= n; });
}

ProgramTraced::ProgramTraced() {
  m_previous = ReplaceDebugWindow(std::make_unique<TL1DebugWindow>(program.connect(), QString()));
}

// The client installed by the constructor is given up here, while the program member it talks to
// still runs.
ProgramTraced::~ProgramTraced() { ReplaceDebugWindow(std::move(m_previous)); }

}  // namespace oxa::test
