// The photo set-up of an upload: the process string of its three shapes, as the media server
// receives it, read back, and kept in settings files, on the demo's person register.

#include "DbTestSupport.h"
#include "Exception.h"
#include "MediaTestSupport.h"
#include "Oxa_ManualXMLWriter.h"
#include "U_BildeInnlegging_Imp.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringEncoder>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

// Texts in failures as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#include <functional>

using namespace oxa;
using namespace oxa::test;

namespace {

// The tests compare whole texts and file bytes, so the line break is spelled out as CR LF. A plain
// line feed in an expected text would fail every shape.
const QString kCrLf = QStringLiteral("\r\n");

// The registrar's session in the photo collection's schema, where the person register is
// felles__person, and the two versions of one set-up.
struct SetupDemo : MediaDemo {
  // Both records take the services of the base, which is built before any member. The first
  // argument fixes which version a record is; reading an element of another type later leaves that
  // kind as it was. The schema is set in the constructor's body and has to be in place before a
  // test reads an element, since the names of persons are looked up then.
  SetupDemo() : digital(true, services), analog(false, services) { services->SetCurrentSchema(QStringLiteral("FOTO")); }
  TFotoOppsettDataObjekt digital;
  TFotoOppsettDataObjekt analog;

  // The records are handed over as they are, not as copies, and writing can change them: with both
  // versions filled, digital.erKopi is true afterwards. A test that cares about the flag has to
  // check it before the call as well.
  QString write() { return LagXMLSkript(digital, analog); }
  QString path(const QString& name) { return dir.filePath(name); }
};

// Gives a value to each attribute in kDigitalAttributes, so the two have to be changed together.
// It leaves erKopi and personNavn alone: tests set the flag themselves, and the name of person 3,
// Kari Skannum, appears when a file is read back.
void fillDigital(TFotoOppsettDataObjekt& d) {
  d.format = QStringLiteral("TIFF");
  d.dato = QStringLiteral("2003-12-24");
  d.hardware = QStringLiteral("Flatbedskanner");
  d.settings = QStringLiteral("600 dpi, 16 bit");
  d.software = QStringLiteral("Skanneprogram 2");
  d.samling = QStringLiteral("Fotosamlinga");
  d.personId = 3;
  d.rolleId = 2;
  d.fargebilde = QStringLiteral("1");
}

// The counterpart of kAnalogElement, to be changed with it. The software field holds the film
// information here and is written under another attribute name, filmopplysninger. Person 1 is
// Ingrid Fotland in the register, which the round trip through a file relies on.
void fillAnalog(TFotoOppsettDataObjekt& a) {
  a.format = QStringLiteral("6x6 cm");
  a.dato = QStringLiteral("1954-06-17");
  a.hardware = QStringLiteral("Mellomformatkamera 6x6");
  a.settings = QStringLiteral("f/8, 1/125");
  a.software = QStringLiteral("Fremkalt i Rodinal");
  a.samling = QStringLiteral("Fotland-samlinga");
  a.personId = 1;
  a.rolleId = 1;
  a.fargebilde = QStringLiteral("0");
  a.positiv = QStringLiteral("0");
  a.reflekskopi = QStringLiteral("0");
  a.basemateriale = QStringLiteral("Acetat");
}

// Starts with a space and stops before default, so that it fits between the fixed attributes in
// front and default="1" behind. The order counts, because the tests compare text and not parsed
// attributes.
const QString kDigitalAttributes = QStringLiteral(
    " person_id=\"3\" rolle_id=\"2\" hardware=\"Flatbedskanner\" settings=\"600 dpi, 16 bit\""
    " software=\"Skanneprogram 2\" samling=\"Fotosamlinga\" format=\"TIFF\" fargebilde=\"1\" dato=\"2003-12-24\"");
// The opening tag alone, without line break or end tag, so a test can either close it at once or
// put a digital element inside it. Unlike the digital element it has neither subpath nor default.
const QString kAnalogElement = QStringLiteral(
    "<IMAGE type=\"Analog_Foto\" rec_process=\"1\" person_id=\"1\" rolle_id=\"1\""
    " hardware=\"Mellomformatkamera 6x6\" settings=\"f/8, 1/125\" filmopplysninger=\"Fremkalt i Rodinal\""
    " samling=\"Fotland-samlinga\" format=\"6x6 cm\" fargebilde=\"0\" positiv=\"0\" reflekskopi=\"0\""
    " basemateriale=\"Acetat\" dato=\"1954-06-17\">");

QString readFile(const QString& path) { return QString::fromUtf8(fileBytes(path)); }

// The ASSERT returns from this helper and not from the calling test, which goes on with a failure
// recorded. The file is closed when f goes out of scope, so the bytes are in place before the
// caller reads them.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Turns a thrown Exception into its message, so that tests can compare it like any other text. If
// nothing is thrown the answer is a text no error has, and the comparison fails readably.
// Exceptions of other types pass through and are reported by GoogleTest.
QString errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.message();
  }
  return QStringLiteral("(ingen feil)");
}

}  // namespace

