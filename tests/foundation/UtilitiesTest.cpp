// String, data-set and user-interface utilities: string helpers, field types and booleans of
// data sets, form helpers, the progress-bar reporter, the drag-start detector and the stopwatch.

#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "L1DBMisc.h"
#include "L1SqlNames.h"
#include "L1StopWatch.h"
#include "L1String.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_Utilities.h"
#include "db/DataSet.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>

using namespace oxa;
using oxa::test::DialogAnswerer;

namespace {

// Turns a raised Exception into its message, so that a test can compare the exact text. The text
// for the case without an error is one no tested message equals, which makes a missing error show
// up as a failed comparison.
template <class F>
QString messageOf(F f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.message();
  }
  return QStringLiteral("<nothing raised>");
}

// ---- L1String -------------------------------------------------------------------------------------

TEST(BasicsL1String, SplitString) {
  struct Case {
    QString text;
    QStringList parts;
  };
  // A separator closes a part and does not open a new one: "a,,b," gives three parts, the middle
  // one empty, and "," gives one empty part. A tail of blanks alone is dropped as well, but blanks
  // around other text stay.
  const Case cases[] = {
      {QStringLiteral("a,,b,"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {QStringLiteral("a,b,  "), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("a, b "), {QStringLiteral("a"), QStringLiteral(" b ")}},  // the rest untrimmed
      {QStringLiteral(""), {}},
      {QStringLiteral(","), {QString()}},
      {QStringLiteral("abc"), {QStringLiteral("abc")}},
  };
  // Starts filled and is used again for each case, so the comparisons also show that SplitString
  // replaces the old content instead of adding to it.
  QStringList list{QStringLiteral("old")};
  for (const Case& c : cases) {
    EXPECT_EQ(L1String::SplitString(list, c.text, u','), c.parts.size()) << c.text.toStdString();
    EXPECT_EQ(list, c.parts) << c.text.toStdString();
  }
}

TEST(BasicsL1String, BooleansFromText) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  // The accepted words are tried in mixed case. "J" and a word with a blank before it are refused,
  // and a refused text gives the value false along with ok false.
  const Case cases[] = {{"Yes", true, true},    {"TRUE", true, true},  {"1", true, true},   {"no", true, false},
                        {"False", true, false}, {"0", true, false},    {"2", false, false}, {"J", false, false},
                        {"", false, false},     {" yes", false, false}};
  for (const Case& c : cases) {
    // Set to the opposite of what is expected, so the test fails if TryStrToBool leaves it
    // untouched.
    bool ok = !c.ok;
    EXPECT_EQ(L1String::TryStrToBool(QString::fromLatin1(c.text), ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    // StrToBool must agree with TryStrToBool: the same value where the text is accepted, an
    // Exception where ok is false.
    if (c.ok) {
      EXPECT_EQ(L1String::StrToBool(QString::fromLatin1(c.text)), c.value);
    } else {
      EXPECT_THROW(L1String::StrToBool(QString::fromLatin1(c.text)), Exception);
    }
  }
  EXPECT_EQ(messageOf([] { L1String::StrToBool(QStringLiteral("2")); }), QStringLiteral("Couldn't cast 2 to boolean."));
}

TEST(BasicsL1String, SmallRoutines) {
  // Blanks, tabs and line breaks before the digits are skipped, and reading stops at the first
  // character that is no digit.
  EXPECT_EQ(L1String::LeadingDigits(QStringLiteral("  123abc")), QStringLiteral("123"));
  EXPECT_EQ(L1String::LeadingDigits(QStringLiteral("\t\n42")), QStringLiteral("42"));
  EXPECT_EQ(L1String::LeadingDigits(QStringLiteral("abc")), QString());

  EXPECT_TRUE(L1String::EndsWithText(QStringLiteral("bilde.JPG"), QStringLiteral(".jpg")));
  // An empty ending fits any text; an ending longer than the text never does, as the next line
  // checks.
  EXPECT_TRUE(L1String::EndsWithText(QStringLiteral("x"), QString()));
  EXPECT_FALSE(L1String::EndsWithText(QStringLiteral("jpg"), QStringLiteral(".jpg")));
  EXPECT_FALSE(L1String::EndsWithText(QStringLiteral("bilde.png"), QStringLiteral(".jpg")));

  QString before, after;
  // The second argument is a set of characters, not a text to look for. The dot splits here
  // because it comes first in the text, although the colon comes first in the set; the later colon
  // stays in the second half.
  EXPECT_TRUE(L1String::SplitAtFirst(QStringLiteral("tabell.felt:x"), QStringLiteral(":."), before, after));
  EXPECT_EQ(before, QStringLiteral("tabell"));
  EXPECT_EQ(after, QStringLiteral("felt:x"));
  // Here after still holds "felt:x" from the call above, so the check below shows that it is
  // emptied when there is no separator, while before gets the whole text.
  EXPECT_FALSE(L1String::SplitAtFirst(QStringLiteral("tabell"), QStringLiteral(":."), before, after));
  EXPECT_EQ(before, QStringLiteral("tabell"));
  EXPECT_EQ(after, QString());

  EXPECT_TRUE(L1String::SameTextCI(QStringLiteral("Navn"), QStringLiteral("nAVN")));
  EXPECT_FALSE(L1String::SameTextCI(QStringLiteral("Ære"), QStringLiteral("ære"))) << "only A to Z fold";
  EXPECT_FALSE(L1String::SameTextCI(QStringLiteral("ab"), QStringLiteral("abc")));

  EXPECT_EQ(L1String::IncludeTrailingBackslash(QStringLiteral("C:\\Temp")), QStringLiteral("C:\\Temp\\"));
  EXPECT_EQ(L1String::IncludeTrailingBackslash(QStringLiteral("C:\\Temp\\")), QStringLiteral("C:\\Temp\\"));
  // An empty path is no exception: it becomes a single backslash.
  EXPECT_EQ(L1String::IncludeTrailingBackslash(QString()), QStringLiteral("\\"));

  // The rest of a word is made lower case too, and letters beyond A to Z are handled, as the Ø
  // shows.
  EXPECT_EQ(L1String::CapitalizeWords(QStringLiteral("øvre ROMERIKE museum")), QStringLiteral("Øvre Romerike Museum"));
  // Positions count from 1: from 3 in "abcdef" gives "cdef". A start beyond the end gives an empty
  // text.
  EXPECT_EQ(L1String::CopyFrom(QStringLiteral("abcdef"), 3), QStringLiteral("cdef"));
  EXPECT_EQ(L1String::CopyFrom(QStringLiteral("abc"), 9), QString());
  // Cuts at the first mark only, and returns the whole text when the mark is missing.
  EXPECT_EQ(L1String::CopyBefore(QStringLiteral("navn#verdi#x"), QStringLiteral("#")), QStringLiteral("navn"));
  EXPECT_EQ(L1String::CopyBefore(QStringLiteral("navn"), QStringLiteral("#")), QStringLiteral("navn"));
  EXPECT_EQ(L1String::RightStr(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
  // A count greater than the length gives the whole text.
  EXPECT_EQ(L1String::RightStr(QStringLiteral("ab"), 5), QStringLiteral("ab"));
}

TEST(BasicsL1String, CaseFoldedAsQt) {
  // Whatever the way a text is folded, it is folded as Qt folds it.
  struct Case {
    QString text;
    QString folded;
  };
  // The characters @ and [ stand next to A and Z in ASCII, and the backquote and { next to a and
  // z, so a range check that is off by one would change them. For the sharp s in both its forms
  // the expected text is asked of Qt instead of being written out.
  const Case cases[] = {
      {QStringLiteral("ObjectType:FOTO.FOTOKORT"), QStringLiteral("objecttype:foto.fotokort")},
      {QStringLiteral("objecttype:foto.fotokort"), QStringLiteral("objecttype:foto.fotokort")},
      {QStringLiteral("Tabell_1$@[Z]`{"), QStringLiteral("tabell_1$@[z]`{")},
      {QStringLiteral("ØVRE Ålen"), QStringLiteral("øvre ålen")},
      {QStringLiteral("AB\u00DFE"), QStringLiteral("ab\u00DFe").toCaseFolded()},
      {QStringLiteral("GROSS STRASSE \u1E9E"), QStringLiteral("gross strasse \u1E9E").toCaseFolded()},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(L1String::CaseFolded(c.text), c.folded) << c.text.toStdString();
    // Compared with Qt as well as with the table, so a wrong entry in the table cannot pass
    // unseen.
    EXPECT_EQ(L1String::CaseFolded(c.text), c.text.toCaseFolded()) << c.text.toStdString();
  }
}

TEST(BasicsL1String, FilesRoundTrip) {
  // Removes the directory and the files in it when the test ends, also when a check fails.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("tekst.txt"));
  // The ø and the CR LF must come back unchanged: neither the encoding nor the line ends may be
  // altered on the way.
  L1String::SaveStringToFile(QStringLiteral("første linje\r\nandre"), file);
  EXPECT_EQ(L1String::LoadFileToString(file), QStringLiteral("første linje\r\nandre"));
  L1String::SaveStringToFile(QStringLiteral("kort"), file);
  EXPECT_EQ(L1String::LoadFileToString(file), QStringLiteral("kort")) << "replaced, not appended";
  // A missing file raises an error, so it cannot be mistaken for an empty one.
  EXPECT_THROW(L1String::LoadFileToString(dir.filePath(QStringLiteral("finst-ikkje"))), Exception);
}

// ---- L1DBMisc -------------------------------------------------------------------------------------

TEST(BasicsL1DBMisc, FieldTypesOfTypeNames) {
  // The names are matched without regard to case, hence "varchar2" and "bfile" among the others.
  // NUMBER becomes a float field even though whole numbers may be stored in it; only INTEGER gives
  // an integer field.
  const std::pair<const char*, TFieldType> cases[] = {
      {"varchar2", ftString}, {"CHAR", ftString},     {"ROWID", ftString},
      {"NUMBER", ftFloat},    {"Float", ftFloat},     {"INTEGER", ftInteger},
      {"DATE", ftDate},       {"BOOLEAN", ftBoolean}, {"PL/SQL BOOLEAN", ftBoolean},
      {"LONG", ftMemo},       {"LONG RAW", ftMemo},   {"CLOB", ftOraClob},
      {"XMLTYPE", ftOraClob}, {"BLOB", ftOraBlob},    {"bfile", ftOraBlob},
      {"ORDIMAGE", ftBlob},   {"ORDAUDIO", ftBlob},   {"ORDVIDEO", ftBlob},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(L1FieldTypeNameToFieldType(QString::fromLatin1(name)), type) << name;
  // RAW is refused although LONG RAW is known: the name is matched as a whole, not by a part of
  // it.
  EXPECT_EQ(messageOf([] { L1FieldTypeNameToFieldType(QStringLiteral("RAW")); }),
            QStringLiteral("The routine L1FieldTypeNameToFieldType in unit L1DBMisc doesn't implement casting of the "
                           "type 'RAW'.\r\nThis routine must be extended to handle this type."));
  EXPECT_EQ(DataTypeOfFieldType(ftOraClob), db::DataType::Clob);
  EXPECT_EQ(DataTypeOfFieldType(ftBlob), db::DataType::Blob);
  EXPECT_EQ(DataTypeOfFieldType(ftFloat), db::DataType::Float);
}

TEST(BasicsL1DBMisc, FieldAsBoolean) {
  // Declared before the data set, which is given its bare pointer, so that it is destroyed after
  // it.
  auto session = oxa::test::newSession();
  db::DataSet ds(session.get());
  ds.setReadOnly(true);
  // The column names are written in lower case here and asked for in upper case below, so the
  // lookup must not depend on case.
  ds.setSql(QStringLiteral("select '1'::varchar as ja, '0'::varchar as nei, null::varchar as ingen,"
                           " 'J'::varchar as feil"));
  ds.open();
  // The default is the opposite of the value in the field, here and for NEI, so a default returned
  // by mistake fails the test. Only the null field may give the default, and it is tried with
  // both.
  EXPECT_TRUE(L1dbmisc::FieldAsBoolean(&ds.fieldByName(QStringLiteral("JA")), false));
  EXPECT_FALSE(L1dbmisc::FieldAsBoolean(&ds.fieldByName(QStringLiteral("NEI")), true));
  EXPECT_TRUE(L1dbmisc::FieldAsBoolean(&ds.fieldByName(QStringLiteral("INGEN")), true));
  EXPECT_FALSE(L1dbmisc::FieldAsBoolean(&ds.fieldByName(QStringLiteral("INGEN")), false));
  EXPECT_EQ(messageOf([&] { L1dbmisc::FieldAsBoolean(&ds.fieldByName(QStringLiteral("FEIL")), false); }),
            QStringLiteral("Forventet boolsk verdi (av type streng) i feltet: FEIL, men verdien var: J"));
  EXPECT_THROW(L1dbmisc::FieldAsBoolean(nullptr, false), EAssertionFailed);
}

// ---- L1misc ---------------------------------------------------------------------------------------

TEST(BasicsL1misc, RectsIntersect) {
  // A QRect made from two points includes both of them, so this one covers 0 to 10 in each
  // direction. A rectangle that begins at 10 shares a column or row with it and overlaps; one that
  // begins at 11 does not.
  const QRect a(QPoint(0, 0), QPoint(10, 10));
  struct Case {
    QRect b;
    bool overlap;
  };
  const Case cases[] = {
      {QRect(QPoint(5, 5), QPoint(20, 20)), true},    {QRect(QPoint(10, 0), QPoint(20, 10)), true},   // touching edges
      {QRect(QPoint(0, 10), QPoint(10, 20)), true},   {QRect(QPoint(11, 0), QPoint(20, 10)), false},  // right of
      {QRect(QPoint(-20, 0), QPoint(-1, 10)), false},                                                 // left of
      {QRect(QPoint(0, -9), QPoint(10, -1)), false},                                                  // above
      {QRect(QPoint(0, 11), QPoint(10, 20)), false},                                                  // below
      {QRect(QPoint(2, 2), QPoint(3, 3)), true},                                                      // inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(L1misc::RectsIntersect(a, c.b), c.overlap);
    // The order of the two must not matter, so each case is tried both ways round.
    EXPECT_EQ(L1misc::RectsIntersect(c.b, a), c.overlap);
  }
}

TEST(BasicsL1misc, FormHelpers) {
  QWidget form;
  auto* edit = new QLineEdit(QStringLiteral("x"), &form);
  auto* text = new QTextEdit(QStringLiteral("y"), &form);
  auto* combo = new QComboBox(&form);
  // Needed for the next line: a combo box takes free text only when it is editable.
  combo->setEditable(true);
  combo->setEditText(QStringLiteral("z"));
  auto* label = new QLabel(QStringLiteral("w"), &form);
  // One call takes different kinds of controls, and a null among them must be passed over.
  L1misc::ClearEdits({edit, text, combo, label, nullptr});
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(text->toPlainText(), QString());
  EXPECT_EQ(combo->currentText(), QString());
  EXPECT_EQ(label->text(), QString());

  form.showMinimized();
  L1misc::ShowAndRestoreForm(&form);
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.isMinimized());

  DialogAnswerer answer(QStringLiteral("OK"));
  L1misc::ShowInformation(QStringLiteral("Ferdig"));
  ASSERT_EQ(answer.count(), 1);
  EXPECT_EQ(answer.seen()[0].text, QStringLiteral("Ferdig"));
  // Cancel does not come back as a return value but raises EAbort, so a caller of
  // ConfirmYesNoCancel is left at once. No returns false.
  answer.answerWith(QStringLiteral("Cancel"));
  EXPECT_THROW(L1misc::ConfirmYesNoCancel(QStringLiteral("?")), EAbort);
  answer.answerWith(QStringLiteral("No"));
  EXPECT_FALSE(L1misc::ConfirmYesNoCancel(QStringLiteral("?")));
}

TEST(BasicsProgressReporter, BarAndStatusBarMessage) {
  QProgressBar bar;
  QStatusBar status;
  status.showMessage(QStringLiteral("Klar"));
  TL1ProgressBarStatusReporter reporter(&bar, &status);
  reporter.SetMessage(QStringLiteral("Hentar bilete"));
  EXPECT_EQ(reporter.GetMessage(), QStringLiteral("Hentar bilete"));
  // The argument is a number of steps, and positions count from 0: 11 steps give a maximum of 10.
  // The message set before reaches the status bar here.
  reporter.Start(11);
  EXPECT_EQ(bar.maximum(), 10);
  EXPECT_EQ(status.currentMessage(), QStringLiteral("Hentar bilete"));
  reporter.SetPosition(7);
  EXPECT_EQ(reporter.GetPosition(), 7);
  EXPECT_EQ(bar.value(), 7);
  // Puts the status bar's earlier text back and sets the bar to 0, so the controls are ready for
  // another round.
  reporter.Finish();
  EXPECT_EQ(status.currentMessage(), QStringLiteral("Klar")) << "the saved text comes back";
  EXPECT_EQ(bar.value(), 0);
}

TEST(BasicsProgressReporter, StatusBarWithPanelsUsesTheFirst) {
  QStatusBar status;
  auto* first = new QLabel(QStringLiteral("panel 1"));
  auto* second = new QLabel(QStringLiteral("panel 2"));
  // The labels are made without a parent; addWidget hands them to the status bar, which deletes
  // them.
  status.addWidget(first);
  status.addWidget(second);
  TL1ProgressBarStatusReporter reporter(nullptr, &status);
  // With labels in the status bar the text is taken from the first of them, not from the bar's own
  // message.
  EXPECT_EQ(reporter.GetStatusBarText(), QStringLiteral("panel 1"));
  reporter.SetMessage(QStringLiteral("Arbeider"));
  reporter.Start(3);
  EXPECT_EQ(first->text(), QStringLiteral("Arbeider"));
  EXPECT_EQ(second->text(), QStringLiteral("panel 2"));
  EXPECT_EQ(reporter.GetPosition(), 0) << "no bar";
  reporter.Finish();
  EXPECT_EQ(first->text(), QStringLiteral("panel 1"));
}

TEST(BasicsProgressReporter, WithoutControlsItOnlyKeepsTheMessage) {
  InitL1misc();
  TL1ProgressBarStatusReporter& shared = SharedStatusReporter();
  EXPECT_EQ(shared.ProgressBar(), nullptr);
  EXPECT_EQ(shared.StatusBar(), nullptr);
  shared.SetMessage(QStringLiteral("m"));
  // Start, SetPosition and Finish must be harmless when there is no control to show anything. The
  // position stays 0 even after SetPosition(3), since no bar holds it.
  shared.Start(5);
  shared.SetPosition(3);
  EXPECT_EQ(shared.GetPosition(), 0);
  EXPECT_EQ(shared.GetStatusBarText(), QString());
  EXPECT_EQ(shared.GetMessage(), QStringLiteral("m"));
  shared.Finish();
  FinalizeL1misc();
}

// ---- DragDetectPlus ---------------------------------------------------------------------------------

class BasicsDragDetect : public ::testing::Test {
 protected:
  // The window is never shown: the events are sent to it directly. The start point is in the
  // window's own coordinates, as are the points given to send.
  void SetUp() override {
    window.resize(200, 200);
    start = QPoint(50, 50);
  }
  void send(QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::NoButton) {
    const QPoint global = window.mapToGlobal(local);
    // The button state is the one after the event: left is held during moves, and nothing is held
    // once it is released.
    QMouseEvent e(type, QPointF(local), QPointF(global), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton), Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &e);
  }
  // Runs the detector with the events sent once it waits.
  bool detect(std::function<void()> events) {
    // A timer of 0 fires only when events are next handled, which is inside DragDetectPlus, so the
    // events arrive during the wait and not before it.
    QTimer::singleShot(0, &window, [events] { events(); });
    // Should the events not end the wait, losing the mouse does, so the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &window, [this] {
      QEvent ungrab(QEvent::UngrabMouse);
      QCoreApplication::sendEvent(&window, &ungrab);
    });
    // The timer is local, so it goes when detect returns and cannot disturb a later test.
    guard.start(5000);
    return OXA_Utilities::DragDetectPlus(&window, start);
  }
  QWidget window;
  QPoint start;
};

TEST_F(BasicsDragDetect, LeavingTheDragDistanceStartsADrag) {
  oxa::test::ProgramTraced traced;
  // Read from Qt, so the test holds for any setting. With a distance of 10 the moves below lie at
  // 1 and 9, still inside, and then at 12, outside.
  const int d = QApplication::startDragDistance();
  bool released = false;
  EXPECT_TRUE(detect([&] {
    send(QEvent::MouseMove, start + QPoint(1, 1));
    send(QEvent::MouseMove, start + QPoint(d - 1, 0));
    send(QEvent::MouseMove, start + QPoint(d + 2, 0));
    // sendEvent returns only when the event has been handled, so this shows that all three moves
    // were delivered before the detector returned.
    released = true;
  }));
  EXPECT_TRUE(released);
  // Three calls are awaited, and the first is left out of the comparison; the other two are the
  // trace lines put around the wait.
  ASSERT_TRUE(traced.program.received(3));
  EXPECT_EQ(traced.program.calls().mid(1),
            (QStringList{QStringLiteral("Print:DragDetectPlus start"), QStringLiteral("Print:DragDetectPlus end")}));
}

TEST_F(BasicsDragDetect, ReleasingInsideTheDistanceIsNoDrag) {
  int releasesSeen = 0;
  struct Counter : QObject {
    int* n;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonRelease) ++*n;
      // Returning false lets the event go on to the window; the filter only counts.
      return false;
    }
  } counter;
  counter.n = &releasesSeen;
  // Qt asks the filter installed last first. One added to the window during the wait would
  // therefore run before this one, and if it kept the release for itself the count would stay 0.
  window.installEventFilter(&counter);
  EXPECT_FALSE(detect([&] {
    send(QEvent::MouseMove, start + QPoint(1, 0));
    send(QEvent::MouseButtonRelease, start + QPoint(1, 0), Qt::LeftButton);
  }));
  EXPECT_EQ(releasesSeen, 1) << "the release is handled as usual";
}

