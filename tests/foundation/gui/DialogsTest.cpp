// Message dialogs with memory, the button dialog, the yes/no/cancel confirmation, command-line
// switches and the message formatter.

#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace oxa;
using oxa::test::DialogAnswerer;

namespace {

// Checks what the dialogs show, which button index they answer and what they leave in the user's
// settings. In most tests a responder stands in for the user: it is handed the dialog, presses a
// button and may record what it saw. Two tests run the real modal loop instead and act from inside
// it through an event filter. The memory tests read and write the settings directly beside the
// functions under test, so the stored form is checked along with the behaviour. The last tests are
// tables for command-line switches and message formatting and open no dialog.
const QString kCaption = QStringLiteral("Slett");
// The %s matters twice: the dialog shows it filled in, while the remembered signature keeps it as
// it stands.
const QString kText = QStringLiteral("Er du sikker på at du ønsker å slette %s?");
// The position is the answer: 0 for "&Ja", 1 for "&Nei" and 2 for "Avbryt".
const QStringList kButtons{QStringLiteral("&Ja"), QStringLiteral("&Nei"), QStringLiteral("Avbryt")};

// Each test has its own key under the user's settings, which live in a folder of the test run.
class BasicsDialogMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    // Built from the running test's name, so remembered dialogs of one test cannot hide those of
    // another.
    key = QStringLiteral("\\Software\\OXA\\Test\\%1")
              .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The same place in the form QSettings takes: the leading backslash goes and the others become
    // slashes, so \Software\OXA\Test\X turns into Software/OXA/Test/X.
    group = key.mid(1).replace(u'\\', u'/');
  }
  // Runs also when an ASSERT ends the test early, so no hidden dialog stays behind for the next
  // run.
  void TearDown() override {
    QSettings s(QSettings::UserScope, QStringLiteral("OXA"));
    s.remove(group);
  }
  // With the default arguments "&Ja" is the default button and "Avbryt" the cancel button. The
  // indexes are part of the signature, so changing one asks for a different dialog.
  int ask(const QVariantList& args = {QStringLiteral("verket")}, int defaultIndex = 0, int cancelIndex = 2) {
    return ShowDialogWithMemory(kCaption, mtConfirmation, kText, args, kButtons, defaultIndex, cancelIndex, key);
  }
  // Sorted, so that expectations do not depend on the order in which the settings store lists its
  // values.
  QStringList storedNames() {
    QSettings s(QSettings::UserScope, QStringLiteral("OXA"));
    s.beginGroup(group);
    QStringList names = s.childKeys();
    names.sort();
    return names;
  }
  // Plants a value without going through the dialog code. The local QSettings writes it out when
  // it is destroyed on return.
  void store(const QString& name, const QString& value) {
    QSettings s(QSettings::UserScope, QStringLiteral("OXA"));
    s.setValue(group + u'/' + name, value);
  }
  // A missing value reads as an empty string.
  QString stored(const QString& name) {
    QSettings s(QSettings::UserScope, QStringLiteral("OXA"));
    return s.value(group + u'/' + name).toString();
  }
  QString key;
  QString group;
};

// Acts on the next modal window from inside its own loop, once it shows: a key press or a click
// there ends it as a user's would. A window that never shows is never acted on, and the test
// finds nothing done.
class ModalWatcher : public QObject {
 public:
  // The application is the parent and owns the watcher. Its event filter sees the events of every
  // object in the main thread, which is how a window not yet created can be caught.
  explicit ModalWatcher(std::function<void(QWidget*)> act) : QObject(qApp), m_act(std::move(act)) {
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window && window->isWindow() && window->isModal() && m_act) {
      // The action waits for the next turn of the event loop, when the Show event has been dealt
      // with and the modal loop can be ended. With the window as context, the call is dropped if
      // the window is destroyed first. The exchange empties m_act, so the action runs at most
      // once.
      QTimer::singleShot(0, window, [window, act = std::exchange(m_act, {})] { act(window); });
      qApp->removeEventFilter(this);
    }
    // The event is only observed; returning true would keep the window from getting it.
    return false;
  }

 private:
  std::function<void(QWidget*)> m_act;
};

