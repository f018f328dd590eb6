/*
 * Keeps the one registered application object and runs the handler lists for idle time and for
 * moving or sizing windows. SetApplication must have registered an object before GetApplication is
 * called; HasApplication lets a caller ask first. The lists share the templates below for adding
 * and removing and draw their ids from one counter. No lock is taken, so calls must not overlap
 * between threads.
 */
#include "OXA_Application_Imp.h"

#include "db/Session.h"

#include <QtCore/QObject>

#include <algorithm>

namespace oxa {

namespace {

std::shared_ptr<IOXAApplication> g_application;

// One counter for all lists, so that an id given for one list never removes from another.
TOxaHandlerId g_lastHandlerId = 0;

template <typename List, typename Handler>
TOxaHandlerId addTo(List& list, Handler handler) {
  // An empty function is refused here, since calling it later would throw far from the code that
  // added it.
  OXA_ASSERT(handler);
  // Counting up before use makes the first id 1, so 0 matches no entry.
  const TOxaHandlerId id = ++g_lastHandlerId;
  list.append({id, std::move(handler)});
  return id;
}

template <typename List>
void removeFrom(List& list, TOxaHandlerId id) {
  list.removeIf([id](const auto& entry) { return entry.first == id; });
}

template <typename List>
bool contains(const List& list, TOxaHandlerId id) {
  return std::any_of(list.cbegin(), list.cend(), [id](const auto& entry) { return entry.first == id; });
}

// Handlers may add or remove handlers while they are told: the round calls those that were there
// when it began, less those removed meanwhile (their owner may be gone).
template <typename List, typename Call>
void callEach(const List& list, const Call& call) {
  // The loop runs over a copy, so a handler may change the list, while contains asks the live one.
  // With A and B registered, if A removes B and adds C, B fails the check and C is not in the
  // copy.
  const List handlers = list;
  for (const auto& entry : handlers)
    if (contains(list, entry.first)) call(entry.second);
}

}  // namespace

// The answer shares ownership, so a caller that holds it keeps the object alive after the
// registration is cleared.
std::shared_ptr<IOXAApplication> GetApplication() {
  OXA_ASSERT(g_application);
  return g_application;
}

bool HasApplication() { return g_application != nullptr; }

void SetApplication(std::shared_ptr<IOXAApplication> application) { g_application = std::move(application); }

bool SetListDialogTableId(QObject* action, int tableID) {
  // A run-time cast across to an interface unrelated to QObject; a null action also gives null and
  // answers false.
  auto* holder = dynamic_cast<IOxaListDialogAction*>(action);
  if (!holder) return false;
  holder->SetListDialogTableId(tableID);
  return true;
}

// ---- TOxaEventHandlers ------------------------------------------------------------------------

TOxaHandlerId TOxaEventHandlers::AddIdleHandler(TOxaIdleHandler handler) { return addTo(m_idle, std::move(handler)); }

void TOxaEventHandlers::RemoveIdleHandler(TOxaHandlerId id) { removeFrom(m_idle, id); }

TOxaHandlerId TOxaEventHandlers::AddEnterSizeMoveHandler(TOxaSizeMoveHandler handler) {
  return addTo(m_enterSizeMove, std::move(handler));
}

void TOxaEventHandlers::RemoveEnterSizeMoveHandler(TOxaHandlerId id) { removeFrom(m_enterSizeMove, id); }

TOxaHandlerId TOxaEventHandlers::AddExitSizeMoveHandler(TOxaSizeMoveHandler handler) {
  return addTo(m_exitSizeMove, std::move(handler));
}

void TOxaEventHandlers::RemoveExitSizeMoveHandler(TOxaHandlerId id) { removeFrom(m_exitSizeMove, id); }

void TOxaEventHandlers::NotifyEnterSizeMove(QWidget* window) {
  callEach(m_enterSizeMove, [window](const TOxaSizeMoveHandler& handler) { handler(window); });
}

void TOxaEventHandlers::NotifyExitSizeMove(QWidget* window) {
  callEach(m_exitSizeMove, [window](const TOxaSizeMoveHandler& handler) { handler(window); });
}

bool TOxaEventHandlers::NotifyIdle(QObject* sender) {
  const List<TOxaIdleHandler> handlers = m_idle;
  bool allDone = true;
  for (const auto& entry : handlers) {
    // The flag starts true, so a handler that leaves it alone counts as done. One that clears it
    // makes the whole answer false, yet the handlers after it are still called.
    bool done = true;
    entry.second(sender, done);
    allDone = allDone && done;
  }
  return allDone;
}

// ---- TOxaApplicationServices --------------------------------------------------------------------------

TOxaApplicationServices::TOxaApplicationServices() : m_eventHandlers(std::make_shared<TOxaEventHandlers>()) {}

std::unique_ptr<db::Session> TOxaApplicationServices::NewSession() {
  RaiseAssertion(QStringLiteral("Ingen hovedsesjon å logge på som"), __FILE__, __LINE__);
}

void TOxaApplicationServices::CopyMainSessionLogon(QObject*) {
  RaiseAssertion(QStringLiteral("Ingen hovedsesjon å logge på som"), __FILE__, __LINE__);
}

}  // namespace oxa
