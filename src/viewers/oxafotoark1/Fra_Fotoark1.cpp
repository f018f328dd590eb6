/*
 * Shows and edits one photo sheet: its own row, the objects and places linked to it, and its typed
 * values. Loading goes through visKort, which puts the sheet's number into four queries, opens
 * them and then fills the controls with lastKontroller. Edits travel back through the field links,
 * skrivFelt or the grids, and wait in the window's transaction until they are saved. User commands
 * pass through run(), which brings the actions up to date afterwards. ConnectToDatabase has to
 * come before the first sheet, since it opens the lookups and makes the helpers that reports and
 * deletion use.
 */
#include "Fra_Fotoark1.h"

#include "FotoKortFelles.h"
#include "ViewerFelles.h"

#include "ui_Fra_Fotoark1.h"

#include "ErrorRoutine.h"
#include "F_NyGjenstand_Enkel.h"
#include "F_OXA_HTMLPrint.h"
#include "F_StedVelger.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "L1PackageCall.h"
#include "L1SqlNames.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MultiImageViewer.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_PhotoUploading.h"
#include "OXA_SearchDialog.h"
#include "U_BildeInnleggingKjoring.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>

#include <tuple>

namespace oxa {

namespace {

// The data under this type is compared with this process's id written as decimal text. With
// process 4711 only the bytes "4711" match, so a drag from another running instance is refused;
// its objects would not be reachable through gjeldendeDrag here.
const QString kTableObjectsMime = QStringLiteral("application/x-oxa-table-objects-drag");

// Null when there is no current drag object or when it is of another type, so test the result
// before using it.
TOxaTableObjectsDragObject* gjeldendeDrag() {
  return dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current());
}

// The opener is made on first use and handed out by reference, which is what lets
// SetFotoarkRapportfilAapner replace it for the whole process. Until then a report file opens in
// the desktop's own program.
std::function<void(const QString&)>& rapportfilAapner() {
  static std::function<void(const QString&)> aapner = [](const QString& fil) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(fil));
  };
  return aapner;
}

}  // namespace

// Applies to all viewers of the process, not to one window. An empty function turns the opening
// off, because AapneRapportfil tests it before the call.
void SetFotoarkRapportfilAapner(std::function<void(const QString&)> aapner) { rapportfilAapner() = std::move(aapner); }

// The order matters: setupUi makes the widgets that lagDatasett ties to fields and grids, and
// lagDatasett makes the data sets whose signals are connected after it. No query is opened here;
// that waits for ConnectToDatabase and visKort.
TOXAVFotoark1::TOXAVFotoark1(QWidget* parent)
    : TframeObjektMedMediaObjekter(parent, QStringLiteral("OXAVFotoark1")), ui(std::make_unique<Ui::TOXAVFotoark1>()) {
  // The form is laid out as one piece; its sheet fields go beside the thumbnail, the rest under it.
  auto* form = new QWidget(this);
  ui->setupUi(form);
  PlasserFotoSkjema(*this, form, ui->pnlVerktoy, ui->pnlKort, ui->pnlKlient);
  // The keys belong to the viewer wherever the focus is in it.
  for (QAction* a : form->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) addAction(a);
  // Both are inserted just before the delete action, so taking previous first gives the order
  // previous, next, delete.
  ui->tbKnapperad->insertAction(ui->acSlettFotoKort, GotoPrevAction());
  ui->tbKnapperad->insertAction(ui->acSlettFotoKort, GotoNextAction());
  // The multi-image window is reached from here, but not offered to the user.
  ui->btnMultiImageViewer->hide();
  // The interval fields start hidden and are shown by ConnectToDatabase, which is the first to
  // know the table's schema.
  for (QWidget* w :
       std::initializer_list<QWidget*>{ui->lblDateringFra, ui->dteDateringFra, ui->lblDateringTil, ui->dteDateringTil})
    w->hide();

  lagDatasett();
  // The first edit of a field or row changes a data set's state without any command being run, so
  // the save action has to follow these signals as well as run().
  for (db::DataSet* ds : {dsetFotoArk, dsetGjenstandPaaFoto, dsetSteder, dsetFotokortVerdi})
    connect(ds, &db::DataSet::stateChanged, this, [this] { UpdateActions(); });

  connect(ui->acNyttFotokort, &QAction::triggered, this, [this] { run([this] { nyttKort(); }); });
  connect(ui->acNyeFotokort, &QAction::triggered, this, [this] { run([this] { nyeKort(); }); });
  connect(ui->acLagre, &QAction::triggered, this, [this] { run([this] { lagre(); }); });
  // m_key is the key last asked for, so the same sheet is read again. The browser is told
  // afterwards, and not at all if the question or the reading throws.
  connect(ui->acOppfrisk, &QAction::triggered, this, [this] {
    run([this] {
      visKort(m_key, true);
      TellBrowserObjectReadAgain(m_key);
    });
  });
  connect(ui->acSlettFotoKort, &QAction::triggered, this, [this] { run([this] { slettKort(); }); });
  connect(ui->acSideOppsett, &QAction::triggered, this, [this] { run([this] { skrivUt(true); }); });
  connect(ui->acHTMLRapport, &QAction::triggered, this, [this] { run([this] { skrivUt(false); }); });
  connect(ui->acHTMLRapportTilFil, &QAction::triggered, this, [this] { run([this] { rapportTilFil(); }); });
  connect(ui->acVisStedVelger, &QAction::triggered, this, [this] { run([this] { visStedVelger(); }); });
  connect(ui->btnVisStedvelger, &QPushButton::clicked, ui->acVisStedVelger, &QAction::trigger);
  connect(ui->btnNyGjenstand, &QPushButton::clicked, this, [this] { run([this] { nyGjenstand(); }); });
  connect(ui->btnMultiImageViewer, &QPushButton::clicked, this, [this] { run([this] { visBilder(); }); });
  // "Er utført" and "Korrekturlest" checked without a date: today.
  const auto dagensDato = [this](QCheckBox* box, const QString& felt) {
    // Only the user's click: showing a sheet never edits it.
    connect(box, &QCheckBox::clicked, this, [this, felt](bool on) {
      // The flag was written first; a refused flag leaves the date too.
      if (m_laster || !on || !dsetFotoArk->active() || dsetFotoArk->state() == db::DataSetState::Browse) return;
      // A date already present is kept. If the sheet says 3 March, unticking the box and ticking
      // it again leaves 3 March, since unticking returns above without clearing anything.
      if (!dsetFotoArk->fieldByName(felt).isNull()) return;
      run([this, felt] {
        skrivFelt(felt, QDateTime(QDate::currentDate(), QTime(0, 0)));
        // skrivFelt changes the record only; filling the controls again brings the new date onto
        // the form.
        lastKontroller();
      });
    });
  };
  dagensDato(ui->chkRegistrert, QStringLiteral("REGISTRERT_DATO"));
  dagensDato(ui->chkKorr1Lest, QStringLiteral("KORR1_DATO"));

  // Objects dropped from a search window of the object table, on the objects or the values.
  for (widgets::DataGrid* g : {ui->grdGjenstander, ui->grdVerdier}) {
    // In a Qt scroll area the drag events arrive at the viewport, not at the view around it, so
    // the viewport must accept drops and carry the event filter.
    g->view()->setAcceptDrops(true);
    g->view()->viewport()->setAcceptDrops(true);
    g->view()->viewport()->installEventFilter(this);
  }
  UpdateActions();
}

