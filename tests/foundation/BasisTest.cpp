// Internal errors, preconditions, counted wait cursors, the control disabler and the small shared
// routines.

#include "BasicsTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_Basis_ImpGUI.h"
#include "OXA_Basis_Imp.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace oxa;
using oxa::test::DialogAnswerer;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Returns a marker text when nothing is raised, so a missing error shows up as a text mismatch.
// Exceptions not derived from Exception pass through and fail the test in GoogleTest.
template <class F>
QString messageOf(F f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.message();
  }
  return QStringLiteral("<nothing raised>");
}

// Looks at the top of Qt's override stack alone: a wait cursor covered by another override counts
// as not shown, and so does an empty stack.
bool hourglassShown() {
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

// ---- Errors ---------------------------------------------------------------------------------------

TEST(BasicsInternalError, TextWithAndWithoutLocation) {
  struct Case {
    QString where;
    QString expected;
  };
  const QString body = QStringLiteral("Intern feil: \r\n\r\nTabellen finst ikkje\r\n\r\n"
                                      "Vennligst kontakt support dersom dette er uventet.");
  // An empty location leaves the closing line out altogether; a given one adds a line break and
  // the "Problemet oppstod i" line after the same body.
  const Case cases[] = {
      {QString(), body},
      {QStringLiteral("TOXADOADBServices.AssignConnectionTo"),
       body + QStringLiteral("\r\nProblemet oppstod i: TOXADOADBServices.AssignConnectionTo")},
  };
  for (const Case& c : cases) {
    const QString text = messageOf([&] { RaiseInternalError(QStringLiteral("Tabellen finst ikkje"), c.where); });
    EXPECT_EQ(text, c.expected) << c.where.toStdString();
  }
}

TEST(BasicsInternalError, IsTheGeneralErrorNotAnAssertionOrAbort) {
  // Handlers are tried in order, so the narrower types stand before Exception. With the general
  // handler first, an assertion would be caught there and the test would pass wrongly.
  try {
    RaiseInternalError(QStringLiteral("x"));
    FAIL();
  } catch (const EAssertionFailed&) {
    FAIL() << "an internal error is no assertion";
  } catch (const EAbort&) {
    FAIL() << "an internal error is no silent abort";
  } catch (const Exception&) {
  }
}

TEST(BasicsInternalError, NotImplementedTexts) {
  EXPECT_EQ(messageOf([] { RaiseNotCompletelyImplemented(QStringLiteral("TFoo"), QStringLiteral("Bar")); }),
            QStringLiteral("The following class is not completely implemented: TFoo\r\n\r\n"
                           "The following method must be overriden to make the class function as expected:\r\n"
                           "Bar\r\n\r\nThis is a bug!\r\n\r\nContact support!"));
  // Kept in a variable because the raising form and the dialog form must give the same text.
  const QString notYet = QStringLiteral(
      "Beklager, denne funksjonen er ikke implementert ennå:\r\n\r\nEksport\r\n\r\n"
      "Dersom det ser ut som om vi har glemt denne funksjonen fullstendig, kontakt support!");
  EXPECT_EQ(messageOf([] { RaiseNotImplementedYet(QStringLiteral("Eksport")); }), notYet);

  // The library's form shows the same text in an information box and answers false.
  DialogAnswerer answer(QStringLiteral("OK"));
  EXPECT_FALSE(ShowNotImplementedYet(QStringLiteral("Eksport")));
  ASSERT_EQ(answer.count(), 1);
  EXPECT_EQ(answer.seen()[0].text, notYet);
  EXPECT_EQ(answer.seen()[0].buttons, QStringList{QStringLiteral("OK")});
}

TEST(BasicsInternalError, SilentAbortText) {
  try {
    RaiseAbort();
    FAIL();
  } catch (const EAbort& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Operasjon avbrutt."));
  }
}

// The count runs on through the whole test: the abort adds nothing, the two errors make 2, and of
// the three RunHandled calls just the internal error adds one, giving 3.
TEST(BasicsInternalError, TheTopLevelHandlerShowsErrorsButNotTheSilentAbort) {
  DialogAnswerer answer(QStringLiteral("OK"));
  HandleException(EAbort());
  EXPECT_EQ(answer.count(), 0);
  HandleException(Exception(QStringLiteral("Verket finst ikkje")));
  // A standard exception is accepted as well, and its what() text becomes the dialog's text.
  HandleException(std::runtime_error("disk full"));
  ASSERT_EQ(answer.count(), 2);
  EXPECT_EQ(answer.seen()[0].text, QStringLiteral("Verket finst ikkje"));
  EXPECT_EQ(answer.seen()[1].text, QStringLiteral("disk full"));

  // True means the work ran to its end. Both an abort and an error give false, so the result alone
  // does not tell whether the user saw a message.
  EXPECT_TRUE(RunHandled([] {}));
  EXPECT_FALSE(RunHandled([] { RaiseAbort(); }));
  EXPECT_FALSE(RunHandled([] { RaiseInternalError(QStringLiteral("x"), QStringLiteral("A.B")); }));
  ASSERT_EQ(answer.count(), 3) << "the abort stays silent";
  EXPECT_TRUE(answer.seen()[2].text.endsWith(QStringLiteral("Problemet oppstod i: A.B")));
}

TEST(BasicsPrecondition, AssertionTextNamesFileAndLine) {
  // The number is that of the next line, so the macro call must stay directly below and on one
  // line. The expected text has the file's name without its folder.
  const int line = __LINE__ + 1;
  const QString plain = messageOf([] { OXA_ASSERT(1 + 1 == 3); });
  EXPECT_EQ(plain, QStringLiteral("Assertion failure (BasisTest.cpp, line %1)").arg(line));
  const int line2 = __LINE__ + 1;
  const QString own = messageOf([] { OXA_ASSERT_MSG(false, QStringLiteral("Tabell mangler")); });
  EXPECT_EQ(own, QStringLiteral("Tabell mangler (BasisTest.cpp, line %1)").arg(line2));
  EXPECT_THROW(OXA_ASSERT(false), EAssertionFailed);
  EXPECT_NO_THROW(OXA_ASSERT(true));
}

TEST(BasicsPrecondition, RequireShowsTheBoxThenRaises) {
  DialogAnswerer answer(QStringLiteral("OK"));
  // A satisfied condition neither raises nor shows a box, which the count of 0 below confirms.
  EXPECT_NO_THROW(Require(true, QStringLiteral("X.Y"), QStringLiteral("never")));
  EXPECT_EQ(answer.count(), 0);

  const QString expected = QStringLiteral(
      "Precondition violated in: TQueryBuilder.Build\r\n\r\n"
      "The following condition was not satisfied:\r\nTable <> nil\r\n\r\n"
      "This is most likely a bug!\r\n\r\nContact support if this event is utterly surprising!");
  // The box comes from Require itself and not from the top-level handler: messageOf catches the
  // error and shows nothing. The answerer must therefore be in place before this call.
  const QString text = messageOf(
      [] { Require(false, QStringLiteral("TQueryBuilder.Build"), QStringLiteral("Table <> nil")); });
  EXPECT_EQ(text, expected);
  ASSERT_EQ(answer.count(), 1) << "the box is shown even though the caller catches the error";
  EXPECT_EQ(answer.seen()[0].text, expected);
}

// ---- Wait cursors -------------------------------------------------------------------------------

// The two managers behave alike; each case runs against both.
struct Manager {
  // The name does three jobs: it labels the test instance, selects the expected error text and
  // tells which manager is the other one. GoogleTest allows just letters, digits and underscores
  // in such labels.
  const char* name;
  std::function<std::shared_ptr<IOxaWaitToken>()> take;
  std::function<int()> count;
  std::function<void()> turnOn;
  std::function<void()> turnOff;
};

// The table is built during static initialisation, before the environment has started the modules.
// Wrapping the calls in lambdas puts off each Instance() until a test runs.
const Manager kManagers[] = {
    {"TL1WaitCursor", [] { return TL1WaitCursor::CreateProcess(); }, [] { return TL1WaitCursor::Instance()->Count(); },
     [] { TL1WaitCursor::Instance()->TurnOn(); }, [] { TL1WaitCursor::Instance()->TurnOff(); }},
    {"TOxaWaitManager", [] { return TOxaWaitManager::CreateWait(); },
     [] { return TOxaWaitManager::Instance()->Count(); }, [] { TOxaWaitManager::Instance()->TurnOn(); },
     [] { TOxaWaitManager::Instance()->TurnOff(); }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Manager& m, std::ostream* os) { *os << m.name; }

class BasicsWaitCursor : public ::testing::TestWithParam<Manager> {};

// With a starting count of 0, the steps give 1 after the take, still 1 after the copy and after
// the first reset, and 0 after the second. Copying the shared pointer takes no new count; the
// release happens when the last copy goes.
TEST_P(BasicsWaitCursor, TokenCopiesShareOneCountAndTheHourglassLastsUntilTheLastRelease) {
  const Manager& m = GetParam();
  const int before = m.count();
  ASSERT_FALSE(hourglassShown());
  auto token = m.take();
  EXPECT_EQ(m.count(), before + 1);
  EXPECT_TRUE(hourglassShown());
  auto copy = token;
  token.reset();
  EXPECT_TRUE(hourglassShown()) << "a reference is still held";
  copy.reset();
  EXPECT_EQ(m.count(), before);
  EXPECT_FALSE(hourglassShown());
}

// The inner token raises the count to 2 and its scope end brings it back to 1. The hourglass goes
// when the count reaches 0, not at each release.
TEST_P(BasicsWaitCursor, NestedTokensKeepTheHourglassUntilTheOutermostEnds) {
  const Manager& m = GetParam();
  auto outer = m.take();
  {
    auto inner = m.take();
    EXPECT_EQ(m.count(), 2);
  }
  EXPECT_EQ(m.count(), 1);
  EXPECT_TRUE(hourglassShown());
  outer.reset();
  EXPECT_FALSE(hourglassShown());
}

// Unwinding destroys the token before the handler is entered, so no explicit release is needed on
// an error path.
TEST_P(BasicsWaitCursor, ATokenReleasedByAnExceptionEndsTheHourglass) {
  const Manager& m = GetParam();
  try {
    auto token = m.take();
    throw Exception(QStringLiteral("feil"));
  } catch (const Exception&) {
  }
  EXPECT_EQ(m.count(), 0);
  EXPECT_FALSE(hourglassShown());
}

// The count goes 1, 1 after the restore, 2 with the second token, then back to 0. The second take
// must bring the hourglass back although the count was not 0 at that moment.
TEST_P(BasicsWaitCursor, RestoreCursorShowsTheDefaultWhileCountedAndTheNextTakeShowsTheHourglass) {
  const Manager& m = GetParam();
  auto token = m.take();
  token->RestoreCursor();
  EXPECT_FALSE(hourglassShown());
  EXPECT_EQ(m.count(), 1) << "restoring the cursor does not change the count";
  auto second = m.take();
  EXPECT_TRUE(hourglassShown());
  second.reset();
  token.reset();
  EXPECT_FALSE(hourglassShown());
}

TEST_P(BasicsWaitCursor, UnbalancedReleaseIsReportedAndLeavesTheCursorAlone) {
  const Manager& m = GetParam();
  // A token of the other manager shows the hourglass; the failed release must not touch it.
  const Manager& other = std::string(m.name) == kManagers[0].name ? kManagers[1] : kManagers[0];
  auto held = other.take();
  ASSERT_TRUE(hourglassShown());

  // Needed for the manager whose release shows a box. The other one raises without a dialog, which
  // the count of 0 in the second branch checks.
  DialogAnswerer answer(QStringLiteral("OK"));
  const QString text = messageOf([&] { m.turnOff(); });
  EXPECT_EQ(m.count(), -1) << "the counter keeps its negative value";
  EXPECT_TRUE(hourglassShown());
  if (QString::fromLatin1(m.name) == QStringLiteral("TL1WaitCursor")) {
    EXPECT_EQ(text, QStringLiteral("Precondition violated in: TL1WaitCursor.TurnOff\r\n\r\n"
                                   "The following condition was not satisfied:\r\n"
                                   "unbalanced On Off\r\n(Too many offs)\r\n\r\n"
                                   "This is most likely a bug!\r\n\r\n"
                                   "Contact support if this event is utterly surprising!"));
    EXPECT_EQ(answer.count(), 1) << "the library's form shows its box";
  } else {
    // Compared by its beginning, because an assertion text ends with a file name and line number
    // inside the parentheses.
    EXPECT_TRUE(text.startsWith(QStringLiteral("TOxaWaitManager.TurnOff, unbalanced On Off\r\n(Too many offs) (")))
        << text.toStdString();
    EXPECT_EQ(answer.count(), 0) << "the framework's form is an assertion without a box";
  }
  // Brings the count from -1 to 0. The managers outlive the test, and later tests compare with
  // absolute counts such as 2 for nested tokens.
  m.turnOn();  // balance again
  EXPECT_EQ(m.count(), 0);
  held.reset();
  EXPECT_FALSE(hourglassShown());
}

INSTANTIATE_TEST_SUITE_P(BothManagers, BasicsWaitCursor, ::testing::ValuesIn(kManagers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BasicsWaitCursorShared, TheManagersCountApartButShareTheScreenCursor) {
  auto oxaToken = TOxaWaitManager::CreateWait();
  auto l1Token = TL1WaitCursor::CreateProcess();
  EXPECT_EQ(TOxaWaitManager::Instance()->Count(), 1);
  EXPECT_EQ(TL1WaitCursor::Instance()->Count(), 1);
  // The library's count drops to zero and restores the default, although a framework token lives.
  l1Token.reset();
  EXPECT_FALSE(hourglassShown());
  EXPECT_EQ(TOxaWaitManager::Instance()->Count(), 1);
  // The cursor was already restored by the other manager, so this release must cope with finding
  // no hourglass of its own.
  oxaToken.reset();
  EXPECT_FALSE(hourglassShown());
  // Stronger than the check above, which would also be satisfied by a leftover override of another
  // shape.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no override entry is left behind";
}

TEST(BasicsWaitCursorShared, ATokenTakenOnAnotherThreadCountsNothing) {
  // Both start at values the checks reject, so a worker that never stored its results would fail
  // the test.
  int countsWhileHeld = -1;
  bool cursorWhileHeld = true;
  std::thread worker([&] {
    // Off the main thread a token is still handed out and can be used like any other, as the
    // RestoreCursor call shows, but it changes neither count nor cursor.
    auto a = TOxaWaitManager::CreateWait();
    auto b = TL1WaitCursor::CreateProcess();
    a->RestoreCursor();
    countsWhileHeld = TOxaWaitManager::Instance()->Count() + TL1WaitCursor::Instance()->Count();
    cursorWhileHeld = IsScreenCursorHourglass();
  });
  // The join makes the worker's writes visible here, so the two plain variables need no lock.
  worker.join();
  EXPECT_EQ(countsWhileHeld, 0);
  EXPECT_FALSE(cursorWhileHeld);
  EXPECT_EQ(TOxaWaitManager::Instance()->Count(), 0);
  EXPECT_EQ(TL1WaitCursor::Instance()->Count(), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Guards the balance of Qt's override stack. A token that left its entry behind would show the
// wait cursor afterwards, and one that removed too much would leave no override at all.
TEST(BasicsWaitCursorShared, AnotherOverrideCursorSurvivesTheTokens) {
  QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
  {
    auto token = TOxaWaitManager::CreateWait();
    EXPECT_TRUE(hourglassShown());
  }
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  // Removes the cross cursor set by this test, since other tests expect an empty override stack.
  QGuiApplication::restoreOverrideCursor();
}

// Each module is started again before the test goes on, because the tests that follow depend on
// both.
TEST(BasicsWaitCursorShared, TakingATokenAfterTheModuleEndedFailsThePrecondition) {
  FinalizeOXA_Basis();
  EXPECT_THROW(TOxaWaitManager::CreateWait(), EAssertionFailed);
  InitOXA_Basis();

  FinalizeL1basis();
  {
    // The library's check shows a box before it raises, so an answerer is needed here; the
    // framework's check above is an assertion without one.
    DialogAnswerer answer(QStringLiteral("OK"));
    EXPECT_THROW(TL1WaitCursor::CreateProcess(), Exception);
    EXPECT_EQ(answer.count(), 1);
  }
  InitL1basis();
  EXPECT_FALSE(hourglassShown());
}

// ---- Control disabler -------------------------------------------------------------------------------

// form
//  +- panel
//  |   +- button (the one kept)
//  |   +- buttonSibling
//  |   +- wasDisabled (disabled before)
//  +- edit
struct Form {
  // Must remain the first member: the initialisers below use its address. The child widgets belong
  // to it through Qt's parent link and are deleted with it.
  QWidget form;
  QWidget* panel = new QWidget(&form);
  QPushButton* button = new QPushButton(QStringLiteral("Stopp"), panel);
  QPushButton* buttonSibling = new QPushButton(QStringLiteral("Søk"), panel);
  QLineEdit* wasDisabled = new QLineEdit(panel);
  QLineEdit* edit = new QLineEdit(&form);
  Form() { wasDisabled->setEnabled(false); }
};

TEST(BasicsControlDisabler, DisablesEverySiblingUpToTheFormAndEnablesThemAllAgain) {
  Form f;
  // The walk goes from the button up to the form. Beside the button it disables buttonSibling and
  // wasDisabled, and beside the panel it disables edit. The panel itself stays enabled, since
  // disabling a parent widget in Qt disables its children, the button included.
  auto disabler = CreateControlDisabler(&f.form, f.button);
  EXPECT_TRUE(f.button->isEnabled());
  EXPECT_TRUE(f.panel->isEnabled());
  EXPECT_TRUE(f.form.isEnabled());
  EXPECT_FALSE(f.buttonSibling->isEnabled());
  EXPECT_FALSE(f.wasDisabled->isEnabled());
  EXPECT_FALSE(f.edit->isEnabled());

  // Must be called explicitly, and before any control is meant to be disabled for another reason,
  // as recorded controls are enabled whatever their earlier state.
  disabler->EnableControls();
  EXPECT_TRUE(f.buttonSibling->isEnabled());
  EXPECT_TRUE(f.edit->isEnabled());
  EXPECT_TRUE(f.wasDisabled->isEnabled()) << "controls disabled before are recorded and enabled too";

  // The list was emptied: a second call changes nothing.
  f.edit->setEnabled(false);
  disabler->EnableControls();
  EXPECT_FALSE(f.edit->isEnabled());
}

// Destroying the disabler does not undo its work. A caller that leaves early without
// EnableControls leaves the form's controls disabled.
TEST(BasicsControlDisabler, ReleasingItWithoutEnableControlsEnablesNothing) {
  Form f;
  { auto disabler = CreateControlDisabler(&f.form, f.button); }
  EXPECT_FALSE(f.buttonSibling->isEnabled());
  EXPECT_FALSE(f.edit->isEnabled());
}

// The form is a child of host here, not a window of its own. The walk must end at the form it was
// given, so just one control is recorded, the button's sibling.
TEST(BasicsControlDisabler, TheWalkStopsAtTheFormEvenWhenItIsDocked) {
  QWidget host;
  auto* neighbour = new QPushButton(&host);
  auto* form = new QWidget(&host);
  auto* button = new QPushButton(form);
  auto* other = new QPushButton(form);
  TOXAControlDisabler disabler(form, button);
  EXPECT_FALSE(other->isEnabled());
  EXPECT_TRUE(neighbour->isEnabled()) << "the window beside the form is not the form's";
  EXPECT_EQ(disabler.DisabledControls().size(), 1);
}

// Each argument is left out in turn, so that neither check can hide the other.
TEST(BasicsControlDisabler, FormAndControlMustBeGiven) {
  QWidget form;
  auto* button = new QPushButton(&form);
  EXPECT_THROW(CreateControlDisabler(nullptr, button), EAssertionFailed);
  EXPECT_THROW(CreateControlDisabler(&form, nullptr), EAssertionFailed);
}

// ---- Small shared routines --------------------------------------------------------------------------

TEST(BasicsSharedRoutines, VariantTests) {
  struct Case {
    QVariant value;
    bool hasValue;
    bool isOne;
  };
  // An empty string counts as a value while a null one does not. The number 1 passes the test for
  // "1" just like the text, so the comparison is not tied to the string type.
  const Case cases[] = {
      {QVariant(), false, false},                                // Empty
      {QVariant(QMetaType::fromType<QString>()), false, false},  // Null
      {QVariant(QStringLiteral("2")), true, false},
      {QVariant(QStringLiteral("1")), true, true},
      {QVariant(QStringLiteral("")), true, false},
      {QVariant(1), true, true},
      {QVariant(0), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarHasValue(c.value), c.hasValue) << c.value.toString().toStdString();
    EXPECT_EQ(VarIsOneString(c.value), c.isOne) << c.value.toString().toStdString();
  }
}

TEST(BasicsSharedRoutines, FreeingListsAndTheirObjects) {
  // Null is accepted by all three routines and does nothing.
  FreeStringListAndObjects(nullptr);
  ClearStringListObjects(nullptr);
  FreeObjectsAndList<QObject>(nullptr);

  auto* list = new TStringList;
  // A QPointer turns null when its object is deleted, which lets the test see the deletion without
  // touching freed memory.
  QPointer<QObject> a = new TOxaStringObject(QStringLiteral("a"));
  QPointer<QObject> b = new QObject;
  list->Add(QStringLiteral("A"), a);
  list->Add(QStringLiteral("B"), b);
  // An entry without an object has to be passed over when the objects are deleted.
  list->Add(QStringLiteral("C"));
  ClearStringListObjects(list);
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
  EXPECT_EQ(list->Count(), 0) << "the list survives, emptied";

  QPointer<QObject> c = new TOxaStringObject(QStringLiteral("c"));
  // Adding to the same list again shows that clearing kept it usable. The next call deletes the
  // list as well, so it must not be touched afterwards.
  list->Add(QStringLiteral("C"), c);
  FreeStringListAndObjects(list);
  EXPECT_TRUE(c.isNull());

  auto* plain = new QList<QObject*>;
  QPointer<QObject> d = new QObject;
  plain->append(d);
  FreeObjectsAndList(plain);
  EXPECT_TRUE(d.isNull());
}

TEST(BasicsSharedRoutines, SmallConversions) {
  EXPECT_EQ(Iif(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
  EXPECT_EQ(Iif(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
  EXPECT_EQ(BoolTo01(true), QStringLiteral("1"));
  EXPECT_EQ(BoolTo01(false), QStringLiteral("0"));
  EXPECT_EQ(TOxaStringObject(QStringLiteral("verdi")).Value, QStringLiteral("verdi"));

  const QString temp = GetTempDirectory();
  // With the closing slash, a file name can be appended directly.
  EXPECT_TRUE(temp.endsWith(u'/'));
  EXPECT_TRUE(QDir(temp).exists());
}

TEST(BasicsSharedRoutines, KeyboardAndMouseState) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    bool ctrl;
    TShiftState state;
  };
  const Case cases[] = {
      {Qt::NoModifier, Qt::NoButton, false, {}},
      {Qt::ControlModifier, Qt::NoButton, true, ssCtrl},
      {Qt::ShiftModifier | Qt::AltModifier, Qt::LeftButton, false, ssShift | ssAlt | ssLeft},
      {Qt::ControlModifier | Qt::ShiftModifier, Qt::RightButton | Qt::MiddleButton, true,
       ssCtrl | ssShift | ssRight | ssMiddle},
  };
  for (const Case& c : cases) {
    // Replaces the real keyboard and mouse state. The source refers to the loop's current case and
    // is installed anew for each one.
    SetAsyncInputStateSource([&] { return AsyncInputState{c.modifiers, c.buttons}; });
    EXPECT_EQ(IsCtrlDown(), c.ctrl);
    EXPECT_EQ(GetCurrentShiftState(), c.state);
  }
  // The last source still refers to a case of this test, so it is removed before the test returns.
  // The checks above are EXPECTs, which let a failing test reach this line.
  SetAsyncInputStateSource({});
}

// The base class can be passed where no progress display is wanted: it accepts position 5 and a
// message, yet still reports 0 and an empty text.
TEST(BasicsSharedRoutines, TheStatusReporterBaseDoesNothing) {
  TL1StatusReporter reporter;
  reporter.Start(10);
  reporter.SetPosition(5);
  reporter.SetMessage(QStringLiteral("arbeider"));
  EXPECT_EQ(reporter.GetPosition(), 0);
  EXPECT_EQ(reporter.GetMessage(), QString());
  reporter.Finish();
}

}  // namespace
