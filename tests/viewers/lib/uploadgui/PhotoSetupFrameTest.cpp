// The photo set-up's tabs as the user fills them in, loads a process string into them, and keeps
// them in a settings file through the file dialogs, on the demo's value lists.

#include "DbTestSupport.h"
#include "Exception.h"
#include "F_BildeInnlegging_FotoOppsett.h"
#include "MediaTestSupport.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

// Texts in failures as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#include <functional>

using namespace oxa;
using namespace oxa::test;

namespace {

// LagXMLSkript ends its lines with CR LF and puts nothing after the last </IMAGE>, so the expected
// texts below join their lines with this and leave the end bare.
const QString kCrLf = QStringLiteral("\r\n");

// The frame alone in a shown window, on the services that MediaDemo sets up. Mouse and key events
// need real, laid-out controls, so the constructor does not return until the window is exposed or
// the wait has run out.
struct FrameDemo : MediaDemo {
  FrameDemo() {
    // The schema is chosen before the frame is built, so whatever the frame reads from the
    // services while it is being constructed is read under FOTO.
    services->SetCurrentSchema(QStringLiteral("FOTO"));
    frame = std::make_unique<TfraBildeInnlegging_FotoOppsett>(services);
    // expandedTo takes the larger value in each direction: a minimum hint of 600x300 gives a
    // window of 600x460.
    frame->resize(frame->minimumSizeHint().expandedTo(QSize(520, 460)));
    frame->show();
    // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
  // The frame goes first, while the base part with the services it was given is still whole.
  ~FrameDemo() { frame.reset(); }

  // Finds a control by its object name at any depth, also on a tab that is not showing. A wrong
  // name or type is reported here and comes back as null, so the name must fit before the result
  // is used.
  template <class T>
  T* child(const char* name) {
    auto* w = frame->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Brings up a page by clicking its header. tabRect is in the tab bar's own coordinates, so the
  // click goes to the bar and not to the tab widget.
  void tab(const char* title) {
    auto* tabs = child<QTabWidget>("pgcOppsett");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == QString::fromUtf8(title))
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    // The page's layout is settled before the user reaches its controls.
    QCoreApplication::sendPostedEvents();
    // Also catches a title that no tab bears, for then the loop has clicked nothing and the old
    // page is still current.
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QString::fromUtf8(title));
  }
  // Types into a field as the user does: click into it, select what it holds, type.
  void type(QWidget* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    // An editable combo box takes its text in the line edit inside it, so the keys are sent there.
    // A plain field, or a box without a line edit, gets them itself.
    if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit()) field = box->lineEdit();
    // Selecting the old text first makes the typed text replace it instead of being added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  }
  // Picks an item of a list by typing its first letters, as the user does.
  void pick(QComboBox* box, const QString& start) {
    // The focus is set directly, as a click would open the list. The keys then reach the closed
    // box, whose keyboard search joins letters typed quickly: "Skann" lands on "Skanneroperatør".
    box->setFocus();
    QTest::keyClicks(box, start);
  }
  // The texts in list order, so a comparison with a whole list checks the sorting too.
  QStringList items(const char* name) {
    QStringList list;
    auto* box = child<QComboBox>(name);
    for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
    return list;
  }

