/*
 * Shows one work of art with its classification and the lists of persons, work types, materials
 * and iconography that belong to it, and lets the user change, create and delete. InitForTable
 * builds the data sets and ties them to controls and grids; ConnectToDatabase then checks the
 * table, fills the pick lists and raises m_connected, without which ViewObject shows nothing.
 * ViewObject opens the sets for one key, and loadControls carries what they hold into the form.
 * Work that the server must do, such as making a classification or removing a work, goes through
 * the object that Package returns.
 */
#include "Fra_Verk_kunsthistorie.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"

#include "ui_Fra_Verk_kunsthistorie.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "F_BildeInnlegging.h"
#include "F_GrunnfagsIlluVelger.h"
#include "F_KunsthistoriePerson.h"
#include "L1SqlNames.h"
#include "L1basis.h"
#include "L1misc.h"
#include "MediaGruppeFelles.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "U_Package_Kunsthistorie.h"
#include "db/DataSet.h"
#include "widgets/DataNavigator.h"
#include "widgets/PlainCellDelegate.h"
#include "widgets/DataSetModel.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTableView>

namespace oxa {

TframeVerkKunsthistorie::TframeVerkKunsthistorie(QWidget* parent)
    : TframeVerkFelles(parent, QStringLiteral("frameVerkKunsthistorie")),
      ui(std::make_unique<Ui::TframeVerkKunsthistorie>()) {
  auto* form = new QWidget(ClientPanel());
  ui->setupUi(form);
  placeForm(form, ui->pnlVerktoy);
  // Both tab sets start on their first page, whichever page the form was saved with.
  ui->pgcSider->setCurrentIndex(0);
  ui->pgcIndre->setCurrentIndex(0);
  setUpWorkActions({ui->acNyttVerk, ui->acNyeVerk, ui->acLagre, ui->acRefresh, ui->acSlettVerk}, ui->acNyttVerk,
                   ui->acLagre, ui->acRefresh, ui->acSlettVerk);
  // acNyeVerk is in the list of actions above but is not among the four passed on their own, so it
  // is connected here.
  connect(ui->acNyeVerk, &QAction::triggered, this, [this] { runCommand([this] { NyeVerk(); }); });
  // With this policy Qt builds the right-click menu from the actions added to this widget.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // Lets eventFilter see the memo's keys; without it Ctrl+Space would not open the illustration
  // picker.
  ui->memGrunnfagsilluInfo->installEventFilter(this);
  ui->edtSted->setReadOnly(true);
}

TframeVerkKunsthistorie::~TframeVerkKunsthistorie() = default;

QAction* TframeVerkKunsthistorie::ActionNyttVerk() const { return ui->acNyttVerk; }
QAction* TframeVerkKunsthistorie::ActionLagre() const { return ui->acLagre; }
QAction* TframeVerkKunsthistorie::ActionSlettVerk() const { return ui->acSlettVerk; }

// The order matters: the details name dsetKlassifikasjon as their master, so the work sets are
// made first, and the lookup fields, links and grids come after the sets they refer to.
void TframeVerkKunsthistorie::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TframeVerkFelles::InitForTable(metaController, tableID);
  // The prefix stands directly before the table names, as in %1sted, so it has to bring its own
  // dot. m_schema is used without one: fillPickList writes the dot itself.
  const QString s = readSchema();
  makeWorkSets(QStringLiteral("verk_ny"));