// Must be called before the dialog opens, since the call that opens it does not return until the
// dialog has ended.
void whenModalShows(std::function<void(QWidget*)> act) { new ModalWatcher(std::move(act)); }

TEST(BasicsDialogSignature, IsTheElementsJoinedByHash) {
  // The order is caption, type number, text, buttons, default index, cancel index; mtConfirmation
  // is written as 3.
  EXPECT_EQ(DialogSignature(QStringLiteral("A"), mtConfirmation, QStringLiteral("T"),
                            {QStringLiteral("B1"), QStringLiteral("B2")}, 0, 1),
            QStringLiteral("A#3#T#B1#B2#0#1"));
  // The default index is part of it.
  EXPECT_NE(DialogSignature(QStringLiteral("A"), mtWarning, QStringLiteral("T"), {QStringLiteral("B")}, 0, 0),
            DialogSignature(QStringLiteral("A"), mtWarning, QStringLiteral("T"), {QStringLiteral("B")}, 1, 0));
}

TEST_F(BasicsDialogMemory, ShowsTheFormattedTextAndAnswersThePressedButton) {
  // The button is named without its mnemonic mark, yet "&Nei" is the one pressed.
  DialogAnswerer answer(QStringLiteral("Nei"));
  EXPECT_EQ(ask(), 1);
  ASSERT_EQ(answer.count(), 1);
  const auto& seen = answer.seen()[0];
  EXPECT_EQ(seen.title, kCaption);
  EXPECT_EQ(seen.text, QStringLiteral("Er du sikker på at du ønsker å slette verket?"));
  EXPECT_EQ(seen.buttons, kButtons);
  EXPECT_EQ(seen.defaultButton, QStringLiteral("&Ja"));
  EXPECT_TRUE(seen.hasCheckBox);
  EXPECT_EQ(seen.size.width(), 450);
  EXPECT_TRUE(storedNames().isEmpty()) << "nothing is remembered without the tick";
}

TEST_F(BasicsDialogMemory, IconByTypeAndNoCheckBoxWithoutKey) {
  struct Case {
    TMsgDlgType type;
    bool icon;
  };
  // mtCustom is the one type in the table that comes without an icon.
  const Case cases[] = {
      {mtWarning, true}, {mtError, true}, {mtInformation, true}, {mtConfirmation, true}, {mtCustom, false}};
  // One answerer serves all five dialogs, so seen()[i] belongs to cases[i].
  DialogAnswerer answer(QStringLiteral("OK"));
  for (const Case& c : cases)
    EXPECT_EQ(ShowDialogWithMemory(QStringLiteral("C"), c.type, QStringLiteral("T"), {}, {QStringLiteral("OK")}, 0, 0,
                                   QString()),
              0);
  ASSERT_EQ(answer.count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(answer.seen()[i].hasIcon, cases[i].icon) << i;
    EXPECT_FALSE(answer.seen()[i].hasCheckBox) << "no key, no check box";
  }
}

TEST_F(BasicsDialogMemory, ButtonsAreAsWideAsTheWidestCaptionAndAtLeast60) {
  // A responder of its own, because the geometry has to be measured on the live dialog before a
  // click ends it. Buttons are found by object names that carry their index.
  SetDialogResponder([](QDialog& d) {
    auto* a = d.findChild<QPushButton*>(QStringLiteral("Button0"));
    auto* b = d.findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width(), b->width());
    EXPECT_GE(a->width(), 60);
    // The long caption belongs to the second button; the first, with "Ok", must still be wide
    // enough for it plus 10 pixels.
    EXPECT_GE(a->width(), a->fontMetrics().horizontalAdvance(QStringLiteral("Ein svært lang knappetekst")) + 10);
    EXPECT_EQ(b->x() - a->x(), a->width() + 10);
    // The row is centred.
    EXPECT_EQ(a->x(), (d.width() - 2 * (a->width() + 10)) / 2);
    // QRect's bottom() is the last row inside the button, so 1 is added to reach its edge, and
    // then the 10 pixel margin.
    EXPECT_EQ(d.height(), b->geometry().bottom() + 1 + 10);
    b->click();
  });
  EXPECT_EQ(ShowDialogWithMemory(QStringLiteral("C"), mtWarning, QStringLiteral("T"), {},
                                 {QStringLiteral("Ok"), QStringLiteral("Ein svært lang knappetekst")}, 0, 1, QString()),
            1);
  // The responder outlives the dialog, so it is removed here; otherwise later dialogs would be
  // handed to it too.
  SetDialogResponder({});
}

