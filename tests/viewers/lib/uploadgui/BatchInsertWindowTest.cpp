// The batch insertion window as a photographer uses it: files typed into the list, the set-up
// filled in, the run started, its messages answered; the failures left in the list; the
// set-up-only mode of the automatic upload; and the person search of the set-up.

#include "DbTestSupport.h"
#include "Exception.h"
#include "F_BildeInnlegging.h"
#include "F_BildeInnlegging_FotoOppsett.h"
#include "F_BildeInnlegging_InitOppsett.h"
#include "L1basis.h"
#include "MediaTestSupport.h"
#include "OXA_MetaDataModel.h"
#include "OXA_QuerySystem.h"
#include "OXA_BasisDialogs.h"
#include "OXA_SearchDialog.h"
#include "U_BildeInnleggingKjoring_Imp.h"
#include "widgets/PropertyGrid.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

// Texts in failures as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace oxa;
using namespace oxa::test;

namespace {

// The line break the window puts between the two counts in its result message, which the tests
// compare whole.
const QString kCrLf = QStringLiteral("\r\n");

struct WindowDemo : MediaDemo {
  // The base class is built first, so services is there to be used. The responder is set for the
  // whole life of the object, and a window made in a test belongs after the demo, so that it is
  // destroyed before it.
  WindowDemo() {
    // Shared by all demos in the process: the GUI foundation is set up at the first one and left
    // alone afterwards.
    static bool gui = false;
    if (!gui) {
      InitFoundationGUI();
      gui = true;
    }
    services->SetCurrentSchema(QStringLiteral("FOTO"));
    // Every message box is read and answered with its default button, as a person in a hurry.
    SetDialogResponder([this](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) {
        // Read before the click, which closes the box. The tests compare these texts in the order
        // in which the boxes came.
        messages << box->text();
        // Without a default button the first one is taken. value(0) gives null for an empty list,
        // where at(0) would not be allowed.
        QAbstractButton* b = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                  : box->buttons().value(0);
        if (b) b->click();
        // Ends a box that the click did not close, or that had no button to click, so that the
        // test cannot hang on it.
        if (d.isVisible() || d.result() == 0) d.done(QMessageBox::Ok);
        return;
      }
      // Dialogs that are not message boxes go to the handler of the test, if it has set one.
      if (other) other(d);
    });
  }
  // The responder holds a pointer to this object and must not outlive it.
  ~WindowDemo() { SetDialogResponder({}); }