// ---- The date of recording -------------------------------------------------------------------

TEST(PhotoSetupDate, ReadsIsoAndOldShortDatesAndWritesIso) {
  struct Case {
    const char* typed;
    const char* written;
  };
  // 2026 as the reference year: two-digit years fall in 1976..2075, as the old clients read them.
  const Case cases[] = {
      {"2003-12-24", "2003-12-24"}, {" 2003-12-24 ", "2003-12-24"},
      {"2003-2-1", "2003-02-01"},   {"24.12.2003", "2003-12-24"},
      {"1.2.2003", "2003-02-01"},   {"24.12.03", "2003-12-24"},
      {"24.12.80", "1980-12-24"},   {"24.12.75", "2075-12-24"},
      {"29.02.2004", "2004-02-29"}, {"", ""},
  };
  // The reference year is passed in, so the result does not depend on the day the test runs. With
  // 2026, "80" becomes 1980 and "03" becomes 2003, while "75" becomes 2075 because 1975 lies one
  // year before the window. Surrounding spaces are dropped, single digits padded, and an empty
  // text stays empty without an error.
  for (const Case& c : cases)
    EXPECT_EQ(FotoOppsettDatoISO(QString::fromUtf8(c.typed), 2026), QString::fromUtf8(c.written)) << c.typed;
}

TEST(PhotoSetupDate, ADateNobodyCanReadRaisesTheConversionError) {
  for (const char* typed : {"31.02.2003", "29.02.2003", "2003-13-01", "i fjor", "24/12/2003x", "24.12"}) {
    // The message repeats the text exactly as typed. 29 February is refused for 2003 but accepted
    // for 2004 in the test above, so leap years count. "24.12" shows that a missing year is an
    // error and is not filled in from the reference year.
    EXPECT_EQ(errorOf([&] { FotoOppsettDatoISO(QString::fromUtf8(typed), 2026); }),
              QStringLiteral("'%1' er ikke en gyldig dato").arg(QString::fromUtf8(typed)))
        << typed;
  }
}

// ---- Writing the three shapes --------------------------------------------------------------------

TEST(PhotoSetupWrite, AnEmptySetUpIsOneDigitalOriginalWithItsFixedAttributesOnly) {
  SetupDemo demo;
  // With neither version filled, the digital shape is the one written. Unset texts and the ids
  // left at 0 are omitted rather than written as empty attributes, and the element still gets an
  // end tag on a line of its own.
  EXPECT_EQ(demo.write(), QStringLiteral("<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\""
                                         " subpath=\"orig\" default=\"1\">") +
                              kCrLf + QStringLiteral("</IMAGE>"));
}

