/*
 * Turns the digital and the analog photo set-up into IMAGE elements and back, as a string or as a
 * file. Writing runs through SkrivBildeElementer, which nests the digital element inside the
 * analog one when both hold data. Reading goes from LesOppsettFil, which decodes the bytes, to
 * LoadFotoOppsettFromXML, which parses them, to LesBildeElementer, which picks the record for each
 * element. Dates stay in the records as typed and become ISO text when written.
 */
#include "U_BildeInnlegging_Imp.h"

#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_FieldLayout.h"
#include "OXA_XDom.h"
#include "OXA_Writer.h"
#include "Oxa_ManualXMLWriter.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtXml/QDomDocument>

namespace oxa {

namespace {

const QString kImage = QStringLiteral("IMAGE");
const QString kDigitalFoto = QStringLiteral("Digital_Foto");
const QString kDigitalKopi = QStringLiteral("Digital_Kopi");
const QString kAnalogFoto = QStringLiteral("Analog_Foto");

QString attribute(const QDomElement& element, const QString& name) {
  return OXA_XDom::GetAttributeValue(element, name, QString());
}

int intAttribute(const QDomElement& element, const QString& name) {
  if (!element.hasAttribute(name)) return 0;
  return OxaStrToInt(element.attribute(name));
}

// Anything that is not the analog type counts as digital here, an unknown type included; LesFraXML
// refuses that one afterwards.
bool isAnalogType(const QDomElement& element) {
  return attribute(element, QStringLiteral("type")).compare(kAnalogFoto, Qt::CaseInsensitive) == 0;
}

// Delphi's rule for two-digit years, which the old clients read dates by: the year falls in the
// hundred years starting fifty years before the reference year.
int fullYear(int twoDigits, int referenceYear) {
  // With 2024 as the reference year, base is 1974: 80 becomes 1980, while 30 first becomes 1930,
  // lies before base and is moved to 2030. The result runs from 1974 to 2073.
  const int base = referenceYear - 50;
  int year = base / 100 * 100 + twoDigits;
  if (year < base) year += 100;
  return year;
}

}  // namespace

// Tries year-month-day, then day.month.year, then the system's short format. Blank text gives an
// empty string, and text that gives no valid date throws.
QString FotoOppsettDatoISO(const QString& text, int referenceYear) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  QDate date;
  static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
  static const QRegularExpression shortDate(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
  if (const auto m = iso.match(t); m.hasMatch()) {
    date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  } else if (const auto s = shortDate.match(t); s.hasMatch()) {
    int year = s.captured(3).toInt();
    // The number of digits typed decides, not the value: "24" is completed from the reference
    // year, "0024" is kept as the year 24.
    if (s.captured(3).size() == 2) year = fullYear(year, referenceYear);
    date = QDate(year, s.captured(2).toInt(), s.captured(1).toInt());
  } else {
    date = QLocale::system().toDate(t, QLocale::ShortFormat);
  }
  if (!date.isValid()) throw Exception(QStringLiteral("'%1' er ikke en gyldig dato").arg(text));
  return date.toString(Qt::ISODate);
}

TFotoOppsettDataObjekt::TFotoOppsettDataObjekt(bool digital, std::shared_ptr<IOxaDBServices> services)
    : m_digital(digital), m_services(std::move(services)) {
  OXA_ASSERT(m_services != nullptr);
}

void TFotoOppsettDataObjekt::Nullstill() {
  erKopi = false;
  format.clear();
  dato.clear();
  hardware.clear();
  settings.clear();
  software.clear();
  samling.clear();
  personNavn.clear();
  personId = 0;
  rolleId = 0;
  fargebilde.clear();
  positiv.clear();
  reflekskopi.clear();
  basemateriale.clear();
}

// A role alone, the copy flag or a name without a person id does not count as data.
// SkrivBildeElementer decides from this answer which elements to write.
bool TFotoOppsettDataObjekt::HarData() const {
  for (const QString* text :
       {&format, &dato, &hardware, &settings, &software, &samling, &fargebilde, &positiv, &reflekskopi, &basemateriale})
    if (!text->isEmpty()) return true;
  return personId != 0;
}

// Writes the start tag with its attributes and leaves the element open. The caller must write the
// end tag, and may nest another element before it.
void TFotoOppsettDataObjekt::SkrivXML(IOxaManualXMLWriter& writer, bool isDefault) {
  // The date is checked before anything is written, so a set-up with a date nobody can read
  // leaves no half element behind.
  const QString isoDato = FotoOppsettDatoISO(dato);
  const bool kopi = m_digital && erKopi;
  writer.WriteStartTagOpen(kImage, true, false);
  writer.WriteAttribute(QStringLiteral("type"), !m_digital ? kAnalogFoto : kopi ? kDigitalKopi : kDigitalFoto);
  writer.WriteAttribute(QStringLiteral("rec_process"), kopi ? QStringLiteral("2") : QStringLiteral("1"));
  if (m_digital) {
    writer.WriteAttribute(QStringLiteral("er_digital_master"), QStringLiteral("1"));
    writer.WriteAttribute(QStringLiteral("subpath"), QStringLiteral("orig"));
  }
  if (personId > 0) writer.WriteAttribute(QStringLiteral("person_id"), QString::number(personId));
  if (rolleId > 0) writer.WriteAttribute(QStringLiteral("rolle_id"), QString::number(rolleId));
  // WriteAttribute leaves out empty values, which is the rule for every text here.
  writer.WriteAttribute(QStringLiteral("hardware"), hardware);
  writer.WriteAttribute(QStringLiteral("settings"), settings);
  // One field serves both kinds, so the attribute name must match the one LesFraXML picks for the
  // type it reads.
  writer.WriteAttribute(m_digital ? QStringLiteral("software") : QStringLiteral("filmopplysninger"), software);
  writer.WriteAttribute(QStringLiteral("samling"), samling);
  writer.WriteAttribute(QStringLiteral("format"), format);
  writer.WriteAttribute(QStringLiteral("fargebilde"), fargebilde);
  writer.WriteAttribute(QStringLiteral("positiv"), positiv);
  writer.WriteAttribute(QStringLiteral("reflekskopi"), reflekskopi);
  writer.WriteAttribute(QStringLiteral("basemateriale"), basemateriale);
  writer.WriteAttribute(QStringLiteral("dato"), isoDato);
  if (isDefault) writer.WriteAttribute(QStringLiteral("default"), QStringLiteral("1"));
  writer.CloseStartTag(false);
}

// Clears the record first, so attributes missing from the element come out empty. The kind read is
// returned; choosing the record that suits it is up to the caller.
TFotoType TFotoOppsettDataObjekt::LesFraXML(const QDomElement& element) {
  OXA_ASSERT(!element.isNull());
  Nullstill();
  personId = intAttribute(element, QStringLiteral("person_id"));
  rolleId = intAttribute(element, QStringLiteral("rolle_id"));
  // The name is not part of the text: it is looked up, so a renamed person shows the new name.
  if (personId >= 1)
    personNavn = m_services->SelectString(QStringLiteral("SELECT Navn FROM FELLES__PERSON WHERE PERSON_ID=") +
                                          QString::number(personId));

  const QString type = attribute(element, QStringLiteral("type"));
  TFotoType kind;
  if (type.compare(kDigitalKopi, Qt::CaseInsensitive) == 0) kind = TFotoType::DigitalKopi;
  else if (type.compare(kDigitalFoto, Qt::CaseInsensitive) == 0) kind = TFotoType::DigitalFoto;
  else if (type.compare(kAnalogFoto, Qt::CaseInsensitive) == 0) kind = TFotoType::AnalogFoto;
  else
    throw Exception(QStringLiteral("Typen er verken 'digital_foto' eller 'digital_kopi' eller 'analog': ") + type +
                    QStringLiteral("\r\nKlarte ikke lese inn denne fila, den er trolig for gammel for systemet."));
  erKopi = kind == TFotoType::DigitalKopi;

  hardware = attribute(element, QStringLiteral("hardware"));
  settings = attribute(element, QStringLiteral("settings"));
  software = attribute(element,
                       kind == TFotoType::AnalogFoto ? QStringLiteral("filmopplysninger") : QStringLiteral("software"));
  dato = attribute(element, QStringLiteral("dato"));
  samling = attribute(element, QStringLiteral("samling"));
  format = attribute(element, QStringLiteral("format"));
  fargebilde = attribute(element, QStringLiteral("fargebilde"));
  positiv = attribute(element, QStringLiteral("positiv"));
  reflekskopi = attribute(element, QStringLiteral("reflekskopi"));
  basemateriale = attribute(element, QStringLiteral("basemateriale"));
  return kind;
}

// The analog start tag stays open while the digital element is written, so the digital one becomes
// its child.
void SkrivBildeElementer(IOxaManualXMLWriter& writer, TFotoOppsettDataObjekt& digital, TFotoOppsettDataObjekt& analog) {
  OXA_ASSERT(digital.ErDigital() && !analog.ErDigital());
  const bool analogHarData = analog.HarData();
  if (analogHarData) {
    // A digital photo beside an analog one is written as a copy. The flag is set in the caller's
    // record and stays set.
    digital.erKopi = true;
    analog.SkrivXML(writer, false);
  }
  // With both records empty a digital element is still written, so the text has the root element
  // that LoadFotoOppsettFromXML demands. With analog data alone there is no digital element.
  if (digital.HarData() || !analogHarData) {
    digital.SkrivXML(writer, true);
    writer.WriteEndTag(kImage, true, false);
  }
  if (analogHarData) writer.WriteEndTag(kImage, true, false);
}

QString LagXMLSkript(TFotoOppsettDataObjekt& digital, TFotoOppsettDataObjekt& analog) {
  TOxaManualXMLWriter writer;
  SkrivBildeElementer(writer, digital, analog);
  return QString::fromUtf8(writer.GetText());
}

void LesBildeElementer(const QDomElement& root, TFotoOppsettDataObjekt& digital, TFotoOppsettDataObjekt& analog) {
  OXA_ASSERT(digital.ErDigital() && !analog.ErDigital());
  digital.Nullstill();
  analog.Nullstill();
  const QDomElement inner = OXA_XDom::FindChildElement(root, kImage);
  // The root may be of either kind: an analog root takes a digital child, and the other way round.
  // Without a child the other record stays empty.
  TFotoOppsettDataObjekt& outerRecord = isAnalogType(root) ? analog : digital;
  TFotoOppsettDataObjekt& innerRecord = isAnalogType(root) ? digital : analog;
  outerRecord.LesFraXML(root);
  if (!inner.isNull()) innerRecord.LesFraXML(inner);
}

void LoadFotoOppsettFromXML(const QString& text, TFotoOppsettDataObjekt& digital, TFotoOppsettDataObjekt& analog) {
  // Cleared before parsing, so text that cannot be read leaves both records empty rather than with
  // old values.
  digital.Nullstill();
  analog.Nullstill();
  QDomElement root;
  if (!text.trimmed().isEmpty()) root = OXA_XDom::ParseDocument(text).documentElement();
  if (root.isNull())
    RaiseInternalError(QStringLiteral("XML spørring mangler hovedelement."),
                       QStringLiteral("TfrmBildeInnlegging.LoadFormDataFromXML"));
  LesBildeElementer(root, digital, analog);
}

QString FotoOppsettFilnavn(const QString& fileName) {
  // A dot counts in the file name itself, not in its folders: "a.b/oppsett" gets the extension,
  // "oppsett.v2" is kept as it is.
  if (QFileInfo(fileName).fileName().contains(QLatin1Char('.'))) return fileName;
  return fileName + kFotoOppsettFilExtension;
}

QString LagreOppsettTilFil(const QString& fileName, TFotoOppsettDataObjekt& digital, TFotoOppsettDataObjekt& analog) {
  const QString name = QFileInfo(FotoOppsettFilnavn(fileName)).absoluteFilePath();
  TOxaManualXMLWriter writer;
  SkrivBildeElementer(writer, digital, analog);
  // Reached after both elements are built in memory, so an invalid date throws before the file is
  // touched.
  writer.SaveToFile(name);
  return name;
}

QString LesOppsettFil(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Kan ikke åpne fila %1: %2").arg(fileName, file.errorString()));
  const QByteArray bytes = file.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  // The conversion runs when the QString is made, so errors can first be asked for now. A lone
  // byte F8, which is ø in windows-1252, is not valid UTF-8 and leads to the second decoding.
  if (utf8.hasError()) {
    QStringDecoder windows("windows-1252");
    // Not every Qt build knows windows-1252; Latin-1 has the same codes for æ, ø and å.
    text = windows.isValid() ? windows(bytes) : QString::fromLatin1(bytes);
  }
  return text;
}

void HentOppsettFraFil(const QString& fileName, TFotoOppsettDataObjekt& digital, TFotoOppsettDataObjekt& analog) {
  LoadFotoOppsettFromXML(LesOppsettFil(fileName), digital, analog);
}

}  // namespace oxa