  // Gives the caller a visible window aimed at the media-card table 105, with no current card, so
  // that uploads make new cards. The target is set before the window is shown.
  std::unique_ptr<TfrmBildeInnlegging> open() {
    auto window = std::make_unique<TfrmBildeInnlegging>(services);
    TBildeInnleggingMaal maal;
    maal.mediakortTabellId = 105;
    window->SettOpp(maal);
    // At its smallest size a layout that does not fit shows in the pictures, and every click below
    // has to work there too.
    window->resize(window->minimumSize());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
  // Fails the test when the widget is missing but still answers null, since a fatal ASSERT cannot
  // be used in a function that returns a value.
  template <class T>
  static T* child(QWidget* w, const char* name) {
    auto* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Replaces what the field holds: the click gives it the focus, Ctrl+A selects the old text and
  // the first key overwrites it.
  static void type(QWidget* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  }
  // Types one path a line into the file list.
  static void typeFiles(QWidget* window, const QStringList& files) {
    auto* memo = child<QPlainTextEdit>(window, "memFilenames");
    // A text edit takes its mouse clicks in the viewport, not in the outer widget.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    for (const QString& f : files) {
      QTest::keyClicks(memo, f);
      // Return also follows the last path, so the list ends in an empty line. That line must not
      // count as a file: two paths give "2" in lblAntall.
      QTest::keyClick(memo, Qt::Key_Return);
    }
  }
  // The name is unique because uploads are later looked up by path. Another seed gives another
  // picture, for tests that need several.
  QString picture(const QString& stem, quint32 seed = 1) {
    return jpegFile(uniqueName(stem) + QStringLiteral(".jpg"), 3000, seed);
  }
  // Presses "Legg inn bilder!" and waits until the run has ended and its result is shown.
  static void runAndWait(TfrmBildeInnlegging* window) {
    // The click comes back while the run is still going, so the end is waited for by asking
    // Kjorer(), for up to two minutes.
    QTest::mouseClick(child<QPushButton>(window, "btnLeggInnBilder"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([window] { return !window->Kjorer(); }, 120000));
  }
  // Looks outside the window's session, so it finds what has been committed. An empty answer is
  // how the tests tell that a file was not uploaded. The path goes into the SQL unescaped and must
  // hold no apostrophe.
  static QString processOf(const QString& path) {
    return adminValue(
        QStringLiteral("select prosess_string from oxa_felles.media_fil where orig_filnamn = '%1'").arg(path));
  }

  // Texts of the message boxes so far. A test with a second run either empties this first or
  // relies on the first run having given none.
  QStringList messages;
  // Set by a test that expects a dialog other than a message box. It may be replaced between two
  // steps, as the responder reads it afresh for each dialog.
  std::function<void(QDialog&)> other;
};

// A click in the middle of a wide check box can land beside its text, where Qt ignores it. The
// style is therefore asked where the indicator lies, and its centre is clicked.
void clickBox(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  QTest::mouseClick(box, Qt::LeftButton, {},
                    box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
}

}  // namespace

TEST(BatchInsertWindow, TheTypedFilesAreUploadedWithTheSetUpAndTheWindowClosesWithOK) {
  WindowDemo demo;
  auto window = demo.open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Bildeinnlegging"));
  auto* antall = WindowDemo::child<QLineEdit>(window.get(), "txtAntall");
  EXPECT_TRUE(antall->isVisible());  // cards without files, while the list is empty
  const QStringList files = {demo.picture(QStringLiteral("vindu")), demo.picture(QStringLiteral("vindu"), 2)};
  WindowDemo::typeFiles(window.get(), files);
  EXPECT_EQ(WindowDemo::child<QLabel>(window.get(), "lblAntall")->text(), QStringLiteral("2"));
  // With files in the list the number of empty cards has no meaning, so the field goes away.
  EXPECT_FALSE(antall->isVisible());
  WindowDemo::type(WindowDemo::child<QLineEdit>(window.get(), "txtSamling"), QStringLiteral("Dagens opptak"));
  // Typed as day, month, year and expected below as 2026-12-14. With 14 as the day, the two cannot
  // be swapped unnoticed.
  WindowDemo::type(WindowDemo::child<QLineEdit>(window.get(), "txtOpptaksdato"), QStringLiteral("14.12.2026"));
  ASSERT_TRUE(window->grab().save(artifactDir() + QStringLiteral("/batch_insert_window.png")));

  WindowDemo::runAndWait(window.get());
  // Compared as a whole list, so any further box, such as one about an error, fails the test as
  // well.
  EXPECT_EQ(demo.messages, QStringList{QStringLiteral("Antall nye kort opprettet: 2") + kCrLf +
                                       QStringLiteral("Antall bilder lastet inn på allerede eksisterende kort: 0")});
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Accepted);
  // The set-up typed once must be in the process string of both files.
  for (const QString& path : files) {
    const QString process = WindowDemo::processOf(path);
    EXPECT_TRUE(process.contains(QStringLiteral(" samling=\"Dagens opptak\""))) << process.toStdString();
    EXPECT_TRUE(process.contains(QStringLiteral(" dato=\"2026-12-14\""))) << process.toStdString();
  }
}

TEST(BatchInsertWindow, FailedFilesStayInTheListWithTheirErrorsAndTheWindowStaysOpen) {
  WindowDemo demo;
  auto window = demo.open();
  const QString good = demo.picture(QStringLiteral("god"));
  const QString missing = demo.dir.filePath(QStringLiteral("borte.jpg"));
  // The missing file stands first, so the good one is uploaded only if the run really goes on
  // after an error.
  WindowDemo::typeFiles(window.get(), {missing, good});
  clickBox(WindowDemo::child<QCheckBox>(window.get(), "chkFortsettVedFeil"));
  ASSERT_TRUE(WindowDemo::child<QCheckBox>(window.get(), "chkFortsettVedFeil")->isChecked());

  WindowDemo::runAndWait(window.get());
  ASSERT_EQ(demo.messages.size(), 2);  // the counts and the pointer to the errors, no box per file
  EXPECT_TRUE(demo.messages.at(1).startsWith(QStringLiteral("Problemer med å laste opp 1 bilde(r).")));
  EXPECT_TRUE(window->isVisible());
  // The uploaded file has left the list and the failed one remains, ready for another run.
  EXPECT_EQ(WindowDemo::child<QPlainTextEdit>(window.get(), "memFilenames")->toPlainText(), missing);
  EXPECT_EQ(WindowDemo::child<QPlainTextEdit>(window.get(), "memLastetOpp")->toPlainText(), good);
  EXPECT_EQ(WindowDemo::child<QPlainTextEdit>(window.get(), "memFeilmeldinger")->toPlainText(),
            QStringLiteral("Problem med å laste opp filen: ") + missing +
                QStringLiteral("\nEEnkeltBildeProblem: Finner ikke filen: ") + missing +
                QStringLiteral("\nDenne filen hoppes over.\n"));
  EXPECT_EQ(WindowDemo::child<QLineEdit>(window.get(), "txtAntallLastetOpp")->text(), QStringLiteral("1"));
  EXPECT_EQ(WindowDemo::child<QLineEdit>(window.get(), "txtAntallFeil")->text(), QStringLiteral("1"));
  // The status counts the files gone through, failed ones included, while the two counters above
  // split them into one uploaded and one failed.
  EXPECT_EQ(WindowDemo::child<QLineEdit>(window.get(), "txtStatus")->text(), QStringLiteral("2 av 2"));
  EXPECT_FALSE(WindowDemo::processOf(good).isEmpty());

  // A date nobody can read stops the next run before any file is touched; the window stays usable.
  demo.messages.clear();
  const QString next = demo.picture(QStringLiteral("neste"));
  WindowDemo::typeFiles(window.get(), {next});
  // February has no 31st, so the text has the form of a date without being one.
  WindowDemo::type(WindowDemo::child<QLineEdit>(window.get(), "txtOpptaksdato"), QStringLiteral("31.02.2026"));
  WindowDemo::runAndWait(window.get());
  ASSERT_EQ(demo.messages.size(), 1);
  EXPECT_TRUE(demo.messages.first().contains(QStringLiteral("'31.02.2026' er ikke en gyldig dato")))
      << demo.messages.first().toStdString();
  EXPECT_TRUE(window->isVisible());
  // The file itself is good, so its absence shows that the run stopped at the date before
  // uploading anything.
  EXPECT_TRUE(WindowDemo::processOf(next).isEmpty());
  EXPECT_TRUE(WindowDemo::child<QPlainTextEdit>(window.get(), "memFilenames")->toPlainText().contains(next));
}

// Pictures that do not decode whole, or are larger than the program takes, are refused with why,
// each named in the error list, and make no card; the whole ones beside them are uploaded.
TEST(BatchInsertWindow, PicturesCutShortOrTooLargeAreRefusedWithWhy) {
  WindowDemo demo;
  auto window = demo.open();
  // The first third of a whole picture's file.
  auto cut = [&](const QString& whole) {
    const QByteArray bytes = fileBytes(whole);
    // The original name is kept at the end, so the cut file has the suffix of its format and is
    // taken for a picture of that kind.
    const QString path = demo.dir.filePath(QStringLiteral("kuttet-") + QFileInfo(whole).fileName());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // A file of 9000 bytes becomes one of 3000: the header is there and tells the size of the
    // picture, but most of the pixels are gone.
    f.write(bytes.left(bytes.size() / 3));
    return path;
  };
  // The format serves as the file's suffix and as the format to save in. The pattern varies from
  // pixel to pixel: with seed 3, the point x = 10, y = 4 gets red 73, green 42 and blue 14.
  auto noise = [&](const QString& stem, const char* format, quint32 seed) {
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, y, qRgb(int((x * 7 + seed) % 256), int((y * 3 + x * seed) % 256), int((x ^ y) % 256)));
    const QString path = demo.dir.filePath(uniqueName(stem) + QLatin1Char('.') + QString::fromLatin1(format));
    EXPECT_TRUE(image.save(path, format));
    return path;
  };
  const QString jpeg = demo.picture(QStringLiteral("hel"));
  const QString png = noise(QStringLiteral("hel"), "png", 3);
  const QString jpegCut = cut(demo.picture(QStringLiteral("tredel"), 2));
  const QString pngCut = cut(noise(QStringLiteral("tredel"), "png", 5));
  const QString tiffCut = cut(noise(QStringLiteral("tredel"), "tif", 7));
  // 30000 x 30000 pixels of one bit: a small file, a picture no window shows.
  const QString big = demo.dir.filePath(uniqueName(QStringLiteral("stor")) + QStringLiteral(".png"));
  {
    // At one bit a pixel this takes about 113 million bytes of memory, and the block gives them
    // back before the run starts.
    QImage image(30000, 30000, QImage::Format_Mono);
    ASSERT_FALSE(image.isNull());
    // A new QImage holds undefined pixels. Filled with one value it also compresses to a small
    // file, so the size in pixels is what gets it refused.
    image.fill(0);
    ASSERT_TRUE(image.save(big, "PNG"));
  }
  // Ends at the opening bracket because the decoder's own reason follows. Just the JPEG case
  // spells that reason out; the PNG and TIFF cases are matched up to here.
  const QString skadet = QStringLiteral("Bildet er skadet eller ufullstendig og kan ikke leses helt (");
  struct Case {
    QString path;
    QString error;  // the start of the reason; empty: uploaded
  };
  // Whole and damaged files stand mixed, so good ones have to get through after a refusal. The
  // last one has 30000 x 30000 = 900 million pixels, three times the limit of 300 million named in
  // its message.
  const Case cases[] = {
      {jpeg, {}},
      {jpegCut, skadet + QStringLiteral("Premature end of JPEG file).")},
      {png, {}},
      {pngCut, skadet},
      {tiffCut, skadet},
      {big, QStringLiteral("Bildet er for stort til å tas imot: 30000 x 30000 bildepunkter (900 millioner); "
                           "programmet tar imot bilder på høyst 300 millioner bildepunkter.")},
  };
  QStringList files;
  for (const Case& c : cases) files << c.path;
  WindowDemo::typeFiles(window.get(), files);
  // Without this the run would not go on past the first refused picture to the others.
  clickBox(WindowDemo::child<QCheckBox>(window.get(), "chkFortsettVedFeil"));
  WindowDemo::runAndWait(window.get());