TEST(PhotoSetupWrite, DigitalOriginalAloneCarriesEveryAttributeInItsOrder) {
  SetupDemo demo;
  fillDigital(demo.digital);
  demo.digital.dato = QStringLiteral("24.12.2003");  // typed in the old short form, written ISO
  EXPECT_EQ(demo.write(), QStringLiteral("<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\""
                                         " subpath=\"orig\"") +
                              kDigitalAttributes + QStringLiteral(" default=\"1\">") + kCrLf +
                              QStringLiteral("</IMAGE>"));
  // Writing a digital version alone leaves the flag as it was; the nested shape further down is
  // the one that sets it.
  EXPECT_FALSE(demo.digital.erKopi);
}

// The flag changes two things in the text, the type and rec_process from 1 to 2. The element still
// has er_digital_master="1", subpath="orig" and default="1", just as the original has.
TEST(PhotoSetupWrite, ADigitalCopyAloneIsWrittenWithRecProcessTwo) {
  SetupDemo demo;
  fillDigital(demo.digital);
  demo.digital.erKopi = true;
  EXPECT_EQ(demo.write(), QStringLiteral("<IMAGE type=\"Digital_Kopi\" rec_process=\"2\" er_digital_master=\"1\""
                                         " subpath=\"orig\"") +
                              kDigitalAttributes + QStringLiteral(" default=\"1\">") + kCrLf +
                              QStringLiteral("</IMAGE>"));
}

TEST(PhotoSetupWrite, AnAnalogOriginalAloneIsOneAnalogElementWithoutDefault) {
  SetupDemo demo;
  fillAnalog(demo.analog);
  // The empty digital record adds nothing here. Its bare element is written when both versions are
  // empty, not beside a filled analog one.
  EXPECT_EQ(demo.write(), kAnalogElement + kCrLf + QStringLiteral("</IMAGE>"));
}

TEST(PhotoSetupWrite, BothVersionsNestTheDigitalCopyInsideTheAnalogOriginal) {
  SetupDemo demo;
  fillAnalog(demo.analog);
  fillDigital(demo.digital);
  ASSERT_FALSE(demo.digital.erKopi);  // "Kopi" unchecked: written as a copy all the same
  // The analog element is the outer one, and both tags of the digital element are indented by
  // three spaces. default="1" stays on the digital element, also when it is nested.
  EXPECT_EQ(demo.write(), kAnalogElement + kCrLf +
                              QStringLiteral("   <IMAGE type=\"Digital_Kopi\" rec_process=\"2\" er_digital_master=\"1\""
                                             " subpath=\"orig\"") +
                              kDigitalAttributes + QStringLiteral(" default=\"1\">") + kCrLf +
                              QStringLiteral("   </IMAGE>") + kCrLf + QStringLiteral("</IMAGE>"));
  // The correction reaches the caller's record and not just the text: the flag was false before
  // the call and is true after it.
  EXPECT_TRUE(demo.digital.erKopi);
}

TEST(PhotoSetupWrite, ARoleWithoutAPersonIsWrittenButFillsNoVersion) {
  SetupDemo demo;
  demo.digital.rolleId = 2;
  demo.analog.rolleId = 1;
  demo.analog.personNavn = QStringLiteral("Ingrid Fotland");  // the name alone counts for nothing either
  EXPECT_FALSE(demo.analog.HarData());
  EXPECT_FALSE(demo.digital.HarData());
  // Since neither version has data, this is the empty shape again, now with the digital record's
  // role. The analog role 1 is lost from the text, because an analog element is written when the
  // analog version has data.
  EXPECT_EQ(demo.write(), QStringLiteral("<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\""
                                         " subpath=\"orig\" rolle_id=\"2\" default=\"1\">") +
                              kCrLf + QStringLiteral("</IMAGE>"));
  // Any one text, or a person, gives a version data.
  demo.analog.reflekskopi = QStringLiteral("1");
  EXPECT_TRUE(demo.analog.HarData());
  demo.digital.personId = 5;
  EXPECT_TRUE(demo.digital.HarData());
}