TOXAVFotoark1::~TOXAVFotoark1() = default;

QAction* TOXAVFotoark1::ActionLagre() const { return ui->acLagre; }
QAction* TOXAVFotoark1::ActionOppfrisk() const { return ui->acOppfrisk; }
QAction* TOXAVFotoark1::ActionSlett() const { return ui->acSlettFotoKort; }
QAction* TOXAVFotoark1::ActionNytt() const { return ui->acNyttFotokort; }
QAction* TOXAVFotoark1::ActionNye() const { return ui->acNyeFotokort; }
QAction* TOXAVFotoark1::ActionForhaandsvisning() const { return ui->acSideOppsett; }
QAction* TOXAVFotoark1::ActionSkrivUt() const { return ui->acHTMLRapport; }
QAction* TOXAVFotoark1::ActionRapportTilFil() const { return ui->acHTMLRapportTilFil; }

// The common way in for the form's commands. The actions are worked out again after each one,
// because a command may have changed the sheet shown or started or ended unsaved work.
void TOXAVFotoark1::run(const std::function<void()>& command) {
  RunHandled(command);
  UpdateActions();
}

// Makes the data sets and ties them to controls, grids and navigators. Four of them depend on a
// sheet number that visKort sets, while the two lookups take no variable and are opened by
// ConnectToDatabase. Runs once, from the constructor, before there is a sheet.
void TOXAVFotoark1::lagDatasett() {
  const auto lag = [this](const QString& navn, const QString& sql, const QString& tabell = {}) {
    return LagFotoDataSet(this, navn, sql, tabell);
  };
  dsetFotoArk = lag(QStringLiteral("dsetFotoArk"),
                    QStringLiteral("select fotoark.* from fotoark where fotoark_id=:fotoark_id"),
                    QStringLiteral("fotoark"));
  dsetFotoArk->declareVariable(QStringLiteral("fotoark_id"), db::DataType::Integer);
  // The rows belong to the link table; the columns from GJENSTAND and SAMLING are joined in for
  // display. The left join keeps an object without a collection in the list with an empty SAMLING,
  // where an inner join would drop it.
  dsetGjenstandPaaFoto = lag(
      QStringLiteral("dsetGjenstandPaaFoto"),
      QStringLiteral("SELECT GJENSTAND_PAA_FOTO.fotoark_ID, GJENSTAND_PAA_FOTO.gjenstand_id, GJENSTAND.museumsnr, "
                     "gjenstand.unr, GJENSTAND.GJENSTAND, GJENSTAND.aksesjonsnr, SAMLING.navn AS SAMLING "
                     "FROM GJENSTAND_PAA_FOTO JOIN GJENSTAND ON GJENSTAND_PAA_FOTO.GJENSTAND_ID=GJENSTAND.GJENSTAND_ID "
                     "LEFT JOIN SAMLING ON GJENSTAND.SAMLING_ID = SAMLING.SAMLING_ID "
                     "WHERE GJENSTAND_PAA_FOTO.fotoark_id = :fotoark_id ORDER BY GJENSTAND.museumsnr, gjenstand.unr"),
      QStringLiteral("gjenstand_paa_foto"));
  dsetGjenstandPaaFoto->setReadBuffer(500);
  dsetSteder = lag(QStringLiteral("dsetSteder"),
                   QStringLiteral("select fotoark_sted.fotoark_id, fotoark_sted.sted_id, sted.nasjon, sted.fylke, "
                                  "sted.kommune, sted.gaardsnavn, sted.gnr, sted.bnr, sted.lokalitet, sted.omraade, "
                                  "sted.prestegjeld, sted.adresse from fotoark_sted join sted on "
                                  "fotoark_sted.sted_id=sted.sted_id where fotoark_sted.fotoark_id=:fotoark_id "
                                  "order by sted.nasjon, sted.fylke, sted.kommune, sted.lokalitet"),
                   QStringLiteral("fotoark_sted"));
  for (db::DataSet* ds : {dsetGjenstandPaaFoto, dsetSteder})
    ds->declareVariable(QStringLiteral("fotoark_id"), db::DataType::Integer);
  dsetFotokortVerdi = lag(QStringLiteral("dsetFotokortVerdi"),
                          QStringLiteral("SELECT t.* from fotokort_verdi t where fotokort_id = :fotokort_id "
                                         "order by t.fotokort_verdi_id"),
                          QStringLiteral("fotokort_verdi"));
  // This table calls the sheet's key fotokort_id, but the number is the same: visKort gives the
  // one nr to both names, and a new row takes it from GetFotoarkID().
  dsetFotokortVerdi->declareVariable(QStringLiteral("fotokort_id"), db::DataType::Integer);
  dsetFotokortVerdi->setReadBuffer(500);
  dsetFotokortVerdi->setSequenceField(QStringLiteral("FOTOKORT_VERDI_ID"), QStringLiteral("fotokort_verdi_id_seq"));
  // A value made in the grid belongs to the sheet shown.
  dsetFotokortVerdi->hooks().onNewRecord = [this](db::DataSet& d) {
    d.fieldByName(QStringLiteral("FOTOKORT_ID")).setValue(GetFotoarkID());
  };
  dsetVerditype = lag(QStringLiteral("dsetVerditype"),
                      QStringLiteral("select verditype_id, navn, beskrivelse_kort from verditype order by navn"));
  dsetBruker = lag(QStringLiteral("dsetBruker"), QStringLiteral("select Bruker_ID, Navn from bruker order by navn"));

  m_links = new TOxaFieldLinks(dsetFotoArk, this);
  m_links->link(ui->edtFotoarkID, QStringLiteral("FOTOARK_ID"));
  m_links->link(ui->edtTittel, QStringLiteral("TITTEL"));
  m_links->link(ui->edtFilmnr, QStringLiteral("FILMNR"));
  m_links->link(ui->edtFilnavn, QStringLiteral("FILNAVN"));
  m_links->link(ui->chkWebpubliseres, QStringLiteral("KAN_WEBPUBLISERES"));
  m_links->link(ui->chkRegistrert, QStringLiteral("REGISTRERT"));
  m_links->link(ui->dteRegistrertDato, QStringLiteral("REGISTRERT_DATO"));
  m_links->link(ui->chkKorr1Lest, QStringLiteral("KORR1_LEST"));
  m_links->link(ui->dteKorr1Dato, QStringLiteral("KORR1_DATO"));
  m_links->link(ui->memMotivbeskrivelse, QStringLiteral("MOTIVBESKRIVELSE"));
  m_links->link(ui->memUtfyllendeInfo, QStringLiteral("UTFYLLENDE_INFO"));
  m_links->link(ui->edtDateringDato, QStringLiteral("DATERING_DATO"));
  m_links->link(ui->edtDateringPeriode, QStringLiteral("DATERING_PERIODE"));
  m_links->link(ui->edtDateringKomm, QStringLiteral("DATERING_KOMM"));
  m_links->link(ui->dteDateringFra, QStringLiteral("DATERING_FRA"));
  m_links->link(ui->dteDateringTil, QStringLiteral("DATERING_TIL"));
  m_links->link(ui->edtRute, QStringLiteral("RUTE"));
  m_links->link(ui->edtBilag, QStringLiteral("BILAG"));
  m_links->link(ui->edtRetningSettFra, QStringLiteral("RETNING_SETT_FRA"));
  m_links->link(ui->edtRetningSettMot, QStringLiteral("RETNING_SETT_MOT"));
  // These two columns hold a user's number while the box shows the name, so they go through
  // bindChoice rather than the plain field links.
  bindChoice(ui->cboRegistrertAv, QStringLiteral("REGISTRERT_AV"));
  bindChoice(ui->cboKorr1Av, QStringLiteral("KORR1_AV"));

  using widgets::GridColumnKind;
  const auto kolonne = [](widgets::DataGrid* g, const QString& felt, const QString& tekst,
                          GridColumnKind kind = GridColumnKind::Text, int bredde = 0) {
    const int k = g->addColumn(kind, felt);
    g->setColumnCaption(k, tekst);
    if (bredde > 0) g->setColumnWidth(k, bredde);
  };
  ui->grdGjenstander->setDataSet(dsetGjenstandPaaFoto);
  const std::tuple<const char*, const char*, int> gjenstander[] = {{"MUSEUMSNR", "Museumsnr", 110},
                                                                   {"UNR", "UNr", 50},
                                                                   {"GJENSTAND", "Gjenstand", 200},
                                                                   {"AKSESJONSNR", "Aksesjonsnr", 110},
                                                                   {"SAMLING", "Samling", 220}};
  for (const auto& [felt, tekst, bredde] : gjenstander)
    kolonne(ui->grdGjenstander, QString::fromLatin1(felt), QString::fromUtf8(tekst), GridColumnKind::Text, bredde);
  ui->grdSteder->setDataSet(dsetSteder);
  const std::pair<const char*, const char*> steder[] = {
      {"NASJON", "Nasjon"},        {"FYLKE", "Fylke"},    {"KOMMUNE", "Kommune"},
      {"GAARDSNAVN", "Gårdsnavn"}, {"GNR", "G.Nr"},       {"BNR", "B.Nr"},
      {"LOKALITET", "Lokalitet"},  {"OMRAADE", "Område"}, {"PRESTEGJELD", "Prestegjeld"},
      {"ADRESSE", "Adresse"}};
  // The captions hold letters outside ASCII, as in "Gårdsnavn" and "Område", and must be read as
  // UTF-8; as Latin-1 each such letter would become two wrong ones. The field names are plain
  // ASCII.
  for (const auto& [felt, tekst] : steder) kolonne(ui->grdSteder, QString::fromLatin1(felt), QString::fromUtf8(tekst));
  ui->grdVerdier->setDataSet(dsetFotokortVerdi);
  // Verditypenavn is not a column of the query. ConnectToDatabase adds it as a lookup field, under
  // exactly this name, before the values are first opened.
  kolonne(ui->grdVerdier, QStringLiteral("Verditypenavn"), QStringLiteral("Type verdi"), GridColumnKind::Lookup, 180);
  kolonne(ui->grdVerdier, QStringLiteral("VERDI"), QStringLiteral("Verdi"), GridColumnKind::Text, 360);
  ui->grdVerdier->setEditable(true);

  // The navigators' own buttons are sent through run() too, so they report and update the actions
  // like the other commands. KastOmRegistrertFraFoer gets the error first and may throw one of its
  // own; if it returns, the error at hand goes on unchanged.
  const auto navigator = [this](widgets::DataNavigator* nav, db::DataSet* ds,
                                QList<widgets::DataNavigator::Button> knapper) {
    nav->setDataSet(ds);
    nav->setVisibleButtons(knapper);
    nav->setRunner([this](const std::function<void()>& command) {
      run([&command] {
        try {
          RunWithRefusalInWords(command);
        } catch (const std::exception& e) {
          KastOmRegistrertFraFoer(e);
          throw;
        }
      });
    });
  };
  using B = widgets::DataNavigator;
  // Objects and places have no insert button, because a new link needs an existing object or
  // place: it comes from a drop, the search dialog or the place picker. Values have no such source
  // and are typed straight into the grid.
  navigator(ui->navGjenstander, dsetGjenstandPaaFoto, {B::Delete, B::Refresh});
  navigator(ui->navSteder, dsetSteder, {B::Delete, B::Refresh});
  navigator(ui->navVerdier, dsetFotokortVerdi, {B::Insert, B::Delete, B::Post, B::Cancel, B::Refresh});
}