  std::unique_ptr<TfraBildeInnlegging_FotoOppsett> frame;
};

// Answers the file dialog a button opens: the name put into its name field, then its Save or
// Open button pressed.
void answerFileDialog(QPushButton* button, const QString& fileName) {
  // The click at the end does not return until the modal dialog has closed. The timer is therefore
  // queued before it and fires inside the dialog's own event loop, while the variables captured by
  // reference are still alive.
  bool answered = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    answered = true;
    EXPECT_TRUE(dialog->nameFilters().join(QString()).contains(QStringLiteral("*.OXA_Settings")));
    // These are the object names inside Qt's own file dialog. A native dialog of the platform has
    // no such children, and the answer would then end in the failure below.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (name && buttons) {
      // The name goes into the field whole, as pasted: typed key by key, it would open the
      // field's completion list, which takes the next click for itself.
      name->setFocus();
      name->setText(fileName);
      // The accepting button is a different one in the two modes, so the dialog's mode decides
      // which to look for; the same helper serves both saving and loading.
      QPushButton* ok = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                        : QDialogButtonBox::Open);
      EXPECT_NE(ok, nullptr);
      if (ok) {
        // The dialog lays itself out after it shows; the button is pressed once it is there.
        EXPECT_TRUE(waitUntil([&] { return ok->isEnabled() && !ok->rect().isEmpty(); }, 5000));
        QTest::mouseClick(ok, Qt::LeftButton);
      }
    }
    // A dialog still open here, for instance because it did not accept the name, would keep the
    // click waiting and hang the test. The failure is recorded and the dialog closed by force.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the file dialog stayed open";
      dialog->reject();
    }
  });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(answered) << "no file dialog";
}

// Clicks a check box where the user does: on its box, not beside its text.
void clickBox(QCheckBox* box) {
  // The style knows where the indicator is drawn, given the widget's state and text. A box
  // stretched wider than its text does not react in the empty part, so the middle of the widget
  // could miss.
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, {}, r.center());
}

}  // namespace

TEST(PhotoSetupFrame, ValueListsComeFromTheSharedRegisters) {
  FrameDemo demo;
  // The roles come in alphabetical order, which is not the order of their ids: "Skanneroperatør"
  // is last here, yet it is written as rolle_id 2 in the next test.
  EXPECT_EQ(demo.items("cboRolle"), (QStringList{QStringLiteral("Avfotografert av"), QStringLiteral("Fotograf"),
                                                 QStringLiteral("Retusjør"), QStringLiteral("Skanneroperatør")}));
  EXPECT_EQ(demo.items("cboAnalogRolle"), demo.items("cboRolle"));
  EXPECT_EQ(demo.items("cboDigitalOpptaksEnhet").size(), 4);
  EXPECT_TRUE(demo.items("cboAnalogOpptaksEnhet").contains(QStringLiteral("Boksekamera")));
  EXPECT_EQ(demo.items("cboAnalogBasemateriale").size(), 5);
  // Film formats until the reflex-copy box is checked; formats of prints while it is.
  EXPECT_TRUE(demo.items("cboAnalogFormat").contains(QStringLiteral("6x6 cm")));
  auto* refleks = demo.child<QCheckBox>("chkAnalogRefleksKopi");
  // Grayed is the state before the user has answered. From there a click gives checked and the
  // next one unchecked, so the second click below does not return to the starting state.
  EXPECT_EQ(refleks->checkState(), Qt::PartiallyChecked);
  // The check box is on this page, which has to be in front before a click can land on it.
  demo.tab("Analog original");
  clickBox(refleks);
  EXPECT_EQ(refleks->checkState(), Qt::Checked);
  EXPECT_EQ(demo.items("cboAnalogFormat"),
            (QStringList{QStringLiteral("Papirkopi 13x18 cm"), QStringLiteral("Papirkopi 18x24 cm"),
                         QStringLiteral("Papirkopi 9x12 cm")}));
  clickBox(refleks);
  EXPECT_TRUE(demo.items("cboAnalogFormat").contains(QStringLiteral("35 mm")));
}