  const QString errors = WindowDemo::child<QPlainTextEdit>(window.get(), "memFeilmeldinger")->toPlainText();
  const QString uploaded = WindowDemo::child<QPlainTextEdit>(window.get(), "memLastetOpp")->toPlainText();
  const QString left = WindowDemo::child<QPlainTextEdit>(window.get(), "memFilenames")->toPlainText();
  for (const Case& c : cases) {
    // Adds the path to every failure in this round of the loop, since the checks are the same for
    // all six.
    SCOPED_TRACE(c.path.toStdString());
    if (c.error.isEmpty()) {
      EXPECT_TRUE(uploaded.contains(c.path)) << uploaded.toStdString();
      EXPECT_FALSE(errors.contains(c.path));
      EXPECT_FALSE(WindowDemo::processOf(c.path).isEmpty());
    } else {
      // The path and the reason are matched together, so a reason listed under another file does
      // not pass. The box holds the texts of four files, hence contains and not equality.
      EXPECT_TRUE(errors.contains(QStringLiteral("Problem med å laste opp filen: ") + c.path +
                                  QStringLiteral("\nEEnkeltBildeProblem: ") + c.error))
          << errors.toStdString();
      EXPECT_TRUE(left.contains(c.path));
      EXPECT_FALSE(uploaded.contains(c.path));
      // Checked in the table as well: a picture may not be reported as refused and stored all the
      // same.
      EXPECT_TRUE(WindowDemo::processOf(c.path).isEmpty());
    }
  }
  // The four are three cut files and the one too large; the two whole ones make up the rest of the
  // six.
  EXPECT_EQ(WindowDemo::child<QLineEdit>(window.get(), "txtAntallFeil")->text(), QStringLiteral("4"));
  EXPECT_EQ(WindowDemo::child<QLineEdit>(window.get(), "txtAntallLastetOpp")->text(), QStringLiteral("2"));
  EXPECT_TRUE(window->isVisible());
}