// Ties a box to a field in both directions: a loader for lastKontroller to call, and a handler for
// the user's choice. The loader looks the stored number up among the item data. A null field, or a
// number that is not in the list, gives index -1 and an empty box.
void TOXAVFotoark1::bindChoice(QComboBox* combo, const QString& field) {
  m_lastere.push_back([this, combo, field] {
    const bool aapen = dsetFotoArk->active() && !dsetFotoArk->isEmpty();
    const db::Field* f = aapen ? &dsetFotoArk->fieldByName(field) : nullptr;
    combo->setCurrentIndex(f && !f->isNull() ? combo->findData(f->value().toLongLong()) : -1);
    combo->setEnabled(aapen);
  });
  // activated comes from the user's choice and not from setCurrentIndex, so filling the box never
  // writes to the record. A refused write is reported here, and the box then goes back to the
  // stored value.
  connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
    try {
      skrivFelt(field, combo->itemData(index));
    } catch (const std::exception& e) {
      ReportError(e);
      lastKontroller();
    }
    UpdateActions();
  });
}

// Without an open record this does nothing. The first write takes the data set from Browse to
// editing, and later writes go on in the same edit. The controls are left alone, so a caller whose
// value did not come from the control itself must call lastKontroller afterwards.
void TOXAVFotoark1::skrivFelt(const QString& field, const QVariant& value) {
  if (!dsetFotoArk->active() || dsetFotoArk->isEmpty()) return;
  // An edit locks the row; a refusal leaves the record as it was.
  RunWithRefusalInWords([&] {
    if (dsetFotoArk->state() == db::DataSetState::Browse) dsetFotoArk->edit();
    dsetFotoArk->fieldByName(field).setValue(value);
  });
}