  // The persons belong to the work, not to the classification: they follow the master's
  // VERKSIDENT, while the three lists below follow its KLASSIFIKASJONS_IDENT. The name is joined
  // in from PERSON for display; the set's own table is verk_person.
  dsetKlassifikasjonsPersonForFoto =
      detail(QStringLiteral("dsetKlassifikasjonsPersonForFoto"),
             QStringLiteral(
                 "SELECT VERK_PERSON.VERK_PERSON_ID::text ROWID, VERK_PERSON.VERK_PERSON_ID, VERK_PERSON.VERKSIDENT, "
                 "VERK_PERSON.PERSON_ID, PERSON.NAVN, VERK_PERSON.PERSONROLLE_ID FROM %1VERK_PERSON VERK_PERSON "
                 "JOIN %1PERSON PERSON ON VERK_PERSON.person_id=PERSON.person_id "
                 "WHERE VERK_PERSON.verksident=:verksident ORDER BY VERK_PERSON.VERK_PERSON_ID")
                 .arg(s),
             QStringLiteral("verk_person"), QStringLiteral("VERK_PERSON_ID"), dsetKlassifikasjon,
             QStringLiteral("VERKSIDENT"), QStringLiteral("verksident"));
  dsetKlassKunstverktype = detail(
      QStringLiteral("dsetKlassKunstverktype"),
      QStringLiteral("SELECT kt.klass_kunstverk_type_id::text rowid, kt.* FROM %1klassifikasjon_kunstverk_type kt "
                     "where klassifikasjons_ident=:klassifikasjons_ident order by klass_kunstverk_type_id")
          .arg(s),
      QStringLiteral("klassifikasjon_kunstverk_type"), QStringLiteral("KLASS_KUNSTVERK_TYPE_ID"), dsetKlassifikasjon,
      QStringLiteral("KLASSIFIKASJONS_IDENT"), QStringLiteral("klassifikasjons_ident"));
  // The column and the parameter are called klassifikasjons_id here, but the value still comes
  // from the master's KLASSIFIKASJONS_IDENT: with 40 there, the rows whose klassifikasjons_id is
  // 40 are listed. The iconography below works the same way.
  dsetKlassMateriale = detail(QStringLiteral("dsetKlassMateriale"),
                              QStringLiteral(
                                  "SELECT km.klass_materiale_id::text rowid, km.* FROM %1klassifikasjon_materiale km "
                                  "where klassifikasjons_id=:klassifikasjons_id order by klass_materiale_id")
                                  .arg(s),
                              QStringLiteral("klassifikasjon_materiale"), QStringLiteral("KLASS_MATERIALE_ID"),
                              dsetKlassifikasjon, QStringLiteral("KLASSIFIKASJONS_IDENT"),
                              QStringLiteral("klassifikasjons_id"));
  dsetKlassIkonografi =
      detail(QStringLiteral("dsetKlassIkonografi"),
             QStringLiteral("SELECT ki.klass_ikonografi_id::text rowid, ki.* FROM %1klassifikasjon_ikonografi ki "
                            "where klassifikasjons_id=:klassifikasjons_id order by klass_ikonografi_id")
                 .arg(s),
             QStringLiteral("klassifikasjon_ikonografi"), QStringLiteral("KLASS_IKONOGRAFI_ID"), dsetKlassifikasjon,
             QStringLiteral("KLASSIFIKASJONS_IDENT"), QStringLiteral("klassifikasjons_id"));
  db::DataSet* types = lookupSet(QStringLiteral("dsetKunstverkType"),
                                 QStringLiteral("SELECT * FROM %1kunstverk_type order by kunstverk_type"));
  // Opened with the others, so that "Samling og museer" and the "Rolle" column show their texts.
  db::DataSet* collections = lookupSet(QStringLiteral("dsetSamling"),
                                       QStringLiteral("SELECT * FROM %1samling order by samling"));
  lookUpIconographyAndMaterials();
  db::DataSet* schools = lookupSet(QStringLiteral("dsetSkole"), QStringLiteral("SELECT * FROM %1skole order by navn"));
  db::DataSet* places = lookupSet(QStringLiteral("dsetSted"),
                                  QStringLiteral("SELECT * FROM %1sted order by lokalitet"));
  db::DataSet* roles = lookupSet(QStringLiteral("dsetPersonRolle"),
                                 QStringLiteral("SELECT * FROM %1PERSONROLLE order by navn"));

  bindLookup(ui->cboSkole, schools, QStringLiteral("SKOLE_ID"), QStringLiteral("NAVN"), QStringLiteral("SKOLE_ID"));
  bindLookup(ui->cboSamling, collections, QStringLiteral("SAMLING_ID"), QStringLiteral("SAMLING"),
             QStringLiteral("SAMLING_ID"));
  // Both place boxes offer the rows of the same sted set and differ in the field they are bound
  // to, so a change to that set's query affects both.
  bindLookup(ui->cboOppbevaringssted, places, QStringLiteral("STED_ID"), QStringLiteral("LOKALITET"),
             QStringLiteral("OPPBEVARINGSSTED_ID"));
  bindLookup(ui->cboProveniens, places, QStringLiteral("STED_ID"), QStringLiteral("LOKALITET"),
             QStringLiteral("PROVENIENS_ID"));

