// The registered application object and its lists of size-move and idle handlers.
#include "OXA_Application_Imp.h"

#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <utility>

using namespace oxa;

namespace {

// The text of the error the action raises; empty when it raises none.
QString assertionOf(const std::function<void()>& action) {
  // An error of another type passes through uncaught and fails the test by itself. A caller can
  // therefore take an empty text to mean that no assertion failed with a message.
  try {
    action();
  } catch (const EAssertionFailed& e) {
    return e.message();
  }
  return {};
}

// Clears the registration whatever the test leaves behind, so that tests do not meet.
struct ApplicationCleared {
  // Declare it first in a test: locals are destroyed in reverse order, so the registration is
  // cleared last, also when the test ends early through an exception.
  ApplicationCleared() { SetApplication(nullptr); }
  ~ApplicationCleared() { SetApplication(nullptr); }
};

// One call a handler received.
struct Call {
  QString handler;
  QWidget* window;
  // Windows are compared by address, so an equal list of calls means the same handlers, in the
  // same order, with the very same widget objects.
  bool operator==(const Call&) const = default;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Call. A
// failed comparison then prints the handler's name and the window's address.
void PrintTo(const Call& c, std::ostream* os) { *os << c.handler.toStdString() << '@' << c.window; }

// One of the two size-move lists, reached through the operations a caller has.
struct SizeMoveList {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  // Pointers to members let one test body run against either list. A row must take add, remove and
  // notify from the same list, or the tests would mix the two.
  TOxaHandlerId (TOxaEventHandlers::*add)(TOxaSizeMoveHandler);
  void (TOxaEventHandlers::*remove)(TOxaHandlerId);
  void (TOxaEventHandlers::*notify)(QWidget*);
  // The other list's notification, which must not reach this list.
  void (TOxaEventHandlers::*notifyOther)(QWidget*);
};

void PrintTo(const SizeMoveList& l, std::ostream* os) { *os << l.name; }

// The order matters: AnIdOfTheOtherListRemovesNothingHere picks the opposite list by index, with
// Enter at 0 and Exit at 1.
const SizeMoveList kSizeMoveLists[] = {
    {"Enter", &TOxaEventHandlers::AddEnterSizeMoveHandler, &TOxaEventHandlers::RemoveEnterSizeMoveHandler,
     &TOxaEventHandlers::NotifyEnterSizeMove, &TOxaEventHandlers::NotifyExitSizeMove},
    {"Exit", &TOxaEventHandlers::AddExitSizeMoveHandler, &TOxaEventHandlers::RemoveExitSizeMoveHandler,
     &TOxaEventHandlers::NotifyExitSizeMove, &TOxaEventHandlers::NotifyEnterSizeMove},
};

class SizeMoveHandlers : public ::testing::TestWithParam<SizeMoveList> {
 protected:
  TOxaHandlerId add(const QString& name) {
    // The name is captured by value because the handler outlives this call's argument. The outer
    // parentheses are needed, since a call binds tighter than the .* operator.
    return (handlers.*GetParam().add)([this, name](QWidget* w) { calls.append({name, w}); });
  }
  // For handlers that do more than record their call, such as throwing or changing the list, and
  // for the empty one.
  TOxaHandlerId add(TOxaSizeMoveHandler handler) { return (handlers.*GetParam().add)(std::move(handler)); }
  void remove(TOxaHandlerId id) { (handlers.*GetParam().remove)(id); }
  void notify(QWidget* w) { (handlers.*GetParam().notify)(w); }
  void notifyOther(QWidget* w) { (handlers.*GetParam().notifyOther)(w); }

  TOxaEventHandlers handlers;
  QList<Call> calls;
  QWidget window;
  QWidget otherWindow;
};

}  // namespace

TEST_P(SizeMoveHandlers, EveryHandlerIsCalledInTheOrderAddedWithTheWindow) {
  add(QStringLiteral("a"));
  add(QStringLiteral("b"));
  add(QStringLiteral("c"));
  notify(&window);
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}, {"b", &window}, {"c", &window}}));
  calls.clear();
  // A second round with another window shows that the window comes from the notification and is
  // not remembered from the first.
  notify(&otherWindow);
  EXPECT_EQ(calls, (QList<Call>{{"a", &otherWindow}, {"b", &otherWindow}, {"c", &otherWindow}}));
}

TEST_P(SizeMoveHandlers, TheOtherListsNotificationDoesNotReachThisList) {
  add(QStringLiteral("a"));
  notifyOther(&window);
  EXPECT_TRUE(calls.isEmpty());
  notify(&window);
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}}));
}

