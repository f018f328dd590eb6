/*
 * Shows the photographs linked to a row, or one photograph by its id, with recordings, versions,
 * files and persons, and lets the user edit, save, unlink and delete. The constructor makes the
 * data sets, Init picks the query and chains them as masters and details, and ViewObject sets the
 * key and opens them, so Init must come before ViewObject. Moving in the photograph list moves the
 * detail sets with it. The actions go through run, which reports errors and refreshes what is
 * enabled. Edits and deletions wait in the window's transaction until they are saved.
 */
#include "Fra_MediaGruppeEnhet.h"

#include "ui_Fra_MediaGruppeEnhet.h"

#include "D_ImageLoader.h"
#include "ErrorRoutine.h"
#include "Exception.h"
#include "F_ImageViewer.h"
#include "L1DebugWindow.h"
#include "L1PackageCall.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_PhotoUploading.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"

#include <QtCore/QBuffer>
#include <QtWidgets/QTreeView>

#include <typeinfo>

namespace oxa {

namespace {

// The photographs linked to a row, with the name of the link's role as their source type.
const char* const kKobletSql =
    "SELECT oxa_felles.listebilde(mge.frimerkebilde) frimerkebilde, ok.mediagruppe_enhets_id, ok.relasjons_type,\n"
    " r.navn kildetype, ok.tabell_id_beskrivelse, ok.rad_id_beskrivelse,\n"
    " media_file_utilities.GET_MEDIAGRUPPE_TITTEL(mge.MEDIAGRUPPE_ENHETS_ID) tittel, mge.FILMNR_NEGATIVNR\n"
    " FROM oxa_felles.v_upd_mediagruppe_eksterntobj ok\n"
    " JOIN felles__MEDIAGRUPPE_ENHET mge ON ok.MEDIAGRUPPE_ENHETS_ID = mge.MEDIAGRUPPE_ENHETS_ID\n"
    " LEFT JOIN oxa_felles.mediagruppe_relasjon r ON r.id = ok.relasjons_type\n"
    " WHERE ok.tabell_id_beskrivelse = :tabell_id_beskrivelse AND\n"
    "rad_id_beskrivelse = :rad_id_beskrivelse\n"
    " ORDER BY ok.er_default DESC, ok.mediagruppe_enhets_id";

// One photograph by its id.
const char* const kEnkeltSql =
    "SELECT oxa_felles.listebilde(mge.frimerkebilde) frimerkebilde, MEDIAGRUPPE_ENHETS_ID,\n"
    " media_file_utilities.GET_MEDIAGRUPPE_TITTEL(mge.MEDIAGRUPPE_ENHETS_ID) tittel, mge.FILMNR_NEGATIVNR\n"
    " FROM felles__MEDIAGRUPPE_ENHET mge WHERE\n"
    "mge.MEDIAGRUPPE_ENHETS_ID=:MEDIAGRUPPE_ENHETS_ID";

const QString kIngenMediagruppe = QStringLiteral("Fant ingen gjeldende mediagruppe/foto!");

}  // namespace

// The controls of the tabs bound to the current photograph, recording and version.
class TfraMediaGruppeEnhet::Links {
 public:
  // Keeps one set of links per data set, as TITTEL occurs both in the photograph and in the
  // version and must reach the right one. The controls and the data sets have to exist before this
  // is made.
  Links(Ui::TfraMediaGruppeEnhet* ui, db::DataSet* enhet, db::DataSet* opptak, db::DataSet* mediaObjekt)
      : enhetLinks(enhet), opptakLinks(opptak), objektLinks(mediaObjekt) {
    enhetLinks.link(ui->edtTittel, QStringLiteral("TITTEL"));
    enhetLinks.link(ui->edtFilmnr, QStringLiteral("FILMNR_NEGATIVNR"));
    opptakLinks.link(ui->edtOpptaksdato, QStringLiteral("OPPTAKSDATO"));
    opptakLinks.link(ui->edtOpptaksenhet, QStringLiteral("OPPTAKSENHET"));
    opptakLinks.link(ui->edtEnhetsinnstillinger, QStringLiteral("ENHETSINNSTILLINGER"));
    opptakLinks.link(ui->edtProgramvare, QStringLiteral("PROGRAMVARE"));
    objektLinks.link(ui->edtKlausul, QStringLiteral("KLAUSUL"));
    objektLinks.link(ui->edtTilstand, QStringLiteral("TILSTAND"));
    objektLinks.link(ui->edtIdISamling, QStringLiteral("ID_I_SAMLING"));
    objektLinks.link(ui->edtFormat, QStringLiteral("FORMAT"));
    objektLinks.link(ui->edtMoTittel, QStringLiteral("TITTEL"));
  }
  TOxaFieldLinks enhetLinks;
  TOxaFieldLinks opptakLinks;
  TOxaFieldLinks objektLinks;
};

// Leaves a frame without services and without a row to show: Init and ViewObject supply those.
// updateActions runs already here and copes with the missing services.
TfraMediaGruppeEnhet::TfraMediaGruppeEnhet(QWidget* parent)
    : TOxaObjectViewerFrame(parent, QStringLiteral("fraMediaGruppeEnhet")),
      ui(std::make_unique<Ui::TfraMediaGruppeEnhet>()) {
  ui->setupUi(this);
  makeDataSets();
  m_links = std::make_unique<Links>(ui.get(), dsetMediagruppeEnhet, dsetOpptak, dsetMediaObjekt);

  connect(ui->acLagre, &QAction::triggered, this, [this] { run([this] { Lagre(); }); });
  connect(ui->acFjernKobling, &QAction::triggered, this, [this] { run([this] { fjernKobling(); }); });
  connect(ui->acSlettFoto, &QAction::triggered, this, [this] { run([this] { slettFoto(); }); });
  connect(ui->acVisMediafil, &QAction::triggered, this, [this] { run([this] { visMediafil(); }); });
  connect(ui->acNyttFoto, &QAction::triggered, this, [this] {
    run([this] {
      // Passes the click on to the creator's action, which may be absent.
      if (m_nyttFoto) m_nyttFoto->trigger();
    });
  });
  // Takes the address of the controller member, since the controllers are first made in Init. The
  // member is read when the action is triggered, and a click before Init does nothing.
  const auto person = [this](QAction* action, TOxaPersonGridDatasetAndSearchDialogController* const* controller,
                             bool add) {
    connect(action, &QAction::triggered, this, [this, controller, add] {
      run([controller, add] {
        if (!*controller) return;
        if (add) (*controller)->Pick(true);
        else (*controller)->Remove();
      });
    });
  };
  person(ui->acLeggTilOpptakPerson, &m_opptakPersoner, true);
  person(ui->acFjernOpptakPerson, &m_opptakPersoner, false);
  person(ui->acLeggTilObjektPerson, &m_objektPersoner, true);
  person(ui->acFjernObjektPerson, &m_objektPersoner, false);
  // The actions work wherever the focus is in the frame, the grids included.
  for (QAction* a : {ui->acLagre, ui->acNyttFoto, ui->acFjernKobling, ui->acSlettFoto, ui->acVisMediafil}) addAction(a);
  ui->splMediagruppe->setStretchFactor(0, 2);
  ui->splMediagruppe->setStretchFactor(1, 2);
  ui->splMediagruppe->setStretchFactor(2, 3);
  ui->pgcDetaljer->setCurrentWidget(ui->tabFotografi);
  updateActions();
}

// Defined here, where Links and the generated Ui class are complete types, as the unique_ptr
// members need when they are destroyed.
TfraMediaGruppeEnhet::~TfraMediaGruppeEnhet() = default;

// Makes the data sets with this frame as owner; their masters are not set yet. The photograph list
// starts with the query for a linked row, and Init replaces that query when a single photograph is
// to be shown.
void TfraMediaGruppeEnhet::makeDataSets() {
  dsetMediagrupper = LagMediagruppeDataSet(this, QStringLiteral("dsetMediagrupper"), QString::fromLatin1(kKobletSql));
  // The list joins tables and computes its columns, so title and film number are edited through
  // dsetMediagruppeEnhet instead.
  dsetMediagrupper->setReadOnly(true);

  dsetMediagruppeEnhet = LagMediagruppeDataSet(
      this, QStringLiteral("dsetMediagruppeEnhet"),
      QStringLiteral(
          "select me.mediagruppe_enhets_id, me.TITTEL, me.FILMNR_NEGATIVNR from felles__mediagruppe_enhet me "
          "where me.mediagruppe_enhets_ID=:mediagruppe_enhets_ID"));
  dsetMediagruppeEnhet->declareVariable(QStringLiteral("mediagruppe_enhets_ID"), db::DataType::Integer);
  dsetMediagruppeEnhet->setUpdatingTable(QStringLiteral("felles__mediagruppe_enhet"));
  dsetMediagruppeEnhet->setKeyFields(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));