TEST(PhotoSetupFrame, WhatTheUserTypesBecomesTheProcessString) {
  FrameDemo demo;
  // An untouched frame gives a single digital original that is also the master. The analog section
  // is empty and leaves no element, and empty fields leave no attributes.
  EXPECT_EQ(demo.frame->LagXMLSkript(), QStringLiteral("<IMAGE type=\"Digital_Foto\" rec_process=\"1\" "
                                                       "er_digital_master=\"1\" subpath=\"orig\" default=\"1\">") +
                                            kCrLf + QStringLiteral("</IMAGE>"));
  QSignalSpy personAsked(demo.frame.get(), &TfraBildeInnlegging_FotoOppsett::PersonRequested);
  demo.tab("Digital original");
  demo.type(demo.child<QLineEdit>("txtOpptaksdato"), QStringLiteral("24.12.2003"));
  demo.type(demo.child<QComboBox>("cboDigitalOpptaksEnhet"), QStringLiteral("Filmskanner"));
  demo.type(demo.child<QLineEdit>("txtProgramvare"), QStringLiteral("Skann & rett"));
  demo.pick(demo.child<QComboBox>("cboRolle"), QStringLiteral("Skann"));
  QTest::mouseClick(demo.child<QPushButton>("btnPerson"), Qt::LeftButton);
  // The frame does not find the person itself: it emits PersonRequested, and its owner answers
  // through SetPerson. The first argument is true for the digital section in both. An ASSERT, as
  // the next line reads the first signal.
  ASSERT_EQ(personAsked.count(), 1);
  EXPECT_TRUE(personAsked.at(0).at(0).toBool());
  demo.frame->SetPerson(true, 3, QStringLiteral("Kari Skannum"));  // what the person search answers
  EXPECT_EQ(demo.child<QPushButton>("btnPerson")->text(), QStringLiteral("Kari Skannum"));

  demo.tab("Analog original");
  // The format is typed before the reflex-copy box is clicked twice. Those clicks change the
  // format list, so the expected string also shows that typed text outlives the refilling.
  demo.type(demo.child<QComboBox>("cboAnalogFormat"), QStringLiteral("6x9 cm"));
  demo.pick(demo.child<QComboBox>("cboAnalogFargeBilde"), QStringLiteral("Sort"));
  demo.pick(demo.child<QComboBox>("cboAnalogPositiv"), QStringLiteral("Neg"));
  clickBox(demo.child<QCheckBox>("chkAnalogRefleksKopi"));  // grayed -> checked
  clickBox(demo.child<QCheckBox>("chkAnalogRefleksKopi"));  // checked -> unchecked
  demo.type(demo.child<QComboBox>("cboAnalogBasemateriale"), QStringLiteral("Glass"));

  // With something in the analog section, that photo becomes the outer element and the digital one
  // moves inside as Digital_Kopi with rec_process 2, keeping its master, subpath and default
  // marks. The typed values are translated: "Sort" and "Neg" give 0, 24.12.2003 gives 2003-12-24,
  // and "&" is escaped.
  EXPECT_EQ(demo.frame->LagXMLSkript(),
            QStringLiteral("<IMAGE type=\"Analog_Foto\" rec_process=\"1\" format=\"6x9 cm\" fargebilde=\"0\""
                           " positiv=\"0\" reflekskopi=\"0\" basemateriale=\"Glass\">") +
                kCrLf +
                QStringLiteral("   <IMAGE type=\"Digital_Kopi\" rec_process=\"2\" er_digital_master=\"1\""
                               " subpath=\"orig\" person_id=\"3\" rolle_id=\"2\" hardware=\"Filmskanner\""
                               " software=\"Skann &amp; rett\" dato=\"2003-12-24\" default=\"1\">") +
                kCrLf + QStringLiteral("   </IMAGE>") + kCrLf + QStringLiteral("</IMAGE>"));
}