TEST_P(SizeMoveHandlers, ARemovedHandlerIsNoLongerCalledAndTheOthersKeepTheirOrder) {
  const TOxaHandlerId a = add(QStringLiteral("a"));
  const TOxaHandlerId b = add(QStringLiteral("b"));
  add(QStringLiteral("c"));
  EXPECT_NE(a, b);
  remove(b);
  notify(&window);
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}, {"c", &window}}));

  calls.clear();
  remove(b);  // once more: nothing left to remove
  // No handler here has the id 0. Other tests start their id variables at 0, so removing it must
  // change nothing.
  remove(0);
  notify(&window);
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}, {"c", &window}}));
}

TEST_P(SizeMoveHandlers, AnIdOfTheOtherListRemovesNothingHere) {
  add(QStringLiteral("a"));
  // The member pointer tells which row is running: Enter selects row 1 and Exit row 0.
  const SizeMoveList& other = GetParam().add == &TOxaEventHandlers::AddEnterSizeMoveHandler ? kSizeMoveLists[1]
                                                                                            : kSizeMoveLists[0];
  // The ids must differ across the lists too. If each list counted from 1 by itself, "a" and
  // "other" would both get 1, and the removal below would take out "a".
  const TOxaHandlerId otherId = (handlers.*other.add)([this](QWidget* w) { calls.append({"other", w}); });
  remove(otherId);
  notify(&window);
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}}));
  calls.clear();
  notifyOther(&window);
  EXPECT_EQ(calls, (QList<Call>{{"other", &window}})) << "the other list keeps its handler";
}

TEST_P(SizeMoveHandlers, NothingHappensWhenNoneIsRegistered) {
  EXPECT_NO_THROW(notify(&window));
  EXPECT_NO_THROW(notify(nullptr));
  const TOxaHandlerId a = add(QStringLiteral("a"));
  // An emptied list must behave like one that never had a handler.
  remove(a);
  notify(&window);
  EXPECT_TRUE(calls.isEmpty());
}

TEST_P(SizeMoveHandlers, AnErrorOfAHandlerReachesTheCallerAndStopsTheRound) {
  add(QStringLiteral("a"));
  add([](QWidget*) { throw std::runtime_error("flytting feilet"); });
  add(QStringLiteral("c"));
  try {
    notify(&window);
    // Reached only if notify returns normally, that is, if the error was swallowed on the way.
    ADD_FAILURE() << "the handler's error did not reach the caller";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "flytting feilet");
  }
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}}));
  // The failing handler stays registered; the list is not damaged.
  calls.clear();
  // The same round again gives the same result: "a" is called, the second handler throws and "c"
  // is not reached.
  EXPECT_THROW(notify(&window), std::runtime_error);
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}}));
}

TEST_P(SizeMoveHandlers, HandlersRemovedDuringTheRoundAreNotCalledAndAddedOnesWaitForTheNext) {
  TOxaHandlerId c = 0;
  bool added = false;
  // Captures by reference because c gets its id after this handler is added. By the time of the
  // first round it holds the real id.
  add([&](QWidget* w) {
    calls.append({"a", w});
    remove(c);
    // exchange returns the old value: false in the first round, which adds "d", and true
    // afterwards. Without it each round would add one more "d".
    if (!std::exchange(added, true)) add(QStringLiteral("d"));
  });
  add(QStringLiteral("b"));
  c = add(QStringLiteral("c"));
  notify(&window);
  // "a" runs first and removes "c" before its turn, while "d", added in the same step, is left out
  // of the round already running.
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}, {"b", &window}}));
  calls.clear();
  notify(&window);
  EXPECT_EQ(calls, (QList<Call>{{"a", &window}, {"b", &window}, {"d", &window}}));
}

TEST_P(SizeMoveHandlers, AHandlerThatRemovesItselfIsCalledOnce) {
  TOxaHandlerId self = 0;
  // The id is known once add returns, so the handler reads it through the reference when it is
  // called.
  self = add([&](QWidget* w) {
    calls.append({"self", w});
    remove(self);
  });
  add(QStringLiteral("b"));
  notify(&window);
  notify(&window);
  // Round one gives self and b, round two b alone. Removing the current handler must not make the
  // round skip the one after it.
  EXPECT_EQ(calls, (QList<Call>{{"self", &window}, {"b", &window}, {"b", &window}}));
}

TEST_P(SizeMoveHandlers, AnEmptyHandlerFailsItsPrecondition) {
  EXPECT_TRUE(assertionOf([&] { add(TOxaSizeMoveHandler{}); }).startsWith(QStringLiteral("Assertion failure (")));
  // The refused handler must not have been stored, or this round would try to call it.
  EXPECT_NO_THROW(notify(&window));
}

INSTANTIATE_TEST_SUITE_P(BothLists, SizeMoveHandlers, ::testing::ValuesIn(kSizeMoveLists),
                         [](const ::testing::TestParamInfo<SizeMoveList>& info) { return info.param.name; });

