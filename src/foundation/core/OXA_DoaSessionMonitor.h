#pragma once
// The session monitor: every session of the program is registered here, so that when one of them
// waits on a row lock held by another user, the database's blocking alert turns the wait into a
// question (retry or cancel), and so that administrators' broadcast messages are shown.

#include "oxa_foundation_core_export.h"
#include <QtCore/QString>

#include <functional>

namespace oxa::db {
class Session;
}

namespace oxa {

OXA_FOUNDATION_CORE_EXPORT void RegisterSession(oxa::db::Session* session);
// Unregisters and registers again, so the monitor's snapshot follows the session.
OXA_FOUNDATION_CORE_EXPORT void ReRegisterSession(oxa::db::Session* session);
void UnregisterSession(oxa::db::Session* session);

// How the questions reach the user; tests answer them themselves. The blocking question answers
// true for cancel (break the waiting statement), false for retry (keep waiting).
struct SessionMonitorUi {
  std::function<bool(const QString& caption, const QString& text)> askBlocked;
  std::function<void(const QString& caption, const QString& text)> showBroadcast;
};
OXA_FOUNDATION_CORE_EXPORT void SetSessionMonitorUi(SessionMonitorUi ui);
// While the blocking question is asked: whether the statement it asks about has gone through
// meanwhile (the other user saved or undid), so the question is moot and closes by itself.
OXA_FOUNDATION_CORE_EXPORT bool BlockedStatementHasEnded();
// What is used where the above is empty: the GUI half's message boxes.
OXA_FOUNDATION_CORE_EXPORT void SetSessionMonitorDefaultUi(SessionMonitorUi ui);

// Starts and ends the module; the program calls these once, at start-up and at exit.
OXA_FOUNDATION_CORE_EXPORT void InitSessionMonitor();
OXA_FOUNDATION_CORE_EXPORT void FinalizeSessionMonitor();

// Whether a new alert listener logs on in the background (the registering session goes on at
// once, and an alert raised before the listener listens is not heard) or before the registration
// returns, which is the default. The program's start-up asks for the background.
OXA_FOUNDATION_CORE_EXPORT void SetSessionMonitorListensInBackground(bool background);

// For tests: the number of alert listeners, and waits until the alert handling of this moment has
// been done.
OXA_FOUNDATION_CORE_EXPORT int SessionMonitorListenerCount();

}  // namespace oxa