TEST_F(BasicsDragDetect, LosingTheMouseEndsTheWait) {
  EXPECT_FALSE(detect([&] {
    // Qt sends this to a widget that loses the mouse grab. The release may then never arrive, so
    // the wait must not depend on it.
    QEvent ungrab(QEvent::UngrabMouse);
    QCoreApplication::sendEvent(&window, &ungrab);
  }));
}

TEST_F(BasicsDragDetect, OtherEventsAreHandledMeanwhile) {
  bool timerRan = false;
  EXPECT_TRUE(detect([&] {
    // The move that starts the drag is sent from a timer set during the wait. If the wait handled
    // mouse events only, that timer would not run and the guard would end the wait with false.
    QTimer::singleShot(0, [&] {
      timerRan = true;
      send(QEvent::MouseMove, start + QPoint(100, 100));
    });
  }));
  EXPECT_TRUE(timerRan);
}

// ---- Stopwatch --------------------------------------------------------------------------------------

TEST(BasicsStopWatch, FormatElapsed) {
  // Times are in microseconds. The first case drops its last 5, because microseconds are shown
  // only below 50000, as the cases on either side of that limit show. Units above the first one in
  // use are left out, but milliseconds are shown even when 0, as in the last case. The blank at
  // the end belongs to the text.
  const std::pair<double, const char*> cases[] = {
      {3600e6 + 2 * 60e6 + 3e6 + 4000 + 5, "1 h 2 min 3 sec 4 ms "},
      {1500, "1 ms 500 mikrosec"},
      {0, "0 ms 0 mikrosec"},
      {49999, "49 ms 999 mikrosec"},
      {50000, "50 ms "},
      {61e6, "1 min 1 sec 0 ms "},
  };
  for (const auto& [us, text] : cases) EXPECT_EQ(TL1StopWatch::FormatElapsed(us), QString::fromLatin1(text)) << us;
}