TEST(IdleHandlers, EveryHandlerIsCalledInOrderAndTheirDoneFlagsAreAnded) {
  TOxaEventHandlers handlers;
  EXPECT_TRUE(handlers.NotifyIdle()) << "none registered: idle is done";

  QObject sender;
  QStringList calls;
  // Read by reference in the second handler, so the test can change its answer between rounds
  // without registering it anew.
  bool secondWantsMore = false;
  handlers.AddIdleHandler([&](QObject* s, bool& done) {
    calls << QStringLiteral("a");
    EXPECT_EQ(s, &sender);
    EXPECT_TRUE(done);
  });
  const TOxaHandlerId b = handlers.AddIdleHandler([&](QObject*, bool& done) {
    calls << QStringLiteral("b");
    EXPECT_TRUE(done);
    if (secondWantsMore) done = false;
  });
  handlers.AddIdleHandler([&](QObject*, bool& done) {
    calls << QStringLiteral("c");
    EXPECT_TRUE(done) << "each handler starts with its own flag set";
  });

  EXPECT_TRUE(handlers.NotifyIdle(&sender));
  EXPECT_EQ(calls, QStringList({"a", "b", "c"}));

  calls.clear();
  secondWantsMore = true;
  // The flags come back as true, false and true, and their AND is false. The third handler still
  // sees its flag set, so the second one's answer is not passed along.
  EXPECT_FALSE(handlers.NotifyIdle(&sender));
  EXPECT_EQ(calls, QStringList({"a", "b", "c"})) << "one unfinished handler does not stop the others";

  calls.clear();
  handlers.RemoveIdleHandler(b);
  EXPECT_TRUE(handlers.NotifyIdle(&sender));
  EXPECT_EQ(calls, QStringList({"a", "c"}));
  EXPECT_EQ(handlers.IdleHandlerCount(), 2);
}

TEST(IdleHandlers, SizeMoveNotificationsDoNotReachIdleHandlers) {
  TOxaEventHandlers handlers;
  int idleCalls = 0;
  handlers.AddIdleHandler([&](QObject*, bool&) { ++idleCalls; });
  QWidget window;
  handlers.NotifyEnterSizeMove(&window);
  handlers.NotifyExitSizeMove(&window);
  EXPECT_EQ(idleCalls, 0);
  // Shows that the counter does work; without this call the zero above would prove nothing.
  handlers.NotifyIdle();
  EXPECT_EQ(idleCalls, 1);
}

TEST(Application, GetApplicationFailsItsPreconditionWhileNoneIsRegistered) {
  ApplicationCleared cleared;
  const QString error = assertionOf([] { GetApplication(); });
  // The line number is left out of the comparison, so that edits to that source file do not break
  // the test.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Assertion failure (OXA_Application_Imp.cpp, line ")))
      << error.toStdString();

  auto app = std::make_shared<TOxaApplicationServices>();
  SetApplication(app);
  EXPECT_EQ(GetApplication(), app);

  SetApplication(nullptr);
  // The test still holds the object in app, so it is the registration that counts and not whether
  // an application exists.
  EXPECT_THROW(GetApplication(), EAssertionFailed);
}

TEST(Application, AWindowReachesTheRegisteredHandlersThroughTheApplication) {
  ApplicationCleared cleared;
  auto app = std::make_shared<TOxaApplicationServices>();
  SetApplication(app);
  QList<Call> calls;
  // Added through EventHandlers on the object but notified below through GetEventHandlers on the
  // registered application; both must lead to the same holder.
  app->EventHandlers()->AddEnterSizeMoveHandler([&](QWidget* w) { calls.append({"enter", w}); });
  app->EventHandlers()->AddExitSizeMoveHandler([&](QWidget* w) { calls.append({"exit", w}); });

  // What a window does when the user starts and ends moving it.
  QWidget window;
  GetApplication()->GetEventHandlers()->NotifyEnterSizeMove(&window);
  GetApplication()->GetEventHandlers()->NotifyExitSizeMove(&window);
  EXPECT_EQ(calls, (QList<Call>{{"enter", &window}, {"exit", &window}}));
  EXPECT_EQ(GetApplication()->GetEventHandlers(), GetApplication()->GetEventHandlers()) << "one holder";
}

TEST(Application, AnotherRegisteredApplicationBringsItsOwnHandlers) {
  ApplicationCleared cleared;
  auto first = std::make_shared<TOxaApplicationServices>();
  auto second = std::make_shared<TOxaApplicationServices>();
  int firstCalls = 0;
  // Added before the application is registered: handlers belong to the application object, not to
  // the registration.
  first->EventHandlers()->AddEnterSizeMoveHandler([&](QWidget*) { ++firstCalls; });
  SetApplication(first);
  // Replaces the first without clearing it in between. The first object lives on with its handler,
  // which must stay silent.
  SetApplication(second);
  QWidget window;
  GetApplication()->GetEventHandlers()->NotifyEnterSizeMove(&window);
  EXPECT_EQ(firstCalls, 0);
  EXPECT_NE(first->GetEventHandlers(), second->GetEventHandlers());
}