  // The recordings of the photograph's versions, with how each was made. A recording without a
  // method is listed too.
  dsetOpptak = LagMediagruppeDataSet(
      this, QStringLiteral("dsetOpptak"),
      QStringLiteral("select o.opptaks_id, m.media_objekt_id, oxa_felles.get_media_type_title(m.media_objekt_type) "
                     "mediatype, o.opptaksdato, o.opptaksenhet, o.enhetsinnstillinger, o.programvare, "
                     "metode.betegnelse opptaksmetode from felles__opptak o "
                     "join felles__media_objekt m on m.media_objekt_id = o.opptaksmaal_id "
                     "left join felles__opptaks_metode metode on o.opptaksmetode_id = metode.opptaksmetode_id "
                     "where m.MEDIAGRUPPE_ENHETS_ID = :MEDIAGRUPPE_ENHETS_ID order by m.media_objekt_id"));
  dsetOpptak->declareVariable(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), db::DataType::Integer);
  // The query joins three tables, so the one that takes the edits is named, together with its key.
  dsetOpptak->setUpdatingTable(QStringLiteral("felles__opptak"));
  dsetOpptak->setKeyFields(QStringLiteral("OPPTAKS_ID"));

  // The files of the photograph's versions: a file belongs to the version it is a picture of.
  dsetMediafiler = LagMediagruppeDataSet(
      this, QStringLiteral("dsetMediafiler"),
      QStringLiteral("SELECT f.mediafil_ID, getmimetype(f.bilde) Innholdstype, getheight(f.bilde) Hoyde, "
                     "getwidth(f.bilde) Bredde, getcontentlength(f.bilde) Innholdslengde, getfileformat(f.bilde) "
                     "filformat, oxa_felles.get_mediafil_location(f.mediafil_id) lokasjon "
                     "FROM felles__media_objekt m, felles__media_fil f WHERE m.MEDIAGRUPPE_ENHETS_ID = "
                     ":MEDIAGRUPPE_ENHETS_ID AND f.media_objekt_id = m.media_objekt_id AND f.media_type=1 "
                     "order by f.mediafil_id"));
  dsetMediafiler->declareVariable(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), db::DataType::Integer);
  dsetMediafiler->setReadOnly(true);

  // The version set and the person sets come from a shared helper. Init gives all of them but the
  // roles a master.
  const TMediagruppePersonData persons = LagMediagruppePersonData(this);
  dsetOpptakPerson = persons.opptakPerson;
  dsetMediaObjekt = persons.mediaObjekt;
  dsetMediaObjektPerson = persons.mediaObjektPerson;
  dsetMediagruppePerson = persons.mediagruppePerson;
  dsetRoller = persons.roller;

  // The photograph list decides whether there is something to unlink or delete, and edits in the
  // others decide whether there is something to save.
  for (db::DataSet* ds :
       {dsetMediagrupper, dsetMediagruppeEnhet, dsetOpptak, dsetOpptakPerson, dsetMediaObjekt, dsetMediaObjektPerson}) {
    connect(ds, &db::DataSet::stateChanged, this, [this] { updateActions(); });
    connect(ds, &db::DataSet::reset, this, [this] { updateActions(); });
  }
}