TEST(PhotoSetupWrite, QuotesAmpersandsAndLessThanSignsAreEscapedAndReadBack) {
  SetupDemo demo;
  demo.digital.hardware = QStringLiteral("Kamera \"A\" & <B>");
  demo.digital.software = QStringLiteral("O'Brien's \"program\"");
  const QString text = demo.write();
  // The quote character depends on the value. This one holds double quotes but no apostrophe, so
  // single quotes surround it and the inner ones stay as they are; the ampersand and both angle
  // brackets are escaped.
  EXPECT_TRUE(text.contains(QStringLiteral(" hardware='Kamera \"A\" &amp; &lt;B&gt;'"))) << text.toStdString();
  // This value holds both kinds of quotes, so neither can surround it unescaped. Double quotes are
  // used, and the inner ones become &quot;.
  EXPECT_TRUE(text.contains(QStringLiteral(" software=\"O'Brien's &quot;program&quot;\""))) << text.toStdString();
  QDomDocument doc;
  ASSERT_TRUE(bool(doc.setContent(text)));
  TFotoOppsettDataObjekt back(true, demo.services);
  // A fresh record is used, so the values compared below can come from nowhere but the parsed
  // text.
  back.LesFraXML(doc.documentElement());
  EXPECT_EQ(back.hardware, demo.digital.hardware);
  EXPECT_EQ(back.software, demo.digital.software);
}

TEST(PhotoSetupWrite, AnUnreadableDateStopsTheProcessStringAndTheFile) {
  SetupDemo demo;
  fillAnalog(demo.analog);
  demo.analog.dato = QStringLiteral("31.02.1954");
  EXPECT_EQ(errorOf([&] { demo.write(); }), QStringLiteral("'31.02.1954' er ikke en gyldig dato"));
  const QString file = demo.path(QStringLiteral("feil"));
  EXPECT_EQ(errorOf([&] { LagreOppsettTilFil(file, demo.digital, demo.analog); }),
            QStringLiteral("'31.02.1954' er ikke en gyldig dato"));
  // The extension is added by hand because the failed call returned no file name. A date that
  // cannot be converted must stop the save before any file is left behind.
  EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".OXA_Settings")));
}

// ---- Reading ----------------------------------------------------------------------------------------

TEST(PhotoSetupRead, PersonsNamesAreLookedUpAgainAndNeverStored) {
  SetupDemo demo;
  struct Case {
    const char* element;
    int personId;
    const char* name;
  };
  // An id is kept as it was read even when it finds nobody: -4 and 999999 stay in personId with an
  // empty name. A missing attribute counts as 0. The name with an apostrophe checks that the
  // lookup copes with it.
  const Case cases[] = {
      {"<IMAGE type=\"Digital_Foto\" person_id=\"2\" rolle_id=\"1\"/>", 2, "Per Lysaker"},
      {"<IMAGE type=\"Digital_Foto\" person_id=\"6\"/>", 6, "Nils O'Brien-Hagen"},
      {"<IMAGE type=\"Digital_Foto\" person_id=\"0\"/>", 0, ""},
      {"<IMAGE type=\"Digital_Foto\" person_id=\"-4\"/>", -4, ""},
      {"<IMAGE type=\"Digital_Foto\"/>", 0, ""},
      {"<IMAGE type=\"Digital_Foto\" person_id=\"999999\"/>", 999999, ""},
  };
  for (const Case& c : cases) {
    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(QString::fromUtf8(c.element))));
    // A leftover name is planted before each reading, so a lookup without a hit has to clear the
    // field and cannot just leave it alone.
    demo.digital.personNavn = QStringLiteral("fra før");
    demo.digital.LesFraXML(doc.documentElement());
    EXPECT_EQ(demo.digital.personId, c.personId) << c.element;
    EXPECT_EQ(demo.digital.personNavn, QString::fromUtf8(c.name)) << c.element;
  }
  // The name is not part of what is written.
  fillDigital(demo.digital);
  demo.digital.personNavn = QStringLiteral("Kari Skannum");
  EXPECT_FALSE(demo.write().contains(QStringLiteral("Kari")));
}