  // The row holds only PERSONROLLE_ID; this adds a field with the matching NAVN from the roles.
  // Its name, RolleNavn, is used again for the grid's column and by placeRole in setUpPersons, so
  // the three must agree.
  dsetKlassifikasjonsPersonForFoto->addLookupField(QStringLiteral("RolleNavn"), QStringLiteral("PERSONROLLE_ID"), roles,
                                                   QStringLiteral("PERSONROLLE_ID"), QStringLiteral("NAVN"));
  dsetKlassKunstverktype->addLookupField(QStringLiteral("Klass_verktype_verktype"), QStringLiteral("KUNSTVERK_TYPE_ID"),
                                         types, QStringLiteral("KUNSTVERK_TYPE_ID"), QStringLiteral("KUNSTVERK_TYPE"));

  // Two link objects because the fields lie in two records: the archive identity on the work, the
  // rest on the classification. loadControls has to load both.
  m_verkLinks = new TOxaFieldLinks(dsetVerk, this);
  m_verkLinks->link(ui->edtAnnenArkivident, QStringLiteral("ANNEN_ARKIVIDENT"));
  m_klassLinks = new TOxaFieldLinks(dsetKlassifikasjon, this);
  m_klassLinks->link(ui->memTittel, QStringLiteral("TITTEL"));
  m_klassLinks->link(ui->memMotiv, QStringLiteral("MOTIV"));
  m_klassLinks->link(ui->memGrunnfagsilluInfo, QStringLiteral("GRUNNFAGSILLU_INFO"));
  m_klassLinks->link(ui->edtGrunnfagsillu, QStringLiteral("GRUNNFAGSILLU"));
  m_klassLinks->link(ui->edtDatering, QStringLiteral("DATERING"));
  m_klassLinks->link(ui->edtSted, QStringLiteral("STED"));
  m_klassLinks->link(ui->edtKulturkode, QStringLiteral("KULTURKODE"));
  m_klassLinks->link(ui->edtMaal, QStringLiteral("MAAL"));
  m_klassLinks->link(ui->cboLandskode, QStringLiteral("LANDSKODE"));
  m_klassLinks->link(ui->cboAarhundre, QStringLiteral("AARHUNDRE"));
  m_klassLinks->link(ui->cboTeknikkKode, QStringLiteral("TEKNIKK_KODE"));

  // clicked comes only from the user, not from setChecked, so loading the form does not start an
  // edit of the work.
  connect(ui->chkBegrensTilgang, &QCheckBox::clicked, this, [this](bool checked) {
    runCommand([&] {
      RunWithRefusalInWords([&] {
        dsetVerk->edit();
        dsetVerk->fieldByName(QStringLiteral("BEGRENS_TILGANG"))
            .setValue(checked ? QStringLiteral("1") : QStringLiteral("0"));
      });
    });
    // The box has already flipped when the click arrives; loading the controls again makes it show
    // what the field holds now.
    loadControls();
  });

  static const std::vector<std::pair<const char*, const char*>> captions = {{"NAVN", "Navn"},
                                                                            {"RolleNavn", "Rolle"},
                                                                            {"Klass_verktype_verktype",
                                                                             "Kunstverktype"},
                                                                            {"Klass_Materiale_Materiale",
                                                                             "Materiale/Teknikk"},
                                                                            {"SPESIFISERING", "Spesifisering"},
                                                                            {"Klass_Iko_Ikonografi", "Ikonografi"}};
  // Only the names are shown, the keys and ids never.
  const auto showing = [](QStringList names) {
    // Answers true for a field to be hidden: with NAVN and RolleNavn in the list, PERSON_ID gives
    // true and "navn" gives false, since case is ignored. The list is moved into the function
    // returned, which therefore does not depend on this call's variables.
    return [names = std::move(names)](const QString& field) { return !names.contains(field, Qt::CaseInsensitive); };
  };
  setUpGrid(ui->grdPersoner, dsetKlassifikasjonsPersonForFoto, captions,
            showing({QStringLiteral("NAVN"), QStringLiteral("RolleNavn")}));
  setUpGrid(ui->grdKunstverktype, dsetKlassKunstverktype, captions,
            showing({QStringLiteral("Klass_verktype_verktype")}));
  setUpGrid(ui->grdMateriale, dsetKlassMateriale, captions,
            showing({QStringLiteral("Klass_Materiale_Materiale"), QStringLiteral("SPESIFISERING")}));
  setUpGrid(ui->grdIkonografi, dsetKlassIkonografi, captions, showing({QStringLiteral("Klass_Iko_Ikonografi")}));
  // Insert must stay among the buttons: setUpPersons fetches it from the persons' navigator and
  // gives it another action.
  setUpNavigators({{ui->navPersoner, dsetKlassifikasjonsPersonForFoto},
                   {ui->navKunstverktype, dsetKlassKunstverktype},
                   {ui->navMateriale, dsetKlassMateriale},
                   {ui->navIkonografi, dsetKlassIkonografi}},
                  {widgets::DataNavigator::Insert, widgets::DataNavigator::Delete, widgets::DataNavigator::Post,
                   widgets::DataNavigator::Cancel, widgets::DataNavigator::Refresh});
  // Comes last because it uses the grid's model and the navigator's Insert button, both set up
  // just above.
  setUpPersons(roles);
}