TEST_F(BasicsDialogMemory, TickedAndCancelledItAnswersCancelOnceThenTheDefaultWithoutAsking) {
  DialogAnswerer answer(QStringLiteral("Avbryt"), /*tick=*/true);
  EXPECT_EQ(ask(), 2) << "the button pressed the time it was ticked";
  EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Msg1")});
  EXPECT_EQ(stored(QStringLiteral("Msg1")),
            QStringLiteral("Slett#3#Er du sikker på at du ønsker å slette %s?#&Ja#&Nei#Avbryt#0#2"));

  // The answer is now the default index 0, although the button pressed when the box was ticked was
  // 2: the memory holds the signature, not the choice.
  EXPECT_EQ(ask(), 0);
  // Other arguments, one signature: hidden as well.
  EXPECT_EQ(ask({QStringLiteral("biletet")}), 0);
  EXPECT_EQ(answer.count(), 1) << "not shown again";

  // A different default index is a different dialog.
  answer.answerWith(QStringLiteral("Nei"));
  // This signature ends in #1#2 where the stored one ends in #0#2, so nothing matches and the
  // dialog is shown.
  EXPECT_EQ(ask({QStringLiteral("verket")}, /*defaultIndex=*/1), 1);
  EXPECT_EQ(answer.count(), 2);
}

// Numbers 1 and 3 are taken, so the new entry becomes Msg2: a gap is filled before the numbering
// goes on to 4.
TEST_F(BasicsDialogMemory, ANewHiddenMessageTakesTheFirstFreeNumber) {
  store(QStringLiteral("Msg1"), QStringLiteral("x"));
  store(QStringLiteral("Msg3"), QStringLiteral("y"));
  DialogAnswerer answer(QStringLiteral("&Ja"), true);
  EXPECT_EQ(ask(), 0);
  EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("Msg1"), QStringLiteral("Msg2"), QStringLiteral("Msg3")}));
  EXPECT_TRUE(stored(QStringLiteral("Msg2")).startsWith(QStringLiteral("Slett#3#")));
}

TEST_F(BasicsDialogMemory, ValuesOfAnotherFormAreSkippedWhenAsking) {
  // A value that is not "Msg" + number holds the signature: it does not count.
  store(QStringLiteral("Kolonner"), DialogSignature(kCaption, mtConfirmation, kText, kButtons, 0, 2));
  // The stored text equals the signature ask() produces; it is the name "Kolonner" alone that
  // keeps the dialog from being hidden.
  DialogAnswerer answer(QStringLiteral("Nei"));
  EXPECT_EQ(ask(), 1);
  EXPECT_EQ(answer.count(), 1);
}

TEST_F(BasicsDialogMemory, ClearingForgetsAllAndTheDialogShowsAgain) {
  DialogAnswerer answer(QStringLiteral("&Ja"), true);
  ask();
  ASSERT_FALSE(storedNames().isEmpty());
  // An entry that belongs to no dialog of this test. Clearing goes by the form of the name, so it
  // must disappear as well.
  store(QStringLiteral("Msg7"), QStringLiteral("annan"));
  ClearDialogMemory(key);
  EXPECT_TRUE(storedNames().isEmpty());
  answer.answerWith(QStringLiteral("Nei"));
  EXPECT_EQ(ask(), 1);
  EXPECT_EQ(answer.count(), 2);
}

TEST_F(BasicsDialogMemory, ClearingRefusesUnknownNamesAndDeletesNothing) {
  store(QStringLiteral("Msg1"), QStringLiteral("a"));
  store(QStringLiteral("Kolonner"), QStringLiteral("b"));
  try {
    ClearDialogMemory(key);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Ukjent registernøkkel [Kolonner]"));
  }
  // Msg1 has an acceptable name and is still there, so the refusal must come before the first
  // deletion.
  EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("Kolonner"), QStringLiteral("Msg1")}));

  // "Msg" without a number is unknown as well.
  QSettings(QSettings::UserScope, QStringLiteral("OXA")).remove(group);
  store(QStringLiteral("Msg"), QStringLiteral("c"));
  EXPECT_THROW(ClearDialogMemory(key), Exception);
  EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Msg")});
}

