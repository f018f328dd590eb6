#pragma once
// What the tests of the system's own viewers share: a user's session with the roles the window
// enables for the table, the demo model of the "System" application on it, a host that docks the
// viewer as the search window does, and a person's keys and typing.

#include "ViewerTestSupport.h"

#include "DbTestSupport.h"
#include "Fra_ObjectViewer.h"
#include "L1basis.h"
#include "db/Session.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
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
