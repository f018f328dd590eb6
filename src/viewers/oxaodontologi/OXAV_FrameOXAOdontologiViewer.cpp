/*
 * Shows and edits one object at a time. A master data set reads the objekt row by its key, and
 * five detail sets bound to its OBJEKT_ID read events, accessions, types and outlines. Posted
 * detail rows go through apply handlers to the server package, after which the set is read again.
 * Posting does not commit, so pending work ends in Commit or Rollback. ShowCurrentObject reloads
 * the page for the current key, while ConnectToDatabase builds the media parts and opens the type
 * list. Picks of persons and places run through pickInto, which puts the row in edit and takes
 * back a failed pick.
 */
#include "OXAV_FrameOXAOdontologiViewer.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "Fra_MiniBilde.h"
#include "L1SqlNames.h"
#include "L1misc.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectHTML.h"
#include "db/DataSet.h"
#include "oxa_oraclePackage_Odontologi.h"
#include "ui_OXAV_FrameOXAOdontologiViewer.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"
#include "widgets/DataSetModel.h"

#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

namespace oxa {

namespace {

// The production and use events differ only by their type, which is bound as :HENDELSESTYPE.
const char* const kEventSql =
    "select h.*, h.hendelse_id::text as rowid, hpr.person_id, hsr.sted_id, p.navn personnavn,\n"
    "p.aktortype, s.lokalitet, oh.objekt_id\n"
    "from objekt__hendelse oh\n"
    "join hendelse h on oh.hendelses_id = h.hendelse_id\n"
    "join hendelse__person__rolle hpr on h.hendelse_id = hpr.hendelses_id\n"
    "join hendelse__sted__rolle hsr on h.hendelse_id = hsr.hendelses_id\n"
    "left join sted s on s.sted_id = hsr.sted_id\n"
    "left join person p on hpr.person_id = p.person_id\n"
    "join hendelsestype ht on h.hendelsestype_id = ht.hendelsestype_id\n"
    "where oh.objekt_id = :OBJEKT_ID and\n"
    "ht.beskrivelse = :HENDELSESTYPE\n"
    "order by h.hendelse_id";

// The person from and the person to of an accession are the rows of its two roles: one of each.
const char* const kAccessionSql =
    "select h.*, h.hendelse_id::text as rowid, ht.beskrivelse hendelsesbeskrivelse, hpr_fra.person_id person_id_fra,\n"
    "hpr_til.person_id person_id_til, hsr.sted_id, p_fra.navn personnavn_fra, p_til.navn personnavn_til,\n"
    "s.lokalitet, oh.objekt_id\n"
    "from objekt__hendelse oh\n"
    "join hendelse h on oh.hendelses_id = h.hendelse_id\n"
    "join hendelse__person__rolle hpr_fra on h.hendelse_id = hpr_fra.hendelses_id and hpr_fra.rolle = 'FRA'\n"
    "join hendelse__person__rolle hpr_til on h.hendelse_id = hpr_til.hendelses_id and hpr_til.rolle = 'TIL'\n"
    "join hendelse__sted__rolle hsr on h.hendelse_id = hsr.hendelses_id\n"
    "left join sted s on s.sted_id = hsr.sted_id\n"
    "left join person p_fra on hpr_fra.person_id = p_fra.person_id\n"
    "left join person p_til on hpr_til.person_id = p_til.person_id\n"
    "join hendelsestype ht on h.hendelsestype_id = ht.hendelsestype_id\n"
    "where oh.objekt_id = :OBJEKT_ID and\n"
    "ht.beskrivelse like 'AKSESJON%'\n"
    "order by h.hendelse_id";

QVariant value(const db::DataSet& ds, const char* field) { return ds.fieldByName(QLatin1String(field)).value(); }
QString text(const db::DataSet& ds, const char* field) { return ds.fieldByName(QLatin1String(field)).asString(); }

// Columns of a grid: field, caption, width.
struct Column {
  const char* field;
  // Read as UTF-8, so Norwegian letters may stand in it, whereas the field name is read as
  // Latin-1.
  const char* caption;
  int width;
  widgets::GridColumnKind kind = widgets::GridColumnKind::Text;
};

// Grid and navigator are bound to the same data set, so the buttons act on the row the grid stands
// on. The navigator's commands go through runner, which lets the caller decide how they are run.
void setUpGrid(widgets::DataGrid* grid, widgets::DataNavigator* nav, db::DataSet* ds,
               std::initializer_list<Column> columns, std::initializer_list<widgets::DataNavigator::Button> buttons,
               const std::function<void(const std::function<void()>&)>& runner) {
  grid->setDataSet(ds);
  grid->beginUpdate();
  for (const Column& c : columns) {
    const int i = grid->addColumn(c.kind, QLatin1String(c.field));
    grid->setColumnCaption(i, QString::fromUtf8(c.caption));
    grid->setColumnWidth(i, c.width);
  }
  grid->endUpdate();
  grid->setEditable(true);
  // A row goes to the package as a whole, not cell by cell.
  if (auto* model = grid->findChild<widgets::DataSetModel*>()) model->setPostOnEdit(false);
  nav->setVisibleButtons(buttons);
  nav->setRunner(runner);
  nav->setDataSet(ds);
}

}  // namespace

// Builds the data sets, hooks, grids and buttons but opens no data set; reading starts in
// ConnectToDatabase and ShowCurrentObject. The form is set up first because the wiring below uses
// its widgets, and the master set comes before the details because makeDetail binds them to it.
TOXAOdontologiViewer::TOXAOdontologiViewer(QWidget* parent)
    : TOxaBasicEditViewer(parent, QStringLiteral("OXAOdontologiViewer")),
      ui(std::make_unique<Ui::TOXAOdontologiViewer>()) {
  ui->setupUi(this);

  OracleDataSet = new db::DataSet(this);
  OracleDataSet->setObjectName(QStringLiteral("OracleDataSet"));
  // PostgreSQL has no ROWID of its own, so the key goes out as text under that name.
  // MEDIAGRUPPE_ENHETS_ID must stay in the list, as ShowCurrentObject reads it for the thumbnail,
  // and OBJEKT_ID feeds the details and the deletion.
  OracleDataSet->setSql(QStringLiteral(
      "SELECT MUSEUMSNUMMER, EMNEORD, VAREMERKE, HISTORIKK, BESKRIVELSE, OBJEKT_ID, MEDIAGRUPPE_ENHETS_ID, \n"
      " BETEGNELSE ,\n  MATERIALE,\n  TILSTAND ,\n  INNSKRIFT,\n  KATALOGDATO,\n  MAAL,\nVEKT,STEMPEL,\n"
      "  FORM ,\n  FARGE,objekt_id::text as ROWID\nFROM  objekt\nWHERE objekt_ID = :ID\n "));
  OracleDataSet->declareVariable(QStringLiteral("ID"), db::DataType::Integer);
  OracleDataSet->setUpdatingTable(QStringLiteral("objekt"));
  OracleDataSet->setKeyFields(QStringLiteral("OBJEKT_ID"));
  // A posted row stays in the open transaction, so Rollback can still take it back.
  OracleDataSet->setCommitOnPost(false);
  // The page follows the object the data set stands on.
  OracleDataSet->hooks().afterScroll = [this](db::DataSet& ds) {
    // A closed or empty set has no OBJEKT_ID to read, so the HTML view is then left alone.
    if (ds.active() && !ds.isEmpty()) ui->OxaObjectViewHTML->SetObjectKey(text(ds, "OBJEKT_ID"));
  };

  // The type is given twice, here to choose the rows read and in the handler to mark the rows
  // inserted. Were the two to differ, a new row would be gone from this set after its refresh.
  OracleDataSetProduksjon = makeEventDetail(QStringLiteral("OracleDataSetProduksjon"), QStringLiteral("PRODUKSJON"));
  OracleDataSetProduksjon->setApplyRecordHandler(
      [this](db::DataSet& ds, db::ApplyAction a) { return applyEvent(ds, a, QStringLiteral("PRODUKSJON")); });
  OracleDataSetBruk = makeEventDetail(QStringLiteral("OracleDataSetBruk"), QStringLiteral("BRUK"));
  OracleDataSetBruk->setApplyRecordHandler(
      [this](db::DataSet& ds, db::ApplyAction a) { return applyEvent(ds, a, QStringLiteral("BRUK")); });
  // Accessions have several event types and carry theirs in the row, so the handler is given no
  // fixed type.
  OracleDataSetAksesjon = makeDetail(QStringLiteral("OracleDataSetAksesjon"), QLatin1String(kAccessionSql));
  OracleDataSetAksesjon->setApplyRecordHandler(
      [this](db::DataSet& ds, db::ApplyAction a) { return applyAccession(ds, a); });
  OracleDataSetTyper = makeDetail(
      QStringLiteral("OracleDataSetTyper"),
      QStringLiteral("select objekt__type.*,objekt__type.objekt__type_id::text as rowid,typer.type_betegnelse\n"
                     "from objekt__type\njoin typer on objekt__type.type_id = typer.type_id\n"
                     "where objekt__type.objekt_id = :OBJEKT_ID\norder by objekt__type.objekt__type_id"));
  OracleDataSetTyper->setApplyRecordHandler([this](db::DataSet& ds, db::ApplyAction a) { return applyType(ds, a); });
  // The link's OUTLINE_ID is matched with outline.outline_nummer, not with a column of the same
  // name.
  OracleDataSetOutline = makeDetail(
      QStringLiteral("OracleDataSetOutline"),
      QStringLiteral("select objekt__outline.*,objekt__outline.objekt__outline_id::text as rowid,outline.tittel\n"
                     "from objekt__outline\njoin outline on objekt__outline.outline_id = outline.outline_nummer\n"
                     "where objekt__outline.objekt_id = :OBJEKT_ID\norder by objekt__outline.objekt__outline_id"));
  OracleDataSetOutline->setApplyRecordHandler(
      [this](db::DataSet& ds, db::ApplyAction a) { return applyOutline(ds, a); });

  // The accession types serve both as the list behind the AKSESJONSTYPE lookup and as the source
  // of the default type. The default is the first row, so the order by decides which type a new
  // accession gets.
  dsetAksesjonsType = new db::DataSet(this);
  dsetAksesjonsType->setObjectName(QStringLiteral("dsetAksesjonsType"));
  dsetAksesjonsType->setSql(
      QStringLiteral("select * from hendelsestype t where upper(beskrivelse) like 'AKSESJON%' order by beskrivelse"));
  dsetAksesjonsType->setReadOnly(true);
  dsetAksesjonsType->setQueryAllRecords(true);
  OracleDataSetAksesjon->hooks().afterOpen = [this](db::DataSet& ds) {
    // ShowCurrentObject closes and opens this set again and again, so the lookup field is added
    // only when it is not there yet.
    if (!ds.findField(QStringLiteral("AKSESJONSTYPE")))
      ds.addLookupField(QStringLiteral("AKSESJONSTYPE"), QStringLiteral("HENDELSESTYPE_ID"), dsetAksesjonsType,
                        QStringLiteral("HENDELSESTYPE_ID"), QStringLiteral("BESKRIVELSE"));
    // These texts come from joined tables and follow the ids beside them. They are locked against
    // typing, and setText lifts the lock when a pick fills them.
    for (const char* f : {"LOKALITET", "PERSONNAVN_FRA", "PERSONNAVN_TIL"})
      ds.fieldByName(QLatin1String(f)).setReadOnly(true);
  };
  // A new accession starts as the first accession type; the user may choose another.
  OracleDataSetAksesjon->hooks().onNewRecord = [this](db::DataSet& ds) {
    // With the type list closed or empty the new row starts without a type.
    if (dsetAksesjonsType->active() && !dsetAksesjonsType->isEmpty()) {
      dsetAksesjonsType->first();
      ds.fieldByName(QStringLiteral("HENDELSESTYPE_ID")).setValue(value(*dsetAksesjonsType, "HENDELSESTYPE_ID"));
    }
  };
  for (db::DataSet* ds : {OracleDataSetProduksjon, OracleDataSetBruk})
    ds->hooks().afterOpen = [](db::DataSet& d) {
      for (const char* f : {"LOKALITET", "PERSONNAVN", "AKTORTYPE"}) d.fieldByName(QLatin1String(f)).setReadOnly(true);
    };
  OracleDataSetTyper->hooks().afterOpen = [](db::DataSet& d) {
    // The id is locked against typing; PickTypes gives the chosen ids straight to the package and
    // does not use this field.
    d.fieldByName(QStringLiteral("TYPE_ID")).setReadOnly(true);
    d.fieldByName(QStringLiteral("TYPE_BETEGNELSE")).setReadOnly(true);
  };

  m_links = new TOxaFieldLinks(OracleDataSet, this);
  // A widget on the form is tied to a column of the master by its dataField property, so a new
  // line edit or plain text edit needs that property and no code here. Other kinds of widget are
  // passed over even if they have it.
  for (QWidget* w : findChildren<QWidget*>()) {
    const QString field = w->property("dataField").toString();
    if (field.isEmpty()) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) m_links->link(edit, field);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) m_links->link(memo, field);
  }

  const auto runner = [this](const std::function<void()>& command) { RunCommand(command); };
  using B = widgets::DataNavigator;
  using K = widgets::GridColumnKind;
  const auto eventButtons = {B::Insert, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh};
  setUpGrid(ui->gridProduksjon, ui->navProduksjon, OracleDataSetProduksjon,
            {{"LOKALITET", "Lokalitet", 140},
             {"PERSONNAVN", "Personnavn", 160},
             {"AKTORTYPE", "Aktortype", 100},
             {"FRA", "Fra", 70},
             {"TIL", "Til", 70}},
            eventButtons, runner);
  setUpGrid(ui->gridBruk, ui->navBruk, OracleDataSetBruk,
            {{"LOKALITET", "Lokalitet", 140},
             {"PERSONNAVN", "Personnavn", 160},
             {"AKTORTYPE", "Aktortype", 100},
             {"FRA", "Fra", 70},
             {"TIL", "Til", 70}},
            eventButtons, runner);
  // AKSESJONSTYPE is not a column of the query. It is the lookup field that the afterOpen hook
  // adds, so this column names a field that first exists once the set has been opened.
  setUpGrid(ui->gridAksesjon, ui->navAksesjon, OracleDataSetAksesjon,
            {{"AKSESJONSTYPE", "Aksesjonstype", 150, K::Lookup},
             {"LOKALITET", "Lokalitet", 110},
             {"PERSONNAVN_FRA", "Personnavn fra", 130},
             {"PERSONNAVN_TIL", "Personnavn til", 130},
             {"FRA", "Fra dato", 70},
             {"TIL", "Til dato", 70}},
            eventButtons, runner);
  setUpGrid(ui->gridTyper, ui->navTyper, OracleDataSetTyper,
            {{"TYPE_ID", "Type_ID", 60}, {"TYPE_BETEGNELSE", "Typebetegnelse", 160}},
            {B::Insert, B::Delete, B::Post, B::Cancel}, runner);

  // The action is copied into the connection and runs long after this constructor has returned. It
  // must therefore capture local names by value, as the lambdas below do.
  const auto onClick = [this](QToolButton* button, std::function<void()> action) {
    connect(button, &QToolButton::clicked, this, [this, action] { RunCommand(action); });
  };
  const QString personID = QStringLiteral("PERSON_ID"), personName = QStringLiteral("PERSONNAVN"),
                aktortype = QStringLiteral("AKTORTYPE");
  for (auto [set, first, second] :
       {std::tuple{OracleDataSetProduksjon, ui->btnProduksjonPerson, ui->btnProduksjonPerson2},
        std::tuple{OracleDataSetBruk, ui->btnBrukPerson, ui->btnBrukPerson2}}) {
    // A plain variable is captured instead of the structured binding, which not every compiler
    // lets a lambda capture.
    db::DataSet* ds = set;
    onClick(first, [=, this] { PickPerson(ds, personID, personName, aktortype); });
    onClick(second, [=, this] { PickPerson(ds, personID, personName, aktortype); });
  }
  // The three queries share the names STED_ID and LOKALITET, so one PickPlace serves them. An
  // accession has two persons with field names of their own, which is why its person buttons are
  // wired one by one below.
  for (auto [set, pickButton, clearButton] :
       {std::tuple{OracleDataSetProduksjon, ui->btnProduksjonSted, ui->btnProduksjonFjernSted},
        std::tuple{OracleDataSetBruk, ui->btnBrukSted, ui->btnBrukFjernSted},
        std::tuple{OracleDataSetAksesjon, ui->btnAksesjonSted, ui->btnAksesjonFjernSted}}) {
    db::DataSet* ds = set;
    onClick(pickButton, [=, this] { PickPlace(ds); });
    onClick(clearButton, [=, this] { ClearValue(ds, QStringLiteral("STED_ID"), QStringLiteral("LOKALITET")); });
  }
  // The empty last argument makes PickPerson skip the person's type, as the accession query has no
  // AKTORTYPE column to put it in.
  onClick(ui->btnAksesjonPersonFra, [this] {
    PickPerson(OracleDataSetAksesjon, QStringLiteral("PERSON_ID_FRA"), QStringLiteral("PERSONNAVN_FRA"), {});
  });
  onClick(ui->btnAksesjonFjernPersonFra, [this] {
    ClearValue(OracleDataSetAksesjon, QStringLiteral("PERSON_ID_FRA"), QStringLiteral("PERSONNAVN_FRA"));
  });
  onClick(ui->btnAksesjonPersonTil, [this] {
    PickPerson(OracleDataSetAksesjon, QStringLiteral("PERSON_ID_TIL"), QStringLiteral("PERSONNAVN_TIL"), {});
  });
  onClick(ui->btnAksesjonFjernPersonTil, [this] {
    ClearValue(OracleDataSetAksesjon, QStringLiteral("PERSON_ID_TIL"), QStringLiteral("PERSONNAVN_TIL"));
  });
  onClick(ui->btnVelgTyper, [this] { PickTypes(); });
  connect(ui->actPrintHTML, &QAction::triggered, this,
          [this] { RunCommand([this] { ui->OxaObjectViewHTML->Print(); }); });

  // This must come before the disconnect below, which removes whatever has been connected from
  // actAngre to this viewer. In the other order an undo handler set up here would run beside
  // undo().
  SetUpActions(ui->actNy, ui->actLagre, ui->actAngre, ui->actSlett, ui->actForrige, ui->actNeste);
  // "Angre" drops what is pending and shows the object as stored; showing it again elsewhere
  // (after photographs were linked) keeps what is pending.
  disconnect(ui->actAngre, &QAction::triggered, this, nullptr);
  connect(ui->actAngre, &QAction::triggered, this, [this] { RunCommand([this] { undo(); }); });
}

