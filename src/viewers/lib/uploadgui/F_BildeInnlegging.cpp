/*
 * Runs the window that files a batch of pictures, or makes cards without picture files, with one
 * shared photo set-up. SettOpp fixes the target first, since the person search and the tabs for
 * initial values depend on it. The upload goes from the list through Filer into a job whose
 * progress and finished signals come back to the window, and KjoringSlutt shows the outcome and
 * decides whether to close. Cards without files are made directly in the button's handler, with no
 * job of the window's. m_jobb is the shared state: while it is set, a new upload is ignored and
 * closing becomes a request to stop.
 */
#include "F_BildeInnlegging.h"

#include "F_BildeInnlegging_Forvalg.h"
#include "F_BildeInnlegging_FotoOppsett.h"
#include "F_BildeInnlegging_InitOppsett.h"
#include "OXA_MetaDataModel.h"
#include "L1DebugWindow.h"
#include "L1PackageCall.h"
#include "L1misc.h"
#include "OXA_BasisDialogs.h"
#include "OXA_Basis.h"
#include "OXA_SessionPool.h"
#include "OXA_DOABasis.h"
#include "U_BildeInnleggingKjoring.h"
#include "ViewerFelles.h"
#include "db/Query.h"
#include "ui_F_BildeInnlegging.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QTabWidget>

namespace oxa {

// The run's questions and messages as the window's message boxes, its progress in the window.
class TfrmBildeInnlegging::Brukarsvar : public IBildeInnleggingSvar {
 public:
  explicit Brukarsvar(TfrmBildeInnlegging& window) : m_window(window) {}
  // ConfirmYesNoCancel returns true or false for yes and no, and reports cancel by raising EAbort.
  // The catch turns that into Svar::Avbryt, so the caller sees three plain answers.
  Svar SporJaNeiAvbryt(const QString& question) override {
    try {
      return ConfirmYesNoCancel(question) ? Svar::Ja : Svar::Nei;
    } catch (const EAbort&) {
      return Svar::Avbryt;
    }
  }
  void VisMelding(const QString& text) override { ShowMessage(text); }
  void Fremdrift(int ferdige, int totalt) override {
    m_window.m_ui->ProgressBar1->setValue(ferdige);
    m_window.m_ui->txtStatus->setText(QStringLiteral("%1 av %2").arg(ferdige).arg(totalt));
  }
  void Spor(const QString& text) override { DebugWindow().Print(text); }