TEST(PhotoSetupRead, TypesAreComparedWithoutRegardToCase) {
  SetupDemo demo;
  struct Case {
    const char* type;
    TFotoType kind;
  };
  const Case cases[] = {{"digital_foto", TFotoType::DigitalFoto},
                        {"DIGITAL_KOPI", TFotoType::DigitalKopi},
                        {"analog_foto", TFotoType::AnalogFoto},
                        {"Digital_Foto", TFotoType::DigitalFoto}};
  for (const Case& c : cases) {
    QDomDocument doc;
    // The element holds both attributes at once, so the value that lands in software tells which
    // one was read: "S" from a digital type, "F" from an analog one.
    ASSERT_TRUE(bool(doc.setContent(
        QStringLiteral("<IMAGE type=\"%1\" software=\"S\" filmopplysninger=\"F\"/>").arg(QString::fromUtf8(c.type)))));
    EXPECT_EQ(demo.digital.LesFraXML(doc.documentElement()), c.kind) << c.type;
    // The cases share one record on purpose. The second sets the flag and the third has to reset
    // it, so a flag carried over from the previous element would show.
    EXPECT_EQ(demo.digital.erKopi, c.kind == TFotoType::DigitalKopi) << c.type;
    // An analog element's other film information is its own attribute.
    EXPECT_EQ(demo.digital.software, c.kind == TFotoType::AnalogFoto ? QStringLiteral("F") : QStringLiteral("S"));
    EXPECT_TRUE(demo.digital.ErDigital());  // the record keeps its kind
  }
}

TEST(PhotoSetupRead, AnUnknownOrMissingTypeSaysTheFileIsTooOldAndKeepsPersonAndRole) {
  SetupDemo demo;
  for (const char* element : {"<IMAGE type=\"Foto\" person_id=\"2\" rolle_id=\"3\" hardware=\"H\"/>",
                              "<IMAGE person_id=\"2\" rolle_id=\"3\" hardware=\"H\"/>"}) {
    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(QString::fromUtf8(element))));
    // The format planted here is gone after the failed reading, and the element's own hardware is
    // not taken in either. Person and role are read before the type is judged, the remaining
    // fields after it.
    demo.digital.format = QStringLiteral("JPEG");
    // For the second element this is an empty text, as QDomElement::attribute gives for a missing
    // attribute. The expected message then has nothing between the colon and the line break.
    const QString type = doc.documentElement().attribute(QStringLiteral("type"));
    EXPECT_EQ(errorOf([&] { demo.digital.LesFraXML(doc.documentElement()); }),
              QStringLiteral("Typen er verken 'digital_foto' eller 'digital_kopi' eller 'analog': ") + type +
                  QStringLiteral("\r\nKlarte ikke lese inn denne fila, den er trolig for gammel for systemet."));
    EXPECT_EQ(demo.digital.personId, 2);
    EXPECT_EQ(demo.digital.personNavn, QStringLiteral("Per Lysaker"));
    EXPECT_EQ(demo.digital.rolleId, 3);
    EXPECT_TRUE(demo.digital.format.isEmpty());
    EXPECT_TRUE(demo.digital.hardware.isEmpty());
  }
}

TEST(PhotoSetupRead, APersonIdThatIsNoNumberRaisesTheConversionError) {
  SetupDemo demo;
  QDomDocument doc;
  ASSERT_TRUE(bool(doc.setContent(QStringLiteral("<IMAGE type=\"Digital_Foto\" person_id=\"Per\"/>"))));
  // Text that is no number raises an error, whereas a missing person_id counts as 0. Treating both
  // alike would silently drop the person.
  EXPECT_EQ(errorOf([&] { demo.digital.LesFraXML(doc.documentElement()); }),
            QStringLiteral("'Per' is not a valid integer value"));
}