// Turns the persons' grid into one where the person is found by search and the role is chosen from
// a list, and makes "+" start the search.
void TframeVerkKunsthistorie::setUpPersons(db::DataSet* roles) {
  db::DataSet* persons = dsetKlassifikasjonsPersonForFoto;
  // A row without its person or its role is refused in the card's words, before the server is asked.
  KrevPersonOgRolle(persons);
  // The new person without the comment panel.
  setUpPersonSearch(ui->grdPersoner, KunsthistoriePersonSoek([this] { return GetDBServices(); }, m_schema, false));
  auto* model = qobject_cast<widgets::DataSetModel*>(ui->grdPersoner->model());
  // Picks run through runCommand, as the viewer's other commands do, and a finished pick may bring
  // the person's country code into the classification.
  m_personer->Runner = [this](const std::function<void()>& pick) { runCommand(pick); };
  m_personer->OnPicked = [this] { FillLandskodeFromPerson(); };
  // The role is chosen from the roles' list.
  QStyledItemDelegate* role = LagOppslagsDelegat(this, roles, QStringLiteral("NAVN"));
  // A delegate belongs to a column number, not to a field, so it has to follow RolleNavn when the
  // columns change. If the field moves from column 1 to column 2, the loop takes the delegate off
  // 1 and the last step sets it on 2. A negative column, when the field is not there, only takes
  // it off.
  const auto placeRole = [this, model, role] {
    const int col = model->columnOfField(QStringLiteral("RolleNavn"));
    for (int c = 0; c < model->columnCount(); ++c)
      if (c != col && ui->grdPersoner->itemDelegateForColumn(c) == role)
        ui->grdPersoner->setItemDelegateForColumn(c, nullptr);
    if (col >= 0 && ui->grdPersoner->itemDelegateForColumn(col) != role)
      ui->grdPersoner->setItemDelegateForColumn(col, role);
  };
  connect(model, &QAbstractItemModel::modelReset, this, placeRole);
  connect(model, &QAbstractItemModel::headerDataChanged, this, placeRole);
  // Called once directly too, since the model may already have its columns and then sends no
  // signal.
  placeRole();
  // "+" makes the row and searches for its person at once; the role is chosen in the row.
  QToolButton* insert = ui->navPersoner->button(widgets::DataNavigator::Insert);
  // Drops all receivers of the button's click, the navigator's own included, so that one click
  // does not both insert in the usual way and run the handler below.
  disconnect(insert, &QToolButton::clicked, nullptr, nullptr);
  connect(insert, &QToolButton::clicked, this, [this, persons] {
    runCommand([this, persons] {
      if (!persons->active()) return;
      // The row is appended before the search opens, because the person picked is to go into it.
      RunWithRefusalInWords([persons] { persons->append(); });
      ui->grdPersoner->setFocus(Qt::OtherFocusReason);
      m_personer->PickFrom(QString(), false);
    });
  });
}

// The code is taken from the person rows into the classification set, past the controls, so the
// form is loaded again when the helper answers true.
void TframeVerkKunsthistorie::FillLandskodeFromPerson() {
  if (FyllLandskodeFraPerson(*GetDBServices(), m_schema, dsetKlassifikasjonsPersonForFoto, dsetKlassifikasjon))
    loadControls();
}

void TframeVerkKunsthistorie::loadControls() {
  m_loading = true;
  m_verkLinks->load();
  m_klassLinks->load();
  // False both when the classification set is closed and when it is open without a row; the lookup
  // controls are loaded accordingly.
  const bool klass = dsetKlassifikasjon->active() && !dsetKlassifikasjon->isEmpty();
  {
    // Holds back the box's signals while its state is only being copied from the field; the braces
    // end the block before the lookups are loaded.
    const QSignalBlocker block(ui->chkBegrensTilgang);
    ui->chkBegrensTilgang->setEnabled(HasWork());
    // HasWork is tested first, so the field is not read without a work. Any text other than "1"
    // leaves the box unticked.
    ui->chkBegrensTilgang->setChecked(
        HasWork() && dsetVerk->fieldByName(QStringLiteral("BEGRENS_TILGANG")).asString() == QStringLiteral("1"));
  }
  loadLookupControls(klass);
  m_loading = false;
}

