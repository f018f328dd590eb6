/*
 * Edits a photo set-up in two tabs, with one record for a digital original and one for an analog
 * one. Both sections use the same pair of free functions to move values between record and
 * controls, with null for the controls a section lacks. Typing does not touch the records: they
 * are read from the controls when the process string or a settings file is written, while a picked
 * person goes straight into its record. Loading runs the other way, from text to records to
 * controls. The value lists come from the database in the constructor, and the film formats are
 * fetched again when the reflex-copy choice may have changed.
 */
#include "F_BildeInnlegging_FotoOppsett.h"

#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "Oxa_ManualXMLWriter.h"
#include "db/Query.h"
#include "ui_F_BildeInnlegging_FotoOppsett.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace oxa {

namespace {

// The three-item lists of the analog section: item 0 unspecified, 1 "1", 2 "0".
QString readThreeItems(const QComboBox* box) {
  // Index 0 and index -1, where nothing is chosen, both read as unspecified. showThreeItems must
  // keep the same pairing: "0" is shown as item 2, which is read back as "0".
  switch (box->currentIndex()) {
    case 1: return QStringLiteral("1");
    case 2: return QStringLiteral("0");
    default: return {};
  }
}

void showThreeItems(QComboBox* box, const QString& value) {
  if (value.isEmpty()) box->setCurrentIndex(0);
  else if (value == u"1") box->setCurrentIndex(1);
  else if (value == u"0") box->setCurrentIndex(2);
  else throw Exception(QStringLiteral("ukjent verdi: ") + value);
}

int readRole(const QComboBox* box) {
  // The text is tested before the data: in an editable box, clearing the text leaves the current
  // index and its data in place. 0 stands for no role.
  if (box->currentText().isEmpty()) return 0;
  const QVariant key = box->currentData();
  return key.isValid() && !key.isNull() ? key.toInt() : 0;
}

void setText(QLineEdit* edit, const QString& text) {
  if (edit) edit->setText(text);
}

void setComboText(QComboBox* box, const QString& text) {
  if (!box) return;
  const int index = box->findText(text);
  // A text outside the list gives index -1, which clears the edit field, so the text has to be set
  // after the index to survive.
  box->setCurrentIndex(index);
  box->setEditText(text);
}

// The role list: key and name of the roles of making a picture.
void fillRoles(IOxaDBServices& services, QComboBox* box) {
  auto* doa = dynamic_cast<IOxaOracleDOADBServices*>(&services);
  OXA_ASSERT(doa != nullptr);
  box->clear();
  auto query = doa->OpenQuery(QStringLiteral(
      "select personrolle_id, navn from oxa_felles.personrolle  where er_prosess_relatert='1' order by navn"));
  for (; !query->eof(); query->next()) box->addItem(query->fieldAsString(1), int(query->fieldAsInteger(0)));
  // Adding items to an empty box makes the first one current; without this reset a role nobody
  // picked would be read into the record.
  box->setCurrentIndex(-1);
}

void fillNames(IOxaDBServices& services, QComboBox* box, const QString& sql) {
  // Refilling would replace the text, so it is put aside and set again, even if the new list lacks
  // it. An empty text leaves nothing chosen rather than the first name.
  const QString typed = box->currentText();
  QStringList names;
  services.FillStrings(sql, names, false, 0);
  box->clear();
  box->addItems(names);
  setComboText(box, typed);
}

}  // namespace

void LesFraSkjema(TFotoOppsettDataObjekt& record, const TFotoOppsettSkjema& s) {
  if (s.format) record.format = s.format->currentText();
  if (s.dato) record.dato = s.dato->text();
  if (s.hardware) record.hardware = s.hardware->currentText();
  if (s.settings) record.settings = s.settings->text();
  if (s.software) record.software = s.software->text();
  if (s.samling) record.samling = s.samling->text();
  if (s.erKopi && record.ErDigital()) record.erKopi = s.erKopi->isChecked();
  if (s.rolle) record.rolleId = readRole(s.rolle);
  if (s.fargebilde) record.fargebilde = readThreeItems(s.fargebilde);
  if (s.positiv) record.positiv = readThreeItems(s.positiv);
  // The grayed state is stored as an empty string, which VisISkjema turns back into grayed.
  if (s.reflekskopi) {
    switch (s.reflekskopi->checkState()) {
      case Qt::Unchecked: record.reflekskopi = QStringLiteral("0"); break;
      case Qt::Checked: record.reflekskopi = QStringLiteral("1"); break;
      default: record.reflekskopi.clear(); break;
    }
  }
  if (s.basemateriale) record.basemateriale = s.basemateriale->currentText();
}