// Defined here because deleting the form needs the complete Ui class, which the included ui header
// supplies.
TOXAOdontologiViewer::~TOXAOdontologiViewer() = default;

// The type text must equal hendelsestype.beskrivelse to the letter, since the query compares with
// = and does not change case.
db::DataSet* TOXAOdontologiViewer::makeEventDetail(const QString& name, const QString& type) {
  db::DataSet* ds = makeDetail(name, QLatin1String(kEventSql));
  ds->declareVariable(QStringLiteral("HENDELSESTYPE"), db::DataType::Text);
  ds->setVariable(QStringLiteral("HENDELSESTYPE"), type);
  return ds;
}

// Makes a detail set, not yet opened, whose :OBJEKT_ID follows the master row. The queries join
// several tables and no updating table is named, so each caller must add an apply handler that
// says what a posted row does.
db::DataSet* TOXAOdontologiViewer::makeDetail(const QString& name, const QString& sql) {
  auto* ds = new db::DataSet(this);
  ds->setObjectName(name);
  ds->setSql(sql);
  ds->declareVariable(QStringLiteral("OBJEKT_ID"), db::DataType::Integer);
  ds->setMaster(OracleDataSet, {QStringLiteral("OBJEKT_ID")}, {QStringLiteral("OBJEKT_ID")});
  ds->setCommitOnPost(false);
  // The apply handlers do not write a new row's key back into the set. Reading the whole set again
  // in the hook below is what brings the key in, so a refresh of the single row is turned off.
  ds->setRefreshAfterPost(false);
  // Each set is read again after a posted or deleted row: the package decides what the row holds.
  ds->hooks().afterPost = [](db::DataSet& d) { d.refresh(); };
  ds->hooks().afterDelete = [](db::DataSet& d) { d.refresh(); };
  return ds;
}