TEST(BatchInsertWindow, TheSetUpOnlyModeEditsTheProcessStringAndCancelKeepsIt) {
  WindowDemo demo;
  const QString current = QStringLiteral(
      "<IMAGE type=\"Analog_Foto\" rec_process=\"1\" hardware=\"Boksekamera\">\r\n</IMAGE>");
  bool shown = false;
  // RedigerBildeInnleggingOppsett comes back when its dialog is closed, so the checks and the
  // input have to be done from this handler while the dialog is open.
  demo.other = [&](QDialog& d) {
    auto* window = qobject_cast<TfrmBildeInnlegging*>(&d);
    if (!window) return;
    shown = true;
    // isHidden() tells whether the widget itself was hidden, while isVisible() is also false when
    // a parent is not shown. That makes it the right question for widgets inside tabs and panels.
    EXPECT_TRUE(WindowDemo::child<QWidget>(window, "pgcFiler")->isHidden());
    EXPECT_TRUE(WindowDemo::child<QWidget>(window, "pnlFilvalg")->isHidden());
    EXPECT_TRUE(WindowDemo::child<QWidget>(window, "btnLeggInnBilder")->isHidden());
    EXPECT_TRUE(WindowDemo::child<QWidget>(window, "chkFortsettVedFeil")->isHidden());
    EXPECT_FALSE(WindowDemo::child<QWidget>(window, "btnOK")->isHidden());
    EXPECT_FALSE(WindowDemo::child<QWidget>(window, "btnAvbryt")->isHidden());
    // The value of the hardware attribute in the string passed in, which shows that the dialog
    // starts from the current set-up.
    EXPECT_EQ(WindowDemo::child<QComboBox>(window, "cboAnalogOpptaksEnhet")->currentText(),
              QStringLiteral("Boksekamera"));
    WindowDemo::child<QLineEdit>(window, "txtAnalogSamling")->setText(QStringLiteral("Samlinga"));
    WindowDemo::child<QPushButton>(window, "btnOK")->click();
  };
  QString result;
  // The handler could be passed by without a sound if no such dialog came up; the flag checked
  // next rules that out.
  ASSERT_TRUE(TfrmBildeInnlegging::RedigerBildeInnleggingOppsett(demo.services, 105, result, current));
  EXPECT_TRUE(shown);
  // The attributes that were there keep their values and their order, and the new one is added
  // after them.
  EXPECT_EQ(result, QStringLiteral("<IMAGE type=\"Analog_Foto\" rec_process=\"1\" hardware=\"Boksekamera\" "
                                   "samling=\"Samlinga\">\r\n</IMAGE>"));

  demo.other = [&](QDialog& d) {
    if (auto* window = qobject_cast<TfrmBildeInnlegging*>(&d)) {
      WindowDemo::child<QLineEdit>(window, "txtAnalogSamling")->setText(QStringLiteral("Anna"));
      WindowDemo::child<QPushButton>(window, "btnAvbryt")->click();
    }
  };
  // Starts as something other than the current string, so the last check proves that the call
  // wrote the old set-up into it even though the user cancelled.
  QString unchanged = QStringLiteral("noko");
  EXPECT_FALSE(TfrmBildeInnlegging::RedigerBildeInnleggingOppsett(demo.services, 105, unchanged, current));
  EXPECT_EQ(unchanged, current);
}