void VisISkjema(const TFotoOppsettDataObjekt& record, const TFotoOppsettSkjema& s) {
  setComboText(s.format, record.format);
  setText(s.dato, record.dato);
  setComboText(s.hardware, record.hardware);
  setText(s.settings, record.settings);
  setText(s.software, record.software);
  setText(s.samling, record.samling);
  // 0 means no role and is shown as nothing chosen. An id missing from the list gives -1 from
  // findData and looks the same.
  if (s.rolle) s.rolle->setCurrentIndex(record.rolleId == 0 ? -1 : s.rolle->findData(record.rolleId));
  if (s.fargebilde) showThreeItems(s.fargebilde, record.fargebilde);
  if (s.positiv) showThreeItems(s.positiv, record.positiv);
  if (s.reflekskopi) {
    // Setting the state from code does not emit clicked, the signal that refills the film formats,
    // so VisSeksjoner calls FyllFilmformat itself.
    s.reflekskopi->setCheckState(record.reflekskopi.isEmpty() ? Qt::PartiallyChecked
                                 : record.reflekskopi == u"0" ? Qt::Unchecked
                                                              : Qt::Checked);
  }
  setComboText(s.basemateriale, record.basemateriale);
  if (s.person) s.person->setText(record.personNavn);
  if (s.erKopi && record.ErDigital()) s.erKopi->setChecked(record.erKopi);
}