// The package object is made on first use and owned by the viewer. Its session is set on every
// call, so it does not hold on to an earlier one if the services have changed session.
TOdontologi* TOXAOdontologiViewer::Package() {
  if (!m_package) m_package = new TOdontologi(this);
  m_package->SetSession(MustGetDBSession(GetDBServices().get()));
  return m_package;
}

void TOXAOdontologiViewer::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TOxaBasicEditViewer::InitForTable(metaController, tableID);
}

void TOXAOdontologiViewer::ConnectToDatabase() {
  // A viewer connects once: its thumbnail and media groups live with it.
  if (m_connectedOnce)
    throw Exception(
        QStringLiteral("Odontologifremviseren er allerede koblet til databasen og kan ikke kobles til på nytt."));
  TOxaBasicEditViewer::ConnectToDatabase();
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  // Set before the media parts are built, so a failure further down also bars a second attempt,
  // which could put a second thumbnail into the same panel. A failure in the base call above
  // leaves the flag unset, and connecting may be tried again.
  m_connectedOnce = true;
  m_miniBilde = LagMiniBilde(ui->pnlThumbnail, services, MetaTable(), this);
  // The objects are the cards of their photographs.
  m_mediagrupper = LagMediaGruppeEnhetForMediakort(ui->pnlMediaGruppe, services, MetaTable(), this);
  SetActionTexts();
  // Until ShowCurrentObject has bound an ID, the comparison with null matches no row and the set
  // opens empty.
  OracleDataSet->open();
  // The list must be open before the user adds an accession, because onNewRecord takes the default
  // type from it.
  dsetAksesjonsType->open();
  ui->OxaObjectViewHTML->SetDBServices(services);
  ui->OxaObjectViewHTML->SetTableID(TableID());
  OXA_ASSERT_MSG(MetaController() != nullptr, QStringLiteral("Odontologifremviseren har ingen metakontroller"));
  ui->OxaObjectViewHTML->SetMetaController(MetaController());
  UpdateActions();
}