// Fills the linked fields and then the boxes from bindChoice. m_laster is true meanwhile, so that
// the date handler in the constructor leaves the record alone while the boxes are being set.
void TOXAVFotoark1::lastKontroller() {
  m_laster = true;
  m_links->load();
  for (const auto& laster : m_lastere) laster();
  m_laster = false;
}

void TOXAVFotoark1::SessionReconnected() {
  TframeObjektMedMediaObjekter::SessionReconnected();
  // The data sets have given up what was typed before the loss and read the server's rows.
  lastKontroller();
  UpdateActions();
}

void TOXAVFotoark1::ConnectToDatabase() {
  OXA_ASSERT(MetaTable() != nullptr);
  TframeObjektMedMediaObjekter::ConnectToDatabase();
  const auto services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  // The constructor gave the data sets no session, so it must be in place once the base class has
  // connected. Checked here, before the lookups below are opened.
  OXA_ASSERT(dsetFotoArk->session() != nullptr);
  if (auto* plain = findChild<QToolBar*>(QStringLiteral("ControlBar"))) plain->hide();

  // The schema whose sheets carry a dating interval is a setting.
  const QString intervall = ViewerInnstilling(*services, QStringLiteral("FotoarkDateringsintervallSkjema"),
                                              QStringLiteral("OXA_FOTOARK"));
  // Compared without regard to case, so a setting of "oxa_fotoark" matches the schema OXA_FOTOARK.
  // An empty setting matches no schema and keeps the interval fields hidden.
  m_dateringsintervall = !intervall.isEmpty() && intervall.compare(MetaTable()->SKJEMA(), Qt::CaseInsensitive) == 0;
  for (QWidget* w :
       std::initializer_list<QWidget*>{ui->lblDateringFra, ui->dteDateringFra, ui->lblDateringTil, ui->dteDateringTil})
    w->setVisible(m_dateringsintervall);

  // Made at the first connection and kept by later ones; without the tests a second call would
  // build another media group in the same panel.
  if (!m_pakke) m_pakke = std::make_shared<TFotoPakkeWrapper>(services, MetaTable());
  if (!m_mediagrupper)
    m_mediagrupper = LagMediaGruppeEnhetForMediakort(ui->pnlMediaGruppe, services, MetaTable(), this);

  // The lookups, read once.
  for (db::DataSet* ds : {dsetVerditype, dsetBruker}) {
    // Closing first makes a repeated connection read the lists afresh. All rows are fetched at
    // once, since the user list is walked twice below.
    ds->close();
    ds->open();
    ds->fetchAll();
  }
  // Shows the NAVN of the type whose VERDITYPE_ID equals that of the row. The test keeps a second
  // connection from adding the field again.
  if (!dsetFotokortVerdi->findField(QStringLiteral("Verditypenavn")))
    dsetFotokortVerdi->addLookupField(QStringLiteral("Verditypenavn"), QStringLiteral("VERDITYPE_ID"), dsetVerditype,
                                      QStringLiteral("VERDITYPE_ID"), QStringLiteral("NAVN"));
  for (QComboBox* combo : {ui->cboRegistrertAv, ui->cboKorr1Av}) {
    combo->clear();
    // Both boxes are filled from the same data set, so it must be rewound for each: after the
    // first box it stands at the end, and the second would stay empty. The item data is the
    // BRUKER_ID that the loaders in bindChoice search for.
    for (dsetBruker->first(); !dsetBruker->eof(); dsetBruker->next())
      combo->addItem(dsetBruker->fieldByName(QStringLiteral("NAVN")).asString(),
                     dsetBruker->fieldByName(QStringLiteral("BRUKER_ID")).asInteger());
  }
  // Clearing the boxes also lost their selection, so the controls are filled again from the
  // record, if there is one.
  lastKontroller();
  UpdateActions();
}