TEST(PhotoSetupRead, ATextWithoutARootElementIsTheInternalError) {
  SetupDemo demo;
  fillDigital(demo.digital);
  const QString error = errorOf([&] { LoadFotoOppsettFromXML(QStringLiteral("  \r\n"), demo.digital, demo.analog); });
  EXPECT_TRUE(error.contains(QStringLiteral("XML spørring mangler hovedelement."))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("TfrmBildeInnlegging.LoadFormDataFromXML"))) << error.toStdString();
  // This differs from a file that cannot be opened, where the records keep their contents. Here
  // the text had already been obtained, and the records are emptied before it is parsed.
  EXPECT_FALSE(demo.digital.HarData());  // cleared before the failure
}

TEST(PhotoSetupRead, TheRootsTypeDecidesWhichRecordEachElementFills) {
  SetupDemo demo;
  // A digital root holding an analog element: the inner one fills the analog record.
  LoadFotoOppsettFromXML(QStringLiteral("<IMAGE type=\"Digital_Kopi\" hardware=\"D\">"
                                        "<IMAGE type=\"Analog_Foto\" hardware=\"A\" filmopplysninger=\"F\"/></IMAGE>"),
                         demo.digital, demo.analog);
  EXPECT_EQ(demo.digital.hardware, QStringLiteral("D"));
  EXPECT_TRUE(demo.digital.erKopi);
  EXPECT_EQ(demo.analog.hardware, QStringLiteral("A"));
  // The film information ends up in the software field, also when the analog element is the inner
  // one.
  EXPECT_EQ(demo.analog.software, QStringLiteral("F"));
  // A digital original inside an analog root does not check "Kopi"; only the first IMAGE child
  // counts, other children are passed over.
  LoadFotoOppsettFromXML(QStringLiteral("<IMAGE type=\"Analog_Foto\" format=\"35 mm\"><NOTE/>"
                                        "<IMAGE type=\"Digital_Foto\" format=\"JPEG\"/>"
                                        "<IMAGE type=\"Digital_Kopi\" format=\"PCD\"/></IMAGE>"),
                         demo.digital, demo.analog);
  EXPECT_EQ(demo.analog.format, QStringLiteral("35 mm"));
  EXPECT_EQ(demo.digital.format, QStringLiteral("JPEG"));
  // The first load left the flag true, so this also shows that a load resets it. Reading takes the
  // inner type as it stands; turning a nested original into a copy happens when the set-up is
  // written.
  EXPECT_FALSE(demo.digital.erKopi);
}

// ---- Settings files -------------------------------------------------------------------------------