 private:
  TfrmBildeInnlegging& m_window;
};

TfrmBildeInnlegging::TfrmBildeInnlegging(std::shared_ptr<IOxaDBServices> services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_ui(std::make_unique<Ui::TfrmBildeInnlegging>()) {
  // Tests the member, because the parameter has been moved from and is null by now.
  OXA_ASSERT(m_services != nullptr);
  m_ui->setupUi(this);
  m_oppsett = new TfraBildeInnlegging_FotoOppsett(m_services, m_ui->pnlOppsett);
  m_ui->pnlOppsett->layout()->addWidget(m_oppsett);
  m_ui->splitter->setStretchFactor(0, 1);
  m_ui->splitter->setStretchFactor(1, 1);
  // Sets the counter for the empty list by hand, since textChanged has not fired yet.
  OppdaterAntall();

  connect(m_ui->memFilenames, &QPlainTextEdit::textChanged, this, [this] { OppdaterAntall(); });
  connect(m_ui->btnVelgBilder, &QPushButton::clicked, this, [this] { RunHandled([this] { VelgBilder(); }); });
  connect(m_ui->btnVelgIngen, &QPushButton::clicked, this, [this] { m_ui->memFilenames->clear(); });
  connect(m_ui->btnLeggInnBilder, &QPushButton::clicked, this, [this] { RunHandled([this] { LeggInnBilder(); }); });
  connect(m_ui->btnOpprettBilderUtenFiler, &QPushButton::clicked, this,
          [this] { RunHandled([this] { OpprettKortUtenBildefiler(); }); });
  // cancel asks the job to stop and does not end it here. The window stays locked until finished
  // brings KjoringSlutt, and m_jobb is tested because the button acts on a run that may already be
  // over.
  connect(m_ui->btnStopp, &QPushButton::clicked, this, [this] {
    if (m_jobb) m_jobb->cancel();
    m_ui->btnStopp->setEnabled(false);
  });
  connect(m_ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  // reject is virtual, so this reaches the override below, which stops a run before it lets the
  // window close.
  connect(m_ui->btnAvbryt, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_oppsett, &TfraBildeInnlegging_FotoOppsett::PersonRequested, this,
          [this](bool digital) { RunHandled([this, digital] { VelgPerson(digital); }); });
}

// Defined here, where ui_F_BildeInnlegging.h is included: the header only declares the Ui class,
// and unique_ptr needs the complete type to delete it.
TfrmBildeInnlegging::~TfrmBildeInnlegging() = default;

void TfrmBildeInnlegging::SettOpp(const TBildeInnleggingMaal& maal) {
  OXA_ASSERT(maal.mediakortTabellId > 0);
  // A relation is needed only with a collection-object table: table 0 with relation 0 passes,
  // table 12 with relation 0 does not.
  OXA_ASSERT(maal.samlingsobjektTabellId <= 0 || maal.relasjon > 0);
  m_maal = maal;
  // Looked up once for the media-card table and kept in m_personUnivers, which VelgPerson hands to
  // each person search.
  TPackageCall univers(MustGetDBSession(m_services.get()), QStringLiteral("media_base"),
                       QStringLiteral("get_personuniversformediakort"));
  univers.arg(maal.mediakortTabellId, db::DataType::Integer).returns(db::DataType::Integer).readOnly().execute();
  m_personUnivers = univers.result();
  if (!maal.gjeldendeObjektId.isEmpty()) {
    // The card is there already: there is no new card to make without a file.
    m_ui->btnOpprettBilderUtenFiler->setText(QStringLiteral("Opprett bilder (uten bildefiler) på gjeldende kort"));
    m_ui->btnOpprettBilderUtenFiler->setEnabled(false);
  }
  SettOppInitVerdier();
}

// Can be called again for a new target: the old frames go first, then new ones are made for the
// tables that use an initial layout. Either pointer may be null afterwards.
void TfrmBildeInnlegging::SettOppInitVerdier() {
  QTabWidget* faner = m_oppsett->Faner();
  for (TfraBildeInnlegging_InitOppsett** frame : {&m_initMediakort, &m_initSamlingsobjekt}) {
    if (*frame) {
      // removeTab takes the page out of the tab widget without deleting it, so the frame is
      // deleted separately.
      faner->removeTab(faner->indexOf(*frame));
      delete *frame;
      *frame = nullptr;
    }
  }
  // The tables come from the model the program has open; without one there is nothing to set up.
  const std::shared_ptr<IOXAMetaData> model = GetCurrentMetaData();
  if (!model) return;
  auto lagFrame = [&](int tabellId, const QString& tittel, const char* navn) -> TfraBildeInnlegging_InitOppsett* {
    // An id of 0 or below means that the target has no such table, and the model is not asked.
    TOxaMetaData_Table* table = tabellId > 0 ? model->FindTableByID(tabellId) : nullptr;
    if (!table || !table->UsesInitLayout()) return nullptr;
    auto* frame = new TfraBildeInnlegging_InitOppsett(m_services, faner);
    frame->setObjectName(QString::fromLatin1(navn));
    faner->addTab(frame, tittel);
    frame->SettOpp(model, table);
    return frame;
  };
  m_initMediakort = lagFrame(m_maal.mediakortTabellId, QStringLiteral("Innhold, mediakort"), "fraInitMediakort");
  // With a current object the pictures go on what exists already, so there is no new collection
  // object to give initial values.
  if (m_maal.gjeldendeObjektId.isEmpty())
    m_initSamlingsobjekt = lagFrame(m_maal.samlingsobjektTabellId, QStringLiteral("Innhold, samlingsobjekt"),
                                    "fraInitSamlingsobjekt");
}

// Works on a copy, so m_maal keeps the target as SettOpp got it and each run reads the frames
// afresh. A missing frame gives a null string.
TBildeInnleggingMaal TfrmBildeInnlegging::MaalMedInitVerdier() {
  TBildeInnleggingMaal maal = m_maal;
  maal.initMediakort = m_initMediakort ? m_initMediakort->XML() : QString();
  maal.initSamlingsobjekt = m_initSamlingsobjekt ? m_initSamlingsobjekt->XML() : QString();
  return maal;
}

// Goes through SettOpp like the full window, so that the person search has its universe here too,
// and then takes away what this mode does not use.
void TfrmBildeInnlegging::SettOppBareOppsett(int mediakortTabellId, const QString& prosessString) {
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = mediakortTabellId;
  SettOpp(maal);
  // Only the set-up and the way out: the file list and the run are not part of this mode.
  m_ui->pnlFilvalg->hide();
  m_ui->pgcFiler->hide();
  // findChildren goes through nested widgets too, so OK and "Avbryt" are switched off with the
  // rest and must be brought back after this loop.
  for (QWidget* w : m_ui->pnlBunn->findChildren<QWidget*>()) {
    w->setEnabled(false);
    w->hide();
  }
  for (QPushButton* b : {m_ui->btnOK, m_ui->btnAvbryt}) {
    b->setEnabled(true);
    b->show();
  }
  m_ui->btnOK->setDefault(true);
  // The set-up of the process string has no cards to start.
  for (TfraBildeInnlegging_InitOppsett** frame : {&m_initMediakort, &m_initSamlingsobjekt}) {
    if (*frame) {
      m_oppsett->Faner()->removeTab(m_oppsett->Faner()->indexOf(*frame));
      delete *frame;
      *frame = nullptr;
    }
  }
  resize(m_oppsett->sizeHint().width() + 40, height());
  if (!prosessString.trimmed().isEmpty()) m_oppsett->LoadFormDataFromXML(prosessString);
}

// Lines are trimmed and blank ones dropped, while duplicates stay: "a.jpg", an empty line and "
// b.jpg " give two files.
QStringList TfrmBildeInnlegging::Filer() const {
  QStringList files;
  for (const QString& line : m_ui->memFilenames->toPlainText().split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) files << line.trimmed();
  return files;
}

void TfrmBildeInnlegging::LeggTilFiler(const QStringList& files) {
  // Appends to what the list holds already. Each line added fires textChanged, which keeps the
  // count up to date.
  for (const QString& f : files) m_ui->memFilenames->appendPlainText(f);
}

QString TfrmBildeInnlegging::LagXMLSkript() { return m_oppsett->LagXMLSkript(); }

void TfrmBildeInnlegging::OppdaterAntall() {
  const int n = int(Filer().size());
  m_ui->lblAntall->setText(QString::number(n));
  // The number field is shown only while the list is empty, as OpprettKortUtenBildefiler requires
  // a typed number only then.
  m_ui->lblTxtAntall->setVisible(n == 0);
  m_ui->txtAntall->setVisible(n == 0);
}

void TfrmBildeInnlegging::VelgBilder() {
  QStringList patterns;
  for (const char* ext : {"jpg", "jpeg", "tif", "tiff", "png", "bmp", "gif", "pcd"})
    patterns << QStringLiteral("*.") + QString::fromLatin1(ext);
  QFileDialog dialog(this, QString(), QString(), QStringLiteral("All (%1)").arg(patterns.join(QLatin1Char(' '))));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ExecModalDialog(dialog) != QDialog::Accepted) return;
  LeggTilFiler(dialog.selectedFiles());
}

void TfrmBildeInnlegging::LeggInnBilder() {
  // One run at a time: m_jobb has room for a single job, and KjoringSlutt asserts that the job
  // ending is that one.
  if (m_jobb) return;
  m_ui->memLastetOpp->clear();
  m_ui->memFeilmeldinger->clear();
  m_ui->txtAntallLastetOpp->setText(QStringLiteral("0"));
  m_ui->txtAntallFeil->setText(QStringLiteral("0"));
  m_ui->txtStatus->clear();
  const QStringList files = Filer();
  // An unreadable date stops the run here, before any file is touched.
  const QString prosess = LagXMLSkript();
  // A range of 0 to 0 would turn the bar into Qt's busy indicator, so an empty list gets 0 to 1.
  m_ui->ProgressBar1->setRange(0, std::max(1, int(files.size())));
  m_ui->ProgressBar1->setValue(0);
  // Lives on the stack of this method, which returns while the job is still working. The job may
  // use it during Forbered but must not keep it.
  Brukarsvar svar(*this);
  const bool fortsett = m_ui->chkFortsettVedFeil->isChecked();
  if (files.isEmpty()) {
    // Nothing to upload: no session is cloned, nothing committed.
    svar.Spor(QStringLiteral("XML-skript: \r\n") + prosess);
    TBildeInnleggingResultat empty;
    OppsummerBildeInnlegging(empty, m_maal, fortsett, svar);
    accept();
    return;
  }
  auto job = std::make_unique<TBildeInnleggingJob>(m_services, files, prosess, MaalMedInitVerdier(), fortsett);
  // On false the unique_ptr frees the job. Nothing has been started and the controls have not been
  // locked.
  if (!job->Forbered(svar)) return;
  // Set before start, since the job's thread calls it.
  job->EtterFil = EtterFil;
  m_jobb = job.release();
  // From here the window owns the job as its parent, until KjoringSlutt hands it to deleteLater.
  m_jobb->setParent(this);
  connect(m_jobb, &TOxaJob::progressChanged, this, [this](qint64 done, qint64 total) {
    // Progress that arrives after KjoringSlutt has cleared m_jobb is dropped, so it cannot
    // overwrite the final figures.
    if (!m_jobb) return;
    m_ui->ProgressBar1->setValue(int(done));
    m_ui->txtStatus->setText(QStringLiteral("%1 av %2").arg(done).arg(total));
    const TBildeInnleggingResultat sofar = m_jobb->Resultat();
    m_ui->txtAntallLastetOpp->setText(QString::number(sofar.antallLastetOpp));
    m_ui->txtAntallFeil->setText(QString::number(sofar.antallFeil));
  });
  connect(m_jobb, &TOxaJob::finished, this,
          [this](TOxaJob* job) { RunHandled([this, job] { KjoringSlutt(static_cast<TBildeInnleggingJob*>(job)); }); });
  // The controls are locked and both signals connected before start, so that even a very short run
  // finds the window ready for its end.
  SettKjorer(true);
  m_jobb->start();
}

// "Avbryt" is left out of the list on purpose, because it is a way to stop a run. The file list
// becomes read-only instead of disabled, so it can still be scrolled.
void TfrmBildeInnlegging::SettKjorer(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->btnLeggInnBilder, m_ui->btnOpprettBilderUtenFiler,
                                                    m_ui->btnVelgBilder, m_ui->btnVelgIngen, m_ui->btnOK, m_oppsett,
                                                    m_ui->chkFortsettVedFeil, m_ui->txtAntall})
    w->setEnabled(!on);
  // The loop has just enabled this button again, but with a current object it must stay off, as
  // SettOpp left it.
  if (!on && !m_maal.gjeldendeObjektId.isEmpty()) m_ui->btnOpprettBilderUtenFiler->setEnabled(false);
  m_ui->memFilenames->setReadOnly(on);
  m_ui->btnStopp->setEnabled(on);
}