// Answers 0 when no sheet is shown, whether nothing has been opened yet or the key asked for
// matched no row. The commands that need a sheet test for this before they start.
qint64 TOXAVFotoark1::GetFotoarkID() const {
  if (!dsetFotoArk->active() || dsetFotoArk->isEmpty()) return 0;
  return dsetFotoArk->fieldByName(QStringLiteral("FOTOARK_ID")).asInteger();
}

// No sheet gives an empty string, not "0"; sheet 125 gives "125".
void TOXAVFotoark1::GetCurrentObjectID(QString& id) {
  const qint64 n = GetFotoarkID();
  id = n == 0 ? QString() : QString::number(n);
}

void TOXAVFotoark1::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) { visKort(key, true); }

QString TOXAVFotoark1::SaveQuestion() const {
  return QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på fotokortet?");
}

// The key "125" gives nr 125 for all four queries. An empty key gives the sheet query a null and
// the others 0; text that is not a number gives 0 everywhere. Pass false for spoersmaal only when
// unsaved work has already been dealt with, as lagNyttKort and slettKort do.
void TOXAVFotoark1::visKort(const QString& key, bool spoersmaal) {
  OXA_ASSERT(GetDBServices() != nullptr);
  // Has to come before the data sets are closed, while there are still edits to save. The wait
  // cursor is made after it, so that the question is not asked under that cursor.
  if (spoersmaal) AskSaveIfModified();
  bool ok = false;
  const qint64 id = key.toLongLong(&ok);
  const qint64 nr = ok ? id : 0;
  auto vent = TL1WaitCursor::CreateProcess();
  dsetFotoArk->close();
  dsetFotoArk->setVariable(QStringLiteral("fotoark_id"), key.isEmpty() ? QVariant() : QVariant(nr));
  dsetFotoArk->open();
  // Remembered only when the sheet query has opened; if that throws, m_key still names the sheet
  // before.
  m_key = key;
  for (db::DataSet* ds : {dsetGjenstandPaaFoto, dsetSteder}) {
    ds->close();
    ds->setVariable(QStringLiteral("fotoark_id"), nr);
    ds->open();
  }
  dsetGjenstandPaaFoto->fieldByName(QStringLiteral("FOTOARK_ID")).setRequired(false);
  // The value types are read again with each sheet, before the values are opened, so that a type
  // added in the meantime gets its name in the grid.
  dsetVerditype->refresh();
  dsetFotokortVerdi->close();
  dsetFotokortVerdi->setVariable(QStringLiteral("fotokort_id"), nr);
  dsetFotokortVerdi->open();
  for (const char* felt : {"FOTOKORT_ID", "VERDI", "VERDITYPE_ID"})
    dsetFotokortVerdi->fieldByName(QString::fromLatin1(felt)).setRequired(true);

  OXA_ASSERT(MetaTable() != nullptr);
  // The unit stored on the sheet comes first. When that gives 0, the unit is looked up by the
  // sheet's number together with the table's id, since the number alone could belong to a row of
  // another table. The fallback of -1 is turned into 0 below, which stands for no unit.
  qint64 enhet = dsetFotoArk->isEmpty() ? 0
                                        : dsetFotoArk->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asInteger();
  if (enhet == 0)
    enhet = GetDBServices()->SelectInteger(
        QStringLiteral("SELECT MEDIAGRUPPE_ENHETS_ID FROM FELLES__ORIGINAL_KILDE WHERE RAD_ID_BESKRIVELSE=%1 "
                       "AND TABELL_ID_BESKRIVELSE=%2")
            .arg(nr)
            .arg(MetaTable()->TABELL_ID()),
        -1);
  ShowMediagruppeThumbnail(enhet > 0 ? enhet : 0);
  lastKontroller();
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(QString::number(nr));
  UpdateActions();
}

void TOXAVFotoark1::SaveChanges() { SavePendingWork(); }

void TOXAVFotoark1::lagre() {
  LagreFotoKort(*this, [this] { lastKontroller(); });
}

// Saving depends on pending work, not on a sheet being shown, so work left after a sheet has gone
// can still be saved. The constructor calls this before there are any services or open data sets,
// and everything is then disabled.
void TOXAVFotoark1::UpdateActions() {
  const bool vist = GetFotoarkID() > 0;
  const auto services = GetDBServices();
  ui->acLagre->setEnabled(services && SaveHasWork(*services, this));
  ui->acOppfrisk->setEnabled(vist);
  ui->acSlettFotoKort->setEnabled(vist);
  for (QWidget* w : std::initializer_list<QWidget*>{ui->btnNyGjenstand, ui->btnVisStedvelger, ui->navVerdier})
    w->setEnabled(vist);
}

// lagNyttKort ends by showing the new sheet, so the date is written to that one and not to the
// sheet shown before. The row is already saved by then; the date is an ordinary edit that still
// waits to be saved.
void TOXAVFotoark1::nyttKort() {
  MakeNewObject([this] { lagNyttKort(); });
  skrivFelt(QStringLiteral("REGISTRERT_DATO"), QDateTime(QDate::currentDate(), QTime(0, 0)));
  lastKontroller();
  ui->pgcHoved->setCurrentWidget(ui->tabKlassifikasjon);
  ui->edtTittel->setFocus();
}