TEST(PhotoSetupFrame, ALoadedSetUpShowsInBothSections) {
  FrameDemo demo;
  // The inner type is written in small letters and must still be recognised. The digital copy has
  // no rolle_id, so its role list has to end up without a choice.
  demo.frame->LoadFormDataFromXML(QStringLiteral(
      "<IMAGE type=\"Analog_Foto\" person_id=\"1\" rolle_id=\"1\" hardware=\"Storformatkamera 13x18\""
      " filmopplysninger=\"Fremkalt i Rodinal\" format=\"Papirkopi 18x24 cm\" fargebilde=\"1\" positiv=\"1\""
      " reflekskopi=\"1\" basemateriale=\"Papir\" dato=\"1954-06-17\">"
      "<IMAGE type=\"digital_kopi\" person_id=\"3\" hardware=\"Flatbedskanner\" samling=\"Fotosamlinga\"/></IMAGE>"));
  // The text holds just the person's number; the name on the button is looked up by the frame.
  EXPECT_EQ(demo.child<QPushButton>("btnAnalogPerson")->text(), QStringLiteral("Ingrid Fotland"));
  EXPECT_EQ(demo.child<QComboBox>("cboAnalogRolle")->currentText(), QStringLiteral("Fotograf"));
  EXPECT_EQ(demo.child<QComboBox>("cboAnalogOpptaksEnhet")->currentText(), QStringLiteral("Storformatkamera 13x18"));
  EXPECT_EQ(demo.child<QLineEdit>("txtAnalogProgramvare")->text(), QStringLiteral("Fremkalt i Rodinal"));
  EXPECT_EQ(demo.child<QComboBox>("cboAnalogFargeBilde")->currentText(), QStringLiteral("Farge"));
  EXPECT_EQ(demo.child<QComboBox>("cboAnalogPositiv")->currentText(), QStringLiteral("Positiv"));
  EXPECT_EQ(demo.child<QCheckBox>("chkAnalogRefleksKopi")->checkState(), Qt::Checked);
  // Showing the analog section refilled the formats for a reflex copy.
  EXPECT_TRUE(demo.items("cboAnalogFormat").contains(QStringLiteral("Papirkopi 9x12 cm")));
  // This format is among those for prints, which are listed while the reflex-copy box is checked.
  // The choice must therefore hold after reflekskopi="1" has changed the list.
  EXPECT_EQ(demo.child<QComboBox>("cboAnalogFormat")->currentText(), QStringLiteral("Papirkopi 18x24 cm"));
  EXPECT_EQ(demo.child<QLineEdit>("txtAnalogOpptaksDato")->text(), QStringLiteral("1954-06-17"));
  EXPECT_EQ(demo.child<QPushButton>("btnPerson")->text(), QStringLiteral("Kari Skannum"));
  EXPECT_EQ(demo.child<QComboBox>("cboRolle")->currentIndex(), -1);
  EXPECT_TRUE(demo.child<QCheckBox>("chkErKopi")->isChecked());
  EXPECT_EQ(demo.child<QLineEdit>("txtSamling")->text(), QStringLiteral("Fotosamlinga"));

  demo.tab("Digital original");
  // The pictures are kept for a person to look at; the test checks no more than that they could be
  // saved. A grab shows the page in front, hence the tab click before each.
  ASSERT_TRUE(demo.frame->grab().save(artifactDir() + QStringLiteral("/photo_setup_digital.png")));
  demo.tab("Analog original");
  ASSERT_TRUE(demo.frame->grab().save(artifactDir() + QStringLiteral("/photo_setup_analog.png")));

  // A digital original alone: the analog section is emptied, "Kopi" unchecked, the box grayed.
  demo.frame->LoadFormDataFromXML(QStringLiteral("<IMAGE type=\"Digital_Foto\" hardware=\"Filmskanner\"/>"));
  EXPECT_FALSE(demo.child<QCheckBox>("chkErKopi")->isChecked());
  EXPECT_TRUE(demo.child<QPushButton>("btnAnalogPerson")->text().isEmpty());
  EXPECT_EQ(demo.child<QComboBox>("cboAnalogRolle")->currentIndex(), -1);
  EXPECT_EQ(demo.child<QCheckBox>("chkAnalogRefleksKopi")->checkState(), Qt::PartiallyChecked);
  // The unset state differs between lists: colour goes back to its first entry, while the role
  // list above has no current entry at all.
  EXPECT_EQ(demo.child<QComboBox>("cboAnalogFargeBilde")->currentIndex(), 0);
  EXPECT_TRUE(demo.child<QComboBox>("cboAnalogFormat")->currentText().isEmpty());
}