TEST(BatchInsertWindow, ThePersonIsPickedFromTheSearchAndANewOneIsAddedButNotPicked) {
  WindowDemo demo;
  auto window = demo.open();
  // Called while the button's click is being handled, so the search has to be finished and closed
  // in here before the test goes on.
  demo.other = [&](QDialog& d) {
    if (d.windowTitle() != QStringLiteral("Legg til person til fotoet")) return;
    d.show();
    d.activateWindow();
    // In a lambda a fatal check ends the handler and not the test. The same goes for the other
    // ASSERTs in here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* search = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search, Qt::LeftButton);
    // The percent sign stands for any letters, so this finds "Lysaker" without spelling it out.
    QTest::keyClicks(search, QStringLiteral("lys%er"));  // the user's own wildcard counts
    QTest::keyClick(search, Qt::Key_Return);
    // One hit: picked at once when the dialog returns single hits itself, else with Enter.
    if (d.isVisible()) {
      // After the search the focus is expected to be in the list of hits, where Enter takes the
      // current one.
      QWidget* grid = QApplication::focusWidget();
      ASSERT_NE(grid, nullptr);
      QTest::keyClick(grid, Qt::Key_Return);
    }
  };
  QTest::mouseClick(WindowDemo::child<QPushButton>(window.get(), "btnPerson"), Qt::LeftButton);
  EXPECT_EQ(WindowDemo::child<QPushButton>(window.get(), "btnPerson")->text(), QStringLiteral("Per Lysaker"));
  // The choice has to reach the set-up as an id, not just show as a name on the button.
  EXPECT_TRUE(window->LagXMLSkript().contains(QStringLiteral(" person_id=\"2\"")))
      << window->LagXMLSkript().toStdString();

  // "Ny Person": a name with an apostrophe is stored on the window's session, not picked.
  QString inputTitle;
  demo.other = [&](QDialog& d) {
    if (auto* input = qobject_cast<QInputDialog*>(&d)) {
      inputTitle = input->windowTitle();
      EXPECT_EQ(input->labelText(), QStringLiteral("Navn"));
      // The text typed in the search is offered as the name, so the user can accept it as it is.
      EXPECT_EQ(input->textValue(), QStringLiteral("Kari O'Hara"));
      input->accept();
      return;
    }
    if (d.windowTitle() != QStringLiteral("Legg til person til fotoet")) return;
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* search = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("Kari O'Hara"));
    // A button's text may carry an ampersand for its shortcut key, so it is removed before the
    // comparison.
    for (auto* b : d.findChildren<QPushButton*>())
      if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Ny Person")) QTest::mouseClick(b, Qt::LeftButton);
    // Adding a person should close the search. If it does not, the failure is recorded and the
    // dialog closed here, so the test cannot hang.
    if (d.isVisible()) {
      ADD_FAILURE() << "the search stayed open";
      d.reject();
    }
  };
  QTest::mouseClick(WindowDemo::child<QPushButton>(window.get(), "btnAnalogPerson"), Qt::LeftButton);
  EXPECT_EQ(inputTitle, QStringLiteral("Legge til ny person i referansetabellen"));
  EXPECT_TRUE(WindowDemo::child<QPushButton>(window.get(), "btnAnalogPerson")->text().isEmpty());
  // Asked on the window's own session, which sees its uncommitted row. The doubled apostrophe is
  // how SQL writes one inside a text.
  EXPECT_EQ(demo.services->SelectInteger(
                QStringLiteral("select count(*) from felles__person where navn = 'Kari O''Hara' and museums_id = 1"),
                0),
            1);
  // Another connection finds nobody, so the person has not been committed. The rollback below then
  // takes the row away.
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_felles.person where navn = 'Kari O''Hara'")), u"0");
  demo.services->Rollback();
}

TEST(BatchInsertWindow, CardsWithoutFilesAreMadeAsManyAsTheUserAsks) {
  WindowDemo demo;
  auto window = demo.open();
  auto* button = WindowDemo::child<QPushButton>(window.get(), "btnOpprettBilderUtenFiler");
  EXPECT_EQ(button->text(), QStringLiteral("Opprett kort (uten å laste inn bilder)"));
  WindowDemo::type(WindowDemo::child<QLineEdit>(window.get(), "txtAntall"), QStringLiteral("2"));
  WindowDemo::type(WindowDemo::child<QLineEdit>(window.get(), "txtSamling"), uniqueName(QStringLiteral("Kommande")));
  const QString samling = WindowDemo::child<QLineEdit>(window.get(), "txtSamling")->text();
  // Counted before the click. The check afterwards asks for at least two more, since the count
  // covers the whole table and others may add cards meanwhile.
  const int before = adminValue(QStringLiteral("select count(*) from foto.fotokort")).toInt();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_GE(adminValue(QStringLiteral("select count(*) from foto.fotokort")).toInt(), before + 2);
  // Making empty cards closes the window with OK and shows no result message, unlike a run with
  // files.
  EXPECT_TRUE(demo.messages.isEmpty());

  // With a current card there is nothing to make.
  auto second = std::make_unique<TfrmBildeInnlegging>(demo.services);
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = 105;
  // A current card turns the button's meaning around: it would add pictures to that card. The
  // window need not be shown for this, as the text and the state are there after SettOpp.
  maal.gjeldendeObjektId = QStringLiteral("7");
  second->SettOpp(maal);
  auto* other = WindowDemo::child<QPushButton>(second.get(), "btnOpprettBilderUtenFiler");
  EXPECT_EQ(other->text(), QStringLiteral("Opprett bilder (uten bildefiler) på gjeldende kort"));
  EXPECT_FALSE(other->isEnabled());
}