// Loads the page for CurrentKey(): the master first, then the details that depend on it, then the
// form fields and media groups. With an empty key the master stays closed, and so do the details,
// which makes pickInto refuse a pick.
void TOXAOdontologiViewer::ShowCurrentObject() {
  OracleDataSet->close();
  if (CurrentKey().isEmpty()) {
    OracleDataSet->setVariable(QStringLiteral("ID"), QVariant());
    if (m_miniBilde) m_miniBilde->ShowMediagruppeEnhet(0);
  } else {
    OracleDataSet->setVariable(QStringLiteral("ID"), CurrentKey().toLongLong());
    OracleDataSet->open();
    // An object without a media group has null in this column, which toLongLong turns into 0, the
    // same value that is passed when there is no object. The pointer is null until
    // ConnectToDatabase has run.
    if (m_miniBilde)
      m_miniBilde->ShowMediagruppeEnhet(
          OracleDataSet->isEmpty() ? 0 : value(*OracleDataSet, "MEDIAGRUPPE_ENHETS_ID").toLongLong());
  }
  // The details read once for the object shown, also when it is the same object again.
  for (db::DataSet* ds :
       {OracleDataSetProduksjon, OracleDataSetBruk, OracleDataSetAksesjon, OracleDataSetTyper, OracleDataSetOutline}) {
    // Closing does not depend on the new key, so rows of the former object cannot stay on the page
    // when no object is current. Opening needs an active master, since the details take their
    // OBJEKT_ID from it.
    ds->close();
    if (OracleDataSet->active()) ds->open();
  }
  m_links->load();
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(CurrentKey());
  UpdateActions();
}