TEST(PhotoSetupFrame, ATextThatCannotBeReadLeavesTheSectionsEmpty) {
  FrameDemo demo;
  demo.frame->LoadFormDataFromXML(
      QStringLiteral("<IMAGE type=\"Digital_Foto\" hardware=\"Filmskanner\" settings=\"S\"/>"));
  // Makes sure there is something to clear; without it the empty fields at the end would prove
  // nothing.
  ASSERT_EQ(demo.child<QLineEdit>("txtEnhetsinnstillinger")->text(), QStringLiteral("S"));
  // The refused text must leave neither its own "T" nor the earlier "S", so the sections are
  // emptied although the call ends in an exception.
  EXPECT_THROW(demo.frame->LoadFormDataFromXML(QStringLiteral("<IMAGE type=\"Lysbilde\" settings=\"T\"/>")), Exception);
  EXPECT_TRUE(demo.child<QLineEdit>("txtEnhetsinnstillinger")->text().isEmpty());
  EXPECT_TRUE(demo.child<QComboBox>("cboDigitalOpptaksEnhet")->currentText().isEmpty());
}

TEST(PhotoSetupFrame, AnUnknownColourOrPositiveValueIsRefusedWhenShown) {
  FrameDemo demo;
  for (const char* attribute : {"fargebilde", "positiv"}) {
    const QString text = QStringLiteral("<IMAGE type=\"Analog_Foto\" %1=\"2\"/>").arg(QString::fromLatin1(attribute));
    // The message is checked as well as the type, so the exception is caught by hand. The line
    // after the load is reached just when nothing was thrown.
    try {
      demo.frame->LoadFormDataFromXML(text);
      ADD_FAILURE() << "shown: " << attribute;
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), QStringLiteral("ukjent verdi: 2"));
    }
  }
}

TEST(PhotoSetupFrame, TheFileButtonsSaveAndLoadASettingsFile) {
  FrameDemo demo;
  demo.tab("Analog original");
  demo.type(demo.child<QLineEdit>("txtAnalogSamling"), QStringLiteral("Bildøy-samlinga"));
  demo.type(demo.child<QLineEdit>("txtAnalogOpptaksDato"), QStringLiteral("17.6.1954"));
  // Taken before saving, this string is the measure for both the file's bytes and the frame after
  // loading.
  const QString expected = demo.frame->LagXMLSkript();

  // The name is given without an extension, and saving must add it. The letter ø in the field
  // shows that the file is written as UTF-8.
  const QString name = demo.dir.filePath(QStringLiteral("mitt oppsett"));
  answerFileDialog(demo.child<QPushButton>("btnLagreOppsett"), name);
  const QString saved = name + QStringLiteral(".OXA_Settings");
  ASSERT_TRUE(QFileInfo::exists(saved));
  EXPECT_EQ(QString::fromUtf8(fileBytes(saved)), expected);
  EXPECT_TRUE(expected.contains(QStringLiteral("dato=\"1954-06-17\"")));

  // Changes the field after saving, so that the old text can come back only from the file.
  demo.type(demo.child<QLineEdit>("txtAnalogSamling"), QStringLiteral("noko anna"));
  answerFileDialog(demo.child<QPushButton>("btnHentOppsett"), saved);
  EXPECT_EQ(demo.child<QLineEdit>("txtAnalogSamling")->text(), QStringLiteral("Bildøy-samlinga"));
  // The date was typed as 17.6.1954 but comes back from the file as 1954-06-17. Getting the same
  // string again shows that the frame reads both forms alike.
  EXPECT_EQ(demo.frame->LagXMLSkript(), expected);
}
