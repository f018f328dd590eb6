#pragma once
// What the tests of the utility library and the framework basics share: the modules started as the
// program starts them, the user's settings in a folder of the test's own, and a responder that
// answers dialogs by their button captions and records what they showed.

#include "L1DebugWindow.h"
#include "L1basis.h"

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusServer>
#include <QtWidgets/QDialog>

#include <atomic>
#include <memory>

#include <functional>
#include <ostream>

// Readable values in the tests' failure messages.
#ifndef OXA_TEST_PRINTS_QSTRING
#define OXA_TEST_PRINTS_QSTRING
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
#endif
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

namespace oxa::test {

// What one answered dialog looked like.
struct SeenDialog {
  QString className;
  QString title;
  QString text;           // the message label's (or message box's) text
  QStringList buttons;    // captions, in order
  QString defaultButton;  // caption of the default button, empty when none
  bool hasIcon = false;
  bool hasCheckBox = false;
  QSize size;
};

// Answers every dialog by pressing the button with the caption (and ticking its check box first
// when tick is set), and records it.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(QString button, bool tick = false);
  ~DialogAnswerer();
  void answerWith(QString button, bool tick = false);
  const QList<SeenDialog>& seen() const { return m_seen; }
  int count() const { return int(m_seen.size()); }

 private:
  QString m_button;
  bool m_tick;
  QList<SeenDialog> m_seen;
};

// Describes a dialog as the answerer records it.
SeenDialog describe(QDialog& dialog);

// How many of Qt's D-Bus threads run now, and how many ran once the modules had started.
int DBusThreads();
int DBusThreadsAtStartUp();

// A trace program: records what it is told as "Method:text"; the text "fail" makes a call fail.
class FakeTrace : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.oxa.DebugWindow")
 public:
  explicit FakeTrace(int version) : m_version(version) {}
  QStringList calls() const;

 public Q_SLOTS:
  void Print(const QString& text);
  void Warning(const QString& text);
  void xBegin(const QString& text);
  void xEnd(const QString& text);
  int GetMajorVersionNr() { return m_version; }

 private:
  void record(const QString& what, const QString& text);

  const int m_version;
  mutable QMutex m_mutex;
  QStringList m_calls;
};

// The trace program on a thread of its own (the client's calls block the main thread), offering
// itself over a private connection to whoever connects.
class TraceProgram {
 public:
  explicit TraceProgram(int version);
  ~TraceProgram();
  // A client's connection, once the program has registered its object on it.
  QDBusConnection connect();
  QStringList calls() const { return m_fake->calls(); }
  // Waits until n calls have arrived (Print and Warning do not wait for their answer).
  bool received(int n) const;

 private:
  QThread m_thread;
  QObject m_anchor;
  FakeTrace* m_fake = nullptr;
  QDBusServer* m_server = nullptr;
  QString m_address;
  std::atomic<bool> m_connected{false};
  QStringList m_clientNames;
};

// While it lives, the program's trace client talks to a trace program of the test's own.
class ProgramTraced {
 public:
  ProgramTraced();
  ~ProgramTraced();
  TraceProgram program{2};

 private:
  std::unique_ptr<TL1DebugWindow> m_previous;
};

}  // namespace oxa::test