TEST(PhotoSetupFile, EachShapeRoundTripsThroughASettingsFile) {
  // digital and analog tell which records are filled before the save, and serve again as the
  // expected HarData() of the records read back.
  struct Case {
    const char* name;
    bool digital;
    bool kopi;
    bool analog;
  };
  const Case cases[] = {{"tom", false, false, false},
                        {"digital", true, false, false},
                        {"kopi", true, true, false},
                        {"analog", false, false, true},
                        {"begge.OXA_Settings", true, false, true}};
  for (const Case& c : cases) {
    SetupDemo demo;
    if (c.digital) fillDigital(demo.digital);
    demo.digital.erKopi = c.kopi;
    if (c.analog) fillAnalog(demo.analog);
    // This has to be taken before the save as the text to compare with. For "begge" the call also
    // sets digital.erKopi, so the record that is saved already counts as a copy.
    const QString expected = demo.write();
    const QString saved = LagreOppsettTilFil(demo.path(QString::fromUtf8(c.name)), demo.digital, demo.analog);
    EXPECT_TRUE(saved.endsWith(QStringLiteral(".OXA_Settings"))) << saved.toStdString();
    EXPECT_FALSE(saved.endsWith(QStringLiteral(".OXA_Settings.OXA_Settings")));
    // The file holds nothing but the elements.
    EXPECT_EQ(readFile(saved), expected) << c.name;

    TFotoOppsettDataObjekt digital(true, demo.services), analog(false, demo.services);
    HentOppsettFraFil(saved, digital, analog);
    EXPECT_EQ(digital.HarData(), c.digital) << c.name;
    EXPECT_EQ(analog.HarData(), c.analog) << c.name;
    // "Kopi" is read from the file: an analog element alone leaves it unchecked.
    EXPECT_EQ(digital.erKopi, c.kopi || (c.analog && c.digital)) << c.name;
    EXPECT_EQ(digital.personNavn, c.digital ? QStringLiteral("Kari Skannum") : QString()) << c.name;
    EXPECT_EQ(analog.personNavn, c.analog ? QStringLiteral("Ingrid Fotland") : QString()) << c.name;
    // Writing the freshly read records must give the same text again, so nothing is lost on the
    // way. For "tom" this means that a bare digital element reads back as an empty set-up.
    EXPECT_EQ(LagXMLSkript(digital, analog), expected) << c.name;
  }
}

TEST(PhotoSetupFile, AnOldFileWithShortDatesInTheWindowsCodePageIsReadAndSavedInIso) {
  SetupDemo demo;
  // As the old clients wrote it: the workstation's short dates, Windows-1252, nothing else.
  const QString old = QStringLiteral(
      "<IMAGE type=\"Analog_Foto\" rec_process=\"1\" person_id=\"5\" rolle_id=\"1\" hardware=\"Boksekamera\""
      " samling=\"Bildøy-samlinga\" format=\"6x9 cm\" positiv=\"0\" basemateriale=\"Glass\" dato=\"17.06.1954\">\r\n"
      "   <IMAGE type=\"Digital_Kopi\" rec_process=\"2\" er_digital_master=\"1\" subpath=\"orig\" person_id=\"3\""
      " hardware=\"Filmskanner\" software=\"Skanneprogram 2\" dato=\"24.12.03\" default=\"1\">\r\n"
      "   </IMAGE>\r\n"
      "</IMAGE>");
  QStringEncoder windows("windows-1252");
  // Which code pages QStringEncoder knows depends on how Qt was built. Without this check an
  // unknown one would show up later as a puzzling difference in text.
  ASSERT_TRUE(windows.isValid());
  const QByteArray bytes = windows(old);
  // In Windows-1252 the letter ø is the single byte F8, in UTF-8 the pair C3 B8. Without the pair
  // the file really tests reading in the old code page.
  ASSERT_FALSE(bytes.contains("\xc3\xb8"));  // not UTF-8
  const QString file = demo.path(QStringLiteral("gammel.OXA_Settings"));
  writeBytes(file, bytes);

  HentOppsettFraFil(file, demo.digital, demo.analog);
  EXPECT_EQ(demo.analog.samling, QStringLiteral("Bildøy-samlinga"));
  EXPECT_EQ(demo.analog.personNavn, QStringLiteral("Åse Bildøy"));
  EXPECT_EQ(demo.analog.dato, QStringLiteral("17.06.1954"));  // shown as it was typed
  EXPECT_EQ(demo.digital.dato, QStringLiteral("24.12.03"));
  EXPECT_TRUE(demo.digital.erKopi);

  const QString saved = LagreOppsettTilFil(demo.path(QStringLiteral("ny")), demo.digital, demo.analog);
  // Apart from the encoding, the two dates are all that may differ from the old file. The digital
  // element had no rolle_id, samling or format, and saving must not add them.
  QString expected = old;
  expected.replace(QStringLiteral("17.06.1954"), QStringLiteral("1954-06-17"));
  expected.replace(QStringLiteral("24.12.03"), QStringLiteral("2003-12-24"));
  EXPECT_EQ(fileBytes(saved), expected.toUtf8());
}