// Called from Init and not from the constructor, because the source type column depends on
// m_koblet.
void TfraMediaGruppeEnhet::setUpGrids() {
  const auto column = [](widgets::DataGrid* g, widgets::GridColumnKind kind, const QString& field,
                         const QString& caption, int width) {
    const int c = g->addColumn(kind, field);
    g->setColumnCaption(c, caption);
    g->setColumnWidth(c, width);
    return c;
  };
  using K = widgets::GridColumnKind;
  widgets::DataGrid* grid = ui->grdMediagrupper;
  grid->setDataSet(dsetMediagrupper);
  grid->beginUpdate();
  column(grid, K::Graphic, QStringLiteral("FRIMERKEBILDE"), QStringLiteral("Frimerke"), 70);
  const int kilde = column(grid, K::Text, QStringLiteral("KILDETYPE"), QStringLiteral("KildeType"), 100);
  column(grid, K::Text, QStringLiteral("FILMNR_NEGATIVNR"), QStringLiteral("Filmnr/Negativnr"), 110);
  column(grid, K::Text, QStringLiteral("TITTEL"), QStringLiteral("Tittel"), 220);
  const int id = column(grid, K::Text, QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), QStringLiteral("Id"), 80);
  grid->setColumnVisible(id, false);
  // KILDETYPE exists in the query for linked photographs alone; the query for one photograph does
  // not select it.
  grid->setColumnVisible(kilde, m_koblet);
  grid->endUpdate();
  grid->view()->setIconSize(QSize(64, 48));

  grid = ui->grdOpptak;
  grid->setDataSet(dsetOpptak);
  grid->beginUpdate();
  column(grid, K::Text, QStringLiteral("MEDIATYPE"), QStringLiteral("Mediatype"), 120);
  column(grid, K::Text, QStringLiteral("OPPTAKSMETODE"), QStringLiteral("Opptaksmetode"), 120);
  column(grid, K::Text, QStringLiteral("OPPTAKSDATO"), QStringLiteral("Opptaksdato"), 85);
  column(grid, K::Text, QStringLiteral("OPPTAKSENHET"), QStringLiteral("Opptaksenhet"), 150);
  grid->endUpdate();

  grid = ui->grdMediafiler;
  grid->setDataSet(dsetMediafiler);
  grid->beginUpdate();
  column(grid, K::Text, QStringLiteral("INNHOLDSTYPE"), QStringLiteral("Innholdstype"), 90);
  column(grid, K::Text, QStringLiteral("HOYDE"), QStringLiteral("Høyde"), 50);
  column(grid, K::Text, QStringLiteral("BREDDE"), QStringLiteral("Bredde"), 50);
  column(grid, K::Text, QStringLiteral("INNHOLDSLENGDE"), QStringLiteral("Størrelse (bytes)"), 110);
  column(grid, K::Text, QStringLiteral("FILFORMAT"), QStringLiteral("Filformat"), 60);
  column(grid, K::Text, QStringLiteral("LOKASJON"), QStringLiteral("Lokasjon"), 160);
  grid->endUpdate();
  // The variable still points to the file grid here; the connection has to be made before it moves
  // on to the persons.
  connect(grid->view(), &QTreeView::doubleClicked, this, [this] { run([this] { visMediafil(); }); });

  grid = ui->grdMediagruppePersoner;
  grid->setDataSet(dsetMediagruppePerson);
  grid->beginUpdate();
  column(grid, K::Text, QStringLiteral("NAVN"), QStringLiteral("Navn"), 180);
  column(grid, K::Text, QStringLiteral("ROLLE"), QStringLiteral("Rolle"), 140);
  column(grid, K::Text, QStringLiteral("KNYTTET_TIL"), QStringLiteral("Knyttet til"), 100);
  grid->endUpdate();

  SettOppPersonGrid(ui->grdOpptakPersoner, dsetOpptakPerson);
  SettOppPersonGrid(ui->grdObjektPersoner, dsetMediaObjektPerson);
}