void TOXAVFotoark1::lagNyttKort() {
  const auto services = GetDBServices();
  OXA_ASSERT(MetaTable() != nullptr);
  const QString tabell = MetaTable()->GetFullName();
  qint64 id = 0;
  {
    // The block ends the wait cursor and the server object before visKort, which makes a cursor of
    // its own.
    auto vent = TL1WaitCursor::CreateProcess();
    TMediaServer server;
    server.SetDBServices(services);
    id = server.OPPRETT_NYTT_KORT(MetaTable()->TABELL_ID(), QVariant(), QVariant()).toLongLong();
    OXA_ASSERT_MSG(id != 0, QStringLiteral("OPPRETT_NYTT_KORT ga ikke noe fotokort"));
    // Finds the user whose oracle_ID is the name of the database login in capitals. With no such
    // user the answer is -1, and REGISTRERT_AV stays as the server made it.
    const int bruker =
        services->SelectInteger(QStringLiteral("select bruker_ID from bruker where oracle_ID=upper(session_user)"), -1);
    if (bruker != -1) {
      // A table name cannot be bound as a variable, so it is checked to be a qualified name before
      // it goes into the text. The other two arguments are numbers.
      OXA_ASSERT(IsQualifiedSqlName(tabell));
      services->ExecuteSQL(
          QStringLiteral("UPDATE %1 SET REGISTRERT_AV=%2 WHERE FOTOARK_ID=%3").arg(tabell).arg(bruker).arg(id));
    }
    // A sheet is made whole or not at all (the caller undoes a failure).
    SaveChanges();
  }
  // No question here: SaveChanges has just taken care of what was pending.
  visKort(QString::number(id), false);
}

void TOXAVFotoark1::nyeKort() {
  AskSaveIfModified();
  NyeFotoKort(*this);
}

void TOXAVFotoark1::RefreshObject() {
  TframeObjektMedMediaObjekter::RefreshObject();
  // The multi-image window, when open, shows the sheet's pictures as they are now.
  if (m_bilder && m_bilder->Window()) {
    QString key;
    GetCurrentObjectID(key);
    m_bilder->ShowObject(key);
  }
}

// The id is taken before the deletion, while the record is still open. Afterwards a deleted sheet
// is replaced by the empty key, which shows no sheet, and one that was kept is read again by
// m_key. Neither asks about saving, as the deletion has already put that question.
void TOXAVFotoark1::slettKort() {
  const qint64 id = GetFotoarkID();
  OXA_ASSERT(id > 0);
  // The sheet goes in a transaction of its own: what else the window held is asked about first.
  SlettFotoKort(
      [&] {
        return DeleteInOwnTransaction(SaveQuestion(),
                                      QStringLiteral("Er du sikker på at du ønsker å slette dette fotokortet?"),
                                      [&] { m_pakke->FjernArkivkort(id); });
      },
      [this](bool slettet) { visKort(slettet ? QString() : m_key, false); });
}

// Shared by printing, preview and the report to file. With no sheet shown it throws before the
// package is called.
QString TOXAVFotoark1::RapportHtml() {
  const qint64 id = GetFotoarkID();
  if (id <= 0) throw Exception(QStringLiteral("Ingen fotokort er vist."));
  OXA_ASSERT(m_pakke != nullptr);
  QString html;
  auto vent = TL1WaitCursor::CreateProcess();
  m_pakke->FotoarkRappHtml(id, html);
  return html;
}

void TOXAVFotoark1::skrivUt(bool forhaandsvisning) {
  const QString html = RapportHtml();
  auto args = CreateHTMLPrintArgs();
  args->SetHTML(html);
  // Print and preview get the same settings, landscape and pages 1 to 2, so the preview matches
  // the paper; only the last call differs.
  args->SetOrientation(QPageLayout::Landscape);
  args->SetFromPage(1);
  args->SetToPage(2);
  args->SetTopMargin(1.0);
  if (forhaandsvisning) HTMLPrintPreview(args);
  else HTMLPrint(args);
}