TEST(PhotoSetupFile, AFileOfOneAnalogElementLeavesTheDigitalVersionEmpty) {
  SetupDemo demo;
  const QString file = demo.path(QStringLiteral("analog.OXA_Settings"));
  const QString text = kAnalogElement + kCrLf + QStringLiteral("</IMAGE>");
  writeBytes(file, text.toUtf8());
  fillDigital(demo.digital);  // what the window held before is gone
  HentOppsettFraFil(file, demo.digital, demo.analog);
  EXPECT_FALSE(demo.digital.HarData());
  EXPECT_EQ(demo.digital.personId, 0);
  EXPECT_EQ(demo.analog.basemateriale, QStringLiteral("Acetat"));
  // The name already has the extension, so the save goes to the same file, and its content has to
  // match the original text. The empty digital version leaves no element behind.
  EXPECT_EQ(readFile(LagreOppsettTilFil(file, demo.digital, demo.analog)), text);
}

TEST(PhotoSetupFile, AFileOfOneDigitalCopyStaysACopy) {
  SetupDemo demo;
  const QString file = demo.path(QStringLiteral("kopi.OXA_Settings"));
  writeBytes(file, "<IMAGE type=\"Digital_Kopi\" rec_process=\"2\" er_digital_master=\"1\" subpath=\"orig\" "
                   "format=\"JPEG\" default=\"1\">\r\n</IMAGE>");
  HentOppsettFraFil(file, demo.digital, demo.analog);
  // There is no analog element here to make it a copy, so the flag comes from the type in the
  // file.
  EXPECT_TRUE(demo.digital.erKopi);
  EXPECT_FALSE(demo.analog.HarData());
  EXPECT_EQ(readFile(LagreOppsettTilFil(file, demo.digital, demo.analog)), readFile(file));
  EXPECT_TRUE(readFile(file).startsWith(QStringLiteral("<IMAGE type=\"Digital_Kopi\" rec_process=\"2\"")));
}

TEST(PhotoSetupFile, NamesWithoutAnExtensionGetTheSettingsExtension) {
  EXPECT_EQ(FotoOppsettFilnavn(QStringLiteral("/tmp/oppsett")), QStringLiteral("/tmp/oppsett.OXA_Settings"));
  EXPECT_EQ(FotoOppsettFilnavn(QStringLiteral("/tmp/oppsett.OXA_Settings")),
            QStringLiteral("/tmp/oppsett.OXA_Settings"));
  EXPECT_EQ(FotoOppsettFilnavn(QStringLiteral("/tmp/oppsett.xml")), QStringLiteral("/tmp/oppsett.xml"));
  // The dot belongs to the directory. Just the last part of the path decides whether there is an
  // extension, so this name still gets one.
  EXPECT_EQ(FotoOppsettFilnavn(QStringLiteral("/tmp/mappe.d/oppsett")),
            QStringLiteral("/tmp/mappe.d/oppsett.OXA_Settings"));
}

TEST(PhotoSetupFile, AFileThatCannotBeOpenedSaysWhyAndLeavesTheRecords) {
  SetupDemo demo;
  fillDigital(demo.digital);
  const QString missing = demo.path(QStringLiteral("finst-ikkje.OXA_Settings"));
  const QString error = errorOf([&] { HentOppsettFraFil(missing, demo.digital, demo.analog); });
  // The beginning alone is compared, because the reason that follows the file name comes from the
  // system and may differ between machines.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Kan ikke åpne fila ") + missing)) << error.toStdString();
  // The file is opened before the records are cleared, so a failed opening costs the user nothing
  // already filled in.
  EXPECT_EQ(demo.digital.hardware, QStringLiteral("Flatbedskanner"));
}