void TfrmBildeInnlegging::VisResultat(const TBildeInnleggingResultat& result) {
  // The remaining files replace the list, so pressing "Legg inn bilder!" again goes on with those
  // alone. The change of text also updates the count.
  m_ui->memFilenames->setPlainText(result.gjenstaar.join(QLatin1Char('\n')));
  m_ui->memLastetOpp->setPlainText(result.lastetOpp.join(QLatin1Char('\n')));
  m_ui->memFeilmeldinger->setPlainText(result.feilmeldinger);
  m_ui->txtAntallLastetOpp->setText(QString::number(result.antallLastetOpp));
  m_ui->txtAntallFeil->setText(QString::number(result.antallFeil));
}

void TfrmBildeInnlegging::KjoringSlutt(TBildeInnleggingJob* job) {
  OXA_ASSERT(job == m_jobb);
  // Cleared first, so that Kjorer answers false and reject closes the window normally for whatever
  // follows, including receivers of KjoringFerdig.
  m_jobb = nullptr;
  // Freed once this signal has been handled; its destructor rolls back whatever the work left.
  job->deleteLater();
  const TBildeInnleggingResultat result = job->Resultat();
  // Added before the outcome is looked at, so cards made by a stopped or failed run are reported
  // as well.
  m_nyeKort += result.nyeKort;
  VisResultat(result);
  SettKjorer(false);
  // Read and reset before the signal is emitted, so the wish to close belongs to this run alone.
  const bool lukk = m_lukkEtterJobb;
  m_lukkEtterJobb = false;
  Q_EMIT KjoringFerdig();
  if (lukk) {
    // The user has already asked to leave, so the window closes without a summary. The base class
    // is called directly, as no run is left to stop.
    QDialog::reject();
    return;
  }
  // Raised only after the result is shown and the controls are unlocked. The RunHandled around
  // this handler receives it.
  if (job->result() == TOxaJob::Result::Failed) throw Exception(job->errorText());
  // Files tried out of files given: with 10 files, 3 uploaded and 1 failed, lastetOpp has 3 and
  // gjenstaar the other 7, the failed one included, which gives "Stoppet etter 4 av 10".
  if (job->result() == TOxaJob::Result::Stopped)
    m_ui->txtStatus->setText(QStringLiteral("Stoppet etter %1 av %2")
                                 .arg(result.antallLastetOpp + result.antallFeil)
                                 .arg(result.lastetOpp.size() + result.gjenstaar.size()));
  Brukarsvar svar(*this);
  // The job can still be read here, although deleteLater was called: Qt deletes it when control
  // returns to the event loop that delivered the signal, not in the nested loop of a message box.
  OppsummerBildeInnlegging(result, job->Maal(), job->FortsettVedFeil(), svar);
  if (result.lukk()) accept();
}