TEST_F(BasicsDialogMemory, ClearingAMissingKeyDoesNothing) {
  // Nothing has been stored under this test's key, so the group does not exist; an empty key is
  // accepted as well.
  EXPECT_NO_THROW(ClearDialogMemory(key));
  EXPECT_NO_THROW(ClearDialogMemory(QString()));
}

TEST_F(BasicsDialogMemory, ShownForRealEscapePressesTheCancelButton) {
  // No responder: the dialog runs its own modal loop and a key press ends it.
  bool seen = false;
  // Capturing by reference works because ask() returns after the modal loop has ended, while seen
  // is still in scope.
  whenModalShows([&](QWidget* modal) {
    seen = true;
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  // Escape must give the cancelIndex passed in, 2, and not the default button's 0.
  EXPECT_EQ(ask(), 2);
  EXPECT_TRUE(seen);
}

TEST_F(BasicsDialogMemory, ShownForRealTheTickIsReadAfterTheButton) {
  whenModalShows([](QWidget* modal) {
    // The tick is set after the dialog has opened and just before the click. The Msg1 entry found
    // afterwards shows that the box is read once a button has ended the dialog, not when it is
    // built.
    modal->findChild<QCheckBox*>()->setChecked(true);
    modal->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  });
  EXPECT_EQ(ask(), 1);
  EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Msg1")});
}

TEST(BasicsButtonDialog, NoIconNoCheckBoxAtLeast200Wide) {
  DialogAnswerer answer(QStringLiteral("Nei"));
  EXPECT_EQ(ShowButtonDialog(QStringLiteral("Spørsmål"), QStringLiteral("Lagre?"),
                             {QStringLiteral("Ja"), QStringLiteral("Nei")}, 1),
            1);
  ASSERT_EQ(answer.count(), 1);
  const auto& seen = answer.seen()[0];
  EXPECT_FALSE(seen.hasIcon);
  EXPECT_FALSE(seen.hasCheckBox);
  // An empty string stands for no default button, unlike the dialog with memory, which reports
  // "&Ja".
  EXPECT_EQ(seen.defaultButton, QString()) << "no default button";
  EXPECT_EQ(seen.text, QStringLiteral("Lagre?"));
  // Here 200 is a lower limit, while the dialog with memory is expected to be exactly 450 wide.
  EXPECT_GE(seen.size.width(), 200);
}

TEST(BasicsButtonDialog, TextIsPlainNotMarkup) {
  DialogAnswerer answer(QStringLiteral("OK"));
  ShowButtonDialog(QStringLiteral("M"), QStringLiteral("<b>fet</b>"), {QStringLiteral("OK")}, 0);
  // The second showing goes to this responder, which can reach the label itself and read its text
  // format. The recorded entry checked at the end comes from the first showing.
  SetDialogResponder([](QDialog& d) {
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Message"))->textFormat(), Qt::PlainText);
    d.findChild<QPushButton*>(QStringLiteral("Button0"))->click();
  });
  ShowButtonDialog(QStringLiteral("M"), QStringLiteral("<b>fet</b>"), {QStringLiteral("OK")}, 0);
  SetDialogResponder({});
  EXPECT_EQ(answer.seen()[0].text, QStringLiteral("<b>fet</b>"));
}

TEST(BasicsConfirmation, YesNoAndCancelAbortsSilently) {
  DialogAnswerer answer(QStringLiteral("Yes"));
  EXPECT_TRUE(ConfirmYesNoCancel(QStringLiteral("Lagre endringane?")));
  answer.answerWith(QStringLiteral("No"));
  EXPECT_FALSE(ConfirmYesNoCancel(QStringLiteral("Lagre endringane?")));
  answer.answerWith(QStringLiteral("Cancel"));
  // Cancel has no return value: it leaves by an EAbort exception, so the caller's remaining steps
  // are skipped. FAIL catches the case where the call returns normally.
  try {
    ConfirmYesNoCancel(QStringLiteral("Lagre endringane?"));
    FAIL() << "Cancel must abort";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Operasjon avbrutt."));
  }
  ASSERT_EQ(answer.count(), 3);
  EXPECT_EQ(answer.seen()[0].text, QStringLiteral("Lagre endringane?"));
  EXPECT_EQ(answer.seen()[0].buttons.size(), 3);
}

TEST(BasicsCommandLineSwitches, ParsingTable) {
  struct Case {
    // The first element is the program's own name, as in a real argument list.
    QStringList parameters;
    const char* name;
    bool ignoreCase;
    QString expected;
  };
  const QString prog = QStringLiteral("oxa");
  // Both '-' and '/' start a switch. The value is the parameter right after it, unless that one
  // starts with a switch character too: in "-u -a 5", u gets an empty value and a gets "5". An
  // absent switch and one without a value give the same empty string.
  const Case cases[] = {
      {{prog, "-u", "scott/tiger@demo"}, "u", true, "scott/tiger@demo"},
      {{prog, "/U", "ord"}, "u", true, "ord"},
      {{prog, "/U", "ord"}, "u", false, ""},     // case matters without ignoreCase
      {{prog, "-u", "-a", "5"}, "u", true, ""},  // the next parameter is a switch
      {{prog, "-u", "-a", "5"}, "a", true, "5"},
      {{prog, "-user", "x"}, "u", true, ""},  // the name must match exactly
      {{prog, "-a"}, "a", true, ""},          // last parameter, no value
      {{prog, "-p"}, "a", true, ""},          // absent
      {{prog, "x", "-a", "7", "-p", "3"}, "p", true, "3"},
      {{prog, "-a", "7", "-a", "8"}, "a", true, "7"},  // the first one counts
      {{prog, "-a", "", "-p", "3"}, "a", true, ""},    // an empty value is a value, and empty
      {{prog, "-", "-a", "4"}, "", true, ""},          // a lone switch character has the empty name
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetCommandLineSwitchValue(c.parameters, QString::fromLatin1(c.name), QStringLiteral("-/"), c.ignoreCase),
              c.expected)
        << c.parameters.join(u' ').toStdString() << " / " << c.name;
}

TEST(BasicsCommandLineSwitches, ReadsTheProgramsOwnParameters) {
  // The test program runs without -z.
  EXPECT_EQ(GetCommandLineSwitchValue(QStringLiteral("z"), QStringLiteral("-/"), true), QString());
}

TEST(BasicsMessageFormat, Directives) {
  struct Case {
    const char* format;
    QVariantList args;
    QString expected;
  };
  // A width pads with blanks, on the left for %5d and on the right for %-5d, while a precision on
  // %d pads with zeros, so 7 becomes 007. Hexadecimal digits come out in upper case. "%1:s" picks
  // an argument by its index from 0, so "%1:s %0:s" turns a, b into "b a".
  const Case cases[] = {
      {"Ukjent registernøkkel [%s]", {QStringLiteral("Kolonner")}, QStringLiteral("Ukjent registernøkkel [Kolonner]")},
      {"%d av %d", {3, 10}, QStringLiteral("3 av 10")},
      {"%5d|%-5d|", {42, 42}, QStringLiteral("   42|42   |")},
      {"%.3d", {7}, QStringLiteral("007")},
      {"%x", {255}, QStringLiteral("FF")},
      {"%.2f", {3.14159}, QStringLiteral("3.14")},
      {"%1:s %0:s", {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b a")},
      {"100%%", {}, QStringLiteral("100%")},
      {"ingen", {}, QStringLiteral("ingen")},
  };
  // The formats are narrow literals with letters such as ø, so they are decoded as UTF-8 before
  // use.
  for (const Case& c : cases) EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), c.expected) << c.format;

  // Three ways to fail: fewer arguments than directives, text where %d needs a number, and a
  // percent sign with no directive after it.
  EXPECT_THROW(Format(QStringLiteral("%s og %s"), {QStringLiteral("ein")}), Exception);
  EXPECT_THROW(Format(QStringLiteral("%d"), {QStringLiteral("tekst")}), Exception);
  EXPECT_THROW(Format(QStringLiteral("%"), {}), Exception);
}

}  // namespace