bool TOXAOdontologiViewer::Commit() {
  // Edits still open in the media groups are posted first so that the commit below takes them
  // along; posted afterwards, they would be left pending.
  if (m_mediagrupper) m_mediagrupper->PostEdits();
  return TOxaBasicEditViewer::Commit();
}

bool TOXAOdontologiViewer::Rollback() {
  const bool rolledBack = TOxaBasicEditViewer::Rollback();
  // The media edits are dropped only once the base has rolled back. If it answers false, they are
  // kept together with the rest of the pending work.
  if (rolledBack && m_mediagrupper) m_mediagrupper->DiscardEdits();
  return rolledBack;
}

void TOXAOdontologiViewer::ClearObject(bool newObject) {
  TOxaBasicEditViewer::ClearObject(newObject);
  // The key is tested after the base call, so it is the key that call left behind. If no new
  // object came of it, the focus is not moved.
  if (newObject && !CurrentKey().isEmpty()) ui->edtMuseumsnummer->setFocus();
}

// Takes a number from the sequence, inserts an otherwise empty row with it and returns it as text.
// A rollback removes the row but does not give the number back, so gaps in the numbering are
// normal.
QString TOXAOdontologiViewer::CreateNewObject() {
  const auto services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  const qint64 key = services->SelectString(QStringLiteral("select nextval('objekt_seq')")).toLongLong();
  // toLongLong gives 0 for an empty answer or one that is not a number, so this test catches those
  // as well.
  if (key <= 0) throw Exception(QStringLiteral("Fikk ikke et nytt objektnummer fra objekt_seq."));
  // The key is the server's own number; nothing typed goes into the statement.
  services->ExecuteSQL(
      QStringLiteral("insert into objekt (objekt_id,museumsnummer,emneord,varemerke,historikk,beskrivelse)"
                     "  values (%1,null,null,null,null,null)")
          .arg(key));
  return QString::number(key);
}