void TfrmBildeInnlegging::reject() {
  // Closing while files go up stops the run after the file under way; the window closes then.
  if (m_jobb) {
    // Set before cancel, so that KjoringSlutt finds it however soon the run ends.
    m_lukkEtterJobb = true;
    m_jobb->cancel();
    m_ui->btnStopp->setEnabled(false);
    return;
  }
  QDialog::reject();
}

void TfrmBildeInnlegging::OpprettKortUtenBildefiler() {
  const QString prosess = LagXMLSkript();
  bool ok = false;
  const int antall = m_ui->txtAntall->text().trimmed().toInt(&ok);
  // The number matters only without files. With files in the list an unreadable number is accepted
  // and antall is passed on as 0.
  if (!ok && Filer().isEmpty())
    throw Exception(QStringLiteral("'%1' er ikke et gyldig antall").arg(m_ui->txtAntall->text()));
  const auto wait = TOxaWaitManager::Instance() ? TOxaWaitManager::CreateWait() : nullptr;
  Brukarsvar svar(*this);
  // On the user's job session, so that its commit holds the new cards and nothing of the window's.
  const TBildeInnleggingResultat result = oxa::OpprettKortUtenBildefiler(TakeJobConnection(*m_services), Filer(),
                                                                         antall, prosess, MaalMedInitVerdier(), svar);
  // The keys are kept even when the user broke off. The window then stays open, and a later run
  // adds to the same list.
  m_nyeKort += result.nyeKort;
  if (!result.avbrutt) accept();
}

