/*
 * Edits one automatic-upload set-up in a modal dialog. The constructor copies the set-up into the
 * widgets and into m_mediakort and m_relasjon, the user changes those copies, and SkrivTilbake
 * puts them back and stores them on OK, so cancelling has nothing to undo. Table and relation are
 * held as members because their text fields show just a caption. Endre replaces that pair, and
 * RedigerXML needs the media card before it can open the process string. InitOXA_CaptureOneGUI
 * hooks the dialog up as the set-up's editor.
 */
#include "F_CaptureOneProperties.h"

#include "F_BildeInnlegging.h"
#include "F_BildeInnlegging_Forvalg.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_CaptureOne.h"
#include "OXA_MetaDataModel.h"
#include "ui_F_CaptureOneProperties.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

namespace oxa {

TfrmCaptureOneProperties::TfrmCaptureOneProperties(IOxaMediaAutoOpplasting& oppsett, QWidget* parent)
    : QDialog(parent), m_oppsett(oppsett), m_ui(std::make_unique<Ui::TfrmCaptureOneProperties>()) {
  OXA_ASSERT(m_oppsett.GetMediakortTabell() != nullptr || m_oppsett.GetSamlingsobjektTabell() != nullptr);
  m_ui->setupUi(this);
  const QString navn = m_oppsett.GetFremkallingsprogramNavn();
  if (!navn.isEmpty())
    m_ui->txtFremkallingsprogram->setToolTip(
        QStringLiteral("Full filnavn for %1, evt til annet program for å \"fremkalle\" raw filer").arg(navn));
  m_ui->txtFremkallingsprogram->setText(m_oppsett.GetFremkallingsprogram());
  // An editable combo box takes the text as it is; one that is not editable would merely select a
  // matching entry.
  m_ui->cboRawEkstensjon->setCurrentText(m_oppsett.GetRawEkstensjon());
  m_ui->txtRawMappe->setText(m_oppsett.GetRawMappe());
  m_ui->txtFremkalteMappe->setText(m_oppsett.GetFremkalteMappe());
  m_ui->txtOverfoerteMappe->setText(m_oppsett.GetOverfoerteMappe());
  m_ui->memXMLScript->setPlainText(m_oppsett.GetProcessString());
  m_mediakort = m_oppsett.GetMediakortTabell();
  m_relasjon = m_oppsett.GetRelasjonID();
  // The visibility set here is read again in SkrivTilbake, where it decides whether the relation
  // is written.
  const bool gruppe = m_oppsett.GetSamlingsobjektTabell() != nullptr;
  m_ui->grpMediakort->setVisible(gruppe);
  if (gruppe) {
    m_ui->txtMediakort->setText(m_oppsett.GetMediakortTabellTekst());
    m_ui->txtRelasjon->setText(m_oppsett.GetRelasjonTekst());
  }
  // Called directly because the field was filled before textChanged was connected below.
  OppdaterProgramStatus();

  connect(m_ui->txtFremkallingsprogram, &QLineEdit::textChanged, this, [this] { OppdaterProgramStatus(); });
  connect(m_ui->btnFremkallingsprogram, &QToolButton::clicked, this, [this] {
    QFileDialog dialog(this, QString(), QFileInfo(m_ui->txtFremkallingsprogram->text()).absolutePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Setting the text fires textChanged, which refreshes the status line; a cancelled dialog
    // changes nothing.
    if (ExecModalDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      m_ui->txtFremkallingsprogram->setText(dialog.selectedFiles().constFirst());
  });
  connect(m_ui->btnRawMappe, &QToolButton::clicked, this, [this] { VelgMappe(m_ui->txtRawMappe); });
  connect(m_ui->btnFremkalteMappe, &QToolButton::clicked, this, [this] { VelgMappe(m_ui->txtFremkalteMappe); });
  connect(m_ui->btnOverfoerteMappe, &QToolButton::clicked, this, [this] { VelgMappe(m_ui->txtOverfoerteMappe); });
  connect(m_ui->btnRedigerXML, &QPushButton::clicked, this, [this] { RunHandled([this] { RedigerXML(); }); });
  connect(m_ui->btnEndre, &QPushButton::clicked, this, [this] { RunHandled([this] { Endre(); }); });
  // accept() comes last: if storing throws, it is skipped and the dialog does not report an
  // accepted result.
  connect(m_ui->btnOK, &QPushButton::clicked, this, [this] {
    RunHandled([this] {
      SkrivTilbake();
      accept();
    });
  });
  connect(m_ui->btnAvbryt, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCaptureOneProperties::~TfrmCaptureOneProperties() = default;

// Only looks at the file and starts nothing. The path is trimmed as in SkrivTilbake, so the status
// concerns the same path that gets stored.
void TfrmCaptureOneProperties::OppdaterProgramStatus() {
  const QString path = m_ui->txtFremkallingsprogram->text().trimmed();
  const QFileInfo info(path);
  if (path.isEmpty()) m_ui->lblProgramStatus->setText(QStringLiteral("Ingen fremkallingsprogram er valgt."));
  else if (!info.isFile() || !info.isExecutable())
    m_ui->lblProgramStatus->setText(QStringLiteral("Programmet finnes ikke eller kan ikke startes: ") + path);
  else m_ui->lblProgramStatus->setText(QStringLiteral("Programmet startes fra mappen ") + info.absolutePath());
}

// The field's present text is the starting folder, and it is replaced only when a folder was
// really chosen.
void TfrmCaptureOneProperties::VelgMappe(QLineEdit* field) {
  QFileDialog dialog(this, QString(), field->text());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ExecModalDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    field->setText(dialog.selectedFiles().constFirst());
}

void TfrmCaptureOneProperties::RedigerXML() {
  // The process string is made for a media card: one not chosen yet is asked for first, as
  // "Endre..." asks, and nothing is edited when the user declines.
  if (!m_mediakort) Endre();
  if (!m_mediakort) return;
  // The edited text arrives here and reaches the memo only on a true result, so a cancelled edit
  // keeps the old process string. The set-up itself gets it with OK.
  QString prosess;
  if (TfrmBildeInnlegging::RedigerBildeInnleggingOppsett(m_oppsett.GetDBServices(), m_mediakort->TABELL_ID(), prosess,
                                                         m_ui->memXMLScript->toPlainText(), this))
    m_ui->memXMLScript->setPlainText(prosess);
}

// The choice goes into locals first, so declining leaves the earlier media card and relation
// together as they were.
void TfrmCaptureOneProperties::Endre() {
  TOxaMetaData_Table* mediakort = nullptr;
  int relasjon = 0;
  if (!TfrmBildeInnlegging_Forvalg::VelgMediakortType(m_oppsett.GetDBServices(), m_oppsett.GetSamlingsobjektTabell(),
                                                      mediakort, relasjon, this))
    return;
  m_mediakort = mediakort;
  m_relasjon = relasjon;
  // The captions are looked up from the new ids, since the set-up still holds the old choice until
  // OK.
  m_ui->txtRelasjon->setText(m_oppsett.GetRelasjonTekstFor(relasjon));
  m_ui->txtMediakort->setText(mediakort ? m_oppsett.GetTabellTekstFor(mediakort->TABELL_ID()) : QString());
}

// Paths and extension lose surrounding blanks, while the process string is kept exactly as
// written. Lagre must come last, as it stores what the setters have left in the set-up.
void TfrmCaptureOneProperties::SkrivTilbake() {
  m_oppsett.SetFremkallingsprogram(m_ui->txtFremkallingsprogram->text().trimmed());
  m_oppsett.SetRawMappe(m_ui->txtRawMappe->text().trimmed());
  m_oppsett.SetFremkalteMappe(m_ui->txtFremkalteMappe->text().trimmed());
  m_oppsett.SetOverfoerteMappe(m_ui->txtOverfoerteMappe->text().trimmed());
  m_oppsett.SetRawEkstensjon(m_ui->cboRawEkstensjon->currentText().trimmed());
  m_oppsett.SetProcessString(m_ui->memXMLScript->toPlainText());
  m_oppsett.SetMediakortTabell(m_mediakort);
  // isHidden() tells whether the group itself was hidden by the constructor; isVisible() would
  // also depend on the dialog being on screen. Without a collection-object table the set-up keeps
  // the relation it had.
  if (!m_ui->grpMediakort->isHidden()) m_oppsett.SetRelasjonID(m_relasjon);
  m_oppsett.Lagre();
}

bool TfrmCaptureOneProperties::RedigerOppsett(IOxaMediaAutoOpplasting& oppsett, QWidget* parent) {
  TfrmCaptureOneProperties dialog(oppsett, parent);
  return ExecModalDialog(dialog) == QDialog::Accepted;
}

void InitOXA_CaptureOneGUI() {
  // Until this has run, RedigerOppsett on a set-up raises an internal error.
  SetAutoOpplastingOppsettEditor([](IOxaMediaAutoOpplasting& oppsett, QWidget* parent) {
    return TfrmCaptureOneProperties::RedigerOppsett(oppsett, parent);
  });
}

}  // namespace oxa