TEST(BasicsStopWatch, TimersByIndexAndTheResultsWindow) {
  TL1StopWatch watch;
  // A stopwatch made on its own divides by 90, the shared one by 400, so the same number of ticks
  // means different times in the two.
  EXPECT_EQ(watch.TickDivisor, 90);
  InitL1StopWatch();
  EXPECT_EQ(StopWatch().TickDivisor, 400);
  FinalizeL1StopWatch();

  watch.Watch(2).Description = QStringLiteral("lasting");
  // Asking for index 2 makes timers 0, 1 and 2.
  EXPECT_EQ(watch.Count(), 3) << "timers up to the index are made";
  watch.Start(1);
  watch.Stop(1);
  watch.Start(1);
  watch.Stop(1);
  EXPECT_EQ(watch.Watch(1).NumStarts, 2);
  // Zero is allowed, since start and stop may fall within the same tick.
  EXPECT_GE(watch.Watch(1).ElapsedTicks, 0);
  // Ticks divided by TickDivisor give microseconds: 135000 / 90 = 1500, shown as "1 ms 500
  // mikrosec".
  watch.Watch(0).ElapsedTicks = 90 * 1500;  // 1.5 ms

  QStringList row0, row2;
  QStringList headers;
  // Must be in place before ShowResults opens its dialog. The cell texts are copied out here and
  // compared after the dialog has closed.
  SetDialogResponder([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("StopWatch results"));
    EXPECT_EQ(d.size(), QSize(633, 424));
    auto* grid = d.findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 3);
    for (int c = 0; c < 4; ++c) {
      headers << grid->horizontalHeaderItem(c)->text();
      // Rows 0 and 2 are read but not row 1, whose time differs from run to run.
      row0 << grid->item(0, c)->text();
      row2 << grid->item(2, c)->text();
    }
    EXPECT_EQ(grid->columnWidth(3), 326);
    for (auto* b : d.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Close")) b->click();
  });
  watch.ShowResults();
  // The responder refers to variables of this test, so it must be removed before they go.
  SetDialogResponder({});
  EXPECT_EQ(headers, (QStringList{QStringLiteral("WatchNr"), QStringLiteral("NumStarts"),
                                  QStringLiteral("Total Elapsed time"), QStringLiteral("Description")}));
  EXPECT_EQ(row0,
            (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1 ms 500 mikrosec"), QString()}));
  EXPECT_EQ(row2.value(3), QStringLiteral("lasting"));
}

// The one check of the names the program writes into SQL unquoted.
TEST(UtilitiesSqlNames, OnlyPlainNamesOfAtMost63BytesPass) {
  // One letter and 62 more make 63 characters, the longest name PostgreSQL keeps whole; the case
  // with one more must fail.
  const QString longest = QStringLiteral("N") + QString(62, u'x');
  // A dollar sign may stand inside a name but not first, and an underscore may do both. Letters
  // outside A to Z are refused, and so is a dot, which only the qualified check below accepts.
  const QList<std::pair<QString, bool>> plain = {
      {QStringLiteral("TING"), true},
      {QStringLiteral("_skjult"), true},
      {QStringLiteral("VERK_ID$2"), true},
      {longest, true},
      {longest + u'x', false},
      {QString(70, u'L'), false},
      {QString(), false},
      {QStringLiteral("1TING"), false},
      {QStringLiteral("$TING"), false},
      {QStringLiteral("TI'NG"), false},
      {QStringLiteral("TI;NG"), false},
      {QStringLiteral("TI NG"), false},
      {QStringLiteral("TI#NG"), false},
      {QStringLiteral("TI\"NG"), false},
      {QStringLiteral("TI-NG"), false},
      {QStringLiteral("TØNG"), false},
      {QStringLiteral("EKS.TING"), false},
  };
  for (const auto& [name, ok] : plain) EXPECT_EQ(IsPlainSqlName(name), ok) << name.toStdString();
  // The number is the most parts allowed, not the exact count: "TING" passes with 2, while "A.B.C"
  // passes with 3 and fails with 2. Each part must be a plain name by itself, so an empty part
  // fails, and the limit of 63 applies to a part and not to the whole: "EKS." with the longest
  // name is 67 characters and passes.
  const QList<std::tuple<QString, int, bool>> qualified = {
      {QStringLiteral("EKS.TING"), 2, true},
      {QStringLiteral("TING"), 2, true},
      {QStringLiteral("EKS.") + longest, 2, true},
      {QStringLiteral("EKS.TING"), 1, false},
      {QStringLiteral("A.B.C"), 2, false},
      {QStringLiteral("A.B.C"), 3, true},
      {QStringLiteral("EKS."), 2, false},
      {QStringLiteral(".TING"), 2, false},
      {QStringLiteral("EKS..TING"), 3, false},
      {QStringLiteral("EKS.TI NG"), 2, false},
      {QStringLiteral("EKS;.TING"), 2, false},
      {QStringLiteral("TING"), 1, true},
      {QString(), 1, false},
      {QStringLiteral("TI NG"), 1, false},
  };
  for (const auto& [name, parts, ok] : qualified)
    EXPECT_EQ(IsQualifiedSqlName(name, parts), ok) << name.toStdString() << " of " << parts;
}

}  // namespace