// The records are built from m_services, which works because that member is declared, and
// therefore initialised, before them; the services parameter has already been moved from by then.
TfraBildeInnlegging_FotoOppsett::TfraBildeInnlegging_FotoOppsett(std::shared_ptr<IOxaDBServices> services,
                                                                 QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_ui(std::make_unique<Ui::TfraBildeInnlegging_FotoOppsett>()),
      m_digital(true, m_services),
      m_analog(false, m_services) {
  m_ui->setupUi(this);
  // The picture format is not asked for: the hidden list gives no value unless a loaded set-up
  // names one.
  m_ui->cboDigitaltFormat->hide();
  m_ui->cboDigitaltFormat->setCurrentIndex(-1);
  // Grayed means unspecified. It has to be set before FyllFilmformat below reads the box, which
  // then loads the list with enhets_type 1.
  m_ui->chkAnalogRefleksKopi->setCheckState(Qt::PartiallyChecked);

  fillRoles(*m_services, m_ui->cboRolle);
  fillRoles(*m_services, m_ui->cboAnalogRolle);
  fillNames(*m_services, m_ui->cboDigitalOpptaksEnhet,
            QStringLiteral("select navn from oxa_felles.opptaksenhet where enhets_type= 1  order by navn"));
  fillNames(*m_services, m_ui->cboAnalogOpptaksEnhet,
            QStringLiteral("select navn from oxa_felles.opptaksenhet where enhets_type= 2  order by navn"));
  fillNames(*m_services, m_ui->cboAnalogBasemateriale,
            QStringLiteral("select navn from oxa_felles.basemateriale order by navn"));
  FyllFilmformat();
  m_ui->pgcOppsett->setCurrentWidget(m_ui->tabDigital);

  connect(m_ui->chkAnalogRefleksKopi, &QCheckBox::clicked, this, [this] { RunHandled([this] { FyllFilmformat(); }); });
  // The frame does not search for persons itself: it tells which section asked, and the person
  // picked is handed back through SetPerson.
  connect(m_ui->btnPerson, &QPushButton::clicked, this, [this] { Q_EMIT PersonRequested(true); });
  connect(m_ui->btnAnalogPerson, &QPushButton::clicked, this, [this] { Q_EMIT PersonRequested(false); });
  connect(m_ui->btnLagreOppsett, &QPushButton::clicked, this, [this] { RunHandled([this] { VelgOgLagre(); }); });
  connect(m_ui->btnHentOppsett, &QPushButton::clicked, this, [this] { RunHandled([this] { VelgOgHent(); }); });
}

TfraBildeInnlegging_FotoOppsett::~TfraBildeInnlegging_FotoOppsett() = default;

// The four controls left null here belong to the analog section, so reading and showing skip
// fargebilde, positiv, reflekskopi and basemateriale for the digital record.
TFotoOppsettSkjema TfraBildeInnlegging_FotoOppsett::DigitalSkjema() const {
  TFotoOppsettSkjema s;
  s.format = m_ui->cboDigitaltFormat;
  s.dato = m_ui->txtOpptaksdato;
  s.hardware = m_ui->cboDigitalOpptaksEnhet;
  s.settings = m_ui->txtEnhetsinnstillinger;
  s.software = m_ui->txtProgramvare;
  s.samling = m_ui->txtSamling;
  s.person = m_ui->btnPerson;
  s.rolle = m_ui->cboRolle;
  s.erKopi = m_ui->chkErKopi;
  return s;
}

TFotoOppsettSkjema TfraBildeInnlegging_FotoOppsett::AnalogSkjema() const {
  TFotoOppsettSkjema s;
  s.format = m_ui->cboAnalogFormat;
  s.dato = m_ui->txtAnalogOpptaksDato;
  s.hardware = m_ui->cboAnalogOpptaksEnhet;
  s.settings = m_ui->txtAnalogEnhetsinnstillinger;
  s.software = m_ui->txtAnalogProgramvare;
  s.samling = m_ui->txtAnalogSamling;
  s.person = m_ui->btnAnalogPerson;
  s.rolle = m_ui->cboAnalogRolle;
  s.fargebilde = m_ui->cboAnalogFargeBilde;
  s.positiv = m_ui->cboAnalogPositiv;
  s.reflekskopi = m_ui->chkAnalogRefleksKopi;
  s.basemateriale = m_ui->cboAnalogBasemateriale;
  return s;
}

// Unchecked and grayed both query enhets_type 1, checked queries 2. The format already in the box
// is kept by fillNames.
void TfraBildeInnlegging_FotoOppsett::FyllFilmformat() {
  // Reflex copies come in the formats of prints, film in the formats of film.
  const bool refleks = m_ui->chkAnalogRefleksKopi->checkState() == Qt::Checked;
  fillNames(*m_services, m_ui->cboAnalogFormat,
            QStringLiteral("select navn from oxa_felles.filmformat where enhets_type=") +
                (refleks ? QStringLiteral("2") : QStringLiteral("1")) + QStringLiteral(" order by navn"));
}

// Both records are read from the controls first, so the elements hold what is on the screen. The
// oxa:: prefix is needed to reach the free function, which this method's own name hides.
void TfraBildeInnlegging_FotoOppsett::SkrivBildeElementer(IOxaManualXMLWriter& writer) {
  LesFraSkjema(m_digital, DigitalSkjema());
  LesFraSkjema(m_analog, AnalogSkjema());
  oxa::SkrivBildeElementer(writer, m_digital, m_analog);
}

QString TfraBildeInnlegging_FotoOppsett::LagXMLSkript() {
  TOxaManualXMLWriter writer;
  SkrivBildeElementer(writer);
  return QString::fromUtf8(writer.GetText());
}

// The refill follows the analog section because the reflex-copy state just shown picks the list;
// the format survives it as text.
void TfraBildeInnlegging_FotoOppsett::VisSeksjoner() {
  VisISkjema(m_analog, AnalogSkjema());
  FyllFilmformat();
  VisISkjema(m_digital, DigitalSkjema());
}

// The records are reset along with the controls, so a field that the text does not mention cannot
// keep its value from before.
void TfraBildeInnlegging_FotoOppsett::LoadFormDataFromXML(const QString& text) {
  m_digital.Nullstill();
  m_analog.Nullstill();
  VisSeksjoner();
  LoadFotoOppsettFromXML(text, m_digital, m_analog);
  VisSeksjoner();
}

QString TfraBildeInnlegging_FotoOppsett::LagreOppsettTilFil(const QString& fileName) {
  LesFraSkjema(m_digital, DigitalSkjema());
  LesFraSkjema(m_analog, AnalogSkjema());
  return oxa::LagreOppsettTilFil(fileName, m_digital, m_analog);
}

// LesOppsettFil is evaluated before LoadFormDataFromXML starts clearing, so an exception from it
// comes while the old values still stand.
void TfraBildeInnlegging_FotoOppsett::HentOppsettFraFil(const QString& fileName) {
  // A file that cannot be read leaves the sections as they were.
  LoadFormDataFromXML(LesOppsettFil(fileName));
}

// Record and button are set together: LesFraSkjema does not read the person, so the record is what
// gets written and the button text is for display.
void TfraBildeInnlegging_FotoOppsett::SetPerson(bool digital, int personId, const QString& name) {
  TFotoOppsettDataObjekt& record = digital ? m_digital : m_analog;
  record.personId = personId;
  record.personNavn = name;
  (digital ? m_ui->btnPerson : m_ui->btnAnalogPerson)->setText(name);
}

void TfraBildeInnlegging_FotoOppsett::VelgOgLagre() {
  QFileDialog dialog(this, QString(), QString(), kFotoOppsettFilFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The default suffix is given without its dot: ".OXA_Settings" becomes "OXA_Settings".
  dialog.setDefaultSuffix(kFotoOppsettFilExtension.mid(1));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ExecModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  LagreOppsettTilFil(dialog.selectedFiles().constFirst());
}

void TfraBildeInnlegging_FotoOppsett::VelgOgHent() {
  QFileDialog dialog(this, QString(), QString(), kFotoOppsettFilFilter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ExecModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  HentOppsettFraFil(dialog.selectedFiles().constFirst());
}

QTabWidget* TfraBildeInnlegging_FotoOppsett::Faner() const { return m_ui->pgcOppsett; }

}  // namespace oxa