// May be called once. The steps build on each other: the query and its variables, then the master
// links, then the grids, the connection and the person controllers, and last the flag that lets
// ViewObject run.
void TfraMediaGruppeEnhet::Init(std::shared_ptr<IOxaDBServices> services, int linkTableID,
                                TFjernKoblingCallback fjernKobling, QAction* nyttFoto, bool koblet, int personunivers,
                                std::shared_ptr<IOXAMetaData> metaData) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(metaData != nullptr);
  OXA_ASSERT(!m_initialised);
  m_services = std::move(services);
  m_metaData = std::move(metaData);
  m_linkTableID = linkTableID;
  m_fjernKobling = std::move(fjernKobling);
  m_nyttFoto = nyttFoto;
  m_koblet = koblet;
  m_personunivers = personunivers;
  ui->pgcDetaljer->setCurrentWidget(ui->tabFotografi);

  m_mediagruppeTabell = m_metaData->FindTableByName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("OXA_FELLES"));
  OXA_ASSERT_MSG(m_mediagruppeTabell != nullptr, QStringLiteral("Fant ikke tabellen OXA_FELLES.MEDIAGRUPPE_ENHET"));

  if (m_koblet) {
    dsetMediagrupper->declareVariable(QStringLiteral("tabell_id_beskrivelse"), db::DataType::Integer);
    dsetMediagrupper->declareVariable(QStringLiteral("rad_id_beskrivelse"), db::DataType::Integer);
    // The table is the same for as long as the frame lives; the row is set at each ViewObject.
    dsetMediagrupper->setVariable(QStringLiteral("tabell_id_beskrivelse"), m_linkTableID);
  } else {
    // One photograph by its id: the query is replaced, and ViewObject sets this variable instead
    // of the row.
    dsetMediagrupper->setSql(QString::fromLatin1(kEnkeltSql));
    dsetMediagrupper->declareVariable(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), db::DataType::Integer);
  }
  const QStringList enhet{QStringLiteral("MEDIAGRUPPE_ENHETS_ID")};
  // Each setMaster names the master's fields and the detail's variables they fill. Together they
  // form a chain from photograph to recording to version to the version's persons, so choosing
  // another photograph changes the persons too.
  dsetMediagruppeEnhet->setMaster(dsetMediagrupper, enhet, {QStringLiteral("mediagruppe_enhets_ID")});
  dsetOpptak->setMaster(dsetMediagrupper, enhet, enhet);
  dsetMediafiler->setMaster(dsetMediagrupper, enhet, enhet);
  dsetMediagruppePerson->setMaster(dsetMediagrupper, enhet, enhet);
  dsetOpptakPerson->setMaster(dsetOpptak, {QStringLiteral("OPPTAKS_ID")}, {QStringLiteral("OPPTAKS_ID")});
  // The version hangs on the recording, not on the photograph: with several recordings, the
  // version fields follow the one marked in grdOpptak.
  dsetMediaObjekt->setMaster(dsetOpptak, {QStringLiteral("MEDIA_OBJEKT_ID")}, {QStringLiteral("MEDIA_OBJEKT_ID")});
  dsetMediaObjektPerson->setMaster(dsetMediaObjekt, {QStringLiteral("MEDIA_OBJEKT_ID")},
                                   {QStringLiteral("MEDIA_OBJEKT_ID")});
  setUpGrids();
  m_services->AssignConnectionToAll(this);
  m_opptakPersoner = new TOxaPersonGridDatasetAndSearchDialogController(m_services, ui->grdOpptakPersoner, this,
                                                                        QStringLiteral("NAVN"),
                                                                        QStringLiteral("PERSON_ID"), dsetOpptakPerson,
                                                                        QStringLiteral("OPPTAKS_ID"), this);
  m_objektPersoner = new TOxaPersonGridDatasetAndSearchDialogController(m_services, ui->grdObjektPersoner, this,
                                                                        QStringLiteral("NAVN"),
                                                                        QStringLiteral("PERSON_ID"),
                                                                        dsetMediaObjektPerson,
                                                                        QStringLiteral("MEDIA_OBJEKT_ID"), this);

  // "Nytt Foto" is the creator's action; "Fjern Kobling" is there only for a row's photographs
  // with a callback.
  if (m_nyttFoto) {
    // The texts are copied once, while the enabled state is followed through the changed signal.
    ui->acNyttFoto->setToolTip(m_nyttFoto->toolTip());
    ui->acNyttFoto->setStatusTip(m_nyttFoto->statusTip());
    connect(m_nyttFoto, &QAction::changed, this, [this] { updateActions(); });
  }
  ui->acFjernKobling->setVisible(m_koblet && m_fjernKobling != nullptr);
  // Set before updateActions, which keeps the photograph actions off until the flag is there.
  m_initialised = true;
  updateActions();
}