void TOXAOdontologiViewer::DeleteConfirmed() {
  if (!OracleDataSet->active() || OracleDataSet->isEmpty()) return;
  // The package call comes first, while the row is still there to give its key. If it throws,
  // deleteRecord is not reached and the row stays.
  Package()->SlettObjekt(value(*OracleDataSet, "OBJEKT_ID"));
  OracleDataSet->deleteRecord();
}

void TOXAOdontologiViewer::undo() {
  Rollback();
  RefreshObject();
}

// Reads without rolling back, which is what separates it from undo(). The browser is told last,
// when the page already shows the fresh reading.
void TOXAOdontologiViewer::RefreshObject() {
  ShowCurrentObject();
  TellBrowserObjectReadAgain(CurrentKey());
}

bool TOXAOdontologiViewer::HasCurrentObject() { return !CurrentKey().isEmpty(); }

// An empty key is passed on as it is and means that there is no object; the text 0 is what gets
// refused.
void TOXAOdontologiViewer::GetCurrentObjectID(QString& id) {
  id = CurrentKey();
  if (id == QLatin1String("0"))
    throw Exception(QStringLiteral("Objektet har nøkkelen 0, som ikke er et gyldig odontologisk objekt."));
}

void TOXAOdontologiViewer::SaveChanges() { Commit(); }

// ---- Applying rows through the package ----------------------------------------------------------

bool TOXAOdontologiViewer::applyEvent(db::DataSet& ds, db::ApplyAction action, const QString& type) {
  TOdontologi* p = Package();
  switch (action) {
    case db::ApplyAction::Insert: {
      // The event is made first because its number ties the person and the place to it. Both links
      // are asked for even when PERSON_ID or STED_ID is null: kEventSql uses inner joins to the
      // two role tables and left joins only to person and sted, so an event without a role row
      // would not show in the grid.
      const qint64 h = p->NyHendelse(value(ds, "OBJEKT_ID"), p->GetHendelsestypeID(type), text(ds, "FRA"),
                                     text(ds, "TIL"));
      p->NyPersonHendelse(h, value(ds, "PERSON_ID"));
      p->NyttStedHendelse(h, value(ds, "STED_ID"));
      return true;
    }
    // The event is found by HENDELSE_ID and its type is not sent, so an update cannot move a row
    // between production and use.
    case db::ApplyAction::Update:
      p->OppdaterHendelse(value(ds, "HENDELSE_ID"), value(ds, "PERSON_ID"), value(ds, "STED_ID"), text(ds, "FRA"),
                          text(ds, "TIL"));
      return true;
    case db::ApplyAction::Delete: p->SlettHendelse(value(ds, "OBJEKT_ID"), value(ds, "HENDELSE_ID")); return true;
    // Nothing is asked of the package, so no row is held there while the user edits.
    case db::ApplyAction::Lock: return true;
    default: return false;
  }
}

QString TOXAOdontologiViewer::collectionSchema() const {
  // The collection's schema is the one the metadata gives the viewer's table; it is checked as a
  // name before it stands in a statement.
  const QString schema = MetaTable() ? MetaTable()->SKJEMA() : QString();
  if (!IsPlainSqlName(schema))
    throw Exception(QStringLiteral("Samlingens skjemanavn «%1» er ikke et gyldig navn.").arg(schema));
  // PostgreSQL folds an unquoted name to lower case by itself, so this does not change which
  // schema is meant.
  return schema.toLower();
}