TEST(BatchInsertWindow, StopEndsTheRunAfterTheFileUnderWayAndTheRestCanBeRunAgain) {
  WindowDemo demo;
  auto window = demo.open();
  const QString broken = demo.dir.filePath(uniqueName(QStringLiteral("odelagt")) + QStringLiteral(".jpg"));
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Has the suffix of a JPEG file, but the same byte 1500 times is no picture, so it fails in
    // every run that reaches it.
    f.write(QByteArray(1500, '\x11'));
  }
  const QStringList good = {demo.picture(QStringLiteral("stopp"), 11), demo.picture(QStringLiteral("stopp"), 12),
                            demo.picture(QStringLiteral("stopp"), 13)};
  // The broken file comes second: the first run is stopped before it, and the second run meets it
  // first and must go on to the last two.
  const QStringList files = {good[0], broken, good[1], good[2]};
  WindowDemo::typeFiles(window.get(), files);
  clickBox(WindowDemo::child<QCheckBox>(window.get(), "chkFortsettVedFeil"));
  // The window's session holds a change of its own, which no run may commit.
  const QString marker = uniqueName(QStringLiteral("ventande"));
  // Left uncommitted on purpose. If a run committed on this session, the marker would become
  // visible to the other connection asked at the end.
  demo.services->ExecuteSQL(QStringLiteral("insert into felles__person (navn) values ('%1')").arg(marker));

  // The job waits after its first file until the user has pressed "Stopp".
  std::atomic<bool> first{false}, go{false};
  // Runs on the job's thread, which it holds after the first file until go is set. The two flags
  // are atomic because both threads use them. On the window's own thread this loop would block the
  // test that has to set go.
  window->EtterFil = [&](int done, IOxaDBServices&) {
    if (done != 1) return;
    first = true;
    while (!go) std::this_thread::yield();
  };
  QTest::mouseClick(WindowDemo::child<QPushButton>(window.get(), "btnLeggInnBilder"), Qt::LeftButton);
  ASSERT_TRUE(window->Kjorer());
  auto* stopp = WindowDemo::child<QPushButton>(window.get(), "btnStopp");
  // From here on the job is known to stand between the first and the second file, so the checks
  // below do not depend on timing.
  ASSERT_TRUE(waitUntil([&] { return first.load(); }, 60000));
  // While it runs, the list and the run cannot be touched; the window answers.
  EXPECT_FALSE(WindowDemo::child<QPushButton>(window.get(), "btnLeggInnBilder")->isEnabled());
  EXPECT_TRUE(WindowDemo::child<QPlainTextEdit>(window.get(), "memFilenames")->isReadOnly());
  EXPECT_TRUE(stopp->isEnabled());
  // Pressed before go is set, so the request to stop is in place when the job looks for more work.
  QTest::mouseClick(stopp, Qt::LeftButton);
  go = true;
  ASSERT_TRUE(waitUntil([&] { return !window->Kjorer(); }, 60000));
  // The user asked for the stop, so no box reports it; the status line does.
  EXPECT_TRUE(demo.messages.isEmpty()) << demo.messages.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(WindowDemo::child<QPlainTextEdit>(window.get(), "memLastetOpp")->toPlainText(), good[0]);
  // What was not reached stays in its order: the broken file and the last two good ones.
  EXPECT_EQ(WindowDemo::child<QPlainTextEdit>(window.get(), "memFilenames")->toPlainText(),
            QStringList(files.mid(1)).join(QLatin1Char('\n')));
  EXPECT_EQ(WindowDemo::child<QLineEdit>(window.get(), "txtStatus")->text(), QStringLiteral("Stoppet etter 1 av 4"));
  EXPECT_TRUE(WindowDemo::child<QPushButton>(window.get(), "btnLeggInnBilder")->isEnabled());
  EXPECT_FALSE(stopp->isEnabled());
  EXPECT_FALSE(WindowDemo::processOf(good[0]).isEmpty());
  for (const QString& f : files.mid(1)) EXPECT_TRUE(WindowDemo::processOf(f).isEmpty()) << f.toStdString();

  // Run again: the broken file fails again and stays, the others go in.
  window->EtterFil = {};
  WindowDemo::runAndWait(window.get());
  // The counts and the pointer to the one error, as in any run that continued past a failed file.
  ASSERT_EQ(demo.messages.size(), 2);
  // Two and not three: the first file left the list in the first run and is not uploaded again.
  EXPECT_EQ(demo.messages.at(0), QStringLiteral("Antall nye kort opprettet: 2") + kCrLf +
                                     QStringLiteral("Antall bilder lastet inn på allerede eksisterende kort: 0"));
  EXPECT_EQ(WindowDemo::child<QPlainTextEdit>(window.get(), "memFilenames")->toPlainText(), broken);
  EXPECT_EQ(WindowDemo::child<QLineEdit>(window.get(), "txtAntallFeil")->text(), QStringLiteral("1"));
  for (const QString& f : good) EXPECT_FALSE(WindowDemo::processOf(f).isEmpty()) << f.toStdString();
  // After two runs, one stopped and one finished, the window's own change is still uncommitted.
  // The rollback below removes it.
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_felles.person where navn = '%1'").arg(marker)), u"0");
  ASSERT_TRUE(window->grab().save(artifactDir() + QStringLiteral("/BildeInnlegging.png")));
  demo.services->Rollback();
}