void TfraMediaGruppeEnhet::ConnectToDatabase() {
  TOxaObjectViewerFrame::ConnectToDatabase();
  // A creator that has called Init keeps its own set-up, and without a table description there is
  // nothing to set up from.
  if (m_initialised || !MetaTable()) return;
  // Registered for a table of photographs: one photograph, by its id.
  Init(GetDBServices(), MetaTable()->TABELL_ID(), nullptr, nullptr, false, MetaTable()->GetPersonUniverseForMediaCard(),
       MetaTable()->GetMetaData());
}

// The services given to Init come first. ConnectToDatabase calls this before Init, when m_services
// is still empty, and then gets what the base class has.
std::shared_ptr<IOxaDBServices> TfraMediaGruppeEnhet::GetDBServices() {
  return m_services ? m_services : TOxaObjectViewerFrame::GetDBServices();
}

QVariant TfraMediaGruppeEnhet::GetPersonuniversFormgruppe() { return m_personunivers; }

widgets::DataGrid* TfraMediaGruppeEnhet::PhotographGrid() const { return ui->grdMediagrupper; }
QAction* TfraMediaGruppeEnhet::ActionNyttFoto() const { return ui->acNyttFoto; }
QAction* TfraMediaGruppeEnhet::ActionLagre() const { return ui->acLagre; }
QAction* TfraMediaGruppeEnhet::ActionFjernKobling() const { return ui->acFjernKobling; }
QAction* TfraMediaGruppeEnhet::ActionSlettFoto() const { return ui->acSlettFoto; }
QAction* TfraMediaGruppeEnhet::ActionVisMediafil() const { return ui->acVisMediafil; }