// Works as applyEvent does, except that one package call takes the event, the place and both
// persons, and that the type comes from the row.
bool TOXAOdontologiViewer::applyAccession(db::DataSet& ds, db::ApplyAction action) {
  TOdontologi* p = Package();
  switch (action) {
    case db::ApplyAction::Insert: {
      const qint64 h = p->NyAksesjon(value(ds, "OBJEKT_ID"), value(ds, "HENDELSESTYPE_ID"), text(ds, "FRA"),
                                     text(ds, "TIL"), value(ds, "STED_ID"), value(ds, "PERSON_ID_FRA"),
                                     value(ds, "PERSON_ID_TIL"));
      // The new event is in the collection's own table, or the package made none.
      const auto services = GetDBServices();
      // The first arg fills in the schema and the second the number. With schema x and event 17
      // the statement looks for hendelse_id = 17 in x.hendelse.
      const QString found = services->SelectString(
          QStringLiteral("select hendelse_id::text from %1.hendelse where  hendelse_id = %2")
              .arg(collectionSchema())
              .arg(h));
      // Throwing, where false would say nothing more, gives the user both the number and the table
      // that was searched.
      if (found.isEmpty())
        throw Exception(QStringLiteral("Aksesjonen %1 finnes ikke i %2.hendelse etter at den ble laget.")
                            .arg(h)
                            .arg(collectionSchema()));
      return true;
    }
    // Unlike the update of an event this one sends the type, because the lookup column lets the
    // user change it.
    case db::ApplyAction::Update:
      p->OppdaterAksesjon(value(ds, "HENDELSE_ID"), value(ds, "HENDELSESTYPE_ID"), text(ds, "FRA"), text(ds, "TIL"),
                          value(ds, "STED_ID"), value(ds, "PERSON_ID_FRA"), value(ds, "PERSON_ID_TIL"));
      return true;
    case db::ApplyAction::Delete: p->SlettAksesjon(value(ds, "OBJEKT_ID"), value(ds, "HENDELSE_ID")); return true;
    case db::ApplyAction::Lock: return true;
    default: return false;
  }
}

// An insert ties the object to a type. Update and delete go by OBJEKT__TYPE_ID, the key of the
// link row, and not by TYPE_ID, so it is the link that is named and not the entry in typer.
bool TOXAOdontologiViewer::applyType(db::DataSet& ds, db::ApplyAction action) {
  TOdontologi* p = Package();
  switch (action) {
    case db::ApplyAction::Insert: p->NyObjektType(value(ds, "OBJEKT_ID"), value(ds, "TYPE_ID")); return true;
    case db::ApplyAction::Update:
      p->OppdaterObjektType(value(ds, "OBJEKT__TYPE_ID"), value(ds, "TYPE_ID"));
      return true;
    case db::ApplyAction::Delete: p->SlettType(value(ds, "OBJEKT__TYPE_ID")); return true;
    case db::ApplyAction::Lock: return true;
    default: return false;
  }
}

// Follows the pattern of applyType: OBJEKT__OUTLINE_ID is the link's own key, and OUTLINE_ID holds
// the number of the outline it points to.
bool TOXAOdontologiViewer::applyOutline(db::DataSet& ds, db::ApplyAction action) {
  TOdontologi* p = Package();
  switch (action) {
    case db::ApplyAction::Insert: p->NyObjektOutline(value(ds, "OBJEKT_ID"), value(ds, "OUTLINE_ID")); return true;
    case db::ApplyAction::Update:
      p->OppdaterObjektOutline(value(ds, "OBJEKT__OUTLINE_ID"), value(ds, "OUTLINE_ID"));
      return true;
    case db::ApplyAction::Delete: p->SlettOutline(value(ds, "OBJEKT__OUTLINE_ID")); return true;
    case db::ApplyAction::Lock: return true;
    default: return false;
  }
}

// ---- Picking -------------------------------------------------------------------------------------

QStringList TOXAOdontologiViewer::pick(const QString& tableName, bool multiSelect) {
  // Opens the selector on a table in the same schema as the viewer's own and returns the chosen
  // keys as text. Cancelling and choosing nothing both give an empty list, which PickPerson and
  // PickPlace turn into EAbort.
  OXA_ASSERT(MetaTable() != nullptr);
  TOxaMetaData_Table* table = MetaTable()->GetMetaData()->TableByName(tableName, MetaTable()->SKJEMA());
  // The window's own session: the selector reads on it and logs on nowhere.
  const auto selector = CreateObjectSelector(table, GetDBServices());
  selector->SetMultiSelect(multiSelect);
  if (!selector->Execute() || !selector->GetSelectedIDs() || selector->GetSelectedIDs()->isEmpty()) return {};
  // The list is copied out because the selector it belongs to is local to this function.
  return *selector->GetSelectedIDs();
}

// Writes a field that the afterOpen hooks have locked. The former lock state is put back, not
// simply set to true, so the function also suits a field that was open.
void TOXAOdontologiViewer::setText(db::DataSet* set, const QString& field, const QVariant& v) {
  db::Field& f = set->fieldByName(field);
  const bool readOnly = f.readOnly();
  f.setReadOnly(false);
  f.setValue(v);
  f.setReadOnly(readOnly);
}