// Fills the list anew and keeps the text shown. With the schema OXA and AARHUNDRE as both table
// and column, the statement reads SELECT AARHUNDRE FROM OXA.AARHUNDRE ORDER BY 1, where 1 is the
// first selected column.
void TframeVerkKunsthistorie::fillPickList(QComboBox* combo, const QString& table, const QString& column) {
  QStringList values;
  GetDBServices()->FillStrings(QStringLiteral("SELECT %2 FROM %1.%3 ORDER BY 1").arg(m_schema, column, table), values,
                               false, 0);
  // Taken before clear, which would lose it. An editable box gets the text back even when it is
  // not in the new list; a box that is not editable needs a matching item.
  const QString text = combo->currentText();
  // Clearing and filling would otherwise send change signals, as if the user had chosen another
  // value.
  const QSignalBlocker block(combo);
  combo->clear();
  combo->addItems(values);
  combo->setCurrentText(text);
}

void TframeVerkKunsthistorie::UpdateActions() {
  // Refreshing and deleting need a work on show; making new ones needs only an accepted
  // connection.
  const bool work = m_connected && HasWork();
  ui->acRefresh->setEnabled(work);
  ui->acSlettVerk->setEnabled(work);
  ui->acNyttVerk->setEnabled(m_connected);
  ui->acNyeVerk->setEnabled(m_connected);
  // The window's open transaction too (a photograph unlinked in the frame): the same pending as
  // the save question's.
  const auto services = GetDBServices();
  // The services are tested first because they are dereferenced for SaveHasWork.
  ui->acLagre->setEnabled(services && m_connected && SaveHasWork(*services, this));
}

void TframeVerkKunsthistorie::ConnectToDatabase() {
  OXA_ASSERT(GetDBServices() != nullptr);
  OXA_ASSERT(MetaTable() != nullptr);
  // Lowered at the start and raised only at the end, so a refused table, or an exception on the
  // way, leaves the viewer unconnected even if an earlier connection had succeeded.
  m_connected = false;
  TframeVerkFelles::ConnectToDatabase();
  connectWorkSets();
  // The work cards carry persons of universe 2; another table is refused in words, and the
  // viewer stays empty.
  const int universe = MetaTable()->GetPersonUniverseForMediaCard();
  if (universe != 2) {
    ShowMessage(QStringLiteral("Tabellen %1 kan ikke vises her: verkskortene må ha personunivers 2, tabellen har %2.")
                    .arg(MetaTable()->GetSchemaQualifiedName())
                    .arg(universe));
    // m_connected is still false here, so this switches off new, save, refresh and delete alike.
    UpdateActions();
    return;
  }
  // The work's photographs, for this viewer's table as a media-card table.
  if (!m_mediagrupper)
    m_mediagrupper = LagMediaGruppeEnhetForMediakort(ui->pnlMediaGruppe, GetDBServices(), MetaTable(), this);
  fillPickList(ui->cboAarhundre, QStringLiteral("AARHUNDRE"), QStringLiteral("AARHUNDRE"));
  fillPickList(ui->cboLandskode, QStringLiteral("LANDSKODE"), QStringLiteral("LANDSKODE"));
  fillPickList(ui->cboTeknikkKode, QStringLiteral("TEKNIKK_KODE"), QStringLiteral("TEKNIKK_KODE"));
  m_connected = true;
  UpdateActions();
}

kunsthistorie::TKunsthistorie* TframeVerkKunsthistorie::Package() {
  if (!m_package) m_package = new kunsthistorie::TKunsthistorie(this);
  // Given on each call and not just at creation: the package object is kept, while the services
  // may have another session after a new logon.
  m_package->SetSession(MustGetDBSession(GetDBServices().get()));
  return m_package;
}