TEST(BatchInsertWindow, ClosingTheWindowDuringARunStopsItAndClosesWhenTheFileIsDone) {
  WindowDemo demo;
  auto window = demo.open();
  const QStringList files = {demo.picture(QStringLiteral("lukk"), 21), demo.picture(QStringLiteral("lukk"), 22)};
  WindowDemo::typeFiles(window.get(), files);
  std::atomic<bool> first{false}, go{false};
  // Holds the job after its first file, so the window is closed at a known point in the run.
  window->EtterFil = [&](int done, IOxaDBServices&) {
    if (done != 1) return;
    first = true;
    while (!go) std::this_thread::yield();
  };
  QTest::mouseClick(WindowDemo::child<QPushButton>(window.get(), "btnLeggInnBilder"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return first.load(); }, 60000));
  // During a run this asks for a stop first. The window can close when the job has ended, since
  // the job still reports to it.
  QTest::mouseClick(WindowDemo::child<QPushButton>(window.get(), "btnAvbryt"), Qt::LeftButton);
  EXPECT_TRUE(window->isVisible()) << "open until the file under way is done";
  go = true;
  ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 60000));
  EXPECT_EQ(window->result(), QDialog::Rejected);
  // The file under way is finished and kept; the one after it is not begun. Cancelling the window
  // does not undo what has been uploaded.
  EXPECT_FALSE(WindowDemo::processOf(files[0]).isEmpty());
  EXPECT_TRUE(WindowDemo::processOf(files[1]).isEmpty());
  EXPECT_TRUE(demo.messages.isEmpty());
}

namespace {

// The window with the model of every collection open, as the program has it: the media-card table
// uses initial layouts, so the tab "Innhold, mediakort" is there.
struct InitDemo : WindowDemo {
  InitDemo() {
    // The session and the model are shared by every InitDemo in the process, because building the
    // model from the database is needed just once. The session is kept beside the model, whose
    // connection was made on it.
    static std::unique_ptr<db::Session> modelSession;
    static std::shared_ptr<TOXAMetaData> model;
    if (!model) {
      // The model is built after the handlers are in place, and they are set up here unless
      // someone has done it already.
      if (!QueryConstraintHandlers()) InitOXA_QuerySystem_Imp();
      // Notices given while the model is built are dropped.
      SetMetaDataNoticeSink([](const QString&) {});
      modelSession = newSession();
      model = TOXAMetaData::Create();
      model->BuildFromDatabaseConnection(CreateMetaDataConnection(modelSession.get()), -1);
    }
  }
  // Shows the tab "Innhold, mediakort" by a click on it and answers its frame.
  static TfraBildeInnlegging_InitOppsett* showInitTab(TfrmBildeInnlegging* window) {
    auto* tabs = child<QTabWidget>(window, "pgcOppsett");
    // Stays -1 when no tab has the title. The function then fails the test and answers null, which
    // the callers check.
    int index = -1;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == QStringLiteral("Innhold, mediakort")) index = i;
    EXPECT_GE(index, 0) << "the media cards' tab is there";
    if (index < 0) return nullptr;
    // Clicked on the tab bar as a user would, at the middle of the tab, instead of setting the
    // index by code.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    EXPECT_EQ(tabs->currentIndex(), index);
    // Null if the page is not a frame of this class.
    return qobject_cast<TfraBildeInnlegging_InitOppsett*>(tabs->widget(index));
  }
  // Chooses the layout by the arrow keys in the closed list.
  static void chooseLayout(QWidget* frame, const QString& name) {
    auto* combo = child<QComboBox>(frame, "cboLayout");
    combo->setFocus();
    // Home starts from the first layout whatever was chosen before, so pressing Down can reach any
    // of them. The loop ends after as many steps as there are layouts, and a name that is not in
    // the list fails the check below.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != name; ++i) QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), name);
  }
  // Types the text over the value of the inspector row with the caption and leaves the cell.
  static void typeInRow(QWidget* frame, const QString& caption, const QString& text) {
    auto* grid = child<widgets::PropertyGrid>(frame, "dxInspector1");
    widgets::PropertyGridRow* row = nullptr;
    // Matched by the start of the caption, and if several rows match, the last one is taken.
    for (widgets::PropertyGridRow* r : grid->rows())
      if (r->caption().startsWith(caption)) row = r;
    ASSERT_NE(row, nullptr) << caption.toStdString();
    grid->setFocus();
    grid->setFocusedRow(row);
    // F2 opens the cell's editor, which is then found as the visible line edit in the grid's
    // viewport.
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* cell = nullptr;
    for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>())
      if (edit->isVisible()) cell = edit;
    ASSERT_NE(cell, nullptr) << "the value opens for typing";
    cell->selectAll();
    QTest::keyClicks(cell, text);
    QTest::keyClick(cell, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Deletes the closed editor now. processEvents() may leave deferred deletions waiting, and the
    // next call would then search a viewport that still holds the old editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row->text(), text);
  }
  // The card a file went into, as "teknikk/breidd/høgd/fotograf".
  static QString cardOf(const QString& path) {
    // concat_ws leaves out nulls together with their separator, so a card without a photographer
    // gives three parts and no slash at the end.
    return adminValue(
        QStringLiteral("select concat_ws('/', f.teknikk_id, f.breidde_cm, f.hoegde_cm, f.fotograf_id) "
                       "from foto.fotokort f join oxa_felles.media_fil m on m.mediakort_id = f.fotokort_id "
                       "and m.mediakort_tabell_id = 105 where m.orig_filnamn = '%1'")
            .arg(path));
  }
};

}  // namespace