// Runs a pick on the current row and leaves the row in edit, so the new values reach the package
// when the user posts. What a failure takes back depends on who began the edit: if it began here,
// cancelling is enough, but if the user was already editing or inserting, only the values set by
// the pick are reversed.
void TOXAOdontologiViewer::pickInto(db::DataSet* set, const std::function<void()>& pickAndSet) {
  OXA_ASSERT(set != nullptr);
  if (!set->active()) throw Exception(QStringLiteral("Det er ikke noe objekt å velge for."));
  const bool started = set->state() == db::DataSetState::Browse;
  // What the row held, to take back what a failed pick set.
  QVariantList before;
  const int fields = set->fieldCount();
  // The copy is needed only for a row already in edit; otherwise cancel brings the old values
  // back. It is taken before the pick runs, while the row is as the user left it.
  if (!started)
    for (int i = 0; i < fields; ++i) before << set->field(i)->value();
  if (started) set->edit();
  try {
    pickAndSet();
  } catch (const EAbort&) {
    // No choice: the row's pending edit goes, as the user's cancel of the pick.
    if (set->state() != db::DataSetState::Browse) set->cancel();
    throw;
  } catch (...) {
    // Cancelling a row the user had begun would also throw away what was typed before the pick,
    // hence the two ways back.
    if (started) {
      if (set->state() != db::DataSetState::Browse) set->cancel();
    } else {
      for (int i = 0; i < fields; ++i) {
        db::Field* f = set->field(i);
        // Fields that are not data, such as a lookup, are passed over, and unchanged ones are not
        // written again. If a row held STED_ID 5 and the pick failed after setting 8, then 5 is
        // put back and a typed FRA is left alone.
        if (f->kind() != db::FieldKind::Data || f->value() == before.at(i)) continue;
        const bool readOnly = f->readOnly();
        // The name fields are locked, so restoring them needs the same unlocking as in setText.
        f->setReadOnly(false);
        f->setValue(before.at(i));
        f->setReadOnly(readOnly);
      }
    }
    throw;
  }
}

void TOXAOdontologiViewer::PickPerson(db::DataSet* set, const QString& idField, const QString& nameField,
                                      const QString& typeField) {
  pickInto(set, [&] {
    const QStringList ids = pick(QStringLiteral("PERSON"), false);
    // EAbort is how a pick without a choice is told apart from a failure in pickInto; a plain
    // return would leave the row in edit with nothing changed.
    if (ids.isEmpty()) throw EAbort();
    const qint64 id = ids.first().toLongLong();
    const auto services = GetDBServices();
    // The id has been through toLongLong, so a number and not the picked text goes into the
    // statement. Name and type are both read before the first field is set, which means a failed
    // query leaves the row's values as they were.
    const QString name = services->SelectString(
        QStringLiteral("select person.navn from person where person_id = %1").arg(id));
    const QString type = typeField.isEmpty()
                             ? QString()
                             : services->SelectString(
                                   QStringLiteral("select person.aktortype from person where person_id = %1").arg(id));
    set->fieldByName(idField).setValue(id);
    setText(set, nameField, name);
    if (!typeField.isEmpty()) setText(set, typeField, type);
  });
}

// Same course as PickPerson, with fixed field names. STED_ID is what the apply handlers send to
// the package, and LOKALITET is there to be shown.
void TOXAOdontologiViewer::PickPlace(db::DataSet* set) {
  pickInto(set, [&] {
    const QStringList ids = pick(QStringLiteral("STED"), false);
    if (ids.isEmpty()) throw EAbort();
    const qint64 id = ids.first().toLongLong();
    const QString name = GetDBServices()->SelectString(
        QStringLiteral("select sted.lokalitet from sted where sted_id = %1").arg(id));
    set->fieldByName(QStringLiteral("STED_ID")).setValue(id);
    setText(set, QStringLiteral("LOKALITET"), name);
  });
}

// No selector opens here, but going through pickInto gives the same edit state and the same way
// back as a pick. The null id is sent to the package when the row is posted.
void TOXAOdontologiViewer::ClearValue(db::DataSet* set, const QString& idField, const QString& nameField) {
  pickInto(set, [&] {
    set->fieldByName(idField).setValue(QVariant());
    setText(set, nameField, QString());
  });
}

// Does not use pickInto, because several types may be chosen at once and one row could not hold
// them. The links are made directly in the package, and no row is inserted in OracleDataSetTyper.
void TOXAOdontologiViewer::PickTypes() {
  if (CurrentKey().isEmpty()) throw Exception(QStringLiteral("Det er ikke noe objekt å velge typer for."));
  const QStringList ids = pick(QStringLiteral("TYPER"), true);
  // All or none: a type refused undoes the ones before it, and what was pending stays.
  PickIntoRows(
      [&] {
        // Three chosen types give three calls with the same object key.
        for (const QString& id : ids) Package()->NyObjektType(CurrentKey().toLongLong(), id.toLongLong());
      },
      {OracleDataSetTyper},
      [&] {
        return LinksTo(QStringLiteral("typen"),
                       QStringLiteral("select type_id::text, type_betegnelse from typer where type_id in (%1)"), ids);
      });
}

}  // namespace oxa