void TfrmBildeInnlegging::VelgPerson(bool digital) {
  // Copied to a local, so the function given to the search holds the value itself and no pointer
  // to the window.
  const QVariant univers = m_personUnivers;
  TPersonSoekOppsett oppsett = FellesPersonSoek(m_services, [univers] { return univers; });
  oppsett.caption = QStringLiteral("Legg til person til fotoet");
  // A person made by "Ny Person" waits with the window's session for its commit, but is not picked:
  // the photographer picks from the search.
  const TPersonSoekSvar svar = KjorPersonSoek(*m_services, this, oppsett, QString());
  if (!svar.valgt) return;
  m_oppsett->SetPerson(digital, svar.id.toInt(), svar.navn);
}

bool TfrmBildeInnlegging::ShowBildeInnlegging(const std::shared_ptr<IOxaDBServices>& services,
                                              const TBildeInnleggingMaal& maal, QWidget* parent, QStringList* nyeKort) {
  TfrmBildeInnlegging window(services, parent);
  window.SettOpp(maal);
  const bool ok = ExecModalDialog(window) == QDialog::Accepted;
  // Read after the dialog has closed and before the window is destroyed at the end of this method.
  // Closing during a run waits for that run, so its cards are included.
  if (nyeKort) *nyeKort = window.NyeKort();
  return ok;
}