// ---- Showing -------------------------------------------------------------------------------------

void TfraMediaGruppeEnhet::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  OXA_ASSERT_MSG(m_initialised, QStringLiteral("Init eller Create (med parametre) må kalles først."));
  // "Avbryt" keeps the pending changes and the row shown (the silent abort reaches the window).
  askSaveIfPending();
  // Set after the question, so a cancel, which leaves by exception, keeps the key of the row still
  // shown. slettFoto reads it later.
  m_key = key;
  try {
    if (!dsetRoller->active()) dsetRoller->open();
    // Closed first, so a bad key or a failed query leaves no list at all rather than the former
    // row's photographs.
    dsetMediagrupper->close();
    QVariant id;
    if (!key.isEmpty()) {
      bool ok = false;
      // The key must be a whole number: "1205" is accepted, while "12a" throws and ends as the
      // message in lblFeil. An empty key skips this and leaves id unset.
      const qint64 n = key.toLongLong(&ok);
      if (!ok) throw Exception(QStringLiteral("Objektets nøkkel er ikke et heltall: ") + key);
      id = n;
    }
    dsetMediagrupper->setVariable(m_koblet ? QStringLiteral("rad_id_beskrivelse")
                                           : QStringLiteral("MEDIAGRUPPE_ENHETS_ID"),
                                  id);
    dsetMediagrupper->open();
    // The details are opened once, masters before their own details; later keys reach them through
    // the links set in Init. The flag is set after the whole loop, so if one fails to open, the
    // next ViewObject goes through them again.
    if (!m_detailsOpened) {
      for (db::DataSet* ds : {dsetMediagruppeEnhet, dsetOpptak, dsetMediafiler, dsetOpptakPerson, dsetMediaObjekt,
                              dsetMediaObjektPerson, dsetMediagruppePerson})
        ds->open();
      m_detailsOpened = true;
    }
    m_listingError.clear();
    ui->lblFeil->hide();
  } catch (const std::exception& e) {
    // The creator goes on; the user sees that the list is not there, and why.
    const QString text = MediagruppeFeiltekst(e);
    // The log also gets the exception's type, while the label shows the text alone.
    DebugWindow().Print(QStringLiteral("Exception i TfraMediaGruppeEnhet.ViewObject: ") +
                        QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") + text);
    m_listingError = text;
    ui->lblFeil->setText(QStringLiteral("Fotografiene kunne ikke vises: ") + text);
    ui->lblFeil->show();
  }
  updateActions();
}

// ---- Saving --------------------------------------------------------------------------------------

bool TfraMediaGruppeEnhet::HasPendingChanges() { return m_services && SaveHasWork(*m_services, this); }

void TfraMediaGruppeEnhet::Lagre() {
  OXA_ASSERT(m_services != nullptr);
  // Posting comes first: an edit still open in a row is not part of the transaction, and a commit
  // alone would not take it along.
  m_services->PostPendingEdits(this);
  m_services->Commit();
  updateActions();
}

// Refreshes the actions when the helper returns true. A cancel leaves by exception and passes
// through to ViewObject, which then stops before it touches the key.
void TfraMediaGruppeEnhet::askSaveIfPending() {
  if (AskToSavePendingWork(FormSaveQuestion())) updateActions();
}

void TfraMediaGruppeEnhet::ParentWindowClosing(TCloseAction& action) {
  TOxaObjectViewerFrame::ParentWindowClosing(action);
  AskOnClosing(action, [this] { AskToSavePendingWork(FormSaveQuestion()); });
  updateActions();
}

