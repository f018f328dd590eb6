#pragma once
// What the tests of the system's own viewers share: a user's session with the roles the window
// enables for the table, the demo model of the "System" application on it, a host that docks the
// viewer as the search window does, and a person's keys and typing.

#include "ViewerTestSupport.h"

#include "DbTestSupport.h"
#include "Fra_ObjectViewer.h"
#include "L1basis.h"
#include "db/Session.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

namespace oxa::test {

// The demo application of the system's tables.
constexpr int kSystemApplication = 95;
constexpr int kStringsTable = 901;
constexpr int kSystemSakTable = 911;
constexpr int kMuseumSakTable = 921;

// A logon of a demo user with the roles the search window enables for the system's tables.
inline std::unique_ptr<db::Session> userSession(const QString& user, const QString& roles) {
  auto s = newSessionAs(user, user);
  s->setRoles(roles);
  s->commit();
  return s;
}
inline std::unique_ptr<db::Session> administratorSession() {
  return userSession(QStringLiteral("administrator"), QStringLiteral("OXA_BRUKER, OXA_ADMIN"));
}
inline std::unique_ptr<db::Session> registrarSession() {
  return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER"));
}

// The viewer in a shown, active host window, as a user has it in front of them.
inline std::unique_ptr<ViewerHost> showHost(const TOxaObjectViewerFrameClass& frameClass, ViewerDemo& demo, int tableID,
                                            const QStringList& keys, QSize size = QSize(760, 620)) {
  auto host = std::make_unique<ViewerHost>(frameClass, demo.controller.get(), tableID, demo.services, keys);
  host->resize(size);
  host->show();
  host->pages()->setCurrentIndex(1);
  host->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
  return host;
}

// Selects what the control holds and types the text over it.
inline void typeOver(QWidget* control, const QString& text) {
  control->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) memo->selectAll();
  QTest::keyClicks(control, text);
}

// A key with modifiers where the focus is.
inline void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// Picks the combo box's item as a user does with the arrow keys, from the item it shows.
inline void pickByKeys(QComboBox* combo, int index) {
  combo->setFocus();
  while (combo->currentIndex() != index) {
    const int before = combo->currentIndex();
    QTest::keyClick(combo, index > before ? Qt::Key_Down : Qt::Key_Up);
    if (combo->currentIndex() == before) break;  // an item the keys do not reach
  }
}

// Picks the combo box's item with the text, as above.
inline void pickByKeys(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  pickByKeys(combo, index);
}

// Whether one of the texts the user was shown says the words.
inline bool saidIn(const QStringList& seen, const QString& words) { return seen.join(u'\n').contains(words); }
// What the user is told of a row another user holds, and of a value longer than its column.
inline const QString kLockedWords = QStringLiteral("låst av en annen bruker");
inline const QString kTooLongWords = QStringLiteral("for lang");
inline const QString kConnectionLostWords = QStringLiteral("Forbindelsen til databasen er brutt");

// Whether the action comes to be enabled (or disabled) as the viewer follows what was done: the
// session tells its pending work by a queued signal, so what is queued by now runs first, then the
// state is waited for.
inline bool settlesEnabled(QAction* action, bool enabled = true, int timeoutMs = 5000) {
  return waitForQueued() && waitUntil([&] { return action->isEnabled() == enabled; }, timeoutMs);
}

// The viewer's action its key gives (its "Lagre" for Ctrl+S), as the key finds it.
inline QAction* actionForKey(QWidget* viewer, const QKeySequence& key) {
  for (QAction* action : viewer->actions())
    if (action->shortcut() == key) return action;
  return nullptr;
}

// Counts the times the watched widgets were enabled or disabled.
struct EnabledChanges : QObject {
  int seen = 0;
  void watch(QObject* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::EnabledChange) ++seen;
    return false;
  }
};

// A control of the form by its name; it must be there.
template <class T>
T* child(QObject* form, const char* name) {
  T* found = form->findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// What the database holds, as another session reads it.
inline QString stored(const QString& sql) { return adminValue(sql); }

}  // namespace oxa::test