bool TfrmBildeInnlegging::ShowBildeInnlegging(const std::shared_ptr<IOxaDBServices>& services,
                                              TOxaMetaData_Table* samlingsobjektTabell, int relasjon,
                                              const QString& gjeldendeObjektId, TOxaMetaData_Table* mediakortTabell,
                                              QWidget* parent) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(mediakortTabell != nullptr);
  OXA_ASSERT(samlingsobjektTabell == nullptr || relasjon > 0);
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = mediakortTabell->TABELL_ID();
  // Without a collection-object table both the table and the relation become 0, whatever relation
  // was passed, which is the form SettOpp accepts.
  maal.samlingsobjektTabellId = samlingsobjektTabell ? samlingsobjektTabell->TABELL_ID() : 0;
  maal.relasjon = samlingsobjektTabell ? relasjon : 0;
  maal.gjeldendeObjektId = gjeldendeObjektId;
  return ShowBildeInnlegging(services, maal, parent);
}

bool TfrmBildeInnlegging::LeggInnBilderForMediakort(const std::shared_ptr<IOxaDBServices>& services,
                                                    TOxaMetaData_Table* mediakortTabell,
                                                    const QString& gjeldendeObjektId, QWidget* parent) {
  // With null and 0 for the collection object, gjeldendeObjektId is taken as the key of a media
  // card.
  return ShowBildeInnlegging(services, nullptr, 0, gjeldendeObjektId, mediakortTabell, parent);
}

bool TfrmBildeInnlegging::LeggInnBilderForSamlingsobjekt(const std::shared_ptr<IOxaDBServices>& services,
                                                         TOxaMetaData_Table* samlingsobjektTabell,
                                                         const QString& gjeldendeObjektId, QWidget* parent,
                                                         TOxaMetaData_Table* foretrukket) {
  OXA_ASSERT(samlingsobjektTabell != nullptr);
  TOxaMetaData_Table* mediakort = nullptr;
  int relasjon = 0;
  // Fills in both mediakort and relasjon. On false the insertion window is never opened.
  if (!TfrmBildeInnlegging_Forvalg::VelgMediakortType(services, samlingsobjektTabell, mediakort, relasjon, parent,
                                                      foretrukket))
    return false;
  return ShowBildeInnlegging(services, samlingsobjektTabell, relasjon, gjeldendeObjektId, mediakort, parent);
}

bool TfrmBildeInnlegging::RedigerBildeInnleggingOppsett(const std::shared_ptr<IOxaDBServices>& services,
                                                        int mediakortTabellId, QString& prosessString,
                                                        const QString& gjeldende, QWidget* parent) {
  // Assigned first, so the caller has the current string back after "Avbryt", and also if
  // LagXMLSkript raises below, for example on an unreadable date.
  prosessString = gjeldende;
  TfrmBildeInnlegging window(services, parent);
  window.SettOppBareOppsett(mediakortTabellId, gjeldende);
  if (ExecModalDialog(window) != QDialog::Accepted) return false;
  prosessString = window.LagXMLSkript();
  return true;
}

}  // namespace oxa