// Shows the work with the given key. The steps build on each other: the work is read, a first
// classification is made if it lacks one, the work is read again, and only then are the lookups
// and the dependent lists opened.
void TframeVerkKunsthistorie::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  if (!m_connected) {
    // Refused at connection: nothing is shown.
    dsetVerk->close();
    loadControls();
    return;
  }
  // The key becomes a number here; 0 stands for no work and is kept from the classification step
  // below.
  const qint64 requested = beginReading(key);
  dsetOriginalKilde->close();
  dsetOriginalKilde->setVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), requested);
  dsetOriginalKilde->open();
  dsetVerk->close();
  dsetVerk->setVariable(QStringLiteral("verksident"), requested);
  dsetVerk->open();
  // Each id is tried once while m_klassifikasjonLaget holds it. If work 812 has no classification,
  // 812 is noted before the package is called, so showing it again makes no second attempt, even
  // if the first one failed or left the field empty.
  if (requested != 0 && HasWork() && dsetVerk->fieldByName(QStringLiteral("SISTE_KLASSIFIKASJON")).isNull() &&
      !m_klassifikasjonLaget.contains(requested) && (IsNewWork || !HasPendingWork())) {
    // The card's classification is made once and committed on its own. With anything else
    // pending (the same work shown again after a change of its links) it waits for a showing
    // with nothing pending: the commit would take the user's edits along. A new work is made and
    // committed with it.
    m_klassifikasjonLaget.insert(requested);
    const auto services = GetDBServices();
    // Whatever goes wrong, the transaction is rolled back before the error travels on, so a
    // half-made classification does not wait in the session for a later commit.
    try {
      RunWithRefusalInWords([&] {
        Package()->NewKlassifikasjon(requested);
        services->Commit();
      });
    } catch (...) {
      services->Rollback();
      throw;
    }
    // The package wrote on the server, so the row in hand still has the old empty
    // SISTE_KLASSIFIKASJON until it is read again.
    dsetVerk->refresh();
    if (dsetVerk->fieldByName(QStringLiteral("SISTE_KLASSIFIKASJON")).isNull())
      ShowMessage(QStringLiteral("Verket %1 har fortsatt ingen klassifikasjon: pakken KUNSTHISTORIE laget den ikke.")
                      .arg(requested));
  }
  loadLookups();
  // The classification stands first because the other four take their parameter from its row. Sets
  // that are already open are left as they are.
  for (db::DataSet* ds : {dsetKlassifikasjon, dsetKlassifikasjonsPersonForFoto, dsetKlassKunstverktype,
                          dsetKlassMateriale, dsetKlassIkonografi})
    if (!ds->active()) ds->open();
  showWorkRead();
  UpdateActions();
}

void TframeVerkKunsthistorie::NyttVerk() {
  makeNewWork([this] { return Package()->NewEmptyArkivkort(QVariant(), QVariant()); });
}

void TframeVerkKunsthistorie::NyeVerk() {
  // The dialog is told which table the new cards belong to, not which work is on show.
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = MetaTable()->TABELL_ID();
  TfrmBildeInnlegging::ShowBildeInnlegging(GetDBServices(), maal, this);
}

void TframeVerkKunsthistorie::SlettVerk() {
  // The removal itself is the package's; deleteWork supplies the id and decides whether and when
  // the function runs.
  deleteWork([this](qint64 id) { Package()->FjernArkivkort(id); });
}

bool TframeVerkKunsthistorie::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->memGrunnfagsilluInfo && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Control must be the only modifier, so Ctrl+Shift+Space passes through. Returning true below
    // keeps the key from the memo, which would otherwise handle it too.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier) {
      runCommand([this] { InsertIllustrationInfo(); });
      return true;
    }
  }
  return TframeObjektMedMediaObjekter::eventFilter(watched, event);
}

// Puts the picked entry in at the caret. With "Fig. , s. 4", the caret at 5 and "12" picked, the
// text becomes "Fig. 12, s. 4" and the caret ends at 7, after the entry.
void TframeVerkKunsthistorie::InsertIllustrationInfo() {
  OXA_ASSERT(dsetKlassifikasjon->active());
  QString picked;
  // A cancelled picker and an empty choice both leave the memo, and so the field, untouched.
  if (!ShowGrunnfagsIlluVelger(GetDBServices(), m_schema, picked) || picked.isEmpty()) return;
  QPlainTextEdit* memo = ui->memGrunnfagsilluInfo;
  const QString text = memo->toPlainText();
  // Read before the text is replaced, since setPlainText sends the cursor back to the start.
  const int caret = memo->textCursor().position();
  // The memo writes its text into the field as it changes.
  memo->setPlainText(text.left(caret) + picked + text.mid(caret));
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(caret + int(picked.size()));
  memo->setTextCursor(cursor);
}

}  // namespace oxa