TEST(BatchInsertWindow, NewCardsStartWithTheInitialValuesOfTheChosenLayout) {
  InitDemo demo;
  auto window = demo.open();
  auto* tabs = WindowDemo::child<QTabWidget>(window.get(), "pgcOppsett");
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  // The target names the media-card table but no table of collection objects, so there is nothing
  // to set initial values for there.
  EXPECT_FALSE(titles.contains(QStringLiteral("Innhold, samlingsobjekt"))) << "no collection-object table";
  TfraBildeInnlegging_InitOppsett* frame = InitDemo::showInitTab(window.get());
  ASSERT_NE(frame, nullptr);
  auto* combo = WindowDemo::child<QComboBox>(frame, "cboLayout");
  EXPECT_EQ(combo->currentText(), QStringLiteral("Glasnegativ frå Voss")) << "the first layout is chosen";
  EXPECT_FALSE(WindowDemo::child<QPushButton>(frame, "btnTest")->isVisible()) << "only with Ctrl held";
  InitDemo::chooseLayout(frame, QStringLiteral("Papirkopi 13 x 18"));
  // The layout is chosen before the values are typed: they are to go on top of its own values,
  // which the result then shows side by side.
  InitDemo::typeInRow(frame, QStringLiteral("Høgd (cm)"), QStringLiteral("24"));
  InitDemo::typeInRow(frame, QStringLiteral("Breidd (cm)"), QStringLiteral("17"));
  const QStringList files = {demo.picture(QStringLiteral("init")), demo.picture(QStringLiteral("init"), 2)};
  WindowDemo::typeFiles(window.get(), files);
  ASSERT_TRUE(window->grab().save(artifactDir() + QStringLiteral("/BildeInnlegging_InitOppsett.png")));

  WindowDemo::runAndWait(window.get());
  EXPECT_EQ(window->result(), QDialog::Accepted);
  // The layout's own value (teknikk 5) and the typed ones; nothing of the first layout (fotograf).
  for (const QString& path : files)
    EXPECT_EQ(InitDemo::cardOf(path), QStringLiteral("5/17.0/24.0")) << path.toStdString();
}

TEST(BatchInsertWindow, AnInitialValueTheServerRefusesFailsTheFileAndMakesNoCard) {
  InitDemo demo;
  auto window = demo.open();
  TfraBildeInnlegging_InitOppsett* frame = InitDemo::showInitTab(window.get());
  ASSERT_NE(frame, nullptr);
  InitDemo::chooseLayout(frame, QStringLiteral("Papirkopi 13 x 18"));
  // Quotes and a semicolon: the value is data, never part of a statement.
  InitDemo::typeInRow(frame, QStringLiteral("Høgd (cm)"), QStringLiteral("tjue'); drop table foto.fotokort; --"));
  const QString file = demo.picture(QStringLiteral("avvist"));
  // The file's name without its suffix, by which the last checks look for a card made from this
  // file.
  const QString stem = QFileInfo(file).completeBaseName();
  WindowDemo::typeFiles(window.get(), {file});
  WindowDemo::runAndWait(window.get());

  EXPECT_TRUE(window->isVisible()) << "the window stays open for the file to be mended";
  const QString errors = WindowDemo::child<QPlainTextEdit>(window.get(), "memFeilmeldinger")->toPlainText();
  EXPECT_TRUE(errors.startsWith(QStringLiteral("Problem med å laste opp filen: ") + file)) << errors.toStdString();
  // Only a word of the typed value is looked for, as the wording around it is the server's own.
  EXPECT_TRUE(errors.contains(QStringLiteral("tjue")))
      << "the server's reason names the value: " << errors.toStdString();
  EXPECT_EQ(WindowDemo::child<QPlainTextEdit>(window.get(), "memFilenames")->toPlainText(), file);
  // Neither the file's row nor a card may remain: the refusal has to undo everything done for this
  // file.
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_felles.media_fil where orig_filnamn = '%1'").arg(file)),
            u"0");
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from foto.fotokort where tittel = '%1'").arg(stem)), u"0")
      << "no card is left half made";
  // to_regclass gives null for a table that does not exist, so a value here shows that the typed
  // "drop table" was not run.
  EXPECT_NE(adminValue(QStringLiteral("select to_regclass('foto.fotokort')")), QString());
}