// An empty answer means that the user cancelled. A name typed without an ending gets the default
// one, so "rapport" becomes "rapport.html".
QString TOXAVFotoark1::VelgRapportfil() {
  QFileDialog dialog(window(), QStringLiteral("Rapport til fil"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilter(QStringLiteral("HTML (*.html *.htm)"));
  dialog.setDefaultSuffix(QStringLiteral("html"));
  if (ExecModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void TOXAVFotoark1::AapneRapportfil(const QString& fil) {
  if (rapportfilAapner()) rapportfilAapner()(fil);
}

void TOXAVFotoark1::rapportTilFil() {
  // The report is made before a file is chosen, so a failing report neither asks for a name nor
  // empties an existing file.
  const QString html = RapportHtml();
  const QString fil = VelgRapportfil();
  if (fil.isEmpty()) return;
  QFile ut(fil);
  if (!ut.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Kan ikke skrive til filen %1: %2").arg(fil, ut.errorString()));
  const QByteArray data = html.toUtf8();
  // The count is in bytes of UTF-8, not characters: "å" is one character but two bytes. The flush
  // pushes buffered data out here, so that a full disk is noticed and told instead of passing
  // unseen at the close.
  if (ut.write(data) != data.size() || !ut.flush())
    throw Exception(QStringLiteral("Kan ikke skrive til filen %1: %2").arg(fil, ut.errorString()));
  // Closed before the opener is called, so that the other program does not meet a file still held
  // open for writing.
  ut.close();
  AapneRapportfil(fil);
}

// ---- Objects on the photo --------------------------------------------------------------------------

bool TOXAVFotoark1::godtarDrag() const {
  // Needs a drag of table objects, a sheet to link them to, and a source table named GJENSTAND.
  // The name is compared without schema and without regard to case.
  TOxaTableObjectsDragObject* drag = gjeldendeDrag();
  if (!drag || GetFotoarkID() <= 0) return false;
  TOxaMetaData_Table* kilde = drag->GetSourceTable();
  return kilde && kilde->GetNameWithoutSchema().compare(QLatin1String("GJENSTAND"), Qt::CaseInsensitive) == 0;
}

// Takes over drag and drop for the two grids; answering true keeps the event from the viewport's
// own handling, also when the drag is refused. Other events and other objects go on to the base
// class.
bool TOXAVFotoark1::eventFilter(QObject* watched, QEvent* event) {
  const bool grid = watched == ui->grdGjenstander->view()->viewport() || watched == ui->grdVerdier->view()->viewport();
  if (!grid) return TframeObjektMedMediaObjekter::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* e = static_cast<QDragMoveEvent*>(event);
      const bool fraOss = e->mimeData()->data(kTableObjectsMime) ==
                          QByteArray::number(QCoreApplication::applicationPid());
      if (fraOss && godtarDrag()) e->acceptProposedAction();
      else e->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const bool fraOss = e->mimeData()->data(kTableObjectsMime) ==
                          QByteArray::number(QCoreApplication::applicationPid());
      if (!fraOss || !godtarDrag()) {
        e->ignore();
        return true;
      }
      e->acceptProposedAction();
      // Copied now, because the drag object may be gone by the time the queued question is asked.
      const QStringList ider = *gjeldendeDrag()->GetObjectIDs();
      // The question comes after the drag has ended, not inside the platform's drag.
      QMetaObject::invokeMethod(
          this,
          [this, ider] {
            // The queued call comes from the event loop, outside any command, so it needs its own
            // run() to have a refusal handled and the actions updated.
            run([this, ider] {
              const QString spoersmaal =
                  ider.size() == 1
                      ? QStringLiteral("Er du sikker på at du ønsker å legge til denne gjenstanden?")
                      : QStringLiteral("Er du sikker på at du ønsker å legge til de %1 gjenstandene?").arg(ider.size());
              if (ConfirmYesNoCancel(spoersmaal)) LeggTilGjenstander(ider);
            });
          },
          Qt::QueuedConnection);
      return true;
    }
    default: return TframeObjektMedMediaObjekter::eventFilter(watched, event);
  }
}

void TOXAVFotoark1::LeggTilGjenstander(const QStringList& ider) {
  const qint64 kort = GetFotoarkID();
  OXA_ASSERT(kort >= 1);
  const auto services = GetDBServices();
  // All or none: a failing object undoes the ones before it, and the rest stays pending.
  try {
    PickIntoRows(
        [&] {
          for (const QString& tekst : ider) {
            // An id that is not a positive number stops the whole batch: with "12" and "x", the
            // link to 12 made just before is undone together with the rest.
            bool ok = false;
            const qint64 gjenstand = tekst.toLongLong(&ok);
            if (!ok || gjenstand <= 0) throw Exception(QStringLiteral("Ugyldig gjenstand: ") + tekst);
            db::Query insert(MustGetDBSession(services.get()));
            insert.setSql(QStringLiteral(
                "INSERT INTO GJENSTAND_PAA_FOTO ( FOTOARK_ID, GJENSTAND_ID) VALUES (:kort, :gjenstand)"));
            insert.declareVariable(QStringLiteral("kort"), db::DataType::Integer);
            insert.declareVariable(QStringLiteral("gjenstand"), db::DataType::Integer);
            insert.setVariable(QStringLiteral("kort"), kort);
            insert.setVariable(QStringLiteral("gjenstand"), gjenstand);
            RunWithRefusalInWords([&] { insert.execute(); });
          }
        },
        {dsetGjenstandPaaFoto},
        [&] {
          // Gives each id as text beside a readable name made of museum number and object name.
          // concat_ws leaves out a null part, so an object without a museum number gets just its
          // name.
          return LinksTo(QStringLiteral("gjenstanden"),
                         QStringLiteral(
                             "select gjenstand_id::text, concat_ws(' ', museumsnr, gjenstand) from GJENSTAND "
                             "where gjenstand_id in (%1)"),
                         ider);
        });
  } catch (const std::exception& e) {
    KastOmRegistrertFraFoer(e);
    throw;
  }
}

void TOXAVFotoark1::leggTilGjenstand(qint64 id) {
  // A key that is missing or not a number reaches this point as 0 from toLongLong, and is stopped
  // before a row is begun.
  if (id <= 0) throw Exception(QStringLiteral("Fant ikke Gjenstands_ID"));
  PostFotoRad(dsetGjenstandPaaFoto, [&] {
    dsetGjenstandPaaFoto->fieldByName(QStringLiteral("FOTOARK_ID")).setValue(GetFotoarkID());
    dsetGjenstandPaaFoto->fieldByName(QStringLiteral("GJENSTAND_ID")).setValue(id);
  });
}

void TOXAVFotoark1::nyGjenstand() {
  OXA_ASSERT(GetFotoarkID() > 0);
  // There are two ways to an object. Picking an existing one makes Execute answer true, and its
  // key is linked. The extra button inserts a new object, keeps its id in nyID and closes the
  // search with daCancel, so the last line of the method links it instead.
  const auto services = GetDBServices();
  TOxaSearchDialog search(window());
  search.SetSession(MustGetDBSession(services.get()));
  search.SetCaption(QStringLiteral("Legge til gjenstand tilknyttet fotografiet/fotoarket"));
  search.SetSearchTextLabel(QStringLiteral("Søke&tekst (museumsnr)"));
  search.SetKeyField(QStringLiteral("GJENSTAND_ID"));
  search.Headers = {{QStringLiteral("MUSEUMSNR"), QStringLiteral("Museumsnr")},
                    {QStringLiteral("GJENSTAND"), QStringLiteral("Gjenstand")}};
  search.AutoSearch = false;
  search.SetAutoReturn(false);
  search.SetMultiSelect(false);
  search.SetSearchText(QString());
  // The typed text is bound; the user's own wildcards stay wildcards.
  search.OnQueryRequest = [](QString& text, QString& sql, QVariantMap& binds) {
    // An empty search lists all objects. Otherwise both sides are in capitals and the text may
    // stand anywhere in the number: "b12" is bound as "%B12%" and finds "AB123".
    if (text.isEmpty()) {
      sql = QStringLiteral("SELECT GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND from gjenstand ORDER BY museumsnr, UNr");
      return;
    }
    sql = QStringLiteral("SELECT GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND from gjenstand  WHERE Upper(MUSEUMSNR) LIKE "
                         ":tekst ORDER BY museumsnr, UNr");
    binds.insert(QStringLiteral("tekst"), QString(QLatin1Char('%') + text.toUpper() + QLatin1Char('%')));
  };
  qint64 nyID = 0;
  TOxaSearchDialogCustomButton* ny = search.AddCustomButton();
  ny->SetCaption(QStringLiteral("Ny Gjenstand"));
  search.OnCustomButtonClick = [&](TOxaSearchDialog* sender, TOxaSearchDialogCustomButton*,
                                   TOxaSearchDialogAction& action) {
    // What the user searched for without finding it is offered as the new object's museum number.
    QString museumsnr = sender->SearchText();
    QString unr;
    QString navn;
    if (!TfrmNyGjenstand_Enkel::Execute(museumsnr, unr, navn, sender->Window())) {
      // Giving up the small dialog inserts nothing and leaves nyID at 0, so nothing is linked
      // afterwards.
      action = daNone;
      return;
    }
    auto* oracle = dynamic_cast<IOxaOracleDBServices*>(services.get());
    OXA_ASSERT(oracle != nullptr);
    // The sequence is taken from the schema of the sheet's table: OXA_FOTOARK gives
    // OXA_FOTOARK.GJENSTAND_ID_SEQ. The number is fetched before the insert because the link needs
    // it too.
    const QString sekvens = MetaTable()->SKJEMA() + QStringLiteral(".GJENSTAND_ID_SEQ");
    OXA_ASSERT(IsQualifiedSqlName(sekvens));
    const qint64 id = oracle->GetNextSequenceValue(sekvens);
    // In the window's transaction: saved with the sheet that shows it.
    db::Query insert(MustGetDBSession(services.get()));
    insert.setSql(QStringLiteral("INSERT INTO GJENSTAND (GJENSTAND_ID, MUSEUMSNR, UNr, GJENSTAND) "
                                 "VALUES (:id, :museumsnr, :unr, :gjenstand)"));
    insert.declareVariable(QStringLiteral("id"), db::DataType::Integer);
    insert.declareVariable(QStringLiteral("museumsnr"), db::DataType::Text);
    insert.declareVariable(QStringLiteral("unr"), db::DataType::Text);
    insert.declareVariable(QStringLiteral("gjenstand"), db::DataType::Text);
    insert.setVariable(QStringLiteral("id"), id);
    insert.setVariable(QStringLiteral("museumsnr"), museumsnr);
    insert.setVariable(QStringLiteral("unr"), unr);
    insert.setVariable(QStringLiteral("gjenstand"), navn);
    RunWithRefusalInWords([&] { insert.execute(); });
    // Reached only when the insert went through; a refusal throws above, and nyID stays 0.
    nyID = id;
    action = daCancel;
  };
  if (search.Execute()) {
    leggTilGjenstand(search.GetKeyValue(QStringLiteral("GJENSTAND_ID")).toLongLong());
    return;
  }
  if (nyID > 0) leggTilGjenstand(nyID);
}

// ---- Places ---------------------------------------------------------------------------------------

void TOXAVFotoark1::LeggTilSted(int stedID) {
  const qint64 kort = GetFotoarkID();
  OXA_ASSERT(kort >= 1);
  try {
    db::Query insert(MustGetDBSession(GetDBServices().get()));
    insert.setSql(QStringLiteral("INSERT INTO FOTOARK_STED (FOTOARK_ID, STED_ID) VALUES (:kort, :sted)"));
    insert.declareVariable(QStringLiteral("kort"), db::DataType::Integer);
    insert.declareVariable(QStringLiteral("sted"), db::DataType::Integer);
    insert.setVariable(QStringLiteral("kort"), kort);
    insert.setVariable(QStringLiteral("sted"), stedID);
    RunWithRefusalInWords([&] { insert.execute(); });
  } catch (const std::exception& e) {
    // Comes first in the handler because both lines after it can leave the method; the grid then
    // shows the rows as they stand, also after a refusal.
    dsetSteder->refresh();
    KastOmRegistrertFraFoer(e);
    throw;
  }
  dsetSteder->refresh();
}

void TOXAVFotoark1::visStedVelger() {
  OXA_ASSERT(GetFotoarkID() > 0);
  TfrmStedVelger::VisStedVelger(
      GetDBServices(),
      [this](int stedID) {
        // A place refused is told by the picker, which stays open for the next; a new place whose
        // link was refused is undone with it.
        try {
          // One visit to the picker can add several places, so the actions are updated after each,
          // refused or not, and not just when the command ends. The error is thrown on because the
          // picker needs it.
          LeggTilSted(stedID);
        } catch (...) {
          UpdateActions();
          throw;
        }
        UpdateActions();
      },
      MetaTable()->SKJEMA() + QStringLiteral(".STED"));
}

void TOXAVFotoark1::visBilder() {
  QString key;
  GetCurrentObjectID(key);
  // The connection is made at the first use and kept, so later calls show the current sheet in the
  // same one. RefreshObject uses it as well, and must test it, as it may never have been made.
  if (!m_bilder)
    LagMultiImageViewerConnection(GetDBServices(), {MetaTable()->TABELL_ID(), MetaTable()->DISPLAY_NAVN()}, nullptr,
                                  m_bilder);
  m_bilder->ShowObject(key);
}

}  // namespace oxa