// Runs after commands, on changes in the data sets and from the constructor. Before Init the list
// is not asked, and HasPendingChanges answers false without services.
void TfraMediaGruppeEnhet::updateActions() {
  const bool any = m_initialised && dsetMediagrupper->active() && !dsetMediagrupper->isEmpty();
  ui->acSlettFoto->setEnabled(any);
  ui->acFjernKobling->setEnabled(any);
  ui->acLagre->setEnabled(HasPendingChanges());
  ui->acNyttFoto->setEnabled(m_nyttFoto && m_nyttFoto->isEnabled());
}

// Stops exceptions here, as they must not leave a Qt slot. The actions are refreshed after a
// failure too, since a command may have got part of the way.
void TfraMediaGruppeEnhet::run(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ReportError(e);
  }
  updateActions();
}

// ---- The operations ------------------------------------------------------------------------------

qint64 TfraMediaGruppeEnhet::currentPhotograph(const QString& noneText) const {
  // A closed list, a list without rows and a null id all count as no photograph; the caller
  // supplies the text for the user.
  if (!dsetMediagrupper->active() || dsetMediagrupper->isEmpty()) throw Exception(noneText);
  const db::Field& id = dsetMediagrupper->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
  if (id.isNull()) throw Exception(noneText);
  return id.asInteger();
}

void TfraMediaGruppeEnhet::fjernKobling() {
  const qint64 enhet = currentPhotograph(kIngenMediagruppe);
  // The frame just hands over the id: what unlinking does is the creator's matter, and so is
  // showing the list again. Without a callback nothing happens.
  if (m_fjernKobling) m_fjernKobling(enhet);
}

void TfraMediaGruppeEnhet::slettFoto() {
  const qint64 enhet = currentPhotograph(QStringLiteral("Kan ikke fjerne foto, marker først et foto å fjerne."));
  // The photograph goes with all its links: the user hears beforehand which other rows lose it.
  qint64 rad = -1;
  // The pair names the link the user is looking at, so that the question can list the other ones;
  // -1 and -1 stand for no such link.
  int tabell = -1;
  if (m_koblet && !m_key.isEmpty()) {
    // Converts without a check: ViewObject closes the list before it refuses a key that is not a
    // whole number, and then currentPhotograph has thrown already. With key "57" shown for table
    // 12, the pair becomes 12 and 57.
    rad = m_key.toLongLong();
    tabell = m_linkTableID;
  }
  const QStringList links = MediagruppeAndreKoblinger(*m_services, enhet, tabell, rad);
  QString question = QStringLiteral("Er du HELT sikker på at du ønsker å slette dette fotografiet fra databasen?");
  if (!links.isEmpty())
    question += QStringLiteral("\n\nFotografiet er også koblet til: ") + links.join(QStringLiteral(", ")) +
                QStringLiteral(".\nDet forsvinner også derfra.");
  bool yes = false;
  try {
    // Cancel comes as EAbort and is taken as a no, so the photograph stays and run has nothing to
    // report.
    yes = ConfirmYesNoCancel(question);
  } catch (const EAbort&) {
    return;
  }
  if (!yes) return;
  {
    // The wait and the server live in this block alone, so both are gone before the list is read
    // again.
    auto wait = TOxaWaitManager::CreateWait();
    TMediaServer server;
    server.SetDBServices(m_services);
    // Goes with the next save of the window, as the user's other changes do.
    server.REMOVE_MEDIAGRUPPE(double(enhet));
  }
  // The key again: the list as the window's transaction now has it, nothing asked in between.
  dsetMediagrupper->refresh();
  updateActions();
}

void TfraMediaGruppeEnhet::visMediafil() {
  if (!dsetMediafiler->active() || dsetMediafiler->isEmpty()) throw Exception(QStringLiteral("Ingen rad å vise."));
  const db::Field& id = dsetMediafiler->fieldByName(QStringLiteral("MEDIAFIL_ID"));
  if (id.isNull()) return;
  // A file that cannot be read shows as an empty picture.
  auto stream = std::make_unique<QBuffer>();
  // Opened for both: the fetch writes into the buffer, and the viewer reads from it.
  stream->open(QIODevice::ReadWrite);
  HentMediafilTilStreamSafe(m_services, id.asInteger(), stream.get());
  // Writing leaves the position at the end, where a reader would find nothing.
  stream->seek(0);
  // The viewer takes over the buffer, which holds its own bytes, so the picture outlives this
  // call.
  TfrmImageViewer::GetInstance(true)->LoadFromStream(std::move(stream));
}

}  // namespace oxa
